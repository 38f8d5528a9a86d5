/*
 * Checks permutation importance and the averaged response on networks with known weights.
 * knownRule builds y = 3 x1 + 0.5 x2 + 1 and ruleData feeds it patterns that follow the rule with
 * little noise. The tests check the ranking, repeatability by seed, shuffling a category's one-hot
 * inputs as a block, and averages over the data that equal a sum done by hand.
 */
#include "analysis/Importance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "data/Matrix.h"
#include "engine/Extended.h"
#include "engine/NetworkShape.h"

namespace {

// y = 3 x1 + 0.5 x2 + 0 x3 + 1, one linear neuron: x1 matters most, x3 not at all.
std::unique_ptr<TNeuroNet> knownRule()
{
    TNetworkShape shape;
    shape.Sizes = {3, 1};
    shape.Output = TActivation::Linear;
    std::unique_ptr<TNeuroNet> net = MakeNetwork(shape, 1);
    net->Layer(1).Weight(0, 0) = 3;
    net->Layer(1).Weight(0, 1) = 0.5;
    net->Layer(1).Weight(0, 2) = 0;
    net->Layer(1).Bias[0] = 1;
    net->ResetRanges(3, 1);
    return net;
}

TDatasetRows ruleData(int patterns)
{
    TMatrix inputs(patterns, 3), targets(patterns, 1);
    for (int p = 0; p < patterns; ++p) {
        // Deterministic sines and cosines stand in for random inputs, so every run sees the same
        // data; the target adds noise of at most 0.01.
        const double x1 = std::sin(p * 1.3), x2 = std::cos(p * 0.7), x3 = std::sin(p * 2.9 + 1);
        inputs.SetItem(p, 0, x1);
        inputs.SetItem(p, 1, x2);
        inputs.SetItem(p, 2, x3);
        targets.SetItem(p, 0, 3 * x1 + 0.5 * x2 + 1 + 0.01 * std::cos(p * 5.1));
    }
    return RowsFromMatrices(inputs, targets);
}

TEST(Importance, TheStrongestInputRanksFirstAndOneThatDoesNotMatterGetsNothing)
{
    const std::unique_ptr<TNeuroNet> net = knownRule();
    const TDatasetRows rows = ruleData(200);
    // Eight shuffles per column with seed 11; each column's Drops holds one error increase per
    // shuffle.
    const TImportance importance =
        PermutationImportance(*net, rows, InputBlocks(*net), TImportanceMeasure::Mse, 8, 11);
    ASSERT_EQ(importance.Columns.size(), 3u);
    EXPECT_EQ(ImportanceOrder(importance), (std::vector<int>{0, 1, 2}));
    EXPECT_GT(importance.Columns[0].Mean, 10 * importance.Columns[1].Mean);
    EXPECT_GT(importance.Columns[1].Mean, importance.Columns[1].Deviation);
    // x3 has weight 0, so shuffling it cannot change the error beyond its own spread.
    EXPECT_LE(std::fabs(importance.Columns[2].Mean), importance.Columns[2].Deviation + 1e-12);
    EXPECT_EQ(importance.Columns[0].Drops.size(), 8u);
    EXPECT_EQ(importance.Columns[0].Column.Name, "x1");

    // The same seed gives the same figures, bit for bit; another seed others.
    const TImportance again = PermutationImportance(*net, rows, InputBlocks(*net), TImportanceMeasure::Mse, 8, 11);
    EXPECT_EQ(again.Columns[0].Drops, importance.Columns[0].Drops);
    const TImportance other = PermutationImportance(*net, rows, InputBlocks(*net), TImportanceMeasure::Mse, 8, 12);
    EXPECT_NE(other.Columns[0].Drops, importance.Columns[0].Drops);
}

TEST(Importance, ACategoryColumnIsShuffledAsOne)
{
    // Two raw columns: a category of three (inputs 1-3) and a number.
    TNetworkShape shape;
    shape.Sizes = {4, 1};
    std::unique_ptr<TNeuroNet> net = MakeNetwork(shape, 1);
    TInputColumn colour{"colour", TColumnKind::Category, {"blue", "green", "red"}, 0, false};
    TInputColumn weight{"weight", TColumnKind::Number, {}, 0, false};
    net->InputEncoding.Columns = {colour, weight};
    for (int i = 0; i < 4; ++i)
        net->Layer(1).Weight(0, i) = i == 2 ? 2.0 : 0.0;
    net->ResetRanges(4, 1);
    const std::vector<TInputBlock> blocks = InputBlocks(*net);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].Count, 3);
    EXPECT_EQ(blocks[1].First, 3);

    TMatrix inputs(30, 4), targets(30, 1);
    for (int p = 0; p < 30; ++p) {
        inputs.SetItem(p, p % 3, 1.0);
        inputs.SetItem(p, 3, p * 0.1);
        targets.SetItem(p, 0, p % 3 == 2 ? 2.0 : 0.0);
    }
    const TDatasetRows rows = RowsFromMatrices(inputs, targets);
    const TImportance importance = PermutationImportance(*net, rows, blocks, TImportanceMeasure::Mse, 4, 5);
    EXPECT_GT(importance.Columns[0].Mean, 0.5);
    // With a zero weight the shuffled number changes no output, so the error increase is exactly
    // 0.
    EXPECT_EQ(importance.Columns[1].Mean, 0.0);

    // Averaged over the data, the answer is the category's weight: 2 for red.
    const TResponse response = AveragedResponse(*net, rows, blocks[0], 10);
    EXPECT_EQ(response.Labels, colour.Categories);
    ASSERT_EQ(response.Means.size(), 3u);
    EXPECT_EQ(response.Means[0][0], 0.0);
    EXPECT_EQ(response.Means[2][0], 2.0);
}

TEST(Importance, TheAveragedResponseIsTheMeanOfEachPatternsAnswerWithTheInputSet)
{
    TNetworkShape shape;
    shape.Sizes = {3, 4, 2};
    shape.Hidden = TActivation::Tanh;
    const std::unique_ptr<TNeuroNet> net = MakeNetwork(shape, 9);
    const TDatasetRows rows = ruleData(25);
    const TInputBlock x2 = InputBlocks(*net)[1];
    const TResponse response = AveragedResponse(*net, rows, x2, 4);

    // The expected values run from the smallest to the largest value of input 2 in the data.
    double low = rows.Inputs(0)[1], high = low;
    for (int p = 0; p < rows.PatternCount(); ++p) {
        low = std::min(low, rows.Inputs(p)[1]);
        high = std::max(high, rows.Inputs(p)[1]);
    }
    ASSERT_EQ(response.Values.size(), 4u);
    EXPECT_EQ(response.Values.front(), low);
    EXPECT_EQ(response.Values.back(), high);
    TNeuroNet& byHand = *net;
    for (std::size_t k = 0; k < response.Values.size(); ++k) {
        // Sums are kept in Extended and divided before narrowing, as the tested code must, for the
        // means to compare exactly equal.
        Extended sums[2] = {0, 0};
        for (int p = 0; p < rows.PatternCount(); ++p) {
            std::vector<double> in(rows.Inputs(p).begin(), rows.Inputs(p).end());
            in[1] = response.Values[k];
            byHand.SetInputs(3, in.data());
            ASSERT_TRUE(byHand.Evaluate());
            sums[0] += byHand.Outputs[0];
            sums[1] += byHand.Outputs[1];
        }
        EXPECT_EQ(response.Means[k][0], double(sums[0] / rows.PatternCount())) << "value " << k;
        EXPECT_EQ(response.Means[k][1], double(sums[1] / rows.PatternCount())) << "value " << k;
    }
}

}  // namespace

namespace {

TEST(Importance, NamesOnAChartsAxisAreEachTheirOwn)
{
    // A repeated name gets its occurrence count in brackets, and an empty name becomes "(no
    // name)".
    EXPECT_EQ(DistinctNames({"a", "a", "", "b", "a"}),
              (std::vector<std::string>{"a", "a (2)", "(no name)", "b", "a (3)"}));
}

}  // namespace
