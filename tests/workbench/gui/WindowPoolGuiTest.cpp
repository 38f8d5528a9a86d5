#include <QFile>
#include <gtest/gtest.h>

#include "engine/ThreadPool.h"
#include "files/NetFile.h"
#include "workbench/gui/MainWindowFixture.h"

namespace {

using WindowPool = MainWindowFixture;

// Every network the window holds, made at start-up, made new or opened,
// evaluates its wide layers on the window's one pool of all cores.
TEST_F(WindowPool, EveryNetworkTheWindowHoldsEvaluatesOnItsPool)
{
    const std::shared_ptr<TThreadPool> pool = form->Net->ThreadPool().lock();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->Threads(), MachineThreads());

    newNetwork(3);
    EXPECT_EQ(form->Net->ThreadPool().lock(), pool);

    TNeuroNet saved(2);
    TLayerParams params;
    saved.AddLayer(4, params);
    const std::vector<std::uint8_t> bytes = EncodeNetFile(saved);
    QFile file(path("saved.crv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    file.close();
    form->ReadNetFile(path("saved.crv"));
    ASSERT_EQ(form->Net->InputCount(), 2);
    EXPECT_EQ(form->Net->ThreadPool().lock(), pool);
}

}  // namespace
