#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/DoubleDouble.h"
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
// and 14 on [-pi/4, pi/4]. Beyond 2^19 pi the three parts no longer suffice,
// and x 2/pi is formed exactly in integers from the bits of 2/pi that
// matter at x's exponent (RemainderLarge), so the sine stays a sine up to
// the largest double.
namespace double_sine {

inline constexpr double kTwoOverPi = 6.36619772367581382433e-01;
inline constexpr double kPiOver2High = 1.57079632673412561417e+00;  // 33 bits
inline constexpr double kPiOver2Middle = 6.07710050630396597660e-11;  // 33 bits
inline constexpr double kPiOver2Low = 2.02226624879595063154e-21;
inline constexpr double kShifter = 0x1.8p52;
inline constexpr double kReductionLimit = 1.6e6;  // k stays below 2^20

struct Reduced {
    double head, tail;  // r = head + tail, |r| <= about pi/4
    unsigned quadrant;  // k mod 4
};

// The bits of 2/pi after 64 zero bits, 64 to a word, the first bit the
// highest: enough for the exponent of the largest double.
inline constexpr std::uint64_t kTwoOverPiBits[] = {
    0x0000000000000000, 0xa2f9836e4e441529, 0xfc2757d1f534ddc0, 0xdb6295993c439041, 0xfe5163abdebbc561,
    0xb7246e3a424dd2e0, 0x06492eea09d1921c, 0xfe1deb1cb129a73e, 0xe88235f52ebb4484, 0xe99c7026b45f7e41,
    0x3991d639835339f4, 0x9c845f8bbdf9283b, 0x1ff897ffde05980f, 0xef2f118b5a0a6d1f, 0x6d367ecf27cb09b7,
    0x4f463f669e5fea2d, 0x7527bac7ebe5f17b, 0x3d0739f78a5292ea, 0x6bfb5fb11f8d5d08, 0x56033046fc7b6bab,
};

// 64 bits of the table from bit `position` on.
inline std::uint64_t TwoOverPiWord(int position)
{
    const int word = position / 64, shift = position % 64;
    if (shift == 0)
        return kTwoOverPiBits[word];
    return (kTwoOverPiBits[word] << shift) | (kTwoOverPiBits[word + 1] >> (64 - shift));
}

// For a finite |x| >= 2^20: |x| = m 2^e with m an integer below 2^53, and
// m 2^e 2/pi modulo 4 needs only the 2/pi bits from 2^(1-e) down, the
// earlier ones giving multiples of 4. m times 192 of those bits is exact;
// its integer part is the quadrant and its next 128 bits the fraction,
// within 2^-127, while no double lies nearer than about 2^-62 to a multiple
// of pi/2. The fraction, taken to the nearest quadrant, times pi/2 is r.
inline Reduced RemainderLarge(double x)
{
    using Wide = unsigned __int128;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const int exponent = int((bits >> 52) & 0x7ff) - 1075;
    const std::uint64_t m = (bits & 0xfffffffffffffull) | (1ull << 52);
    const int start = exponent + 62;  // 2^(1-e) in the table, past its 64 zero bits
    const std::uint64_t w0 = TwoOverPiWord(start), w1 = TwoOverPiWord(start + 64),
                        w2 = TwoOverPiWord(start + 128);
    // m W = p2 2^128 + p1 2^64 + p0, modulo 2^192 (higher bits are multiples of 4).
    const Wide low = Wide(m) * w2, middle = Wide(m) * w1;
    const std::uint64_t p0 = std::uint64_t(low);
    const Wide sum1 = Wide(std::uint64_t(low >> 64)) + std::uint64_t(middle);
    const std::uint64_t p1 = std::uint64_t(sum1);
    const std::uint64_t p2 = std::uint64_t(middle >> 64) + m * w0 + std::uint64_t(sum1 >> 64);
    // The value is m W / 2^190: two integer bits atop p2, then the fraction.
    const Wide fraction = (Wide(p2 & ((1ull << 62) - 1)) << 66) | (Wide(p1) << 2) | (p0 >> 62);
    unsigned quadrant = unsigned(p2 >> 62) + unsigned(fraction >> 127);
    const __int128 centred = __int128(fraction);  // in [-2^127, 2^127): the fraction minus one past a half
    const double fHead = double(centred);
    const double fTail = double(centred - __int128(fHead));
    constexpr double kScale = 0x1p-128;
    constexpr double kPiOver2 = 1.57079632679489655800e+00;
    constexpr double kPiOver2Tail = 6.12323399573676603587e-17;
    const auto [product, error] = double_double::TwoProduct(fHead * kScale, kPiOver2);
    const double rest = error + (fHead * kScale * kPiOver2Tail + fTail * kScale * kPiOver2);
    double head = product + rest;
    double tail = rest - (head - product);
    if (x < 0) {
        head = -head;
        tail = -tail;
        quadrant = 0u - quadrant;
    }
    return {head, tail, quadrant & 3u};
}

inline Reduced Reduce(double x)
{
    if (std::fabs(x) > kReductionLimit)
        return RemainderLarge(x);
    const double shifted = x * kTwoOverPi + kShifter;
    const double k = shifted - kShifter;
    // x - k P1 is exact (the two lie within a factor of two of each other,
    // or k is 0), and k P2 is exact; their difference is rounded once and
    // its rounding error recovered, then the last part taken off.
    const double a = x - k * kPiOver2High;
    const double b = -(k * kPiOver2Middle);
    const auto [head, error] = double_double::TwoSum(a, b);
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
