#pragma once

#include <vector>

#include "engine/Extended.h"
#include "engine/Network.h"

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
};

// The per-weight state of one run, weights then biases layer by layer;
// sized once for the network, nothing allocated per epoch.
class TRpropState {
public:
    TRpropState(const TNeuroNet& net, const TRpropSettings& settings);

    // One update from the gradient that the epoch's back-propagation with
    // code 1 and LearningRate 1 left, negated, in the corrections; clears the
    // corrections. error is the epoch's squared error (iRPROP+ compares it
    // with the previous epoch's). Weights and biases stay within kWeightBound.
    void Update(TNeuroNet& net, Extended error);

    double Step(int parameter) const { return step_[parameter]; }

private:
    void updateOne(double& weight, double& correction, std::size_t n, bool errorRose);

    TRpropSettings settings_;
    std::vector<double> step_;
    std::vector<double> previousGradient_;
    std::vector<double> previousChange_;
    Extended previousError_ = 0;
    bool first_ = true;
};
