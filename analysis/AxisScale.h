#pragma once

// How a chart axis is laid out: it shows Min..Max, with a tick at Anchor and
// at every Interval from it. The interval is 1, 2 or 5 times a power of ten.
struct AxisScale {
    double Min = 0;
    double Max = 1;
    double Interval = 0.2;
    double Anchor = 0;
    bool operator==(const AxisScale&) const = default;
};

enum class AxisFit {
    Round,   // widened outward to whole intervals: axes that follow a growing run
    Padded,  // a margin of a twentieth of the width on both sides: plots of given points
    Exact,   // exactly lo..hi: an axis the person zoomed
};

// The finest interval an axis uses. The chart library takes smaller numbers
// for zero and then draws no ticks at all, so a range narrower than a few of
// these is widened around its values.
constexpr double kFinestAxisInterval = 1e-10;

// The largest number of intervals an axis ever spans.
constexpr int kMostAxisIntervals = 12;

// Every axis of every chart is decided here. Whatever lo and hi are (equal,
// tiny, huge, in either order), the result is finite, Min <= lo and hi <= Max
// where those are finite, the interval is at least minStep and
// kFinestAxisInterval, and Min..Max spans at most kMostAxisIntervals
// intervals. Non-finite ends give the default 0..1.
// intervals is about how many a chart has room for (2 to 5), for a short chart
// whose labels would otherwise crowd each other out.
AxisScale ScaleAxis(double lo, double hi, AxisFit fit, double minStep = 0, int intervals = 5);

// A logarithmic axis (base 10) over whole decades around lo..hi, for values
// above zero; at most kMostLogDecades decades, the top ones kept when the
// values span more. Values that are not finite and above zero are left out;
// none at all give 0.1..1.
struct LogAxisScale {
    double Min = 0.1;
    double Max = 1;
    bool operator==(const LogAxisScale&) const = default;
};
constexpr int kMostLogDecades = 12;
LogAxisScale ScaleLogAxis(double lo, double hi);
