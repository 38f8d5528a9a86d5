/*
 * Tests TNeuroNet and TLayer: how counts are clamped, how initial values are drawn from the seeded
 * congruential generator, how each activation is evaluated in extended precision behind an
 * overflow guard, and how the Evaluated flag makes Evaluate recompute only when outputs are out of
 * date. They also cover input and output range scaling, derivatives taken from stored outputs, and
 * the AssertionError and FloatingPointError raised on bad indices or overflow. The Engine fixture
 * pins the seed clock so every randomly drawn network is reproducible, and singleNeuron builds the
 * smallest network for the hand-worked cases.
 */
#include "engine/Network.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/Errors.h"
#include "engine/Random.h"
#include "platform/Platform.h"

namespace {

// With WeightInit and BiasInit set to 1, a layer starts with zero weights and biases and consumes
// no generator draws, as the zero-bias case and MaxAbsWeight checks below rely on.
TLayerParams zeroParams(int activation = 0)
{
    TLayerParams p;
    p.WeightInit = 1;
    p.BiasInit = 1;
    SetActivation(p, ActivationFromCode(activation));
    return p;
}

// The init modes stay at their defaults, so weights and biases are drawn from the Params ranges.
TLayerParams randomParams(int activation = 0)
{
    TLayerParams p;
    SetActivation(p, ActivationFromCode(activation));
    return p;
}

// Every test starts from a seed clock that always answers the same value.
class Engine : public ::testing::Test {
protected:
    void SetUp() override { platform::SetSeedClock([] { return 12345u; }); }
    // An empty function is passed so that the fixed clock does not outlive the test.
    void TearDown() override { platform::SetSeedClock({}); }
};

// One layer, one input x, weight w, bias b.
TNeuroNet singleNeuron(int activation, double x, double w, double b)
{
    TNeuroNet net(1);
    net.AddLayer(1, zeroParams(activation));
    // Weight(0, 0) is neuron 0's weight for input 0, while SetInput takes a 1-based input index.
    net.Layer(1).Weight(0, 0) = w;
    net.Layer(1).Bias[0] = b;
    net.SetInput(1, x);
    return net;
}

// Returns the message of an AssertionError thrown by call, or an empty string if nothing is
// thrown; any other exception propagates to the test.
std::string assertionText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const AssertionError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST_F(Engine, CountsAreClampedOrRefused)
{
    struct Case { int requested; int expected; };
    for (Case c : {Case{0, 1}, Case{-5, 1}, Case{5000, 2048}, Case{7, 7}}) {
        // Input counts are clamped into [1, 2048]: 0 and -5 become 1, and 5000 becomes 2048. With
        // no layers the output count equals the input count.
        TNeuroNet net(c.requested);
        EXPECT_EQ(net.InputCount(), c.expected);
        EXPECT_EQ(net.OutputCount(), c.expected);
        EXPECT_EQ(net.LayerCount(), 0);
    }
    // A layer clamps its neuron count to at most 1024 and its input count to at least 1.
    TLayer layer(5000, zeroParams(), -3);
    EXPECT_EQ(layer.NeuronCount(), 1024);
    EXPECT_EQ(layer.InputCount(), 1);

    TNeuroNet net(2);
    for (int i = 0; i < 32; ++i)
        net.AddLayer(1, zeroParams());
    net.Evaluate();
    // A network holds at most 32 layers, so this 33rd AddLayer is refused. The output count stays
    // at the last layer's 1, and Evaluated stays true because nothing changed.
    net.AddLayer(3, zeroParams());
    EXPECT_EQ(net.LayerCount(), 32);
    EXPECT_EQ(net.OutputCount(), 1);
    EXPECT_TRUE(net.Evaluated);

    // Sizes of 0 and 1025 are refused, not clamped: the layer keeps its 1 neuron and the network
    // stays evaluated.
    net.SetLayerSize(1, 0);
    net.SetLayerSize(1, 1025);
    EXPECT_EQ(net.Layer(1).NeuronCount(), 1);
    EXPECT_TRUE(net.Evaluated);
}

TEST_F(Engine, OutputsAlwaysMatchTheLastLayer)
{
    // The layer clamps an oversized count; the network's outputs follow it.
    TNeuroNet net(1);
    net.AddLayer(2000, zeroParams());
    EXPECT_EQ(net.Layer(1).NeuronCount(), 1024);
    EXPECT_EQ(net.OutputCount(), 1024);
    EXPECT_TRUE(net.Evaluate());
}

TEST_F(Engine, InitializeDrawsBiasThenWeightsPerNeuronFromTheSeededGenerator)
{
    TLayerParams p = randomParams();
    p.WeightFrom = -2;
    p.WeightTo = 3;
    p.BiasFrom = 10;
    p.BiasTo = 20;
    TLayer layer(2, p, 3);

    // The state is reset to the value the fixture's clock returns, so the expected values replay
    // the layer's own draws. Each neuron draws its bias first, then its weights in input order,
    // each computed as from + u*(to - from) in Extended and rounded to double.
    random_generator::SetState(12345u);
    auto next = [](double from, double to) {
        return static_cast<double>(from + random_generator::Draw() * (static_cast<Extended>(to) - from));
    };
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(layer.Bias[i], next(10, 20)) << "neuron " << i;
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(layer.Weight(i, j), next(-2, 3)) << "neuron " << i << " input " << j;
    }

    // Values set to zero consume no draw.
    p.BiasInit = 1;
    TLayer zeroBias(1, p, 1);
    random_generator::SetState(12345u);
    EXPECT_EQ(zeroBias.Bias[0], 0.0);
    EXPECT_EQ(zeroBias.Weight(0, 0), next(-2, 3));
}

TEST_F(Engine, GeneratorIsTheProgramsCongruence)
{
    // Each step sets the state to state*134775813 + 1 modulo 2^32, and Draw returns the new state
    // divided by 2^32. From 0 the first draw is 1/2^32 with state 1; the next is (1*134775813 +
    // 1)/2^32.
    random_generator::SetState(0);
    EXPECT_EQ(random_generator::Draw(), 1.0L / 4294967296.0L);
    EXPECT_EQ(random_generator::State(), 1u);
    EXPECT_EQ(random_generator::Draw(), 134775814.0L / 4294967296.0L);
    random_generator::SetState(0xFFFFFFFFu);
    random_generator::Draw();
    // The expected product wraps in unsigned 32-bit arithmetic, which is the same modulo the state
    // uses.
    EXPECT_EQ(random_generator::State(), 0xFFFFFFFFu * 134775813u + 1u);
}

TEST_F(Engine, RangesOfInitialValues)
{
    TLayerParams p = randomParams();
    p.WeightFrom = p.WeightTo = 0.25;
    TLayer constant(3, p, 4);
    for (double w : constant.Weights)
        EXPECT_EQ(w, 0.25);

    p.WeightFrom = 5;
    p.WeightTo = 2;
    // Reversed bounds are not swapped: 5 + u*(2 - 5) with u in [0, 1) lands in (2, 5].
    TLayer reversed(20, p, 20);
    for (double w : reversed.Weights) {
        EXPECT_GT(w, 2.0);
        EXPECT_LE(w, 5.0);
    }

    TNeuroNet zeros(3);
    zeros.AddLayer(4, zeroParams());
    zeros.AddLayer(2, zeroParams());
    // With every weight zero, and also for a network with no layers, MaxAbsWeight reports 1 rather
    // than 0. Once a weight is -7.5 it reports that magnitude.
    EXPECT_EQ(zeros.MaxAbsWeight(), 1.0);
    EXPECT_EQ(TNeuroNet(2).MaxAbsWeight(), 1.0);
    zeros.Layer(2).Weight(1, 3) = -7.5;
    zeros.Layer(2).Bias[0] = 100;  // biases do not count
    EXPECT_EQ(zeros.MaxAbsWeight(), 7.5);
}

TEST_F(Engine, SetInputCountKeepsOrReinitialisesLayerOne)
{
    TNeuroNet net(2);
    net.AddLayer(3, randomParams());
    net.AddLayer(2, randomParams());
    net.SetInput(1, 4);
    net.Evaluate();
    // Passing the current count keeps the inputs and leaves Evaluated set.
    net.SetInputCount(2);
    EXPECT_EQ(net.Inputs[0], 4.0);
    EXPECT_TRUE(net.Evaluated);

    std::vector<double> second = net.Layer(2).Weights;
    platform::SetSeedClock([] { return 999u; });
    // A new count rebuilds layer 1 for 5 inputs (3 neurons by 5 inputs gives 15 weights) from the
    // new seed. Layer 2's weights stay as they were, the inputs are zeroed and Evaluated is
    // cleared.
    net.SetInputCount(5);
    EXPECT_EQ(net.InputCount(), 5);
    EXPECT_EQ(net.Layer(1).InputCount(), 5);
    EXPECT_EQ(net.Layer(1).Weights.size(), 15u);
    EXPECT_EQ(net.Layer(2).Weights, second);
    EXPECT_EQ(net.Inputs, std::vector<double>(5, 0.0));
    EXPECT_FALSE(net.Evaluated);

    TNeuroNet bare(2);
    // Without layers the output count follows the new input count.
    bare.SetInputCount(4);
    EXPECT_EQ(bare.OutputCount(), 4);
}

TEST_F(Engine, SetLayerSizeReinitialisesThatLayerAndTheNextOnly)
{
    TNeuroNet net(2);
    for (int n : {3, 4, 2})
        net.AddLayer(n, randomParams());
    std::vector<double> first = net.Layer(1).Weights;
    std::vector<double> third = net.Layer(3).Weights;
    platform::SetSeedClock([] { return 777u; });
    // Resizing layer 2 to 6 neurons also gives layer 3 six inputs, so its 2 by 4 weights become 2
    // by 6. Layer 1 is not touched.
    net.SetLayerSize(2, 6);
    EXPECT_EQ(net.Layer(1).Weights, first);
    EXPECT_EQ(net.Layer(2).NeuronCount(), 6);
    EXPECT_EQ(net.Layer(3).InputCount(), 6);
    EXPECT_NE(net.Layer(3).Weights.size(), third.size());
    EXPECT_FALSE(net.Evaluated);

    net.SetLayerSize(3, 5);
    EXPECT_EQ(net.OutputCount(), 5);
    // An index the caller should never pass changes nothing.
    net.SetLayerSize(9, 2);
    EXPECT_EQ(net.LayerCount(), 3);
}

TEST_F(Engine, OneNeuronWorkedExampleForEachCode)
{
    struct Case { int code; double bias; double expected; };
    // With x = 2, w = 3 and bias 1 the sum is 7, so each row is an activation at 7. Code 0 gives
    // 7, code 1 the logistic 1/(e^-7 + 1), code 2 the tanh written as 2/(e^-14 + 1) - 1, and code
    // 3 sin 7. Codes 4 and 5 give 1. Code 6 gives 0 when bias -10 makes the sum -4, and 7
    // otherwise. The expected values are computed in long double, then rounded.
    const Case cases[] = {
        {0, 1, 7.0},
        {1, 1, static_cast<double>(1.0L / (std::exp(-7.0L) + 1.0L))},
        {2, 1, static_cast<double>(2.0L / (std::exp(-14.0L) + 1.0L) - 1.0L)},
        {3, 1, static_cast<double>(std::sin(7.0L))},
        {4, 1, 1.0},
        {5, 1, 1.0},
        {6, -10, 0.0},
        {6, 1, 7.0},
        {9, 1, 7.0},  // unknown codes behave as linear
    };
    for (const Case& c : cases) {
        TNeuroNet net = singleNeuron(c.code, 2, 3, c.bias);
        ASSERT_TRUE(net.Evaluate());
        EXPECT_EQ(net.Outputs[0], c.expected) << "code " << c.code;
        EXPECT_TRUE(net.Evaluated);
    }
    // The extended sum differs from a double one: 0.1*3 + 0.2*3 is not 0.9 in doubles.
    TNeuroNet net(2);
    net.AddLayer(1, zeroParams());
    net.Layer(1).Weight(0, 0) = 3;
    net.Layer(1).Weight(0, 1) = 3;
    net.SetInput(1, 0.1);
    net.SetInput(2, 0.2);
    net.Evaluate();
    EXPECT_EQ(net.Outputs[0], static_cast<double>(0.1L * 3 + 0.2L * 3));
}

TEST_F(Engine, OverflowGuardTestsTheSumBeforeTheBias)
{
    struct Case { double x; double bias; bool passes; };
    // The weighted sum is checked against the guard before the bias is added, and the final output
    // is checked after; a NaN input fails the check.
    const Case cases[] = {
        {1e49, 0, true},
        {1e51, -1e51, false},  // the sum fails even though the bias would bring it back
        {0, 1e60, false},      // the sum passes, the output check fails
        {-1e51, 0, false},
        {std::nan(""), 0, false},
    };
    for (const Case& c : cases) {
        TNeuroNet net = singleNeuron(0, c.x, 1, c.bias);
        EXPECT_EQ(net.Evaluate(), c.passes) << c.x << " + " << c.bias;
    }
    // 1e50 as a double lies above the guard bound, the extended 1e50 does not.
    EXPECT_FALSE(singleNeuron(0, 1e50, 1, 0).Evaluate());
    // Stepping toward zero gives the double just below 1e50, which passes the guard.
    EXPECT_TRUE(singleNeuron(0, static_cast<double>(std::nextafter(1e50, 0.0)), 1, 0).Evaluate());
}

TEST_F(Engine, FailedEvaluationKeepsTheLastOutputsAndComputesAgain)
{
    TNeuroNet net(1);
    net.AddLayer(2, zeroParams());
    net.AddLayer(1, zeroParams());
    // Both hidden neurons output 1*2 = 2, and the output neuron sums them to 4.
    net.Layer(1).Weight(0, 0) = 1;
    net.Layer(1).Weight(1, 0) = 1;
    net.Layer(2).Weight(0, 0) = 1;
    net.Layer(2).Weight(0, 1) = 1;
    net.SetInput(1, 2);
    ASSERT_TRUE(net.Evaluate());
    EXPECT_EQ(net.Outputs[0], 4.0);

    // The second hidden neuron now trips the guard. Outputs keep the last good 4, and Evaluated
    // stays false, so the next call computes again.
    net.Layer(1).Weight(1, 0) = 1e60;
    net.Evaluated = false;
    EXPECT_FALSE(net.Evaluate());
    EXPECT_FALSE(net.Evaluated);
    EXPECT_EQ(net.Outputs[0], 4.0);
    EXPECT_EQ(net.Layer(1).Outputs[0], 2.0);  // neurons before the failure hold new outputs

    net.Layer(1).Weight(1, 0) = 3;
    // With weight 3 the hidden outputs are 2 and 6, so the output is 8.
    EXPECT_TRUE(net.Evaluate());
    EXPECT_EQ(net.Outputs[0], 8.0);
}

TEST_F(Engine, EvaluateComputesOnlyWhenOutOfDate)
{
    TNeuroNet net = singleNeuron(0, 2, 3, 1);
    ASSERT_TRUE(net.Evaluate());
    net.Layer(1).Weight(0, 0) = 100;  // a direct write leaves the flag to the caller
    // While Evaluated is set, Evaluate returns true without recomputing, so the output stays at
    // the old 7.
    EXPECT_TRUE(net.Evaluate());
    EXPECT_EQ(net.Outputs[0], 7.0);

    net.Randomize();  // zero parameters: weight and bias are 0 again
    EXPECT_FALSE(net.Evaluated);
    net.Layer(1).Weight(0, 0) = 100;
    net.Evaluated = true;
    net.SetInput(1, 2);
    // SetInput clears the flag even though it was just set by hand. The next Evaluate therefore
    // computes 2*100 + 0 = 200.
    EXPECT_FALSE(net.Evaluated);
    EXPECT_TRUE(net.Evaluate());
    EXPECT_EQ(net.Outputs[0], 200.0);
}

TEST_F(Engine, InputAndOutputScaling)
{
    TNeuroNet net(1);
    net.InputRanges = {{0, 10}};
    // A pair [Min, Max] maps linearly onto [-1, 1], so for [0, 10] the value 5 becomes 0 and 10
    // becomes 1. Values outside the pair are not clipped, so 20 becomes 3.
    for (auto [value, stored] : {std::pair{5.0, 0.0}, {0.0, -1.0}, {10.0, 1.0}, {20.0, 3.0}}) {
        net.SetInput(1, value);
        EXPECT_EQ(net.Inputs[0], stored) << value;
    }
    // Off, equal or reversed pairs and arrays of the wrong length scale nothing.
    for (auto ranges : {std::vector<TRange>{{1, -1}}, {{3, 3}}, {{0, 10}, {0, 10}}}) {
        net.InputRanges = ranges;
        net.SetInput(1, 5);
        EXPECT_EQ(net.Inputs[0], 5.0);
    }

    // Without layers the outputs are the scaled inputs; output ranges do not apply.
    net.InputRanges = {{0, 10}};
    net.OutputRanges = {{0, 100}};
    net.SetInput(1, 10);
    ASSERT_TRUE(net.Evaluate());
    EXPECT_EQ(net.Outputs[0], 1.0);

    // An output y is mapped from [-0.9, 0.9] onto the range: 10*(y + 0.9)/1.8 turns 0.9 into 10
    // and 0 into 5, computed in extended precision.
    for (auto [y, mapped] : {std::pair{0.9, 10.0}, {-0.9, 0.0}, {0.0, 5.0}}) {
        TNeuroNet out = singleNeuron(0, y, 1, 0);
        out.OutputRanges = {{0, 10}};
        ASSERT_TRUE(out.Evaluate());
        EXPECT_EQ(out.Outputs[0], static_cast<double>((10.0L * (y - (-0.9L))) / 1.8L)) << y;
        EXPECT_NEAR(out.Outputs[0], mapped, 1e-15) << y;
    }
}

TEST_F(Engine, ScalingBeyondTheDoubleRangeOverflows)
{
    TNeuroNet net(1);
    net.InputRanges = {{0, 1e-300}};
    // Scaling 1e10 by a width of 1e-300 exceeds the double range, and this is raised as
    // FloatingPointError instead of being stored as infinity.
    EXPECT_THROW(net.SetInput(1, 1e10), FloatingPointError);
}

TEST_F(Engine, IndexAndCountAssertions)
{
    TNeuroNet net(3);
    // Input indices outside 1..InputCount and a SetInputs count different from InputCount raise
    // AssertionError. The refused calls leave Inputs as they were, with only this 5 stored.
    net.SetInput(2, 5);
    EXPECT_EQ(assertionText([&] { net.SetInput(0, 1); }), "Assertion failure (Neuran, line 434)");
    EXPECT_EQ(assertionText([&] { net.SetInput(4, 1); }), "Assertion failure (Neuran, line 434)");
    const double two[] = {1, 2};
    EXPECT_EQ(assertionText([&] { net.SetInputs(2, two); }), "Assertion failure (Neuran, line 412)");
    EXPECT_EQ(net.Inputs, (std::vector<double>{0, 5, 0}));
}

TEST_F(Engine, RandomInputsLieInTheUnitInterval)
{
    TNeuroNet net(50);
    // A null array fills every input with a draw in [0, 1) and clears Evaluated.
    net.SetInputs(50, nullptr);
    for (double x : net.Inputs) {
        EXPECT_GE(x, 0.0);
        EXPECT_LT(x, 1.0);
    }
    EXPECT_FALSE(net.Evaluated);
}

TEST_F(Engine, DerivativesFromTheStoredOutput)
{
    TLayer layer(1, zeroParams(), 1);
    struct Case { int code; double y; Extended expected; };
    // The derivative is taken from the stored output y alone. Linear gives 1, logistic y(1 - y),
    // tanh (1 + y)(1 - y), and sine sqrt(1 - y^2). Codes 4 and 6 give 1 inside their bounds,
    // including the ends, and 0 outside them. The unknown code 42 acts as linear.
    const Case cases[] = {
        {0, 5, 1}, {1, 0.25, 0.75L * 0.25L}, {2, 0.5, 1.5L * 0.5L}, {3, 0.6, std::sqrt(1 - Extended(0.6) * Extended(0.6))},
        {4, 0, 1}, {4, 1, 1}, {5, -1, 1}, {6, 0, 1}, {6, 12, 1}, {4, 1.5, 0}, {6, -0.1, 0}, {42, 3, 1},
    };
    for (const Case& c : cases) {
        SetActivation(layer.Params, ActivationFromCode(c.code));
        layer.Outputs[0] = c.y;
        EXPECT_EQ(layer.Derivative(1), c.expected) << "code " << c.code << " y " << c.y;
    }
}

TEST_F(Engine, ExponentialOverflowIsRaisedAndUnderflowIsHarmless)
{
    TLayer layer(1, zeroParams(1), 1);
    // The logistic raises FloatingPointError once exp(-x) leaves the extended range, between
    // -11356 and -11357. Tanh, whose exponent is -2x, fails at about half that argument. Large
    // positive arguments underflow harmlessly, giving exactly 1.
    EXPECT_THROW(layer.Activate(-11357), FloatingPointError);
    EXPECT_NO_THROW(layer.Activate(-11356));
    EXPECT_EQ(layer.Activate(1e6), 1.0L);
    SetActivation(layer.Params, TActivation::Tanh);
    EXPECT_THROW(layer.Activate(-5679), FloatingPointError);
    EXPECT_NO_THROW(layer.Activate(-5678));
    EXPECT_EQ(layer.Activate(1e6), 1.0L);
    try {
        // A sum of -1e40 passes the guard but overflows the logistic inside Evaluate, so the error
        // escapes Evaluate instead of becoming a false result.
        TNeuroNet net = singleNeuron(1, 1, -1e40, 0);
        net.Evaluate();
        FAIL() << "no overflow";
    } catch (const FloatingPointError& e) {
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }

    SetActivation(layer.Params, TActivation::Sine);
    // Sine returns 0 for arguments of magnitude 2^63 or more, such as 2^63 itself and -1e30. Just
    // below 2^63 it returns the true sine.
    EXPECT_EQ(layer.Activate(9223372036854775808.0L), 0.0L);
    EXPECT_EQ(layer.Activate(-1e30L), 0.0L);
    EXPECT_EQ(layer.Activate(9223372036854775807.0L), std::sin(9223372036854775807.0L));
}

TEST_F(Engine, ResetRangesSwitchesEveryPairOff)
{
    TNeuroNet net(1);
    // Each pair is set to Min 1 and Max -1, the reversed pair that scales nothing. Only
    // InputRanges is checked pair by pair.
    net.ResetRanges(3, 2);
    ASSERT_EQ(net.InputRanges.size(), 3u);
    ASSERT_EQ(net.OutputRanges.size(), 2u);
    for (const TRange& r : net.InputRanges)
        EXPECT_TRUE(r.Min == 1 && r.Max == -1);
}
