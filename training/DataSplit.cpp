/*
 * Draws a repeatable division of pattern indices into training, validation and test parts, by
 * percents or by K-fold assignment, and copies the chosen rows into datasets of their own. Both
 * splitters shuffle 0 .. P-1 with a private generator seeded by the caller and take the parts as
 * consecutive runs of the shuffled order. They then sort each part so the rows keep dataset order.
 * partSize checks the percents and rounds the sizes; a split that leaves nothing to train on
 * raises a refused error. SplitDataset hands each index list to SelectRows.
 */
#include "training/DataSplit.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "engine/Errors.h"

namespace {

// SplitMix64: a fixed, well-mixed sequence from any 32-bit seed.
class TSplitGenerator {
public:
    // The 32-bit seed is widened into the 64-bit state, so equal seeds replay equal draws.
    explicit TSplitGenerator(std::uint32_t seed) : state_(seed) {}

    // Uniform in [0, n) for n < 2^32, from the draw's high 32 bits.
    std::uint32_t Below(std::uint32_t n) { return std::uint32_t(((next() >> 32) * n) >> 32); }

private:
    std::uint64_t next()
    {
        // Each draw advances the state by a fixed step, then mixes it; the state alone decides the
        // next value.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    std::uint64_t state_;
};

int partSize(int patterns, double percent, const char* name)
{
    // The negated test also refuses NaN.
    if (!(percent >= 0 && percent < 100))
        throw TError(TErrorKind::Refused,
                     std::string("The ") + name + " part must be at least 0% and less than 100% of the dataset");
    if (percent == 0)
        return 0;
    // Rounds half up with at least one pattern: 30 at 5% gives floor(1.5 + 0.5) = 2, and 3 at 10%
    // gives floor(0.8) = 0, raised to 1.
    return std::max(1, int(std::floor(patterns * percent / 100 + 0.5)));
}

std::vector<int> shuffled(int patterns, std::uint32_t seed)
{
    // A negative count gives an empty order.
    std::vector<int> order(std::size_t(std::max(patterns, 0)));
    std::iota(order.begin(), order.end(), 0);
    TSplitGenerator generator(seed);
    // Walking down from the end, position i swaps with a drawn position in [0, i].
    for (int i = patterns - 1; i > 0; --i)
        std::swap(order[std::size_t(i)], order[generator.Below(std::uint32_t(i) + 1)]);
    return order;
}

void sortParts(TSplitIndices& split)
{
    for (std::vector<int>* part : {&split.Training, &split.Validation, &split.Test})
        std::sort(part->begin(), part->end());
}

}  // namespace

TSplitIndices SplitIndices(int patterns, double validationPercent, double testPercent, std::uint32_t seed)
{
    const int validation = partSize(patterns, validationPercent, "validation");
    const int test = partSize(patterns, testPercent, "test");
    // 10 patterns at 50% and 50% give 5 + 5 = 10 and are refused; with both parts empty, even 0
    // patterns pass.
    if (validation + test >= patterns && validation + test > 0)
        throw TError(TErrorKind::Refused, "The validation and test parts (" + std::to_string(validation) + " and "
                     + std::to_string(test) + " of " + std::to_string(patterns)
                     + " patterns) leave no pattern to train on");
    const std::vector<int> order = shuffled(patterns, seed);
    TSplitIndices split;
    // Validation takes the front of the shuffled order, test the next run, training the rest.
    split.Validation.assign(order.begin(), order.begin() + validation);
    split.Test.assign(order.begin() + validation, order.begin() + validation + test);
    split.Training.assign(order.begin() + validation + test, order.end());
    sortParts(split);
    return split;
}

TSplitIndices FoldSplitIndices(int patterns, double validationPercent, int folds, int fold, std::uint32_t seed)
{
    if (folds < 2 || fold < 1 || fold > folds)
        throw TError(TErrorKind::Refused, "Fold " + std::to_string(fold) + " of " + std::to_string(folds)
                     + ": there must be at least 2 folds, and the fold one of them");
    if (patterns < folds)
        throw TError(TErrorKind::Refused,
                     std::to_string(folds) + " folds need at least as many patterns; the dataset has "
                     + std::to_string(patterns));
    const std::vector<int> order = shuffled(patterns, seed);
    TSplitIndices split;
    std::vector<int> rest;
    for (int i = 0; i < patterns; ++i)
        (i % folds == fold - 1 ? split.Test : rest).push_back(order[std::size_t(i)]);
    // The percent is of all patterns, not of those left after the test fold.
    const int validation = partSize(patterns, validationPercent, "validation");
    if (validation >= int(rest.size()))
        throw TError(TErrorKind::Refused, "The validation part (" + std::to_string(validation) + " of "
                     + std::to_string(patterns) + " patterns) leaves no pattern of fold "
                     + std::to_string(fold) + "'s training part to train on");
    split.Validation.assign(rest.begin(), rest.begin() + validation);
    split.Training.assign(rest.begin() + validation, rest.end());
    sortParts(split);
    return split;
}

TDatasetRows SelectRows(const TDatasetRows& rows, const std::vector<int>& patterns)
{
    TDatasetRows selected;
    selected.Header = rows.Header;
    selected.Header.PatternCount = int(patterns.size());
    // Each pattern's inputs and outputs lie together in Values, width doubles per pattern.
    const std::size_t width = std::size_t(rows.Header.InputCount) + std::size_t(rows.Header.OutputCount);
    selected.Values.reserve(patterns.size() * width);
    for (int p : patterns) {
        // Every index must be below the rows' pattern count.
        const auto record = rows.Values.begin() + std::ptrdiff_t(std::size_t(p) * width);
        selected.Values.insert(selected.Values.end(), record, record + std::ptrdiff_t(width));
    }
    return selected;
}

TDataSplit SplitDataset(const TDatasetRows& rows, double validationPercent, double testPercent, std::uint32_t seed)
{
    return SplitDataset(rows, SplitIndices(rows.PatternCount(), validationPercent, testPercent, seed));
}

TDataSplit SplitDataset(const TDatasetRows& rows, const TSplitIndices& indices)
{
    TDataSplit split;
    split.Training = SelectRows(rows, indices.Training);
    split.Validation = SelectRows(rows, indices.Validation);
    split.Test = SelectRows(rows, indices.Test);
    return split;
}
