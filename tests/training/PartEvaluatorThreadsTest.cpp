#include "training/Predictions.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/ThreadPool.h"
#include "engine/ThreadTestParts.h"

namespace {

// A part measured in the batch arithmetic is answered on the pool's threads
// with the one-thread bits, patterns beyond the guard included.
TEST(PartEvaluatorThreads, ThePoolsAnswersAreTheOneThreadAnswers)
{
    std::mt19937_64 generator(17);
    TNeuroNet net = RandomNet({3, 7, 2}, {2, 0}, 0.6, generator);
    net.ResetRanges(net.InputCount(), net.OutputCount());
    TDatasetRows rows = RandomRows(net, 1100, 2, generator);
    rows.Values[std::size_t(700) * 5] = 1e60;  // pattern 701 leaves the guard
    const TPartOutputs one = TPartEvaluator(net, rows, TArithmetic::Batch).Outputs(net);
    ASSERT_FALSE(one.Answered[700]);
    for (int threads : {2, 3}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        TThreadPool pool(threads);
        TPartEvaluator evaluator(net, rows, TArithmetic::Batch, &pool);
        const TPartOutputs many = evaluator.Outputs(net);
        EXPECT_GT(pool.Counts().Spread, 0) << "the part was answered on one thread";
        EXPECT_EQ(many.Answered, one.Answered);
        for (std::size_t i = 0; i < one.Values.size(); ++i) {
            if (one.Answered[i / 2]) {
                ASSERT_TRUE(SameBits({many.Values[i]}, {one.Values[i]})) << "value " << i;
            }
        }
    }
}

// Answering a part without a run, the batch arithmetic spreads over the
// network's own pool.
TEST(PartEvaluatorThreads, APartIsAnsweredOnTheNetworksPool)
{
    std::mt19937_64 generator(19);
    TNeuroNet net = RandomNet({3, 7, 2}, {2, 0}, 0.6, generator);
    net.ResetRanges(net.InputCount(), net.OutputCount());
    const TDatasetRows rows = RandomRows(net, 1100, 2, generator);
    const auto pool = MakeThreadPool(3);
    net.SetThreadPool(pool);
    const TPartOutputs outputs = PartOutputs(net, rows, TArithmetic::Batch);
    EXPECT_TRUE(outputs.AllAnswered());
    EXPECT_GT(pool->Counts().Spread, 0) << "the part was answered on one thread";
}

}  // namespace
