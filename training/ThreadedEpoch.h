#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "data/Matrix.h"
#include "engine/Extended.h"
#include "engine/Network.h"
#include "engine/ThreadPool.h"
#include "files/DatasetFile.h"

// A batch epoch of codes 1 and 2 spread over a pool's threads with the
// one-thread result bit for bit. Until the update the weights do not change,
// so the patterns of a block are evaluated and back-propagated side by side,
// each into its own slot; then each thread adds the block's corrections to
// its own share of the weights, pattern after pattern, which is the order,
// and so the rounding, of the one-thread loop. The statistics are gathered
// on the calling thread in pattern order.

// Whether spreading an epoch of net over patterns pays: small networks stay
// on one thread, where the epoch's work is too little to share.
bool WorthSpreading(const TNeuroNet& net, int patterns, int threads);

// The slots of one block, made once per run.
class TThreadedEpoch {
public:
    // blockPatterns 0 chooses the block from the network's size. The epochs
    // run on pool's threads, and pool must outlive the slots.
    TThreadedEpoch(const TNeuroNet& net, int patterns, TThreadPool& pool, int blockPatterns = 0);

    int BlockPatterns() const { return block_; }
    // Made for this network's shape, this many patterns, this pool with the
    // threads it has now, and for blocks of blockPatterns unless that is 0.
    bool Fits(const TNeuroNet& net, int patterns, const TThreadPool& pool, int blockPatterns = 0) const;

    // Runs the patterns from 0 on as TrainEpoch's loop does, without the
    // update, adding to errors, epochMaxError and squaredError. Returns the
    // number of patterns done: all of them, or the start of the block in
    // which something failed (an evaluation, a relative error, a
    // floating-point error). That block has changed nothing; the caller runs
    // it and the rest on one thread, which fails the same way. After a
    // complete pass net holds the last pattern's inputs, outputs and deltas.
    // pump runs on the calling thread between blocks, about every pumpEvery
    // patterns (0: never), never after the last.
    template <class Pump>
    int Run(TNeuroNet& net, const TDatasetRows& rows, TAlgorithm algorithm, TMatrix& errors, double& epochMaxError,
            Extended& squaredError, Pump&& pump, int pumpEvery)
    {
        return runBlocks(net, rows, errors, epochMaxError, squaredError, pump, pumpEvery,
                         [&](int count) { return addCorrections(net, algorithm, count); });
    }

private:
    template <class Pump, class Tail>
    int runBlocks(TNeuroNet& net, const TDatasetRows& rows, TMatrix& errors, double& epochMaxError,
                  Extended& squaredError, Pump& pump, int pumpEvery, Tail&& tail)
    {
        const int patterns = rows.PatternCount();
        int sincePump = 0;
        for (int first = 0; first < patterns; first += block_) {
            const int count = std::min(block_, patterns - first);
            if (!(passSlots(net, rows, first, count) && tail(count))) {
                pool_->CountFallback();
                return first;
            }
            commitStatistics(errors, epochMaxError, squaredError, first, count);
            sincePump += count;
            if (pumpEvery && sincePump >= pumpEvery && first + count < patterns) {
                sincePump = 0;
                pump();
            }
        }
        leaveLastPattern(net, (patterns - 1) % block_);
        return patterns;
    }
    template <class Body>
    bool forEachSlot(int count, Body&& body);
    bool passSlots(const TNeuroNet& net, const TDatasetRows& rows, int first, int count);
    bool forward(const TNeuroNet& net, const TDatasetRows& rows, int first, int slot);
    bool outputErrors(const TNeuroNet& net, const TDatasetRows& rows, int first, int slot);
    bool backward(const TNeuroNet& net, int slot);
    bool addCorrections(TNeuroNet& net, TAlgorithm algorithm, int count);
    void commitStatistics(TMatrix& errors, double& epochMaxError, Extended& squaredError, int first, int count) const;
    void copyShare(TNeuroNet& net, int t, bool in);
    void leaveLastPattern(TNeuroNet& net, int slot);

    double* values(int slot, int layer) { return values_.data() + std::size_t(slot) * slotValues_ + offsets_[layer]; }
    double* deltas(int slot, int layer) { return deltas_.data() + std::size_t(slot) * slotDeltas_ + offsets_[layer] - offsets_[1]; }

    TThreadPool* pool_;
    int threads_;
    int requestedBlock_;  // the constructor's blockPatterns
    int block_;
    int patterns_;
    int inputs_;
    std::vector<int> sizes_;  // neurons of each layer
    // Per slot: the scaled inputs (layer 0) and every layer's outputs.
    std::vector<std::size_t> offsets_;
    std::size_t slotValues_ = 0;
    std::size_t slotDeltas_ = 0;
    std::vector<double> values_;
    std::vector<double> deltas_;          // every layer's deltas
    std::vector<double> netOutputs_;      // the network's outputs, in the user's units
    std::vector<double> relative_;        // the signed relative errors
    std::vector<Extended> outputErrors_;  // the errors handed to back-propagation
    std::vector<std::vector<double>> shares_;  // each thread's share of the corrections during a block
};
