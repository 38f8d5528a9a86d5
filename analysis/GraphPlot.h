#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "analysis/PlotPoints.h"
#include "engine/Network.h"
#include "engine/Workspace.h"
#include "files/DatasetFile.h"

// What the graphs window compares a network with a dataset by: three charts
// filled from one pass over the patterns.

// The state of the window's lists a plot is drawn for.
struct PlotRequest {
    int Input = 0;                   // selected input, 1-based; 0 when none is selected
    std::vector<bool> GraphOutputs;  // check marks of the response chart's outputs
    std::vector<bool> ErrorOutputs;  // check marks of the error chart's outputs
    int LagOutput = 0;               // selected output of the lag chart, 1-based; 0 when none
    // Which part of the last run each pattern was in: training, validation or
    // test. Empty when the patterns are one set.
    std::vector<std::uint8_t> Parts;
    // "averaged over the data": the response chart's lines are the mean
    // output over the patterns as the selected input's column takes
    // AveragedPoints values (each category of a category column).
    bool Averaged = false;
    int AveragedPoints = 51;
};

enum TPatternPart : std::uint8_t { kTrainingPart = 0, kValidationPart = 1, kTestPart = 2 };

// Parts of `patterns` patterns as the run with these settings drew them;
// empty when both percents are 0 or they cannot split that many patterns.
std::vector<std::uint8_t> PatternParts(int patterns, double validationPercent, double testPercent, std::uint32_t seed);

enum class PlotChart { Graphs, Errors, Lags };

// New contents of one series: its points replace the old ones.
struct SeriesFill {
    PlotChart Chart = PlotChart::Graphs;
    int Series = 0;
    bool Visible = true;
    PlotPoints Points;
    std::optional<std::string> Title;  // unchanged when empty
};

enum class PlotEnding {
    Complete,
    Overflow,  // an evaluation overflowed: the plot ends where it stands
    Error,     // an evaluation or an error quotient raised Error
};

struct PlotResult {
    // In drawing order: the response chart (series 2t line, 2t + 1 targets
    // for output t), the error chart (series t), the lag chart (series 0 the
    // diagonal, series 1 output against target: every pattern, or the
    // training part's when there are parts; 2 the validation part's, 3 the
    // test part's). Series not listed keep what
    // they showed; when the plot ended early the last fill may be partial.
    std::vector<SeriesFill> Fills;
    // R, the correlation of the lag chart's outputs and targets, over all
    // patterns and, when the patterns are in parts, for each part; unset
    // unless the lag chart was drawn.
    std::optional<std::string> FitText;
    // The averages over the checked error outputs in general format, empty
    // texts when none is checked; unset unless the error chart was finished.
    std::optional<std::string> MeanText;
    std::optional<std::string> RMSText;
    PlotEnding Ending = PlotEnding::Complete;
    std::exception_ptr Error;
    // Some pattern or position was evaluated: the workspace holds the last.
    bool Evaluated = false;
    // What the response chart's x axis shows when it is not the selected
    // input itself: an averaged category column, its categories by number.
    std::optional<std::string> InputTitle;
};

// Evaluates net on the patterns of rows, whose input and output counts must be
// the network's, and returns the three charts' new contents. Nothing is drawn
// when request.Input is not one of the network's inputs. The workspace is
// left holding the last evaluation (ShowEvaluation hands it to a network).
PlotResult ComputePlot(const TNeuroNet& net, const TDatasetRows& rows, const PlotRequest& request,
                       TWorkspace& workspace);


// x := min; while max + step > x: x, x := x + step. Ends early if an addition
// no longer moves x, which a step far below x's precision would never do.
std::vector<double> SweepPositions(double min, double max, double step);

// Smallest and largest value of column `column` of the patterns' inputs or
// targets, and a hundredth of their distance; all 0 without patterns.
struct ColumnSpan {
    double Min = 0, Max = 0, Step = 0;
};
ColumnSpan InputSpan(const TDatasetRows& rows, int column);
ColumnSpan TargetSpan(const TDatasetRows& rows, int column);
