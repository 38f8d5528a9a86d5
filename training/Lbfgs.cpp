#include "training/Lbfgs.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/FixedBits.h"
#include "engine/Parameters.h"
#include "training/WeightBound.h"

namespace {

// Plain loops, summed in index order, so every machine gives the same bits.
double dot(std::span<const double> a, std::span<const double> b)
{
    double sum = 0;
    for (std::size_t n = 0; n < a.size(); ++n)
        sum += a[n] * b[n];
    return sum;
}

// The sufficient decrease a step must bring, as a share of what the slope
// promises, and the trials one line search may take.
constexpr double kSufficientDecrease = 1e-4;
constexpr int kMaxTrials = 40;

}  // namespace

TLbfgsState::TLbfgsState(const TNeuroNet& net, const TLbfgsSettings& settings)
    : settings_(settings),
      weights_(ParameterCount(net)),
      trial_(weights_.size()),
      direction_(weights_.size()),
      previousGradient_(weights_.size()),
      lastStep_(weights_.size())
{
    if (settings.Memory < 1 || settings.Memory > 100)
        throw std::runtime_error("L-BFGS keeps from 1 to 100 pairs of changes");
}

void TLbfgsState::remember(std::span<const double> gradient)
{
    if (!havePrevious_)
        return;
    Pair pair{lastStep_, std::vector<double>(gradient.size()), 0};
    for (std::size_t n = 0; n < gradient.size(); ++n)
        pair.Turn[n] = gradient[n] - previousGradient_[n];
    const double sy = dot(pair.Step, pair.Turn);
    // Without positive curvature along the step the pair would make the
    // direction point uphill; it is left out.
    if (!(sy > 1e-12 * dot(pair.Turn, pair.Turn)))
        return;
    pair.Rho = 1 / sy;
    changes_.push_back(std::move(pair));
    if (int(changes_.size()) > settings_.Memory)
        changes_.pop_front();
}

void TLbfgsState::direction(std::span<const double> gradient)
{
    std::vector<double>& r = direction_;
    r.assign(gradient.begin(), gradient.end());
    std::vector<double> alpha(changes_.size());
    for (std::size_t i = changes_.size(); i-- > 0;) {
        const Pair& p = changes_[i];
        alpha[i] = p.Rho * dot(p.Step, r);
        for (std::size_t n = 0; n < r.size(); ++n)
            r[n] -= alpha[i] * p.Turn[n];
    }
    if (!changes_.empty()) {
        const Pair& newest = changes_.back();
        const double gamma = 1 / (newest.Rho * dot(newest.Turn, newest.Turn));
        for (double& v : r)
            v *= gamma;
    }
    for (std::size_t i = 0; i < changes_.size(); ++i) {
        const Pair& p = changes_[i];
        const double beta = p.Rho * dot(p.Turn, r);
        for (std::size_t n = 0; n < r.size(); ++n)
            r[n] += (alpha[i] - beta) * p.Step[n];
    }
    for (double& v : r)
        v = -v;
}

bool TLbfgsState::search(TBatchEngine& engine, std::span<const double> gradient, double loss, double firstStep)
{
    const double slope = dot(gradient, direction_);
    if (!(slope < 0))
        return false;
    double step = firstStep;
    for (int trial = 0; trial < kMaxTrials; ++trial) {
        for (std::size_t n = 0; n < trial_.size(); ++n)
            trial_[n] = BoundWeight(weights_[n] + step * direction_[n]);
        double value = 0;
        const bool evaluated = engine.Loss(trial_, value);
        if (evaluated && value <= loss + kSufficientDecrease * step * slope && value < loss)
            return true;
        // The minimum of the parabola through the loss, its slope and this
        // trial, kept between a tenth and a half of the step.
        double next = 0.1 * step;
        if (evaluated) {
            const double curvature = value - loss - slope * step;
            if (curvature > 0)
                next = std::clamp(-slope * step * step / (2 * curvature), 0.1 * step, 0.5 * step);
        }
        step = next;
    }
    return false;
}

bool TLbfgsState::Update(TNeuroNet& net, TBatchEngine& engine, std::span<const double> gradient, double loss)
{
    CopyParameters(net, weights_);
    remember(gradient);
    const double norm = std::sqrt(dot(gradient, gradient));
    bool found = false;
    if (norm > 0) {
        direction(gradient);
        // A direction without memory is the gradient's, whose length says
        // nothing about a good step: the first trial moves the weights by 1.
        found = search(engine, gradient, loss, changes_.empty() ? 1 / norm : 1.0);
        if (!found && !changes_.empty()) {
            changes_.clear();
            direction(gradient);
            found = search(engine, gradient, loss, 1 / norm);
        }
    }
    stalled_ = !found;
    if (!found) {
        havePrevious_ = false;
        return false;
    }
    for (std::size_t n = 0; n < trial_.size(); ++n)
        lastStep_[n] = trial_[n] - weights_[n];
    previousGradient_.assign(gradient.begin(), gradient.end());
    havePrevious_ = true;
    SetParameters(net, trial_);
    return true;
}
