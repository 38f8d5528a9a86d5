/*
 * Tests the training run against a plain loop written out here, the precedence of its stop tests,
 * and its handling of non-finite, near-zero and overflowing values. It also covers window
 * statistics, loading from matrices and files, and validation and unexplained-variance stops. The
 * helpers feed them: load hands matrices to LoadTrainingSet and then sets ranges. referenceRun is
 * the plain loop that coreRun, driving TTrainingRun, must match bit for bit, and runOn records the
 * iterations at which windows are shown. Smaller tests call TrainEpoch, SummarizeWindow and the
 * loaders directly.
 */
#include "training/TrainingRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "data/NumberText.h"
#include "engine/Errors.h"
#include "files/NetFile.h"
#include "files/TestFiles.h"
#include "platform/Platform.h"
#include "training/FitMeasures.h"
#include "training/SmallNets.h"

namespace {

struct Dataset {
    std::vector<std::vector<double>> inputs, targets;
};

// Loads data into net as the editor would hand it over; net is then ready to train.
TDatasetRows load(TNeuroNet& net, const Dataset& data)
{
    // The widths are read from the first pattern, so data needs at least one pattern and equal
    // widths in every row.
    TMatrix in(int(data.inputs.size()), int(data.inputs[0].size()));
    TMatrix out(int(data.targets.size()), int(data.targets[0].size()));
    for (int p = 0; p < in.Rows(); ++p) {
        for (int i = 0; i < in.Cols(); ++i)
            in.SetItem(p, i, data.inputs[p][i]);
        for (int j = 0; j < out.Cols(); ++j)
            out.SetItem(p, j, data.targets[p][j]);
    }
    TDatasetRows rows;
    // The load leaves the ranges off (LoadsFromTheEditorsMatrices checks that), so they are set
    // afterwards from the loaded rows.
    EXPECT_TRUE(LoadTrainingSet(in, out, net, rows));
    SetRangesFromData(net, rows);
    return rows;
}

// A 2-3-2 net: hyperbolic tangent hidden layer, linear outputs, fixed random weights.
TNeuroNet smallNet()
{
    // The seed clock is pinned while the layers are added and then cleared, so each call starts
    // from the same weights; the bit-for-bit test relies on two identical copies.
    platform::SetSeedClock([] { return 1234u; });
    TNeuroNet net(2);
    TLayerParams hidden;
    SetActivation(hidden, TActivation::Tanh);
    net.AddLayer(3, hidden);
    net.AddLayer(2, TLayerParams{});
    platform::SetSeedClock({});
    return net;
}

// Second input constant; the second target column holds a 0.
const Dataset kSmallData = {
    {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}},
    {{1, 2}, {2, 0}, {3, -1}, {2.5, 4}, {1.5, 3}, {0.5, -2}},
};

// A 1-1 linear net whose weight and bias are given.
TNeuroNet linearNet(double weight, double bias, int outputs = 1)
{
    // The initialised weights and biases are overwritten below, so every output of the layer gets
    // the same weight and bias.
    TNeuroNet net(1);
    TLayerParams zeros;
    zeros.WeightInit = zeros.BiasInit = 1;
    net.AddLayer(outputs, zeros);
    for (int n = 0; n < outputs; ++n) {
        net.Layer(1).Weight(n, 0) = weight;
        net.Layer(1).Bias[n] = bias;
    }
    return net;
}

// Layer by layer, weights then biases, so comparing two vectors compares every parameter of two
// networks of the same shape.
std::vector<double> allWeights(const TNeuroNet& net)
{
    std::vector<double> all;
    for (const auto& layer : net.Layers) {
        all.insert(all.end(), layer->Weights.begin(), layer->Weights.end());
        all.insert(all.end(), layer->Bias.begin(), layer->Bias.end());
    }
    return all;
}

struct Window {
    int iterations;
    double windowMax, average, deviation;
    std::vector<std::string> titles;
};

struct RunResult {
    int stopState = 0;
    int iterations = 0;
    double epochMaxError = 0;
    std::vector<Window> windows;
    std::vector<double> weights;
};

// The run written out plainly: load, ranges from the columns, then epochs of
// per-pattern evaluate, errors, back-propagation and one update, the stop
// tests in order and the statistics of each window.
RunResult referenceRun(TNeuroNet& net, const Dataset& data, const TTrainingSettings& s, int userStopAt)
{
    // The order here (evaluate, relative error, scaled delta, back-propagate per pattern, one
    // ApplyCorrections per epoch, then the stop tests) is what TTrainingRun must reproduce.
    const int P = int(data.inputs.size()), NI = net.InputCount(), NO = net.OutputCount();
    net.BeginTraining();
    // Each column gets its minimum and maximum; a constant column gets the off pair {1, -1}, which
    // leaves it unscaled.
    auto range = [&](const std::vector<std::vector<double>>& rows, int c) {
        double lo = rows[0][c], hi = rows[0][c];
        for (int p = 1; p < P; ++p) {
            hi = rows[p][c] > hi ? rows[p][c] : hi;
            lo = rows[p][c] < lo ? rows[p][c] : lo;
        }
        return hi > lo ? TRange{lo, hi} : TRange{1, -1};
    };
    for (int i = 0; i < NI; ++i)
        net.InputRanges[i] = range(data.inputs, i);
    for (int j = 0; j < NO; ++j)
        net.OutputRanges[j] = range(data.targets, j);

    // E sums each output's relative error per pattern over the epochs of the current window, in
    // long double, and is cleared when the window closes.
    std::vector<std::vector<long double>> E(NO, std::vector<long double>(P, 0));
    RunResult result;
    int windowCount = 0;
    double windowMaxSum = 0;
    // Holds the weights from before the last update, the ones the epoch's errors were measured on.
    std::vector<double> measured;  // the weights whose errors the last epoch measured
    while (result.stopState == 0) {
        ++result.iterations;
        ++windowCount;
        double epochMax = 0;
        bool overflow = false;
        // A failed evaluation stops the pattern loop with state 4 before any update, so the
        // corrections gathered earlier in that epoch are never applied.
        for (int p = 0; p < P && !overflow; ++p) {
            net.SetInputs(NI, data.inputs[p].data());
            if (!net.Evaluate()) {
                overflow = true;
                break;
            }
            for (int j = 0; j < NO; ++j) {
                long double t = data.targets[p][j], o = net.Outputs[j];
                // Relative to the target, or the plain difference when the target is 0; for
                // example target 2 and output 1 give 0.5.
                double r = double(t != 0 ? (t - o) / fabsl(t) : t - o);
                E[j][p] += r;
                if (std::fabs(r) > epochMax)
                    epochMax = std::fabs(r);
                const TRange& q = net.OutputRanges[j];
                long double e = t - o;
                // With an active range, the error handed back is the difference after mapping both
                // values onto [-0.9, 0.9] by (x - Min) * 1.8 / (Max - Min) - 0.9. For a range of 0
                // to 10, a value of 5 maps to 0. With the off pair the raw difference is kept.
                if (q.Max > q.Min) {
                    long double st = (t - q.Min) * 1.8L / ((long double)q.Max - q.Min) - 0.9L;
                    long double so = (o - q.Min) * 1.8L / ((long double)q.Max - q.Min) - 0.9L;
                    e = st - so;
                }
                // BackPropagate takes these deltas and accumulates corrections per pattern;
                // nothing moves until ApplyCorrections after the last pattern.
                net.LastLayer().Deltas[j] = double(e);
            }
            net.BackPropagate(s.Algorithm);
        }
        result.epochMaxError = epochMax;
        if (overflow) {
            result.stopState = 4;
            break;
        }
        // Saved before the update, so an acceptable-error stop can return the network whose errors
        // met the limit.
        measured = allWeights(net);
        net.ApplyCorrections();
        // The tests run in order and each later one overwrites, so when several hold the last
        // wins: 4 over 3 over 2 over 1. A user stop at the iteration limit therefore ends as 2.
        if (result.iterations == userStopAt)
            result.stopState = 1;
        if (result.iterations >= s.MaxIterations)
            result.stopState = 2;
        // Written as a negation so a NaN error also passes here, and the test below then turns it
        // into 4. An error of 0.5 against 50 is not above it, so the run stops. An acceptable
        // error of -1 can never be met by a non-negative error.
        if (!(100.0L * epochMax > s.AcceptableError))
            result.stopState = 3;
        if (!(epochMax <= 1e50L))
            result.stopState = 4;
        windowMaxSum += epochMax;
        // A window closes every Buffer epochs; a run ending part-way through one records nothing
        // for it in this loop.
        if (windowCount < s.Buffer)
            continue;
        // WindowMax is 100 times the mean of the window's per-epoch largest errors.
        Window w{result.iterations, double(100.0L * windowMaxSum / windowCount), 0, 0, {}};
        long double sumMean = 0, sumDev = 0;
        for (int j = 0; j < NO; ++j) {
            long double mean = 0, squares = 0;
            for (int p = 0; p < P; ++p) {
                // Dividing by the window's epoch count gives each pattern's mean relative error.
                // The output's figures are then the mean of their absolute values and the
                // population deviation of those absolute values.
                E[j][p] *= 1.0L / windowCount;
                mean += fabsl(E[j][p]);
            }
            mean *= 1.0L / P;
            for (int p = 0; p < P; ++p)
                squares += (fabsl(E[j][p]) - mean) * (fabsl(E[j][p]) - mean);
            long double dev = sqrtl(squares / P);
            sumMean += mean;
            sumDev += dev;
            // The title holds the output number, then the mean and the deviation as percentages,
            // each padded to a fixed width.
            w.titles.push_back(PadFloat(j + 1, 2, 0) + " " + PadFloat(100 * mean, 6, 2) + "% " + PadFloat(100 * dev, 6, 2) + "%");
            std::fill(E[j].begin(), E[j].end(), 0);
        }
        // The window's average and deviation are the per-output figures averaged over all outputs.
        w.average = double(100 * sumMean / NO);
        w.deviation = double(100 * sumDev / NO);
        result.windows.push_back(w);
        windowCount = 0;
        windowMaxSum = 0;
    }
    net.EndTraining();
    // A run that met the acceptable error keeps the network that met it.
    result.weights = result.stopState == 3 ? measured : allWeights(net);
    return result;
}

// Runs the same data through TTrainingRun. The pump raises the user stop at userStopAt, and
// FreeTrainingSet comes before the weights are read.
RunResult coreRun(TNeuroNet& net, const Dataset& data, const TTrainingSettings& s, int userStopAt)
{
    TDatasetRows rows = load(net, data);
    TMatrix errors;
    RunResult result;
    TTrainingRun run(net, rows, errors, s);
    int stopState = 0;
    run.Run(
        stopState, [&] { if (run.Iterations() == userStopAt) stopState = 1; },
        [&](const TWindowSummary& w) {
            result.windows.push_back({w.Iterations, w.WindowMax, w.Average, w.Deviation, w.Titles});
        });
    result.stopState = stopState;
    result.iterations = run.Iterations();
    result.epochMaxError = run.EpochMaxError();
    FreeTrainingSet(net, rows);
    result.weights = allWeights(net);
    return result;
}

TEST(TrainingRun, GivesBitForBitTheNumbersOfThePlainLoop)
{
    struct Case {
        const char* what;
        TTrainingSettings settings;
        double momentum;
        int userStopAt;
        int expectedStop;
    };
    // The 300-epoch runs with a window of 50 give six windows. An acceptable error of -1 is never
    // met, so those end at the limit (2). The user stop at 120 leaves windows at 50 and 100 only.
    const Case cases[] = {
        {"error back-propagation to the limit", {TAlgorithm::ErrorBackPropagation, 300, -1, 50}, 0, -1, 2},
        {"fast back-propagation to the limit", {TAlgorithm::FastBackPropagation, 300, -1, 50}, 0.3, -1, 2},
        {"stopped by the user mid-window", {TAlgorithm::FastBackPropagation, 1000, -1, 50}, 0.3, 120, 1},
        {"acceptable error", {TAlgorithm::ErrorBackPropagation, 100000, 35, 50}, 0, -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TNeuroNet a = smallNet(), b = smallNet();
        for (TNeuroNet* net : {&a, &b}) {
            net->LearningRate = 0.02;
            net->Momentum = c.momentum;
        }
        RunResult expected = referenceRun(a, kSmallData, c.settings, c.userStopAt);
        RunResult got = coreRun(b, kSmallData, c.settings, c.userStopAt);
        EXPECT_EQ(got.stopState, c.expectedStop);
        EXPECT_EQ(got.stopState, expected.stopState);
        EXPECT_EQ(got.iterations, expected.iterations);
        EXPECT_EQ(got.epochMaxError, expected.epochMaxError);
        EXPECT_EQ(got.weights, expected.weights);
        ASSERT_EQ(got.windows.size(), expected.windows.size());
        ASSERT_FALSE(got.windows.empty());
        for (std::size_t k = 0; k < got.windows.size(); ++k) {
            EXPECT_EQ(got.windows[k].iterations, expected.windows[k].iterations);
            EXPECT_EQ(got.windows[k].windowMax, expected.windows[k].windowMax);
            EXPECT_EQ(got.windows[k].average, expected.windows[k].average);
            EXPECT_EQ(got.windows[k].deviation, expected.windows[k].deviation);
            EXPECT_EQ(got.windows[k].titles, expected.windows[k].titles);
        }
    }
}

// A run of a prepared net on data, with a pump that can stop it.
struct Outcome {
    int stopState = 0;
    int iterations = 0;
    double epochMaxError = 0;
    bool overflowed = false;
    std::vector<int> displayedAt;
};

// The pump receives the iteration count and the stop state it may set; windows are recorded by the
// iteration at which they close.
Outcome runOn(TNeuroNet& net, const Dataset& data, const TTrainingSettings& s, std::function<void(int, int&)> pump = {})
{
    TDatasetRows rows = load(net, data);
    TMatrix errors;
    TTrainingRun run(net, rows, errors, s);
    Outcome out;
    run.Run(out.stopState, [&] { if (pump) pump(run.Iterations(), out.stopState); },
            [&](const TWindowSummary& w) { out.displayedAt.push_back(w.Iterations); });
    out.iterations = run.Iterations();
    out.epochMaxError = run.EpochMaxError();
    out.overflowed = run.Overflowed();
    return out;
}

TEST(TrainingRun, StopsAsTheTestsInTheirOrderSay)
{
    // One pattern: input 1, target 2; the net answers 1 with a learning rate
    // of 0, so every epoch's largest relative error is exactly 0.5.
    const Dataset half = {{{1}}, {{2}}};
    struct Case {
        const char* what;
        TTrainingSettings settings;
        int userStopAt;
        int stopState, iterations;
        std::vector<int> displayedAt;
    };
    // A limit of 0 or below still runs one epoch, since the limit is tested only after it. At 50
    // percent the 0.5 error is not above the limit and stops at once, while 49.999 is never met. A
    // user stop at 60 with a limit of 60 ends as 2, because the limit outranks it.
    const Case cases[] = {
        {"four windows of 250", {TAlgorithm::ErrorBackPropagation, 1000, -1, 250}, -1, 2, 1000, {250, 500, 750, 1000}},
        {"no iterations: one epoch", {TAlgorithm::ErrorBackPropagation, 0, -1, 50}, -1, 2, 1, {}},
        {"negative iterations: one epoch", {TAlgorithm::ErrorBackPropagation, -7, -1, 50}, -1, 2, 1, {}},
        {"error equal to the acceptable one", {TAlgorithm::ErrorBackPropagation, 10, 50, 50}, -1, 3, 1, {}},
        {"error just above the acceptable one", {TAlgorithm::ErrorBackPropagation, 3, 49.999, 50}, -1, 2, 3, {}},
        {"user stop", {TAlgorithm::ErrorBackPropagation, 100, -1, 50}, 60, 1, 60, {50}},
        {"user stop in the limit's epoch", {TAlgorithm::ErrorBackPropagation, 60, -1, 50}, 60, 2, 60, {50}},
        {"user stop in an acceptable epoch", {TAlgorithm::ErrorBackPropagation, 100, 50, 50}, 1, 3, 1, {}},
        {"a window ending the run is shown", {TAlgorithm::ErrorBackPropagation, 100, -1, 50}, 50, 1, 50, {50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Weight 0 and bias 1 give an output of 1 for every input.
        TNeuroNet net = linearNet(0, 1);
        Outcome out = runOn(net, half, c.settings, [&](int iteration, int& stop) {
            if (iteration == c.userStopAt)
                stop = 1;
        });
        EXPECT_EQ(out.stopState, c.stopState);
        EXPECT_EQ(out.iterations, c.iterations);
        // The weights never move, so every case measures the same 0.5 in every epoch.
        EXPECT_EQ(out.epochMaxError, 0.5);
        EXPECT_EQ(out.displayedAt, c.displayedAt);
        EXPECT_FALSE(out.overflowed);
    }
}

// Every case runs one epoch, so the iteration limit always holds as well. A
// linear net fits {-1, 0, 1} -> {-0.25, 0.25, 0.75} exactly: Levenberg-
// Marquardt finds no step that lowers the error, and a validation part of the
// same data cannot get a lower error.
TEST(TrainingRun, WhenSeveralStopTestsHoldTheFirstByPrecedenceNamesTheOutcome)
{
    // At x = 0 the net gives 0.25 against a target of 1e-60, a relative error near -2.5e59. That
    // is beyond 1e50 and also under the acceptable 1e70, so instability must outrank the
    // acceptable error.
    const std::vector<double> fitted = {-0.25, 0.25, 0.75}, nearZero = {-0.25, 1e-60, 0.75};
    struct Case {
        const char* what;
        TAlgorithm algorithm;
        const std::vector<double>& targets;
        bool validation;
        double acceptableError, targetUnexplained;
        int stopState;
    };
    const TAlgorithm rprop = TAlgorithm::Resilient, levenberg = TAlgorithm::LevenbergMarquardt;
    const Case cases[] = {
        {"no progress over the iteration limit", levenberg, fitted, false, -1, 0, kNoProgress},
        {"no progress over a validation stop", levenberg, fitted, true, -1, 0, kNoProgress},
        {"the target over no progress", levenberg, fitted, true, -1, 100, kTargetReached},
        {"the acceptable error over the target", levenberg, fitted, true, 1, 100, kAcceptableError},
        {"a validation stop over the iteration limit", rprop, fitted, true, -1, 0, kValidationStop},
        {"the target over a validation stop", rprop, fitted, true, -1, 100, kTargetReached},
        {"instability over the acceptable error", rprop, nearZero, false, 1e70, 0, kUnstable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 0.5 x + 0.25 gives exactly -0.25, 0.25 and 0.75 at -1, 0 and 1.
        TNeuroNet net = linearNet(0.5, 0.25);
        net.BeginTraining();
        const TDatasetRows rows = rowsOf({-1, 0, 1}, c.targets);
        // The arguments are algorithm, iteration limit, acceptable error in percent and window
        // length; a limit of 1 makes the iteration limit hold in every case.
        TTrainingSettings settings(c.algorithm, 1, c.acceptableError, 10);
        settings.TargetUnexplained = c.targetUnexplained;
        // A single failed validation epoch is enough for a validation stop.
        settings.MaxValidationFailures = 1;
        TMatrix errors;
        TTrainingRun run(net, rows, errors, settings, c.validation ? &rows : nullptr);
        int stopState = kRunning;
        run.Run(stopState, {}, {});
        EXPECT_EQ(stopState, c.stopState);
        EXPECT_EQ(run.Iterations(), 1);
    }
}

TEST(TrainingRun, AnErrorBeyond1e50IsUnstableAfterItsEpoch)
{
    // Target 1e-60 against an output of 1: a relative error of about 1e60.
    TNeuroNet net = linearNet(0, 1);
    // A window of one epoch, so the failing epoch still closes a window and is shown.
    Outcome out = runOn(net, {{{1}}, {{1e-60}}}, {TAlgorithm::ErrorBackPropagation, 100, -1, 1});
    EXPECT_EQ(out.stopState, 4);
    EXPECT_EQ(out.iterations, 1);
    EXPECT_EQ(out.displayedAt, std::vector<int>{1}) << "the epoch's window is still shown";
    EXPECT_FALSE(out.overflowed);
}

TEST(TrainingRun, AValueThatIsNotANumberIsRefusedByNameAndTheNetworkUntouched)
{
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct Case {
        int pattern, column;
        bool target;
        double value;
        std::string message;
    };
    const Case cases[] = {
        {5, 0, true, nan, "Pattern 6, output 1 is not a finite number"},
        {0, 0, true, -inf, "Pattern 1, output 1 is not a finite number"},
        {2, 1, false, inf, "Pattern 3, input 2 is not a finite number"},
        {0, 0, false, nan, "Pattern 1, input 1 is not a finite number"},
    };
    for (const Case& c : cases) {
        TNeuroNet net = smallNet();
        // Ranges set by hand, so it can be seen that a refused load leaves them as they were.
        net.InputRanges = {{0, 5}, {1, -1}};
        net.OutputRanges = {{-1, 3}, {1, -1}};
        const std::vector<double> before = allWeights(net);
        TMatrix in(6, 2), out(6, 2);
        for (int p = 0; p < 6; ++p)
            for (int k = 0; k < 2; ++k) {
                in.SetItem(p, k, kSmallData.inputs[p][k]);
                out.SetItem(p, k, kSmallData.targets[p][k]);
            }
        (c.target ? out : in).SetItem(c.pattern, c.column, c.value);
        TDatasetRows rows;
        try {
            LoadTrainingSet(in, out, net, rows);
            ADD_FAILURE() << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // A refused load leaves the rows empty and the weights unchanged.
        EXPECT_EQ(rows.PatternCount(), 0);
        EXPECT_EQ(allWeights(net), before);
        EXPECT_EQ(net.InputRanges[0].Max, 5) << "the ranges are not reset";
    }
}

TEST(TrainingRun, ATargetTooCloseToZeroForItsRelativeErrorIsNamed)
{
    TNeuroNet net = linearNet(0, 1);
    // Output 1 against a subnormal target of 1e-320 gives a quotient near 1e320, beyond the
    // largest double, so the epoch throws and names pattern 2.
    TDatasetRows rows = load(net, {{{1}, {2}}, {{2}, {1e-320}}});
    TMatrix errors(1, 2);
    double epochMax = 0;
    try {
        TrainEpoch(net, rows, TAlgorithm::ErrorBackPropagation, errors, epochMax);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Pattern 2, output 1: the relative error overflows", 0), 0u) << e.what();
    }
}

TEST(TrainingRun, AnOutputThatIsNotANumberMakesTheEpochsErrorOne)
{
    // A network opened with an output range of (-inf, 1) gives NaN outputs.
    TNeuroNet net = linearNet(0.5, 0);
    TDatasetRows rows = load(net, {{{1}, {2}}, {{1}, {2}}});
    // Set after load, because load calls SetRangesFromData and would replace it.
    net.OutputRanges[0] = {-HUGE_VAL, 1};
    TMatrix errors(1, 2);
    double epochMax = 0;
    ASSERT_TRUE(TrainEpoch(net, rows, TAlgorithm::ErrorBackPropagation, errors, epochMax));
    EXPECT_TRUE(std::isnan(epochMax)) << "so the run ends as unstable, not as achieved";
}

TEST(TrainingRun, AnOverflowEndsTheRunWithTheWeightsOfTheLastCompletedEpoch)
{
    // Linear 1-1, inputs 0 and 1 scaled to -1 and 1, targets far apart: the
    // first update throws the weight past the guard of the next forward pass.
    const Dataset data = {{{0}, {1}}, {{0}, {1e3}}};
    TNeuroNet net = linearNet(0.5, 0);
    net.LearningRate = 1e60;
    TDatasetRows rows = load(net, data);
    TMatrix errors(1, 2);
    double firstEpochMax = 0;
    // The first epoch succeeds on its own; its weights are what the run must be left with after
    // its second epoch fails.
    ASSERT_TRUE(TrainEpoch(net, rows, TAlgorithm::ErrorBackPropagation, errors, firstEpochMax));
    const std::vector<double> afterFirst = allWeights(net);

    TNeuroNet again = linearNet(0.5, 0);
    again.LearningRate = 1e60;
    Outcome out = runOn(again, data, {TAlgorithm::ErrorBackPropagation, 100, -1, 50});
    EXPECT_EQ(out.stopState, 4);
    EXPECT_TRUE(out.overflowed);
    // The failed second epoch is counted, its largest error stays 0, and no window is shown.
    EXPECT_EQ(out.iterations, 2) << "the failed epoch counts";
    EXPECT_EQ(out.epochMaxError, 0) << "no pattern of the failed epoch was evaluated";
    EXPECT_EQ(allWeights(again), afterFirst);
    EXPECT_TRUE(out.displayedAt.empty());
}

TEST(TrainingRun, RelativeErrorsAndTheErrorsHandedToBackPropagation)
{
    // Two linear outputs, learning rate 0: output 1 has a constant target 3
    // (off pair, error t - o), output 2 varies 0..10 (scaled difference) and
    // has a target of 0 (plain difference as relative error).
    const Dataset data = {{{0}, {5}, {10}}, {{3, 10}, {3, 5}, {3, 0}}};
    // Both outputs compute 0.25 x + 1.5, so input 10, scaled to 1, gives 1.75 on each.
    TNeuroNet net = linearNet(0.25, 1.5, 2);
    TDatasetRows rows = load(net, data);
    EXPECT_EQ(net.InputRanges[0].Min, 0);
    EXPECT_EQ(net.InputRanges[0].Max, 10);
    // Output 1's constant target of 3 gives the off pair, so that output is not scaled.
    EXPECT_EQ(net.OutputRanges[0].Min, 1);
    EXPECT_EQ(net.OutputRanges[0].Max, -1);
    EXPECT_EQ(net.OutputRanges[1].Min, 0);
    EXPECT_EQ(net.OutputRanges[1].Max, 10);

    TMatrix errors(2, 3);
    double epochMax = 0;
    ASSERT_TRUE(TrainEpoch(net, rows, TAlgorithm::ErrorBackPropagation, errors, epochMax));
    // Last pattern: input 10 scales to 1; both raw outputs are 1.75.
    // Output 1 unscaled: 1.75, error 3 - 1.75. Output 2 scaled back to
    // (1.75 + 0.9) * 10 / 1.8, and its target 0 gives the plain difference.
    const long double o2 = (10.0L - 0) * (1.75L + 0.9L) / 1.8L;
    EXPECT_EQ(net.LastLayer().Deltas[0], 3 - 1.75);
    // Target 0 maps to (0 - 0) * 1.8 / 10 - 0.9 = -0.9, and the raw output 1.75 already lies on
    // the scaled side.
    EXPECT_NEAR(net.LastLayer().Deltas[1], -0.9 - 1.75, 1e-15);
    EXPECT_DOUBLE_EQ(double(errors.GetItem(0, 2)), (3 - 1.75) / 3);
    // o2 = 2.65 * 10 / 1.8, about 14.72. Its target is 0, so the plain difference is used, and its
    // size exceeds every other relative error of the epoch (pattern 2's output 2 gives about
    // -1.67).
    EXPECT_DOUBLE_EQ(double(errors.GetItem(1, 2)), double(0 - o2));
    EXPECT_DOUBLE_EQ(epochMax, double(o2));
    EXPECT_FALSE(net.Evaluated) << "the corrections made the outputs stale";
}

TEST(TrainingRun, OutputRangesOfAnotherLengthAreAnAssertionFailure)
{
    TNeuroNet net = linearNet(0, 1);
    TDatasetRows rows = load(net, {{{1}}, {{2}}});
    // An empty range list no longer matches the single output.
    net.OutputRanges.clear();
    TMatrix errors(1, 1);
    double epochMax = 0;
    // Every epoch and every measure checks it once, before its first pattern.
    const std::pair<const char*, std::function<void()>> readers[] = {
        {"an epoch", [&] { TrainEpoch(net, rows, TAlgorithm::ErrorBackPropagation, errors, epochMax); }},
        {"a resilient epoch",
         [&] {
             TEpochState state = MakeEpochState(net, rows, TTrainingSettings(TAlgorithm::Resilient));
             TrainEpoch(net, rows, TAlgorithm::Resilient, state, errors, epochMax);
         }},
        {"the mean squared error", [&] { MeanSquaredError(net, rows); }},
        {"the internal squared error", [&] { InternalSquaredError(net, rows); }},
    };
    // Each of the four readers must throw the same AssertionError message.
    for (const auto& [what, read] : readers) {
        try {
            read();
            ADD_FAILURE() << what << ": no assertion failure";
        } catch (const AssertionError& e) {
            EXPECT_STREQ(e.what(), "Assertion failure (Unit1, line 1059)") << what;
        }
    }
}

TEST(TrainingRun, LongEpochsPumpBetweenPatternsWithoutChangingAResult)
{
    // 601 weights and biases: a pump every 33 patterns, so 3 times in 100.
    auto build = [] {
        platform::SetSeedClock([] { return 99u; });
        TNeuroNet net(4);
        TLayerParams hidden;
        SetActivation(hidden, TActivation::Tanh);
        net.AddLayer(100, hidden);
        net.AddLayer(1, TLayerParams{});
        platform::SetSeedClock({});
        net.LearningRate = 0.001;
        return net;
    };
    TNeuroNet a = build(), b = build();
    ASSERT_EQ(PatternsBetweenPumps(a), 33);
    Dataset data;
    for (int p = 0; p < 100; ++p) {
        data.inputs.push_back({p * 0.1, std::sin(p), 1.0 / (p + 1), p % 3 * 1.0});
        data.targets.push_back({std::cos(p * 0.2)});
    }
    TDatasetRows rows = load(a, data);
    // b gets the same ranges as a; the rows loaded for a serve both epochs.
    load(b, data);
    TMatrix errorsA(1, 100), errorsB(1, 100);
    double maxA = 0, maxB = 0;
    int pumps = 0;
    ASSERT_TRUE(TrainEpoch(a, rows, TAlgorithm::ErrorBackPropagation, errorsA, maxA));
    ASSERT_TRUE(TrainEpoch(b, rows, TAlgorithm::ErrorBackPropagation, errorsB, maxB, [&] { ++pumps; }));
    EXPECT_EQ(pumps, 3);
    EXPECT_EQ(maxA, maxB);
    EXPECT_EQ(allWeights(a), allWeights(b));
}

TEST(TrainingRun, WindowStatisticsAndSeriesTitles)
{
    // Seven outputs, two patterns, a window of two epochs. Output 7's mean
    // absolute errors are 0.0168 and 0.0078: mean 0.0123, deviation 0.0045.
    TMatrix errors(7, 2);
    // The matrix holds sums over a two-epoch window, hence twice each mean. Output 1's means are
    // 0.2 and -0.4, with mean absolute 0.3 and deviation 0.1.
    errors.SetItem(6, 0, 2 * 0.0168L);
    errors.SetItem(6, 1, -2 * 0.0078L);
    errors.SetItem(0, 0, 2 * 0.2L);
    errors.SetItem(0, 1, -2 * 0.4L);
    TWindowSummary w;
    // The arguments are the window's epoch count 2, the sum 0.75 of its epoch maxima, and
    // iteration 500; 100 * 0.75 / 2 = 37.5.
    SummarizeWindow(errors, 2, 0.75, 500, w);
    EXPECT_EQ(w.Iterations, 500);
    EXPECT_DOUBLE_EQ(w.WindowMax, 37.5);
    EXPECT_EQ(w.Titles[6], "  7    1.23%    0.45%");
    EXPECT_EQ(w.Titles[0], "  1   30.00%   10.00%");
    // An output with no error shows zeros, and it still counts in the average over all seven
    // outputs.
    EXPECT_EQ(w.Titles[1], "  2    0.00%    0.00%");
    EXPECT_NEAR(w.Average, (30 + 1.23) / 7, 1e-12);
    EXPECT_NEAR(w.Deviation, (10 + 0.45) / 7, 1e-12);
    EXPECT_DOUBLE_EQ(double(errors.GetItem(0, 1)), -0.4) << "the matrix holds the window's means";
    ASSERT_EQ(w.PatternCount(), 2);
    // Percents holds the signed mean errors output by output, two patterns each, so index 13 is
    // output 7, pattern 2: -0.0078 as -0.78 percent.
    EXPECT_DOUBLE_EQ(w.Percents[0], 20);
    EXPECT_DOUBLE_EQ(w.Percents[1], -40);
    EXPECT_DOUBLE_EQ(w.Percents[13], -0.78);
    EXPECT_DOUBLE_EQ(w.PercentMin, -40);
    EXPECT_DOUBLE_EQ(w.PercentMax, 20);
}

TEST(TrainingRun, LoadsFromTheEditorsMatrices)
{
    TMatrix in(3, 2), out(3, 1);
    // 0.1L is not a double; loading rounds it to the nearest one, which then equals the literal
    // 0.1.
    in.SetItem(2, 1, 0.1L);  // not a double: rounded to the nearest
    out.SetItem(1, 0, 7);
    TNeuroNet net(2);
    net.AddLayer(1, TLayerParams{});
    // Ranges set on purpose, to show that a load turns them off.
    net.InputRanges.assign(2, TRange{0, 5});
    TDatasetRows rows;
    ASSERT_TRUE(LoadTrainingSet(in, out, net, rows));
    EXPECT_EQ(rows.PatternCount(), 3);
    EXPECT_EQ(rows.Inputs(2)[1], 0.1);
    EXPECT_EQ(rows.Targets(1)[0], 7);
    EXPECT_TRUE(net.LastLayer().HasTrainingBuffers());
    EXPECT_FALSE(net.InputRanges[0].active()) << "training starts with the ranges off";

    FreeTrainingSet(net, rows);
    EXPECT_FALSE(net.LastLayer().HasTrainingBuffers());
    EXPECT_TRUE(rows.Values.empty());

    // No patterns gives false without an error; three input columns for a two-input network throw.
    EXPECT_FALSE(LoadTrainingSet(TMatrix(0, 2), TMatrix(0, 1), net, rows)) << "no pattern";
    EXPECT_THROW(LoadTrainingSet(TMatrix(3, 3), out, net, rows), std::runtime_error);
}

TEST(TrainingRun, LoadsFromAFile)
{
    TempDir dir;
    TMatrix in(2, 2), out(2, 1);
    in.SetItem(1, 0, 4);
    out.SetItem(1, 0, -3);
    std::string error;
    ASSERT_TRUE(WriteDatasetFile(dir.file("a.nld"), in, out, error)) << error;
    TNeuroNet net(2);
    net.AddLayer(1, TLayerParams{});
    TDatasetRows rows;
    ASSERT_TRUE(LoadTrainingSet(dir.file("a.nld"), net, rows));
    EXPECT_EQ(rows.PatternCount(), 2);
    EXPECT_EQ(rows.Inputs(1)[0], 4);
    EXPECT_EQ(rows.Targets(1)[0], -3);
    EXPECT_TRUE(net.LastLayer().HasTrainingBuffers());

    // No file: false, nothing said. A file that cannot be used: an error
    // that names it.
    EXPECT_FALSE(LoadTrainingSet("", net, rows));
    EXPECT_FALSE(LoadTrainingSet(dir.file("none.nld"), net, rows));
    EXPECT_FALSE(LoadTrainingSet(dir.path().string(), net, rows)) << "a folder is no file";
    std::vector<std::uint8_t> bytes = readBytes(dir.file("a.nld"));
    // Dropping the last 8 bytes leaves a truncated file.
    bytes.resize(bytes.size() - 8);
    writeBytes(dir.file("short.nld"), bytes);
    TNeuroNet wider(3);
    wider.AddLayer(1, TLayerParams{});
    // The truncated file and a file of two inputs offered to a three-input network must both throw
    // a message containing the file's name.
    for (auto [name, target] : {std::pair{dir.file("short.nld"), &net}, std::pair{dir.file("a.nld"), &wider}}) {
        try {
            LoadTrainingSet(name, *target, rows);
            ADD_FAILURE() << name << " was loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(rows.PatternCount(), 2) << "a failed load keeps the rows";

    // A separate validation or test set is checked the same way but leaves
    // the network's ranges and buffers alone.
    net.InputRanges[0] = {0, 4};
    TDatasetRows validation;
    // The validation set loads the same values, and the hand-set range Max of 4 survives.
    ASSERT_TRUE(LoadValidationOrTestSet(dir.file("a.nld"), net, validation));
    EXPECT_EQ(validation.Values, rows.Values);
    EXPECT_EQ(net.InputRanges[0].Max, 4);
    EXPECT_FALSE(LoadValidationOrTestSet(dir.file("none.nld"), net, validation));
    EXPECT_THROW(LoadValidationOrTestSet(dir.file("a.nld"), wider, validation), std::runtime_error);
}

TEST(TrainingRun, TheXorExampleLearnsToTheAcceptableErrorWithEitherAlgorithm)
{
    for (TAlgorithm algorithm : {TAlgorithm::ErrorBackPropagation, TAlgorithm::FastBackPropagation}) {
        SCOPED_TRACE(AlgorithmName(algorithm));
        std::unique_ptr<TNeuroNet> net;
        ASSERT_TRUE(ReadNetFile(std::string(CORVALITH_SOURCE_DIR) + "/examples/xor.crv", net));
        net->LearningRate = 0.1;
        net->Momentum = algorithm == TAlgorithm::FastBackPropagation ? 0.5 : 0;
        // An acceptable error of 1 percent means a largest relative error of at most 0.01; the
        // window is 250 epochs.
        Outcome out = runOn(*net, {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}, {{0}, {1}, {1}, {0}}}, {algorithm, 1000000, 1, 250});
        EXPECT_EQ(out.stopState, 3);
        EXPECT_LE(out.epochMaxError, 0.01);
        EXPECT_LT(out.iterations, 100000);
    }
}

TEST(TrainingRun, TheXorExampleLearnsQuicklyWithTheAdaptiveAlgorithms)
{
    struct Case {
        TAlgorithm algorithm;
        int atMost;  // epochs; back-propagation with a fixed speed needs tens of thousands
    };
    for (const Case& c : {Case{TAlgorithm::Resilient, 100}, Case{TAlgorithm::LevenbergMarquardt, 20}}) {
        SCOPED_TRACE(AlgorithmName(c.algorithm));
        std::unique_ptr<TNeuroNet> net;
        ASSERT_TRUE(ReadNetFile(std::string(CORVALITH_SOURCE_DIR) + "/examples/xor.crv", net));
        TDatasetRows rows;
        ASSERT_TRUE(LoadTrainingSet(std::string(CORVALITH_SOURCE_DIR) + "/examples/xor.nld", *net, rows));
        SetRangesFromData(*net, rows);
        TMatrix errors;
        TTrainingRun run(*net, rows, errors, TTrainingSettings(c.algorithm, 100000, 1, 50));
        int stopState = 0;
        run.Run(stopState, {}, {});
        EXPECT_EQ(stopState, kAcceptableError);
        EXPECT_LE(run.EpochMaxError(), 0.01);
        EXPECT_LE(run.Iterations(), c.atMost);
    }
}

// Training targets t = x, validation targets t = x / 2: as a 1-1 linear net
// from weight 0 learns the first, the validation error falls and then rises.
struct ValidationProblem {
    // Training targets equal x, while validation targets are x / 2 at other inputs; a
    // single-pattern test part is kept alongside.
    TDatasetRows training = rowsOf({-1, -0.5, 0.5, 1}, {-1, -0.5, 0.5, 1});
    TDatasetRows validation = rowsOf({-1, -0.6, 0.6, 1}, {-0.5, -0.3, 0.3, 0.5});
    TDatasetRows test = rowsOf({0.25}, {0.1});
};

struct ValidatedRun {
    int stopState = 0, iterations = 0, bestEpoch = -1;
    double bestMse = 0;
    std::vector<double> weights;
    std::vector<TWindowSummary> windows;
};

// The network starts at weight 0 and bias 0, with ranges from the training part only; validation
// and test parts are passed only when asked for.
ValidatedRun runValidated(const TTrainingSettings& settings, bool withValidation, bool withTest = false)
{
    ValidationProblem problem;
    TNeuroNet net = linearNet(0, 0);
    net.BeginTraining();
    SetRangesFromData(net, problem.training);
    TMatrix errors;
    TTrainingRun run(net, problem.training, errors, settings, withValidation ? &problem.validation : nullptr,
                     withTest ? &problem.test : nullptr);
    ValidatedRun result;
    run.Run(result.stopState, {}, [&](const TWindowSummary& w) { result.windows.push_back(w); });
    result.iterations = run.Iterations();
    result.bestEpoch = run.BestEpoch();
    result.bestMse = run.BestValidationMse();
    result.weights = allWeights(net);
    return result;
}

TEST(TrainingRun, AValidationStopKeepsTheNetworkOfTheBestEpoch)
{
    TTrainingSettings settings(TAlgorithm::Resilient, 1000, -1, 1000);
    settings.MaxValidationFailures = 5;
    const ValidatedRun validated = runValidated(settings, true);
    EXPECT_EQ(validated.stopState, kValidationStop);
    ASSERT_GT(validated.bestEpoch, 0);
    EXPECT_EQ(validated.iterations, validated.bestEpoch + 5) << "five failures in a row after the best";

    TTrainingSettings plain = settings;
    // A rerun without validation, stopped at the best epoch, must give the same weights; stopped
    // at the last epoch it must not. This shows the run restored the best epoch's network.
    plain.MaxIterations = validated.bestEpoch;
    EXPECT_EQ(validated.weights, runValidated(plain, false).weights) << "the network of the best epoch";
    plain.MaxIterations = validated.iterations;
    EXPECT_NE(validated.weights, runValidated(plain, false).weights) << "not that of the last";

    EXPECT_EQ(OutcomeText(kValidationStop, 4), "Validation stop: the network of epoch 4 is kept");
    EXPECT_EQ(OutcomeText(kIterationLimit, 12),
              "Iteration limit achieved; the network of epoch 12 (lowest validation error) is kept");
}

TEST(TrainingRun, EachAlgorithmHasItsOwnNumberOfValidationFailures)
{
    const ValidatedRun run = runValidated(TTrainingSettings(TAlgorithm::Resilient, 1000, -1, 1000), true);
    EXPECT_EQ(run.stopState, kValidationStop);
    // The run ends exactly DefaultValidationFailures epochs after its best one.
    EXPECT_EQ(run.iterations, run.bestEpoch + DefaultValidationFailures(TAlgorithm::Resilient));
    // Levenberg-Marquardt fits this linear problem exactly within a few
    // epochs and then finds no step at all, before six failures in a row.
    const ValidatedRun levenberg = runValidated(TTrainingSettings(TAlgorithm::LevenbergMarquardt, 1000, -1, 1000), true);
    EXPECT_EQ(levenberg.stopState, kNoProgress);
    EXPECT_LT(levenberg.iterations, levenberg.bestEpoch + DefaultValidationFailures(TAlgorithm::LevenbergMarquardt));
    EXPECT_EQ(DefaultValidationFailures(TAlgorithm::LevenbergMarquardt), 6);
}

TEST(TrainingRun, EachWindowReportsTheMeanSquaredErrorOfEveryPart)
{
    // A window of one epoch gives one window per epoch, eight in all. A large failure count keeps
    // validation from stopping the run.
    TTrainingSettings settings(TAlgorithm::Resilient, 8, -1, 1);
    settings.MaxValidationFailures = 100;
    const ValidatedRun all = runValidated(settings, true, true);
    ASSERT_EQ(all.windows.size(), 8u);
    for (const TWindowSummary& w : all.windows) {
        EXPECT_GT(w.TrainingMse, 0);
        EXPECT_GT(w.ValidationMse, 0);
        EXPECT_GT(w.TestMse, 0);
    }
    EXPECT_GT(all.windows.front().TrainingMse, all.windows.back().TrainingMse) << "training lowers it";
    double lowest = HUGE_VAL;
    for (const TWindowSummary& w : all.windows)
        lowest = std::min(lowest, w.ValidationMse);
    EXPECT_EQ(all.bestMse, lowest) << "the best epoch is the one the plot shows lowest";

    const ValidatedRun plain = runValidated(settings, false);
    ASSERT_FALSE(plain.windows.empty());
    EXPECT_GT(plain.windows[0].TrainingMse, 0);
    // Without validation or test parts, their mean squared errors are NaN and no best epoch is
    // recorded.
    EXPECT_TRUE(std::isnan(plain.windows[0].ValidationMse));
    EXPECT_TRUE(std::isnan(plain.windows[0].TestMse));
    EXPECT_EQ(plain.bestEpoch, -1);
}

// A run that ends before its Buffer fills shows that shorter window when
// asked to, and what it shows is what a Buffer of the run's length shows; the
// network it leaves, inputs included, is the same either way.
TEST(TrainingRun, ARunEndingPartWayThroughAWindowShowsWhatThatWindowGathered)
{
    struct Case {
        TAlgorithm algorithm;
        int epochs, buffer;
        std::vector<int> shownAt;  // with the last window shown
    };
    // With a window of 250, 83 epochs show only the partial window, 300 show the full one at 250
    // and the partial one at 300, and 250 show just the full one.
    const Case cases[] = {
        {TAlgorithm::ErrorBackPropagation, 83, 250, {83}},
        {TAlgorithm::ErrorBackPropagation, 300, 250, {250, 300}},
        {TAlgorithm::ErrorBackPropagation, 250, 250, {250}},
        {TAlgorithm::Resilient, 83, 250, {83}},
    };
    struct Shown {
        std::vector<TWindowSummary> windows;
        std::vector<std::uint8_t> file;
    };
    const auto runOf = [](const Case& c, int buffer, bool showLast) {
        ValidationProblem problem;
        TNeuroNet net = linearNet(0, 0);
        net.BeginTraining();
        SetRangesFromData(net, problem.training);
        TTrainingSettings settings(c.algorithm, c.epochs, -1, buffer);
        settings.MaxValidationFailures = 100000;
        TMatrix errors;
        TTrainingRun run(net, problem.training, errors, settings, &problem.validation, &problem.test);
        // Showing the last partial window must not change training; the encoded network file is
        // compared below.
        run.SetDisplayLastWindow(showLast);
        Shown shown;
        int stopState = 0;
        run.Run(stopState, {}, [&](const TWindowSummary& w) { shown.windows.push_back(w); });
        EXPECT_EQ(stopState, kIterationLimit);
        net.EndTraining();
        shown.file = EncodeNetFile(net);
        return shown;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(AlgorithmName(c.algorithm) + ", " + std::to_string(c.epochs) + " epochs");
        const Shown plain = runOf(c, c.buffer, false);
        const Shown withLast = runOf(c, c.buffer, true);
        std::vector<int> shownAt;
        for (const TWindowSummary& w : withLast.windows)
            shownAt.push_back(w.Iterations);
        EXPECT_EQ(shownAt, c.shownAt);
        // Without it, only whole windows appear: 83 / 250 = 0, 300 / 250 = 1, 250 / 250 = 1.
        EXPECT_EQ(plain.windows.size(), std::size_t(c.epochs / c.buffer)) << "only full windows unless asked";
        EXPECT_EQ(withLast.file, plain.file);

        if (c.epochs >= c.buffer)
            continue;
        const TWindowSummary& last = withLast.windows.back();
        // A run whose window equals its length closes that window normally, so its figures are the
        // reference for the partial one.
        const Shown whole = runOf(c, c.epochs, false);
        ASSERT_EQ(whole.windows.size(), 1u);
        const TWindowSummary& full = whole.windows.back();
        EXPECT_EQ(last.WindowMax, full.WindowMax);
        EXPECT_EQ(last.Average, full.Average);
        EXPECT_EQ(last.Percents, full.Percents);
        EXPECT_EQ(last.TrainingMse, full.TrainingMse);
        EXPECT_EQ(last.ValidationMse, full.ValidationMse);
        EXPECT_EQ(last.TestMse, full.TestMse);
    }
}

}  // namespace

namespace {

// The largest relative error of net over rows, as an epoch measures it.
double largestRelativeError(TNeuroNet& net, const TDatasetRows& rows)
{
    // Evaluates every pattern afresh and takes the largest absolute relative error, using the
    // plain difference where the target is 0, as an epoch does.
    double largest = 0;
    for (int p = 0; p < rows.PatternCount(); ++p) {
        net.SetInputs(net.InputCount(), rows.Inputs(p).data());
        EXPECT_TRUE(net.Evaluate());
        for (int j = 0; j < net.OutputCount(); ++j) {
            const Extended t = rows.Targets(p)[j], o = net.Outputs[j];
            largest = std::max(largest, std::fabs(double(std::fabs(t) > 0 ? (t - o) / std::fabs(t) : t - o)));
        }
    }
    return largest;
}

}  // namespace

// The stop tests the errors measured in an epoch, before its update; the
// network kept is the one those errors belong to, for every algorithm.
TEST(TrainingRun, AnAcceptableErrorKeepsTheNetworkWhoseErrorMetIt)
{
    struct Case {
        const char* example;
        TAlgorithm algorithm;
        double acceptable;  // percent
    };
    const Case cases[] = {
        {"xor", TAlgorithm::Resilient, 1},
        {"xor", TAlgorithm::LevenbergMarquardt, 1},
        {"sine", TAlgorithm::Resilient, 20},
        {"sine", TAlgorithm::LevenbergMarquardt, 20},
    };
    const std::string examples = std::string(CORVALITH_SOURCE_DIR) + "/examples/";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.example) + ", " + AlgorithmName(c.algorithm));
        std::unique_ptr<TNeuroNet> net;
        ASSERT_TRUE(ReadNetFile(examples + c.example + ".crv", net));
        net->LearningRate = 0.05;
        TDatasetRows rows;
        ASSERT_TRUE(LoadTrainingSet(examples + c.example + ".nld", *net, rows));
        SetRangesFromData(*net, rows);
        TMatrix errors;
        TTrainingRun run(*net, rows, errors, TTrainingSettings(c.algorithm, 100000, c.acceptable, 50));
        int stopState = 0;
        run.Run(stopState, {}, {});
        ASSERT_EQ(stopState, kAcceptableError);
        // The run measures in double precision, the network evaluates in
        // extended: the same network agrees to rounding, another would not.
        EXPECT_NEAR(largestRelativeError(*net, rows), run.EpochMaxError(), 1e-12);
        // The acceptable error is in percent, so the largest relative error is multiplied by 100
        // before the comparison.
        EXPECT_LE(100 * largestRelativeError(*net, rows), c.acceptable);
    }
}

namespace {

// The target on the unexplained variance stops the algorithms beyond
// back-propagation, and the network kept is the one whose error met it.
TEST(TrainingRun, ATargetOnTheUnexplainedVarianceStopsWithTheNetworkThatMetIt)
{
    std::vector<double> x, t;
    for (int p = 0; p < 60; ++p) {
        // Sixty inputs from -1 upward in steps of 1/30, ending at 29/30, with targets sin(2x).
        x.push_back(-1 + p / 30.0);
        t.push_back(std::sin(2 * x.back()));
    }
    for (const TAlgorithm algorithm : {TAlgorithm::Resilient, TAlgorithm::Lbfgs}) {
        SCOPED_TRACE(AlgorithmName(algorithm));
        TNeuroNet net = net121({0.4, -0.7, 0.1, 0.3, 0.5, -0.2, 0.05});
        TDatasetRows rows = rowsOf(x, t);
        net.BeginTraining();
        SetRangesFromData(net, rows);
        // An acceptable error of 0 is met only by an epoch with no error at all, so the
        // unexplained-variance target is what stops the run.
        TTrainingSettings settings(algorithm, 100000, 0, 50);
        settings.TargetUnexplained = 2;
        TMatrix errors;
        TTrainingRun run(net, rows, errors, settings);
        int stopState = 0;
        run.Run(stopState, {}, {});
        ASSERT_EQ(stopState, kTargetReached);
        // Recomputed from the kept network. It must be within the 2 percent target, yet above 0.5
        // percent, which shows the run did not go on past the first epoch that met it.
        const double unexplained = UnexplainedPercent(MeanSquaredError(net, rows), TargetVariance(rows));
        EXPECT_LE(unexplained, 2);
        EXPECT_GT(unexplained, 0.5) << "stopped at the first epoch that met it";
    }
}

}  // namespace
