#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <vector>

#include "data/Matrix.h"
#include "training/Objective.h"

// Limited-memory BFGS (algorithm code 5): a quasi-Newton step from the last
// few changes of the coordinates and of the gradient, with a line search on
// the loss that meets the strong Wolfe conditions. It needs no J^T J, so it
// takes networks of any size; on small datasets it usually needs far fewer
// epochs than resilient steps.
//
// An epoch is one accepted step. Its statistics and relative errors are those
// of the point the step starts from, as every other algorithm's epoch reports
// the weights it measured before its update; the line search measures the
// point it accepts, and the next epoch takes that measure instead of a pass
// of its own.

struct TLbfgsSettings {
    int Memory = 10;  // pairs of changes kept
};

// The line search's conditions on an accepted step t along direction d from
// x, with slope g(x).d < 0: sufficient decrease, f(x + t d) <= f(x) +
// kSufficientDecrease t g(x).d, and curvature, |g(x + t d).d| <=
// kCurvature |g(x).d|.
inline constexpr double kSufficientDecrease = 1e-4;
inline constexpr double kCurvature = 0.9;

class TLbfgsState {
public:
    // Raises an error with the person's text when the settings make no sense.
    TLbfgsState(std::size_t parameters, const TLbfgsSettings& settings);

    // One epoch from coordinates: the loss, gradient, statistics and errors
    // there (taken from the last epoch's line search when it accepted exactly
    // these coordinates, otherwise from the objective; errors are added to
    // as the objective adds them), then a step. When no step along the
    // direction lowers the loss even after the memory was dropped, Stalled()
    // holds and the coordinates are as they were. False when the pass at
    // coordinates failed.
    bool Epoch(TObjective& objective, std::span<double> coordinates, TPassStatistics& statistics, TMatrix* errors);

    bool Stalled() const { return stalled_; }
    int Pairs() const { return int(changes_.size()); }
    // The objective changed (other data): the point measured last is no
    // longer known.
    void Forget() { haveKept_ = false; }

private:
    struct Pair {
        std::vector<double> Step;       // s: the change of the coordinates
        std::vector<double> Turn;       // y: the change of the gradient
        double Rho;                     // 1 / (y . s)
    };
    // A point the line search measured, with everything an epoch reports.
    struct Point {
        std::vector<double> Coordinates, Gradient;
        TPassStatistics Statistics;
        TMatrix Errors;
        bool HasErrors = false;
    };
    // What a trial says about the line: its step, loss and slope along the
    // direction; a failed trial has an infinite loss and no slope.
    struct Sample {
        double Step, Value, Slope;
    };

    bool measureStart(TObjective& objective, std::span<const double> coordinates, TPassStatistics& statistics,
                      TMatrix* errors);
    void remember(std::span<const double> gradient);
    void direction(std::span<const double> gradient);
    bool step(TObjective& objective, double loss, const TMatrix* errors);
    bool search(TObjective& objective, double loss, double firstStep, bool withErrors);
    Sample sample(TObjective& objective, double step, Point& at, bool withErrors);
    void keep(Point& accepted);

    TLbfgsSettings settings_;
    std::deque<Pair> changes_;
    std::vector<double> origin_;     // the coordinates the epoch starts from
    std::vector<double> gradient_;   // the gradient there
    std::vector<double> direction_;
    std::vector<double> previousGradient_;
    std::vector<double> lastStep_;
    Point kept_, trial_, low_;
    bool haveKept_ = false;
    bool havePrevious_ = false;
    bool stalled_ = false;
};
