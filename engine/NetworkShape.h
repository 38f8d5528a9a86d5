#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Network.h"

// A network described in a few words, as the command line's new takes it:
// the inputs and each layer's neurons ("8-16-1"), the activation of the
// hidden layers and of the output layer, and where the starting weights come
// from. The defaults are those of the add-layer dialog: weights drawn from
// -1..1, biases zero.
struct TNetworkShape {
    std::vector<int> Sizes;  // inputs, then the neurons of each layer
    TActivation Hidden = TActivation::Tanh;
    TActivation Output = TActivation::Linear;
    double WeightFrom = -1, WeightTo = 1;
    bool RandomBiases = false;
    double BiasFrom = -1, BiasTo = 1;
};

// "8-16-1": at least the inputs and one layer, within the engine's limits
// (2048 inputs, 1024 neurons a layer, 32 layers). False with the reason.
bool ParseShape(std::string_view text, std::vector<int>& sizes, std::string& reason);

// The shape of a network in the same form.
std::string ShapeText(const TNeuroNet& net);

// The network of shape; with a seed its starting weights are the same ones
// on every run and machine, without one they come from the clock as the
// add-layer dialog's do.
std::unique_ptr<TNeuroNet> MakeNetwork(const TNetworkShape& shape, std::optional<std::uint32_t> seed);
