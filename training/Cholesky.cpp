#include "training/Cholesky.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ThreadPool.h"

namespace {

// Columns factored together: each panel costs two hand-outs to the threads.
constexpr long kPanel = 64;

// A share of a phase below this many multiply-adds stays on one thread.
constexpr double kSpreadWork = 5e4;

int tasksFor(double work, long rows)
{
    return int(std::max(1L, std::min({long(ThreadCount()), rows, long(work / kSpreadWork)})));
}

// Runs rows first .. last-1 through row(i), spread over the threads in
// contiguous shares.
template <class Row>
void forRows(long first, long last, double work, Row&& row)
{
    const long rows = last - first;
    if (rows <= 0)
        return;
    const int tasks = tasksFor(work, rows);
    EnginePool().Run(tasks, [&](int t) {
        for (long i = first + rows * t / tasks; i < first + rows * (t + 1) / tasks; ++i)
            row(i);
    });
}

// Subtracts from a(i, j), for columns j0 .. j1-1, the products a(i, k) a(j, k)
// for k in k0 .. k1-1, in order. Two columns go side by side to keep the
// adder busy.
void subtractProducts(long double* a, long n, long i, long j0, long j1, long k0, long k1)
{
    long double* ri = a + i * n;
    long j = j0;
    for (; j + 2 <= j1; j += 2) {
        const long double* r0 = a + j * n;
        const long double* r1 = r0 + n;
        long double s0 = ri[j], s1 = ri[j + 1];
        for (long k = k0; k < k1; ++k) {
            const long double x = ri[k];
            s0 -= x * r0[k];
            s1 -= x * r1[k];
        }
        ri[j] = s0;
        ri[j + 1] = s1;
    }
    for (; j < j1; ++j) {
        const long double* r = a + j * n;
        long double s = ri[j];
        for (long k = k0; k < k1; ++k)
            s -= ri[k] * r[k];
        ri[j] = s;
    }
}

// The same for rows i and i + 1 and columns j0 .. j1-1 of both: two rows by
// two columns at a time, which reads each of the four rows once for four
// products.
void subtractProductsTwoRows(long double* a, long n, long i, long j0, long j1, long k0, long k1)
{
    long double* ri = a + i * n;
    long double* rn = ri + n;
    long j = j0;
    for (; j + 2 <= j1; j += 2) {
        const long double* r0 = a + j * n;
        const long double* r1 = r0 + n;
        long double s00 = ri[j], s01 = ri[j + 1], s10 = rn[j], s11 = rn[j + 1];
        for (long k = k0; k < k1; ++k) {
            const long double x = ri[k], y = rn[k];
            const long double u = r0[k], v = r1[k];
            s00 -= x * u;
            s01 -= x * v;
            s10 -= y * u;
            s11 -= y * v;
        }
        ri[j] = s00;
        ri[j + 1] = s01;
        rn[j] = s10;
        rn[j + 1] = s11;
    }
    if (j < j1) {
        subtractProducts(a, n, i, j, j1, k0, k1);
        subtractProducts(a, n, i + 1, j, j1, k0, k1);
    }
}

// Finishes columns c0 .. c1-1 of row i (c1 <= i + 1) once the products of
// the columns before c0 are subtracted: each column's products within the
// panel, then its pivot.
bool finishRow(long double* a, long n, long i, long c0, long c1)
{
    long double* ri = a + i * n;
    for (long j = c0; j < c1; ++j) {
        subtractProducts(a, n, i, j, j + 1, c0, j);
        if (j == i) {
            const long double s = ri[i];
            if (!(s > 0 && s <= std::numeric_limits<long double>::max()))
                return false;
            ri[i] = std::sqrt(s);
        } else {
            ri[j] /= a[j * n + j];
        }
    }
    return true;
}

}  // namespace

bool CholeskyFactor(long double* a, long n)
{
    for (long c0 = 0; c0 < n; c0 += kPanel) {
        const long c1 = std::min(n, c0 + kPanel);
        // The products of the columns already factored, for the panel's
        // columns of every row below its top: its own rows one by one, as
        // they end at the diagonal, then the rest in pairs.
        for (long i = c0; i < c1; ++i)
            subtractProducts(a, n, i, c0, i + 1, 0, c0);
        const long pairs = (n - c1) / 2;
        forRows(0, pairs, double(n - c1) * double(c1 - c0) * double(c0),
                [&](long p) { subtractProductsTwoRows(a, n, c1 + 2 * p, c0, c1, 0, c0); });
        if ((n - c1) % 2)
            subtractProducts(a, n, n - 1, c0, c1, 0, c0);
        // The panel's own rows, one after another: each needs those above it.
        for (long i = c0; i < c1; ++i)
            if (!finishRow(a, n, i, c0, i + 1))
                return false;
        // The rows below it, side by side; they hold no pivot of this panel.
        forRows(c1, n, 0.5 * double(n - c1) * double(c1 - c0) * double(c1 - c0),
                [&](long i) { finishRow(a, n, i, c0, c1); });
    }
    return true;
}
