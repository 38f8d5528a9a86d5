/*
 * Checks that a network asking for standardized inputs gets each input's range as its mean less
 * and plus its population deviation. Columns with no usable spread get the off pair (1, -1), and
 * targets keep their plain minimum and maximum. A run takes these statistics from its training
 * part only. The helpers build two-input rows and a one-layer two-input network, and
 * meanAndDeviation recomputes the statistics in long double to compare against.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/Network.h"
#include "training/RunSetup.h"
#include "training/TrainingRun.h"

namespace {

// Rows of two inputs and one target each.
TDatasetRows rowsOf(const std::vector<std::vector<double>>& values)
{
    // Values holds each pattern's record flat, inputs then the target, so every inner vector must
    // have exactly three entries.
    TDatasetRows rows;
    rows.Header.PatternCount = int(values.size());
    rows.Header.InputCount = 2;
    rows.Header.OutputCount = 1;
    for (const std::vector<double>& row : values)
        rows.Values.insert(rows.Values.end(), row.begin(), row.end());
    return rows;
}

// WeightInit and BiasInit are set before AddLayer, and ResetRanges sizes the ranges for two inputs
// and one output once the layer exists.
TNeuroNet twoInputNet(bool standardized)
{
    TNeuroNet net(2);
    TLayerParams params;
    params.WeightInit = params.BiasInit = 1;
    net.AddLayer(1, params);
    net.StandardizedInputs = standardized;
    net.ResetRanges(2, 1);
    return net;
}

// Mean and population standard deviation of column (0-based) of rows' inputs,
// written out plainly.
std::pair<long double, long double> meanAndDeviation(const TDatasetRows& rows, int column)
{
    // Two passes: the mean first, then the squared distances from it. The result is divided by the
    // pattern count (population, not sample); for 1, 2, 3, 4 that is mean 2.5 and squares 5 / 4 =
    // 1.25.
    long double sum = 0, squares = 0;
    for (int p = 0; p < rows.PatternCount(); ++p)
        sum += rows.Inputs(p)[column];
    const long double mean = sum / rows.PatternCount();
    for (int p = 0; p < rows.PatternCount(); ++p)
        squares += (rows.Inputs(p)[column] - mean) * (rows.Inputs(p)[column] - mean);
    return {mean, std::sqrt(squares / rows.PatternCount())};
}

// count - 1 copies of value and one of other.
std::vector<double> manyAndOneMore(double value, double other, int count)
{
    // For a count of 1000 this gives 999 copies of value followed by other; a count of 0 would ask
    // for size -1.
    std::vector<double> column(std::size_t(count - 1), value);
    column.push_back(other);
    return column;
}

TEST(StandardizedInputs, TheRangeOfAColumnIsItsMeanLessAndPlusItsPopulationDeviation)
{
    struct Case {
        const char* what;
        std::vector<double> column;
        double min, max;  // 1, -1: the off pair
    };
    // {-3, 5} has mean 1 and deviation 4, so its range equals its extremes. {0, 0, 0, 8} has mean
    // 2 and squares 48 / 4 = 12. A constant column or a single pattern has deviation 0, giving the
    // off pair. Doubles near 1e17 lie 16 apart, so the mean 1e17 + 0.016 cannot be held and the
    // case expects the off pair.
    const Case cases[] = {
        {"1 to 4", {1, 2, 3, 4}, 2.5 - std::sqrt(1.25), 2.5 + std::sqrt(1.25)},
        {"two values", {-3, 5}, -3, 5},
        {"one large value", {0, 0, 0, 8}, 2 - std::sqrt(12.0), 2 + std::sqrt(12.0)},
        {"a constant column", {7, 7, 7}, 1, -1},
        {"one pattern", {0.5}, 1, -1},
        {"a spread lost beside its mean", manyAndOneMore(1e17, 1e17 + 16, 1000), 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<double>> values;
        // Each case's value goes into the first input, with the second input and the target at 0;
        // ColumnStandardRange numbers columns from 1.
        for (double x : c.column)
            values.push_back({x, 0, 0});
        const TRange range = ColumnStandardRange(rowsOf(values), 1);
        EXPECT_DOUBLE_EQ(range.Min, c.min);
        EXPECT_DOUBLE_EQ(range.Max, c.max);
    }
}

// The inputs follow the network's choice; the targets keep their minimum and
// maximum either way.
TEST(StandardizedInputs, RangesFromDataStandardizeOnlyTheInputsOfANetworkThatAsks)
{
    // Input 1 (1, 2, 3, 6) has mean 3 and squares 14 / 4 = 3.5. Input 2 is constant, and the
    // targets run from -1 to 5.
    const TDatasetRows rows = rowsOf({{1, 10, 5}, {2, 10, -1}, {3, 10, 2}, {6, 10, 0}});
    for (bool standardized : {false, true}) {
        SCOPED_TRACE(standardized);
        TNeuroNet net = twoInputNet(standardized);
        SetRangesFromData(net, rows);
        const TRange expected = standardized ? ColumnStandardRange(rows, 1) : ColumnRange(rows, TColumns::Inputs, 1);
        EXPECT_EQ(net.InputRanges[0].Min, expected.Min);
        EXPECT_EQ(net.InputRanges[0].Max, expected.Max);
        EXPECT_EQ(net.InputRanges[0].Min, standardized ? 3 - std::sqrt(3.5) : 1);
        EXPECT_FALSE(net.InputRanges[1].active()) << "a constant column is left unscaled";
        EXPECT_EQ(net.OutputRanges[0].Min, -1);
        EXPECT_EQ(net.OutputRanges[0].Max, 5);
    }
}

// A run sets the ranges from its training part alone, and the network then
// takes each input x as (x - mean) / sd of that part.
TEST(StandardizedInputs, ARunScalesEachInputByTheMeanAndDeviationOfItsTrainingPart)
{
    std::vector<std::vector<double>> values;
    // Forty patterns with ValidationPercent 25 leave 10 for validation and 30 for training, so the
    // expected statistics come from those 30 alone.
    for (int p = 0; p < 40; ++p)
        values.push_back({std::pow(1.1, p) - 3, 100 + std::sin(p) * 7, double(p % 3)});
    TNeuroNet net = twoInputNet(true);
    TTrainingSettings settings;
    settings.ValidationPercent = 25;
    settings.SplitSeed = 3;
    const TRunParts parts = PrepareRunParts(net, rowsOf(values), settings);
    ASSERT_EQ(parts.Validation.PatternCount(), 10);
    // ScaledInput numbers inputs from 1, while meanAndDeviation takes the 0-based column i - 1.
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        const auto [mean, sd] = meanAndDeviation(parts.Training, i - 1);
        for (double x : {-50.0, 0.0, 3.25, 104.0, 1e6}) {
            // The tolerance is relative to the expected value, with an absolute floor of 1e-14
            // when the value is small.
            const double expected = double((x - mean) / sd);
            EXPECT_NEAR(net.ScaledInput(i, x), expected, 1e-14 * std::max(1.0, std::fabs(expected))) << x;
        }
    }
}

}  // namespace
