/*
 * Times network evaluation for the profiler and turns the times into what is shown. The test count
 * is clamped first, RunProfilerTests measures, and SummarizeTimes, TimeSeries and the two text
 * functions shape the result for display.
 */
#include "analysis/ProfilerRun.h"

#include <cmath>

#include "data/NumberText.h"

int ClampTestCount(int requested, std::string& replacementText)
{
    replacementText.clear();
    // For example 9000 gives 5000, and 0 or -3 give 1, each with the text set; 40 comes back
    // unchanged with the text empty.
    if (requested > kMaxProfilerTests) {
        replacementText = std::to_string(kMaxProfilerTests);
        return kMaxProfilerTests;
    }
    if (requested < 1) {
        replacementText = "1";
        return 1;
    }
    return requested;
}

std::vector<double> RunProfilerTests(TNeuroNet& net, int count, const ProfilerClock& clock,
                                     const std::function<bool(int)>& afterTest)
{
    std::vector<double> times;
    times.reserve(count);
    for (int i = 1; i <= count; ++i) {
        double start = clock();
        for (int pass = 0; pass < kPassesPerTest; ++pass) {
            net.Evaluated = false;
            net.Evaluate();
        }
        // The elapsed time of one test divided by its pass count is the mean time of one
        // evaluation.
        times.push_back((clock() - start) / kPassesPerTest);
        if (afterTest && !afterTest(i))
            break;
    }
    return times;
}

ProfileSummary SummarizeTimes(std::span<const double> times)
{
    ProfileSummary summary;
    if (times.empty())
        return summary;
    double sum = 0, sumSq = 0;
    for (double t : times) {
        sum += t;
        sumSq += t * t;
    }
    const double n = double(times.size());
    summary.Mean = sum / n;
    // The variance is the mean of the squares less the square of the mean: for 1 and 3 it is 10 /
    // 2 - 2 * 2 = 1, so the deviation is 1.
    double variance = sumSq / n - summary.Mean * summary.Mean;
    summary.Deviation = variance > 0 ? std::sqrt(variance) : 0;
    return summary;
}

PlotPoints TimeSeries(std::span<const double> times)
{
    PlotPoints points;
    points.reserve(times.size());
    for (std::size_t i = 0; i < times.size(); ++i)
        points.push_back({double(i), times[i]});
    return points;
}

std::string MeanTimeText(double mean)
{
    // With six decimals the text is never short enough for PadFloat to pad it.
    return " " + PadFloat(mean, 5, 6);
}

std::string DeviationText(double deviation)
{
    return " " + FormatShortScientific(deviation);
}
