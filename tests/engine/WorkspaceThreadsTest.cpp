#include "engine/Workspace.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/ThreadPool.h"
#include "engine/ThreadTestParts.h"

namespace {

// A workspace evaluates a wide layer on the network's pool, as Evaluate
// does, with the bits of one thread; a network without a pool, or whose pool
// is gone, stays on the calling thread.
TEST(WorkspaceThreads, AWideLayerSpreadsOverTheNetworksPoolWithTheOneThreadBits)
{
    std::mt19937_64 generator(29);
    TNeuroNet net = RandomNet({100, 97, 3}, {2, 0}, 0.3, generator);
    std::uniform_real_distribution<double> value(-1, 1);
    std::vector<double> x(100);
    for (double& v : x)
        v = value(generator);
    net.SetThreadPool({});
    TWorkspace alone(net);
    ASSERT_TRUE(EvaluateInto(net, x, alone));
    for (int threads : {2, 3}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const auto pool = MakeThreadPool(threads);
        net.SetThreadPool(pool);
        TWorkspace spread(net);
        ASSERT_TRUE(EvaluateInto(net, x, spread));
        EXPECT_GT(pool->Counts().Spread, 0) << "the layer stayed on one thread";
        EXPECT_TRUE(SameBits(spread.Outputs, alone.Outputs));
        EXPECT_TRUE(SameBits(spread.LayerOutputs[0], alone.LayerOutputs[0]));
    }
    TWorkspace orphan(net);
    ASSERT_TRUE(EvaluateInto(net, x, orphan)) << "the pool is gone";
    EXPECT_TRUE(SameBits(orphan.Outputs, alone.Outputs));
}

}  // namespace
