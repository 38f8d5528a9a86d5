#include "training/FitMeasures.h"

#include <gtest/gtest.h>

#include <cmath>

#include "training/SmallNets.h"

namespace {

// A 1-1 linear net: output w x + b before any output scaling.
TNeuroNet linear(double w, double b)
{
    TNeuroNet net(1);
    TLayerParams zeros;
    zeros.WeightInit = zeros.BiasInit = 1;
    net.AddLayer(1, zeros);
    net.Layer(1).Weights[0] = w;
    net.Layer(1).Bias[0] = b;
    net.BeginTraining();
    return net;
}

TEST(FitMeasures, MeanSquaredErrorIsInTheUsersUnits)
{
    // Output range (0, 18): a raw output r means 10 (r + 0.9). Raw outputs
    // 0.1 and 0.3 give 10 and 12 against targets 11 and 15.
    TNeuroNet net = linear(0.1, 0.2);
    net.OutputRanges[0] = {0, 18};
    const TDatasetRows rows = rowsOf({-1, 1}, {11, 15});
    EXPECT_NEAR(MeanSquaredError(net, rows), (1.0 + 9.0) / 2, 1e-12);
    // The internal error is the same difference in the last layer's scale.
    EXPECT_NEAR(double(InternalSquaredError(net, rows)), (0.01 + 0.09), 1e-15);
    EXPECT_FALSE(net.Evaluated);
    EXPECT_TRUE(std::isnan(MeanSquaredError(net, rowsOf({}, {}))));
}

TEST(FitMeasures, AnOverflowingNetworkHasAnInfiniteError)
{
    TNeuroNet net = linear(1e300, 0);
    net.AddLayer(1, TLayerParams{});
    net.Layer(2).Weights[0] = 1e300;
    net.BeginTraining();
    const TDatasetRows rows = rowsOf({1}, {1});
    EXPECT_EQ(MeanSquaredError(net, rows), HUGE_VAL);
    EXPECT_EQ(InternalSquaredError(net, rows), HUGE_VALL);
    EXPECT_TRUE(std::isnan(CorrelationR(net, rows)));
}

TEST(FitMeasures, CorrelationOfOutputsAndTargets)
{
    struct Case {
        const char* what;
        double w, b;
        std::vector<double> targets;
        double r;
    };
    // Outputs 2x + 1 at x = 0, 1, 2, 3: 1, 3, 5, 7.
    const Case cases[] = {
        {"targets an affine image", 2, 1, {10, 20, 30, 40}, 1},
        {"reversed", 2, 1, {4, 3, 2, 1}, -1},
        // Centred outputs -3 -1 1 3 and targets -1.5 -0.5 2.5 -0.5:
        // sum of products 6, squares 20 and 9, R = 6 / sqrt(180).
        {"a hand-worked case", 2, 1, {1, 2, 5, 2}, 6 / std::sqrt(180.0)},
        {"a constant output", 0, 1, {1, 2, 5, 2}, std::nan("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TNeuroNet net = linear(c.w, c.b);
        const double r = CorrelationR(net, rowsOf({0, 1, 2, 3}, c.targets));
        if (std::isnan(c.r))
            EXPECT_TRUE(std::isnan(r));
        else
            EXPECT_NEAR(r, c.r, 1e-15);
    }
}

TEST(FitMeasures, CorrelationPoolsEveryOutput)
{
    // Two outputs, each perfectly correlated on its own but with opposite
    // offsets: pooled, the pairs no longer lie on one line.
    TNeuroNet net(1);
    TLayerParams zeros;
    zeros.WeightInit = zeros.BiasInit = 1;
    net.AddLayer(2, zeros);
    net.Layer(1).Weights = {1, 1};
    net.BeginTraining();
    TDatasetRows rows;
    rows.Header.PatternCount = 2;
    rows.Header.InputCount = 1;
    rows.Header.OutputCount = 2;
    rows.Values = {0, 0, 10, 1, 1, 11};  // outputs (0, 0) and (1, 1)
    // Pairs (0,0) (0,10) (1,1) (1,11): centred outputs -.5 -.5 .5 .5,
    // targets -5.5 4.5 -4.5 5.5: R = 1 / sqrt(1 * 101).
    EXPECT_NEAR(CorrelationR(net, rows), 1 / std::sqrt(101.0), 1e-15);
}

}  // namespace

namespace {

// The unexplained variance is the error as a share of the targets' spread
// about their mean, each output about its own mean.
TEST(FitMeasures, UnexplainedVarianceIsTheErrorAsAShareOfTheTargetsSpread)
{
    TDatasetRows two;
    two.Header.PatternCount = 2;
    two.Header.InputCount = 1;
    two.Header.OutputCount = 2;
    two.Values = {0, 1, 10, 0, 3, 30};  // targets (1, 10) and (3, 30)
    EXPECT_DOUBLE_EQ(TargetVariance(two), (1.0 + 1.0 + 100.0 + 100.0) / 4);
    EXPECT_DOUBLE_EQ(UnexplainedPercent(0, 50.5), 0);
    EXPECT_DOUBLE_EQ(UnexplainedPercent(50.5, 50.5), 100);
    EXPECT_TRUE(std::isnan(UnexplainedPercent(1, 0)));
    EXPECT_TRUE(std::isnan(TargetVariance(TDatasetRows{})));
}

}  // namespace
