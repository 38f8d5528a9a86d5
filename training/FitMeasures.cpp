#include "training/FitMeasures.h"

#include <cmath>
#include <limits>

#include "engine/Errors.h"

namespace {

// The inverse of the output scaling that Evaluate applies.
Extended internalScale(Extended x, const TRange& range, const TTargetInterval& interval)
{
    return ((x - range.Min) * (interval.High - interval.Low)) / (static_cast<Extended>(range.Max) - range.Min) + interval.Low;
}

// Evaluates every pattern and hands each (target, output) pair to visit,
// with the output's range; false when an evaluation overflows.
template <class Visit>
bool forEachPair(TNeuroNet& net, const TDatasetRows& rows, Visit&& visit)
{
    RequireOutputRanges(net);
    const int outputs = rows.Header.OutputCount;
    bool evaluated = true;
    for (int p = 0; p < rows.PatternCount() && evaluated; ++p) {
        net.SetInputs(net.InputCount(), rows.Inputs(p).data());
        evaluated = net.Evaluate();
        for (int j = 0; j < outputs && evaluated; ++j)
            visit(static_cast<Extended>(rows.Targets(p)[j]), static_cast<Extended>(net.Outputs[j]), net.OutputRanges[j]);
    }
    net.Evaluated = false;
    return evaluated;
}

}  // namespace

void RequireOutputRanges(const TNeuroNet& net)
{
    if (net.OutputRanges.size() != std::size_t(net.OutputCount()))
        throw AssertionError("Unit1", 1059);
}

Extended OutputError(Extended target, Extended output, const TRange& range, const TTargetInterval& interval)
{
    return range.Max > range.Min ? internalScale(target, range, interval) - internalScale(output, range, interval)
                                 : target - output;
}

Extended InternalSquaredError(TNeuroNet& net, const TDatasetRows& rows)
{
    Extended sum = 0;
    const TTargetInterval interval = net.TargetInterval();
    const bool evaluated = forEachPair(net, rows, [&](Extended t, Extended o, const TRange& range) {
        const Extended e = OutputError(t, o, range, interval);
        sum += e * e;
    });
    return evaluated ? sum : std::numeric_limits<Extended>::infinity();
}

double MeanSquaredError(TNeuroNet& net, const TDatasetRows& rows)
{
    Extended sum = 0;
    const bool evaluated = forEachPair(net, rows, [&](Extended t, Extended o, const TRange&) { sum += (t - o) * (t - o); });
    if (!evaluated)
        return std::numeric_limits<double>::infinity();
    return double(sum / (Extended(rows.PatternCount()) * rows.Header.OutputCount));
}

double CorrelationR(TNeuroNet& net, const TDatasetRows& rows)
{
    // Sums about the first pair, which keeps the variances exact enough for
    // values far from zero.
    bool first = true;
    Extended t0 = 0, o0 = 0, n = 0, st = 0, so = 0, stt = 0, soo = 0, sto = 0;
    const bool evaluated = forEachPair(net, rows, [&](Extended t, Extended o, const TRange&) {
        if (first) {
            t0 = t;
            o0 = o;
            first = false;
        }
        const Extended dt = t - t0, dout = o - o0;
        n += 1;
        st += dt;
        so += dout;
        stt += dt * dt;
        soo += dout * dout;
        sto += dt * dout;
    });
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    if (!evaluated || n == 0)
        return double(nan);
    const Extended vt = stt - st * st / n, vo = soo - so * so / n;
    if (!(vt > 0) || !(vo > 0))
        return double(nan);
    return double((sto - st * so / n) / std::sqrt(vt * vo));
}

Extended InternalTarget(Extended target, const TRange& range, const TTargetInterval& interval)
{
    return range.Max > range.Min ? internalScale(target, range, interval) : target;
}

double TargetVariance(const TDatasetRows& rows)
{
    const int patterns = rows.PatternCount(), outputs = rows.Header.OutputCount;
    if (patterns == 0 || outputs == 0)
        return std::numeric_limits<double>::quiet_NaN();
    Extended squares = 0;
    for (int j = 0; j < outputs; ++j) {
        Extended sum = 0;
        for (int p = 0; p < patterns; ++p)
            sum += rows.Targets(p)[std::size_t(j)];
        const Extended mean = sum / patterns;
        for (int p = 0; p < patterns; ++p) {
            const Extended d = rows.Targets(p)[std::size_t(j)] - mean;
            squares += d * d;
        }
    }
    return double(squares / (Extended(patterns) * outputs));
}

double UnexplainedPercent(double mse, double targetVariance)
{
    if (!(targetVariance > 0))
        return std::numeric_limits<double>::quiet_NaN();
    return 100 * mse / targetVariance;
}
