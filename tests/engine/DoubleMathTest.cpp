#include "engine/DoubleMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Units in the last place between a double and the exact value.
double ulps(double got, long double exact)
{
    const double nearest = double(exact);
    return double(std::fabs(got - exact) / (std::nextafter(nearest, INFINITY) - nearest));
}

TEST(DoubleMathExp, WithinAboutAUnitInTheLastPlaceOverTheWholeRange)
{
    std::mt19937_64 generator(3);
    std::uniform_real_distribution<double> wide(-708, 709.7), narrow(-2, 2);
    double worst = 0;
    for (int i = 0; i < 200000; ++i) {
        const double x = i % 2 ? wide(generator) : narrow(generator);
        worst = std::max(worst, ulps(double_math::Exp(x), std::exp(static_cast<long double>(x))));
    }
    EXPECT_LT(worst, 1.5);
}

TEST(DoubleMathExp, EdgesAndSpecialValues)
{
    EXPECT_EQ(double_math::Exp(0), 1.0);
    EXPECT_EQ(double_math::Exp(1e-300), 1.0);
    EXPECT_EQ(double_math::Exp(710), INFINITY);
    EXPECT_EQ(double_math::Exp(INFINITY), INFINITY);
    EXPECT_EQ(double_math::Exp(-INFINITY), 0.0);
    EXPECT_EQ(double_math::Exp(-800), 0.0);
    EXPECT_TRUE(std::isnan(double_math::Exp(NAN)));
    // Where k reaches 1024 the power of two is built in two parts.
    EXPECT_LT(ulps(double_math::Exp(709.7), std::exp(static_cast<long double>(709.7))), 1.5);
    EXPECT_LT(ulps(double_math::Exp(-708.3), std::exp(static_cast<long double>(-708.3))), 1.5);
}

// Over the sums of exponentials the cross-entropy takes the logarithm of
// (1 and up) and far beyond, against the long double logarithm.
TEST(DoubleMathLog, WithinAFewUnitsInTheLastPlace)
{
    std::mt19937_64 generator(5);
    std::uniform_real_distribution<double> near(1, 4), exponent(-300, 300);
    double worst = 0;
    for (int i = 0; i < 200000; ++i) {
        const double x = i % 2 ? near(generator) : std::pow(10.0, exponent(generator));
        worst = std::max(worst, ulps(double_math::Log(x), std::log(static_cast<long double>(x))));
    }
    EXPECT_LT(worst, 3.0);
    EXPECT_EQ(double_math::Log(1.0), 0.0);
    EXPECT_EQ(double_math::Log(std::exp(1.0)), 1.0);
}

}  // namespace
