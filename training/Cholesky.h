#pragma once

// The Cholesky factor of a symmetric positive definite matrix in extended
// precision, spread over the engine's threads with the one-thread bits:
// every element of the factor is its matrix element less its products in
// increasing order, one chain of subtractions, then divided by its column's
// pivot; the threads only decide who computes which element.

// a is n x n, row by row; its lower triangle holds the matrix and becomes L,
// with A = L L^T. The upper triangle is not read. False, with a partly
// factored, when a pivot is not a positive finite number: the matrix is not
// positive definite in this arithmetic.
bool CholeskyFactor(long double* a, long n);
