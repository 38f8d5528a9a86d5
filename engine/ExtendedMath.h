#pragma once

#include <emmintrin.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/DoubleDouble.h"
#include "engine/Extended.h"

// e^t in extended precision, within about half a unit in the last place of
// the exact value (the C library's expl is within about one), at a fraction
// of expl's cost.
//
// The x87 unit issues one multiplication or addition per cycle, and the
// neurons' sums need all of it; so the exponential is worked out in SSE2
// double-double arithmetic beside it, two arguments to a register, and only
// its last addition and scaling run on the x87 unit. SSE2 is part of every
// x86-64 processor and its double operations are exactly rounded, so every
// machine gives the same bits, and a lane's result never depends on its
// neighbour: one argument alone gets exactly what it gets in a group.
//
// t = t_hi + t_lo (two doubles, exactly) = (256 m + j) ln2/256 + r with
// |r| <= ln2/512, so e^t = 2^m * 2^(j/256) * e^r. r is held as a
// double-double, e^r - 1 is its Taylor polynomial of degree 6, the one
// product that must be exact has operands of 26 and 27 significant bits, and
// the relative error before the final rounding to extended stays near 2^-72.
// Arguments from +-700 on take the library's path, which also decides the
// overflow and underflow edges exactly as expl does.
namespace extended_math {

struct TablePair {
    double hi;  // 2^(j/256) to 26 significant bits
    double lo;  // the rest, rounded to a double
};

inline constexpr int kTableBits = 8;

// 2^(j/256) = e^(j ln2/256) by its Taylor series in double-double
// arithmetic, good to about 2^-100, far below what the rounding of lo needs.
constexpr std::array<TablePair, 1 << kTableBits> MakePowersOfTwo()
{
    using namespace double_double;
    constexpr Value kLn2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
    constexpr double kRoundTo26Bits = 0x1.8p27;  // for a value in [1, 2)
    std::array<TablePair, 1 << kTableBits> table{};
    for (int j = 0; j < int(table.size()); ++j) {
        const Value x = Divide(Multiply(kLn2, {double(j), 0}), double(table.size()));
        Value power = {1, 0}, term = {1, 0};
        for (int n = 1; n < 40; ++n) {
            term = Divide(Multiply(term, x), n);
            power = Add(power, term);
        }
        const double hi = (power.head + kRoundTo26Bits) - kRoundTo26Bits;
        table[std::size_t(j)] = {hi, (power.head - hi) + power.tail};
    }
    return table;
}

inline constexpr std::array<TablePair, 1 << kTableBits> kPowersOfTwo = MakePowersOfTwo();

// ln2/256 = kLn2Hi + kLn2Lo to about 2^-91; kLn2Hi has 35 significant bits,
// so k * kLn2Hi is exact for |k| < 2^18, which covers the fast range.
inline constexpr double kLn2Hi = 0x1.62e42fefc0000p-9;
inline constexpr double kLn2Lo = -0x1.c610ca86c3899p-45;
inline constexpr double kInvLn2 = 0x1.71547652b82fep+8;  // 256/ln2, only picks k
inline constexpr double kFastLimit = 700;

// e^t = (head + tail) * scale for the lanes set in fast.
struct Parts {
    __m128d head, tail, scale, fast;
};

inline __m128d keepHighBits(__m128d v, int significantBits)
{
    const std::int64_t mask = -(std::int64_t(1) << (53 - significantBits));
    return _mm_and_pd(v, _mm_castsi128_pd(_mm_set1_epi64x(mask)));
}

inline Parts expParts(__m128d tHi, __m128d tLo)
{
    const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), tHi);
    const __m128d fast = _mm_cmplt_pd(magnitude, _mm_set1_pd(kFastLimit));
    // Lanes left to the library compute e^0 here, clear of NaNs and infinities.
    tHi = _mm_and_pd(tHi, fast);
    tLo = _mm_and_pd(tLo, fast);

    // k = round(t * 256/ln2) by the shifter 1.5 * 2^52, whose low bits then hold k.
    const __m128d shifter = _mm_set1_pd(0x1.8p52);
    const __m128d z = tHi * _mm_set1_pd(kInvLn2) + shifter;
    const __m128d kd = z - shifter;
    const __m128i k = _mm_sub_epi64(_mm_castpd_si128(z), _mm_castpd_si128(shifter));

    // r = t - k ln2/256: a is exact; (rHi, rLo) is a + w by Knuth's two-sum.
    const __m128d a = tHi - kd * _mm_set1_pd(kLn2Hi);
    const __m128d w = tLo - kd * _mm_set1_pd(kLn2Lo);
    const __m128d rHi = a + w;
    const __m128d back = rHi - a;
    const __m128d rLo = (a - (rHi - back)) + (w - back);

    // e^r - 1 = rHi + pLow. With |r| <= 2^-9.5, r^2/2 and the terms beyond
    // need no more than a double's precision, and degree 6 leaves 2^-79.
    constexpr double c3 = 1.0 / 6, c4 = 1.0 / 24, c5 = 1.0 / 120, c6 = 1.0 / 720;
    const __m128d r2 = rHi * rHi;
    const __m128d poly = (_mm_set1_pd(c3) + rHi * _mm_set1_pd(c4)) + r2 * (_mm_set1_pd(c5) + rHi * _mm_set1_pd(c6));
    const __m128d pLow = ((rLo + rHi * rLo) + r2 * _mm_set1_pd(0.5)) + r2 * rHi * poly;

    // p1 is rHi cut to 27 bits, so that 2^(j/256)_hi * p1 is exact.
    const __m128d p1 = keepHighBits(rHi, 27);
    const __m128d p2 = (rHi - p1) + pLow;

    alignas(16) std::int64_t ks[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(ks), k);
    constexpr int kMask = (1 << kTableBits) - 1;
    const TablePair& t0 = kPowersOfTwo[ks[0] & kMask];
    const TablePair& t1 = kPowersOfTwo[ks[1] & kMask];
    const __m128d powerHi = _mm_set_pd(t1.hi, t0.hi);
    const __m128d powerLo = _mm_set_pd(t1.lo, t0.lo);

    const __m128d product = powerHi * p1;
    const __m128d head = powerHi + product;
    const __m128d headError = product - (head - powerHi);
    const __m128d tail = ((headError + powerHi * p2) + powerLo * (rHi + pLow)) + powerLo;

    // 2^m, m = k >> 8, built in the exponent field; |m| <= 1011 keeps it normal.
    const __m128i m = _mm_srai_epi32(k, kTableBits);
    const __m128i scaleBits = _mm_slli_epi64(_mm_add_epi32(m, _mm_set1_epi32(1023)), 52);
    return {head, tail, _mm_castsi128_pd(scaleBits), fast};
}

// The exponentials of a block of arguments, worked out together so that
// their long dependency chains overlap. Each extended t is held as two
// doubles, hi + lo = t exactly: t - (double)t fits in a double.
template <int N>
struct ExpBlock {
    static_assert(N % 2 == 0 && N <= 64);
    alignas(16) double hi[N], lo[N], head[N], tail[N], scale[N];
    std::uint64_t fast = 0;  // bit q: lane q's e^t is (head + tail) * scale

    void set(int q, Extended t)
    {
        hi[q] = static_cast<double>(t);
        lo[q] = static_cast<double>(t - hi[q]);
    }

    // Lanes 0 .. count-1; an odd count computes one lane more, of whatever
    // it holds, with no effect.
    void compute(int count)
    {
        if (count % 2)
            hi[count] = lo[count] = 0;
        fast = 0;
        for (int q = 0; q < count; q += 2) {
            Parts p = expParts(_mm_load_pd(hi + q), _mm_load_pd(lo + q));
            _mm_store_pd(head + q, p.head);
            _mm_store_pd(tail + q, p.tail);
            _mm_store_pd(scale + q, p.scale);
            fast |= std::uint64_t(_mm_movemask_pd(p.fast)) << q;
        }
    }

    bool isFast(int q) const { return fast >> q & 1; }
    Extended fastValue(int q) const { return (static_cast<Extended>(head[q]) + tail[q]) * scale[q]; }

    // The argument of a lane left to the library. Beyond the double range hi
    // is infinite: with lo infinite too, t was finite, and the largest
    // extended number of its sign has the same exponential and finiteness.
    Extended argument(int q) const
    {
        if (!std::isinf(hi[q]))
            return static_cast<Extended>(hi[q]) + lo[q];
        return std::isinf(lo[q]) ? std::copysign(std::numeric_limits<Extended>::max(), static_cast<Extended>(hi[q])) : hi[q];
    }
};

inline Extended Exp(Extended t)
{
    const double hi = static_cast<double>(t);
    const double lo = static_cast<double>(t - hi);
    Parts p = expParts(_mm_set_sd(hi), _mm_set_sd(lo));
    if (!(_mm_movemask_pd(p.fast) & 1))
        return std::exp(t);
    return (static_cast<Extended>(_mm_cvtsd_f64(p.head)) + _mm_cvtsd_f64(p.tail)) * _mm_cvtsd_f64(p.scale);
}

}  // namespace extended_math
