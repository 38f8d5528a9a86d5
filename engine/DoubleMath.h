#pragma once

#include <cmath>
#include <cstdint>

#include "engine/FixedBits.h"

// The batch engine's exponential and logarithm, in double precision.
//
// e^x within about one unit in the last place, from plain IEEE operations
// only: no table, no library call and no fused multiply-add, so that every
// x86-64 machine gives the same bits (the C library picks its exp by the
// processor it runs on) and a loop over an array of arguments can run in
// vector registers.
//
// x = k ln2 + r with |r| <= ln2 / 2, so e^x = 2^k e^r; k comes from adding
// 1.5 * 2^52, which rounds to the nearest integer and leaves it in the low
// bits; ln2 is split so that k * kLn2High is exact; e^r is its Taylor
// polynomial of degree 13, whose remainder stays below 1e-17.
namespace double_math {
// Each file gets its own copy: the kernels' files are built for wider
// vectors, and one shared copy could carry their instructions into the
// baseline's code. For the same reason Exp calls no template of the standard
// library, which the linker would share between files.
namespace {

inline constexpr double kLog2e = 1.4426950408889634;
inline constexpr double kLn2High = 0x1.62e42fee00000p-1;
inline constexpr double kLn2Low = 0x1.a39ef35793c76p-33;
inline constexpr double kShifter = 0x1.8p52;
// Beyond these e^x is infinite, or below the smallest normal double and
// taken as 0.
inline constexpr double kOverflow = 709.782712893384;
inline constexpr double kUnderflow = -708.3964185322641;

// Without a branch, so that a loop of calls becomes vector code.
inline double Exp(double x)
{
    const double c = x < kUnderflow ? kUnderflow : (x > kOverflow ? kOverflow : x);
    const double shifted = c * kLog2e + kShifter;
    const double k = shifted - kShifter;
    const double r = (c - k * kLn2High) - k * kLn2Low;
    double p = 1.0 / 6227020800.0;
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    // k lies in [-1022, 1024] and is the low 12 bits of shifted, signed;
    // m = k + 1024 is split in two halves and 2^k built as 2^(m1 - 512) *
    // 2^(m2 - 512), each a normal double, with unsigned operations alone
    // (which vector registers have for 64-bit lanes).
    const std::uint64_t m = ((__builtin_bit_cast(std::uint64_t, shifted) & 0xfff) ^ 0x800) - 0x400;
    const std::uint64_t m1 = m >> 1, m2 = m - m1;
    const double result =
        p * __builtin_bit_cast(double, (m1 + 511) << 52) * __builtin_bit_cast(double, (m2 + 511) << 52);
    const double high = x > kOverflow ? __builtin_inf() : result;
    return x < kUnderflow ? 0.0 : high;
}

// The natural logarithm of a positive, finite x, within a few units in the
// last place, from plain IEEE operations for the same reason (the C
// library's logarithm also picks a different path on processors with fused
// multiply-adds). x = m 2^e with m in [sqrt(1/2), sqrt(2)), and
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

}  // namespace
}  // namespace double_math
