#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of worker threads that run the tasks of one call at a time.
// The calling thread takes part, so a pool of n threads starts n - 1.
class TThreadPool {
public:
    explicit TThreadPool(int threads);
    ~TThreadPool();
    TThreadPool(const TThreadPool&) = delete;
    TThreadPool& operator=(const TThreadPool&) = delete;

    int Threads() const { return int(workers_.size()) + 1; }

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
    void workerLoop();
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
};

// The pool that the engine spreads evaluations and epochs over, shared by
// the whole program and used from one thread at a time (the GUI thread or
// the command line's). SetThreadCount(0) gives it one thread per core of the
// machine, which is also what it has before the first call; 1 keeps all work
// on the calling thread. Not to be called while the pool runs tasks.
// A count that cannot be had (the system refuses more threads) gives as many
// as could be started; ThreadCount says how many that was.
void SetThreadCount(int threads);
int ThreadCount();
TThreadPool& EnginePool();

// Sets the engine's thread count for its own life and then puts back the
// count it found, so that a run on one thread leaves the rest of the program
// on all of them.
class TThreadCountScope {
public:
    explicit TThreadCountScope(int threads);
    ~TThreadCountScope();
    TThreadCountScope(const TThreadCountScope&) = delete;
    TThreadCountScope& operator=(const TThreadCountScope&) = delete;

    int Threads() const { return threads_; }

private:
    int previous_;
    int threads_;
};

// How much work the engine spread over its threads, and how often a spread
// layer or block of patterns was taken back to the calling thread because
// something failed in it (an overflow, an error raised by a task). The result
// is the same either way; the counts show which way it went. Spread counts
// the calls that a pool handed to its worker threads, as the pool decided,
// so a caller that meant to spread and ran in place counts nothing.
struct TSpreadCounts {
    long Spread = 0;
    long Fallbacks = 0;
};
TSpreadCounts SpreadCounts();
void CountSpreadFallback();
