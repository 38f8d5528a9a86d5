/*
 * Checks `CholeskyFactor` on row-major long-double matrices whose lower triangle holds a damped
 * normal matrix. The factor must be byte-identical for one thread and for several, and L L^T must
 * give back the input to better than double precision. Inputs made non-positive-definite by a
 * negative, zero, NaN or infinite diagonal entry must be refused.
 */
#include "training/Cholesky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/ThreadTestParts.h"

namespace {

// J J^T + damping I for a random J of n rows: positive definite, as
// Levenberg-Marquardt's damped normal equations are, and badly conditioned
// when J has fewer columns than rows.
std::vector<long double> dampedNormal(long n, long columns, long double damping, std::mt19937_64& generator)
{
    // Only the lower triangle (c <= r) is filled, and the upper part stays zero. For n = 1, the
    // single entry is the damping plus the sum of squares of J's row.
    std::normal_distribution<double> value;
    std::vector<long double> j(std::size_t(n * columns));
    for (long double& v : j)
        v = value(generator);
    std::vector<long double> a(std::size_t(n * n), 0.0L);
    for (long r = 0; r < n; ++r)
        for (long c = 0; c <= r; ++c) {
            long double s = r == c ? damping : 0;
            for (long k = 0; k < columns; ++k)
                s += j[std::size_t(r * columns + k)] * j[std::size_t(c * columns + k)];
            a[std::size_t(r * n + c)] = s;
        }
    return a;
}

// `a` is taken by value, so each call factors its own copy. The thread setting lasts only for this
// call.
std::vector<long double> factored(std::vector<long double> a, long n, int threads, bool& ok)
{
    WithThreads with(threads);
    ok = CholeskyFactor(a.data(), n);
    return a;
}

TEST(Cholesky, EveryThreadCountGivesTheOneThreadFactorAndItIsOne)
{
    std::mt19937_64 generator(41);
    // Sizes around and across the panels of 64 columns, one not a multiple of two.
    for (const long n : {1L, 63L, 130L, 301L}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        // n + 5 columns and damping 1e-3 keep each matrix positive definite.
        const std::vector<long double> a = dampedNormal(n, n + 5, 1e-3L, generator);
        bool ok = false;
        const std::vector<long double> one = factored(a, n, 1, ok);
        ASSERT_TRUE(ok);
        for (int threads : {2, 3, 7}) {
            bool manyOk = false;
            const std::vector<long double> many = factored(a, n, threads, manyOk);
            EXPECT_TRUE(manyOk);
            for (long i = 0; i < n; ++i)
                for (long j = 0; j <= i; ++j)
                    ASSERT_EQ(std::memcmp(&one[std::size_t(i * n + j)], &many[std::size_t(i * n + j)], 10), 0)
                        << threads << " threads, (" << i << ", " << j << ")";
        }
        // L L^T gives back the matrix to the precision of its largest elements.
        long double largest = 0, worst = 0;
        for (long i = 0; i < n; ++i)
            for (long j = 0; j <= i; ++j) {
                long double s = 0;
                for (long k = 0; k <= j; ++k)
                    s += one[std::size_t(i * n + k)] * one[std::size_t(j * n + k)];
                largest = std::max(largest, std::fabs(a[std::size_t(i * n + j)]));
                worst = std::max(worst, std::fabs(s - a[std::size_t(i * n + j)]));
            }
        // A relative error below 1e-16 is under double's epsilon of about 2.2e-16, so the factor
        // must keep long-double precision.
        EXPECT_LT(double(worst / largest), 1e-16);
    }
}

TEST(Cholesky, AMatrixThatIsNotPositiveDefiniteIsRefused)
{
    std::mt19937_64 generator(43);
    const long n = 150;
    struct Case {
        const char* what;
        long row;
        long double value;  // put on that row's diagonal
    };
    const Case cases[] = {
        {"negative pivot late", 140, -1e6L},
        {"zero pivot first", 0, 0},
        {"not a number", 90, std::nanl("")},
        {"infinite", 70, HUGE_VALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<long double> a = dampedNormal(n, n + 5, 1e-3L, generator);
        // Only one diagonal entry is changed, and row 140 lies past the first two panels of 64
        // columns. Both thread counts must return false.
        a[std::size_t(c.row * n + c.row)] = c.value;
        for (int threads : {1, 3}) {
            bool ok = true;
            factored(a, n, threads, ok);
            EXPECT_FALSE(ok) << threads << " threads";
        }
    }
}

}  // namespace
