/*
 * Defines the two-double SSE2 vector operations that KernelBody.h, included after them, builds
 * into the baseline kernel table returned by Sse2Kernels.
 */
#include <emmintrin.h>

#include "engine/KernelsForms.h"

namespace {

// The baseline: pairs of doubles.
struct Vec {
    using T = __m128d;
    static constexpr TKernelForm Form = TKernelForm::Sse2;
    static constexpr int W = 2, Rows = 3, Cols = 3;
    static T zero() { return _mm_setzero_pd(); }
    static T load(const double* p) { return _mm_loadu_pd(p); }
    // With two lanes, a partial vector always has exactly one lane, so lanes goes unused: the low
    // double is read with the upper lane zeroed, and only the low double is stored.
    static T loadPartial(const double* p, int) { return _mm_load_sd(p); }
    static void store(double* p, T v) { _mm_storeu_pd(p, v); }
    static void storePartial(double* p, T v, int) { _mm_store_sd(p, v); }
    static T broadcast(double x) { return _mm_set1_pd(x); }
    static T add(T a, T b) { return _mm_add_pd(a, b); }
    static T mul(T a, T b) { return _mm_mul_pd(a, b); }
};

}  // namespace

#include "engine/KernelBody.h"

const TKernels& Sse2Kernels()
{
    return kFormKernels;
}
