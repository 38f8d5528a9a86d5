#pragma once

#include <optional>

// The training algorithms. The values are the codes that run records, the
// command line's --algorithm and the setup dialog's pages use; back-propagation
// itself knows the first two.
enum class TAlgorithm : int {
    ErrorBackPropagation = 1,
    FastBackPropagation = 2,
    Resilient = 3,
    LevenbergMarquardt = 4,
    Lbfgs = 5,
};

// The one conversion between a code and the algorithm; none for a code of no
// algorithm.
constexpr std::optional<TAlgorithm> AlgorithmFromCode(long long code)
{
    if (code < 1 || code > 5)
        return std::nullopt;
    return static_cast<TAlgorithm>(code);
}
constexpr int AlgorithmCode(TAlgorithm algorithm) { return static_cast<int>(algorithm); }
