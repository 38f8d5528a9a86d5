/*
 * Defines the AVX-512 vector operations, eight doubles wide, that KernelBody.h, included after
 * them, builds into a kernel table; Avx512Kernels hands out that table.
 */
#include <immintrin.h>

#include "engine/KernelsForms.h"

namespace {

// Eight doubles to a vector, without fused multiply-adds.
struct Vec {
    using T = __m512d;
    static constexpr TKernelForm Form = TKernelForm::Avx512;
    static constexpr int W = 8, Rows = 2, Cols = 6;
    // The low lanes bits are set: lanes 5 gives 0x1F. The zeroing load fills the other lanes with
    // zeros, and the masked store leaves their memory untouched.
    static __mmask8 mask(int lanes) { return __mmask8((1u << lanes) - 1); }
    static T zero() { return _mm512_setzero_pd(); }
    static T load(const double* p) { return _mm512_loadu_pd(p); }
    static T loadPartial(const double* p, int lanes) { return _mm512_maskz_loadu_pd(mask(lanes), p); }
    static void store(double* p, T v) { _mm512_storeu_pd(p, v); }
    static void storePartial(double* p, T v, int lanes) { _mm512_mask_storeu_pd(p, mask(lanes), v); }
    static T broadcast(double x) { return _mm512_set1_pd(x); }
    static T add(T a, T b) { return _mm512_add_pd(a, b); }
    static T mul(T a, T b) { return _mm512_mul_pd(a, b); }
};

}  // namespace

#include "engine/KernelBody.h"

const TKernels& Avx512Kernels()
{
    return kFormKernels;
}
