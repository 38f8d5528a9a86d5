#include "training/Lbfgs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "engine/Errors.h"
#include "engine/FixedBits.h"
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

bool sameBits(std::span<const double> a, std::span<const double> b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The trials one line search may take; each is a pass with the gradient.
constexpr int kMaxTrials = 40;

}  // namespace

TLbfgsState::TLbfgsState(std::size_t parameters, const TLbfgsSettings& settings)
    : settings_(settings),
      origin_(parameters),
      gradient_(parameters),
      direction_(parameters),
      previousGradient_(parameters),
      lastStep_(parameters)
{
    if (settings.Memory < 1 || settings.Memory > 100)
        throw TError(TErrorKind::Refused, "L-BFGS keeps from 1 to 100 pairs of changes");
    for (Point* point : {&kept_, &trial_, &low_}) {
        point->Coordinates.resize(parameters);
        point->Gradient.resize(parameters);
    }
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

namespace {

// The minimum of the cubic through two samples' values and slopes (Nocedal
// and Wright, 3.59); NaN when the cubic has none.
template <class Sample>
double cubicMinimum(const Sample& a, const Sample& b)
{
    const double d1 = a.Slope + b.Slope - 3 * (a.Value - b.Value) / (a.Step - b.Step);
    const double square = d1 * d1 - a.Slope * b.Slope;
    if (!(square >= 0))
        return std::numeric_limits<double>::quiet_NaN();
    const double d2 = std::copysign(std::sqrt(square), b.Step - a.Step);
    return b.Step - (b.Step - a.Step) * (b.Slope + d2 - d1) / (b.Slope - a.Slope + 2 * d2);
}

// The minimum of the parabola through a's value and slope and b's value;
// NaN when it opens downwards.
template <class Sample>
double quadraticMinimum(const Sample& a, const Sample& b)
{
    const double h = b.Step - a.Step;
    const double curvature = b.Value - a.Value - a.Slope * h;
    if (!(curvature > 0))
        return std::numeric_limits<double>::quiet_NaN();
    return a.Step - a.Slope * h * h / (2 * curvature);
}

// The next trial between low and high, kept a tenth of the way from either
// end so the bracket shrinks; a failed high (an overflow) says nothing about
// the shape, and the trial goes a tenth of the way towards it.
template <class Sample>
double interpolate(const Sample& low, const Sample& high)
{
    const double width = high.Step - low.Step;
    if (!std::isfinite(high.Value))
        return low.Step + 0.1 * width;
    double step = cubicMinimum(low, high);
    if (!std::isfinite(step))
        step = quadraticMinimum(low, high);
    if (!std::isfinite(step))
        step = low.Step + 0.5 * width;
    const double near = low.Step + 0.1 * width, far = high.Step - 0.1 * width;
    return std::clamp(step, std::min(near, far), std::max(near, far));
}

// The next trial beyond b, a step that lowered the loss while the slope
// stayed steep: where the cubic through a and b has its minimum, between
// twice and five times as far from a as b.
template <class Sample>
double extrapolate(const Sample& a, const Sample& b)
{
    const double width = b.Step - a.Step;
    const double nearest = b.Step + width, farthest = b.Step + 4 * width;
    const double step = cubicMinimum(a, b);
    return std::isfinite(step) ? std::clamp(step, nearest, farthest) : farthest;
}

}  // namespace

TLbfgsState::Sample TLbfgsState::sample(TObjective& objective, double step, Point& at, bool withErrors)
{
    for (std::size_t n = 0; n < origin_.size(); ++n)
        at.Coordinates[n] = BoundWeight(origin_[n] + step * direction_[n]);
    at.HasErrors = withErrors;
    if (withErrors)
        at.Errors.Fill(0);
    if (!objective.EvaluateWithGradient(at.Coordinates, at.Gradient, at.Statistics, withErrors ? &at.Errors : nullptr))
        return {step, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    // A coordinate held at the bound no longer moves along the line.
    double slope = 0;
    for (std::size_t n = 0; n < origin_.size(); ++n)
        if (at.Coordinates[n] == origin_[n] + step * direction_[n])
            slope += at.Gradient[n] * direction_[n];
    return {step, at.Statistics.Loss, slope};
}

void TLbfgsState::keep(Point& accepted)
{
    std::swap(kept_, accepted);
    haveKept_ = true;
    for (std::size_t n = 0; n < origin_.size(); ++n)
        lastStep_[n] = kept_.Coordinates[n] - origin_[n];
}

// Nocedal and Wright's Algorithms 3.5 and 3.6 in one loop: steps grow until
// they bracket a point of the strong Wolfe conditions, then the bracket
// shrinks around it. low is always the best step so far that lowered the
// loss enough (0 at first); when the trials run out, a low beyond 0 is taken.
bool TLbfgsState::search(TObjective& objective, double loss, double firstStep, bool withErrors)
{
    const double slope = dot(gradient_, direction_);
    if (!(slope < 0))
        return false;
    const auto decreases = [&](const Sample& s) {
        return s.Value < loss && s.Value <= loss + kSufficientDecrease * s.Step * slope;
    };
    Sample low{0, loss, slope}, high = low;
    bool bracketed = false;
    double step = firstStep;
    for (int trial = 0; trial < kMaxTrials; ++trial) {
        const Sample s = sample(objective, step, trial_, withErrors);
        if (!decreases(s) || s.Value >= low.Value) {
            high = s;
            bracketed = true;
        } else if (std::fabs(s.Slope) <= -kCurvature * slope) {
            keep(trial_);
            return true;
        } else {
            if (bracketed ? s.Slope * (high.Step - low.Step) >= 0 : s.Slope >= 0) {
                high = low;
                bracketed = true;
            }
            const Sample before = low;
            low = s;
            std::swap(low_, trial_);
            if (!bracketed) {
                step = extrapolate(before, low);
                continue;
            }
        }
        step = interpolate(low, high);
        if (step == low.Step || step == high.Step)
            break;
    }
    if (low.Step > 0) {
        keep(low_);
        return true;
    }
    return false;
}

bool TLbfgsState::step(TObjective& objective, double loss, const TMatrix* errors)
{
    const bool withErrors = errors && trial_.Errors.SetSize(errors->Rows(), errors->Cols())
                            && low_.Errors.SetSize(errors->Rows(), errors->Cols());
    remember(gradient_);
    const double norm = std::sqrt(dot(gradient_, gradient_));
    bool found = false;
    if (norm > 0) {
        direction(gradient_);
        // A direction without memory is the gradient's, whose length says
        // nothing about a good step: the first trial moves the coordinates by 1.
        found = search(objective, loss, changes_.empty() ? 1 / norm : 1.0, withErrors);
        if (!found && !changes_.empty()) {
            changes_.clear();
            direction(gradient_);
            found = search(objective, loss, 1 / norm, withErrors);
        }
    }
    stalled_ = !found;
    havePrevious_ = found;
    if (found)
        std::swap(previousGradient_, gradient_);
    return found;
}

bool TLbfgsState::measureStart(TObjective& objective, std::span<const double> coordinates,
                               TPassStatistics& statistics, TMatrix* errors)
{
    const bool known = haveKept_ && sameBits(kept_.Coordinates, coordinates)
                       && (!errors
                           || (kept_.HasErrors && kept_.Errors.Rows() == errors->Rows()
                               && kept_.Errors.Cols() == errors->Cols()));
    haveKept_ = false;
    origin_.assign(coordinates.begin(), coordinates.end());
    if (!known)
        return objective.EvaluateWithGradient(coordinates, gradient_, statistics, errors);
    std::swap(gradient_, kept_.Gradient);
    statistics = kept_.Statistics;
    if (errors)
        for (int j = 0; j < errors->Rows(); ++j)
            for (int p = 0; p < errors->Cols(); ++p)
                errors->SetItem(j, p, errors->GetItem(j, p) + kept_.Errors.GetItem(j, p));
    return true;
}

bool TLbfgsState::Epoch(TObjective& objective, std::span<double> coordinates, TPassStatistics& statistics,
                        TMatrix* errors)
{
    if (!measureStart(objective, coordinates, statistics, errors))
        return false;
    if (step(objective, statistics.Loss, errors))
        std::copy(kept_.Coordinates.begin(), kept_.Coordinates.end(), coordinates.begin());
    return true;
}
