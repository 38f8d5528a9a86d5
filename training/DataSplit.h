#pragma once

#include <cstdint>
#include <vector>

#include "files/DatasetFile.h"

// Which patterns a run trains on, which decide when it stops (validation)
// and which are only measured (test). The draw uses a generator of its own,
// so the same seed and pattern count give the same split on every machine
// and whatever else the program drew before.

struct TSplitIndices {
    std::vector<int> Training, Validation, Test;  // each in increasing order
};

// Part sizes: P x percent / 100 rounded half up, and at least one pattern
// when the percent is above 0; the training part takes the rest. Raises an
// error when a percent is not in [0, 100) or nothing would be left to train on.
// With both percents 0 the training part is every pattern in order.
TSplitIndices SplitIndices(int patterns, double validationPercent, double testPercent, std::uint32_t seed);

// K-fold cross-validation: the patterns in the order the seed shuffles them,
// the one at position i in fold i mod folds + 1; fold `fold` is the test part,
// the validation part (a percent of all patterns) comes first from the rest.
// The same seed gives every fold of one assignment, so the folds' test parts
// cover each pattern once. Raises an error when the folds or the validation
// part leave nothing to train on.
TSplitIndices FoldSplitIndices(int patterns, double validationPercent, int folds, int fold, std::uint32_t seed);

struct TDataSplit {
    TDatasetRows Training, Validation, Test;
};

// The patterns of each part copied into rows of their own, in dataset order.
TDataSplit SplitDataset(const TDatasetRows& rows, double validationPercent, double testPercent, std::uint32_t seed);

// The parts of a run's settings: a fold when it has folds, else the percents.
TDataSplit SplitDataset(const TDatasetRows& rows, const TSplitIndices& indices);

// The rows of the given patterns, in that order.
TDatasetRows SelectRows(const TDatasetRows& rows, const std::vector<int>& patterns);
