#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

struct TSpreadCounts {
    long Spread = 0;
    long Fallbacks = 0;
};

// A fixed set of worker threads that run the tasks of one call at a time.
// The calling thread takes part, so a pool of n threads starts n - 1.
class TThreadPool {
public:
    explicit TThreadPool(int threads);
    ~TThreadPool();
    TThreadPool(const TThreadPool&) = delete;
    TThreadPool& operator=(const TThreadPool&) = delete;

    int Threads() const { return int(workers_.size()) + 1; }

    // Stops the workers and starts threads - 1 new ones; not while a call
    // runs. A count the system refuses gives as many as could be started.
    void SetThreads(int threads);

    // How much work this pool spread over its threads, and how often a
    // spread layer or block of patterns was taken back to the calling thread
    // because something failed in it (an overflow, an error raised by a
    // task). The result is the same either way; the counts show which way
    // it went. Spread counts the calls that the pool handed to its worker
    // threads, so a caller that meant to spread and ran in place counts
    // nothing.
    TSpreadCounts Counts() const;
    void CountFallback() { fallbacks_.fetch_add(1, std::memory_order_relaxed); }

    // Calls task(i) for i = 0 .. count-1, spread over the threads, and
    // returns when all have returned. Every task runs even when others
    // throw, and the exception of the lowest such i is rethrown: whichever
    // thread failed first, the caller sees the same error and the same work
    // done. A call made while another is running (from a task, or from
    // another thread) runs its tasks in order on its own thread. Each task
    // computes in the caller's floating-point mode (rounding, flush-to-zero),
    // whatever mode the thread that runs it was started in.
    template <class Task>
    void Run(int count, Task&& task)
    {
        run(count, [](void* context, int i) { (*static_cast<std::remove_reference_t<Task>*>(context))(i); }, &task);
    }

private:
    using Call = void (*)(void*, int);

    void run(int count, Call call, void* context);
    void startWorkers(int threads, std::uint32_t generation);
    void stopWorkers();
    void workerLoop(std::uint32_t seen);
    void runClaimedTasks(std::uint32_t generation);
    void finishTask(int index, std::exception_ptr error);
    void runInPlace(int count, Call call, void* context);

    std::vector<std::jthread> workers_;
    // Generation, task count and next task index in one word, so that a
    // worker can only claim a task of the call it was woken for.
    std::atomic<std::uint64_t> state_{0};
    std::atomic<int> unfinished_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> mode_{0};  // the caller's floating-point mode, packed
    Call call_ = nullptr;
    void* context_ = nullptr;
    std::mutex busy_;  // held by the call in progress
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    int errorIndex_ = 0;  // guarded by mutex_
    std::exception_ptr error_;
    std::atomic<long> spread_{0};
    std::atomic<long> fallbacks_{0};
};

// Runs task(i) for i = 0 .. count-1 on pool's threads as TThreadPool::Run
// does, or without a pool in order on the calling thread, with the same
// rule for errors: every task runs and the lowest failing one's is rethrown.
template <class Task>
void RunTasks(TThreadPool* pool, int count, Task&& task)
{
    if (pool) {
        pool->Run(count, std::forward<Task>(task));
        return;
    }
    std::exception_ptr first;
    for (int i = 0; i < count; ++i) {
        try {
            task(i);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

// The threads of the machine's cores, at least one: what a thread count of 0 asks for.
int MachineThreads();

// A pool of threads threads, 0 meaning MachineThreads().
std::shared_ptr<TThreadPool> MakeThreadPool(int threads);
