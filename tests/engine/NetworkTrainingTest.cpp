/*
 * Checks how a network trains, one pattern at a time. The tests check the arithmetic of the weight
 * corrections: a hand-worked single-neuron case, a numerical gradient, the momentum variant,
 * accumulation over patterns, algorithm codes that do nothing, and the BeginTraining/EndTraining
 * buffers. The helpers follow the order a training run uses. present sets the inputs, evaluates,
 * writes target-minus-output into the last layer's Deltas and back-propagates. ApplyCorrections
 * then moves the corrections into the weights. Each network is built under a fixed seed clock, so
 * two calls to smallNet give identical weights and their corrections can be compared exactly.
 */
#include "engine/Network.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/Errors.h"
#include "platform/Platform.h"

namespace {

// Only the activation comes from the code, through ActivationFromCode. Every other field keeps its
// default, so the initial weights depend on the seed clock in force when AddLayer runs.
TLayerParams randomParams(int activation)
{
    TLayerParams p;
    SetActivation(p, ActivationFromCode(activation));
    return p;
}

class Training : public ::testing::Test {
protected:
    // A fixed clock makes any layer added in a test reproducible. TearDown gives an empty function
    // back, so later tests see the platform's own clock again.
    void SetUp() override { platform::SetSeedClock([] { return 4242u; }); }
    void TearDown() override { platform::SetSeedClock({}); }
};

// A 2-3-2 net with a hyperbolic tangent hidden layer and a logistic output.
TNeuroNet smallNet()
{
    TNeuroNet net(2);
    // Each layer gets its own fixed seed, 42 and 99, so every smallNet call draws the same
    // weights. The clock stays at 99 until TearDown.
    platform::SetSeedClock([] { return 42u; });
    net.AddLayer(3, randomParams(2));
    platform::SetSeedClock([] { return 99u; });
    net.AddLayer(2, randomParams(1));
    return net;
}

// One pattern as the training run presents it: evaluate, write the output
// errors, back-propagate.
void present(TNeuroNet& net, const std::vector<double>& x, const std::vector<double>& t, TAlgorithm algorithm)
{
    // ASSERT_TRUE in this void helper only returns from present on failure. The test itself
    // continues.
    net.SetInputs(net.InputCount(), x.data());
    ASSERT_TRUE(net.Evaluate());
    for (int j = 0; j < net.OutputCount(); ++j)
        net.LastLayer().Deltas[j] = t[j] - net.Outputs[j];
    net.BackPropagate(algorithm);
}

double squaredError(TNeuroNet& net, const std::vector<double>& x, const std::vector<double>& t)
{
    net.SetInputs(net.InputCount(), x.data());
    net.Evaluate();
    double e = 0;
    for (int j = 0; j < net.OutputCount(); ++j)
        e += 0.5 * (t[j] - net.Outputs[j]) * (t[j] - net.Outputs[j]);
    return e;
}

std::vector<std::vector<double>> weightCorrections(const TNeuroNet& net)
{
    std::vector<std::vector<double>> all;
    for (const auto& layer : net.Layers) {
        // Weight then bias corrections for each layer, giving two vectors per layer. A 2-3-2 net
        // therefore yields four vectors to compare as a whole.
        all.push_back(layer->WeightCorrections);
        all.push_back(layer->BiasCorrections);
    }
    return all;
}

}  // namespace

TEST_F(Training, WorkedExampleWithLearningRateOneHalf)
{
    TLayerParams zero;
    // The test expects an output of 0 here. So the delta is 1 - 0 = 1, the weight correction is
    // 0.5 × 1 × input 1 = 0.5, and the bias correction is 0.5 × 1 = 0.5.
    zero.WeightInit = zero.BiasInit = 1;
    TNeuroNet net(1);
    net.AddLayer(1, zero);
    net.LearningRate = 0.5;
    net.BeginTraining();
    present(net, {1}, {1}, TAlgorithm::ErrorBackPropagation);
    EXPECT_EQ(net.LastLayer().Deltas[0], 1.0);
    EXPECT_EQ(net.LastLayer().WeightCorrections[0], 0.5);
    EXPECT_EQ(net.LastLayer().BiasCorrections[0], 0.5);
    net.ApplyCorrections();
    EXPECT_EQ(net.Layer(1).Weight(0, 0), 0.5);
    EXPECT_EQ(net.Layer(1).Bias[0], 0.5);
    // ApplyCorrections clears the corrections after adding them, which is why the second call
    // below leaves the weight at 0.5.
    EXPECT_EQ(net.LastLayer().WeightCorrections[0], 0.0);

    // A second update right after the first changes nothing.
    net.ApplyCorrections();
    EXPECT_EQ(net.Layer(1).Weight(0, 0), 0.5);
}

TEST_F(Training, CorrectionsFollowTheNumericalGradient)
{
    const std::vector<double> x = {0.3, -0.7};
    const std::vector<double> t = {0.2, 0.9};
    TNeuroNet net = smallNet();
    net.LearningRate = 1;
    net.BeginTraining();
    // LearningRate 1 makes each correction equal to minus dE/dw. Only weights are checked below,
    // not biases.
    present(net, x, t, TAlgorithm::ErrorBackPropagation);

    const double h = 1e-6;
    for (int k = 1; k <= net.LayerCount(); ++k) {
        TLayer& layer = net.Layer(k);
        for (std::size_t n = 0; n < layer.Weights.size(); ++n) {
            double saved = layer.Weights[n];
            layer.Weights[n] = saved + h;
            double up = squaredError(net, x, t);
            layer.Weights[n] = saved - h;
            double down = squaredError(net, x, t);
            layer.Weights[n] = saved;
            // This is the central difference, with error O(h²). squaredError re-evaluates the net,
            // but the corrections stored by present are not touched. The weight is restored before
            // the next one is perturbed.
            EXPECT_NEAR(layer.WeightCorrections[n], -(up - down) / (2 * h), 1e-8) << "layer " << k << " weight " << n;
        }
    }
}

TEST_F(Training, MomentumCodeDiffersOnlyAboveTheFirstLayer)
{
    const std::vector<double> x = {0.5, 0.25};
    const std::vector<double> t = {0.1, 0.8};

    // With no momentum, or with one layer, both codes agree.
    TNeuroNet plain = smallNet(), fast = smallNet();
    for (TNeuroNet* net : {&plain, &fast}) {
        net->LearningRate = 0.3;
        net->BeginTraining();
    }
    present(plain, x, t, TAlgorithm::ErrorBackPropagation);
    present(fast, x, t, TAlgorithm::FastBackPropagation);
    // Without momentum, the two codes must give bit-identical corrections in every layer.
    EXPECT_EQ(weightCorrections(plain), weightCorrections(fast));

    TNeuroNet one(2), oneFast(2);
    for (TNeuroNet* net : {&one, &oneFast}) {
        platform::SetSeedClock([] { return 5u; });
        net->AddLayer(2, randomParams(1));
        net->LearningRate = 0.3;
        net->Momentum = 0.9;
        net->BeginTraining();
    }
    present(one, x, t, TAlgorithm::ErrorBackPropagation);
    present(oneFast, x, t, TAlgorithm::FastBackPropagation);
    // A single layer has no lower layer to take deltas from, so momentum 0.9 changes nothing
    // there.
    EXPECT_EQ(weightCorrections(one), weightCorrections(oneFast));

    // With momentum, layer 2 adds Momentum times layer 1's deltas to its inputs.
    TNeuroNet momentum = smallNet();
    momentum.LearningRate = 0.3;
    momentum.Momentum = 0.5;
    momentum.BeginTraining();
    present(momentum, x, t, TAlgorithm::FastBackPropagation);
    // The first layer and the output biases match the plain net, which has the same seeds, pattern
    // and rate. Only the upper layer's weights take the momentum term.
    EXPECT_EQ(momentum.Layer(1).WeightCorrections, plain.Layer(1).WeightCorrections);
    EXPECT_EQ(momentum.Layer(2).BiasCorrections, plain.Layer(2).BiasCorrections);
    const TLayer& hidden = momentum.Layer(1);
    const TLayer& out = momentum.Layer(2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) {
            Extended step = 0.3L * out.Deltas[i];
            Extended a = 0.5L * hidden.Deltas[j] + hidden.Outputs[j];
            // Weights are stored row-major, with 3 inputs per output neuron, so index i*3+j. The
            // expected value is 0.3·δout[i]·(0.5·δhidden[j] + yhidden[j]), formed in Extended and
            // rounded once to double.
            EXPECT_EQ(out.WeightCorrections[i * 3 + j], static_cast<double>(step * a)) << i << "," << j;
        }
}

TEST_F(Training, CorrectionsAccumulateOverPatterns)
{
    TNeuroNet once = smallNet(), twice = smallNet();
    for (TNeuroNet* net : {&once, &twice}) {
        net->LearningRate = 0.25;
        net->BeginTraining();
    }
    present(once, {1, 0}, {0, 1}, TAlgorithm::ErrorBackPropagation);
    present(twice, {1, 0}, {0, 1}, TAlgorithm::ErrorBackPropagation);
    present(twice, {1, 0}, {0, 1}, TAlgorithm::ErrorBackPropagation);
    for (int k = 1; k <= 2; ++k)
        for (std::size_t n = 0; n < once.Layer(k).WeightCorrections.size(); ++n)
            EXPECT_DOUBLE_EQ(twice.Layer(k).WeightCorrections[n], 2 * once.Layer(k).WeightCorrections[n]);
}

TEST_F(Training, CodesOtherThanOneAndTwoAndZeroRateChangeNothing)
{
    TNeuroNet net = smallNet();
    net.LearningRate = 0.5;
    net.BeginTraining();
    auto before = weightCorrections(net);
    for (TAlgorithm algorithm : {static_cast<TAlgorithm>(0), TAlgorithm::Resilient}) {
        present(net, {1, 1}, {0, 0}, algorithm);
        EXPECT_EQ(weightCorrections(net), before);
        // An unhandled algorithm code leaves Deltas exactly as present wrote them: target 0 minus
        // the output.
        EXPECT_EQ(net.LastLayer().Deltas[0], 0 - net.Outputs[0]);  // still the caller's error
    }
    net.LearningRate = 0;
    present(net, {1, 1}, {0, 0}, TAlgorithm::ErrorBackPropagation);
    // With rate 0 every correction stays at the zeros BeginTraining wrote, so ApplyCorrections
    // leaves the weights as they were.
    EXPECT_EQ(weightCorrections(net), before);
    std::vector<double> weights = net.Layer(1).Weights;
    net.ApplyCorrections();
    EXPECT_EQ(net.Layer(1).Weights, weights);
}

TEST_F(Training, SaturatingOutputPassesTheErrorThrough)
{
    for (int code : {4, 5, 6}) {
        TNeuroNet net(1);
        net.AddLayer(2, randomParams(code));
        net.BeginTraining();
        net.LastLayer().Deltas = {0.75, -2.5};
        net.Evaluate();
        net.BackPropagate(TAlgorithm::ErrorBackPropagation);
        // For activation codes 4, 5 and 6, back-propagation leaves the output deltas exactly as
        // given, with no derivative factor applied.
        EXPECT_EQ(net.LastLayer().Deltas, (std::vector<double>{0.75, -2.5})) << code;
    }
}

TEST_F(Training, BeginAndEndTraining)
{
    TNeuroNet net = smallNet();
    net.InputRanges = {{0, 1}, {0, 2}};
    net.OutputRanges = {{0, 5}, {1, 3}};
    std::vector<double> weights = net.Layer(2).Weights;
    EXPECT_TRUE(net.BeginTraining());
    for (const TRange& r : net.InputRanges)
        EXPECT_FALSE(r.active());
    EXPECT_EQ(net.OutputRanges.size(), 2u);
    // Buffers are sized by the layer's weights: 2 neurons × 3 inputs = 6 zeroed corrections.
    EXPECT_EQ(net.Layer(2).WeightCorrections, std::vector<double>(6, 0.0));
    net.EndTraining();
    EXPECT_TRUE(net.Layer(2).Deltas.empty());
    EXPECT_EQ(net.Layer(2).Weights, weights);
    // Without the buffers the step does nothing rather than write out of bounds.
    net.BackPropagate(TAlgorithm::ErrorBackPropagation);
    net.ApplyCorrections();
    EXPECT_EQ(net.Layer(2).Weights, weights);
}

TEST_F(Training, DivergingCorrectionsRaiseOverflow)
{
    TNeuroNet net(1);
    TLayerParams p;
    p.WeightInit = p.BiasInit = 1;
    net.AddLayer(1, p);
    // With a 1e300 rate, a 1e10 delta and a 1e10 input, the correction is about 1e320. That is
    // past the largest double, near 1.8e308.
    net.LearningRate = 1e300;
    net.BeginTraining();
    net.SetInput(1, 1e10);
    net.Evaluate();
    net.LastLayer().Deltas[0] = 1e10;
    try {
        net.BackPropagate(TAlgorithm::ErrorBackPropagation);
        FAIL() << "no overflow";
    } catch (const FloatingPointError& e) {
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }
    // The flags are cleared, so a sound step afterwards raises nothing.
    net.LearningRate = 1;
    net.LastLayer().Deltas[0] = 1;
    // The rate and delta are now 1, so this step stays in range. It only passes if the earlier
    // overflow flags did not carry over.
    EXPECT_NO_THROW(net.BackPropagate(TAlgorithm::ErrorBackPropagation));
}
