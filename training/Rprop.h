#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "data/Matrix.h"
#include "training/Objective.h"

// Resilient back-propagation (algorithm code 3): every weight and bias has a
// step of its own that grows while its gradient keeps its sign and shrinks
// when the sign flips. Only the gradient's sign is used, so no parameter
// depends on the number of patterns or the scale of the error.

enum class TRpropVariant {
    Plus,   // iRPROP+: a flip after an epoch whose error rose takes the last change back
    Minus,  // iRPROP-: a flip only shrinks the step
};

struct TRpropSettings {
    double IncreaseFactor = 1.2;
    double DecreaseFactor = 0.5;
    // The inputs and the last layer's outputs lie in [-1, 1], where weights
    // of order 1 matter: a first move of a tenth is felt without jumping.
    double InitialStep = 0.1;
    double MinStep = 1e-6;
    double MaxStep = 50;
    // Measured in corvalith_train_bench: iRPROP+ took a seventh of the
    // epochs of iRPROP- on parity and at most an eighth more elsewhere.
    TRpropVariant Variant = TRpropVariant::Plus;
    // Takes a saturated sigmoid unit's slope as if its output were a little
    // inside its range (TGradientOptions::ClipSlope), so the unit keeps
    // learning; only the gradient's sign is used, so the step stays sound.
    // Off by default: in corvalith_train_bench it won on some problems and
    // seeds and lost on as many (6-bit parity did not converge with it).
    bool ClipSlope = false;
};

// The per-weight state of one run, weights then biases layer by layer;
// sized once for the parameters, nothing allocated per epoch.
class TRpropState {
public:
    TRpropState(std::size_t parameters, const TRpropSettings& settings);

    // One epoch: the objective's gradient at coordinates, with the pass's
    // statistics and errors as the objective gives them, then Update. False
    // when the pass failed; the coordinates are then as they were.
    bool Epoch(TObjective& objective, std::span<double> coordinates, TPassStatistics& statistics, TMatrix* errors);

    // One update of parameters (in the order of Parameters()) from the
    // loss's gradient there; error is the epoch's loss (iRPROP+ compares it
    // with the previous epoch's). Weights and biases stay within kWeightBound.
    void Update(std::span<double> parameters, std::span<const double> gradient, double error);

    double Step(int parameter) const { return step_[parameter]; }

private:
    void updateOne(double& weight, double gradient, std::size_t n, bool errorRose);

    TRpropSettings settings_;
    std::vector<double> step_;
    std::vector<double> gradient_;
    std::vector<double> previousGradient_;
    std::vector<double> previousChange_;
    double previousError_ = 0;
    bool first_ = true;
};
