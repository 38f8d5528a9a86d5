#pragma once

#include <span>
#include <vector>

// One point of a chart series.
struct PlotPoint {
    double X = 0;
    double Y = 0;
    bool operator==(const PlotPoint&) const = default;
};

using PlotPoints = std::vector<PlotPoint>;

// The charts keep their points in ascending x order; points with equal x stay
// in the order they were added. A NaN x sorts after everything else.
void SortByX(PlotPoints& points);

// The smallest rectangle holding the finite points given to it.
struct PlotBounds {
    double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
    bool Empty = true;

    void Include(const PlotPoint& p);
    void Include(std::span<const PlotPoint> points);
    void Include(const PlotBounds& other);
};

// Pearson's correlation of the points' y with their x; NaN for fewer than
// two points or when either does not vary.
double Correlation(std::span<const PlotPoint> points);
