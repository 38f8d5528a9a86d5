#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Network.h"
#include "files/DatasetFile.h"

// Which inputs a network leans on, and how its answer moves with one of
// them, measured on a dataset: permutation importance and the response
// averaged over the data (partial dependence). A network that takes raw
// columns is asked about its columns: a category column's inputs, and a
// column's missing-value input, move together as the column they come from.

enum class TImportanceMeasure { Mse, Accuracy, LogLoss };

// "mse", "accuracy", "log-loss"; none for another name.
std::optional<TImportanceMeasure> ImportanceMeasureNamed(const std::string& name);
std::string ImportanceMeasureName(TImportanceMeasure measure);

// Accuracy for a network that classifies, else the mean squared error.
TImportanceMeasure DefaultImportanceMeasure(const TNeuroNet& net);

// Why the measure cannot be taken of net (accuracy and log-loss need a
// classifier, log-loss a softmax output layer); empty when it can.
std::string ImportanceMeasureProblem(const TNeuroNet& net, TImportanceMeasure measure);

// A column of the data as the network sees it: the first of its inputs
// (0-based) and how many there are.
struct TInputBlock {
    std::string Name;
    int First = 0;
    int Count = 1;
};

// The network's columns: its raw columns, or one per input named by names
// (the data's header) or "x1", "x2", ...
std::vector<TInputBlock> InputBlocks(const TNeuroNet& net, const std::vector<std::string>& names = {});

// Names as a chart's axis of categories takes them: one of two equal names
// gets a number ("a (2)"), an empty one "(no name)".
std::vector<std::string> DistinctNames(const std::vector<std::string>& names);

struct TColumnImportance {
    TInputBlock Column;
    std::vector<double> Drops;  // one per repeat: how much worse the measure got
    double Mean = 0;
    double Deviation = 0;       // the population deviation of Drops
};

struct TImportance {
    TImportanceMeasure Measure = TImportanceMeasure::Mse;
    double Base = 0;  // the measure on the data as it is
    std::vector<TColumnImportance> Columns;  // in the network's order
};

// For each column, repeats times: the column's values shuffled among the
// patterns (the other columns as they are), and the drop in the measure
// from Base: the error's rise, or the accuracy's fall. The shuffles come from
// one generator seeded with seed, column after column, so the same seed
// gives the same figures on every machine. rows must have targets and no
// gaps; the network is evaluated on its own thread pool.
TImportance PermutationImportance(const TNeuroNet& net, const TDatasetRows& rows, const std::vector<TInputBlock>& columns,
                                  TImportanceMeasure measure, int repeats, std::uint32_t seed);

// The columns' order by mean drop, the largest first (equal means in the
// network's order).
std::vector<int> ImportanceOrder(const TImportance& importance);

// The mean answer of the network over the data as one column takes each of
// the values of a grid, the other columns as each pattern has them: points
// values from the column's smallest to its largest in the data for a
// column of numbers (its missing-value input, if any, 0), each category for
// a category column (Labels then name them). Means has a row of the
// network's outputs, in the user's units, for each value, summed pattern by
// pattern in extended precision.
struct TResponse {
    TInputBlock Column;
    std::vector<double> Values;
    std::vector<std::string> Labels;  // a category column's categories; empty otherwise
    std::vector<std::vector<double>> Means;
};
TResponse AveragedResponse(const TNeuroNet& net, const TDatasetRows& rows, const TInputBlock& column, int points);
