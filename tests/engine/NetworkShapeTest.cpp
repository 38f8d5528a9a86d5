/*
 * Tests the helpers that set up a new network: ScaledWeightRange picks a symmetric weight limit
 * from an activation and a layer's fan-in and fan-out, MakeNetwork builds a network from a
 * TNetworkShape and a seed, and ScaleWeightRanges rewrites the ranges recorded in an existing
 * network. The tests check both the bounds stored in each layer's Params and the weights actually
 * drawn from them, because Randomize later draws again from those stored bounds. The last test
 * covers the round trip between input-scaling names and values and how a new network's
 * StandardizedInputs flag follows the chosen scaling.
 */
#include "engine/NetworkShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/Network.h"

namespace {

// One expected result: the range must be exactly [-limit, limit] for a layer with fanIn inputs and
// fanOut neurons.
struct LimitCase {
    TActivation activation;
    int fanIn, fanOut;
    double limit;
};

// Relu layers take He's limit, from the fan-in alone; every other function
// Glorot's, from both fans.
const LimitCase kLimits[] = {
    {TActivation::Tanh, 4, 2, 1.0},
    {TActivation::Tanh, 100, 50, 0.2},
    {TActivation::Logistic, 1, 1, std::sqrt(3.0)},
    {TActivation::Sine, 30, 30, 0.31622776601683794},
    {TActivation::Linear, 64, 1, std::sqrt(6.0 / 65)},
    {TActivation::SaturatingLinear, 2, 4, 1.0},
    {TActivation::SymmetricSaturatingLinear, 2, 4, 1.0},
    {TActivation::Softmax, 16, 3, std::sqrt(6.0 / 19)},
    {TActivation::PositiveLinear, 6, 100, 1.0},
    {TActivation::PositiveLinear, 2048, 1024, std::sqrt(6.0 / 2048)},
};

// Tanh 4-2 gives sqrt(6/(4+2)) = 1. PositiveLinear 6-100 also gives sqrt(6/6) = 1, because its
// fan-out of 100 is ignored.
TEST(NetworkShape, ScaledWeightRangeIsGlorotsOrForReluHesLimit)
{
    for (const LimitCase& c : kLimits) {
        // The trace names the activation and both fans, so a failing row can be told apart from
        // the others in the loop.
        SCOPED_TRACE(std::string(ActivationShortName(c.activation)) + " " + std::to_string(c.fanIn) + "-"
                     + std::to_string(c.fanOut));
        const TWeightRange range = ScaledWeightRange(c.activation, c.fanIn, c.fanOut);
        EXPECT_DOUBLE_EQ(range.To, c.limit);
        // This is exact equality: From must be precisely the negation of To, not merely close to
        // it.
        EXPECT_EQ(range.From, -range.To);
    }
}

// Each layer draws its weights from its own scaled range and records it, so
// that Randomize draws from it again; the biases stay zero.
TEST(NetworkShape, ANewNetworkDrawsEachLayerFromItsScaledRangeAndRecordsIt)
{
    TNetworkShape shape;
    shape.Sizes = {200, 50, 3};
    shape.Hidden = TActivation::PositiveLinear;
    shape.Output = TActivation::Softmax;
    const auto net = MakeNetwork(shape, 7u);
    // Layer 1 has 200 inputs and PositiveLinear, so its limit depends on the fan-in alone. Layer 2
    // is Softmax with 50 inputs and 3 neurons, so its limit is sqrt(6/(50+3)).
    const double limits[] = {std::sqrt(6.0 / 200), std::sqrt(6.0 / 53)};
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(k);
        const TLayer& layer = net->Layer(k);
        // The recorded bound must be the very double that ScaledWeightRange computes, so an exact
        // compare is used.
        EXPECT_EQ(layer.Params.WeightTo, limits[k - 1]);
        EXPECT_EQ(layer.Params.WeightFrom, -limits[k - 1]);
        double largest = 0;
        for (double w : layer.Weights)
            largest = std::max(largest, std::fabs(w));
        EXPECT_LE(largest, limits[k - 1]);
        // Layer 1 has 10000 weights and layer 2 has 150, drawn with seed 7. A largest magnitude
        // above 90% of the limit shows that the draws filled the whole range rather than a
        // narrower one.
        EXPECT_GT(largest, 0.9 * limits[k - 1]);
        for (double b : layer.Bias)
            EXPECT_EQ(b, 0);
    }
}

TEST(NetworkShape, AGivenWeightRangeIsEveryLayersAsBefore)
{
    TNetworkShape shape;
    shape.Sizes = {300, 40, 1};
    // With ScaledWeights off, the given From and To go unchanged to every layer, whatever its
    // activation or fans.
    shape.ScaledWeights = false;
    shape.WeightFrom = -2;
    shape.WeightTo = 0.5;
    const auto net = MakeNetwork(shape, 1u);
    for (const auto& layer : net->Layers) {
        EXPECT_EQ(layer->Params.WeightFrom, -2);
        EXPECT_EQ(layer->Params.WeightTo, 0.5);
        // A minimum below -1.5 shows the draws reach the low end of the asymmetric [-2, 0.5],
        // which no scaled symmetric range would allow.
        EXPECT_LT(*std::min_element(layer->Weights.begin(), layer->Weights.end()), -1.5);
    }
}

TEST(NetworkShape, ScaleWeightRangesSetsEveryLayersRecordForRandomize)
{
    TNeuroNet net(10);
    TLayerParams params;
    SetActivation(params, TActivation::PositiveLinear);
    net.AddLayer(20, params);
    SetActivation(params, TActivation::Tanh);
    net.AddLayer(5, params);
    // Layer 1 (10 inputs, PositiveLinear) gets sqrt(6/10) from its fan-in alone. Layer 2 (20
    // inputs, 5 neurons, Tanh) gets sqrt(6/(20+5)).
    ScaleWeightRanges(net);
    EXPECT_EQ(net.Layer(1).Params.WeightTo, std::sqrt(6.0 / 10));
    EXPECT_EQ(net.Layer(2).Params.WeightTo, std::sqrt(6.0 / 25));
    EXPECT_EQ(net.Layer(2).Params.WeightFrom, -std::sqrt(6.0 / 25));
    TRandomGenerator generator(3);
    // Randomize must draw from the bounds that ScaleWeightRanges stored, so every new weight of
    // layer 2 stays within them.
    net.Randomize(generator);
    for (double w : net.Layer(2).Weights)
        EXPECT_LE(std::fabs(w), std::sqrt(6.0 / 25));
}

TEST(NetworkShape, InputScalingIsStandardOrRangeAndNewNetworksTakeTheDefault)
{
    EXPECT_EQ(InputScalingFromName("standard"), TInputScaling::Standard);
    EXPECT_EQ(InputScalingFromName("range"), TInputScaling::Range);
    // Names are matched exactly and case-sensitively, so a capitalised name and the empty string
    // are both refused.
    EXPECT_EQ(InputScalingFromName("Standard"), std::nullopt);
    EXPECT_EQ(InputScalingFromName(""), std::nullopt);
    for (TInputScaling scaling : {TInputScaling::Standard, TInputScaling::Range})
        EXPECT_EQ(InputScalingFromName(InputScalingName(scaling)), scaling);

    TNetworkShape shape;
    shape.Sizes = {2, 1};
    // When InputScaling is left unset, kDefaultInputScaling decides, whichever value it holds;
    // StandardizedInputs is true only for Standard.
    EXPECT_EQ(MakeNetwork(shape, 1u)->StandardizedInputs, kDefaultInputScaling == TInputScaling::Standard);
    shape.InputScaling = TInputScaling::Standard;
    EXPECT_TRUE(MakeNetwork(shape, 1u)->StandardizedInputs);
    shape.InputScaling = TInputScaling::Range;
    EXPECT_FALSE(MakeNetwork(shape, 1u)->StandardizedInputs);
}

}  // namespace
