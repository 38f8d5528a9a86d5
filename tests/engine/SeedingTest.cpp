#include "engine/NetworkShape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/Network.h"
#include "engine/Random.h"
#include "platform/Platform.h"

namespace {

// Puts back the platform's own seed clock after a test that replaced it.
class WithSeedClock {
public:
    explicit WithSeedClock(std::uint32_t value) { platform::SetSeedClock([value] { return value; }); }
    ~WithSeedClock() { platform::SetSeedClock({}); }
    WithSeedClock(const WithSeedClock&) = delete;
    WithSeedClock& operator=(const WithSeedClock&) = delete;
};

// What a layer drawn from a generator in state seed holds: each neuron's
// bias from the bias range, then its weight row from the weight range, as
// Initialize draws them.
std::vector<double> drawnLayer(std::uint32_t seed, int neurons, int inputs, Extended biasFrom, Extended biasTo)
{
    TRandomGenerator generator(seed);
    std::vector<double> values;
    for (int i = 0; i < neurons; ++i) {
        values.push_back(double(biasFrom + generator.Draw() * (biasTo - biasFrom)));
        for (int j = 0; j < inputs; ++j)
            values.push_back(double(-1.0L + generator.Draw() * 2.0L));
    }
    return values;
}

std::vector<double> layerValues(const TLayer& layer)
{
    std::vector<double> values;
    for (int i = 0; i < layer.NeuronCount(); ++i) {
        values.push_back(layer.Bias[std::size_t(i)]);
        for (double w : layer.WeightRow(i))
            values.push_back(w);
    }
    return values;
}

// Layer k of a seeded network draws from seed + k - 1, the seed wrapping
// round at 2^32, whatever seed the clock would give.
TEST(Seeding, ASeededNetworkDrawsEachLayerFromItsOwnSeed)
{
    const WithSeedClock clock(4242);
    for (const std::uint32_t seed : {0u, 9u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        TNetworkShape shape;
        shape.Sizes = {2, 3, 2};
        shape.ScaledWeights = false;
        shape.RandomBiases = true;
        shape.BiasFrom = -2;
        shape.BiasTo = 3;
        const auto net = MakeNetwork(shape, seed);
        EXPECT_EQ(layerValues(net->Layer(1)), drawnLayer(seed, 3, 2, -2, 3));
        EXPECT_EQ(layerValues(net->Layer(2)), drawnLayer(seed + 1u, 2, 3, -2, 3));
    }
}

// A seed is the network's alone: making the network neither consults nor
// replaces the clock a caller has set, and the shared generator keeps its state.
TEST(Seeding, ASeededNetworkLeavesTheClockAndTheSharedGeneratorAlone)
{
    const WithSeedClock clock(77);
    random_generator::SetState(5);
    TNetworkShape shape;
    shape.Sizes = {3, 4, 1};
    MakeNetwork(shape, 11u);
    EXPECT_EQ(platform::SeedClock(), 77u);
    EXPECT_EQ(random_generator::State(), 5u);
}

// Without a generator a layer seeds the shared one from the clock, as the
// add-layer dialog's layers do; with one it draws on from where that one is.
TEST(Seeding, InitializeDrawsFromTheClockOrFromTheGeneratorItIsGiven)
{
    TLayerParams params;
    TLayer layer(3, params, 2);
    {
        const WithSeedClock clock(31);
        layer.Initialize();
    }
    TRandomGenerator generator(31);
    TLayer drawn(3, params, 2, generator);
    EXPECT_EQ(drawn.Weights, layer.Weights);
    EXPECT_EQ(generator.State(), random_generator::State());
    drawn.Initialize(generator);
    EXPECT_NE(drawn.Weights, layer.Weights) << "a generator is not seeded again";
}

}  // namespace
