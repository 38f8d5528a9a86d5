/*
 * Flattens a network's parameters into one vector and writes such a vector back; every function
 * walks net.Layers front to back, weights before biases, so offsets, copies and write-back agree
 * on positions.
 */
#include "engine/Parameters.h"

#include <algorithm>

std::size_t ParameterCount(const TNeuroNet& net)
{
    std::size_t count = 0;
    for (const auto& layer : net.Layers)
        count += layer->Weights.size() + layer->Bias.size();
    return count;
}

std::size_t WeightOffset(const TNeuroNet& net, int k)
{
    std::size_t offset = 0;
    // Sums the sizes of layers 1 to k-1, so for k = 1 the loop runs zero times and the offset is
    // 0.
    for (int l = 1; l < k; ++l)
        offset += net.Layer(l).Weights.size() + net.Layer(l).Bias.size();
    return offset;
}

std::size_t BiasOffset(const TNeuroNet& net, int k)
{
    return WeightOffset(net, k) + net.Layer(k).Weights.size();
}

void CopyParameters(const TNeuroNet& net, std::span<double> out)
{
    auto to = out.begin();
    for (const auto& layer : net.Layers) {
        to = std::copy(layer->Weights.begin(), layer->Weights.end(), to);
        to = std::copy(layer->Bias.begin(), layer->Bias.end(), to);
    }
}

std::vector<double> Parameters(const TNeuroNet& net)
{
    std::vector<double> parameters(ParameterCount(net));
    CopyParameters(net, parameters);
    return parameters;
}

void SetParameters(TNeuroNet& net, std::span<const double> parameters)
{
    auto from = parameters.begin();
    for (auto& layer : net.Layers) {
        // parameters must hold at least ParameterCount values; the read position moves past each
        // block so the next layer starts where this one ended.
        std::copy_n(from, layer->Weights.size(), layer->Weights.begin());
        from += std::ptrdiff_t(layer->Weights.size());
        std::copy_n(from, layer->Bias.size(), layer->Bias.begin());
        from += std::ptrdiff_t(layer->Bias.size());
    }
    net.Evaluated = false;
}
