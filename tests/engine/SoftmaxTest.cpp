#include "engine/Softmax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/DoubleMath.h"
#include "engine/Extended.h"
#include "engine/ExtendedMath.h"

namespace {

const auto doubleExp = [](double x) { return double_math::Exp(x); };
const auto doubleLog = [](double x) { return double_math::Log(x); };
const auto extendedExp = [](Extended t) { return extended_math::Exp(t); };

// Sums far beyond the exponential's range still give probabilities, in both
// arithmetics, and the two agree to a double's precision.
TEST(Softmax, ShiftsBySumsLargestInBothArithmetics)
{
    const std::vector<std::vector<double>> cases = {
        {0, 0}, {1, 2, 3}, {1000, 1001, 999}, {-800, -801}, {3, -1e300, 3}, {1e-300, 0, -1e-300, 5},
    };
    for (const auto& z : cases) {
        const int n = int(z.size());
        std::vector<double> inDouble(z.size()), inExtended = z;
        ASSERT_TRUE(softmax::Normalize<double>(z.data(), inDouble.data(), n, doubleExp));
        ASSERT_TRUE(softmax::Normalize<Extended>(inExtended.data(), inExtended.data(), n, extendedExp));
        double total = 0;
        for (std::size_t i = 0; i < z.size(); ++i) {
            total += inDouble[i];
            EXPECT_NEAR(inDouble[i], inExtended[i], 4e-16) << z[0] << " " << i;
        }
        EXPECT_NEAR(total, 1, 4e-16) << z[0];
    }
}

// A sum that is not a number fails the softmax; pattern by pattern the sums
// are left as they were.
TEST(Softmax, ANotANumberSumFailsAndExtendedLeavesTheSums)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const std::vector<double>& z : {std::vector<double>{nan, 1}, std::vector<double>{1, nan, 2}}) {
        std::vector<double> y = z, out(z.size());
        EXPECT_FALSE(softmax::Normalize<Extended>(y.data(), y.data(), int(y.size()), extendedExp));
        for (std::size_t i = 0; i < z.size(); ++i)
            EXPECT_TRUE(y[i] == z[i] || (std::isnan(y[i]) && std::isnan(z[i]))) << i;
        EXPECT_FALSE(softmax::Normalize<double>(z.data(), out.data(), int(z.size()), doubleExp));
    }
}

// The log of the sum of exponentials without overflow, against the long
// double library's where that can still be formed.
TEST(Softmax, LogSumExpOfLargeSums)
{
    struct Case {
        std::vector<double> z;
        long double expected;
    };
    const Case cases[] = {
        {{0}, 0},
        {{0, 0}, std::log(2.0L)},
        {{1000, 1000}, 1000 + std::log(2.0L)},
        {{-1000, 2, 1}, 2 + std::log1p(std::exp(-1.0L) + std::exp(-1002.0L))},
        {{700, 710, 705}, 710 + std::log1p(std::exp(-10.0L) + std::exp(-5.0L))},
    };
    for (const Case& c : cases) {
        const double got = softmax::LogSumExp<double>(c.z.data(), int(c.z.size()), doubleExp, doubleLog);
        EXPECT_NEAR(got, double(c.expected), 4 * std::fabs(double(c.expected)) * 1.2e-16 + 1e-300) << c.z[0];
    }
}

}  // namespace
