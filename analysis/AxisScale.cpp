#include "analysis/AxisScale.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

using Wide = long double;  // the width of the whole double range is finite here

constexpr Wide kTop = std::numeric_limits<double>::max();

Wide clampToDouble(Wide value) { return std::clamp(value, -kTop, kTop); }

// About `intervals` intervals across width, rounded to 1, 2 or 5 times a
// power of ten.
Wide niceInterval(Wide width, int intervals)
{
    const Wide rough = width / std::clamp(intervals, 2, 5);
    const Wide power = std::pow(10.0L, std::floor(std::log10(rough)));
    const Wide fraction = rough / power;
    const int nice = fraction < 1.5 ? 1 : fraction < 3.5 ? 2 : fraction < 7.5 ? 5 : 10;
    return nice * power;
}

// A range with room for a few of the finest intervals, and for a value far
// from zero a width the double can still tell apart from its ends.
std::pair<Wide, Wide> usableRange(Wide lo, Wide hi, AxisFit fit)
{
    if (!(hi > lo)) {
        const Wide margin = fit == AxisFit::Padded ? 0.5L : lo == 0 ? 1.0L : std::fabs(lo) / 10;
        lo -= margin;
        hi += margin;
    }
    const Wide magnitude = std::max(std::fabs(lo), std::fabs(hi));
    const Wide least = std::max<Wide>(4 * kFinestAxisInterval, magnitude * 1e-9L);
    if (hi - lo < least) {
        // Values on one side of zero stay on it: a tiny bar stands on the
        // zero line, not across it.
        const Wide middle = (lo + hi) / 2;
        const Wide bottom = lo >= 0 ? std::max<Wide>(0, middle - least / 2) : middle - least / 2;
        const Wide top = hi <= 0 ? std::min<Wide>(0, bottom + least) : bottom + least;
        lo = top - least;
        hi = top;
    }
    if (fit == AxisFit::Padded) {
        const Wide margin = (hi - lo) / 20;
        lo -= margin;
        hi += margin;
    }
    return {clampToDouble(lo), clampToDouble(hi)};
}

}  // namespace

AxisScale ScaleAxis(double low, double high, AxisFit fit, double minStep, int intervals)
{
    if (!std::isfinite(low) || !std::isfinite(high))
        return {};
    auto [lo, hi] = usableRange(std::min(low, high), std::max(low, high), fit);
    Wide interval = std::max<Wide>({niceInterval(hi - lo, intervals), minStep, kFinestAxisInterval});
    // A minimum step coarser than the data needs can only lower the count;
    // this keeps any rounding of the width within the limit too.
    while ((hi - lo) / interval > kMostAxisIntervals - 2)
        interval *= 2;
    if (fit == AxisFit::Round) {
        lo = clampToDouble(std::floor(lo / interval) * interval);
        hi = clampToDouble(std::ceil(hi / interval) * interval);
    }
    Wide anchor = std::ceil(lo / interval) * interval;
    if (anchor > hi)
        anchor = lo;
    return {double(lo), double(hi), double(interval), double(anchor)};
}

LogAxisScale ScaleLogAxis(double lo, double hi)
{
    const bool loUsable = std::isfinite(lo) && lo > 0, hiUsable = std::isfinite(hi) && hi > 0;
    if (!loUsable && !hiUsable)
        return {};
    if (!loUsable)
        lo = hi;
    if (!hiUsable)
        hi = lo;
    if (lo > hi)
        std::swap(lo, hi);
    int bottom = int(std::floor(std::log10(lo)));
    int top = int(std::ceil(std::log10(hi)));
    if (top == bottom)
        ++top;
    bottom = std::max(bottom, top - kMostLogDecades);
    // Decades past the double range are clamped to its ends.
    return {std::max(std::pow(10.0, bottom), std::numeric_limits<double>::denorm_min()),
            std::min(std::pow(10.0, top), std::numeric_limits<double>::max())};
}
