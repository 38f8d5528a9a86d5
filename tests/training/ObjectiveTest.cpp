/*
 * Tests the weight-decay penalty, first in the batch objective alone and then in whole training
 * runs. A shared fixture builds a seeded random network with 150 rows and sets its data ranges.
 * The first test runs a plain and a decayed TBatchObjective over one engine and compares them: the
 * curvature vector, the loss difference, the gradient against central differences, and the
 * Jacobian pass's statistics. The second test trains thirty epochs per algorithm with and without
 * decay. Each epoch's reported errors must match an undecayed pass taken at the weights before
 * that epoch, and the final sums of squared weights are then compared.
 */
#include "training/Objective.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/Parameters.h"
#include "engine/ThreadTestParts.h"
#include "training/TrainingRun.h"

namespace {

// The network and the rows built from it by decayFixture; the rows take their shapes from the
// network, so the network must be built first.
struct DecayFixture {
    TNeuroNet net;
    TDatasetRows rows;
};

DecayFixture decayFixture(const std::vector<int>& codes)
{
    // A fixed seed makes every call give the same network and rows, so the runs with and without
    // decay in the second test start from identical weights.
    std::mt19937_64 generator(5);
    // The rows are drawn from the same generator after the network, so both depend on the seed
    // alone.
    DecayFixture f{RandomNet({3, 5, 2}, codes, 0.9, generator), {}};
    f.rows = RandomRows(f.net, 150, 2, generator);
    f.net.BeginTraining();
    SetRangesFromData(f.net, f.rows);
    return f;
}

// A tanh network fitting squares and a softmax classifier: the penalty sits
// on top of either loss the same way, on the weights alone.
TEST(Objective, WeightDecayAddsHalfItsSquaredWeightsToTheLossAndItsSlopeToTheGradient)
{
    struct Case {
        const char* what;
        std::vector<int> codes;
        double lambda;
    };
    for (const Case& c : {Case{"squared error", {2, 0}, 0.7}, Case{"cross-entropy", {2, 7}, 3},
                          Case{"tiny decay", {2, 0}, 1e-4}}) {
        SCOPED_TRACE(c.what);
        DecayFixture f = decayFixture(c.codes);
        TBatchEngine engine(f.net, f.rows);
        // One entry per parameter: lambda for each weight and 0 for each bias, as the loop below
        // checks. Passing it to the objective is what adds the penalty.
        const std::vector<double> curvature = WeightDecayCurvature(f.net, c.lambda);
        TBatchObjective plain(engine), decayed(engine, {}, curvature);
        const std::vector<double> theta = Parameters(f.net);

        // Sum only the weight slots, [WeightOffset, BiasOffset) of each layer, in long double. The
        // flags mark those slots so biases can be told apart later.
        long double squares = 0;
        std::vector<bool> weight(theta.size(), false);
        for (int k = 1; k <= f.net.LayerCount(); ++k)
            for (std::size_t n = WeightOffset(f.net, k); n < BiasOffset(f.net, k); ++n) {
                weight[n] = true;
                squares += (long double)theta[n] * theta[n];
            }
        for (std::size_t n = 0; n < theta.size(); ++n)
            ASSERT_EQ(curvature[n], weight[n] ? c.lambda : 0.0) << "parameter " << n;

        double plainLoss = 0, decayedLoss = 0;
        ASSERT_TRUE(plain.Evaluate(theta, plainLoss));
        ASSERT_TRUE(decayed.Evaluate(theta, decayedLoss));
        // The penalty is lambda/2 times the sum of squares; for example, lambda 0.7 over squares
        // summing to 10 adds 3.5. The tolerance is relative to the loss, so even the 1e-4 decay
        // must show.
        const double penalty = double(c.lambda * squares / 2);
        EXPECT_NEAR(decayedLoss - plainLoss, penalty, 1e-12 * (decayedLoss + penalty));

        std::vector<double> plainGradient(theta.size()), gradient(theta.size());
        TPassStatistics plainStatistics, statistics;
        ASSERT_TRUE(plain.EvaluateWithGradient(theta, plainGradient, plainStatistics));
        ASSERT_TRUE(decayed.EvaluateWithGradient(theta, gradient, statistics));
        // The gradient pass's Loss includes the penalty and must equal Evaluate's bit for bit.
        EXPECT_EQ(statistics.Loss, decayedLoss);
        // What the run reports is the data's error alone.
        EXPECT_EQ(statistics.SquaredError, plainStatistics.SquaredError);
        EXPECT_EQ(statistics.MaxRelativeError, plainStatistics.MaxRelativeError);

        // The largest gradient magnitude scales the finite-difference tolerance, so one bound
        // suits both losses and all three lambdas.
        double scale = 0;
        for (double g : gradient)
            scale = std::max(scale, std::fabs(g));
        for (std::size_t n = 0; n < theta.size(); ++n) {
            // The penalty's slope, lambda times the weight, touches weights only, so each bias's
            // gradient must equal the plain one exactly.
            if (!weight[n]) {
                EXPECT_EQ(gradient[n], plainGradient[n]) << "bias " << n;
            }
            // Central difference (f(theta+h) - f(theta-h)) / 2h on the decayed loss, checked for
            // every parameter, weights and biases alike.
            const double h = 1e-5;
            std::vector<double> up = theta, down = theta;
            up[n] += h;
            down[n] -= h;
            double above = 0, below = 0;
            ASSERT_TRUE(decayed.Evaluate(up, above));
            ASSERT_TRUE(decayed.Evaluate(down, below));
            EXPECT_NEAR(gradient[n], (above - below) / (2 * h), 1e-6 * scale) << "parameter " << n;
        }

        // The Jacobian's rows are discarded; only the statistics it fills are compared.
        const auto ignore = [](const double*, std::size_t, int, const double*) {};
        TPassStatistics jacobianStatistics, plainJacobianStatistics;
        ASSERT_TRUE(decayed.Jacobian(theta, kBlockPatterns, ignore, jacobianStatistics));
        ASSERT_TRUE(plain.Jacobian(theta, kBlockPatterns, ignore, plainJacobianStatistics));
        // The loss is only near here, since the Jacobian pass may sum in an order of its own. Its
        // SquaredError must still match the plain Jacobian's exactly.
        EXPECT_NEAR(jacobianStatistics.Loss, decayedLoss, 1e-12 * decayedLoss);
        EXPECT_EQ(jacobianStatistics.SquaredError, plainJacobianStatistics.SquaredError);
    }
}

// Sums the squares of each layer's Weights from layer 1 to LayerCount. It shows how far the decay
// shrank the trained network.
double sumOfSquaredWeights(const TNeuroNet& net)
{
    double sum = 0;
    for (int k = 1; k <= net.LayerCount(); ++k)
        for (double w : net.Layer(k).Weights)
            sum += w * w;
    return sum;
}

// Noise to fit: without decay the weights grow to chase it, with a large
// decay every algorithm ends with far smaller ones. Each epoch still reports
// the data's errors at the weights it measured, the penalty left out.
TEST(Objective, ALargeWeightDecayShrinksTheWeightsAndTheRunReportsTheDatasErrors)
{
    for (TAlgorithm algorithm : {TAlgorithm::Resilient, TAlgorithm::LevenbergMarquardt, TAlgorithm::Lbfgs}) {
        SCOPED_TRACE(AlgorithmName(algorithm));
        double squares[2] = {};
        // Index 0 trains without decay and index 1 with lambda 20. Both start from the same seeded
        // fixture.
        const double decays[2] = {0, 20};
        for (int d = 0; d < 2; ++d) {
            DecayFixture f = decayFixture({2, 0});
            TTrainingSettings settings(algorithm);
            settings.WeightDecay = decays[d];
            TEpochState state = MakeEpochState(f.net, f.rows, settings);
            // An engine without the penalty, giving the data's own error at the weights held
            // before each epoch.
            TBatchEngine plain(f.net, f.rows);
            TMatrix errors(2, f.rows.PatternCount());
            for (int epoch = 1; epoch <= 30; ++epoch) {
                const std::vector<double> before = Parameters(f.net);
                std::vector<double> gradient(before.size());
                TPassStatistics data;
                // Each algorithm's pass, which sums its squares in an order of its own.
                if (algorithm == TAlgorithm::LevenbergMarquardt)
                    ASSERT_TRUE(plain.Jacobian(before, kBlockPatterns,
                                               [](const double*, std::size_t, int, const double*) {}, data));
                else
                    ASSERT_TRUE(plain.Gradient(before, {}, gradient, data));
                // TrainEpoch must report exactly the data error of the weights it started from, so
                // the penalty never reaches SquaredError or the maximum relative error.
                double epochMax = 0;
                ASSERT_TRUE(TrainEpoch(f.net, f.rows, algorithm, state, errors, epochMax));
                ASSERT_EQ(state.SquaredError, data.SquaredError) << "epoch " << epoch;
                ASSERT_EQ(epochMax, data.MaxRelativeError) << "epoch " << epoch;
            }
            squares[d] = sumOfSquaredWeights(f.net);
        }
        // Decay must cut the summed squares below a quarter; for example, 40 without decay allows
        // less than 10 with it.
        EXPECT_LT(squares[1], 0.25 * squares[0]) << "with decay " << squares[1] << ", without " << squares[0];
    }
}

}  // namespace
