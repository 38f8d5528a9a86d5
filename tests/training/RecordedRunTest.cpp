#include "training/RecordedRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/ThreadPool.h"
#include "engine/ThreadTestParts.h"
#include "training/DataSplit.h"

namespace {

TDatasetRows randomRows(const TNeuroNet& net, int patterns, std::mt19937_64& generator)
{
    return RandomRows(net, patterns, 2, generator);
}

struct Recorded {
    TRunRecord record;
    TSpreadCounts counted;
};

Recorded recordRun(const TNeuroNet& start, const TDatasetRows& data, TAlgorithm algorithm, int epochs, int threads)
{
    Recorded r;
    r.record.Settings = TTrainingSettings(algorithm, epochs, 0, 4);
    r.record.Settings.ValidationPercent = 20;
    r.record.Settings.TestPercent = 10;
    r.record.Settings.MaxValidationFailures = epochs;
    r.record.Settings.Threads = threads;
    r.record.Speed = 0.001;
    r.record.Momentum = 0.5;
    std::unique_ptr<TNeuroNet> net = start.Clone();
    TDatasetRows rows = data;
    net->BeginTraining();
    TMatrix errors;
    int stopState = 0;
    TRunListeners listeners;
    listeners.EpochDone = [&](const TTrainingRun& run) { r.counted = run.Pool().Counts(); };
    RunAndRecord(*net, rows, errors, r.record, stopState, {}, {}, listeners);
    return r;
}

// A network and dataset large enough that every algorithm spreads its
// epochs: the record holds one error per epoch, whatever the count of
// threads, and every count gives the same errors and the same network.
TEST(RecordedRun, TheRecordHoldsOneErrorPerEpochAndEveryThreadCountTheSameRun)
{
    std::mt19937_64 generator(23);
    const TNeuroNet net = RandomNet({20, 38, 1}, {2, 0}, 0.5, generator);
    const TDatasetRows rows = randomRows(net, 700, generator);
    for (TAlgorithm algorithm : {TAlgorithm::ErrorBackPropagation, TAlgorithm::FastBackPropagation,
                                 TAlgorithm::Resilient, TAlgorithm::LevenbergMarquardt, TAlgorithm::Lbfgs}) {
        SCOPED_TRACE(AlgorithmName(algorithm));
        const int epochs = algorithm == TAlgorithm::LevenbergMarquardt ? 3 : 6;
        const Recorded one = recordRun(net, rows, algorithm, epochs, 1);
        ASSERT_EQ(one.record.Epochs, epochs);
        EXPECT_EQ(one.record.EpochErrors.size(), std::size_t(epochs));
        for (int threads : {2, 3}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            const Recorded many = recordRun(net, rows, algorithm, epochs, threads);
            EXPECT_TRUE(SameBits(many.record.EpochErrors, one.record.EpochErrors));
            EXPECT_EQ(many.record.ResultSha256, one.record.ResultSha256);
            EXPECT_EQ(many.record.BestEpoch, one.record.BestEpoch);
            EXPECT_GT(many.counted.Spread, 0) << "the epochs ran on one thread";
            EXPECT_EQ(many.counted.Fallbacks, 0);
        }
    }
}

// The network evaluates on the run's threads while the run lasts, and on its
// own pool again afterwards.
TEST(RecordedRun, ARunLendsTheNetworkItsPoolAndGivesBackTheNetworksOwn)
{
    std::mt19937_64 generator(5);
    std::unique_ptr<TNeuroNet> net = RandomNet({2, 3, 1}, {2, 0}, 0.5, generator).Clone();
    TDatasetRows rows = randomRows(*net, 20, generator);
    net->BeginTraining();
    TRunRecord record;
    record.Settings = TTrainingSettings(TAlgorithm::Resilient, 3, 0, 1);
    record.Settings.Threads = 1;
    TRunListeners listeners;
    int epochs = 0;
    listeners.EpochDone = [&](const TTrainingRun& run) {
        ++epochs;
        EXPECT_EQ(net->ThreadPool().lock().get(), &run.Pool());
    };
    TMatrix errors;
    int stopState = 0;
    RunAndRecord(*net, rows, errors, record, stopState, {}, {}, listeners);
    EXPECT_EQ(epochs, 3);
    EXPECT_EQ(net->ThreadPool().lock(), TestPool());
}

// Records of versions before the batch engine name no arithmetic: their
// back-propagation runs replay, their resilient and Levenberg-Marquardt runs
// are refused with the version that can replay them.
TEST(RecordedRun, ARecordOfArithmeticThisVersionNoLongerHasIsRefused)
{
    const struct {
        TAlgorithm algorithm;
        std::string arithmetic;
        bool refused;
    } cases[] = {
        {TAlgorithm::ErrorBackPropagation, "", false},
        {TAlgorithm::FastBackPropagation, kPatternArithmetic, false},
        {TAlgorithm::Resilient, "", true},
        {TAlgorithm::LevenbergMarquardt, kPatternArithmetic, true},
        {TAlgorithm::Resilient, kBatchArithmetic, false},
        {TAlgorithm::ErrorBackPropagation, kBatchArithmetic, true},
    };
    for (const auto& c : cases) {
        TRunRecord record;
        record.Version = "1.6";
        record.Settings.Algorithm = c.algorithm;
        record.Arithmetic = c.arithmetic;
        const std::string refusal = ReplayRefusal(record);
        EXPECT_EQ(!refusal.empty(), c.refused) << AlgorithmName(c.algorithm) << ", " << c.arithmetic;
        if (c.refused) {
            EXPECT_NE(refusal.find("Replay it with version 1.6"), std::string::npos) << refusal;
        }
    }
}

// A batch run recorded before its parts were measured as it trains kept a
// network chosen, and errors measured, in extended precision; one recorded
// before the kernels summed its products in another order. This version
// would train another network, so the record is refused naming both
// arithmetics.
TEST(RecordedRun, ABatchRecordOfAnEarlierArithmeticIsRefusedByName)
{
    for (const auto& [version, arithmetic] : {std::pair{"1.8", kExtendedMeasuresBatchArithmetic},
                                              std::pair{"1.11", kBaselineProductsBatchArithmetic}})
        for (TAlgorithm algorithm : {TAlgorithm::Resilient, TAlgorithm::LevenbergMarquardt, TAlgorithm::Lbfgs}) {
            TRunRecord record;
            record.Version = version;
            record.Settings = TTrainingSettings(algorithm);
            record.Arithmetic = arithmetic;
            const std::string refusal = ReplayRefusal(record);
            EXPECT_NE(refusal.find(std::string("computed in ") + arithmetic + ";"), std::string::npos) << refusal;
            EXPECT_NE(refusal.find(std::string("computes it in ") + kBatchArithmetic + " and"), std::string::npos)
                << refusal;
            EXPECT_NE(refusal.find(std::string("Replay it with version ") + version), std::string::npos) << refusal;
            EXPECT_EQ(ArithmeticOf(algorithm), kBatchArithmetic);
        }
}

}  // namespace

namespace {

TEST(RecordedRun, WithoutAWishForEveryEpochsErrorTheRecordKeepsOnlyTheLast)
{
    std::mt19937_64 generator(9);
    std::unique_ptr<TNeuroNet> net = RandomNet({2, 3, 1}, {2, 0}, 0.5, generator).Clone();
    TDatasetRows rows = randomRows(*net, 20, generator);
    net->BeginTraining();
    TRunRecord record;
    record.Settings = TTrainingSettings(TAlgorithm::Resilient, 50, 0, 10);
    TRunListeners listeners;
    listeners.KeepEpochErrors = false;
    std::vector<double> heard;
    listeners.EpochDone = [&](const TTrainingRun& run) { heard.push_back(run.EpochMaxError()); };
    TMatrix errors;
    int stopState = 0;
    RunAndRecord(*net, rows, errors, record, stopState, {}, {}, listeners);
    EXPECT_EQ(record.Epochs, 50);
    EXPECT_EQ(heard.size(), 50u);
    EXPECT_EQ(record.EpochErrors, std::vector<double>{heard.back()});
}

}  // namespace

namespace {

// Rows whose one target is a smooth function of the two inputs, which the
// first epochs learn so that the validation part chooses an epoch past 0.
TDatasetRows smoothRows(const TNeuroNet& net, int patterns, std::mt19937_64& generator)
{
    TDatasetRows rows = randomRows(net, patterns, generator);
    for (int p = 0; p < patterns; ++p) {
        const double* x = rows.Inputs(p).data();
        rows.Values[std::size_t(p) * 3 + 2] = std::sin(x[0]) + 0.5 * x[1];
    }
    return rows;
}

TRunRecord recordOf(TAlgorithm algorithm, bool refit)
{
    TRunRecord record;
    record.Settings = TTrainingSettings(algorithm, 40, 0, 7);
    record.Settings.ValidationPercent = 25;
    record.Settings.TestPercent = 10;
    record.Settings.SplitSeed = 4;
    record.Settings.MaxValidationFailures = 5;
    record.Settings.Refit = refit;
    record.Speed = 0.002;
    record.Momentum = 0.3;
    return record;
}

TRunRecord run(const TNeuroNet& start, const TDatasetRows& rows, TRunRecord record, const TRunListeners& listeners = {})
{
    std::unique_ptr<TNeuroNet> net = start.Clone();
    net->BeginTraining();
    TMatrix errors;
    int stopState = 0;
    RunAndRecord(*net, rows, errors, record, stopState, {}, {}, listeners);
    return record;
}

// A stop asked for while the refit runs (Ctrl+C on the command line) ends it
// at once and leaves the network the validation stop chose, the run recorded
// as stopped and not refit.
TEST(RecordedRun, AStopDuringTheRefitKeepsTheValidationStopsNetwork)
{
    std::mt19937_64 generator(31);
    const TNeuroNet start = RandomNet({2, 6, 1}, {2, 0}, 0.5, generator);
    const TDatasetRows rows = smoothRows(start, 200, generator);
    const TRunRecord without = run(start, rows, recordOf(TAlgorithm::Resilient, false));
    int asked = 0;
    TRunListeners listeners;
    listeners.StopAsked = [&] { return ++asked >= 2; };
    const TRunRecord stopped = run(start, rows, recordOf(TAlgorithm::Resilient, true), listeners);
    EXPECT_EQ(asked, 2) << "asked after each refit epoch, and only then";
    EXPECT_EQ(stopped.StopState, kStoppedByUser);
    EXPECT_EQ(stopped.RefitEpochs, -1);
    EXPECT_EQ(stopped.ResultSha256, without.ResultSha256);
}

// The refit is the run a person would make by hand on the training and
// validation parts, the test part left out, for the epochs the validation
// stop chose: the same network, bit for bit, measured on those patterns.
TEST(RecordedRun, ARefitTrainsTheStartOnTheTrainingAndValidationPartsForTheKeptEpochs)
{
    std::mt19937_64 generator(31);
    const TNeuroNet start = RandomNet({2, 6, 1}, {2, 0}, 0.5, generator);
    const TDatasetRows rows = smoothRows(start, 200, generator);
    for (TAlgorithm algorithm : {TAlgorithm::FastBackPropagation, TAlgorithm::Resilient, TAlgorithm::Lbfgs}) {
        SCOPED_TRACE(AlgorithmName(algorithm));
        const TRunRecord without = run(start, rows, recordOf(algorithm, false));
        const TRunRecord refit = run(start, rows, recordOf(algorithm, true));
        ASSERT_GT(refit.BestEpoch, 0);
        EXPECT_EQ(refit.BestEpoch, without.BestEpoch);
        EXPECT_EQ(refit.Epochs, without.Epochs);
        EXPECT_TRUE(SameBits(refit.EpochErrors, without.EpochErrors)) << "the first run is the run without a refit";
        EXPECT_EQ(without.RefitEpochs, -1);

        const TDataSplit split = SplitDataset(
            rows, RunSplitIndices(rows.PatternCount(), recordOf(algorithm, true).Settings, false, false));
        TDatasetRows joined = split.Training;
        joined.Values.insert(joined.Values.end(), split.Validation.Values.begin(), split.Validation.Values.end());
        joined.Header.PatternCount += split.Validation.PatternCount();
        TRunRecord byHand = recordOf(algorithm, false);
        byHand.Settings.ValidationPercent = byHand.Settings.TestPercent = 0;
        byHand.Settings.MaxIterations = refit.BestEpoch;
        const TRunRecord second = run(start, joined, byHand);

        EXPECT_EQ(refit.RefitEpochs, refit.BestEpoch);
        EXPECT_EQ(refit.RefitPatterns, joined.PatternCount());
        EXPECT_EQ(second.Epochs, refit.BestEpoch);
        EXPECT_EQ(refit.ResultSha256, second.ResultSha256);
        EXPECT_NE(refit.ResultSha256, without.ResultSha256);
        EXPECT_EQ(refit.TrainingMse, second.TrainingMse) << "measured on every pattern it trained on";
        EXPECT_TRUE(std::isnan(refit.ValidationMse)) << "the validation part was trained on";
        EXPECT_FALSE(std::isnan(refit.TestMse));
    }
}

TEST(RecordedRun, ARefitWithoutAValidationPartIsRefusedBeforeAnEpoch)
{
    std::mt19937_64 generator(3);
    const TNeuroNet start = RandomNet({2, 3, 1}, {2, 0}, 0.5, generator);
    const TDatasetRows rows = smoothRows(start, 40, generator);
    TRunRecord record = recordOf(TAlgorithm::Resilient, true);
    record.Settings.ValidationPercent = 0;
    try {
        run(start, rows, record);
        FAIL() << "refit without a validation part";
    } catch (const TError& e) {
        EXPECT_EQ(e.Kind(), TErrorKind::Refused);
        EXPECT_NE(std::string(e.what()).find("no validation part"), std::string::npos) << e.what();
    }
}

}  // namespace
