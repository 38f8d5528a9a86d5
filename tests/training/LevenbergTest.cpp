#include "training/Levenberg.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "training/SmallNets.h"
#include "training/FitMeasures.h"
#include "training/TrainingRun.h"
#include "training/WeightBound.h"

namespace {

// The weights of the 1-2-1 network among its parameters; the rest are biases.
constexpr bool kWeight121[7] = {true, true, false, false, true, true, false};

// Half the squared error plus the weight decay's half of lambda times the squared weights.
long double penalisedLoss(const Params121& p, const TDatasetRows& rows, long double lambda)
{
    long double squares = 0;
    for (int n = 0; n < 7; ++n)
        if (kWeight121[n])
            squares += p[n] * p[n];
    return error121(p, rows) / 2 + lambda * squares / 2;
}

// (J^T J + mu I + lambda W) d = J^T e - lambda W p, W picking the weights, by
// Gaussian elimination with partial pivoting.
Params121 solveNormalEquations(const TDatasetRows& rows, const Params121& p, long double mu, long double lambda = 0)
{
    long double a[7][8] = {};
    for (int q = 0; q < rows.PatternCount(); ++q) {
        const Hand121 h = hand121(p, rows.Inputs(q)[0]);
        const long double e = rows.Targets(q)[0] - h.y;
        for (int r = 0; r < 7; ++r) {
            for (int c = 0; c < 7; ++c)
                a[r][c] += h.dy[r] * h.dy[c];
            a[r][7] += h.dy[r] * e;
        }
    }
    for (int r = 0; r < 7; ++r) {
        a[r][r] += mu + (kWeight121[r] ? lambda : 0);
        a[r][7] -= kWeight121[r] ? lambda * p[r] : 0;
    }
    for (int k = 0; k < 7; ++k) {
        int pivot = k;
        for (int r = k + 1; r < 7; ++r)
            if (std::fabs(a[r][k]) > std::fabs(a[pivot][k]))
                pivot = r;
        for (int c = 0; c < 8; ++c)
            std::swap(a[k][c], a[pivot][c]);
        for (int r = k + 1; r < 7; ++r) {
            const long double f = a[r][k] / a[k][k];
            for (int c = k; c < 8; ++c)
                a[r][c] -= f * a[k][c];
        }
    }
    Params121 d;
    for (int r = 6; r >= 0; --r) {
        long double s = a[r][7];
        for (int c = r + 1; c < 7; ++c)
            s -= a[r][c] * d[c];
        d[r] = s / a[r][r];
    }
    return d;
}

// One epoch as the method reads: try the damped step, keep it when the
// error falls, otherwise raise the damping and try again.
void referenceEpoch(Params121& p, long double& mu, const TDatasetRows& rows, long double lambda = 0)
{
    const long double error = penalisedLoss(p, rows, lambda);
    for (;;) {
        const Params121 d = solveNormalEquations(rows, p, mu, lambda);
        Params121 trial = p;
        for (int n = 0; n < 7; ++n)
            trial[n] = double(trial[n] + d[n]);
        if (penalisedLoss(trial, rows, lambda) < error) {
            p = trial;
            mu *= 0.1L;
            return;
        }
        mu *= 10;
    }
}

TEST(Levenberg, StepsAreThoseOfTheHandSolvedNormalEquations)
{
    const TDatasetRows rows = rowsOf({-1, -0.5, 0, 0.5, 1}, {-0.3, 0.4, 0.5, 0.1, -0.6});
    struct Case {
        const char* what;
        double initialDamping;
        double tolerance;  // relative; a tiny damping leaves equations whose condition costs digits in double
        double weightDecay = 0;
    };
    // A large damping first fails to lower the error only when the step is
    // poor; a tiny one with a bad start forces retries. Weight decay adds its
    // curvature and slope to the equations and its penalty to the error the
    // steps are judged by.
    for (const Case& c : {Case{"usual damping", 0.001, 1e-9}, Case{"tiny damping", 1e-9, 1e-5},
                          Case{"large damping", 5, 1e-9}, Case{"weight decay", 0.001, 1e-9, 0.3},
                          Case{"weight decay, large damping", 5, 1e-9, 0.3}}) {
        SCOPED_TRACE(c.what);
        const Params121 start = {1.5, -2, 0.3, 0.8, 0.7, -0.9, 0.2};
        TNeuroNet net = net121(start);
        net.BeginTraining();
        TTrainingSettings settings(TAlgorithm::LevenbergMarquardt);
        settings.Levenberg.InitialDamping = c.initialDamping;
        settings.WeightDecay = c.weightDecay;
        // The reference takes steps of any length: decay pulls the output
        // weights towards 0, where the hidden biases it leaves free take long ones.
        settings.Levenberg.MaxStep = 1e6;
        TEpochState state = MakeEpochState(net, rows, settings);
        TMatrix errors(1, rows.PatternCount());
        Params121 expected = start;
        long double mu = c.initialDamping;
        for (int epoch = 1; epoch <= 6; ++epoch) {
            SCOPED_TRACE(epoch);
            double epochMax = 0;
            ASSERT_TRUE(TrainEpoch(net, rows, TAlgorithm::LevenbergMarquardt, state, errors, epochMax));
            referenceEpoch(expected, mu, rows, c.weightDecay);
            const Params121 got = paramsOf(net);
            for (int n = 0; n < 7; ++n)
                ASSERT_NEAR(double(got[n]), double(expected[n]), c.tolerance * (1 + std::fabs(double(expected[n]))))
                    << "parameter " << n;
            EXPECT_NEAR(std::get<TLevenbergState>(state.Optimizer).Damping(), double(mu), 1e-9 * double(mu));
        }
    }
}

TEST(Levenberg, AStepThatDoesNotLowerTheErrorIsTakenBack)
{
    // A linear net that fits its data exactly: no step can lower an error of
    // 0, so every attempt is rejected up to the largest damping.
    TNeuroNet net(1);
    TLayerParams zeros;
    zeros.WeightInit = zeros.BiasInit = 1;
    net.AddLayer(1, zeros);
    net.Layer(1).Weights[0] = 0.5;
    net.Layer(1).Bias[0] = 0.25;
    net.BeginTraining();
    const TDatasetRows rows = rowsOf({-1, 0, 1}, {-0.25, 0.25, 0.75});
    TEpochState state = MakeEpochState(net, rows, TTrainingSettings(TAlgorithm::LevenbergMarquardt));
    TMatrix errors(1, 3);
    double epochMax = 0;
    ASSERT_TRUE(TrainEpoch(net, rows, TAlgorithm::LevenbergMarquardt, state, errors, epochMax));
    EXPECT_EQ(net.Layer(1).Weights[0], 0.5);
    EXPECT_EQ(net.Layer(1).Bias[0], 0.25);
    EXPECT_EQ(std::get<TLevenbergState>(state.Optimizer).Damping(), kMaxDamping);
}

// Eight copies of one input into a logistic neuron whose slope is small:
// the first, nearly undamped step is long enough that its trial weights, held
// at the bound, overflow the exponential. That trial is rejected like any
// other; the run goes on from the last accepted weights, and ends where no
// damping finds a lower error.
TEST(Levenberg, ATrialThatOverflowsIsRejectedAndARunThatCannotImproveEnds)
{
    const int n = 8;
    TNeuroNet net(n);
    TLayerParams logistic;
    logistic.WeightInit = logistic.BiasInit = 1;
    SetActivation(logistic, TActivation::Logistic);
    net.AddLayer(1, logistic);
    for (double& w : net.Layer(1).Weights)
        w = 12.0 / n;
    TDatasetRows rows;
    rows.Header.PatternCount = 2;
    rows.Header.InputCount = n;
    rows.Header.OutputCount = 1;
    for (const auto& [x, t] : {std::pair{-1.0, 0.6}, std::pair{1.0, 0.4}}) {
        rows.Values.insert(rows.Values.end(), n, x);
        rows.Values.push_back(t);
    }
    net.BeginTraining();
    SetRangesFromData(net, rows);
    // Targets the logistic unit cannot reach, as on the symmetric scale.
    net.SymmetricTargets = true;
    const double before = MeanSquaredError(net, rows);
    TTrainingSettings settings(TAlgorithm::LevenbergMarquardt, 100, 0, 50);
    settings.Levenberg.InitialDamping = kMinDamping;
    TMatrix errors;
    TTrainingRun run(net, rows, errors, settings);
    int stopState = 0;
    ASSERT_NO_THROW(run.Run(stopState, {}, {}));
    EXPECT_LT(MeanSquaredError(net, rows), before);
    for (double w : net.Layer(1).Weights)
        EXPECT_LT(std::fabs(w), kWeightBound);
    EXPECT_EQ(stopState, kNoProgress);
    EXPECT_LT(run.Iterations(), 100);
    EXPECT_EQ(OutcomeText(stopState), "No progress: no step the algorithm tries lowers the error");
}

// A softmax layer over two inputs (multinomial logistic regression) trained
// on three overlapping classes: each epoch is the damped Gauss-Newton step of
// the cross-entropy, (sum J^T (diag(p) - p p^T) J + mu I) d = sum J^T (t - p),
// written out here from the model's formula, and the cross-entropy falls.
struct SoftmaxCase {
    std::vector<std::array<double, 2>> x;
    std::vector<int> label;
};

// Parameters in the engine's order: the 3 x 2 weights row by row, then the biases.
long double crossEntropy(const SoftmaxCase& data, const std::array<long double, 9>& w,
                         std::vector<std::array<long double, 3>>* probabilities = nullptr)
{
    long double loss = 0;
    for (std::size_t q = 0; q < data.x.size(); ++q) {
        std::array<long double, 3> z{}, p{};
        long double total = 0;
        for (int i = 0; i < 3; ++i) {
            z[std::size_t(i)] = w[std::size_t(2 * i)] * data.x[q][0] + w[std::size_t(2 * i + 1)] * data.x[q][1]
                                + w[std::size_t(6 + i)];
            total += std::exp(z[std::size_t(i)]);
        }
        for (int i = 0; i < 3; ++i)
            p[std::size_t(i)] = std::exp(z[std::size_t(i)]) / total;
        loss -= std::log(p[std::size_t(data.label[q])]);
        if (probabilities)
            probabilities->push_back(p);
    }
    return loss;
}

std::array<long double, 9> softmaxStep(const SoftmaxCase& data, const std::array<long double, 9>& w, long double mu)
{
    std::vector<std::array<long double, 3>> probabilities;
    crossEntropy(data, w, &probabilities);
    long double a[9][10] = {};
    for (std::size_t q = 0; q < data.x.size(); ++q) {
        const std::array<long double, 3>& p = probabilities[q];
        // J: d z_i / d w_n.
        long double j[3][9] = {};
        for (int i = 0; i < 3; ++i) {
            j[i][2 * i] = data.x[q][0];
            j[i][2 * i + 1] = data.x[q][1];
            j[i][6 + i] = 1;
        }
        for (int r = 0; r < 9; ++r) {
            for (int c = 0; c < 9; ++c)
                for (int u = 0; u < 3; ++u)
                    for (int v = 0; v < 3; ++v)
                        a[r][c] += j[u][r] * ((u == v ? p[std::size_t(u)] : 0) - p[std::size_t(u)] * p[std::size_t(v)]) * j[v][c];
            for (int u = 0; u < 3; ++u)
                a[r][9] += j[u][r] * ((data.label[q] == u ? 1 : 0) - p[std::size_t(u)]);
        }
    }
    for (int r = 0; r < 9; ++r)
        a[r][r] += mu;
    for (int k = 0; k < 9; ++k)
        for (int r = k + 1; r < 9; ++r) {
            const long double f = a[r][k] / a[k][k];
            for (int c = k; c < 10; ++c)
                a[r][c] -= f * a[k][c];
        }
    std::array<long double, 9> d{};
    for (int r = 8; r >= 0; --r) {
        long double s = a[r][9];
        for (int c = r + 1; c < 9; ++c)
            s -= a[r][c] * d[std::size_t(c)];
        d[std::size_t(r)] = s / a[r][r];
    }
    return d;
}

TEST(Levenberg, ASoftmaxClassifierTakesTheHandSolvedCrossEntropySteps)
{
    SoftmaxCase data;
    for (int q = 0; q < 30; ++q) {
        const int label = q % 3;
        const double spread = double((q * 7) % 11) / 11 - 0.5;
        data.x.push_back({label == 1 ? 1 + spread : spread, label == 2 ? 1 - spread : 0.5 * spread});
        data.label.push_back(q % 10 == 9 ? (label + 1) % 3 : label);
    }
    TDatasetRows rows;
    rows.Header.PatternCount = 30;
    rows.Header.InputCount = 2;
    rows.Header.OutputCount = 3;
    for (int q = 0; q < 30; ++q)
        rows.Values.insert(rows.Values.end(), {data.x[std::size_t(q)][0], data.x[std::size_t(q)][1],
                                               double(data.label[std::size_t(q)] == 0), double(data.label[std::size_t(q)] == 1),
                                               double(data.label[std::size_t(q)] == 2)});
    TNeuroNet net(2);
    TLayerParams softmax;
    softmax.WeightInit = softmax.BiasInit = 1;
    SetActivation(softmax, TActivation::Softmax);
    net.AddLayer(3, softmax);
    std::array<long double, 9> expected = {0.1, -0.2, 0.3, 0.05, -0.1, 0.2, 0.01, -0.02, 0.03};
    for (int n = 0; n < 6; ++n)
        net.Layer(1).Weights[std::size_t(n)] = double(expected[std::size_t(n)]);
    for (int i = 0; i < 3; ++i)
        net.Layer(1).Bias[std::size_t(i)] = double(expected[std::size_t(6 + i)]);
    net.BeginTraining();
    net.ResetRanges(2, 3);
    TEpochState state = MakeEpochState(net, rows, TTrainingSettings(TAlgorithm::LevenbergMarquardt));
    TMatrix errors(3, 30);
    long double mu = 0.001L;
    long double previous = crossEntropy(data, expected);
    for (int epoch = 1; epoch <= 6; ++epoch) {
        SCOPED_TRACE(epoch);
        double epochMax = 0;
        ASSERT_TRUE(TrainEpoch(net, rows, TAlgorithm::LevenbergMarquardt, state, errors, epochMax));
        for (;;) {
            const std::array<long double, 9> d = softmaxStep(data, expected, mu);
            std::array<long double, 9> trial = expected;
            for (std::size_t n = 0; n < 9; ++n)
                trial[n] = double(trial[n] + d[n]);
            if (crossEntropy(data, trial) < previous) {
                expected = trial;
                mu *= 0.1L;
                break;
            }
            mu *= 10;
        }
        const long double loss = crossEntropy(data, expected);
        EXPECT_LT(loss, previous);
        previous = loss;
        for (int n = 0; n < 9; ++n) {
            const double got = n < 6 ? net.Layer(1).Weights[std::size_t(n)] : net.Layer(1).Bias[std::size_t(n - 6)];
            // The damping falls tenfold per epoch; the later equations cost digits in double.
            ASSERT_NEAR(got, double(expected[std::size_t(n)]), 1e-7 * (1 + std::fabs(double(expected[std::size_t(n)]))))
                << "parameter " << n;
        }
        EXPECT_NEAR(std::get<TLevenbergState>(state.Optimizer).Damping(), double(mu), 1e-9 * double(mu));
    }
    EXPECT_LT(previous, 0.8L * 30 * std::log(3.0L));
}

TEST(Levenberg, RefusesANetworkTooLargeWithTheReason)
{
    struct Case {
        const char* what;
        int hidden, patterns;
        const char* reason;
    };
    // 1-h-1 has 3h + 1 weights and biases.
    const Case cases[] = {
        {"too many weights", 700, 10, "this network has 2101, more than the 2000"},
        {"too much work per epoch", 600, 10000, "too slow to be useful"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TNeuroNet net(1);
        net.AddLayer(c.hidden, TLayerParams{});
        net.AddLayer(1, TLayerParams{});
        net.BeginTraining();
        std::vector<double> x(std::size_t(c.patterns), 0.5);
        const TDatasetRows rows = rowsOf(x, x);
        try {
            TMatrix errors;
            TTrainingRun run(net, rows, errors, TTrainingSettings(TAlgorithm::LevenbergMarquardt));
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("Resilient Back Propagation"), std::string::npos) << e.what();
        }
    }
    TNeuroNet small = net121({});
    EXPECT_EQ(LevenbergRefusal(small, 100000), std::nullopt);
}

}  // namespace
