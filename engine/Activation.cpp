/*
 * Maps activations to their display and short names, using each activation's code as the index
 * into both arrays.
 */
#include "engine/Activation.h"

const std::array<std::string_view, kActivationCount> ActivationNames = {
    " Linear",
    " Logarithmic Sigmoid",
    " Hyperbolic Tangent Sigmoid",
    " Sinusoidal",
    " Saturating Linear",
    " Symmetric Saturating Linear",
    " Positive Linear",
    " Softmax",
};

namespace {

constexpr std::array<std::string_view, kActivationCount> kShortNames = {
    "linear", "logistic", "tanh", "sine", "satlin", "symsatlin", "relu", "softmax",
};

}  // namespace

std::optional<TActivation> ActivationFromName(std::string_view name)
{
    // Exact, case-sensitive match against each short name in code order.
    for (int code = 0; code < kActivationCount; ++code)
        if (kShortNames[std::size_t(code)] == name)
            return ActivationFromCode(code);
    return std::nullopt;
}

std::string_view ActivationShortName(TActivation activation)
{
    // A code outside the known range gives an empty name rather than indexing past the array.
    return IsKnownActivation(activation) ? kShortNames[std::size_t(ActivationCode(activation))] : std::string_view();
}
