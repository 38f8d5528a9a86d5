/*
 * Defines the AVX2 vector operations, four doubles wide, that KernelBody.h, included after them,
 * builds into a kernel table; Avx2Kernels hands out that table.
 */
#include <immintrin.h>

#include "engine/KernelsForms.h"

namespace {

// Four doubles to a vector, without fused multiply-adds.
struct Vec {
    using T = __m256d;
    static constexpr TKernelForm Form = TKernelForm::Avx2;
    static constexpr int W = 4, Rows = 2, Cols = 6;
    static __m256i mask(int lanes)
    {
        // Lane k is all ones when lanes > k, so lanes 3 enables the first three; the masked load
        // reads zeros and the masked store leaves memory alone in the rest.
        return _mm256_cmpgt_epi64(_mm256_set1_epi64x(lanes), _mm256_setr_epi64x(0, 1, 2, 3));
    }
    static T zero() { return _mm256_setzero_pd(); }
    static T load(const double* p) { return _mm256_loadu_pd(p); }
    static T loadPartial(const double* p, int lanes) { return _mm256_maskload_pd(p, mask(lanes)); }
    static void store(double* p, T v) { _mm256_storeu_pd(p, v); }
    static void storePartial(double* p, T v, int lanes) { _mm256_maskstore_pd(p, mask(lanes), v); }
    static T broadcast(double x) { return _mm256_set1_pd(x); }
    static T add(T a, T b) { return _mm256_add_pd(a, b); }
    static T mul(T a, T b) { return _mm256_mul_pd(a, b); }
};

}  // namespace

#include "engine/KernelBody.h"

const TKernels& Avx2Kernels()
{
    return kFormKernels;
}
