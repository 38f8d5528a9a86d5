#include "engine/ThreadPool.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <system_error>
#include <utility>

#include <immintrin.h>

#include "engine/FloatingPointMode.h"

namespace {

constexpr int kIndexBits = 20;
constexpr std::uint64_t kIndexMask = (std::uint64_t(1) << kIndexBits) - 1;
constexpr int kMaxTasks = int(kIndexMask);
constexpr std::uint32_t kGenerationMask = (std::uint32_t(1) << (64 - 2 * kIndexBits)) - 1;

// Set on the pool's own threads and on a thread while it runs a call, so
// that a call from inside a task runs in place instead of waiting for itself.
thread_local bool insidePool = false;

class TInsidePool {
public:
    TInsidePool() { insidePool = true; }
    ~TInsidePool() { insidePool = false; }
    TInsidePool(const TInsidePool&) = delete;
    TInsidePool& operator=(const TInsidePool&) = delete;
};

std::uint64_t packState(std::uint32_t generation, int count, int next)
{
    return std::uint64_t(generation) << (2 * kIndexBits) | std::uint64_t(count) << kIndexBits | std::uint64_t(next);
}

std::uint64_t packMode(const TFloatingPointMode& mode)
{
    return std::uint64_t(mode.Mxcsr) << 16 | mode.X87;
}

TFloatingPointMode unpackMode(std::uint64_t packed)
{
    return {std::uint32_t(packed >> 16), std::uint16_t(packed & 0xffff)};
}

std::uint32_t generationOf(std::uint64_t state) { return std::uint32_t(state >> (2 * kIndexBits)); }
int countOf(std::uint64_t state) { return int(state >> kIndexBits & kIndexMask); }
int nextOf(std::uint64_t state) { return int(state & kIndexMask); }

// About twenty microseconds of polling before a thread sleeps: a training
// epoch hands out its next phase well within that, and waking a sleeping
// thread costs about as much again.
constexpr int kSpins = 4000;

template <class Ready>
bool spinUntil(Ready&& ready)
{
    for (int i = 0; i < kSpins; ++i) {
        if (ready())
            return true;
        _mm_pause();
    }
    return ready();
}

}  // namespace

TThreadPool::TThreadPool(int threads)
{
    startWorkers(threads, 0);
}

TThreadPool::~TThreadPool()
{
    stopWorkers();
}

void TThreadPool::SetThreads(int threads)
{
    if (threads == Threads())
        return;
    stopWorkers();
    startWorkers(threads, generationOf(state_.load(std::memory_order_acquire)));
}

TSpreadCounts TThreadPool::Counts() const
{
    return {spread_.load(std::memory_order_relaxed), fallbacks_.load(std::memory_order_relaxed)};
}

// The new workers start from the generation of the last call, which they
// must not take for a call of their own.
void TThreadPool::startWorkers(int threads, std::uint32_t generation)
{
    stopping_.store(false, std::memory_order_release);
    const int workers = std::max(threads, 1) - 1;
    workers_.reserve(std::size_t(workers));
    try {
        for (int i = 0; i < workers; ++i)
            workers_.emplace_back([this, generation] { workerLoop(generation); });
    } catch (const std::system_error&) {
        // The system gives no more threads (a process or memory limit): the
        // pool works with those it has.
    }
}

void TThreadPool::stopWorkers()
{
    {
        std::lock_guard lock(mutex_);
        stopping_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
    workers_.clear();
}

void TThreadPool::run(int count, Call call, void* context)
{
    if (count <= 0)
        return;
    std::unique_lock busy(busy_, std::defer_lock);
    if (insidePool || !busy.try_lock() || workers_.empty() || count == 1 || count > kMaxTasks) {
        runInPlace(count, call, context);
        return;
    }
    const TInsidePool inside;
    spread_.fetch_add(1, std::memory_order_relaxed);
    mode_.store(packMode(CurrentFloatingPointMode()), std::memory_order_relaxed);
    call_ = call;
    context_ = context;
    errorIndex_ = INT_MAX;
    error_ = nullptr;
    unfinished_.store(count, std::memory_order_relaxed);
    const std::uint32_t generation = (generationOf(state_.load(std::memory_order_relaxed)) + 1) & kGenerationMask;
    {
        std::lock_guard lock(mutex_);
        state_.store(packState(generation, count, 0), std::memory_order_release);
    }
    wake_.notify_all();
    runClaimedTasks(generation);
    if (!spinUntil([this] { return unfinished_.load(std::memory_order_acquire) == 0; })) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return unfinished_.load(std::memory_order_acquire) == 0; });
    }
    std::exception_ptr error;
    {
        std::lock_guard lock(mutex_);
        error = std::exchange(error_, nullptr);
    }
    if (error)
        std::rethrow_exception(error);
}

void TThreadPool::runInPlace(int count, Call call, void* context)
{
    std::exception_ptr first;
    for (int i = 0; i < count; ++i) {
        try {
            call(context, i);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

void TThreadPool::runClaimedTasks(std::uint32_t generation)
{
    std::uint64_t state = state_.load(std::memory_order_acquire);
    while (generationOf(state) == generation && nextOf(state) < countOf(state)) {
        if (!state_.compare_exchange_weak(state, state + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        const int index = nextOf(state);
        // The call's mode was stored before the claim's state was published.
        const TFloatingPointMode mode = unpackMode(mode_.load(std::memory_order_relaxed));
        if (CurrentFloatingPointMode() != mode)
            SetFloatingPointMode(mode);
        std::exception_ptr error;
        try {
            call_(context_, index);
        } catch (...) {
            error = std::current_exception();
        }
        finishTask(index, std::move(error));
        state = state_.load(std::memory_order_acquire);
    }
}

void TThreadPool::finishTask(int index, std::exception_ptr error)
{
    if (error) {
        std::lock_guard lock(mutex_);
        if (index < errorIndex_) {
            errorIndex_ = index;
            error_ = std::move(error);
        }
    }
    if (unfinished_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        std::lock_guard lock(mutex_);
        done_.notify_one();
    }
}

// seen is the generation of the pool's last call when the thread was
// started; a call made before this thread got here is still for it to join.
void TThreadPool::workerLoop(std::uint32_t seen)
{
    insidePool = true;
    while (true) {
        auto ready = [&] {
            return stopping_.load(std::memory_order_acquire)
                   || generationOf(state_.load(std::memory_order_acquire)) != seen;
        };
        if (!spinUntil(ready)) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, ready);
        }
        if (stopping_.load(std::memory_order_acquire))
            return;
        seen = generationOf(state_.load(std::memory_order_acquire));
        runClaimedTasks(seen);
    }
}

int MachineThreads()
{
    return std::max(1, int(std::thread::hardware_concurrency()));
}

std::shared_ptr<TThreadPool> MakeThreadPool(int threads)
{
    return std::make_shared<TThreadPool>(threads > 0 ? threads : MachineThreads());
}
