/*
 * A dialog with one bar chart whose category and value axes are built once in the constructor.
 * ShowBars then swaps in a single new bar set, relabels the categories 1 to n, and rescales the
 * value axis for each output vector.
 */
#include "analysis/gui/OutputChartsDialog.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

#include "widgets/ChartParts.h"
#include "platform/gui/ScreenPlacement.h"
#include "widgets/DialogParts.h"

TOutputChartsDialog::TOutputChartsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("outputChartsDialog"));
    setWindowTitle(QStringLiteral(" Output charts"));
    CentreOnScreen(this);
    setSizeGripEnabled(true);

    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto* x = new QBarCategoryAxis(chart);
    x->setObjectName(QStringLiteral("XAxis"));
    x->setTitleText(QStringLiteral("Output"));
    auto* y = new QValueAxis(chart);
    y->setObjectName(QStringLiteral("YAxis"));
    y->setTitleText(QStringLiteral("Value"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // Created once and attached to both axes. ShowBars empties and refills it, so the axes are
    // never rebuilt.
    barSeries = new QBarSeries(chart);
    barSeries->setObjectName(QStringLiteral("barSeries"));
    barSeries->setLabelsVisible(false);
    chart->addSeries(barSeries);
    barSeries->attachAxis(x);
    barSeries->attachAxis(y);

    barChart = new QChartView(chart, this);
    barChart->setObjectName(QStringLiteral("barChart"));
    barChart->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    closeButton = NewOkButton(this, QStringLiteral("Close"));
    closeButton->setObjectName(QStringLiteral("closeButton"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(barChart, 1);
    layout->addLayout(NewButtonRow(closeButton));
    resize(513, 407);
}

void TOutputChartsDialog::ShowBars(std::span<const double> outputs)
{
    // Removes and deletes the previous bar set.
    barSeries->clear();
    auto* bars = new QBarSet(QString());
    bars->setColor(QColor(255, 0, 0));
    bars->setBorderColor(QColor(128, 0, 0));
    QStringList positions;
    PlotBounds bounds;
    // Seeding the bounds with y 0 keeps zero in range. For example, outputs 0.4 and 0.9 give 0 to
    // 0.9, and all-negative outputs give a range that tops out at 0.
    bounds.Include(PlotPoint{1, 0});
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        bars->append(outputs[i]);
        // Categories are labelled from 1, matching the declared numbering.
        positions << QString::number(i + 1);
        bounds.Include(PlotPoint{double(i + 1), outputs[i]});
    }
    barSeries->append(bars);

    // Takes the first horizontal axis, which is the category axis added in the constructor.
    auto* x = qobject_cast<QBarCategoryAxis*>(barChart->chart()->axes(Qt::Horizontal).value(0));
    x->setCategories(positions);
    // The bars stand on the zero line, which stays in the range.
    if (auto* y = qobject_cast<QValueAxis*>(barChart->chart()->axes(Qt::Vertical).value(0)))
        ApplyAxisScale(*y, ScaleAxis(bounds.MinY, bounds.MaxY, AxisFit::Round));
}
