#pragma once

// The kernels' code, written once for a vector type Vec that the including
// file defines in its anonymous namespace: Vec::T holds Vec::W doubles, and
// a tile of results is Vec::Rows vectors by Vec::Cols broadcast values. The
// including file is built for one instruction set; everything here has
// internal linkage and calls no template of the standard library, so no copy
// built for a wider set can stand in for another file's (a test reads the
// objects' symbols to hold this).

#include <cstddef>

#include "engine/Activation.h"
#include "engine/DoubleMath.h"
#include "engine/Kernels.h"

// Clang cannot build AVX-512 without fused multiply-adds; none may be
// formed from a product and a sum here.
#if defined(__clang__)
#pragma clang fp contract(off)
#endif

namespace {

using V = Vec::T;
constexpr int W = Vec::W;
constexpr int kRows = Vec::Rows;
constexpr int kCols = Vec::Cols;
// Forward reads the packed layers a whole vector at a time.
static_assert(kPackedNeurons % W == 0);

// acc[r][m] = the sum over k < depth, in order from zero, of
// a[k * aStep + r * W + lane] * b[k * bStep + m * bNext]; the last vector
// reads only `lanes` values when Partial.
template <int R, int M, bool Partial>
inline void panel(const double* a, std::ptrdiff_t aStep, int lanes, const double* b, std::ptrdiff_t bStep,
                  std::ptrdiff_t bNext, int depth, V (&acc)[R][M])
{
    for (int r = 0; r < R; ++r)
        for (int m = 0; m < M; ++m)
            acc[r][m] = Vec::zero();
    for (int k = 0; k < depth; ++k, a += aStep, b += bStep) {
        V av[R];
        for (int r = 0; r < R; ++r)
            av[r] = Partial && r == R - 1 ? Vec::loadPartial(a + r * W, lanes) : Vec::load(a + r * W);
        for (int m = 0; m < M; ++m) {
            const V bv = Vec::broadcast(b[m * bNext]);
            for (int r = 0; r < R; ++r)
                acc[r][m] = Vec::add(acc[r][m], Vec::mul(av[r], bv));
        }
    }
}

// Calls f.template operator()<M>() with M = count, for count in [1, Max].
template <int Max, class F>
inline void withCount(int count, F&& f)
{
    if constexpr (Max > 1) {
        if (count < Max) {
            withCount<Max - 1>(count, f);
            return;
        }
    }
    f.template operator()<Max>();
}

// The products over a length of vector values (a's) by a width of broadcast
// values (b's), tile by tile: finish(l, m, sum, lanes) takes each vector of
// sums, the one of values l .. l + lanes - 1 for broadcast value m.
template <class Finish>
inline void product(const double* a, std::ptrdiff_t aStep, int length, const double* b, std::ptrdiff_t bStep,
                    std::ptrdiff_t bNext, int width, int depth, Finish&& finish)
{
    auto tiles = [&]<int R, bool Partial>(int l, int lanes) {
        for (int m = 0; m < width; m += kCols) {
            withCount<kCols>(width - m < kCols ? width - m : kCols, [&]<int M>() {
                V acc[R][M];
                panel<R, M, Partial>(a + l, aStep, lanes, b + m * bNext, bStep, bNext, depth, acc);
                for (int r = 0; r < R; ++r)
                    for (int j = 0; j < M; ++j)
                        finish(l + r * W, m + j, acc[r][j], Partial && r == R - 1 ? lanes : W);
            });
        }
    };
    int l = 0;
    for (; length - l >= kRows * W; l += kRows * W)
        tiles.template operator()<kRows, false>(l, W);
    for (; length - l >= W; l += W)
        tiles.template operator()<1, false>(l, W);
    if (l < length)
        tiles.template operator()<1, true>(l, length - l);
}

inline void storeLanes(double* p, V v, int lanes)
{
    if (lanes == W)
        Vec::store(p, v);
    else
        Vec::storePartial(p, v, lanes);
}

inline V loadLanes(const double* p, int lanes)
{
    return lanes == W ? Vec::load(p) : Vec::loadPartial(p, lanes);
}

void forwardKernel(const double* packed, int neurons, int inputs, const double* x, int count, double* z)
{
    const int padded = (neurons + kPackedNeurons - 1) / kPackedNeurons * kPackedNeurons;
    const double* bias = packed + std::ptrdiff_t(inputs) * padded;
    product(packed, padded, neurons, x, 1, inputs, count, inputs, [&](int n, int c, V sum, int lanes) {
        storeLanes(z + std::ptrdiff_t(c) * neurons + n, Vec::add(sum, Vec::load(bias + n)), lanes);
    });
}

void backwardKernel(const double* w, int neurons, int inputs, const double* d, int count, double* p)
{
    product(w, inputs, inputs, d, 1, neurons, count, neurons,
            [&](int i, int c, V sum, int lanes) { storeLanes(p + std::ptrdiff_t(c) * inputs + i, sum, lanes); });
}

void gradientKernel(const double* d, int neurons, const double* x, int inputs, int count, double* g, double* bias)
{
    product(x, inputs, inputs, d, neurons, 1, neurons, count, [&](int i, int n, V sum, int lanes) {
        double* row = g + std::ptrdiff_t(n) * inputs + i;
        storeLanes(row, Vec::add(loadLanes(row, lanes), sum), lanes);
    });
    static const double one = 1.0;
    product(d, neurons, neurons, &one, 0, 0, 1, count, [&](int n, int, V sum, int lanes) {
        storeLanes(bias + n, Vec::add(loadLanes(bias + n, lanes), sum), lanes);
    });
}

// Rows are taken a slice at a time, so that the slice's derivatives stay in
// the nearest cache while every column left of it passes by.
void symmetricUpdateKernel(const double* jt, int n, int columns, double* h, int first, int last)
{
    constexpr int kSlice = 128;
    for (int top = first; top < last; top += kSlice) {
        const int bottom = last - top < kSlice ? last : top + kSlice;
        for (int q = 0; q < bottom; q += kCols) {
            const int width = bottom - q < kCols ? bottom - q : kCols;
            const int from = top > q ? top : q;
            product(jt + from, n, bottom - from, jt + q, n, 1, width, columns, [&](int p, int j, V sum, int lanes) {
                double* column = h + std::ptrdiff_t(q + j) * n + from + p;
                storeLanes(column, Vec::add(loadLanes(column, lanes), sum), lanes);
            });
        }
    }
}

template <TActivation Code>
inline double activate(double z)
{
    switch (Code) {
    case TActivation::Logistic: return 1.0 / (1.0 + double_math::Exp(-z));
    case TActivation::Tanh: return 1.0 - 2.0 / (double_math::Exp(2.0 * z) + 1.0);
    case TActivation::SaturatingLinear: return z < 0.0 ? 0.0 : (z > 1.0 ? 1.0 : z);
    case TActivation::SymmetricSaturatingLinear: return z < -1.0 ? -1.0 : (z > 1.0 ? 1.0 : z);
    case TActivation::PositiveLinear: return z < 0 ? 0.0 : z;
    default: return z;
    }
}

// The batch arithmetic's derivative table: at a neuron whose sum is z and
// output y. The piecewise functions take it from the sum, so a saturated unit
// passes no gradient.
template <TActivation Code>
inline double slope(double z, double y, bool clip)
{
    switch (Code) {
    case TActivation::Logistic: {
        const double v = clip ? (y < 0.01 ? 0.01 : (y > 0.99 ? 0.99 : y)) : y;
        return v * (1 - v);
    }
    case TActivation::Tanh: {
        const double v = clip ? (y < -0.98 ? -0.98 : (y > 0.98 ? 0.98 : y)) : y;
        return (1 - v) * (1 + v);
    }
    case TActivation::SaturatingLinear: return z >= 0 && z <= 1 ? 1.0 : 0.0;
    case TActivation::SymmetricSaturatingLinear: return z >= -1 && z <= 1 ? 1.0 : 0.0;
    case TActivation::PositiveLinear: return z >= 0 ? 1.0 : 0.0;
    default: return 1.0;
    }
}

// Calls body.template operator()<Code>() with the activation as a constant,
// so that each loop is compiled for one function.
template <class Body>
inline void withActivation(TActivation activation, Body&& body)
{
    switch (activation) {
    case TActivation::Logistic: body.template operator()<TActivation::Logistic>(); break;
    case TActivation::Tanh: body.template operator()<TActivation::Tanh>(); break;
    case TActivation::SaturatingLinear: body.template operator()<TActivation::SaturatingLinear>(); break;
    case TActivation::SymmetricSaturatingLinear:
        body.template operator()<TActivation::SymmetricSaturatingLinear>();
        break;
    case TActivation::PositiveLinear: body.template operator()<TActivation::PositiveLinear>(); break;
    default: body.template operator()<TActivation::Linear>(); break;
    }
}

bool activateKernel(TActivation activation, const double* z, double* __restrict y, std::size_t n)
{
    withActivation(activation, [&]<TActivation Code>() {
        for (std::size_t i = 0; i < n; ++i)
            y[i] = activate<Code>(z[i]);
    });
    long outside = 0;
    for (std::size_t i = 0; i < n; ++i)
        outside += !(__builtin_fabs(z[i]) <= kEvaluationGuard) | !(__builtin_fabs(y[i]) <= kEvaluationGuard);
    return outside == 0;
}

void multiplySlopesKernel(TActivation activation, const double* z, const double* y, double* __restrict d,
                          std::size_t n, bool clip)
{
    withActivation(activation, [&]<TActivation Code>() {
        for (std::size_t i = 0; i < n; ++i)
            d[i] *= slope<Code>(z[i], y[i], clip);
    });
}

constexpr TKernels kFormKernels{Vec::Form, forwardKernel, backwardKernel, gradientKernel, symmetricUpdateKernel,
                                activateKernel, multiplySlopesKernel};

}  // namespace
