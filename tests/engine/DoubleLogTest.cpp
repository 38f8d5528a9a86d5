#include "engine/DoubleLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

// Over the sums of exponentials the cross-entropy takes the logarithm of
// (1 and up) and far beyond, against the long double logarithm.
TEST(DoubleLog, WithinAFewUnitsInTheLastPlace)
{
    std::mt19937_64 generator(5);
    std::uniform_real_distribution<double> near(1, 4), exponent(-300, 300);
    double worst = 0;
    for (int i = 0; i < 200000; ++i) {
        const double x = i % 2 ? near(generator) : std::pow(10.0, exponent(generator));
        const long double exact = std::log(static_cast<long double>(x));
        const double nearest = double(exact);
        const double ulp = std::fabs(std::nextafter(nearest, INFINITY) - nearest);
        worst = std::max(worst, double(std::fabs(double_log::Log(x) - exact) / ulp));
    }
    EXPECT_LT(worst, 3.0);
    EXPECT_EQ(double_log::Log(1.0), 0.0);
    EXPECT_EQ(double_log::Log(std::exp(1.0)), 1.0);
}
