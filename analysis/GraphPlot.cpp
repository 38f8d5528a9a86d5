/*
 * Turns a network and a dataset into the new contents of three charts: each checked output's
 * response to the selected input, each checked output's relative error per pattern, and outputs
 * against targets for one output. ComputePlot builds a Plotter whose Run fills the response, error
 * and lag charts in that order, appending SeriesFill entries to one PlotResult. The network's
 * outputs for patterns and for sweep positions are cached as they are first asked for, so a
 * pattern one chart evaluated is read from the cache by the later charts. An overflowing
 * evaluation or a NaN mean throws Stop, which ends the run with the fills made so far; any other
 * exception is kept as an Error ending.
 */
#include "analysis/GraphPlot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "analysis/Importance.h"
#include "analysis/RelativeError.h"
#include "data/NumberText.h"
#include "training/DataSplit.h"

namespace {

// The evaluation stopped: Evaluate returned false, or threw (held in error).
struct Stop {};

// The first pattern seeds Min and Max, so with no patterns all three stay 0. Step is a hundredth
// of Max - Min, subtracted in Extended before narrowing; e.g. Min 2, Max 7 gives Step 0.05.
template <class Values>
ColumnSpan spanOf(const TDatasetRows& rows, int column, Values values)
{
    ColumnSpan span;
    for (int p = 0; p < rows.PatternCount(); ++p) {
        double v = values(p)[column];
        if (p == 0) {
            span.Min = span.Max = v;
            continue;
        }
        if (v < span.Min)
            span.Min = v;
        if (v > span.Max)
            span.Max = v;
    }
    span.Step = NarrowToDouble((static_cast<Extended>(span.Max) - span.Min) / 100);
    return span;
}

// Fills the series of the three charts in the order the window draws them.
// Every chart asks for the same patterns in the same order, so each pattern
// is evaluated once and its outputs kept for the charts after it.
class Plotter {
public:
    // Only references are held, so net, rows, request and workspace must outlive the Plotter.
    Plotter(const TNeuroNet& net, const TDatasetRows& rows, const PlotRequest& request, TWorkspace& workspace)
        : net_(net), rows_(rows), request_(request), workspace_(workspace), outputCount_(net.OutputCount())
    {
    }

    PlotResult Run()
    {
        // An input outside 1..InputCount gives an empty result: no fills, a Complete ending,
        // nothing evaluated.
        if (request_.Input < 1 || request_.Input > net_.InputCount())
            return {};
        // The charts are filled in the window's drawing order; whichever chart first asks for a
        // pattern evaluates it.
        try {
            plotResponses();
            plotErrors();
            plotLags();
        } catch (const Stop&) {
        } catch (...) {
            // Stop has already set its ending; here the ending is Error, and the fills made so far
            // are kept, the last perhaps partial.
            result_.Ending = PlotEnding::Error;
            result_.Error = std::current_exception();
        }
        // Sorting comes after any early ending, so partial fills are sorted too.
        for (SeriesFill& fill : result_.Fills)
            SortByX(fill.Points);
        return std::move(result_);
    }

private:
    // A mark list shorter than the output count leaves the outputs past its end unchecked.
    static bool checked(const std::vector<bool>& marks, int t)
    {
        return t < int(marks.size()) && marks[t];
    }

    // The returned reference points into Fills, which the next push_back may move; each caller
    // uses it only until it begins another fill.
    SeriesFill& begin(PlotChart chart, int series, bool visible)
    {
        result_.Fills.push_back({chart, series, visible, {}, std::nullopt});
        return result_.Fills.back();
    }

    // Evaluates the network on inputs; Stop on overflow, the exception of a
    // raising one.
    void evaluate(std::span<const double> inputs)
    {
        // Set before the call, so a raising or overflowing evaluation still counts as one that
        // touched the workspace.
        result_.Evaluated = true;
        if (!EvaluateInto(net_, inputs, workspace_)) {
            result_.Ending = PlotEnding::Overflow;
            throw Stop{};
        }
    }

    // The network's outputs for pattern p, evaluated when first asked for.
    const double* patternOutputs(int p)
    {
        // Every chart walks patterns from 0 upward, so one counter tells which are cached: with 3
        // cached, p = 3 evaluates and the count becomes 4, while p = 1 reads the cache.
        if (p >= evaluatedPatterns_) {
            // Sized on first use, so a run that never needs pattern outputs allocates nothing.
            if (outputs_.empty())
                outputs_.resize(std::size_t(rows_.PatternCount()) * outputCount_);
            evaluate(rows_.Inputs(p));
            // The workspace's outputs are overwritten by the next evaluation, so they are copied
            // into row p of the cache.
            std::copy(workspace_.Outputs.begin(), workspace_.Outputs.end(), outputs_.begin() + std::size_t(p) * outputCount_);
            evaluatedPatterns_ = p + 1;
        }
        return outputs_.data() + std::size_t(p) * outputCount_;
    }

    void plotResponses()
    {
        // With one input the line can sweep that input's range; with several it is drawn from the
        // patterns' own outputs at their values of input k.
        const bool single = net_.InputCount() == 1;
        const int k = request_.Input - 1;
        ColumnSpan span;
        if (single)
            span = InputSpan(rows_, k);
        for (int t = 0; t < outputCount_; ++t) {
            const bool shown = checked(request_.GraphOutputs, t);
            // Series 2t is output t's line and 2t + 1 its targets; an unchecked output still gets
            // both fills, hidden.
            SeriesFill& line = begin(PlotChart::Graphs, 2 * t, shown);
            if (!shown) {
                begin(PlotChart::Graphs, 2 * t + 1, false);
                continue;
            }
            // Averaging comes first; a single-input network sweeps unless all its values are equal
            // (Step 0), and a multi-input network's line is filled pattern by pattern below.
            if (request_.Averaged)
                averagedResponse(line.Points, t);
            else if (single && span.Step > 0)
                sweepResponse(line.Points, span, t);
            // The line's fill stays in place while the targets are added to
            // the next one, so index it rather than hold a reference.
            const std::size_t lineIndex = result_.Fills.size() - 1;
            // Targets stand at their values of input k, so with averaging they show only when the
            // averaged axis is that input itself.
            const bool targets = !request_.Averaged || averagedOverInput_;
            begin(PlotChart::Graphs, 2 * t + 1, targets);
            for (int p = 0; p < rows_.PatternCount() && targets; ++p) {
                double x = rows_.Inputs(p)[k];
                if (!single && !request_.Averaged)
                    result_.Fills[lineIndex].Points.push_back({x, patternOutputs(p)[t]});
                result_.Fills.back().Points.push_back({x, rows_.Targets(p)[t]});
            }
        }
    }

    // The mean of output t over the patterns as the selected input's column
    // moves, worked out once for every output.
    void averagedResponse(PlotPoints& line, int t)
    {
        // The first averaged output computes the response for all outputs; later outputs read
        // their own column of Means.
        if (!averaged_) {
            const int k = request_.Input - 1;
            // Input k is mapped to the block containing it: blocks at First 0 Count 1 and First 1
            // Count 3 put k = 2 in the second.
            const std::vector<TInputBlock> columns = InputBlocks(net_);
            const auto column = std::find_if(columns.begin(), columns.end(),
                                             [k](const TInputBlock& c) { return c.First <= k && k < c.First + c.Count; });
            averaged_ = AveragedResponse(net_, rows_, *column, request_.AveragedPoints);
            // The targets stand at the selected input's values: on the same
            // axis only when that input is the column's number itself.
            averagedOverInput_ = averaged_->Labels.empty() && column->First == k;
            // A category column's x values are category numbers, spelled out in the title, e.g.
            // "colour: 0 red, 1 blue".
            if (!averaged_->Labels.empty()) {
                std::string title = column->Name + ":";
                for (std::size_t c = 0; c < averaged_->Labels.size(); ++c)
                    title += (c ? ", " : " ") + std::to_string(c) + " " + averaged_->Labels[c];
                result_.InputTitle = title;
            }
        }
        for (std::size_t v = 0; v < averaged_->Values.size(); ++v) {
            const double mean = averaged_->Means[v][std::size_t(t)];
            // A NaN mean means some pattern went unanswered at that value; the plot ends there as
            // an overflow.
            if (std::isnan(mean)) {
                result_.Ending = PlotEnding::Overflow;
                throw Stop{};
            }
            line.push_back({averaged_->Values[v], mean});
        }
    }

    // The response of output t across the input's range.
    void sweepResponse(PlotPoints& line, const ColumnSpan& span, int t)
    {
        // The span is the same for every output, so the positions are computed once, on the first
        // call.
        if (sweep_.empty())
            sweep_ = SweepPositions(span.Min, span.Max, span.Step);
        for (std::size_t s = 0; s < sweep_.size(); ++s)
            line.push_back({sweep_[s], sweepOutputs(s)[t]});
    }

    // The sweep is the same for every output, so it is evaluated once.
    const double* sweepOutputs(std::size_t s)
    {
        // Positions are asked for in order from 0, so one counter marks which are cached, and only
        // the first output evaluates.
        if (s >= sweptPositions_) {
            if (sweepOutputs_.empty())
                sweepOutputs_.resize(sweep_.size() * outputCount_);
            // The single-input network is evaluated on a one-element span at the position itself.
            evaluate({&sweep_[s], 1});
            std::copy(workspace_.Outputs.begin(), workspace_.Outputs.end(), sweepOutputs_.begin() + s * outputCount_);
            sweptPositions_ = s + 1;
        }
        return sweepOutputs_.data() + s * outputCount_;
    }

    // Each checked output gets one point per pattern: x the 1-based pattern number, y the relative
    // error in percent; errors is reused, each output overwriting all P entries.
    void plotErrors()
    {
        const int P = rows_.PatternCount();
        double sumMean = 0, sumDev = 0;
        int active = 0;
        std::vector<double> errors(P);
        for (int t = 0; t < outputCount_; ++t) {
            const bool shown = checked(request_.ErrorOutputs, t);
            SeriesFill& series = begin(PlotChart::Errors, t, shown);
            if (!shown)
                continue;
            ++active;
            for (int p = 0; p < P; ++p) {
                double r = RelativeError(rows_.Targets(p)[t], patternOutputs(p)[t]);
                errors[p] = r;
                series.Points.push_back({double(p + 1), NarrowToDouble(100 * static_cast<Extended>(r))});
            }
            ErrorSpread spread = AbsoluteErrorSpread(errors);
            series.Title = ErrorSeriesTitle(t + 1, spread.Mean, spread.Deviation);
            // The summary averages each output's figures over the checked ones: means 0.02 and
            // 0.04 give a MeanText of 3 (percent).
            sumMean += spread.Mean;
            sumDev += spread.Deviation;
        }
        // With none checked, the texts are set empty rather than left unset.
        if (active == 0) {
            result_.MeanText = result_.RMSText = std::string();
            return;
        }
        result_.MeanText = FormatGeneral(100 * static_cast<Extended>(sumMean) / active);
        result_.RMSText = FormatGeneral(100 * static_cast<Extended>(sumDev) / active);
    }

    void plotLags()
    {
        // LagOutput is 1-based; 0 or one past the outputs draws no lag chart and leaves FitText
        // unset.
        const int j = request_.LagOutput - 1;
        if (j < 0 || j >= outputCount_)
            return;
        ColumnSpan span = TargetSpan(rows_, j);
        // Series 0 is the diagonal y = x over the targets' range, hidden when all targets are
        // equal.
        SeriesFill& diagonal = begin(PlotChart::Lags, 0, span.Step > 0);
        if (span.Step > 0)
            for (double x : SweepPositions(span.Min, span.Max, span.Step))
                diagonal.Points.push_back({x, x});
        // Parts are used only when there is one per pattern; otherwise every point goes to the
        // training series.
        const bool parted = request_.Parts.size() == std::size_t(rows_.PatternCount());
        PlotPoints all;
        std::array<PlotPoints, 3> byPart;
        for (int p = 0; p < rows_.PatternCount(); ++p) {
            const PlotPoint point{rows_.Targets(p)[j], patternOutputs(p)[j]};
            all.push_back(point);
            // A part value above kTestPart is counted as test.
            byPart[parted ? std::min<int>(request_.Parts[p], kTestPart) : kTrainingPart].push_back(point);
        }
        // R over all patterns comes first, then one figure per non-empty part, e.g. "R = 0.98765
        // Training 0.99001   Test 0.97000".
        std::string fit = "R = " + fitFigure(Correlation(all));
        const char* const names[] = {"Training", "Validation", "Test"};
        for (int part = kTrainingPart; part <= kTestPart; ++part) {
            // Series 1 + part: training is always shown, validation and test only when they hold
            // points, so without parts only series 1 is filled, with every point.
            SeriesFill& series = begin(PlotChart::Lags, 1 + part, part == kTrainingPart || !byPart[part].empty());
            series.Points = byPart[part];
            if (parted) {
                series.Title = names[part];
                if (!byPart[part].empty())
                    fit += std::string("   ") + names[part] + " " + fitFigure(Correlation(byPart[part]));
            }
        }
        result_.FitText = fit;
    }

    static std::string fitFigure(double r)
    {
        // A NaN figure is shown as "-".
        if (std::isnan(r))
            return "-";
        char text[32];
        std::snprintf(text, sizeof text, "%.5f", r);
        return text;
    }

    const TNeuroNet& net_;
    const TDatasetRows& rows_;
    const PlotRequest& request_;
    TWorkspace& workspace_;
    const int outputCount_;
    PlotResult result_;
    std::vector<double> outputs_;  // pattern after pattern, outputCount_ each
    int evaluatedPatterns_ = 0;
    std::vector<double> sweep_;
    std::vector<double> sweepOutputs_;  // position after position, outputCount_ each
    std::size_t sweptPositions_ = 0;
    // Set by the first averaged output; empty when the chart is not averaged.
    std::optional<TResponse> averaged_;
    bool averagedOverInput_ = false;
};

}  // namespace

// Every pattern starts in training and the split's validation and test indices overwrite their
// entries; a std::exception from SplitIndices gives the empty result that means one set.
std::vector<std::uint8_t> PatternParts(int patterns, double validationPercent, double testPercent, std::uint32_t seed)
{
    if (validationPercent == 0 && testPercent == 0)
        return {};
    // A negative count gives no entries.
    std::vector<std::uint8_t> parts(std::size_t(std::max(patterns, 0)), kTrainingPart);
    try {
        const TSplitIndices split = SplitIndices(patterns, validationPercent, testPercent, seed);
        for (int p : split.Validation)
            parts[std::size_t(p)] = kValidationPart;
        for (int p : split.Test)
            parts[std::size_t(p)] = kTestPart;
    } catch (const std::exception&) {
        return {};
    }
    return parts;
}

PlotResult ComputePlot(const TNeuroNet& net, const TDatasetRows& rows, const PlotRequest& request, TWorkspace& workspace)
{
    return Plotter(net, rows, request, workspace).Run();
}

// The bound max + step is compared in Extended so rounding of the sum does not drop the last
// position: min 0, max 1, step 0.25 gives 0, 0.25, 0.5, 0.75, 1.
std::vector<double> SweepPositions(double min, double max, double step)
{
    std::vector<double> positions;
    double x = min;
    while (static_cast<Extended>(max) + step > x) {
        positions.push_back(x);
        double next = NarrowToDouble(static_cast<Extended>(x) + step);
        // A step below x's precision leaves next equal to x; stopping there ends the loop.
        if (next == x)
            break;
        x = next;
    }
    return positions;
}

ColumnSpan InputSpan(const TDatasetRows& rows, int column)
{
    return spanOf(rows, column, [&](int p) { return rows.Inputs(p); });
}

ColumnSpan TargetSpan(const TDatasetRows& rows, int column)
{
    return spanOf(rows, column, [&](int p) { return rows.Targets(p); });
}
