#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The activation function of a layer. The values are the codes that network
// files, the C export and the add-layer dialog's list use.
enum class TActivation : std::int32_t {
    Linear = 0,
    Logistic = 1,
    Tanh = 2,
    Sine = 3,
    SaturatingLinear = 4,
    SymmetricSaturatingLinear = 5,
    PositiveLinear = 6,
    // The whole layer at once: e^z_i over the sum of e^z_j, so the outputs are
    // the probabilities of the classes; trained with cross-entropy.
    Softmax = 7,
};

inline constexpr int kActivationCount = 8;
extern const std::array<std::string_view, kActivationCount> ActivationNames;

// The one conversion between the stored code and the function. A code of no
// known function (a file written by other software) keeps its value, so it is
// written back as it was read, and computes as linear.
constexpr TActivation ActivationFromCode(std::int32_t code) { return static_cast<TActivation>(code); }
constexpr std::int32_t ActivationCode(TActivation activation) { return static_cast<std::int32_t>(activation); }
constexpr bool IsKnownActivation(TActivation activation)
{
    return ActivationCode(activation) >= 0 && ActivationCode(activation) < kActivationCount;
}

// The short names of the command line: linear, logistic, tanh, sine, satlin,
// symsatlin, relu, softmax; none for any other name.
std::optional<TActivation> ActivationFromName(std::string_view name);
std::string_view ActivationShortName(TActivation activation);
