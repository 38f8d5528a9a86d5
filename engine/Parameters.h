#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "engine/Network.h"

// Every weight and bias of a network as one vector, in the one order the
// training code, its saved copies and its tests share: layer by layer, each
// layer's weights row by row (neuron by neuron) and then its biases.

std::size_t ParameterCount(const TNeuroNet& net);

// Where layer k's (1-based) weights and biases start in that vector.
std::size_t WeightOffset(const TNeuroNet& net, int k);
std::size_t BiasOffset(const TNeuroNet& net, int k);

// out must hold ParameterCount values.
void CopyParameters(const TNeuroNet& net, std::span<double> out);
std::vector<double> Parameters(const TNeuroNet& net);

// Writes the vector back into the layers; the outputs become stale.
void SetParameters(TNeuroNet& net, std::span<const double> parameters);
