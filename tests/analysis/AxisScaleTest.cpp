/*
 * Tests for ScaleAxis and ScaleLogAxis, the functions that choose chart axis bounds and tick
 * spacing. A fixed table pins exact results for each AxisFit mode and an optional minimum step. A
 * sweep over extreme ranges, in both argument orders and every fit, checks properties that must
 * hold for any input. Two smaller tests cover the sign of tiny values and whole-decade logarithmic
 * axes.
 */
#include "analysis/AxisScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The largest finite double, which pushes ranges to the edge where their width no longer fits in a
// double.
constexpr double kTop = std::numeric_limits<double>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(AxisScale, RoundNumbersAboutFiveAcross)
{
    struct Case {
        double lo, hi;
        AxisFit fit;
        double minStep;
        AxisScale expected;
    };
    // The last two rows expect whatever AxisScale{} holds, so an infinite or NaN bound gives that
    // default scale.
    const Case cases[] = {
        {0, 1000, AxisFit::Round, 0, {0, 1000, 200, 0}},
        {0, 999, AxisFit::Round, 0, {0, 1000, 200, 0}},  // holds still while the data grow a little
        {0, 37.5, AxisFit::Round, 0, {0, 40, 10, 0}},
        {-40, 20, AxisFit::Round, 0, {-40, 20, 10, -40}},
        {0, 0, AxisFit::Round, 0, {-1, 1, 0.5, -1}},  // a single value gets room around it
        {5, 5, AxisFit::Round, 0, {4.4, 5.6, 0.2, 4.4}},
        {1, 4, AxisFit::Round, 1, {1, 4, 1, 1}},  // counts tick on whole numbers
        {0, 1, AxisFit::Round, 1, {0, 1, 1, 0}},
        {0, 10, AxisFit::Padded, 0, {-0.5, 10.5, 2, 0}},
        {2, 2, AxisFit::Padded, 0, {1.45, 2.55, 0.2, 1.6}},
        {0.25, 0.75, AxisFit::Exact, 0, {0.25, 0.75, 0.1, 0.3}},
        {0, kInf, AxisFit::Round, 0, {}},
        {std::nan(""), 1, AxisFit::Padded, 0, {}},
    };
    for (const Case& c : cases) {
        const AxisScale s = ScaleAxis(c.lo, c.hi, c.fit, c.minStep);
        // An absolute tolerance of 1e-12, with the failing range printed beside each mismatch.
        EXPECT_NEAR(s.Min, c.expected.Min, 1e-12) << c.lo << ".." << c.hi;
        EXPECT_NEAR(s.Max, c.expected.Max, 1e-12) << c.lo << ".." << c.hi;
        EXPECT_NEAR(s.Interval, c.expected.Interval, 1e-12) << c.lo << ".." << c.hi;
        EXPECT_NEAR(s.Anchor, c.expected.Anchor, 1e-12) << c.lo << ".." << c.hi;
    }
}

// Tiny, huge, zero-wide, far from zero, in either order: never more than a
// few dozen ticks, never an interval the chart takes for zero, and the data
// inside the axis.
TEST(AxisScale, EveryRangeGetsAFewTicksAroundItsData)
{
    const double ranges[][2] = {
        {-8.5e-14, 2.6e-14}, {1e-14, 3e-14}, {0, 1e-300}, {-1e-300, 0}, {1e-14, 1e-14},
        {-80, 40}, {0, 1e6}, {1e6, 1e6 + 1e-9}, {-1e308, 1e308}, {-kTop, kTop}, {kTop, kTop},
        {-kTop, -kTop}, {0, 5e-324}, {123456789, 123456789}, {-3, -3}, {0, 0},
    };
    for (const auto& r : ranges)
        for (AxisFit fit : {AxisFit::Round, AxisFit::Padded, AxisFit::Exact})
            for (bool swapped : {false, true}) {
                // Swapping the bounds checks that ScaleAxis accepts lo greater than hi.
                const double lo = swapped ? r[1] : r[0], hi = swapped ? r[0] : r[1];
                const AxisScale s = ScaleAxis(lo, hi, fit);
                SCOPED_TRACE(testing::Message() << lo << ".." << hi << " fit " << int(fit));
                ASSERT_TRUE(std::isfinite(s.Min) && std::isfinite(s.Max) && std::isfinite(s.Interval));
                EXPECT_LT(s.Min, s.Max);
                EXPECT_GE(s.Interval, kFinestAxisInterval);
                // Widened to long double before subtracting, so the width of -kTop..kTop need not
                // overflow to infinity where long double is wider.
                EXPECT_LE((static_cast<long double>(s.Max) - s.Min) / s.Interval, kMostAxisIntervals);
                // min and max are needed because lo and hi may arrive swapped.
                EXPECT_LE(s.Min, std::min(lo, hi));
                EXPECT_GE(s.Max, std::max(lo, hi));
                EXPECT_GE(s.Anchor, s.Min);
                EXPECT_LE(s.Anchor, s.Max);
            }
}

TEST(AxisScale, TinyValuesStayOnTheirSideOfZero)
{
    // Data that are all positive keep zero as an exact floor, and negative data keep zero as an
    // exact ceiling.
    const AxisScale bars = ScaleAxis(0, 3e-14, AxisFit::Round);
    EXPECT_EQ(bars.Min, 0);
    EXPECT_GT(bars.Max, 3e-14);
    const AxisScale below = ScaleAxis(-3e-14, -1e-14, AxisFit::Round);
    EXPECT_EQ(below.Max, 0);
    EXPECT_LT(below.Min, -3e-14);
}

TEST(AxisScale, LogarithmicAxesSpanWholeDecadesAroundTheValuesAboveZero)
{
    struct Case {
        double lo, hi;
        LogAxisScale expected;
    };
    // Only the positive inputs count, and each bound is rounded out to a power of ten.
    // 1e-300..1e10 keeps just the top twelve decades, 0.01 to 1e10.
    const Case cases[] = {
        {0.003, 250, {0.001, 1000}},
        {250, 0.003, {0.001, 1000}},
        {5, 5, {1, 10}},
        {100, 100, {100, 1000}},
        {0, 3, {1, 10}},                  // zero has no place on a log axis
        {std::nan(""), kInf, {0.1, 1}},   // nothing to show
        {1e-300, 1e10, {0.01, 1e10}},     // the top twelve decades when there are more
    };
    for (const Case& c : cases) {
        const LogAxisScale s = ScaleLogAxis(c.lo, c.hi);
        EXPECT_DOUBLE_EQ(s.Min, c.expected.Min) << c.lo << ".." << c.hi;
        EXPECT_DOUBLE_EQ(s.Max, c.expected.Max) << c.lo << ".." << c.hi;
    }
}

}  // namespace
