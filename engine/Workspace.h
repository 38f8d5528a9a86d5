#pragma once

#include <span>
#include <vector>

class TNeuroNet;

// What one evaluation of a network writes: the inputs as the network scales
// them, each layer's outputs and the outputs in the user's units. A network
// is only read while it is evaluated into a workspace, so threads that each
// own one can evaluate the same network at once.
struct TWorkspace {
    TWorkspace() = default;
    explicit TWorkspace(const TNeuroNet& net) { Fit(net); }

    // Sizes the buffers for net's shape; keeps them when they already fit.
    void Fit(const TNeuroNet& net);
    bool Fits(const TNeuroNet& net) const;

    std::vector<double> Inputs;
    std::vector<std::vector<double>> LayerOutputs;
    std::vector<double> Outputs;
    std::vector<double> Spread;  // where a wide layer's threads put their shares
    bool Evaluated = false;      // the last evaluation succeeded
};

// Evaluates net on one pattern of inputs in the user's units, with the
// arithmetic of TNeuroNet::Evaluate bit for bit, into workspace (fitted to
// net first when it does not fit). False when a value leaves the guard; the
// floating-point errors of Evaluate are raised as it raises them.
bool EvaluateInto(const TNeuroNet& net, std::span<const double> inputs, TWorkspace& workspace);

// Hands the workspace's last evaluation to the network's own buffers, as if
// the network had evaluated those inputs itself; the workspace must fit it.
void ShowEvaluation(TNeuroNet& net, const TWorkspace& workspace);
