/*
 * Checks double_exp::Exp against the long double exponential: over 200,000 points that alternate
 * between the whole finite range and values near zero, the worst error must stay below 1.5 ulps,
 * and fixed cases cover zero, tiny arguments, overflow, underflow, infinities, NaN and the largest
 * exponents.
 */
#include "engine/DoubleExp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Units in the last place between a double and the exact value.
double ulps(double got, long double exact)
{
    const double nearest = double(exact);
    // The ulp is the step above the double nearest the exact value; for an exact value of 1 it is
    // 2^-52.
    return double(std::fabs(got - exact) / (std::nextafter(nearest, INFINITY) - nearest));
}

TEST(DoubleExp, WithinAboutAUnitInTheLastPlaceOverTheWholeRange)
{
    std::mt19937_64 generator(3);
    // Within these bounds exp stays finite, and at -708 it is still just above the smallest normal
    // double.
    std::uniform_real_distribution<double> wide(-708, 709.7), narrow(-2, 2);
    double worst = 0;
    for (int i = 0; i < 200000; ++i) {
        const double x = i % 2 ? wide(generator) : narrow(generator);
        worst = std::max(worst, ulps(double_exp::Exp(x), std::exp(static_cast<long double>(x))));
    }
    EXPECT_LT(worst, 1.5);
}

TEST(DoubleExp, EdgesAndSpecialValues)
{
    EXPECT_EQ(double_exp::Exp(0), 1.0);
    EXPECT_EQ(double_exp::Exp(1e-300), 1.0);
    // exp(710) exceeds the largest double, so the result must overflow to infinity.
    EXPECT_EQ(double_exp::Exp(710), INFINITY);
    EXPECT_EQ(double_exp::Exp(INFINITY), INFINITY);
    EXPECT_EQ(double_exp::Exp(-INFINITY), 0.0);
    EXPECT_EQ(double_exp::Exp(-800), 0.0);
    EXPECT_TRUE(std::isnan(double_exp::Exp(NAN)));
    // Where k reaches 1024 the power of two is built in two parts.
    EXPECT_LT(ulps(double_exp::Exp(709.7), std::exp(static_cast<long double>(709.7))), 1.5);
    EXPECT_LT(ulps(double_exp::Exp(-708.3), std::exp(static_cast<long double>(-708.3))), 1.5);
}

}  // namespace
