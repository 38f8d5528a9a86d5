/*
 * Keeps one step size per weight and bias for resilient back-propagation and applies one update
 * per epoch. Epoch asks the objective for the loss and gradient at the coordinates, then Update
 * walks every parameter in order. Each step grows or shrinks by whether the gradient kept its sign
 * since the last epoch. iRPROP+ also takes back the last change after a flip when the loss rose.
 */
#include "training/Rprop.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Errors.h"
#include "engine/FixedBits.h"
#include "training/WeightBound.h"

namespace {

int sign(double x)
{
    // Gives 1, -1 or 0; NaN gives 0, as both comparisons are false.
    return (x > 0) - (x < 0);
}

}  // namespace

TRpropState::TRpropState(std::size_t parameters, const TRpropSettings& settings)
    : settings_(settings),
      step_(parameters, settings.InitialStep),
      gradient_(parameters),
      previousGradient_(step_.size(), 0.0),
      previousChange_(step_.size(), 0.0)
{
    const TRpropSettings& s = settings;
    // The tests are written negated so NaN settings are refused as well.
    if (!(s.IncreaseFactor > 1) || !(s.DecreaseFactor > 0 && s.DecreaseFactor < 1) || !(s.MinStep > 0)
        || !(s.MinStep <= s.InitialStep && s.InitialStep <= s.MaxStep))
        throw TError(TErrorKind::Refused,
                     "Resilient Back Propagation needs an increase factor above 1, a decrease factor "
                     "between 0 and 1, and steps with 0 < smallest <= initial <= largest");
}

void TRpropState::updateOne(double& weight, double gradient, std::size_t n, bool errorRose)
{
    // Positive when the gradient kept its sign, negative when it flipped, 0 when either is 0. With
    // a step of 0.1 and a factor of 1.2, a kept sign makes it 0.12, capped at MaxStep.
    const int turn = sign(gradient) * sign(previousGradient_[n]);
    double change = 0;
    if (turn > 0) {
        step_[n] = std::min(step_[n] * settings_.IncreaseFactor, settings_.MaxStep);
    } else if (turn < 0) {
        step_[n] = std::max(step_[n] * settings_.DecreaseFactor, settings_.MinStep);
        if (settings_.Variant == TRpropVariant::Plus && errorRose)
            change = -previousChange_[n];
        // The gradient is zeroed after a flip, so next epoch's turn is 0: the step then neither
        // grows nor shrinks, and this epoch moves only by a backtrack.
        gradient = 0;
    }
    if (turn >= 0)
        change = -sign(gradient) * step_[n];
    const double before = weight;
    weight = BoundWeight(weight + change);
    // The change kept is what the bound let through, so a later backtrack undoes exactly that.
    previousChange_[n] = weight - before;
    previousGradient_[n] = gradient;
}

void TRpropState::Update(std::span<double> parameters, std::span<const double> gradient, double error)
{
    // The first update never counts as a rise, since there is no earlier loss.
    const bool errorRose = !first_ && error > previousError_;
    previousError_ = error;
    first_ = false;
    for (std::size_t n = 0; n < parameters.size(); ++n)
        updateOne(parameters[n], gradient[n], n, errorRose);
}

bool TRpropState::Epoch(TObjective& objective, std::span<double> coordinates, TPassStatistics& statistics,
                        TMatrix* errors)
{
    if (!objective.EvaluateWithGradient(coordinates, gradient_, statistics, errors))
        return false;
    Update(coordinates, gradient_, statistics.Loss);
    return true;
}
