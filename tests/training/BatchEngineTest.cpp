/*
 * Checks a batch training engine against long-double reference loops written in this file, and
 * checks that its training is reproducible. `referenceLoss` computes the loss and its gradient
 * pattern by pattern. `referenceSums` and `referenceGaussNewton` build the cross-entropy's
 * Gauss-Newton matrix from finite differences, and the Jacobian columns must reproduce it. Further
 * tests require bit-identical weights and errors for one, two and three threads and for another
 * Eigen cache setting. They also require that a failed pass reports its first failure in pattern
 * order. `ReferenceLbfgs` replays each L-BFGS epoch and checks that the engine's step follows the
 * two-loop direction and meets the Wolfe conditions.
 */
#include "training/BatchEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "engine/Parameters.h"
#include "engine/ThreadTestParts.h"
#include "training/FitMeasures.h"
#include "training/SmallNets.h"
#include "training/TrainingRun.h"

namespace {

// Every activation on the way, three blocks of patterns (the last one short),
// active ranges on both sides.
struct Fixture {
    // The network under test, with its ranges already set from `rows`.
    TNeuroNet net;
    // The patterns, two values per input and output as `RandomRows` makes them with 2.
    TDatasetRows rows;
};

// Builds a 3-6-5-2 net with the given activation codes from a generator seeded with 11, so every
// call with the same arguments starts from the same generator state. Training is begun before the
// input and output ranges are taken from the generated data.
Fixture mixedFixture(const std::vector<int>& codes, int patterns = 150)
{
    std::mt19937_64 generator(11);
    Fixture f{RandomNet({3, 6, 5, 2}, codes, 0.8, generator), {}};
    f.rows = RandomRows(f.net, patterns, 2, generator);
    f.net.BeginTraining();
    SetRangesFromData(f.net, f.rows);
    return f;
}

// Applies activation `a` to the sum `z` in long double and returns the result rounded to double. A
// softmax layer falls to the default and gets `z` back; `referenceLoss` overwrites those values
// with the normalised exponentials afterwards.
double activate(TActivation a, long double z)
{
    switch (a) {
    case TActivation::Logistic: return double(1 / (1 + std::exp(-z)));
    case TActivation::Tanh: return double(std::tanh(z));
    case TActivation::Sine: return double(std::sin(z));
    case TActivation::SaturatingLinear: return double(std::clamp(z, 0.0L, 1.0L));
    case TActivation::SymmetricSaturatingLinear: return double(std::clamp(z, -1.0L, 1.0L));
    case TActivation::PositiveLinear: return double(std::max(z, 0.0L));
    default: return double(z);
    }
}

// Derivative of `a` at `z`; for the piecewise functions the comparison yields 1 or 0, with the
// ends counting as inside. For example, `PositiveLinear` at z = 0 gives 1, and `Logistic` at z = 0
// gives 0.5 * 0.5 = 0.25.
long double derivative(TActivation a, long double z)
{
    switch (a) {
    case TActivation::Logistic: {
        const long double y = 1 / (1 + std::exp(-z));
        return y * (1 - y);
    }
    case TActivation::Tanh: return 1 - std::tanh(z) * std::tanh(z);
    case TActivation::Sine: return std::cos(z);
    case TActivation::SaturatingLinear: return z >= 0 && z <= 1;
    case TActivation::SymmetricSaturatingLinear: return z >= -1 && z <= 1;
    case TActivation::PositiveLinear: return z >= 0;
    default: return 1;
    }
}

// Half the sum of squared errors in the last layer's scale (a softmax output
// layer: the cross-entropy), and its gradient, pattern by pattern in long
// double: the textbook loop, written apart from the engine.
long double referenceLoss(const TNeuroNet& net, const TDatasetRows& rows, const std::vector<double>& theta,
                          std::vector<long double>* gradient)
{
    // Each layer k reads its weights at `WeightOffset(net, k) + i * inputs + j` for neuron i and
    // input j, and its biases at `BiasOffset(net, k) + i`; the engine's parameter vector must use
    // that same layout.
    const int L = net.LayerCount();
    if (gradient)
        gradient->assign(theta.size(), 0);
    long double loss = 0;
    for (int p = 0; p < rows.PatternCount(); ++p) {
        // Index 0 of `a` holds the scaled inputs, and indices 1..L hold each layer's outputs;
        // `z[0]` stays empty.
        std::vector<std::vector<long double>> a(std::size_t(L) + 1), z(std::size_t(L) + 1);
        for (int i = 0; i < net.InputCount(); ++i)
            a[0].push_back(net.ScaledInput(i + 1, rows.Inputs(p)[std::size_t(i)]));
        for (int k = 1; k <= L; ++k) {
            const TLayer& layer = net.Layer(k);
            const std::size_t w = WeightOffset(net, k), b = BiasOffset(net, k);
            for (int i = 0; i < layer.NeuronCount(); ++i) {
                long double s = theta[b + std::size_t(i)];
                for (int j = 0; j < layer.InputCount(); ++j)
                    s += theta[w + std::size_t(i * layer.InputCount() + j)] * a[std::size_t(k - 1)][std::size_t(j)];
                z[std::size_t(k)].push_back(s);
                a[std::size_t(k)].push_back(activate(ActivationOf(layer.Params), s));
            }
        }
        std::vector<long double> delta(std::size_t(net.OutputCount()));
        // Softmax output: the loss is minus the sum of t log y, and its derivative by sum j is y_j
        // times the sum of all targets minus t_j. For example, t = (1, 0) and y = (0.7, 0.3) give
        // delta = (-0.3, 0.3).
        if (ActivationOf(net.Layer(L).Params) == TActivation::Softmax) {
            std::vector<long double>& y = a[std::size_t(L)];
            long double total = 0, targets = 0;
            for (long double s : z[std::size_t(L)])
                total += std::exp(s);
            for (int j = 0; j < net.OutputCount(); ++j) {
                y[std::size_t(j)] = std::exp(z[std::size_t(L)][std::size_t(j)]) / total;
                // Targets are mapped into the net's internal target interval before use, as the
                // engine sees them.
                targets += InternalTarget(rows.Targets(p)[std::size_t(j)], net.OutputRanges[std::size_t(j)], net.TargetInterval());
            }
            for (int j = 0; j < net.OutputCount(); ++j) {
                const long double t = InternalTarget(rows.Targets(p)[std::size_t(j)], net.OutputRanges[std::size_t(j)], net.TargetInterval());
                loss -= t * std::log(y[std::size_t(j)]);
                delta[std::size_t(j)] = y[std::size_t(j)] * targets - t;
            }
        }
        // The loop condition skips this squared-error branch for a softmax output layer, so
        // exactly one of the two branches fills `delta`.
        for (int j = 0; j < net.OutputCount() && ActivationOf(net.Layer(L).Params) != TActivation::Softmax; ++j) {
            const long double e = InternalTarget(rows.Targets(p)[std::size_t(j)], net.OutputRanges[std::size_t(j)], net.TargetInterval())
                                  - a[std::size_t(L)][std::size_t(j)];
            loss += e * e / 2;
            // dE/dz for half the squared error is -(t - y) times f'(z).
            delta[std::size_t(j)] = -e * derivative(ActivationOf(net.Layer(L).Params), z[std::size_t(L)][std::size_t(j)]);
        }
        // With no gradient asked for, only the loss is needed; the finite-difference callers rely
        // on this.
        if (!gradient)
            continue;
        // Backpropagation from the output layer down: each layer adds delta to its bias gradients
        // and delta times the layer's inputs to its weight gradients. It also gathers W^T delta
        // for the layer below.
        for (int k = L; k >= 1; --k) {
            const TLayer& layer = net.Layer(k);
            const std::size_t w = WeightOffset(net, k), b = BiasOffset(net, k);
            std::vector<long double> below(std::size_t(layer.InputCount()), 0);
            for (int i = 0; i < layer.NeuronCount(); ++i) {
                (*gradient)[b + std::size_t(i)] += delta[std::size_t(i)];
                for (int j = 0; j < layer.InputCount(); ++j) {
                    const std::size_t n = w + std::size_t(i * layer.InputCount() + j);
                    (*gradient)[n] += delta[std::size_t(i)] * a[std::size_t(k - 1)][std::size_t(j)];
                    below[std::size_t(j)] += theta[n] * delta[std::size_t(i)];
                }
            }
            // Below layer 1 lie the inputs, which have no activation, so `below` is left unscaled
            // there and never used again.
            if (k > 1)
                for (std::size_t j = 0; j < below.size(); ++j)
                    below[j] *= derivative(ActivationOf(net.Layer(k - 1).Params), z[std::size_t(k - 1)][j]);
            delta = below;
        }
    }
    return loss;
}

// Five sets of activation codes, each checked three ways. The engine's loss must equal the
// reference loss, both from the gradient pass and from `Loss`. The engine's gradient must equal
// the reference gradient, and it must equal central differences of the reference loss.
TEST(BatchEngine, GradientIsTheTextbookLoopsAndTheNumericalOne)
{
    const std::vector<std::vector<int>> activations = {{2, 1, 0}, {3, 4, 1}, {6, 5, 2}, {1, 2, 3}, {2, 1, 7}};
    for (const auto& codes : activations) {
        SCOPED_TRACE(::testing::PrintToString(codes));
        Fixture f = mixedFixture(codes);
        TBatchEngine engine(f.net, f.rows);
        const std::vector<double> theta = Parameters(f.net);
        std::vector<double> gradient(theta.size());
        TPassStatistics statistics;
        ASSERT_TRUE(engine.Gradient(theta, {}, gradient, statistics));
        std::vector<long double> expected;
        const long double loss = referenceLoss(f.net, f.rows, theta, &expected);
        // Relative tolerance of 1e-12 of the loss itself.
        EXPECT_NEAR(statistics.Loss, double(loss), 1e-12 * double(loss));
        double value = 0;
        ASSERT_TRUE(engine.Loss(theta, value));
        EXPECT_NEAR(value, double(loss), 1e-12 * double(loss));
        long double scale = 0;
        // Tolerances scale with the largest gradient component, so components near zero are not
        // held to relative accuracy.
        for (long double g : expected)
            scale = std::max(scale, std::fabs(g));
        for (std::size_t n = 0; n < theta.size(); ++n) {
            ASSERT_NEAR(gradient[n], double(expected[n]), 1e-11 * double(scale)) << "parameter " << n;
            // Central differences of the loss itself, away from the kinks of
            // the piecewise functions.
            const double h = 1e-5;
            std::vector<double> up = theta, down = theta;
            up[n] += h;
            down[n] -= h;
            // Differencing `referenceLoss`, not the engine, also checks the hand-written backward
            // loop independently of the forward one.
            const long double numerical = (referenceLoss(f.net, f.rows, up, nullptr)
                                           - referenceLoss(f.net, f.rows, down, nullptr)) / (2 * h);
            EXPECT_NEAR(gradient[n], double(numerical), 1e-6 * double(scale)) << "parameter " << n;
        }
    }
}

// The softmax sums of pattern p at theta, in long double.
std::vector<long double> referenceSums(const TNeuroNet& net, const TDatasetRows& rows, const std::vector<double>& theta,
                                       int p)
{
    // Runs the forward pass of pattern p and returns the last layer's raw sums with no activation
    // applied. The hidden layers are activated, and `a` is replaced by each layer's result in
    // turn.
    std::vector<long double> a;
    for (int i = 0; i < net.InputCount(); ++i)
        a.push_back(net.ScaledInput(i + 1, rows.Inputs(p)[std::size_t(i)]));
    for (int k = 1; k <= net.LayerCount(); ++k) {
        const TLayer& layer = net.Layer(k);
        const std::size_t w = WeightOffset(net, k), b = BiasOffset(net, k);
        std::vector<long double> z;
        for (int i = 0; i < layer.NeuronCount(); ++i) {
            long double s = theta[b + std::size_t(i)];
            for (int j = 0; j < layer.InputCount(); ++j)
                s += theta[w + std::size_t(i * layer.InputCount() + j)] * a[std::size_t(j)];
            z.push_back(k == net.LayerCount() ? s : activate(ActivationOf(layer.Params), s));
        }
        a = z;
    }
    return a;
}

// The Gauss-Newton matrix of the cross-entropy, sum over patterns of
// J^T (diag(p) - p p^T) J, J the sums' derivatives by central differences.
std::vector<long double> referenceGaussNewton(const TNeuroNet& net, const TDatasetRows& rows,
                                              const std::vector<double>& theta)
{
    // `j` is o rows by n columns, with `j[i * n + m]` approximating dz_i / dtheta_m. Each pattern
    // costs two forward passes per parameter, which is why the test using it keeps the net small.
    const std::size_t n = theta.size(), o = std::size_t(net.OutputCount());
    std::vector<long double> g(n * n, 0);
    for (int p = 0; p < rows.PatternCount(); ++p) {
        std::vector<long double> j(o * n);
        for (std::size_t m = 0; m < n; ++m) {
            const double h = 1e-6;
            std::vector<double> up = theta, down = theta;
            up[m] += h;
            down[m] -= h;
            const std::vector<long double> zu = referenceSums(net, rows, up, p), zd = referenceSums(net, rows, down, p);
            for (std::size_t i = 0; i < o; ++i)
                j[i * n + m] = (zu[i] - zd[i]) / (2 * h);
        }
        const std::vector<long double> z = referenceSums(net, rows, theta, p);
        std::vector<long double> y(o);
        long double total = 0;
        // Assigns exp(z_i) into `y` and adds it to `total` in one step; the next loop normalises.
        for (std::size_t i = 0; i < o; ++i)
            total += y[i] = std::exp(z[i]);
        for (long double& v : y)
            v /= total;
        for (std::size_t a = 0; a < o; ++a)
            for (std::size_t b = 0; b < o; ++b) {
                // Element (a, b) of diag(p) - p p^T.
                const long double weight = (a == b ? y[a] : 0) - y[a] * y[b];
                for (std::size_t r = 0; r < n; ++r)
                    for (std::size_t c = 0; c < n; ++c)
                        g[r * n + c] += j[a * n + r] * weight * j[b * n + c];
            }
    }
    return g;
}

// Levenberg-Marquardt's columns for the cross-entropy: J'e' must be the
// loss's descent direction, and J'J' the Gauss-Newton matrix J^T (diag(p) -
// p p^T) J, built here from finite differences of the sums; columns without
// their weights sqrt(p_o) give J'e' all the same, but not J'J'.
TEST(BatchEngine, TheCrossEntropysJacobianColumnsGiveItsGradient)
{
    // Uses the `{2, 1, 7}` codes, whose output layer makes the engine report the cross-entropy
    // loss, as the assertion below requires.
    Fixture f = mixedFixture({2, 1, 7}, 150);
    TBatchEngine engine(f.net, f.rows);
    ASSERT_EQ(engine.LossKind(), TLoss::CrossEntropy);
    const std::vector<double> theta = Parameters(f.net);
    std::vector<double> gradient(theta.size());
    TPassStatistics statistics;
    ASSERT_TRUE(engine.Gradient(theta, {}, gradient, statistics));
    std::vector<double> descent(theta.size(), 0.0);
    const std::size_t n = theta.size();
    std::vector<double> normal(n * n, 0.0);
    TPassStatistics jacobianStatistics;
    // The callback gets a block of `columns` Jacobian columns, with parameter r's entry for column
    // c at `j[r * stride + c]` and that column's residual at `e[c]`. It accumulates J'e' into
    // `descent` and J'J' into `normal` over all blocks.
    ASSERT_TRUE(engine.Jacobian(
        theta, 64,
        [&](const double* j, std::size_t stride, int columns, const double* e) {
            for (std::size_t r = 0; r < n; ++r)
                for (int c = 0; c < columns; ++c) {
                    descent[r] += j[r * stride + std::size_t(c)] * e[c];
                    for (std::size_t m = 0; m < n; ++m)
                        normal[r * n + m] += j[r * stride + std::size_t(c)] * j[m * stride + std::size_t(c)];
                }
        },
        jacobianStatistics));
    const std::vector<long double> expected = referenceGaussNewton(f.net, f.rows, theta);
    long double largest = 0;
    for (long double v : expected)
        largest = std::max(largest, std::fabs(v));
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t m = 0; m < n; ++m)
            ASSERT_NEAR(normal[r * n + m], double(expected[r * n + m]), 1e-7 * double(largest)) << r << ", " << m;
    // The Jacobian pass must report the same loss as the gradient pass, to a relative 1e-12.
    EXPECT_NEAR(jacobianStatistics.Loss, statistics.Loss, 1e-12 * statistics.Loss);
    double scale = 0;
    for (double g : gradient)
        scale = std::max(scale, std::fabs(g));
    // J'e' equals minus the gradient, so the residual signs make it a descent direction.
    for (std::size_t n = 0; n < theta.size(); ++n)
        EXPECT_NEAR(descent[n], -gradient[n], 1e-10 * scale) << "parameter " << n;
}

// One-hot targets through a logistic output layer: on the symmetric scale
// half the targets lie where the unit cannot reach; on the scale that
// follows the function every algorithm fits them. A softmax layer below the
// output is refused.
TEST(BatchEngine, OneSidedOutputsReachTheirTargetsAndSoftmaxIsForOutputsOnly)
{
    // Two classes alternate: class k has inputs near (k, k) and one-hot targets.
    std::mt19937_64 generator(5);
    TNeuroNet start = RandomNet({2, 6, 2}, {2, 1}, 0.8, generator);
    TDatasetRows rows;
    rows.Header.InputCount = 2;
    rows.Header.OutputCount = 2;
    rows.Header.PatternCount = 200;
    std::normal_distribution<double> noise(0, 0.3);
    for (int p = 0; p < 200; ++p) {
        const int k = p % 2;
        rows.Values.insert(rows.Values.end(), {k + noise(generator), k - noise(generator), double(k == 0), double(k == 1)});
    }
    for (const bool symmetric : {true, false}) {
        SCOPED_TRACE(symmetric);
        // Each setting starts from a clone of the same random net, so the two runs differ only in
        // `SymmetricTargets`.
        std::unique_ptr<TNeuroNet> net = start.Clone();
        net->BeginTraining();
        SetRangesFromData(*net, rows);
        net->SymmetricTargets = symmetric;
        TTrainingSettings settings(TAlgorithm::Lbfgs, 300, 0, 300);
        TMatrix errors;
        TTrainingRun run(*net, rows, errors, settings);
        int stopState = 0;
        run.Run(stopState, {}, {});
        // The symmetric scale must leave a mean squared error above 0.1, and the one-sided scale
        // one below 0.05.
        const double mse = MeanSquaredError(*net, rows);
        if (symmetric)
            EXPECT_GT(mse, 0.1);
        else
            EXPECT_LT(mse, 0.05);
    }

    // The error message names layer 1 as softmax, so these codes put the softmax in the hidden
    // layer.
    Fixture f = mixedFixture({7, 2, 0});
    try {
        MakeEpochState(f.net, f.rows, TTrainingSettings(TAlgorithm::Resilient));
        // Reached only if `MakeEpochState` returned without throwing.
        ADD_FAILURE() << "a hidden softmax layer was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Layer 1 is a softmax layer, which only the output layer can be; choose another function for it");
    }
}

TEST(BatchEngine, EveryThreadCountGivesTheSameBits)
{
    // For each algorithm, the run with one thread sets the baseline. The runs with two and three
    // threads must match its weights and its per-epoch largest errors bit for bit.
    for (const TAlgorithm algorithm : {TAlgorithm::Resilient, TAlgorithm::LevenbergMarquardt, TAlgorithm::Lbfgs}) {
        SCOPED_TRACE(AlgorithmName(algorithm));
        std::vector<double> first;
        std::vector<double> firstErrors;
        for (int threads : {1, 2, 3}) {
            SCOPED_TRACE(threads);
            const WithThreads scope(threads);
            // The fixture is rebuilt from its fixed seed inside the loop, so every thread count
            // starts from identical weights and data. 1100 patterns give several chunks to share
            // out.
            Fixture f = mixedFixture({2, 2, 0}, 1100);
            // The pool of the current thread scope is handed to the epoch state, so the thread
            // count actually applies.
            TEpochState state = MakeEpochState(f.net, f.rows, TTrainingSettings(algorithm), scope.Pool());
            TMatrix errors(f.net.OutputCount(), f.rows.PatternCount());
            std::vector<double> epochErrors;
            for (int epoch = 0; epoch < 15; ++epoch) {
                double largest = 0;
                ASSERT_TRUE(TrainEpoch(f.net, f.rows, algorithm, state, errors, largest));
                epochErrors.push_back(largest);
            }
            const std::vector<double> weights = Parameters(f.net);
            if (first.empty()) {
                first = weights;
                firstErrors = epochErrors;
            } else {
                EXPECT_TRUE(SameBits(weights, first));
                EXPECT_TRUE(SameBits(epochErrors, firstErrors));
            }
        }
    }
}

TEST(BatchEngine, AnOverflowingOutputFailsThePass)
{
    // Every parameter is set to 1e30, so the sums are far beyond any guard. Both `Gradient` and
    // `Loss` must report failure by returning false, not by throwing.
    Fixture f = mixedFixture({0, 0, 0}, 70);
    TBatchEngine engine(f.net, f.rows);
    std::vector<double> theta = Parameters(f.net);
    for (double& w : theta)
        w = 1e30;
    std::vector<double> gradient(theta.size());
    TPassStatistics statistics;
    EXPECT_FALSE(engine.Gradient(theta, {}, gradient, statistics));
    double value = 0;
    EXPECT_FALSE(engine.Loss(theta, value));
}

// Patterns that fail in two ways in different chunks: an output beyond the
// guard and a relative error that overflows. The pass ends as the earlier
// chunk failed, and leaves the same errors, on every thread count.
TEST(BatchEngine, AFailedPassEndsAtItsFirstFailureInPatternOrderOnEveryThreadCount)
{
    // `outcome` is either the prefix of the expected exception message, or "false" for a pass that
    // only returned failure.
    struct Case {
        const char* what;
        int overflow;  // pattern whose input overflows the evaluation; -1: none
        int nearZero;  // pattern whose target is too close to zero
        const char* outcome;
    };
    // 1100 patterns make 16 chunks of one or two blocks of 64.
    const Case cases[] = {
        {"overflow before the error", 100, 900, "false"},
        {"error before the overflow", 900, 100, "Pattern 101, output 1: the relative error overflows"},
        {"two errors", -1, 1000, "Pattern 1001, output 1: the relative error overflows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string first;
        TMatrix firstErrors;
        for (int threads : {1, 2, 4}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            const WithThreads with(threads);
            std::mt19937_64 generator(13);
            TNeuroNet net = RandomNet({3, 6, 1}, {2, 0}, 0.5, generator);
            TDatasetRows rows = RandomRows(net, 1100, 2, generator);
            net.BeginTraining();
            net.ResetRanges(net.InputCount(), net.OutputCount());
            if (c.overflow >= 0)
                rows.Values[std::size_t(c.overflow) * 4] = 1e60;
            rows.Values[std::size_t(c.nearZero) * 4 + 3] = 1e-320;
            // Pattern 1050 always gets a near-zero target too, so each case has a second failure
            // in a later chunk that must not be the one reported.
            rows.Values[std::size_t(1050) * 4 + 3] = 1e-320;
            TBatchEngine engine(net, rows, with.Pool());
            const std::vector<double> theta = Parameters(net);
            std::vector<double> gradient(theta.size());
            TPassStatistics statistics;
            TMatrix errors(1, rows.PatternCount());
            std::string outcome;
            try {
                // A pass can end in three ways: success, failure by returning false, or an
                // exception whose message is recorded.
                outcome = engine.Gradient(theta, {}, gradient, statistics, &errors) ? "true" : "false";
            } catch (const std::exception& e) {
                outcome = e.what();
            }
            // Only the prefix is compared, and messages count patterns from one, so index 100
            // appears as "Pattern 101". In the first case the overflow at 100 precedes the error
            // at 900, so the pass returns false.
            EXPECT_EQ(outcome.substr(0, std::strlen(c.outcome)), c.outcome);
            // The one-thread run is the baseline for the full message and for the per-pattern
            // errors left in `errors`.
            if (threads == 1) {
                first = outcome;
                firstErrors = errors;
                continue;
            }
            EXPECT_EQ(outcome, first);
            for (int p = 0; p < rows.PatternCount(); ++p)
                ASSERT_EQ(errors.GetItem(0, p), firstErrors.GetItem(0, p)) << "pattern " << p + 1;
        }
    }
}

// Eigen's cache sizes are one setting of the process; code elsewhere that
// changes them must not change a pass of an engine already made.
TEST(BatchEngine, AnotherSettingOfTheCacheSizesChangesNoBits)
{
    // A 300-200-3 net, so the gradient pass involves sizeable matrix products.
    std::mt19937_64 generator(21);
    TNeuroNet net = RandomNet({300, 200, 3}, {2, 0}, 0.1, generator);
    const TDatasetRows rows = RandomRows(net, 130, 1, generator);
    net.BeginTraining();
    SetRangesFromData(net, rows);
    TBatchEngine engine(net, rows);
    const std::vector<double> theta = Parameters(net);
    std::vector<double> before(theta.size()), after(theta.size());
    TPassStatistics statistics;
    ASSERT_TRUE(engine.Gradient(theta, {}, before, statistics));
    // Sets Eigen's process-wide cache sizes between two passes of the same engine; the gradients
    // must stay bit-identical.
    Eigen::setCpuCacheSizes(4 * 1024, 8 * 1024, 16 * 1024);
    ASSERT_TRUE(engine.Gradient(theta, {}, after, statistics));
    EXPECT_TRUE(SameBits(before, after));
}

// Limited-memory BFGS as Nocedal and Wright write it, on the hand-written
// 1-2-1 gradient: the direction of each epoch from the pairs of the steps
// taken. The step along it is the line search's, which the Wolfe conditions
// judge.
struct ReferenceLbfgs {
    // `s` holds the steps and `y` the gradient changes, oldest first and never trimmed. `lastStep`
    // and `previousGradient` carry the current epoch's step and gradient into the next epoch,
    // where they form its pair.
    std::vector<Params121> s, y;
    Params121 previousGradient{}, lastStep{};
    bool havePrevious = false;

    // Dot product over the seven parameters of a 1-2-1 net: two hidden weights, two hidden biases,
    // two output weights and one output bias.
    static long double dot(const Params121& a, const Params121& b)
    {
        long double sum = 0;
        for (int n = 0; n < 7; ++n)
            sum += a[n] * b[n];
        return sum;
    }

    // The descent direction at p, whose gradient is g.
    Params121 direction(const Params121& g) const
    {
        // Two-loop recursion. The first loop runs from the newest pair back, storing each alpha.
        // The result is scaled by gamma = s'y / y'y of the newest pair, and the second loop runs
        // from the oldest pair forward. With no pairs yet, it returns -g.
        Params121 r = g;
        std::vector<long double> alpha(s.size());
        for (std::size_t i = s.size(); i-- > 0;) {
            alpha[i] = dot(s[i], r) / dot(y[i], s[i]);
            for (int n = 0; n < 7; ++n)
                r[n] -= alpha[i] * y[i][n];
        }
        if (!s.empty()) {
            const long double gamma = dot(s.back(), y.back()) / dot(y.back(), y.back());
            for (long double& v : r)
                v *= gamma;
        }
        for (std::size_t i = 0; i < s.size(); ++i) {
            const long double beta = dot(y[i], r) / dot(y[i], s[i]);
            for (int n = 0; n < 7; ++n)
                r[n] += (alpha[i] - beta) * s[i][n];
        }
        for (long double& v : r)
            v = -v;
        return r;
    }

    // Checks the epoch from p to next and remembers its pair.
    void epoch(const Params121& p, const Params121& next, const TDatasetRows& rows)
    {
        Params121 g;
        // Loss at p as half of `error121`, with its gradient in `g`.
        const long double loss = error121(p, rows, &g) / 2;
        // The pair ending at p needs p's gradient, so it is formed here, before `direction(g)`
        // uses it.
        if (havePrevious) {
            Params121 turn;
            for (int n = 0; n < 7; ++n)
                turn[n] = g[n] - previousGradient[n];
            // A pair is stored only if s'y is positive beyond 1e-12 of y'y, which keeps the
            // implied inverse Hessian positive definite; other pairs are dropped.
            if (dot(lastStep, turn) > 1e-12 * dot(turn, turn)) {
                s.push_back(lastStep);
                y.push_back(turn);
            }
        }
        const Params121 d = direction(g);
        for (int n = 0; n < 7; ++n)
            lastStep[n] = next[n] - p[n];
        // t is the length of the step's projection onto d. It must be positive, and every
        // component must match t * d to about 1e-9, so the step lies along d.
        const long double t = dot(lastStep, d) / dot(d, d);
        EXPECT_GT(t, 0);
        for (int n = 0; n < 7; ++n)
            EXPECT_NEAR(double(lastStep[n]), double(t * d[n]), 1e-9 * (1 + std::fabs(double(t * d[n]))))
                << "the step is along the direction, parameter " << n;
        Params121 nextGradient;
        const long double nextLoss = error121(next, rows, &nextGradient) / 2;
        const long double slope = dot(g, lastStep);
        // Sufficient decrease: the loss at `next` may exceed the loss at p by no more than
        // `kSufficientDecrease` times the directional slope, which is negative.
        EXPECT_LE(nextLoss, loss + kSufficientDecrease * slope);
        // Strong curvature condition, with a 1e-9 relative allowance for rounding.
        EXPECT_LE(std::fabs(dot(nextGradient, lastStep)), kCurvature * std::fabs(slope) * (1 + 1e-9L));
        previousGradient = g;
        havePrevious = true;
    }
};

TEST(Lbfgs, FollowsTheReferenceOnAHandWrittenGradient)
{
    // Five one-input, one-output patterns for the 1-2-1 net, and fixed starting parameters.
    const TDatasetRows rows = rowsOf({-1, -0.5, 0, 0.5, 1}, {-0.3, 0.4, 0.5, 0.1, -0.6});
    const Params121 start = {1.5, -2, 0.3, 0.8, 0.7, -0.9, 0.2};
    TNeuroNet net = net121(start);
    net.BeginTraining();
    TTrainingSettings settings(TAlgorithm::Lbfgs);
    TEpochState state = MakeEpochState(net, rows, settings);
    TMatrix errors(1, rows.PatternCount());
    ReferenceLbfgs reference;
    Params121 p = start;
    for (int epoch = 1; epoch <= 8; ++epoch) {
        SCOPED_TRACE(epoch);
        double largest = 0;
        // Each engine epoch is read back and replayed by the reference from the previous
        // parameters.
        ASSERT_TRUE(TrainEpoch(net, rows, TAlgorithm::Lbfgs, state, errors, largest));
        const Params121 next = paramsOf(net);
        reference.epoch(p, next, rows);
        p = next;
    }
    // More than three stored pairs means the two-loop recursion ran with real memory, not just
    // steepest descent.
    EXPECT_GT(std::get<TLbfgsState>(state.Optimizer).Pairs(), 3) << "the memory is exercised";
    EXPECT_LT(error121(p, rows), error121(start, rows) / 2);
}

}  // namespace
