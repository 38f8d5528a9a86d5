#pragma once

#include <algorithm>
#include <type_traits>

// The softmax and its log-sum-exp, written once for both arithmetics: Value
// is the type the sums are shifted and summed in (Extended pattern by
// pattern, double in the batch engine) and exp is that arithmetic's
// exponential. The sums are always stored as doubles.
namespace softmax {

// The largest of n sums; a NaN first stays, a NaN later is passed over.
template <class Value>
Value Largest(const double* z, int n)
{
    Value largest = z[0];
    for (int i = 1; i < n; ++i)
        largest = std::max(largest, static_cast<Value>(z[i]));
    return largest;
}

// The sum of e^(z_i - largest), in order.
template <class Value, class Exp>
Value SumOfExponentials(const double* z, int n, Value largest, Exp exp)
{
    Value sum = 0;
    for (int i = 0; i < n; ++i)
        sum += exp(static_cast<Value>(z[i]) - largest);
    return sum;
}

// y_i = e^(z_i - max z) / sum; y may be z. False when the sum is not at
// least 1 (a sum was not a number). A double exponential is kept in y on the
// way, so y holds no softmax after a failure; an extended one would be
// rounded there, so it is worked out again, and y is left as it was.
template <class Value, class Exp>
bool Normalize(const double* z, double* y, int n, Exp exp)
{
    const Value largest = Largest<Value>(z, n);
    if constexpr (std::is_same_v<Value, double>) {
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            y[i] = exp(z[i] - largest);
            sum += y[i];
        }
        for (int i = 0; i < n; ++i)
            y[i] /= sum;
        return sum >= 1;
    } else {
        const Value sum = SumOfExponentials(z, n, largest, exp);
        if (!(sum >= 1))
            return false;
        for (int i = 0; i < n; ++i)
            y[i] = static_cast<double>(exp(static_cast<Value>(z[i]) - largest) / sum);
        return true;
    }
}

// ln of the sum of e^z_i, shifted by the largest sum so that nothing overflows.
template <class Value, class Exp, class Log>
Value LogSumExp(const double* z, int n, Exp exp, Log log)
{
    const Value largest = Largest<Value>(z, n);
    return largest + log(SumOfExponentials(z, n, largest, exp));
}

}  // namespace softmax
