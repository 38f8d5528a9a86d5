#include "training/ThreadedEpoch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "engine/FixedBits.h"
#include "engine/ThreadPool.h"
#include "training/FitMeasures.h"

namespace {

long connections(const TNeuroNet& net)
{
    long total = 0;
    for (const auto& layer : net.Layers)
        total += long(layer->NeuronCount()) * (layer->InputCount() + 1);
    return total;
}

// An epoch below this many weights times patterns is not spread. Measured
// with corvalith_bench's Threads/ForcedEpoch benchmarks on 2 cores, two
// threads against one: 2-8-1 x 300 patterns (1e4) 0.92 times as fast,
// 4-16-2 x 100 (1.1e4) 0.99, 8-32-4 x 30 (1.3e4) 1.03, 2-8-1 x 1000 (3.3e4)
// 1.19, 8-32-4 x 100 (4.2e4) 1.23, 4-16-2 x 1000 (1.1e5) 1.49. Well above
// the break-even, so that a busy machine does not make a small epoch wait,
// and so that a short epoch still pumps events between its patterns rather
// than between blocks.
constexpr double kSpreadEpochWork = 1e5;

// Weights times patterns per block: a few milliseconds of work on one thread
// against the handful of microseconds each of its three hand-outs costs.
constexpr double kBlockWork = 4e6;

// Slots of a block cost this many bytes at most, so that they stay in cache
// between the block's phases.
constexpr double kBlockBytes = 4e6;

// A cache line of doubles kept free before and after each thread's own copy
// of its corrections.
constexpr std::size_t kPad = 8;

// Each thread gets at least this many patterns of a block, to keep shares even.
constexpr int kPatternsPerThread = 4;

// The share first .. last of count items that task t of tasks takes.
struct TShare {
    int first, last;
};

TShare shareOf(int count, int t, int tasks)
{
    return {int(long(count) * t / tasks), int(long(count) * (t + 1) / tasks)};
}

}  // namespace

bool WorthSpreading(const TNeuroNet& net, int patterns, int threads)
{
    return threads > 1 && net.LayerCount() > 0 && patterns >= 2 * kPatternsPerThread
           && double(connections(net)) * patterns >= kSpreadEpochWork;
}

TThreadedEpoch::TThreadedEpoch(const TNeuroNet& net, int patterns, TThreadPool& pool, int blockPatterns)
    : pool_(&pool), threads_(pool.Threads()), requestedBlock_(std::max(blockPatterns, 0))
{
    offsets_.push_back(0);
    std::size_t offset = std::size_t(net.InputCount());
    for (const auto& layer : net.Layers) {
        offsets_.push_back(offset);
        offset += std::size_t(layer->NeuronCount());
        sizes_.push_back(layer->NeuronCount());
    }
    slotValues_ = offset;
    slotDeltas_ = offset - offsets_[1];
    const std::size_t outputs = std::size_t(net.OutputCount());
    const double slotBytes = double(8 * (slotValues_ + slotDeltas_ + 3 * outputs) + sizeof(Extended) * outputs);
    const double byWork = std::ceil(kBlockWork / double(connections(net)));
    const double byMemory = std::floor(kBlockBytes / slotBytes);
    block_ = blockPatterns > 0 ? blockPatterns : int(std::max(double(kPatternsPerThread * threads_), std::min(byWork, byMemory)));
    block_ = std::max(1, std::min(block_, patterns));
    patterns_ = patterns;
    inputs_ = net.InputCount();

    values_.resize(std::size_t(block_) * slotValues_);
    deltas_.resize(std::size_t(block_) * slotDeltas_);
    netOutputs_.resize(std::size_t(block_) * outputs);
    relative_.resize(netOutputs_.size());
    outputErrors_.resize(netOutputs_.size());
    shares_.resize(std::size_t(threads_));
    for (int t = 0; t < threads_; ++t) {
        std::size_t size = 2 * kPad;
        for (const auto& layer : net.Layers) {
            const TShare share = shareOf(layer->NeuronCount(), t, threads_);
            size += std::size_t(share.last - share.first) * std::size_t(layer->InputCount() + 1);
        }
        shares_[std::size_t(t)].resize(size);
    }
}

bool TThreadedEpoch::Fits(const TNeuroNet& net, int patterns, const TThreadPool& pool, int blockPatterns) const
{
    if (&pool != pool_ || pool.Threads() != threads_ || (blockPatterns > 0 && blockPatterns != requestedBlock_) || patterns != patterns_ || net.InputCount() != inputs_ || net.LayerCount() != int(sizes_.size()))
        return false;
    for (int k = 1; k <= net.LayerCount(); ++k)
        if (net.Layer(k).NeuronCount() != sizes_[std::size_t(k - 1)])
            return false;
    return true;
}

// Runs body(slot) for every slot of the block, a contiguous share per thread,
// each share stopping at its first failure; false when any slot failed.
template <class Body>
bool TThreadedEpoch::forEachSlot(int count, Body&& body)
{
    std::atomic<bool> failed{false};
    const int tasks = std::min(threads_, count);
    pool_->Run(tasks, [&](int t) {
        const TShare share = shareOf(count, t, tasks);
        try {
            for (int slot = share.first; slot < share.last && !failed.load(std::memory_order_relaxed); ++slot)
                if (!body(slot))
                    failed.store(true, std::memory_order_relaxed);
        } catch (...) {
            failed.store(true, std::memory_order_relaxed);
        }
    });
    return !failed.load(std::memory_order_relaxed);
}

// Each slot of the block is evaluated, its errors taken and its deltas
// computed, on the thread that holds it.
bool TThreadedEpoch::passSlots(const TNeuroNet& net, const TDatasetRows& rows, int first, int count)
{
    return forEachSlot(count, [&](int slot) {
        return forward(net, rows, first, slot) && outputErrors(net, rows, first, slot) && backward(net, slot);
    });
}

bool TThreadedEpoch::forward(const TNeuroNet& net, const TDatasetRows& rows, int first, int slot)
{
    const int L = net.LayerCount();
    const int outputs = net.OutputCount();
    const std::span<const double> x = rows.Inputs(first + slot);
    double* inputs = values(slot, 0);
    for (int i = 0; i < inputs_; ++i)
        inputs[i] = net.ScaledInput(i + 1, x[std::size_t(i)]);
    for (int k = 1; k <= L; ++k)
        if (!ComputeNeurons(net.Layer(k), values(slot, k - 1), values(slot, k), 0, net.Layer(k).NeuronCount()))
            return false;
    const double* last = values(slot, L);
    double* out = netOutputs_.data() + std::size_t(slot) * std::size_t(outputs);
    for (int j = 0; j < outputs; ++j)
        out[j] = net.ScaledOutput(j + 1, last[j]);
    return true;
}

bool TThreadedEpoch::outputErrors(const TNeuroNet& net, const TDatasetRows& rows, int first, int slot)
{
    const std::size_t outputs = std::size_t(net.OutputCount());
    const std::span<const double> targets = rows.Targets(first + slot);
    const std::size_t at = std::size_t(slot) * outputs;
    double* errors = deltas(slot, net.LayerCount());
    for (std::size_t j = 0; j < outputs; ++j) {
        const Extended t = targets[j];
        const Extended o = netOutputs_[at + j];
        const Extended relative = std::fabs(t) > 0 ? (t - o) / std::fabs(t) : t - o;
        if (std::fabs(relative) > std::numeric_limits<double>::max() && std::isfinite(relative))
            return false;
        relative_[at + j] = double(relative);
        const Extended e = OutputError(t, o, net.OutputRanges[j], net.TargetInterval());
        outputErrors_[at + j] = e;
        errors[j] = NarrowToDouble(e);
    }
    return true;
}

bool TThreadedEpoch::backward(const TNeuroNet& net, int slot)
{
    const int L = net.LayerCount();
    ClearRaisedErrors();
    OutputDeltas(net.Layer(L), values(slot, L), deltas(slot, L));
    for (int k = L - 1; k >= 1; --k)
        HiddenDeltas(net.Layer(k), values(slot, k), deltas(slot, k), net.Layer(k + 1), deltas(slot, k + 1));
    return !ErrorsRaised();
}

// Each thread owns a share of every layer's neurons, and so of their weight
// rows and biases, and adds the block's patterns to it in order. It works on
// a copy of its share in memory of its own: the shares' edges then share no
// cache line between threads, and a block that fails leaves the network's
// corrections as they were.
bool TThreadedEpoch::addCorrections(TNeuroNet& net, TAlgorithm algorithm, int count)
{
    const int L = net.LayerCount();
    const Extended rate = net.LearningRate;
    const Extended momentum = net.Momentum;
    std::atomic<bool> failed{false};
    pool_->Run(threads_, [&](int t) {
        copyShare(net, t, true);
        ClearRaisedErrors();
        std::vector<double>& own = shares_[std::size_t(t)];
        for (int slot = 0; slot < count; ++slot) {
            std::size_t at = kPad;
            for (int k = 1; k <= L; ++k) {
                const TLayer& layer = net.Layer(k);
                const TShare share = shareOf(layer.NeuronCount(), t, threads_);
                const int rows = share.last - share.first;
                const double* previousDeltas = k > 1 && algorithm == TAlgorithm::FastBackPropagation ? deltas(slot, k - 1) : nullptr;
                double* weights = own.data() + at;
                double* bias = weights + std::size_t(rows) * std::size_t(layer.InputCount());
                AddCorrectionRows(weights, bias, rows, layer.InputCount(), rate, deltas(slot, k) + share.first,
                                  values(slot, k - 1), previousDeltas, momentum);
                at = std::size_t(bias + rows - own.data());
            }
        }
        if (ErrorsRaised())
            failed.store(true, std::memory_order_relaxed);
    });
    if (failed.load(std::memory_order_relaxed))
        return false;
    pool_->Run(threads_, [&](int t) { copyShare(net, t, false); });
    return true;
}

// Copies thread t's share of every layer's corrections into its own memory,
// or back into the network.
void TThreadedEpoch::copyShare(TNeuroNet& net, int t, bool in)
{
    std::vector<double>& own = shares_[std::size_t(t)];
    std::size_t at = kPad;
    for (auto& layer : net.Layers) {
        const TShare share = shareOf(layer->NeuronCount(), t, threads_);
        const std::size_t inputs = std::size_t(layer->InputCount());
        const auto weights = layer->WeightCorrections.begin() + std::ptrdiff_t(std::size_t(share.first) * inputs);
        const std::size_t weightCount = std::size_t(share.last - share.first) * inputs;
        const auto bias = layer->BiasCorrections.begin() + share.first;
        const std::size_t biasCount = std::size_t(share.last - share.first);
        if (in) {
            std::copy_n(weights, weightCount, own.begin() + std::ptrdiff_t(at));
            std::copy_n(bias, biasCount, own.begin() + std::ptrdiff_t(at + weightCount));
        } else {
            std::copy_n(own.begin() + std::ptrdiff_t(at), weightCount, weights);
            std::copy_n(own.begin() + std::ptrdiff_t(at + weightCount), biasCount, bias);
        }
        at += weightCount + biasCount;
    }
}

void TThreadedEpoch::commitStatistics(TMatrix& errors, double& epochMaxError, Extended& squaredError, int first, int count) const
{
    const int outputs = errors.Rows();
    for (int slot = 0; slot < count; ++slot) {
        const int p = first + slot;
        const std::size_t at = std::size_t(slot) * std::size_t(outputs);
        for (int j = 0; j < outputs; ++j) {
            const double r = relative_[at + std::size_t(j)];
            errors.SetItem(j, p, errors.GetItem(j, p) + r);
            // An output that is not a number makes the epoch's error one too,
            // so the run ends as unstable rather than as achieved.
            if (!std::isnan(epochMaxError) && !(std::fabs(r) <= epochMaxError))
                epochMaxError = std::fabs(r);
            const Extended e = outputErrors_[at + std::size_t(j)];
            squaredError += e * e;
        }
    }
}

void TThreadedEpoch::leaveLastPattern(TNeuroNet& net, int slot)
{
    std::copy_n(values(slot, 0), inputs_, net.Inputs.begin());
    for (int k = 1; k <= net.LayerCount(); ++k) {
        TLayer& layer = net.Layer(k);
        std::copy_n(values(slot, k), layer.NeuronCount(), layer.Outputs.begin());
        std::copy_n(deltas(slot, k), layer.NeuronCount(), layer.Deltas.begin());
    }
    std::copy_n(netOutputs_.data() + std::size_t(slot) * std::size_t(net.OutputCount()), net.OutputCount(), net.Outputs.begin());
    net.Evaluated = true;
}
