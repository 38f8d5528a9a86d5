/*
 * Converts between the text form of a network shape and its list of sizes, between scaling names
 * and their enum, and from a shape description to a built network. MakeNetwork adds the layers one
 * by one. Each layer takes its weight range either from ScaledWeightRange or from the shape's
 * fixed range. ScaleWeightRanges applies the same scaled ranges to a network that already exists.
 */
#include "engine/NetworkShape.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/Random.h"

bool ParseShape(std::string_view text, std::vector<int>& sizes, std::string& reason)
{
    std::vector<int> parsed;
    std::size_t at = 0;
    while (true) {
        // find returns npos when no '-' follows, and min turns that into text.size(), so the last
        // count runs to the end. For "8-16-1" the parts are 8, 16 and 1.
        const std::size_t end = std::min(text.find('-', at), text.size());
        const std::string_view part = text.substr(at, end - at);
        int value = 0;
        const auto [ptr, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // An empty part ("8--1", "8-" or "") is rejected, and so is one with trailing characters
        // ("8x"). A value too large for int also fails here, through from_chars' error.
        if (part.empty() || error != std::errc() || ptr != part.data() + part.size()) {
            reason = "'" + std::string(text) + "' is not a shape such as 8-16-1: '" + std::string(part)
                     + "' is not a count";
            return false;
        }
        // Only the first count is the inputs, capped at kMaxInputs; every later count is a layer,
        // capped at kMaxNeurons.
        const int limit = parsed.empty() ? kMaxInputs : kMaxNeurons;
        if (value < 1 || value > limit) {
            reason = "'" + std::string(text) + "': " + (parsed.empty() ? "inputs" : "a layer's neurons")
                     + " must be from 1 to " + std::to_string(limit);
            return false;
        }
        parsed.push_back(value);
        if (end == text.size())
            break;
        at = end + 1;
    }
    // On any failure, sizes keeps its old contents, since it is assigned only below.
    if (parsed.size() < 2 || parsed.size() > std::size_t(kMaxLayers) + 1) {
        reason = "'" + std::string(text) + "': a shape is the inputs and 1 to " + std::to_string(kMaxLayers)
                 + " layers, such as 8-16-1";
        return false;
    }
    sizes = std::move(parsed);
    return true;
}

std::string ShapeText(const TNeuroNet& net)
{
    std::string text = std::to_string(net.InputCount());
    for (const auto& layer : net.Layers)
        text += "-" + std::to_string(layer->NeuronCount());
    return text;
}

std::optional<TInputScaling> InputScalingFromName(std::string_view name)
{
    if (name == "range")
        return TInputScaling::Range;
    if (name == "standard")
        return TInputScaling::Standard;
    return std::nullopt;
}

std::string InputScalingName(TInputScaling scaling)
{
    return scaling == TInputScaling::Standard ? "standard" : "range";
}

TWeightRange ScaledWeightRange(TActivation activation, int fanIn, int fanOut)
{
    // Positive linear uses only fanIn. A tanh layer with 8 inputs and 16 neurons gets sqrt(6/24) =
    // 0.5, so its range is -0.5 .. 0.5. The max with 1 keeps the divisor from being zero.
    const double fans = activation == TActivation::PositiveLinear ? double(fanIn) : double(fanIn) + fanOut;
    const double limit = std::sqrt(6.0 / std::max(fans, 1.0));
    return {-limit, limit};
}

void ScaleWeightRanges(TNeuroNet& net)
{
    for (const auto& layer : net.Layers) {
        const TWeightRange range = ScaledWeightRange(ActivationOf(layer->Params), layer->InputCount(), layer->NeuronCount());
        layer->Params.WeightFrom = range.From;
        layer->Params.WeightTo = range.To;
    }
}

std::unique_ptr<TNeuroNet> MakeNetwork(const TNetworkShape& shape, std::optional<std::uint32_t> seed)
{
    // Sizes must hold at least the inputs, because front() is read without a check.
    auto net = std::make_unique<TNeuroNet>(shape.Sizes.front());
    for (std::size_t k = 1; k < shape.Sizes.size(); ++k) {
        TLayerParams params;
        // Only the last size gets the output activation.
        const TActivation activation = k + 1 == shape.Sizes.size() ? shape.Output : shape.Hidden;
        const TWeightRange weights = shape.ScaledWeights
                                         ? ScaledWeightRange(activation, shape.Sizes[k - 1], shape.Sizes[k])
                                         : TWeightRange{shape.WeightFrom, shape.WeightTo};
        params.WeightFrom = weights.From;
        params.WeightTo = weights.To;
        // A nonzero BiasInit makes Initialize set each bias to zero, so RandomBiases maps to 0.
        params.BiasInit = shape.RandomBiases ? 0 : 1;
        params.BiasFrom = shape.BiasFrom;
        params.BiasTo = shape.BiasTo;
        SetActivation(params, activation);
        if (seed) {
            // Layer k draws from seed + k - 1: the seeds that the clock of a
            // seeded run gave each layer as AddLayer seeded it, so that
            // networks made with a seed keep their weights.
            TRandomGenerator generator(*seed + std::uint32_t(k - 1));
            net->AddLayer(shape.Sizes[k], params, generator);
        } else {
            net->AddLayer(shape.Sizes[k], params);
        }
    }
    net->StandardizedInputs = shape.InputScaling == TInputScaling::Standard;
    return net;
}
