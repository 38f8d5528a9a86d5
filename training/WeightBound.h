#pragma once

#include <algorithm>

// The adaptive algorithms (codes 3 and 4) keep every weight and bias within
// this bound: their steps grow where the error surface is flat, and a weight
// that runs away saturates its neuron for good or ends the run at the
// evaluation guard. A tanh neuron is saturated long before 1500 on scaled
// inputs, so the bound never holds back a useful weight.
inline constexpr double kWeightBound = 1500;

inline double BoundWeight(double w)
{
    return std::clamp(w, -kWeightBound, kWeightBound);
}
