/*
 * Measures how far a network's outputs are from a dataset's targets: squared errors in the last
 * layer's scale or the user's units, mean squared error, log-loss, Pearson's R and the targets'
 * own variance. Each network overload checks the output ranges, evaluates into a fresh workspace
 * with ExtendedPartOutputs and passes the outputs to its outputs overload. Batch outputs are
 * summed in double in the batch engine's pass order. Extended outputs go through forEachPair,
 * which rethrows a stored evaluation error first and reports an unanswered pattern as false; each
 * caller turns that into infinity or NaN.
 */
#include "training/FitMeasures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/DoubleMath.h"
#include "engine/Errors.h"
#include "training/BatchEngine.h"

namespace {

// The inverse of the output scaling that Evaluate applies.
Extended internalScale(Extended x, const TRange& range, const TTargetInterval& interval)
{
    // Maps x from range onto interval: with range 0..10 and interval -1..1, x = 5 gives 5 * 2 / 10
    // - 1 = 0. Max is widened first, so the difference is taken in extended precision.
    return ((x - range.Min) * (interval.High - interval.Low)) / (static_cast<Extended>(range.Max) - range.Min) + interval.Low;
}

// Hands every (target, output) pair to visit, with the output's range,
// pattern by pattern; false, having visited none, when a pattern was not
// answered. The first pattern not answered raises again what its evaluation
// raised.
template <class Visit>
bool forEachPair(const TPartOutputs& outputs, const TDatasetRows& rows, Visit&& visit, const std::vector<TRange>& ranges)
{
    // A stored exception is checked before the answered test, so a failed evaluation surfaces
    // instead of reading as infinity.
    if (outputs.Raised)
        std::rethrow_exception(outputs.Raised);
    if (!outputs.AllAnswered())
        return false;
    // Only outputs that both the evaluation and the header have are paired.
    const int count = std::min(outputs.Outputs, rows.Header.OutputCount);
    for (int p = 0; p < outputs.Patterns; ++p)
        for (int j = 0; j < count; ++j)
            visit(static_cast<Extended>(rows.Targets(p)[std::size_t(j)]), static_cast<Extended>(outputs.Row(p)[j]),
                  ranges.empty() ? TRange{} : ranges[std::size_t(j)]);
    return true;
}

}  // namespace

void RequireOutputRanges(const TNeuroNet& net)
{
    if (net.OutputRanges.size() != std::size_t(net.OutputCount()))
        throw AssertionError("Unit1", 1059);
}

Extended OutputError(Extended target, Extended output, const TRange& range, const TTargetInterval& interval)
{
    // With range 0..10 and interval -1..1, target 7 and output 5 differ by 0.4 - 0 = 0.4 rather
    // than 2. A range whose Max is not above Min leaves the plain difference.
    return range.Max > range.Min ? internalScale(target, range, interval) - internalScale(output, range, interval)
                                 : target - output;
}

Extended InternalSquaredError(const TNeuroNet& net, const TDatasetRows& rows)
{
    Extended sum = 0;
    RequireOutputRanges(net);
    const TTargetInterval interval = net.TargetInterval();
    TWorkspace workspace(net);
    const TPartOutputs outputs = ExtendedPartOutputs(net, rows, workspace);
    const bool answered = forEachPair(outputs, rows, [&](Extended t, Extended o, const TRange& range) {
        const Extended e = OutputError(t, o, range, interval);
        sum += e * e;
    }, net.OutputRanges);
    return answered ? sum : std::numeric_limits<Extended>::infinity();
}

double MeanSquaredError(const TPartOutputs& outputs, const TDatasetRows& rows)
{
    if (outputs.Arithmetic == TArithmetic::Batch) {
        if (!outputs.AllAnswered())
            return std::numeric_limits<double>::infinity();
        const int count = outputs.Outputs;
        const double sum = SumInPassOrder(outputs.Patterns, count, [&](int p, int j) {
            const double d = rows.Targets(p)[std::size_t(j)] - outputs.Row(p)[j];
            return d * d;
        });
        return sum / (double(outputs.Patterns) * count);
    }
    Extended sum = 0;
    const bool answered = forEachPair(outputs, rows, [&](Extended t, Extended o, const TRange&) { sum += (t - o) * (t - o); }, {});
    if (!answered)
        return std::numeric_limits<double>::infinity();
    return double(sum / (Extended(rows.PatternCount()) * rows.Header.OutputCount));
}

namespace {

template <class Value>
Value clippedProbability(Value p)
{
    // Clamps in the value's own type, so the extended path keeps extended precision.
    return std::clamp(p, Value(kLogLossClip), Value(1) - Value(kLogLossClip));
}

}  // namespace

double LogLoss(const TPartOutputs& outputs, const TDatasetRows& rows)
{
    if (outputs.Patterns == 0)
        return std::numeric_limits<double>::quiet_NaN();
    if (outputs.Arithmetic == TArithmetic::Batch) {
        if (!outputs.AllAnswered())
            return std::numeric_limits<double>::infinity();
        const double sum = SumInPassOrder(outputs.Patterns, outputs.Outputs, [&](int p, int j) {
            const double t = rows.Targets(p)[std::size_t(j)];
            // A zero target adds nothing, so only outputs whose target is set are logged. A target
            // of 1 on an output of 0 costs -ln(1e-15), about 34.54.
            return t != 0 ? -t * double_math::Log(clippedProbability(outputs.Row(p)[j])) : 0.0;
        });
        return sum / outputs.Patterns;
    }
    Extended sum = 0;
    const bool answered = forEachPair(outputs, rows, [&](Extended t, Extended o, const TRange&) {
        if (t != 0)
            sum -= t * std::log(clippedProbability(o));
    }, {});
    if (!answered)
        return std::numeric_limits<double>::infinity();
    return double(sum / outputs.Patterns);
}

double MeanSquaredError(const TNeuroNet& net, const TDatasetRows& rows)
{
    RequireOutputRanges(net);
    TWorkspace workspace(net);
    return MeanSquaredError(ExtendedPartOutputs(net, rows, workspace), rows);
}

double CorrelationR(const TPartOutputs& outputs, const TDatasetRows& rows)
{
    // Sums about the first pair, which keeps the variances exact enough for
    // values far from zero.
    bool first = true;
    Extended t0 = 0, o0 = 0, n = 0, st = 0, so = 0, stt = 0, soo = 0, sto = 0;
    const bool answered = forEachPair(outputs, rows, [&](Extended t, Extended o, const TRange&) {
        if (first) {
            t0 = t;
            o0 = o;
            first = false;
        }
        // Shifting by the first pair leaves R unchanged. Targets 1000001, 1000002 and 1000003
        // become 0, 1 and 2, giving st = 3, stt = 5 and vt = 5 - 9 / 3 = 2 without subtracting
        // huge squares.
        const Extended dt = t - t0, dout = o - o0;
        n += 1;
        st += dt;
        so += dout;
        stt += dt * dt;
        soo += dout * dout;
        sto += dt * dout;
    }, {});
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    if (!answered || n == 0)
        return double(nan);
    const Extended vt = stt - st * st / n, vo = soo - so * so / n;
    // The negated tests also send NaN variances to NaN.
    if (!(vt > 0) || !(vo > 0))
        return double(nan);
    return double((sto - st * so / n) / std::sqrt(vt * vo));
}

double CorrelationR(const TNeuroNet& net, const TDatasetRows& rows)
{
    RequireOutputRanges(net);
    TWorkspace workspace(net);
    return CorrelationR(ExtendedPartOutputs(net, rows, workspace), rows);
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
    // Each output's deviations are taken from its own mean and then pooled: one output with
    // targets 1 and 3 has mean 2, squares summing to 2, and variance 2 / 2 = 1.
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
    // An mse of 0.25 against a variance of 1 gives 25.
    return 100 * mse / targetVariance;
}
