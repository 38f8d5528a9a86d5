#include "training/ThreadedEpoch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/ThreadPool.h"
#include "training/TrainingRun.h"
#include "engine/ThreadTestParts.h"

// Epochs spread over threads give the one-thread run bit for bit: weights,
// biases, every buffer of the network, the errors matrix and the epoch's
// largest error, and the same outcome where an epoch fails.
namespace {

struct Shape {
    std::vector<int> sizes;  // inputs, then the neurons of each layer
    std::vector<int> codes;  // activation of each layer
    int patterns;
};

// Large enough to be spread; activation mixes that exercise every derivative.
const Shape kShapes[] = {
    {{8, 48, 24, 3}, {2, 1, 0}, 701},
    {{5, 128, 2}, {3, 4}, 1001},
    {{12, 30, 30, 4}, {6, 5, 2}, 733},
};

constexpr int kBlock = 64;  // none of the pattern counts is a multiple of it

TNeuroNet randomNet(const Shape& shape, std::mt19937_64& generator)
{
    return RandomNet(shape.sizes, shape.codes, 0.5, generator);
}

TDatasetRows randomRows(const TNeuroNet& net, int patterns, std::mt19937_64& generator)
{
    return RandomRows(net, patterns, 3, generator);
}

// Everything an epoch leaves behind.
struct Result {
    std::unique_ptr<TNeuroNet> net;
    TMatrix errors;
    double epochMaxError = 0;
    std::string outcome;
    TSpreadCounts counted;  // what the epochs spread, and took back to one thread
};

void expectSame(const Result& one, const Result& many)
{
    EXPECT_EQ(one.outcome, many.outcome);
    EXPECT_EQ(std::memcmp(&one.epochMaxError, &many.epochMaxError, sizeof(double)), 0)
        << one.epochMaxError << " against " << many.epochMaxError;
    ASSERT_EQ(one.errors.Rows(), many.errors.Rows());
    ASSERT_EQ(one.errors.Cols(), many.errors.Cols());
    for (int j = 0; j < one.errors.Rows(); ++j)
        for (int p = 0; p < one.errors.Cols(); ++p) {
            const Extended a = one.errors.GetItem(j, p), b = many.errors.GetItem(j, p);
            ASSERT_TRUE(a == b || (a != a && b != b)) << "errors (" << j << ", " << p << ")";
        }
    const TNeuroNet& a = *one.net;
    const TNeuroNet& b = *many.net;
    EXPECT_TRUE(SameBits(a.Inputs, b.Inputs));
    EXPECT_TRUE(SameBits(a.Outputs, b.Outputs));
    for (int k = 1; k <= a.LayerCount(); ++k) {
        SCOPED_TRACE("layer " + std::to_string(k));
        EXPECT_TRUE(SameBits(a.Layer(k).Weights, b.Layer(k).Weights));
        EXPECT_TRUE(SameBits(a.Layer(k).Bias, b.Layer(k).Bias));
        EXPECT_TRUE(SameBits(a.Layer(k).Outputs, b.Layer(k).Outputs));
        EXPECT_TRUE(SameBits(a.Layer(k).Deltas, b.Layer(k).Deltas));
        EXPECT_TRUE(SameBits(a.Layer(k).WeightCorrections, b.Layer(k).WeightCorrections));
        EXPECT_TRUE(SameBits(a.Layer(k).BiasCorrections, b.Layer(k).BiasCorrections));
    }
}

struct EpochSetup {
    const TNeuroNet* net;
    const TDatasetRows* rows;
    TTrainingSettings settings;
    int epochs;
    bool ranges;  // the ranges from the data, or none
    double learningRate = 0.01;
};

// Epochs of a copy of the network on the given threads, blocks of kBlock patterns.
Result train(const EpochSetup& setup, int threads)
{
    WithThreads with(threads);
    Result result;
    result.net = setup.net->Clone();
    TNeuroNet& net = *result.net;
    net.LearningRate = setup.learningRate;
    net.Momentum = 0.7;
    net.BeginTraining();
    if (setup.ranges)
        SetRangesFromData(net, *setup.rows);
    const int patterns = setup.rows->PatternCount();
    result.errors.SetSize(net.OutputCount(), patterns);
    TEpochState state = MakeEpochState(net, *setup.rows, setup.settings, with.Pool());
    // Codes 1 and 2 spread through these slots; the others through the batch
    // engine's chunks, which the pool's counts show.
    if (threads > 1 && !TrainsInBatches(setup.settings.Algorithm)) {
        EXPECT_TRUE(WorthSpreading(net, patterns, threads)) << "the epoch would run on one thread";
        std::get<TBackPropagationSlots>(state.Optimizer).Threaded = std::make_unique<TThreadedEpoch>(net, patterns, *with.Pool(), kBlock);
    }
    const TSpreadCounts before = SpreadCounts();
    try {
        bool ok = true;
        for (int e = 0; e < setup.epochs && ok; ++e)
            ok = TrainEpoch(net, *setup.rows, setup.settings.Algorithm, state, result.errors, result.epochMaxError);
        result.outcome = ok ? "true" : "false";
    } catch (const std::exception& e) {
        result.outcome = e.what();
    }
    const TSpreadCounts after = SpreadCounts();
    result.counted = {after.Spread - before.Spread, after.Fallbacks - before.Fallbacks};
    return result;
}

void expectSameOnEveryThreadCount(const EpochSetup& setup)
{
    const Result one = train(setup, 1);
    for (int threads : {2, 3, 7}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const Result many = train(setup, threads);
        expectSame(one, many);
        // The same result must come from the threads, not from a silent rerun
        // on one; only a block that fails is run again on one thread.
        EXPECT_GT(many.counted.Spread, 0);
        if (one.outcome == "true") {
            EXPECT_EQ(many.counted.Fallbacks, 0);
        }
    }
}

TEST(ThreadedEpoch, EveryAlgorithmGivesTheOneThreadResult)
{
    std::mt19937_64 generator(17);
    for (const Shape& shape : kShapes) {
        const TNeuroNet net = randomNet(shape, generator);
        const TDatasetRows rows = randomRows(net, shape.patterns, generator);
        ASSERT_NE(rows.PatternCount() % kBlock, 0);
        for (TAlgorithm algorithm : {TAlgorithm::ErrorBackPropagation, TAlgorithm::FastBackPropagation,
                                     TAlgorithm::Resilient, TAlgorithm::Lbfgs}) {
            SCOPED_TRACE("algorithm " + std::to_string(AlgorithmCode(algorithm)) + ", " + std::to_string(shape.sizes[1]) + " hidden");
            expectSameOnEveryThreadCount({&net, &rows, TTrainingSettings(algorithm), 3, true});
        }
    }
}

// Levenberg-Marquardt adds its Jacobian in blocks of 64 patterns; no
// pattern count is a multiple of it. Both networks spread the sums of their
// normal equations over the threads (the counts must show it), and the
// Jacobian itself is taken on the calling thread.
const Shape kLevenbergShapes[] = {
    {{6, 40, 3}, {2, 0}, 100},
    {{20, 38, 1}, {1, 0}, 70},
};

TEST(ThreadedEpoch, LevenbergMarquardtGivesTheOneThreadResult)
{
    std::mt19937_64 generator(19);
    for (const Shape& shape : kLevenbergShapes) {
        SCOPED_TRACE(std::to_string(shape.sizes[1]) + " hidden");
        const TNeuroNet net = randomNet(shape, generator);
        const TDatasetRows rows = randomRows(net, shape.patterns, generator);
        expectSameOnEveryThreadCount({&net, &rows, TTrainingSettings(TAlgorithm::LevenbergMarquardt), 2, true});
    }
}

TEST(ThreadedEpoch, ALevenbergMarquardtFailureInTheLastBlockEndsTheEpochAsOnOneThread)
{
    struct Case {
        const char* what;
        int column;  // of pattern 90: inputs, then targets
        double value;
        const char* outcome;
    };
    const Case cases[] = {
        {"evaluation overflow", 0, 1e60, "false"},
        {"target near zero", 7, 1e-320, "Pattern 91, output 2: the relative error overflows"},
    };
    std::mt19937_64 generator(31);
    const Shape& shape = kLevenbergShapes[0];
    const TNeuroNet net = randomNet(shape, generator);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDatasetRows rows = randomRows(net, shape.patterns, generator);
        rows.Values[std::size_t(90 * (net.InputCount() + net.OutputCount()) + c.column)] = c.value;
        const EpochSetup setup{&net, &rows, TTrainingSettings(TAlgorithm::LevenbergMarquardt), 1, false};
        const Result one = train(setup, 1);
        EXPECT_EQ(one.outcome.substr(0, std::strlen(c.outcome)), c.outcome);
        for (int threads : {2, 7}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            expectSame(one, train(setup, threads));
        }
    }
}

TEST(ThreadedEpoch, AFailureLateInTheEpochEndsItAsOnOneThread)
{
    // Without ranges, raw values reach the network: one pattern in a late
    // block overflows the evaluation, or has a target too close to zero, or
    // two patterns' huge errors overflow a correction.
    struct Case {
        const char* what;
        int pattern;
        int column;  // in the pattern's record: inputs, then targets
        double value;
        const char* outcome;
        double learningRate;
    };
    const Case cases[] = {
        {"evaluation overflow", 600, 0, 1e60, "false", 0.01},
        {"target near zero", 600, 8, 1e-320, "Pattern 601, output 1: the relative error overflows", 0.01},
        {"correction overflow", 600, 8, 1.5e308, "Floating point overflow", 1},
    };
    std::mt19937_64 generator(23);
    const Shape& shape = kShapes[0];
    const TNeuroNet net = randomNet(shape, generator);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDatasetRows rows = randomRows(net, shape.patterns, generator);
        const std::size_t record = std::size_t(net.InputCount() + net.OutputCount());
        rows.Values[std::size_t(c.pattern) * record + std::size_t(c.column)] = c.value;
        if (std::string(c.what) == "correction overflow")
            rows.Values[std::size_t(c.pattern + 1) * record + std::size_t(c.column)] = c.value;
        for (TAlgorithm algorithm : {TAlgorithm::ErrorBackPropagation, TAlgorithm::FastBackPropagation}) {
            EpochSetup setup{&net, &rows, TTrainingSettings(algorithm), 1, false, c.learningRate};
            const Result one = train(setup, 1);
            EXPECT_EQ(one.outcome.substr(0, std::strlen(c.outcome)), c.outcome);
            for (int threads : {2, 3, 7}) {
                SCOPED_TRACE(std::to_string(threads) + " threads");
                expectSame(one, train(setup, threads));
            }
        }
    }
}

// A run stopped from its pump after its third epoch, with the thread count
// from its settings and the blocks the run chooses.
struct StoppedRun {
    std::unique_ptr<TNeuroNet> net;
    TMatrix errors;
    int iterations = 0;
    int threads = 0;
    double epochMaxError = 0;
    long spread = 0;  // calls the pool handed to its workers
};

StoppedRun stoppedRun(const TNeuroNet& start, const TDatasetRows& rows, TAlgorithm algorithm, int threads)
{
    StoppedRun result;
    result.net = start.Clone();
    result.net->LearningRate = 0.02;
    result.net->Momentum = 0.5;
    result.net->BeginTraining();
    SetRangesFromData(*result.net, rows);
    TTrainingSettings settings(algorithm, 1000000, 0, 2);
    settings.Threads = threads;
    TTrainingRun run(*result.net, rows, result.errors, settings);
    int stopState = kRunning;
    run.Run(stopState, [&] { if (run.Iterations() >= 3) stopState = kStoppedByUser; }, {});
    result.spread = run.Pool().Counts().Spread;
    EXPECT_EQ(stopState, kStoppedByUser);
    result.iterations = run.Iterations();
    result.threads = run.Threads();
    result.epochMaxError = run.EpochMaxError();
    return result;
}

TEST(ThreadedEpoch, ARunStoppedMidwayIsTheOneThreadRun)
{
    struct Case {
        const Shape* shape;
        TAlgorithm algorithm;
    };
    const Case cases[] = {
        {&kShapes[2], TAlgorithm::ErrorBackPropagation},
        {&kShapes[2], TAlgorithm::FastBackPropagation},
        {&kShapes[2], TAlgorithm::Resilient},
        {&kLevenbergShapes[0], TAlgorithm::LevenbergMarquardt},
    };
    std::mt19937_64 generator(29);
    for (const Case& c : cases) {
        const TNeuroNet net = randomNet(*c.shape, generator);
        const TDatasetRows rows = randomRows(net, c.shape->patterns, generator);
        const TAlgorithm algorithm = c.algorithm;
        const StoppedRun one = stoppedRun(net, rows, algorithm, 1);
        EXPECT_EQ(one.iterations, 3);
        for (int threads : {2, 3, 7}) {
            SCOPED_TRACE("algorithm " + std::to_string(AlgorithmCode(algorithm)) + ", " + std::to_string(threads) + " threads");
            const StoppedRun many = stoppedRun(net, rows, algorithm, threads);
            EXPECT_EQ(many.threads, threads);
            EXPECT_GT(many.spread, 0) << "the same bits prove nothing unless the work was spread";
            EXPECT_EQ(many.iterations, 3);
            EXPECT_EQ(one.epochMaxError, many.epochMaxError);
            for (int k = 1; k <= net.LayerCount(); ++k) {
                EXPECT_TRUE(SameBits(one.net->Layer(k).Weights, many.net->Layer(k).Weights)) << "layer " << k;
                EXPECT_TRUE(SameBits(one.net->Layer(k).Bias, many.net->Layer(k).Bias)) << "layer " << k;
            }
            for (int j = 0; j < one.errors.Rows(); ++j)
                for (int p = 0; p < one.errors.Cols(); ++p)
                    ASSERT_EQ(one.errors.GetItem(j, p), many.errors.GetItem(j, p)) << j << ", " << p;
        }
    }
}

}  // namespace
