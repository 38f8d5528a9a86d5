/*
 * Builds and adjusts the Qt charts of the analysis windows. NewChartView makes a chart with one
 * value axis at the bottom and one at the left, and keeps their ticks round on every range change;
 * AddToAxes puts series on those axes, and FitAxes sizes the axes to plotted bounds through
 * ApplyAxisScale. ToChartPoints converts plot points into chart points, and CopyChartToClipboard
 * puts the rendered view on the clipboard.
 */
#include "widgets/ChartParts.h"

#include <QApplication>
#include <QBrush>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QValueAxis>

#include "platform/gui/Prompts.h"

QChartView* NewChartView(QWidget* parent, const QString& objectName, const QString& xTitle, const QString& yTitle)
{
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto* x = new QValueAxis(chart);
    x->setObjectName(QStringLiteral("XAxis"));
    x->setTitleText(xTitle);
    x->setLabelFormat(QStringLiteral("%g"));
    auto* y = new QValueAxis(chart);
    y->setObjectName(QStringLiteral("YAxis"));
    y->setTitleText(yTitle);
    y->setLabelFormat(QStringLiteral("%g"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // Zooming keeps about five round ticks across whatever is shown.
    for (QValueAxis* axis : {x, y}) {
        axis->setTickType(QValueAxis::TicksDynamic);
        // Every range change, whether from zooming or from setRange, re-anchors the ticks. The
        // lambda lives in the axis's own context, so the connection goes away with the axis.
        QObject::connect(axis, &QValueAxis::rangeChanged, axis, [axis](qreal min, qreal max) {
            const AxisScale scale = ScaleAxis(min, max, AxisFit::Exact);
            axis->setTickAnchor(scale.Anchor);
            axis->setTickInterval(scale.Interval);
        });
    }

    auto* view = new QChartView(chart, parent);
    view->setObjectName(objectName);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    return view;
}

void SetPlotGround(QChart& chart)
{
    chart.setPlotAreaBackgroundBrush(QBrush(QColor(192, 220, 192)));
    chart.setPlotAreaBackgroundVisible(true);
}

void AddToAxes(QChart& chart, QAbstractSeries* series)
{
    // attachAxis needs the series to be in the chart already, so the series is added first. It
    // then goes on every axis of the chart, which for NewChartView's charts means the bottom axis
    // and the left one.
    chart.addSeries(series);
    for (QAbstractAxis* axis : chart.axes())
        series->attachAxis(axis);
}

void ApplyAxisScale(QValueAxis& axis, const AxisScale& scale)
{
    axis.setTickType(QValueAxis::TicksDynamic);
    // An unchanged layout returns at once, so fitting the same bounds again costs no relabelling.
    if (axis.min() == scale.Min && axis.max() == scale.Max && axis.tickInterval() == scale.Interval
        && axis.tickAnchor() == scale.Anchor)
        return;
    // Example: going from 0..10 every 1 to 0..1000 every 200, the interval widens first. The chart
    // then briefly labels 0..10 every 200, rather than 0..1000 every 1. When the interval narrows,
    // the steps go the other way round.
    if (scale.Interval >= axis.tickInterval()) {
        axis.setTickInterval(scale.Interval);
        axis.setTickAnchor(scale.Anchor);
        axis.setRange(scale.Min, scale.Max);
    } else {
        axis.setRange(scale.Min, scale.Max);
        axis.setTickAnchor(scale.Anchor);
        axis.setTickInterval(scale.Interval);
    }
}

void FitAxes(QChart& chart, const PlotBounds& bounds)
{
    if (bounds.Empty)
        return;
    auto fit = [](const QList<QAbstractAxis*>& axes, double lo, double hi) {
        for (QAbstractAxis* axis : axes)
            if (auto* values = qobject_cast<QValueAxis*>(axis))
                ApplyAxisScale(*values, ScaleAxis(lo, hi, AxisFit::Padded));
    };
    fit(chart.axes(Qt::Horizontal), bounds.MinX, bounds.MaxX);
    fit(chart.axes(Qt::Vertical), bounds.MinY, bounds.MaxY);
}

QList<QPointF> ToChartPoints(const PlotPoints& points)
{
    QList<QPointF> out;
    // Reserving once keeps the loop from regrowing the list, and the points keep their order.
    out.reserve(qsizetype(points.size()));
    for (const PlotPoint& p : points)
        out.append(QPointF(p.X, p.Y));
    return out;
}

void CopyChartToClipboard(QChartView& view)
{
    QApplication::clipboard()->setPixmap(view.grab());
}


