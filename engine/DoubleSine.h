#pragma once

#include <cmath>
#include <cstdint>

#include "engine/FixedBits.h"

// Sine and cosine in double precision within about one unit in the last
// place, from plain IEEE operations: the C library's sine picks its code by
// the processor it runs on (and the x87 sine differs between makers and
// under emulation), so the same network would train to other bits on
// another machine.
//
// x = k pi/2 + r with |r| <= pi/4: k comes from adding 1.5 * 2^52 to
// x 2/pi; pi/2 is split in three parts, the first two of 33 bits so that
// k times each is exact for |k| < 2^20, and r is carried as a head and a
// tail. sin r and cos r are odd and even minimax polynomials of degree 13
// and 14 on [-pi/4, pi/4]. Beyond 2^19 pi the argument is first taken modulo
// the double nearest 2 pi, which is exact (fmod) and so the same everywhere,
// though no longer the true period: such sums are far outside any use of a
// sine unit.
namespace double_sine {

inline constexpr double kTwoOverPi = 6.36619772367581382433e-01;
inline constexpr double kPiOver2High = 1.57079632673412561417e+00;  // 33 bits
inline constexpr double kPiOver2Middle = 6.07710050630396597660e-11;  // 33 bits
inline constexpr double kPiOver2Low = 2.02226624879595063154e-21;
inline constexpr double kShifter = 0x1.8p52;
inline constexpr double kReductionLimit = 1.6e6;  // k stays below 2^20
inline constexpr double kTwoPi = 6.28318530717958623200e+00;

struct Reduced {
    double head, tail;  // r = head + tail, |r| <= about pi/4
    unsigned quadrant;  // k mod 4
};

inline Reduced Reduce(double x)
{
    const double c = std::fabs(x) > kReductionLimit ? std::fmod(x, kTwoPi) : x;
    const double shifted = c * kTwoOverPi + kShifter;
    const double k = shifted - kShifter;
    // c - k P1 is exact (the two lie within a factor of two of each other,
    // or k is 0), and k P2 is exact; their difference is rounded once and
    // its rounding error recovered, then the last part taken off.
    const double a = c - k * kPiOver2High;
    const double b = -(k * kPiOver2Middle);
    const double head = a + b;
    const double bPart = head - a;
    const double error = (a - (head - bPart)) + (b - bPart);
    const double tail = error - k * kPiOver2Low;
    const double r = head + tail;
    return {r, (head - r) + tail, unsigned(std::int64_t(k)) & 3u};
}

// sin(x + y) for |x| <= pi/4, y a tail far below x's last place.
inline double SineKernel(double x, double y)
{
    constexpr double S1 = -1.66666666666666324348e-01;
    constexpr double S2 = 8.33333333332248946124e-03;
    constexpr double S3 = -1.98412698298579493134e-04;
    constexpr double S4 = 2.75573137070700676789e-06;
    constexpr double S5 = -2.50507602534068634195e-08;
    constexpr double S6 = 1.58969099521155010221e-10;
    const double z = x * x;
    const double w = z * z;
    const double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
    const double v = z * x;
    return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

// cos(x + y) for |x| <= pi/4, y as above.
inline double CosineKernel(double x, double y)
{
    constexpr double C1 = 4.16666666666666019037e-02;
    constexpr double C2 = -1.38888888888741095749e-03;
    constexpr double C3 = 2.48015872894767294178e-05;
    constexpr double C4 = -2.75573143513906633035e-07;
    constexpr double C5 = 2.08757232129817482790e-09;
    constexpr double C6 = -1.13596475577881948265e-11;
    const double z = x * x;
    double w = z * z;
    const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
    const double hz = 0.5 * z;
    w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + (z * r - x * y));
}

// Below this sin x rounds to x and cos x to 1.
inline constexpr double kTiny = 0x1p-27;

// For a finite x; NaN for an infinite one or a NaN.
inline double Sin(double x)
{
    if (!std::isfinite(x))
        return x - x;
    if (std::fabs(x) < kTiny)
        return x;
    const Reduced r = Reduce(x);
    switch (r.quadrant) {
    case 0: return SineKernel(r.head, r.tail);
    case 1: return CosineKernel(r.head, r.tail);
    case 2: return -SineKernel(r.head, r.tail);
    default: return -CosineKernel(r.head, r.tail);
    }
}

inline double Cos(double x)
{
    if (!std::isfinite(x))
        return x - x;
    if (std::fabs(x) < kTiny)
        return 1.0;
    const Reduced r = Reduce(x);
    switch (r.quadrant) {
    case 0: return CosineKernel(r.head, r.tail);
    case 1: return -SineKernel(r.head, r.tail);
    case 2: return -CosineKernel(r.head, r.tail);
    default: return SineKernel(r.head, r.tail);
    }
}

}  // namespace double_sine
