#include "engine/Network.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/ThreadPool.h"
#include "engine/ThreadTestParts.h"

// Layers wide enough to be spread over threads give the one-thread results
// bit for bit, and stop at the same neuron with the same outcome.
namespace {

struct Shape {
    std::vector<int> sizes;    // inputs, then the neurons of each layer
    std::vector<int> codes;    // activation of each layer
};

// Odd widths, so that the neurons do not split evenly over the threads.
const Shape kWideShapes[] = {
    {{96, 97, 85, 5}, {2, 1, 0}},
    {{100, 100, 100}, {3, 2}},
    {{100, 83, 3}, {4, 5}},
    {{70, 129, 77, 9}, {6, 1, 2}},
    {{64, 150, 97}, {2, 7}},  // a softmax layer normalised once all its shares are in
    {{2048, 4}, {7}},         // a wide softmax layer of one share, normalised once
};

TNeuroNet randomNet(const Shape& shape, std::mt19937_64& generator)
{
    return RandomNet(shape.sizes, shape.codes, 0.4, generator);
}

// Evaluates a copy of net on x with the given threads; the outcome and every layer's outputs.
struct Outcome {
    std::string result;
    std::vector<std::vector<double>> layers;
    std::vector<double> outputs;
};

Outcome evaluate(const TNeuroNet& net, const std::vector<double>& x, int threads)
{
    WithThreads with(threads);
    auto copy = net.Clone();
    copy->SetInputs(copy->InputCount(), x.data());
    Outcome outcome;
    try {
        outcome.result = copy->Evaluate() ? "true" : "false";
    } catch (const std::exception& e) {
        outcome.result = e.what();
    }
    for (const auto& layer : copy->Layers)
        outcome.layers.push_back(layer->Outputs);
    outcome.outputs = copy->Outputs;
    return outcome;
}

void expectSame(const Outcome& one, const Outcome& many)
{
    EXPECT_EQ(one.result, many.result);
    for (std::size_t k = 0; k < one.layers.size(); ++k)
        EXPECT_TRUE(SameBits(one.layers[k], many.layers[k])) << "layer " << k + 1;
    EXPECT_TRUE(SameBits(one.outputs, many.outputs));
}

TEST(EngineThreads, WideLayersGiveTheOneThreadOutputs)
{
    std::mt19937_64 generator(3);
    std::uniform_real_distribution<double> value(-2, 2);
    for (const Shape& shape : kWideShapes) {
        TNeuroNet net = randomNet(shape, generator);
        ASSERT_GE(long(net.Layer(1).Weights.size()), kSpreadLayerWeights) << "the layer would not be spread";
        net.ResetRanges(net.InputCount(), net.OutputCount());
        net.OutputRanges[0] = {-3, 5};
        for (int pattern = 0; pattern < 3; ++pattern) {
            std::vector<double> x(std::size_t(net.InputCount()));
            for (double& v : x)
                v = value(generator);
            const Outcome one = evaluate(net, x, 1);
            ASSERT_EQ(one.result, "true");
            for (int threads : {2, 3, 7}) {
                SCOPED_TRACE(std::to_string(shape.sizes[1]) + " neurons, " + std::to_string(threads) + " threads");
                const TSpreadCounts before = SpreadCounts();
                expectSame(one, evaluate(net, x, threads));
                // The outputs came from the threads, not from a rerun on one;
                // a layer of one group of four neurons has one share, which
                // stays on the calling thread.
                if (net.Layer(1).NeuronCount() > 4)
                    EXPECT_GT(SpreadCounts().Spread, before.Spread);
                else
                    EXPECT_EQ(SpreadCounts().Spread, before.Spread);
                EXPECT_EQ(SpreadCounts().Fallbacks, before.Fallbacks);
            }
        }
    }
}

TEST(EngineThreads, AWideLayerStopsAtTheSameNeuronWithTheSameOutcome)
{
    // One neuron late in the layer, in another thread's share than the
    // first, trips the guard or overflows the exponential: the neurons
    // before it hold their new outputs, the rest keep 7.
    struct Case { int code; double weight, bias; const char* outcome; };
    const Case cases[] = {
        {1, 1e60, 0, "false"},
        {2, 1, std::nan(""), "false"},
        {0, 1, 1e60, "false"},
        {1, 1, -2e4, "Floating point overflow"},
        {2, 1, -2e4, "Floating point overflow"},
        {3, 1, 0.5, "true"},
    };
    constexpr int kInputs = 96, kNeurons = 101, kOdd = 83;
    static_assert(long(kInputs) * kNeurons >= kSpreadLayerWeights);
    std::mt19937_64 generator(9);
    for (const Case& c : cases) {
        Shape shape{{kInputs, kNeurons}, {c.code}};
        TNeuroNet net = randomNet(shape, generator);
        TLayer& layer = net.Layer(1);
        for (double& w : layer.WeightRow(kOdd))
            w = 0;
        layer.Weight(kOdd, 0) = c.weight;
        layer.Bias[kOdd] = c.bias;
        layer.Outputs.assign(kNeurons, 7.0);
        const std::vector<double> x(kInputs, 0.75);
        const Outcome one = evaluate(net, x, 1);
        EXPECT_EQ(one.result, c.outcome);
        for (int threads : {2, 3, 7}) {
            SCOPED_TRACE("code " + std::to_string(c.code) + ", " + std::to_string(threads) + " threads");
            expectSame(one, evaluate(net, x, threads));
        }
    }
}

}  // namespace
