/*
 * Shows the runs of a sweep in a read-only table, one row per run, after SortBestFirst has put
 * them in order. Selecting a row enables Open network only when that row has a network path.
 * Opening, by button or double-click, stores the path in chosen_ and accepts. Close rejects, which
 * leaves chosen_ empty.
 */
#include "workbench/gui/SweepSummaryDialog.h"

#include <cmath>

#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString measureText(double value)
{
    // A NaN measure shows as an empty cell, any other to 4 significant digits: 0.0123456 becomes
    // "0.01235".
    return std::isnan(value) ? QString() : QString::number(value, 'g', 4);
}

QString foldText(const TRunRow& r)
{
    // Gives "2/5" for fold 2 of 5, and an empty cell when the run had no folds.
    return r.Folds > 0 ? QStringLiteral("%1/%2").arg(r.Fold).arg(r.Folds) : QString();
}

}  // namespace

TSweepSummaryDialog::TSweepSummaryDialog(std::vector<TRunRow> rows, QWidget* parent)
    : QDialog(parent), rows_(std::move(rows))
{
    setObjectName(QStringLiteral("SweepSummaryDialog"));
    setWindowTitle(QStringLiteral("Sweep summary"));
    // The rows are sorted before the table is filled, so table row i is rows_[i], which the
    // selection handler and openRow rely on; the table itself never re-sorts.
    SortBestFirst(rows_);

    const QStringList columns = {
        QStringLiteral("Run"), QStringLiteral("Shape"), QStringLiteral("Activations"), QStringLiteral("Algorithm"),
        QStringLiteral("Weight seed"), QStringLiteral("Split seed"), QStringLiteral("Fold"),
        QStringLiteral("Validation MSE"), QStringLiteral("Training MSE"), QStringLiteral("Test MSE"),
        QStringLiteral("Validation accuracy"), QStringLiteral("Epochs"), QStringLiteral("CPU s"),
        QStringLiteral("Stop reason")};
    runTable = new QTableWidget(int(rows_.size()), int(columns.size()), this);
    runTable->setObjectName(QStringLiteral("runTable"));
    runTable->setHorizontalHeaderLabels(columns);
    runTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    runTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    runTable->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int i = 0; i < int(rows_.size()); ++i) {
        const TRunRow& r = rows_[std::size_t(i)];
        const QString cells[] = {
            QString::fromStdString(r.Name), QString::fromStdString(r.Shape),
            r.Hidden.empty() ? QString() : QString::fromStdString(r.Hidden + "/" + r.Output),
            QString::fromStdString(r.Algorithm), QString::fromStdString(r.WeightSeed),
            QString::fromStdString(r.SplitSeed), foldText(r), measureText(r.Measures[kValidationMse]),
            measureText(r.Measures[kTrainingMse]), measureText(r.Measures[kTestMse]),
            measureText(r.Measures[kValidationAccuracy]), measureText(r.Measures[kEpochsMeasure]),
            measureText(r.Measures[kCpuSeconds]), QString::fromStdString(r.Outcome)};
        for (int c = 0; c < int(std::size(cells)); ++c)
            runTable->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    runTable->resizeColumnsToContents();

    auto* buttons = new QDialogButtonBox(this);
    openButton = buttons->addButton(QStringLiteral("&Open network"), QDialogButtonBox::AcceptRole);
    openButton->setObjectName(QStringLiteral("openButton"));
    openButton->setEnabled(false);
    closeButton = buttons->addButton(QDialogButtonBox::Close);
    closeButton->setObjectName(QStringLiteral("closeButton"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(runTable);
    layout->addWidget(buttons);
    resize(1100, 450);

    connect(runTable, &QTableWidget::itemSelectionChanged, this, [this] {
        const int row = runTable->currentRow();
        // currentRow is -1 with nothing selected.
        openButton->setEnabled(row >= 0 && !rows_[std::size_t(row)].Network.empty());
    });
    connect(runTable, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { openRow(row); });
    connect(openButton, &QPushButton::clicked, this, [this] { openRow(runTable->currentRow()); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TSweepSummaryDialog::openRow(int row)
{
    // Rejects -1 from Open with no current row, an index out of range and a row without a network.
    if (row < 0 || row >= int(rows_.size()) || rows_[std::size_t(row)].Network.empty())
        return;
    // decodeName turns the stored bytes back into a file name in the platform's local encoding.
    chosen_ = QFile::decodeName(QByteArray::fromStdString(rows_[std::size_t(row)].Network));
    accept();
}
