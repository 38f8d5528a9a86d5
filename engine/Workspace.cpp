/*
 * Sizes a workspace's buffers to a network and evaluates into them: EvaluateInto fits the
 * workspace, scales the inputs, points each layer at its own output buffer and the shared Spread
 * buffer, and runs EvaluateLayers; ShowEvaluation then copies that result into the network.
 */
#include "engine/Workspace.h"

#include <algorithm>
#include <array>

#include "engine/Errors.h"
#include "engine/Network.h"

void TWorkspace::Fit(const TNeuroNet& net)
{
    // Buffers are reassigned only on a change of shape, so a workspace reused across patterns
    // keeps its storage.
    if (Fits(net))
        return;
    Inputs.assign(std::size_t(net.InputCount()), 0.0);
    LayerOutputs.resize(net.Layers.size());
    std::size_t widest = 0;
    for (std::size_t k = 0; k < net.Layers.size(); ++k) {
        LayerOutputs[k].assign(std::size_t(net.Layers[k]->NeuronCount()), 0.0);
        widest = std::max(widest, LayerOutputs[k].size());
    }
    Outputs.assign(std::size_t(net.OutputCount()), 0.0);
    // Sized to the widest layer so that every layer can share the one buffer.
    Spread.assign(widest, 0.0);
}

bool TWorkspace::Fits(const TNeuroNet& net) const
{
    if (Inputs.size() != std::size_t(net.InputCount()) || Outputs.size() != std::size_t(net.OutputCount())
        || LayerOutputs.size() != net.Layers.size())
        return false;
    for (std::size_t k = 0; k < net.Layers.size(); ++k)
        if (LayerOutputs[k].size() != std::size_t(net.Layers[k]->NeuronCount()) || Spread.size() < LayerOutputs[k].size())
            return false;
    return true;
}

bool EvaluateInto(const TNeuroNet& net, std::span<const double> inputs, TWorkspace& workspace)
{
    if (inputs.size() != std::size_t(net.InputCount()))
        throw AssertionError("Neuran", 412);
    workspace.Fit(net);
    // Cleared first so that a throw below leaves the workspace marked as not evaluated.
    workspace.Evaluated = false;
    for (int i = 0; i < net.InputCount(); ++i)
        workspace.Inputs[std::size_t(i)] = net.ScaledInput(i + 1, inputs[std::size_t(i)]);
    // Entries past the network's layer count stay null.
    std::array<double*, kMaxLayers> layerOutputs{}, spreadScratch{};
    for (std::size_t k = 0; k < workspace.LayerOutputs.size(); ++k) {
        layerOutputs[k] = workspace.LayerOutputs[k].data();
        spreadScratch[k] = workspace.Spread.data();
    }
    const std::shared_ptr<TThreadPool> pool = EvaluationPool(net);
    workspace.Evaluated = EvaluateLayers(net, workspace.Inputs.data(), layerOutputs.data(), spreadScratch.data(),
                                         workspace.Outputs.data(), pool.get());
    return workspace.Evaluated;
}

void ShowEvaluation(TNeuroNet& net, const TWorkspace& workspace)
{
    // Rejecting a workspace of another shape keeps the copies below from resizing the network's
    // buffers.
    if (!workspace.Fits(net))
        throw AssertionError("Neuran", 412);
    net.Inputs = workspace.Inputs;
    for (std::size_t k = 0; k < net.Layers.size(); ++k)
        net.Layers[k]->Outputs = workspace.LayerOutputs[k];
    net.Outputs = workspace.Outputs;
    net.Evaluated = workspace.Evaluated;
}
