#include "engine/Activation.h"

const std::array<std::string_view, kActivationCount> ActivationNames = {
    " Linear",
    " Logarithmic Sigmoid",
    " Hyperbolic Tangent Sigmoid",
    " Sinusoidal",
    " Saturating Linear",
    " Symmetric Saturating Linear",
    " Positive Linear",
};
