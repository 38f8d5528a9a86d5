#include "engine/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/FloatingPointMode.h"

namespace {

TEST(ThreadPool, RunsEveryTaskOnceAndReturnsWhenAllAreDone)
{
    for (int threads : {1, 2, 3, 7}) {
        TThreadPool pool(threads);
        EXPECT_EQ(pool.Threads(), threads);
        for (int count : {0, 1, 2, 5, 100, 1000}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " tasks");
            std::vector<std::atomic<int>> calls(std::size_t(count) + 1);
            for (int round = 0; round < 20; ++round)
                pool.Run(count, [&](int i) { calls[std::size_t(i)].fetch_add(1, std::memory_order_relaxed); });
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(calls[std::size_t(i)].load(), 20) << "task " << i;
            EXPECT_EQ(calls[std::size_t(count)].load(), 0);
        }
    }
}

TEST(ThreadPool, SpreadsTasksOverItsThreadsAndTheCaller)
{
    TThreadPool pool(3);
    std::mutex mutex;
    std::set<std::thread::id> seen;
    // Each task waits until three have started, so no thread can take them all.
    std::atomic<int> started{0};
    pool.Run(3, [&](int) {
        started.fetch_add(1);
        while (started.load() < 3)
            std::this_thread::yield();
        std::lock_guard lock(mutex);
        seen.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen.count(std::this_thread::get_id()));
}

TEST(ThreadPool, RethrowsTheErrorOfTheLowestFailingTaskAfterAllHaveRun)
{
    for (int threads : {1, 2, 7}) {
        TThreadPool pool(threads);
        std::atomic<int> ran{0};
        try {
            pool.Run(50, [&](int i) {
                ran.fetch_add(1);
                if (i == 41 || i == 17 || i == 30)
                    throw std::runtime_error("task " + std::to_string(i));
            });
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "task 17");
        }
        // Every thread count does the same work, whichever task failed first.
        EXPECT_EQ(ran.load(), 50);
        // The pool still runs work after an error.
        std::atomic<int> after{0};
        pool.Run(10, [&](int) { after.fetch_add(1); });
        EXPECT_EQ(after.load(), 10);
    }
}

// A library may turn on flush-to-zero in one thread and not in another; a
// pool's threads inherit the mode of the thread that made them. Every task
// computes in the mode of the call's caller, so that a subnormal result is
// the same whichever thread gives it.
TEST(ThreadPool, TasksComputeInTheCallersFloatingPointMode)
{
    const TFloatingPointMode flushing{kStandardFloatingPointMode.Mxcsr | 0x8040, kStandardFloatingPointMode.X87};
    struct Case {
        const char* what;
        TFloatingPointMode poolMade, call;
        bool flushed;
    };
    const Case cases[] = {
        {"pool made flushing, called in the standard mode", flushing, kStandardFloatingPointMode, false},
        {"pool made in the standard mode, called flushing", kStandardFloatingPointMode, flushing, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TFloatingPointMode saved = CurrentFloatingPointMode();
        SetFloatingPointMode(c.poolMade);
        auto pool = std::make_unique<TThreadPool>(4);
        SetFloatingPointMode(c.call);
        std::vector<double> results(4, -1);
        std::latch started(4);  // each thread takes exactly one task
        volatile double tiny = 1e-300;
        pool->Run(4, [&](int i) {
            started.arrive_and_wait();
            results[std::size_t(i)] = tiny * 1e-10;
        });
        SetFloatingPointMode(saved);
        pool.reset();
        for (double r : results)
            EXPECT_EQ(r == 0, c.flushed) << r;
    }
}

TEST(ThreadPool, ACallFromInsideATaskRunsInPlace)
{
    TThreadPool pool(3);
    std::vector<std::atomic<int>> inner(6 * 8);
    pool.Run(6, [&](int i) { pool.Run(8, [&](int j) { inner[std::size_t(8 * i + j)].fetch_add(1); }); });
    for (const auto& n : inner)
        EXPECT_EQ(n.load(), 1);
}

// A pool takes a new count between calls, and counts the calls it handed to
// its workers; a pool of one thread runs every call in place.
TEST(ThreadPool, APoolTakesANewThreadCountAndCountsWhatItSpread)
{
    TThreadPool pool(2);
    for (int threads : {5, 1, 3, 3}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        pool.SetThreads(threads);
        EXPECT_EQ(pool.Threads(), threads);
        const TSpreadCounts before = pool.Counts();
        std::vector<std::atomic<int>> calls(100);
        pool.Run(100, [&](int i) { calls[std::size_t(i)].fetch_add(1); });
        for (const auto& n : calls)
            EXPECT_EQ(n.load(), 1);
        EXPECT_EQ(pool.Counts().Spread - before.Spread, threads > 1 ? 1 : 0);
    }
    pool.CountFallback();
    EXPECT_EQ(pool.Counts().Fallbacks, 1);
    EXPECT_EQ(MakeThreadPool(0)->Threads(), MachineThreads());
    EXPECT_EQ(MakeThreadPool(2)->Threads(), 2);
}

// Without a pool the tasks run in order on the calling thread, and every one
// runs even when some throw; with one or without, the lowest failing task's
// error is the one the caller sees.
TEST(ThreadPool, RunTasksWithoutAPoolRunsEveryTaskInOrder)
{
    TThreadPool pool(3);
    for (TThreadPool* on : {static_cast<TThreadPool*>(nullptr), &pool}) {
        SCOPED_TRACE(on ? "a pool of 3" : "no pool");
        std::mutex mutex;
        std::vector<int> order;
        std::string error;
        try {
            RunTasks(on, 40, [&](int i) {
                {
                    std::lock_guard lock(mutex);
                    order.push_back(i);
                }
                if (i == 7 || i == 30)
                    throw std::runtime_error("task " + std::to_string(i));
            });
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, "task 7");
        ASSERT_EQ(order.size(), 40u);
        if (!on) {
            EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
        }
    }
}

}  // namespace
