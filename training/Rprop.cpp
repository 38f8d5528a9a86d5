#include "training/Rprop.h"

#include <algorithm>
#include <stdexcept>

#include "training/WeightBound.h"

namespace {

std::size_t parameterCount(const TNeuroNet& net)
{
    std::size_t count = 0;
    for (const auto& layer : net.Layers)
        count += layer->Weights.size() + layer->Bias.size();
    return count;
}

int sign(double x)
{
    return (x > 0) - (x < 0);
}

}  // namespace

TRpropState::TRpropState(const TNeuroNet& net, const TRpropSettings& settings)
    : settings_(settings),
      step_(parameterCount(net), settings.InitialStep),
      previousGradient_(step_.size(), 0.0),
      previousChange_(step_.size(), 0.0)
{
    const TRpropSettings& s = settings;
    if (!(s.IncreaseFactor > 1) || !(s.DecreaseFactor > 0 && s.DecreaseFactor < 1) || !(s.MinStep > 0)
        || !(s.MinStep <= s.InitialStep && s.InitialStep <= s.MaxStep))
        throw std::runtime_error("Resilient Back Propagation needs an increase factor above 1, a decrease factor "
                                 "between 0 and 1, and steps with 0 < smallest <= initial <= largest");
}

void TRpropState::updateOne(double& weight, double& correction, std::size_t n, bool errorRose)
{
    double gradient = -correction;
    correction = 0;
    const int turn = sign(gradient) * sign(previousGradient_[n]);
    double change = 0;
    if (turn > 0) {
        step_[n] = std::min(step_[n] * settings_.IncreaseFactor, settings_.MaxStep);
    } else if (turn < 0) {
        step_[n] = std::max(step_[n] * settings_.DecreaseFactor, settings_.MinStep);
        if (settings_.Variant == TRpropVariant::Plus && errorRose)
            change = -previousChange_[n];
        gradient = 0;
    }
    if (turn >= 0)
        change = -sign(gradient) * step_[n];
    const double before = weight;
    weight = BoundWeight(weight + change);
    previousChange_[n] = weight - before;
    previousGradient_[n] = gradient;
}

void TRpropState::Update(TNeuroNet& net, Extended error)
{
    const bool errorRose = !first_ && error > previousError_;
    previousError_ = error;
    first_ = false;
    std::size_t n = 0;
    for (auto& layer : net.Layers) {
        for (std::size_t w = 0; w < layer->Weights.size(); ++w, ++n)
            updateOne(layer->Weights[w], layer->WeightCorrections[w], n, errorRose);
        for (std::size_t b = 0; b < layer->Bias.size(); ++b, ++n)
            updateOne(layer->Bias[b], layer->BiasCorrections[b], n, errorRose);
    }
}
