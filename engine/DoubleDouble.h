/*
 * Builds exact error-free sums and products of doubles, then double-double addition,
 * multiplication and division by a double on top of them.
 */
#pragma once

// Exact sums and products of doubles as a head and a tail (Knuth's two-sum,
// Dekker's product without fused multiply-adds), usable at compile time.
namespace double_double {

// head is the rounded result and tail the rounding error, so head + tail is the exact value.
struct Value {
    double head, tail;
};

constexpr Value TwoSum(double a, double b)
{
    const double sum = a + b, back = sum - a;
    return {sum, (a - (sum - back)) + (b - back)};
}

constexpr Value TwoProduct(double a, double b)
{
    // The splitter cuts each 53-bit significand into two halves of at most 26 bits, so each
    // partial product is exact.
    constexpr double kSplitter = 134217729.0;  // 2^27 + 1
    const double ac = kSplitter * a, bc = kSplitter * b;
    const double aHigh = ac - (ac - a), aLow = a - aHigh;
    const double bHigh = bc - (bc - b), bLow = b - bHigh;
    const double product = a * b;
    return {product, ((aHigh * bHigh - product) + aHigh * bLow + aLow * bHigh) + aLow * bLow};
}

constexpr Value Add(Value a, Value b)
{
    const Value heads = TwoSum(a.head, b.head);
    const Value tails = TwoSum(a.tail, b.tail);
    // Adding the tails into the head sum and renormalising twice keeps the tail small against the
    // head.
    const Value first = TwoSum(heads.head, heads.tail + tails.head);
    return TwoSum(first.head, first.tail + tails.tail);
}

constexpr Value Multiply(Value a, Value b)
{
    const Value p = TwoProduct(a.head, b.head);
    return TwoSum(p.head, p.tail + (a.head * b.tail + a.tail * b.head));
}

constexpr Value Divide(Value a, double b)
{
    const double first = a.head / b;
    const Value p = TwoProduct(first, b);
    // One correction step: the exact remainder of the first quotient, plus the tail, divided by b.
    return TwoSum(first, ((a.head - p.head) - p.tail + a.tail) / b);
}

}  // namespace double_double
