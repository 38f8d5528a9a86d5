/*
 * Checks that evaluating into a separate TWorkspace gives exactly the bits of TNeuroNet::Evaluate
 * without touching the network. EvaluateInto takes a network and a workspace and fills the
 * workspace's Inputs, Outputs and per-layer LayerOutputs. ShowEvaluation then copies a workspace's
 * answer back into the network. The reference answer comes from the network's own SetInputs and
 * Evaluate, captured in Published. Each network comes from rangedNet, so every case has fixed
 * weights and scaling ranges from one seed.
 */
#include "engine/Workspace.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/ThreadTestParts.h"

namespace {

// The network's answer through its published interface.
struct Published {
    // Whether Evaluate returned true.
    bool ok = false;
    // Set when Evaluate threw FloatingPointError instead of returning.
    bool raised = false;
    std::vector<double> outputs;
    // One entry per layer, copied even when evaluation failed or threw.
    std::vector<std::vector<double>> layerOutputs;
};

Published evaluated(TNeuroNet& net, const std::vector<double>& inputs)
{
    Published p;
    try {
        net.SetInputs(net.InputCount(), inputs.data());
        p.ok = net.Evaluate();
    } catch (const FloatingPointError&) {
        p.raised = true;
    }
    p.outputs = net.Outputs;
    for (const auto& layer : net.Layers)
        p.layerOutputs.push_back(layer->Outputs);
    return p;
}

TNeuroNet rangedNet(const std::vector<int>& sizes, const std::vector<int>& codes, double spread, std::uint64_t seed)
{
    std::mt19937_64 generator(seed);
    TNeuroNet net = RandomNet(sizes, codes, spread, generator);
    net.ResetRanges(net.InputCount(), net.OutputCount());
    for (int i = 0; i < net.InputCount(); ++i)
        net.InputRanges[std::size_t(i)] = {-2.0 - i, 3.0 + 0.5 * i};
    for (int j = 0; j < net.OutputCount(); ++j)
        net.OutputRanges[std::size_t(j)] = {-1.5, 7.25 + j};
    return net;
}

// A workspace evaluation is Evaluate's arithmetic: the same bits in every
// layer and output, the same guard and the same raised errors, on a network
// that stays as it was. The wide case spreads Evaluate's layer over threads.
TEST(Workspace, EvaluatesAsTheNetworkDoesAndLeavesItAlone)
{
    const struct {
        const char* what;
        std::vector<int> sizes, codes;
        double spread;
        std::vector<double> inputs;
    } cases[] = {
        {"tanh into linear", {3, 5, 2}, {2, 0}, 0.7, {0.25, -1.5, 2.75}},
        {"logistic, sine, softmax", {2, 6, 4, 3}, {1, 3, 6}, 0.9, {1.0, -0.125}},
        {"saturating and positive linear", {2, 7, 3, 1}, {4, 5, 1}, 1.5, {-1.75, 2.5}},
        {"a wide layer", {130, 128, 2}, {2, 0}, 0.2, std::vector<double>(130, 0.375)},
        {"a sum beyond the guard", {1, 2, 1}, {0, 0}, 1e30, {1e30}},
        {"a huge logistic argument", {1, 1, 1}, {1, 0}, 1e5, {3}},
    };
    // Two threads let the 128-neuron layer be spread. The destructor gives TestPool all cores
    // again.
    const WithThreads threads(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TNeuroNet net = rangedNet(c.sizes, c.codes, c.spread, 7);
        // The workspace evaluates a clone, so the original net can be evaluated afterwards from
        // its untouched state.
        const std::unique_ptr<TNeuroNet> before = net.Clone();
        TWorkspace workspace(*before);
        bool ok = false, raised = false;
        try {
            ok = EvaluateInto(*before, c.inputs, workspace);
        } catch (const FloatingPointError&) {
            raised = true;
        }
        // The clone's inputs must still equal the never-evaluated original's, and it must not be
        // marked Evaluated.
        EXPECT_TRUE(SameBits(before->Inputs, net.Inputs)) << "the network's inputs changed";
        EXPECT_FALSE(before->Evaluated);
        const Published published = evaluated(net, c.inputs);
        EXPECT_EQ(ok, published.ok);
        EXPECT_EQ(raised, published.raised);
        EXPECT_TRUE(SameBits(workspace.Inputs, net.Inputs));
        // A failed or raising evaluation only has to agree on that outcome. Its outputs are not
        // compared.
        if (!ok)
            continue;
        EXPECT_TRUE(SameBits(workspace.Outputs, published.outputs));
        for (std::size_t k = 0; k < published.layerOutputs.size(); ++k)
            EXPECT_TRUE(SameBits(workspace.LayerOutputs[k], published.layerOutputs[k])) << "layer " << k + 1;
    }
}

// Two workspaces evaluate one network at once: each keeps its own answer.
TEST(Workspace, EachThreadEvaluatesTheSameNetworkInItsOwn)
{
    const TNeuroNet net = rangedNet({4, 9, 3}, {2, 1}, 0.8, 11);
    const std::vector<double> a = {0.5, -1, 2, 0.25}, b = {-2, 1.5, 0, 3};
    TWorkspace first(net), second(net), alone(net);
    ASSERT_TRUE(EvaluateInto(net, b, alone));
    const std::vector<double> expected = alone.Outputs;
    TThreadPool& pool = *TestPool();
    pool.Run(2, [&](int t) {
        for (int n = 0; n < 200; ++n)
            EvaluateInto(net, t == 0 ? a : b, t == 0 ? first : second);
    });
    EXPECT_TRUE(SameBits(second.Outputs, expected));
    // Input a differs from b, so first must differ from the lone answer for b.
    EXPECT_FALSE(SameBits(first.Outputs, expected));
}

TEST(Workspace, ShowEvaluationHandsTheLastAnswerToTheNetwork)
{
    TNeuroNet net = rangedNet({2, 3, 1}, {2, 0}, 0.6, 3);
    TWorkspace workspace(net);
    ASSERT_TRUE(EvaluateInto(net, {{1.25, -0.5}}, workspace));
    ShowEvaluation(net, workspace);
    EXPECT_TRUE(net.Evaluated);
    // Inputs are numbered from 1, so InputValue(1) is the first input, 1.25.
    EXPECT_DOUBLE_EQ(net.InputValue(1), 1.25);
    EXPECT_TRUE(SameBits(net.Outputs, workspace.Outputs));
    const std::vector<double> shown = net.Outputs;
    net.Evaluated = false;
    ASSERT_TRUE(net.Evaluate());
    EXPECT_TRUE(SameBits(net.Outputs, shown));
    // A workspace shaped for a three-input net does not fit this two-input net, and ShowEvaluation
    // raises AssertionError.
    EXPECT_THROW(ShowEvaluation(net, TWorkspace(rangedNet({3, 3, 1}, {2, 0}, 0.6, 3))), AssertionError);
}

}  // namespace
