#pragma once

// The engine gives the same bits on every x86-64 machine only while each
// double operation is one plain SSE2 instruction in the order the source
// writes it. Wider vector units change the order in which Eigen's products
// and the compiler's loops add, and fused multiply-adds round once where the
// source rounds twice: a build that allows either is refused here, not
// discovered later in a record that no longer replays. The build puts this
// check in front of every file of the core, not only those that include it.
// Clang's AVX-512 brings fused multiply-adds with it; the kernels' files
// forbid contraction by pragma instead (engine/KernelBody.h).
#if (defined(__FMA__) || defined(__FMA4__)) && !(defined(CORVALITH_WIDE_KERNELS) && defined(__clang__))
#error "The engine must be built without fused multiply-adds (no -mfma, no -march above x86-64-v2): they change its bits"
#endif
// The kernels' wider forms (engine/Kernels.h) are the exception: each of
// their sums runs in one lane, in its own order, whatever the width.
#if (defined(__AVX__) || defined(__AVX2__) || defined(__AVX512F__)) && !defined(CORVALITH_WIDE_KERNELS)
#error "The engine must be built for SSE2 vectors (no -mavx, -mavx2, -mavx512f or a -march that has them): wider vectors change the order of its sums"
#endif
#if defined(__FAST_MATH__)
#error "The engine must be built without -ffast-math: it reorders and contracts the arithmetic"
#endif
#if defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__)
#error "The engine must be built without -funsafe-math-optimizations, -fassociative-math or -freciprocal-math: they reorder its sums and replace its divisions"
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "The engine must be built without -ffinite-math-only: it drops the engine's checks for infinities and NaNs"
#endif
#if !defined(__SSE2_MATH__)
#error "The engine's double arithmetic must be SSE2 (-mfpmath=sse), as the x86-64 baseline has it"
#endif
