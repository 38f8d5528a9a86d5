#include "data/gui/TextImportDialog.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "files/TextDataset.h"

namespace {

QString columnRange(int first, int last)
{
    return first == last ? QStringLiteral("column %1").arg(first) : QStringLiteral("columns %1 to %2").arg(first).arg(last);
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
    outputsEdit = new QSpinBox(this);
    outputsEdit->setObjectName(QStringLiteral("outputsEdit"));
    auto* outputsCaption = new QLabel(QStringLiteral("&Output columns, the last of each line:"), this);
    outputsCaption->setBuddy(outputsEdit);
    splitLabel = new QLabel(this);
    splitLabel->setObjectName(QStringLiteral("splitLabel"));

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(outputsEdit, &QSpinBox::valueChanged, this, [this] { showSplit(); });

    auto* outputsRow = new QHBoxLayout;
    outputsRow->addWidget(outputsCaption);
    outputsRow->addWidget(outputsEdit);
    outputsRow->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("The file's first lines:"), this));
    layout->addWidget(previewText, 1);
    layout->addWidget(columnsLabel);
    layout->addWidget(classesLabel);
    layout->addLayout(outputsRow);
    layout->addWidget(splitLabel);
    layout->addLayout(buttons);
    resize(520, 340);
}

void TTextImportDialog::SetTable(const TTextTable& table, int outputColumns)
{
    columns_ = std::max(table.ColumnCount, 2);
    QStringList lines;
    for (const std::string& line : table.FirstLines)
        lines << QString::fromUtf8(line.data(), qsizetype(line.size()));
    previewText->setPlainText(lines.join(QLatin1Char('\n')));
    QString counts = QStringLiteral("%1 columns, %2 lines of values").arg(table.ColumnCount).arg(table.RowCount);
    if (!table.ColumnNames.empty())
        counts += QStringLiteral("; the first line, of column names, is skipped");
    if (table.DecimalComma)
        counts += QStringLiteral("; the comma is read as the decimal mark");
    if (!table.SkippedLines.empty()) {
        QStringList numbers;
        for (std::size_t k = 0; k < table.SkippedLines.size() && k < 10; ++k)
            numbers << QString::number(table.SkippedLines[k]);
        if (table.SkippedLines.size() > 10)
            numbers << QStringLiteral("...");
        counts += QStringLiteral("; %1 lines left out (%2)").arg(table.SkippedLines.size()).arg(numbers.join(QStringLiteral(", ")));
    }
    columnsLabel->setText(counts);
    QStringList classes;
    for (const TClassColumn& column : table.ClassColumns)
        classes << QString::fromStdString(ClassColumnSummary(column));
    classesLabel->setText(classes.join(QLatin1Char('\n')));
    classesLabel->setVisible(!classes.isEmpty());
    shape_.ColumnCount = table.ColumnCount;
    shape_.ClassColumns = table.ClassColumns;
    if (OutputClassColumn(table, 1))
        outputColumns = 1;
    outputsEdit->setRange(1, columns_ - 1);
    outputsEdit->setValue(std::clamp(outputColumns, 1, columns_ - 1));
    showSplit();
}

int TTextImportDialog::OutputColumns() const
{
    return outputsEdit->value();
}

void TTextImportDialog::showSplit()
{
    const int inputs = columns_ - outputsEdit->value();
    QString split = QStringLiteral("Inputs: %1; outputs: %2")
                        .arg(columnRange(1, inputs), columnRange(inputs + 1, columns_));
    if (const TClassColumn* classes = OutputClassColumn(shape_, outputsEdit->value()))
        split += QStringLiteral(", one output for each of its %1 classes").arg(classes->Labels.size());
    const std::string problem = ClassColumnProblem(shape_, outputsEdit->value());
    if (!problem.empty())
        split = QString::fromStdString(problem);
    splitLabel->setText(split);
    splitLabel->setWordWrap(true);
    okButton->setEnabled(problem.empty());
}
