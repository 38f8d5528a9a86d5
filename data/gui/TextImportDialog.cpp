/*
 * Runs the dialog that shows a text table and asks how its columns split into inputs and outputs.
 * The constructor builds and wires the widgets. SetTable stores the table and the reader, then
 * showColumns fills one row per column and showSplit shows either the split or the first problem.
 * A change of the output count or of an input column's kind goes through readAgain, which calls
 * the reader only when the asked kinds differ from readWith_ and then redraws. kinds_, readWith_
 * and readProblem_ carry this state between calls.
 */
#include "data/gui/TextImportDialog.h"

#include <algorithm>
#include <utility>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "files/TableImport.h"
#include "files/TextDataset.h"

namespace {

// Order of the column table's columns; kTableColumns is their count and sizes the widget.
enum TableColumn { kColumnTitle, kColumnKind, kColumnCategories, kColumnMissing, kTableColumns };

// For example (3, 3) gives "column 3" and (1, 4) gives "columns 1 to 4".
QString columnRange(int first, int last)
{
    return first == last ? QStringLiteral("column %1").arg(first) : QStringLiteral("columns %1 to %2").arg(first).arg(last);
}

// The size is passed so the whole string is converted, not just up to a first null byte.
QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// "3: blue, green, red", the first few; the whole list in the tool tip.
QString categoriesText(const TClassColumn& column, int shown)
{
    QStringList names;
    // With shown = 4 and labels a to e this gives "5: a, b, c, d, ..."; the leading count is
    // always the full number of labels.
    for (std::size_t k = 0; k < column.Labels.size() && k < std::size_t(shown); ++k)
        names << fromUtf8(column.Labels[k]);
    if (column.Labels.size() > std::size_t(shown))
        names << QStringLiteral("...");
    return QStringLiteral("%1: %2").arg(column.Labels.size()).arg(names.join(QStringLiteral(", ")));
}

// Only ItemIsEnabled is set, so the cell can be neither selected nor edited; the table takes
// ownership of the new item.
void setCell(QTableWidget& table, int row, int column, const QString& text, const QString& tip = {})
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setToolTip(tip);
    table.setItem(row, column, item);
}

}  // namespace

TTextImportDialog::TTextImportDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TextImportDialog"));
    setWindowTitle(QStringLiteral(" Import text"));
    setSizeGripEnabled(true);

    previewText = new QPlainTextEdit(this);
    previewText->setObjectName(QStringLiteral("previewText"));
    previewText->setReadOnly(true);
    previewText->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed(QStringLiteral("Courier New"), 9);
    fixed.setStyleHint(QFont::Monospace);
    previewText->setFont(fixed);

    columnsLabel = new QLabel(this);
    columnsLabel->setObjectName(QStringLiteral("columnsLabel"));
    classesLabel = new QLabel(this);
    classesLabel->setObjectName(QStringLiteral("classesLabel"));
    classesLabel->setWordWrap(true);

    columnTable = new QTableWidget(0, kTableColumns, this);
    columnTable->setObjectName(QStringLiteral("columnTable"));
    columnTable->setHorizontalHeaderLabels({QStringLiteral("Column"), QStringLiteral("Kind"), QStringLiteral("Categories"),
                                            QStringLiteral("Missing")});
    columnTable->verticalHeader()->hide();
    columnTable->setSelectionMode(QAbstractItemView::NoSelection);
    columnTable->setFocusPolicy(Qt::TabFocus);
    columnTable->horizontalHeader()->setSectionResizeMode(kColumnCategories, QHeaderView::Stretch);
    columnTable->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    outputsEdit = new QSpinBox(this);
    outputsEdit->setObjectName(QStringLiteral("outputsEdit"));
    auto* outputsCaption = new QLabel(QStringLiteral("&Output columns, the last of each line:"), this);
    outputsCaption->setBuddy(outputsEdit);
    missingEdit = new QComboBox(this);
    missingEdit->setObjectName(QStringLiteral("missingEdit"));
    missingEdit->addItems({QStringLiteral("filled with the column's mean or most frequent category"),
                           QStringLiteral("filled, and marked by an input of their own")});
    auto* missingCaption = new QLabel(QStringLiteral("&Missing input cells:"), this);
    missingCaption->setBuddy(missingEdit);
    splitLabel = new QLabel(this);
    splitLabel->setObjectName(QStringLiteral("splitLabel"));
    splitLabel->setWordWrap(true);

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // A new output count changes which columns are inputs, so askedKinds may differ and the file
    // may need reading again; the missing-cell choice only changes the encoded input count shown
    // by showSplit.
    connect(outputsEdit, &QSpinBox::valueChanged, this, [this] { readAgain(); });
    connect(missingEdit, &QComboBox::currentIndexChanged, this, [this] { showSplit(); });

    auto* outputsRow = new QHBoxLayout;
    outputsRow->addWidget(outputsCaption);
    outputsRow->addWidget(outputsEdit);
    outputsRow->addStretch(1);
    auto* missingRow = new QHBoxLayout;
    missingRow->addWidget(missingCaption);
    missingRow->addWidget(missingEdit);
    missingRow->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("The file's first lines:"), this));
    layout->addWidget(previewText, 2);
    layout->addWidget(columnsLabel);
    layout->addWidget(classesLabel);
    layout->addWidget(columnTable, 3);
    layout->addLayout(outputsRow);
    layout->addLayout(missingRow);
    layout->addWidget(splitLabel);
    layout->addLayout(buttons);
    resize(600, 600);
}

void TTextImportDialog::SetTable(TTextTable table, int outputColumns, TTableReader reader)
{
    table_ = std::move(table);
    reader_ = std::move(reader);
    // At least 2, so the spin box range 1 .. columns_ - 1 is never empty.
    columns_ = std::max(table_.ColumnCount, 2);
    // Every kind starts as Auto, and readWith_ starts empty; askedKinds drops trailing Autos, so
    // no reading happens until some kind is really chosen.
    kinds_.assign(std::size_t(columns_), TColumnReading::Auto);
    readWith_.clear();
    readProblem_.clear();
    QStringList lines;
    for (const std::string& line : table_.FirstLines)
        lines << fromUtf8(line);
    previewText->setPlainText(lines.join(QLatin1Char('\n')));

    columnTable->setRowCount(columns_);
    // When the last column holds class labels, the output count is forced to 1, whatever was
    // proposed.
    if (OutputClassColumn(table_, 1))
        outputColumns = 1;
    {
        // Without the blocker, setting the range and value would run readAgain in the middle of
        // the setup; the display is drawn once below instead.
        const QSignalBlocker blocker(outputsEdit);
        outputsEdit->setRange(1, columns_ - 1);
        // For example a proposal of 5 with 3 columns becomes 2.
        outputsEdit->setValue(std::clamp(outputColumns, 1, columns_ - 1));
    }
    showColumns();
    showSplit();
}

int TTextImportDialog::OutputColumns() const
{
    return outputsEdit->value();
}

bool TTextImportDialog::MissingIndicators() const
{
    // Index 1 is the second entry, "marked by an input of their own".
    return missingEdit->currentIndex() == 1;
}

void TTextImportDialog::SetColumnKind(int c, TColumnReading kind)
{
    // c is checked against all columns, not only the inputs; askedKinds passes on only the inputs'
    // kinds anyway.
    if (!reader_ || c < 0 || c >= columns_)
        return;
    kinds_[std::size_t(c)] = kind;
    readAgain();
}

void TTextImportDialog::SetColumnKinds(const std::vector<TColumnReading>& kinds)
{
    if (!reader_)
        return;
    // Copies as many kinds as both lists have; a shorter list leaves the later columns as they
    // were, and extra entries are ignored.
    std::copy_n(kinds.begin(), std::min(kinds.size(), kinds_.size()), kinds_.begin());
    readAgain();
}

std::vector<TColumnReading> TTextImportDialog::askedKinds() const
{
    // Takes the input columns' kinds only and drops trailing Autos, so {Number, Auto, Auto}
    // becomes {Number} and an all-Auto list equals an empty readWith_.
    std::vector<TColumnReading> kinds(kinds_.begin(), kinds_.begin() + (columns_ - outputsEdit->value()));
    while (!kinds.empty() && kinds.back() == TColumnReading::Auto)
        kinds.pop_back();
    return kinds;
}

// A kind the reading cannot give keeps the table as it was and says why
// until the kind is changed again.
void TTextImportDialog::readAgain()
{
    const std::vector<TColumnReading> kinds = askedKinds();
    // The reader runs only for kinds that table_ was not already read with.
    if (reader_ && kinds != readWith_) {
        TTextTable table;
        std::string error;
        if (reader_(TInputCells{true, kinds, outputsEdit->value()}, table, error)) {
            table_ = std::move(table);
            readWith_ = kinds;
            readProblem_.clear();
        } else {
            // On failure table_ and readWith_ keep the last good reading, so asking for the same
            // failing kinds again calls the reader again.
            readProblem_ = QString::fromStdString(error);
        }
    } else if (kinds == readWith_) {
        readProblem_.clear();
    }
    showColumns();
    showSplit();
}

// The box of an input column's kind, made when the column first is one.
void TTextImportDialog::showKind(int c, bool categories)
{
    // Only showKind puts widgets in this cell, so the widget is taken to be its combo box.
    auto* kind = static_cast<QComboBox*>(columnTable->cellWidget(c, kColumnKind));
    if (!kind) {
        kind = new QComboBox(columnTable);
        kind->setObjectName(QStringLiteral("kindEdit%1").arg(c + 1));
        kind->addItems({QStringLiteral("number"), QStringLiteral("category")});
        // The file is read again in the choice's wake, once the box has let go.
        connect(kind, &QComboBox::activated, this, [this, c](int index) {
            // The output count may have grown since the box was made, so the column is checked to
            // still be an input.
            if (c < columns_ - outputsEdit->value())
                SetColumnKind(c, index == 1 ? TColumnReading::Category : TColumnReading::Number);
        }, Qt::QueuedConnection);
        columnTable->setCellWidget(c, kColumnKind, kind);
    }
    // A kind the file cannot be read with stays chosen beside the reason.
    const TColumnReading chosen = kinds_[std::size_t(c)];
    const QSignalBlocker blocker(kind);
    // Auto shows what the reading found: category when the column has labels, otherwise number; a
    // chosen kind shows as chosen.
    kind->setCurrentIndex(chosen == TColumnReading::Auto ? (categories ? 1 : 0) : chosen == TColumnReading::Category ? 1 : 0);
    kind->setEnabled(bool(reader_));
}

void TTextImportDialog::showColumns()
{
    QString counts = QStringLiteral("%1 columns, %2 lines of values").arg(table_.ColumnCount).arg(table_.RowCount);
    if (!table_.ColumnNames.empty())
        counts += QStringLiteral("; the first line, of column names, is skipped");
    if (table_.DecimalComma)
        counts += QStringLiteral("; the comma is read as the decimal mark");
    if (!table_.SkippedLines.empty()) {
        QStringList numbers;
        // Lists at most the first ten skipped line numbers, then "...".
        for (std::size_t k = 0; k < table_.SkippedLines.size() && k < 10; ++k)
            numbers << QString::number(table_.SkippedLines[k]);
        if (table_.SkippedLines.size() > 10)
            numbers << QStringLiteral("...");
        counts += QStringLiteral("; %1 lines left out (%2)").arg(table_.SkippedLines.size()).arg(numbers.join(QStringLiteral(", ")));
    }
    columnsLabel->setText(counts);

    const int inputs = columns_ - outputsEdit->value();
    QStringList classes;
    bool gaps = false;
    for (int c = 0; c < columns_; ++c) {
        const bool input = c < inputs;
        // Null when the column was not read as labels or categories.
        const TClassColumn* labels = ClassColumnAt(table_, c);
        QString title = QString::number(c + 1);
        if (std::size_t(c) < table_.ColumnNames.size())
            title += QLatin1Char(' ') + fromUtf8(table_.ColumnNames[std::size_t(c)]);
        setCell(*columnTable, c, kColumnTitle, title);
        // An output's kind is the reader's to tell: plain text where an input has its box.
        setCell(*columnTable, c, kColumnKind,
                input ? QString() : labels ? QStringLiteral("class labels (output)") : QStringLiteral("number (output)"));
        // An output row loses its box so the plain text set just above shows.
        if (input)
            showKind(c, labels != nullptr);
        else if (columnTable->cellWidget(c, kColumnKind))
            columnTable->removeCellWidget(c, kColumnKind);
        // The tool tip lists up to 1000 categories; the cell shows 4 for an input and only a count
        // for an output.
        const QString all = labels ? categoriesText(*labels, 1000) : QString();
        setCell(*columnTable, c, kColumnCategories,
                !labels  ? QString()
                : input  ? categoriesText(*labels, 4)
                         : QStringLiteral("%1 classes").arg(labels->Labels.size()),
                all);
        // GapCounts may be shorter than the columns; a column past its end counts 0 missing.
        const int missing = std::size_t(c) < table_.GapCounts.size() ? table_.GapCounts[std::size_t(c)] : 0;
        setCell(*columnTable, c, kColumnMissing, QString::number(missing));
        // Only gaps in input columns count, so the missing-cell choice is enabled only when it
        // matters.
        gaps = gaps || (input && missing > 0);
        if (labels && !input)
            classes << QString::fromStdString(ClassColumnSummary(*labels));
    }
    columnTable->resizeColumnToContents(kColumnTitle);
    columnTable->resizeColumnToContents(kColumnKind);
    classesLabel->setText(classes.join(QLatin1Char('\n')));
    classesLabel->setVisible(!classes.isEmpty());
    missingEdit->setEnabled(gaps);
}

void TTextImportDialog::showSplit()
{
    const int outputs = outputsEdit->value();
    const int inputs = columns_ - outputs;
    // For example 5 columns with 2 outputs gives "Inputs: columns 1 to 3; outputs: columns 4 to
    // 5".
    QString split = QStringLiteral("Inputs: %1; outputs: %2").arg(columnRange(1, inputs), columnRange(inputs + 1, columns_));
    if (const TClassColumn* classes = OutputClassColumn(table_, outputs))
        split += QStringLiteral(", one output for each of its %1 classes").arg(classes->Labels.size());
    if (NeedsInputEncoding(table_, outputs))
        split += QStringLiteral("; the input columns make %1 network inputs")
                     .arg(EncodedInputCount(table_, outputs, MissingIndicators()));
    // The reader lists up to ten lines: the first says enough here, the rest waits in the tip.
    QString problem = readProblem_.section(QLatin1Char('\n'), 0, 0);
    if (problem != readProblem_)
        problem += QStringLiteral(" ...");
    // Without a reading problem, the table itself is checked for a problem with this split.
    if (problem.isEmpty())
        problem = QString::fromStdString(TableImportProblem(table_, outputs));
    splitLabel->setText(problem.isEmpty() ? split : problem);
    splitLabel->setToolTip(readProblem_);
    // OK is enabled only when neither a reading nor the table gives a problem.
    okButton->setEnabled(problem.isEmpty());
}
