/*
 * Shows how well a network classifies a dataset or one of its parts: a confusion matrix,
 * precision, recall and F1 for each class, and an ROC curve when there are two outputs. SetSplit
 * and SetPartFiles record how the parts are made and rebuild the part list; Show stores pointers
 * to the network and rows, which the caller must keep alive, and recomputes. Each recomputation,
 * on Show or on a change of part, takes the part's rows, runs the network over them once and fills
 * both tables and the chart from those outputs. Clear drops the pointers, so nothing is recomputed
 * until the next Show.
 */
#include "analysis/gui/ClassesView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include "engine/Network.h"
#include "training/Confusion.h"
#include "training/DataSplit.h"

namespace {

QString percentText(double fraction)
{
    // NaN shows as "-"; otherwise e.g. 0.1234 gives "12.3 %".
    return std::isnan(fraction) ? QStringLiteral("-") : QStringLiteral("%1 %").arg(100 * fraction, 0, 'f', 1);
}

// White for none of the row, deepening to the selection blue for all of it;
// the diagonal in green, so right and wrong answers read apart.
QColor cellColour(double share, bool diagonal)
{
    // A linear blend from white toward full by share, e.g. share 0.5 off the diagonal gives (227,
    // 157, 152); NaN counts as 0 and stays white.
    const QColor full = diagonal ? QColor(46, 139, 87) : QColor(200, 60, 50);
    const double s = std::isnan(share) ? 0 : share;
    return QColor(int(255 + (full.red() - 255) * s), int(255 + (full.green() - 255) * s), int(255 + (full.blue() - 255) * s));
}

QTableWidgetItem* readOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // Without ItemIsEditable the cells cannot be edited, whatever the table's edit triggers.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

}  // namespace

TClassesView::TClassesView(QWidget* parent) : QWidget(parent)
{
    partCombo = new QComboBox(this);
    partCombo->setObjectName(QStringLiteral("partCombo"));
    summaryLabel = new QLabel(this);
    summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    confusionTable = new QTableWidget(this);
    confusionTable->setObjectName(QStringLiteral("confusionTable"));
    confusionTable->setToolTip(QStringLiteral("A row for each true class, a column for each class the network "
                                              "predicts: the patterns and their share of the row"));
    measuresTable = new QTableWidget(this);
    measuresTable->setObjectName(QStringLiteral("measuresTable"));
    measuresTable->setColumnCount(3);
    measuresTable->setHorizontalHeaderLabels({QStringLiteral("Precision"), QStringLiteral("Recall"), QStringLiteral("F1")});
    measuresTable->setToolTip(QStringLiteral("Precision: the share of the patterns called this class that are; "
                                             "recall: the share of the class found; F1: their harmonic mean"));
    for (QTableWidget* table : {confusionTable, measuresTable}) {
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    rocChart = new QChartView(this);
    rocChart->setObjectName(QStringLiteral("rocChart"));
    rocChart->setRenderHint(QPainter::Antialiasing);
    rocChart->setMinimumWidth(260);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("&Part:"), this));
    // itemAt(0) is the label just added; as buddy it sends its Alt+P shortcut to the combo.
    static_cast<QLabel*>(top->itemAt(0)->widget())->setBuddy(partCombo);
    top->addWidget(partCombo);
    top->addWidget(summaryLabel, 1);
    auto* tables = new QVBoxLayout;
    tables->addWidget(new QLabel(QStringLiteral("Confusion matrix (rows: true class, columns: predicted)"), this));
    tables->addWidget(confusionTable, 3);
    tables->addWidget(new QLabel(QStringLiteral("Each class"), this));
    tables->addWidget(measuresTable, 2);
    auto* body = new QHBoxLayout;
    body->addLayout(tables, 3);
    body->addWidget(rocChart, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    // No held-out part at first, so the combo offers only "All patterns".
    SetSplit(0, 0, 1);
    // Connected after the first fill; each later change of part recomputes from the stored network
    // and rows.
    connect(partCombo, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
}

void TClassesView::SetSplit(double validationPercent, double testPercent, std::uint32_t seed)
{
    validationPercent_ = validationPercent;
    testPercent_ = testPercent;
    seed_ = seed;
    offerParts();
}

void TClassesView::SetPartFiles(TDatasetRows validationFile, TDatasetRows testFile)
{
    validationFile_ = std::move(validationFile);
    testFile_ = std::move(testFile);
    offerParts();
}

// The part chosen stays chosen while it is still offered.
void TClassesView::offerParts()
{
    // A part exists if a percentage asks for it or a separate file supplies it.
    const bool validation = validationPercent_ > 0 || validationFile_.PatternCount() > 0;
    const bool test = testPercent_ > 0 || testFile_.PatternCount() > 0;
    QStringList parts = {QStringLiteral("All patterns")};
    // Parts are offered only for the data the run split; other rows get "All patterns" alone.
    if (runData_ && (validation || test))
        parts << QStringLiteral("Training part");
    if (runData_ && validation)
        parts << QStringLiteral("Validation part");
    if (runData_ && test)
        parts << QStringLiteral("Test part");
    const QString chosen = partCombo->currentText();
    // The blocker keeps clear and addItems from firing currentIndexChanged and recomputing midway;
    // a vanished choice gives indexOf -1, clamped to 0, "All patterns".
    const QSignalBlocker blocker(partCombo);
    partCombo->clear();
    partCombo->addItems(parts);
    partCombo->setCurrentIndex(std::max<int>(0, int(parts.indexOf(chosen))));
}

void TClassesView::Show(const TNeuroNet& net, const TDatasetRows& rows, const std::vector<std::string>& names,
                        bool runData)
{
    net_ = &net;
    rows_ = &rows;
    // The part list depends on runData, so it is rebuilt only when that flag changes.
    if (runData != runData_) {
        runData_ = runData;
        offerParts();
    }
    names_.clear();
    // Names are used only when there is one per output, else 1-based numbers, e.g. three outputs
    // with two names give "1", "2", "3".
    for (int j = 0; j < net.OutputCount(); ++j)
        names_.push_back(names.size() == std::size_t(net.OutputCount()) ? QString::fromStdString(names[std::size_t(j)])
                                                                        : QString::number(j + 1));
    refresh();
}

void TClassesView::Clear(const QString& reason)
{
    net_ = nullptr;
    rows_ = nullptr;
    // clear() also removes the header labels; the measures table keeps its fixed column headers
    // and loses only its rows.
    confusionTable->clear();
    confusionTable->setRowCount(0);
    confusionTable->setColumnCount(0);
    measuresTable->setRowCount(0);
    rocChart->chart()->removeAllSeries();
    summaryLabel->setText(reason);
}

TDatasetRows TClassesView::partRows() const
{
    const QString part = partCombo->currentText();
    if (part == QStringLiteral("All patterns") || part.isEmpty())
        return *rows_;
    // A separate file, when it has patterns, takes the part's place over a percentage split of the
    // shown rows.
    if (part == QStringLiteral("Validation part") && validationFile_.PatternCount() > 0)
        return validationFile_;
    if (part == QStringLiteral("Test part") && testFile_.PatternCount() > 0)
        return testFile_;
    // The split is recomputed from the shown rows' count, the percentages and the seed each time a
    // part is read.
    const TSplitIndices split = SplitIndices(rows_->PatternCount(), validationPercent_, testPercent_, seed_);
    if (part == QStringLiteral("Training part"))
        return SelectRows(*rows_, split.Training);
    // Reached for a validation or test part that has no file of its own.
    return SelectRows(*rows_, part == QStringLiteral("Validation part") ? split.Validation : split.Test);
}

void TClassesView::refresh()
{
    // Nothing to show before the first Show or after Clear.
    if (!net_ || !rows_)
        return;
    TDatasetRows rows;
    try {
        rows = partRows();
    } catch (const std::exception& e) {
        // The error text becomes the summary, and Clear leaves no network, so later part changes
        // do nothing until Show is called again.
        Clear(QString::fromStdString(e.what()));
        return;
    }
    TWorkspace workspace(*net_);
    // One pass of the network feeds both the matrix and the ROC curve.
    const TPartOutputs outputs = ExtendedPartOutputs(*net_, rows, workspace);
    fillConfusion(outputs, rows);
    fillRoc(outputs, rows);
}

namespace {

// A cell of the matrix: a count and its share of its row, coloured by that share.
QTableWidgetItem* shareItem(std::int64_t count, std::int64_t row, bool diagonal)
{
    // An empty row has no share: NaN shows "-" on white.
    const double share = row > 0 ? double(count) / double(row) : std::nan("");
    QTableWidgetItem* item = readOnlyItem(QStringLiteral("%1\n%2").arg(count).arg(percentText(share)));
    item->setBackground(cellColour(share, diagonal));
    // White text only on cells dark enough, above 0.55 of the row.
    item->setForeground(!std::isnan(share) && share > 0.55 ? Qt::white : Qt::black);
    return item;
}

}  // namespace

void TClassesView::fillConfusion(const TPartOutputs& outputs, const TDatasetRows& rows)
{
    const TConfusion confusion = ConfusionOf(outputs, rows);
    const int classes = confusion.Classes();
    // Patterns the network could not answer get a column of their own, there only when there are some.
    const bool unanswered = confusion.Unanswered() > 0;
    confusionTable->setRowCount(classes);
    // One extra column when some patterns got no answer, e.g. three classes give four columns.
    confusionTable->setColumnCount(classes + (unanswered ? 1 : 0));
    measuresTable->setRowCount(classes);
    QStringList labels;
    for (const QString& name : names_)
        labels << name;
    confusionTable->setVerticalHeaderLabels(labels);
    measuresTable->setVerticalHeaderLabels(labels);
    // Appended after the vertical headers are set, so only the columns get "No answer".
    if (unanswered)
        labels << QStringLiteral("No answer");
    confusionTable->setHorizontalHeaderLabels(labels);
    for (int t = 0; t < classes; ++t) {
        const std::int64_t row = confusion.RowTotal(t);
        for (int p = 0; p < classes; ++p)
            confusionTable->setItem(t, p, shareItem(confusion.Count(t, p), row, t == p));
        // No answer is a wrong one.
        if (unanswered)
            confusionTable->setItem(t, classes, shareItem(confusion.Unanswered(t), row, false));
        // Each measure is read from the confusion counts; a NaN measure shows "-".
        measuresTable->setItem(t, 0, readOnlyItem(percentText(confusion.Precision(t))));
        measuresTable->setItem(t, 1, readOnlyItem(percentText(confusion.Recall(t))));
        measuresTable->setItem(t, 2, readOnlyItem(percentText(confusion.F1(t))));
    }
    confusionTable->resizeRowsToContents();
    summaryLabel->setText(QStringLiteral("%1 patterns, %2 right (accuracy)")
                              .arg(confusion.Total())
                              .arg(percentText(confusion.Accuracy())));
}

// For two classes: the second class's output as the score of being it.
void TClassesView::fillRoc(const TPartOutputs& outputs, const TDatasetRows& rows)
{
    QChart* chart = rocChart->chart();
    chart->removeAllSeries();
    // Axes are removed as well as series, since each refresh adds a new pair and they would
    // otherwise pile up.
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    // Hidden unless there are exactly two outputs; the tables still show either way.
    rocChart->setVisible(outputs.Outputs == 2);
    if (outputs.Outputs != 2)
        return;
    const std::vector<TRocPoint> curve = TwoClassRoc(outputs, rows);
    auto* series = new QLineSeries;
    for (const TRocPoint& point : curve)
        series->append(point.FalsePositiveRate, point.TruePositiveRate);
    auto* chance = new QLineSeries;
    chance->append(0, 0);
    chance->append(1, 1);
    chance->setPen(QPen(Qt::gray, 1, Qt::DashLine));
    chart->addSeries(series);
    chart->addSeries(chance);
    auto* x = new QValueAxis;
    x->setRange(0, 1);
    x->setTitleText(QStringLiteral("False positive rate"));
    auto* y = new QValueAxis;
    y->setRange(0, 1);
    y->setTitleText(QStringLiteral("True positive rate"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QLineSeries* s : {series, chance}) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    chart->legend()->hide();
    // An empty curve means the part lacks one of the two classes; otherwise names_[1], the second
    // class, is the positive one and the area shows with three decimals.
    chart->setTitle(curve.empty() ? QStringLiteral("ROC: a part needs both classes")
                                  : QStringLiteral("ROC of %1, area %2").arg(names_[1]).arg(AreaUnderCurve(curve), 0, 'f', 3));
}
