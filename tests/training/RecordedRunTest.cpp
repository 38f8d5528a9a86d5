#include "training/RecordedRun.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/ThreadPool.h"
#include "engine/ThreadTestParts.h"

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
// network chosen, and errors measured, in extended precision: this version
// would keep another, so the record is refused naming both arithmetics.
TEST(RecordedRun, ABatchRecordMeasuredInExtendedPrecisionIsRefusedByName)
{
    for (TAlgorithm algorithm : {TAlgorithm::Resilient, TAlgorithm::LevenbergMarquardt, TAlgorithm::Lbfgs}) {
        TRunRecord record;
        record.Version = "1.8";
        record.Settings = TTrainingSettings(algorithm);
        record.Arithmetic = kExtendedMeasuresBatchArithmetic;
        const std::string refusal = ReplayRefusal(record);
        EXPECT_NE(refusal.find(std::string("computed in ") + kExtendedMeasuresBatchArithmetic + ";"), std::string::npos)
            << refusal;
        EXPECT_NE(refusal.find(std::string("computes it in ") + kBatchArithmetic + " and"), std::string::npos) << refusal;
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
