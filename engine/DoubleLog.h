#pragma once

#include <cmath>

#include "engine/FixedBits.h"

namespace double_log {

// The natural logarithm of a positive, finite x from plain IEEE operations,
// so that every machine gives the same bits (the C library's logarithm picks
// a different path on processors with fused multiply-adds). Within a few
// units in the last place: x = m 2^e with m in [sqrt(1/2), sqrt(2)), and
// ln m = 2 atanh(s) for s = (m - 1) / (m + 1), |s| < 0.172, whose series has
// converged to below 1e-17 at s^23.
inline double Log(double x)
{
    constexpr double kLn2High = 6.93147180369123816490e-01;  // its low 32 bits zero, so e ln 2 is exact
    constexpr double kLn2Low = 1.90821492927058770002e-10;
    int e = 0;
    double m = std::frexp(x, &e);
    if (m < 0.70710678118654752440) {
        m *= 2;
        --e;
    }
    const double s = (m - 1) / (m + 1), s2 = s * s;
    double series = 1.0 / 23;
    for (int k = 21; k >= 1; k -= 2)
        series = series * s2 + 1.0 / k;
    return double(e) * kLn2High + (double(e) * kLn2Low + 2 * s * series);
}

}  // namespace double_log
