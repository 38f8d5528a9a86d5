#include "engine/DoubleSine.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

// The engine's sine and cosine against the C library's extended ones: within
// an ulp, though built from plain double operations alone, so they give the
// same bits under every C library and on every processor.
namespace {

double ulps(double got, long double exact)
{
    const double nearest = double(exact);
    const double step = std::nextafter(std::fabs(nearest), INFINITY) - std::fabs(nearest);
    return double(std::fabs(got - exact) / step);
}

TEST(DoubleSine, WithinAnUlpOfTheExtendedLibraryOverAWideTable)
{
    struct Range {
        const char* what;
        double low, high;
    };
    // Near zero, around the quadrants' edges, and up to where k reaches 2^20.
    const Range ranges[] = {
        {"small", -1e-3, 1e-3}, {"one turn", -7, 7}, {"hundreds", -700, 700}, {"wide", -1.6e6, 1.6e6}};
    std::mt19937_64 generator(41);
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.what);
        std::uniform_real_distribution<double> value(r.low, r.high);
        double worstSine = 0, worstCosine = 0;
        for (int i = 0; i < 200000; ++i) {
            const double x = value(generator);
            worstSine = std::max(worstSine, ulps(double_sine::Sin(x), std::sin(static_cast<long double>(x))));
            worstCosine = std::max(worstCosine, ulps(double_sine::Cos(x), std::cos(static_cast<long double>(x))));
        }
        EXPECT_LT(worstSine, 1.0);
        EXPECT_LT(worstCosine, 1.0);
    }
}

TEST(DoubleSine, EdgesAndSpecialValues)
{
    EXPECT_EQ(double_sine::Sin(0.0), 0.0);
    EXPECT_TRUE(std::signbit(double_sine::Sin(-0.0)));
    EXPECT_EQ(double_sine::Cos(0.0), 1.0);
    EXPECT_EQ(double_sine::Sin(1e-300), 1e-300);
    // Nearest doubles to multiples of pi/2, where the reduction cancels most.
    for (const double x : {M_PI, M_PI_2, 3 * M_PI_2, 2 * M_PI, 1000 * M_PI, -355.0, 710.0 * M_PI_2}) {
        SCOPED_TRACE(x);
        EXPECT_LT(ulps(double_sine::Sin(x), std::sin(static_cast<long double>(x))), 1.0);
        EXPECT_LT(ulps(double_sine::Cos(x), std::cos(static_cast<long double>(x))), 1.0);
    }
    EXPECT_TRUE(std::isnan(double_sine::Sin(INFINITY)));
    EXPECT_TRUE(std::isnan(double_sine::Cos(-INFINITY)));
    EXPECT_TRUE(std::isnan(double_sine::Sin(NAN)));
    // Beyond the reduction's range the values stay those of a sine.
    for (const double x : {1.7e6, -3e9, 1e15, 9.2e18}) {
        SCOPED_TRACE(x);
        EXPECT_LE(std::fabs(double_sine::Sin(x)), 1.0);
        EXPECT_LE(std::fabs(double_sine::Cos(x)), 1.0);
        EXPECT_NEAR(double_sine::Sin(x) * double_sine::Sin(x) + double_sine::Cos(x) * double_sine::Cos(x), 1.0, 1e-15);
    }
}

TEST(DoubleSine, BeyondTheShortReductionStillWithinAnUlp)
{
    // Just past the three-part reduction, the exponents where the integer
    // reduction's window of 2/pi crosses its words, the sums the program
    // still takes (1e50), the largest double, and the double nearest to a
    // multiple of pi/2 of them all.
    const double table[] = {1.6000001e6,     2e6,   1e7,    3e9,   0x1p52, 1e15, 9.2e18, 0x1p63 * 1.5, 1e22,
                            0x1.fffffffffffffp66, 0x1p67, 1e50, 1e100, 1e300, DBL_MAX,
                            std::ldexp(6381956970095103.0, 797)};
    for (const double magnitude : table)
        for (const double x : {magnitude, -magnitude}) {
            SCOPED_TRACE(x);
            EXPECT_LT(ulps(double_sine::Sin(x), std::sin(static_cast<long double>(x))), 1.0);
            EXPECT_LT(ulps(double_sine::Cos(x), std::cos(static_cast<long double>(x))), 1.0);
        }
    std::mt19937_64 generator(43);
    std::uniform_real_distribution<double> mantissa(1, 2);
    std::uniform_int_distribution<int> exponent(21, 1023);
    double worstSine = 0, worstCosine = 0;
    for (int i = 0; i < 200000; ++i) {
        const double x = std::ldexp(mantissa(generator), exponent(generator));
        worstSine = std::max(worstSine, ulps(double_sine::Sin(x), std::sin(static_cast<long double>(x))));
        worstCosine = std::max(worstCosine, ulps(double_sine::Cos(x), std::cos(static_cast<long double>(x))));
    }
    EXPECT_LT(worstSine, 1.0);
    EXPECT_LT(worstCosine, 1.0);
}

}  // namespace
