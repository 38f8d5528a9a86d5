/*
 * Tests that a part's figures are measured in the arithmetic a run trains with. passMse takes the
 * mean squared error straight from the batch engine's gradient pass, to be compared exactly with
 * PartOutputs in batch arithmetic. The extended measure is compared with MeanSquaredError on the
 * network. A hand-built network checks that only the pattern beyond the guard goes unanswered.
 * recordRun records short runs so their reported training, test and validation figures can be
 * compared with fresh measures of the same parts and kept network.
 */
#include "training/Predictions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/Parameters.h"
#include "engine/ThreadTestParts.h"
#include "training/BatchEngine.h"
#include "training/Confusion.h"
#include "training/FitMeasures.h"
#include "training/RecordedRun.h"

namespace {

// The mean squared error the batch engine's own pass reports for net's
// weights: its SquaredError over patterns and outputs.
double passMse(const TNeuroNet& net, const TDatasetRows& rows)
{
    // The parameters are copied out of net, so the pass runs at net's own weights. The error is
    // divided by patterns times outputs; for example, 100 patterns of 2 outputs divide by 200.
    TBatchEngine engine(net, rows, TestPool().get());
    std::vector<double> parameters(engine.ParameterCount()), gradient(engine.ParameterCount());
    CopyParameters(net, parameters);
    TPassStatistics statistics;
    EXPECT_TRUE(engine.Gradient(parameters, {}, gradient, statistics));
    return statistics.SquaredError / (double(rows.PatternCount()) * rows.Header.OutputCount);
}

TNeuroNet rangedNet(const std::vector<int>& sizes, const std::vector<int>& codes, std::mt19937_64& generator)
{
    TNeuroNet net = RandomNet(sizes, codes, 0.8, generator);
    net.ResetRanges(net.InputCount(), net.OutputCount());
    // Each output gets its own range: -3 to 4.5 for output 0 and -3 to 5.5 for output 1.
    for (int j = 0; j < net.OutputCount(); ++j)
        net.OutputRanges[std::size_t(j)] = {-3.0, 4.5 + j};
    return net;
}

// Measured in the batch arithmetic, a part's error is the number the
// training pass computes for the same weights, bit for bit, however its
// patterns fall into blocks and chunks; the extended measure is only near it.
TEST(Predictions, TheBatchMeasureIsThePassesOwnError)
{
    std::mt19937_64 generator(41);
    const TNeuroNet net = rangedNet({3, 7, 2}, {2, 1}, generator);
    bool someDiffer = false;
    // Pattern counts just below, at and above 64, plus larger ones, each with fresh rows from the
    // shared generator.
    for (int patterns : {1, 63, 64, 65, 130, 1000, 2077}) {
        SCOPED_TRACE(std::to_string(patterns) + " patterns");
        const TDatasetRows rows = RandomRows(net, patterns, 3, generator);
        const double batch = MeanSquaredError(PartOutputs(net, rows, TArithmetic::Batch), rows);
        EXPECT_EQ(batch, passMse(net, rows));
        const double extended = MeanSquaredError(PartOutputs(net, rows, TArithmetic::Extended), rows);
        EXPECT_EQ(extended, MeanSquaredError(net, rows));
        EXPECT_NEAR(batch, extended, 1e-13 * extended);
        // If the two arithmetics never gave different numbers, the exact checks above could not
        // tell them apart.
        someDiffer |= batch != extended;
    }
    EXPECT_TRUE(someDiffer) << "the two arithmetics never differed: the test shows nothing";
}

// A pattern that leaves the guard in a block of others is the only one not
// answered; the others keep their answers, and it counts as wrong.
TEST(Predictions, ABatchPatternBeyondTheGuardIsTheOnlyOneUnanswered)
{
    TNeuroNet net(1);
    TLayerParams linear;
    linear.WeightInit = linear.BiasInit = 1;
    net.AddLayer(2, linear);
    SetActivation(linear, TActivation::Softmax);
    net.AddLayer(2, linear);
    // The inputs 1e-50, -1e-50 and 2e-50 bring 1e45 down to about 1e-5, while 1e6 lifts it to
    // 1e51: that is the pattern expected to go unanswered.
    net.Layer(1).Weights = {1e45, -1};
    net.Layer(2).Weights = {1, 0, 0, 1};
    net.ResetRanges(1, 2);
    TDatasetRows rows;
    rows.Header.PatternCount = 4;
    rows.Header.InputCount = 1;
    rows.Header.OutputCount = 2;
    // Each pattern is one input followed by two one-hot targets.
    rows.Values = {1e-50, 1, 0, 1e6, 0, 1, -1e-50, 0, 1, 2e-50, 1, 0};
    for (TArithmetic arithmetic : {TArithmetic::Batch, TArithmetic::Extended}) {
        SCOPED_TRACE(arithmetic == TArithmetic::Batch ? "batch" : "extended");
        const TPartOutputs outputs = PartOutputs(net, rows, arithmetic);
        EXPECT_EQ(outputs.Answered, (std::vector<char>{1, 0, 1, 1}));
        // A single unanswered pattern makes the whole mean squared error infinite.
        EXPECT_EQ(MeanSquaredError(outputs, rows), HUGE_VAL);
        const TConfusion confusion = ConfusionOf(outputs, rows);
        EXPECT_EQ(confusion.Unanswered(), 1);
        // The three answered patterns are all right, two of class 0 and one of class 1, so
        // accuracy is 3 of 4.
        EXPECT_EQ(confusion.Count(0, 0), 2);
        EXPECT_EQ(confusion.Count(1, 1), 1);
        EXPECT_DOUBLE_EQ(ClassAccuracy(outputs, rows), 0.75) << "the pattern not answered is a wrong answer";
    }
}

// What a recorded run leaves behind: its record, the last window summary, the best validation
// error seen at the last epoch, the trained network and the parts it used.
struct RecordedParts {
    TRunRecord record;
    TWindowSummary lastWindow;
    double bestValidationMse = 0;
    std::unique_ptr<TNeuroNet> kept;
    TRunParts parts;
};

RecordedParts recordRun(const TNeuroNet& start, const TDatasetRows& rows, TAlgorithm algorithm, int epochs,
                        double validationPercent)
{
    RecordedParts r;
    r.record.Settings = TTrainingSettings(algorithm, epochs, 0, epochs);
    r.record.Settings.ValidationPercent = validationPercent;
    r.record.Settings.TestPercent = 20;
    r.record.Settings.MaxValidationFailures = epochs;
    r.record.Speed = 0.01;
    r.record.Momentum = 0.5;
    // RunAndRecord trains kept. scratch, a clone taken after BeginTraining, only feeds
    // PrepareRunParts, so the test holds the parts to measure without touching kept.
    r.kept = start.Clone();
    r.kept->BeginTraining();
    std::unique_ptr<TNeuroNet> scratch = r.kept->Clone();
    r.parts = PrepareRunParts(*scratch, rows, r.record.Settings);
    TMatrix errors;
    int stopState = 0;
    TRunListeners listeners;
    // Each listener overwrites its value, so after the run they hold the last summary and the last
    // epoch's best validation error.
    listeners.Display = [&](const TWindowSummary& summary) { r.lastWindow = summary; };
    listeners.EpochDone = [&](const TTrainingRun& run) { r.bestValidationMse = run.BestValidationMse(); };
    RunAndRecord(*r.kept, rows, errors, r.record, stopState, {}, {}, listeners);
    return r;
}

// Codes 3 to 5 measure every figure of a run as they train: the record, the
// window's last summary and the kept network's validation error are the batch
// pass's numbers, one number for one network. Codes 1 and 2 measure pattern
// by pattern in extended precision, as they always have.
TEST(Predictions, ARunMeasuresItsPartsInTheArithmeticItTrainsWith)
{
    std::mt19937_64 generator(29);
    const TNeuroNet start = rangedNet({4, 9, 3}, {2, int(ActivationCode(TActivation::Softmax))}, generator);
    TDatasetRows rows = RandomRows(start, 400, 1, generator);
    for (int p = 0; p < rows.PatternCount(); ++p) {
        // Each pattern is 4 inputs then 3 targets, 7 values in all. The targets become one-hot on
        // p mod 3, so the classes cycle 0, 1, 2.
        double* targets = rows.Values.data() + std::size_t(p) * 7 + 4;
        for (int j = 0; j < 3; ++j)
            targets[j] = double(j == p % 3);
    }
    for (TAlgorithm algorithm : {TAlgorithm::ErrorBackPropagation, TAlgorithm::FastBackPropagation,
                                 TAlgorithm::Resilient, TAlgorithm::LevenbergMarquardt, TAlgorithm::Lbfgs}) {
        SCOPED_TRACE(AlgorithmName(algorithm));
        // The two back-propagation algorithms measure in extended arithmetic and the other three
        // in batch.
        const bool batch = algorithm != TAlgorithm::ErrorBackPropagation && algorithm != TAlgorithm::FastBackPropagation;
        const TArithmetic arithmetic = batch ? TArithmetic::Batch : TArithmetic::Extended;
        const auto mse = [&](const TNeuroNet& net, const TDatasetRows& part) {
            return batch ? passMse(net, part) : MeanSquaredError(net, part);
        };

        // With no validation over 4 epochs, the kept network is the last one, so fresh measures of
        // its parts must equal the record exactly.
        const RecordedParts unvalidated = recordRun(start, rows, algorithm, 4, 0);
        const TNeuroNet& last = *unvalidated.kept;
        EXPECT_EQ(unvalidated.record.TrainingMse, mse(last, unvalidated.parts.Training));
        EXPECT_EQ(unvalidated.record.TestMse, mse(last, unvalidated.parts.Test));
        EXPECT_EQ(unvalidated.lastWindow.TrainingMse, unvalidated.record.TrainingMse);
        EXPECT_EQ(unvalidated.lastWindow.TestMse, unvalidated.record.TestMse);
        EXPECT_EQ(unvalidated.lastWindow.TestUnexplained, unvalidated.record.TestUnexplained);
        EXPECT_EQ(unvalidated.lastWindow.TrainingAccuracy, unvalidated.record.TrainingAccuracy);
        EXPECT_EQ(unvalidated.record.TestAccuracy,
                  ClassAccuracy(PartOutputs(last, unvalidated.parts.Test, arithmetic), unvalidated.parts.Test));

        // With 25 percent validation, the record's validation error must equal both a fresh
        // measure of the kept network and the best the run reported.
        const RecordedParts validated = recordRun(start, rows, algorithm, 5, 25);
        EXPECT_EQ(validated.record.ValidationMse, mse(*validated.kept, validated.parts.Validation));
        EXPECT_EQ(validated.record.ValidationMse, validated.bestValidationMse);
    }
}

}  // namespace
