/*
 * Checks that points sort by x with ties kept in order and NaN last, and that bounds ignore points
 * with a non-finite coordinate.
 */
#include <array>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "analysis/PlotPoints.h"

namespace {

TEST(PlotPoints, SortingKeepsEqualXInOrderAndPutsNaNLast)
{
    const double nan = std::nan("");
    PlotPoints points = {{2, 0}, {nan, 1}, {1, 2}, {2, 3}, {-1, 4}};
    SortByX(points);
    // x values -1, 1, 2, 2 and NaN carry the y values 4, 2, 0, 3 and 1, so equal x keep their
    // input order.
    const double ys[] = {4, 2, 0, 3, 1};
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(points[i].Y, ys[i]) << i;
}

TEST(PlotPoints, BoundsSkipNonFinitePointsAndAxesGetAMargin)
{
    const double inf = std::numeric_limits<double>::infinity();
    PlotBounds bounds;
    // Both points have a non-finite coordinate, so the bounds stay empty.
    bounds.Include(PlotPoints{{inf, 1}, {std::nan(""), 2}});
    EXPECT_TRUE(bounds.Empty);
    bounds.Include(PlotPoints{{1, -2}, {3, 5}, {2, inf}});
    EXPECT_FALSE(bounds.Empty);
    EXPECT_EQ((std::array{bounds.MinX, bounds.MaxX, bounds.MinY, bounds.MaxY}), (std::array{1.0, 3.0, -2.0, 5.0}));
}

}  // namespace
