#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Network.h"

// How a network scales its inputs when its ranges are set from data: by each
// column's minimum and maximum, or by its mean and standard deviation.
enum class TInputScaling { Range, Standard };

// What new networks take when nobody chooses.
inline constexpr TInputScaling kDefaultInputScaling = TInputScaling::Standard;

// "range" or "standard", and back; none for another name.
std::optional<TInputScaling> InputScalingFromName(std::string_view name);
std::string InputScalingName(TInputScaling scaling);

struct TWeightRange {
    double From = -1, To = 1;
};

// The starting weights of a layer of fanOut neurons fed by fanIn values, so
// that its sums keep their spread from layer to layer: +-sqrt(6 / fan_in) for
// relu (He), +-sqrt(6 / (fan_in + fan_out)) for every other function (Glorot).
TWeightRange ScaledWeightRange(TActivation activation, int fanIn, int fanOut);

// Sets every layer's weight range to its scaled one, so that Randomize draws
// from it and the network's file records it.
void ScaleWeightRanges(TNeuroNet& net);

// A network described in a few words, as the command line's new takes it:
// the inputs and each layer's neurons ("8-16-1"), the activation of the
// hidden layers and of the output layer, where the starting weights come
// from and how the inputs will be scaled. Without other words the weights
// are drawn from each layer's scaled range and the biases are zero.
struct TNetworkShape {
    std::vector<int> Sizes;  // inputs, then the neurons of each layer
    TActivation Hidden = TActivation::Tanh;
    TActivation Output = TActivation::Linear;
    bool ScaledWeights = true;  // false: every layer draws from WeightFrom .. WeightTo
    double WeightFrom = -1, WeightTo = 1;
    bool RandomBiases = false;
    double BiasFrom = -1, BiasTo = 1;
    TInputScaling InputScaling = kDefaultInputScaling;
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
