/*
 * Times the graphs window on a 10,000-pattern sine dataset through a network of one input, 8
 * hidden neurons and one output. It measures the plot computation alone, the window's Plot, Plot
 * followed by painting one tab's chart into an offscreen image, and the same with the network
 * attached anew each time. Each benchmark builds its own shown window outside the timed loop. The
 * tab index chooses both the current tab and the chart painted. Registration happens in a static
 * initializer, before main runs the benchmarks.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include <QChart>
#include <QChartView>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTabWidget>

#include "analysis/GraphPlot.h"
#include "analysis/gui/GraphsWindow.h"
#include "engine/Network.h"
#include "platform/Platform.h"

// How long the graphs window takes to plot a dataset of 10,000 patterns of
// one input and one output, and to paint each tab's chart afterwards.

namespace {

constexpr int kPatterns = 10000;

TNeuroNet sineNet()
{
    // The seed clock is fixed at 11 while the layers draw weights, so every window and computePlot
    // get the same network; it is reset afterwards.
    platform::SetSeedClock([] { return 11u; });
    TNeuroNet net(1);
    TLayerParams hidden;
    SetActivation(hidden, TActivation::Tanh);
    net.AddLayer(8, hidden);
    net.AddLayer(1, TLayerParams{});
    platform::SetSeedClock({});
    return net;
}

TDatasetRows sineRows()
{
    TDatasetRows rows;
    rows.Header.PatternCount = kPatterns;
    rows.Header.InputCount = 1;
    rows.Header.OutputCount = 1;
    for (int p = 0; p < kPatterns; ++p) {
        // x runs from 0 at the first pattern to exactly 2 pi at the last, since the divisor is
        // kPatterns - 1. Each pattern appends its input, then its target.
        double x = 2 * std::numbers::pi * p / (kPatterns - 1);
        rows.Values.push_back(x);
        rows.Values.push_back(std::sin(x));
    }
    return rows;
}

// The window with the network attached and the data loaded, shown.
struct Window {
    // net is declared before form, so it exists when the constructor hands form its address, and
    // form is destroyed first.
    TNeuroNet net = sineNet();
    TGraphsWindow form;
    Window()
    {
        form.SetNetwork(&net);
        form.Data = sineRows();
        form.DataLoaded = true;
        form.show();
    }
};

void computePlot(benchmark::State& state)
{
    TNeuroNet net = sineNet();
    TDatasetRows rows = sineRows();
    PlotRequest request{1, {true}, {true}, 1, {}};
    TWorkspace workspace(net);
    // Only ComputePlot is timed; the network, rows and workspace are built once, outside the loop.
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputePlot(net, rows, request, workspace));
}

void plotWindow(benchmark::State& state)
{
    Window w;
    for (auto _ : state)
        w.form.Plot();
}

// Plot, then paint the tab's chart as the person would see it.
void plotAndPaint(benchmark::State& state, int tab)
{
    Window w;
    w.form.tabs->setCurrentIndex(tab);
    // Tabs 0, 1 and 2 pick the error, lag and graph charts, matching the registered names.
    QChartView* views[] = {w.form.errorChart, w.form.lagChart, w.form.graphChart};
    QChartView* view = views[tab];
    // The image is as large as the view, whose size the width and height counters record.
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    state.counters["width"] = view->width();
    state.counters["height"] = view->height();
    for (auto _ : state) {
        w.form.Plot();
        image.fill(Qt::white);
        // The painter lives for one iteration, so each painting ends before the next fill.
        QPainter painter(&image);
        view->render(&painter);
    }
}

// What a person waits for after loading: the series made anew, the plot,
// and the first painting of the tab's chart.
void firstPlotAndPaint(benchmark::State& state, int tab)
{
    Window w;
    w.form.tabs->setCurrentIndex(tab);
    QChartView* views[] = {w.form.errorChart, w.form.lagChart, w.form.graphChart};
    QChartView* view = views[tab];
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    state.counters["width"] = view->width();
    state.counters["height"] = view->height();
    for (auto _ : state) {
        // Attaching the network again each iteration makes the series anew before the plot, as a
        // fresh load would.
        w.form.SetNetwork(&w.net);
        w.form.Plot();
        image.fill(Qt::white);
        QPainter painter(&image);
        view->render(&painter);
    }
    // To see what was painted: CORVALITH_PLOT_PICTURES=folder.
    if (QString folder = qEnvironmentVariable("CORVALITH_PLOT_PICTURES"); !folder.isEmpty())
        image.save(folder + QStringLiteral("/plot-%1.png").arg(tab));
}

const bool registered = [] {
    // Each benchmark reports in ms; the extra arguments 0, 1 and 2 reach the function as its tab.
    benchmark::RegisterBenchmark("ComputePlot/10000", computePlot)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Plot/10000", plotWindow)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PlotAndPaint/Errors/10000", plotAndPaint, 0)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PlotAndPaint/Lags/10000", plotAndPaint, 1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PlotAndPaint/Graphs/10000", plotAndPaint, 2)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FirstPlotAndPaint/Errors/10000", firstPlotAndPaint, 0)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FirstPlotAndPaint/Lags/10000", firstPlotAndPaint, 1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FirstPlotAndPaint/Graphs/10000", firstPlotAndPaint, 2)->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
