/*
 * Checks how ComputePlot fills three charts from a network and dataset rows. The response chart
 * gives output k the series 2k for its line and 2k+1 for its targets. The error chart holds
 * relative errors in percent with mean and deviation texts. The lag chart plots outputs against
 * targets, split by the run's parts when they are given. Each test builds a small linear network
 * with LinearNet and rows with MakeRows, draws through plotShown and looks series up with
 * findFill. Sweep positions, the relative error rule, overflow and error endings, and averaged
 * responses are covered too.
 */
#include <cmath>
#include <numbers>
#include <stdexcept>

#include <gtest/gtest.h>

#include "analysis/GraphPlot.h"
#include "analysis/Importance.h"
#include "training/DataSplit.h"
#include "analysis/PlotData.h"
#include "analysis/RelativeError.h"

namespace {

// Linear search by chart and series number; a null result is how the tests tell a series that was
// never begun from one that is merely hidden or empty.
const SeriesFill* findFill(const PlotResult& result, PlotChart chart, int series)
{
    for (const SeriesFill& fill : result.Fills)
        if (fill.Chart == chart && fill.Series == series)
            return &fill;
    return nullptr;
}

// The plot as the window draws it: evaluated in a workspace of its own, the
// last evaluation then shown by the network.
PlotResult plotShown(TNeuroNet& net, const TDatasetRows& rows, const PlotRequest& request)
{
    // ShowEvaluation runs only when the plot reports an evaluation, so a plot that evaluated
    // nothing leaves the network's inputs and outputs as they were.
    TWorkspace workspace(net);
    PlotResult plot = ComputePlot(net, rows, request, workspace);
    if (plot.Evaluated)
        ShowEvaluation(net, workspace);
    return plot;
}

// Input 1 and lag output 1 selected, every output checked.
PlotRequest allChecked(int outputs)
{
    // Both output vectors check every output, and Parts stays empty, so the lag chart shows a
    // single set of all patterns.
    return {1, std::vector<bool>(outputs, true), std::vector<bool>(outputs, true), 1, {}};
}

// With step (max - min) / 100 a sweep holds 101 points, except on 0..2 pi where rounding keeps the
// 101st point below max and a 102nd still fits before max + step.
TEST(GraphPlot, SweepRunsWhileMaxPlusStepExceedsX)
{
    struct Case {
        double min, max;
        std::size_t count;
    };
    // Accumulating the step lands just below max on 0..2 pi, so one more point
    // fits before max + step.
    const Case cases[] = {{0, 1, 101}, {0, 100, 101}, {-1, 1, 101}, {0, 2 * std::numbers::pi, 102}};
    for (const Case& c : cases) {
        double step = (c.max - c.min) / 100;
        std::vector<double> x = SweepPositions(c.min, c.max, step);
        ASSERT_EQ(x.size(), c.count) << c.min << ".." << c.max;
        EXPECT_EQ(x.front(), c.min);
        EXPECT_NEAR(x[1] - x[0], step, 1e-15);
        EXPECT_LT(x.back(), c.max + step);
    }
    // A step below the precision of x would never move it: one point, no hang.
    EXPECT_EQ(SweepPositions(1e16, 1e16 + 2, 0.02).size(), 1u);
    // Every comparison with a NaN step is false, so not even the first point is placed.
    EXPECT_TRUE(SweepPositions(0, 1, std::nan("")).empty());
}

TEST(GraphPlot, OneInputDrawsTheResponseAcrossTheRangeAndTargetsAtTheData)
{
    // One input and output: y = 2 x + 0.5, and the inputs span 0..1, so the sweep steps by 0.01
    // from (0, 0.5).
    TNeuroNet net = LinearNet({{2}}, {0.5});
    TDatasetRows rows = MakeRows(1, 1, {{0.5, 3}, {0, 1}, {1, 2}, {0.25, 0}});
    PlotResult plot = plotShown(net, rows, allChecked(1));
    ASSERT_EQ(plot.Ending, PlotEnding::Complete);

    const SeriesFill* line = findFill(plot, PlotChart::Graphs, 0);
    const SeriesFill* targets = findFill(plot, PlotChart::Graphs, 1);
    ASSERT_TRUE(line && targets);
    EXPECT_TRUE(line->Visible && targets->Visible);
    ASSERT_EQ(line->Points.size(), 101u);
    EXPECT_EQ(line->Points.front(), (PlotPoint{0, 0.5}));
    EXPECT_NEAR(line->Points[1].X, 0.01, 1e-15);
    EXPECT_NEAR(line->Points.back().X, 1, 1e-12);
    for (const PlotPoint& p : line->Points)
        EXPECT_NEAR(p.Y, 2 * p.X + 0.5, 1e-12);
    EXPECT_EQ(targets->Points, (PlotPoints{{0, 1}, {0.25, 0}, {0.5, 3}, {1, 2}})) << "kept in ascending x";

    // The last evaluation is the lag chart's, on the last pattern.
    EXPECT_EQ(net.Inputs[0], 0.25);
    EXPECT_EQ(net.Outputs[0], 1);
}

TEST(GraphPlot, SeveralInputsDrawOnePointPerPatternOrderedByTheSelectedInput)
{
    // Output = x1 + 10 x2, so the patterns give 13, 21 and 2; with two inputs each pattern is one
    // point, sorted by the selected input's value.
    TNeuroNet net = LinearNet({{1, 10}}, {0});
    TDatasetRows rows = MakeRows(2, 1, {{3, 1, 0}, {1, 2, 0}, {2, 0, 0}});
    PlotRequest request = allChecked(1);
    for (int input : {1, 2}) {
        request.Input = input;
        PlotResult plot = plotShown(net, rows, request);
        const SeriesFill* line = findFill(plot, PlotChart::Graphs, 0);
        ASSERT_TRUE(line);
        const PlotPoints expected = input == 1 ? PlotPoints{{1, 21}, {2, 2}, {3, 13}}
                                               : PlotPoints{{0, 2}, {1, 13}, {2, 21}};
        EXPECT_EQ(line->Points, expected) << "input " << input;
    }
}

// Input numbers are 1-based, so 0 and 2 are both outside a one-input network.
TEST(GraphPlot, NoSelectedInputDrawsNothing)
{
    TNeuroNet net(1);
    TDatasetRows rows = MakeRows(1, 1, {{1, 1}});
    for (int input : {0, 2}) {
        PlotRequest request = allChecked(1);
        request.Input = input;
        PlotResult plot = plotShown(net, rows, request);
        EXPECT_TRUE(plot.Fills.empty());
        EXPECT_FALSE(plot.MeanText);
    }
}

// The error is (target - output) / |target|, for example (-2 - -1) / 2 = -0.5; a zero target gives
// the plain difference, 0 - 0.3 = -0.3.
TEST(GraphPlot, RelativeErrorDividesByTheTargetUnlessItIsZero)
{
    struct Case {
        double target, output, r;
    };
    const Case cases[] = {{2, 1.5, 0.25}, {-2, -1, -0.5}, {-4, -5, 0.25}, {0, 0.3, -0.3}, {0, -0.5, 0.5}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RelativeError(c.target, c.output), c.r) << c.target << " " << c.output;
    // (1e-310 - 1e10) / 1e-310 is about -1e320, beyond the largest double, and RelativeError
    // throws instead of returning infinity.
    EXPECT_THROW(RelativeError(1e-310, 1e10), std::runtime_error) << "beyond the double range";
}

TEST(GraphPlot, ErrorSeriesCarryPercentsAndTheirTitlesTheMeanAndDeviation)
{
    // Without layers the output is the input: errors 0.5, 0 and 0.
    TNeuroNet net(1);
    // The first pattern gives (2 - 1) / 2 = 0.5, plotted as 50 at pattern number 1; the errors' x
    // is the 1-based pattern number.
    TDatasetRows rows = MakeRows(1, 1, {{1, 2}, {2, 2}, {4, 4}});
    PlotResult plot = plotShown(net, rows, allChecked(1));
    const SeriesFill* errors = findFill(plot, PlotChart::Errors, 0);
    ASSERT_TRUE(errors);
    EXPECT_EQ(errors->Points, (PlotPoints{{1, 50}, {2, 0}, {3, 0}}));
    // Mean 1/6, deviation sqrt(1/18).
    EXPECT_EQ(errors->Title, "  1   16.67%   23.57%");
    EXPECT_EQ(plot.MeanText, "16.6666666666667");
    EXPECT_EQ(plot.RMSText, "23.5702260395516");
}

TEST(GraphPlot, AveragesRunOverTheCheckedErrorOutputsOnly)
{
    // Output 1 is off by 10 %, output 2 by 50 %, output 3 by 30 %.
    TNeuroNet net = LinearNet({{1}, {1}, {1}}, {0, 0, 0});
    // Each output copies the input 1, so the errors are 1 - 0.9, (2 - 1) / 2 and 1 - 0.7.
    TDatasetRows rows = MakeRows(1, 3, {{1, 1.0 / 0.9, 2, 1.0 / 0.7}});
    PlotRequest request = allChecked(3);
    request.ErrorOutputs = {false, true, true};
    PlotResult plot = plotShown(net, rows, request);
    const SeriesFill* first = findFill(plot, PlotChart::Errors, 0);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->Visible);
    EXPECT_TRUE(first->Points.empty());
    EXPECT_FALSE(first->Title) << "an unchecked output keeps its title";
    // The mean averages the checked outputs' means, (50 + 30) / 2 = 40; with one pattern each
    // output's deviation is 0, and so is their average.
    EXPECT_EQ(plot.MeanText, "40");
    EXPECT_EQ(plot.RMSText, "0");

    request.ErrorOutputs = {false, false, false};
    plot = plotShown(net, rows, request);
    // Unlike a plot that draws nothing, which leaves MeanText unset, unchecking every output sets
    // both texts to empty strings.
    EXPECT_EQ(plot.MeanText, "") << "every output unchecked clears both fields";
    EXPECT_EQ(plot.RMSText, "");
    for (int t = 0; t < 3; ++t)
        EXPECT_FALSE(findFill(plot, PlotChart::Errors, t)->Visible);
}

TEST(GraphPlot, UncheckedResponseOutputsAreEmptiedAndHidden)
{
    // Two outputs, y1 = x and y2 = 2 x; unchecking output 2 empties its line and targets, series 2
    // and 3.
    TNeuroNet net = LinearNet({{1}, {2}}, {0, 0});
    TDatasetRows rows = MakeRows(1, 2, {{0, 0, 0}, {1, 1, 2}});
    PlotRequest request = allChecked(2);
    request.GraphOutputs = {true, false};
    PlotResult plot = plotShown(net, rows, request);
    for (int series : {2, 3}) {
        const SeriesFill* fill = findFill(plot, PlotChart::Graphs, series);
        ASSERT_TRUE(fill);
        EXPECT_FALSE(fill->Visible);
        EXPECT_TRUE(fill->Points.empty());
    }
    EXPECT_EQ(findFill(plot, PlotChart::Graphs, 1)->Points.size(), 2u);
}

TEST(GraphPlot, LagsDrawTheDiagonalOverTheTargetsAndOutputAgainstTarget)
{
    // Output 1 is the input, output 2 the constant 0.5; rows are {x, target 1, target 2}.
    TNeuroNet net = LinearNet({{1}, {0}}, {0, 0.5});
    TDatasetRows rows = MakeRows(1, 2, {{2, 4, 0.5}, {1, 0, 0.5}, {3, 1, 0.5}});
    PlotRequest request = allChecked(2);
    PlotResult plot = plotShown(net, rows, request);
    const SeriesFill* diagonal = findFill(plot, PlotChart::Lags, 0);
    const SeriesFill* points = findFill(plot, PlotChart::Lags, 1);
    ASSERT_TRUE(diagonal && points);
    EXPECT_TRUE(diagonal->Visible);
    ASSERT_EQ(diagonal->Points.size(), 101u);
    for (const PlotPoint& p : diagonal->Points)
        EXPECT_EQ(p.X, p.Y);
    EXPECT_EQ(diagonal->Points.front().X, 0);
    // Lag points are (target, output) in ascending target order: (0, 1), (1, 3), (4, 2).
    EXPECT_EQ(points->Points, (PlotPoints{{0, 1}, {1, 3}, {4, 2}}));

    // Output 2's targets are all equal: no diagonal, the points still drawn.
    request.LagOutput = 2;
    plot = plotShown(net, rows, request);
    EXPECT_FALSE(findFill(plot, PlotChart::Lags, 0)->Visible);
    EXPECT_TRUE(findFill(plot, PlotChart::Lags, 0)->Points.empty());
    EXPECT_EQ(findFill(plot, PlotChart::Lags, 1)->Points, (PlotPoints{{0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}}));

    request.LagOutput = 0;
    plot = plotShown(net, rows, request);
    // LagOutput 0 selects no output, so no lag series is begun while the other charts still draw.
    EXPECT_FALSE(findFill(plot, PlotChart::Lags, 0));
    EXPECT_TRUE(plot.MeanText) << "the other charts are drawn without a lag output";
}

// After a run with held-back parts, outputs against targets marks each
// part apart and gives R for all and for each.
TEST(GraphPlot, LagsMarkTheRunsPartsApartWithTheirCorrelations)
{
    // Adds a fourth pattern so that the training part below has two points and hence a
    // correlation.
    TNeuroNet net = LinearNet({{1}, {0}}, {0, 0.5});
    TDatasetRows rows = MakeRows(1, 2, {{2, 4, 0.5}, {1, 0, 0.5}, {3, 1, 0.5}, {5, 8, 0.5}});
    PlotRequest request = allChecked(2);
    PlotResult plot = plotShown(net, rows, request);
    ASSERT_TRUE(plot.FitText);
    EXPECT_EQ(*plot.FitText, "R = 0.82819") << "one set: every pattern";
    EXPECT_FALSE(findFill(plot, PlotChart::Lags, 2)->Visible);

    // Pattern 0 and 3 go to training, 1 to validation, 2 to test; lag series 1, 2 and 3 hold these
    // parts.
    request.Parts = {kTrainingPart, kValidationPart, kTestPart, kTrainingPart};
    plot = plotShown(net, rows, request);
    EXPECT_EQ(findFill(plot, PlotChart::Lags, 1)->Points, (PlotPoints{{4, 2}, {8, 5}}));
    EXPECT_EQ(findFill(plot, PlotChart::Lags, 2)->Points, (PlotPoints{{0, 1}}));
    EXPECT_EQ(findFill(plot, PlotChart::Lags, 3)->Points, (PlotPoints{{1, 3}}));
    EXPECT_EQ(findFill(plot, PlotChart::Lags, 3)->Title, "Test");
    // Two training points lie on a line, R = 1; the single validation and test points give no
    // correlation, shown as a dash.
    EXPECT_EQ(*plot.FitText, "R = 0.82819   Training 1.00000   Validation -   Test -");

    // The parts are the run's own draw.
    const std::vector<std::uint8_t> parts = PatternParts(20, 15, 15, 7);
    ASSERT_EQ(parts.size(), 20u);
    const TSplitIndices split = SplitIndices(20, 15, 15, 7);
    for (int p : split.Test)
        EXPECT_EQ(parts[p], kTestPart);
    // With no held-back parts there is nothing to mark, and the vector is empty.
    EXPECT_TRUE(PatternParts(20, 0, 0, 7).empty());
}

TEST(GraphPlot, AnOverflowEndsThePlotWhereItStands)
{
    // The third pattern overflows the layer; two inputs, so the response
    // chart evaluates the patterns itself.
    TNeuroNet net = LinearNet({{1e40, 0}}, {0});
    TDatasetRows rows = MakeRows(2, 1, {{1, 0, 1}, {2, 0, 1}, {1e20, 0, 1}, {3, 0, 1}});
    PlotResult plot = plotShown(net, rows, allChecked(1));
    EXPECT_EQ(plot.Ending, PlotEnding::Overflow);
    ASSERT_EQ(plot.Fills.size(), 2u) << "only the first output's two series were begun";
    // The first two patterns plot 1e40 and 2e40 before the third stops the plot, so neither the
    // error chart nor its mean text is begun.
    EXPECT_EQ(plot.Fills[0].Points, (PlotPoints{{1, 1e40}, {2, 2e40}}));
    EXPECT_EQ(plot.Fills[1].Points, (PlotPoints{{1, 1}, {2, 1}}));
    EXPECT_FALSE(plot.MeanText);
    EXPECT_FALSE(net.Evaluated);
    EXPECT_EQ(net.Inputs[0], 1e20) << "the failed evaluation's inputs stay";

    // With one input the response sweep overflows first: the targets are not
    // drawn either.
    TNeuroNet single = LinearNet({{1e40}}, {0});
    TDatasetRows wide = MakeRows(1, 1, {{0, 1}, {1e20, 1}});
    plot = plotShown(single, wide, allChecked(1));
    EXPECT_EQ(plot.Ending, PlotEnding::Overflow);
    ASSERT_EQ(plot.Fills.size(), 1u);
    EXPECT_FALSE(plot.Fills[0].Points.empty());
    // The inputs span 0..1e20, so the sweep steps by 1e18 and overflows partway, before the
    // targets series is begun.
    EXPECT_LT(plot.Fills[0].Points.size(), 101u);
}

TEST(GraphPlot, AFloatingPointErrorIsHandedBackAfterThePartialPlot)
{
    // A tiny target turns the error quotient beyond the double range.
    TNeuroNet net(1);
    // The second pattern's error, (1e-310 - 1e10) / 1e-310, throws; the plot keeps the exception
    // and what it drew so far.
    TDatasetRows rows = MakeRows(1, 1, {{1, 2}, {1e10, 1e-310}, {1, 1}});
    PlotResult plot = plotShown(net, rows, allChecked(1));
    ASSERT_EQ(plot.Ending, PlotEnding::Error);
    ASSERT_TRUE(plot.Error);
    try {
        std::rethrow_exception(plot.Error);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }
    const SeriesFill* errors = findFill(plot, PlotChart::Errors, 0);
    ASSERT_TRUE(errors);
    EXPECT_EQ(errors->Points, (PlotPoints{{1, 50}}));
    EXPECT_FALSE(errors->Title);
    // The lag chart comes after the error chart, so it is never begun here.
    EXPECT_FALSE(findFill(plot, PlotChart::Lags, 1));
}

}  // namespace

namespace {

// RowsFromMatrices stores each pattern as its inputs followed by its outputs, taking only as many
// patterns as the shorter matrix has.
TEST(GraphPlot, EditorMatricesBecomeRowsNarrowedToDoubles)
{
    TMatrix inputs(3, 2), outputs(2, 1);
    inputs.SetItem(0, 0, 1);
    inputs.SetItem(0, 1, 0.1L);
    inputs.SetItem(1, 0, 2);
    outputs.SetItem(0, 0, -1);
    outputs.SetItem(1, 0, 5);
    TDatasetRows rows = RowsFromMatrices(inputs, outputs);
    EXPECT_EQ(rows.PatternCount(), 2) << "no more patterns than the shorter matrix holds";
    // Row 2 of the inputs is dropped; 0.1L narrows to the double 0.1 and unset cells read 0.
    EXPECT_EQ(rows.Values, (std::vector<double>{1, 0.1, -1, 2, 0, 5}));

    // 1e400 fits a long double but not a double, so narrowing throws once the third row is
    // included.
    inputs.SetItem(2, 1, 1e400L);
    outputs.Resize(3, 1);
    EXPECT_THROW(RowsFromMatrices(inputs, outputs), std::runtime_error);
}

}  // namespace

namespace {

// A category of three (inputs 1-3, red weighing 2) and a number with its
// missing-value input (inputs 4-5, weighing 1).
struct CategoryStudy {
    // Weights 2 on the red input and 1 on the number, 0 on the missing-value input, so each target
    // below is met exactly.
    TNeuroNet net = LinearNet({{0, 0, 2, 1, 0}}, {0});
    TDatasetRows rows;
    CategoryStudy()
    {
        net.InputEncoding.Columns = {{"colour", TColumnKind::Category, {"blue", "green", "red"}, 0, false},
                                     {"weight", TColumnKind::Number, {}, 0, true}};
        std::vector<std::vector<double>> patterns;
        // Pattern p is colour p % 3 and weight p * 0.5, with its missing-value input 0; the target
        // is 2 for red plus the weight.
        for (int p = 0; p < 6; ++p)
            patterns.push_back({p % 3 == 0 ? 1.0 : 0, p % 3 == 1 ? 1.0 : 0, p % 3 == 2 ? 1.0 : 0, p * 0.5, 0,
                                (p % 3 == 2 ? 2 : 0) + p * 0.5});
        rows = MakeRows(5, 1, patterns);
    }
};

}  // namespace

// Inputs 1 to 3 belong to the colour block and 4 to 5 to the weight block; the averaged line must
// match AveragedResponse for the selected input's block.
TEST(GraphPlot, AveragedOverTheDataTheLineFollowsTheSelectedInputsColumn)
{
    CategoryStudy study;
    struct Case {
        int input;           // selected, 1-based
        std::vector<double> xs;
        bool targets;        // drawn: they stand on the same axis as the line
        std::optional<std::string> title;
    };
    const Case cases[] = {
        {1, {0, 1, 2}, false, "colour: 0 blue, 1 green, 2 red"},
        {3, {0, 1, 2}, false, "colour: 0 blue, 1 green, 2 red"},
        {4, {}, true, std::nullopt},
        {5, {}, false, std::nullopt},  // the missing-value input: the line is of the number, the targets are not
    };
    for (const Case& c : cases) {
        PlotRequest request = allChecked(1);
        request.Input = c.input;
        request.Averaged = true;
        request.AveragedPoints = 6;
        const PlotResult plot = plotShown(study.net, study.rows, request);
        const TResponse expected =
            AveragedResponse(study.net, study.rows, InputBlocks(study.net)[c.input <= 3 ? 0 : 1], 6);
        const SeriesFill* line = findFill(plot, PlotChart::Graphs, 0);
        const SeriesFill* targets = findFill(plot, PlotChart::Graphs, 1);
        ASSERT_TRUE(line && targets) << "input " << c.input;
        ASSERT_EQ(line->Points.size(), expected.Values.size()) << "input " << c.input;
        for (std::size_t v = 0; v < expected.Values.size(); ++v) {
            EXPECT_EQ(line->Points[v].X, expected.Values[v]);
            EXPECT_EQ(line->Points[v].Y, expected.Means[v][0]);
        }
        if (!c.xs.empty()) {
            EXPECT_EQ(expected.Values, c.xs);
            // Red gives 2 plus the mean of the weights 0, 0.5, ..., 2.5, which is 1.25.
            EXPECT_EQ(line->Points[2].Y, 2 + 1.25) << "red, and the mean weight";
        }
        EXPECT_EQ(targets->Visible, c.targets) << "input " << c.input;
        EXPECT_EQ(targets->Points.size(), c.targets ? 6u : 0u) << "input " << c.input;
        EXPECT_EQ(plot.InputTitle, c.title) << "input " << c.input;
    }
}
