/*
 * Sorts and measures chart series: SortByX orders points by x, PlotBounds grows a rectangle from
 * its Empty state one finite point at a time, and Correlation computes Pearson's coefficient in
 * two passes over the points.
 */
#include "analysis/PlotPoints.h"

#include <algorithm>
#include <cmath>
#include <limits>

void SortByX(PlotPoints& points)
{
    // Mapping NaN to infinity keeps the comparison a strict weak order, which a raw NaN would
    // break; NaN and infinite x then tie and keep their order.
    auto key = [](const PlotPoint& p) {
        return std::isnan(p.X) ? std::numeric_limits<double>::infinity() : p.X;
    };
    auto before = [&](const PlotPoint& a, const PlotPoint& b) { return key(a) < key(b); };
    if (!std::is_sorted(points.begin(), points.end(), before))
        std::stable_sort(points.begin(), points.end(), before);
}

void PlotBounds::Include(const PlotPoint& p)
{
    if (!std::isfinite(p.X) || !std::isfinite(p.Y))
        return;
    if (Empty) {
        MinX = MaxX = p.X;
        MinY = MaxY = p.Y;
        Empty = false;
        return;
    }
    MinX = std::min(MinX, p.X);
    MaxX = std::max(MaxX, p.X);
    MinY = std::min(MinY, p.Y);
    MaxY = std::max(MaxY, p.Y);
}

void PlotBounds::Include(std::span<const PlotPoint> points)
{
    for (const PlotPoint& p : points)
        Include(p);
}

void PlotBounds::Include(const PlotBounds& other)
{
    if (other.Empty)
        return;
    // Each corner goes through the point overload, so an empty receiver takes the first corner and
    // the second one widens it.
    Include(PlotPoint{other.MinX, other.MinY});
    Include(PlotPoint{other.MaxX, other.MaxY});
}

double Correlation(std::span<const PlotPoint> points)
{
    const std::size_t n = points.size();
    if (n < 2)
        return std::numeric_limits<double>::quiet_NaN();
    // For example (0,0), (1,2), (2,4) give means 1 and 2, then sxy 4, sxx 2 and syy 8, so the
    // result is 4 / sqrt(16) = 1.
    long double meanX = 0, meanY = 0;
    for (const PlotPoint& p : points) {
        meanX += p.X;
        meanY += p.Y;
    }
    meanX /= n;
    meanY /= n;
    long double sxy = 0, sxx = 0, syy = 0;
    for (const PlotPoint& p : points) {
        const long double dx = p.X - meanX, dy = p.Y - meanY;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    if (!(sxx > 0) || !(syy > 0))
        return std::numeric_limits<double>::quiet_NaN();
    return double(sxy / std::sqrt(sxx * syy));
}
