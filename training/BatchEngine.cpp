/*
 * Evaluates a layered network over a whole dataset in blocks of kBlockPatterns patterns, one
 * column per pattern, for prediction, loss, gradient and a per-output Jacobian. The constructor
 * scales every input and target once, records where each layer's weights and bias sit in one flat
 * parameter vector, and keeps one Work of buffers for each chunk of blocks. Loss and Gradient go
 * through passChunks, which packs the parameters, runs the chunks on the pool and then adds the
 * chunk totals in chunk order, so the same weights give the same sums on any thread count. Predict
 * builds its own buffers per chunk, while Jacobian runs on the first chunk's buffers alone, one
 * caller-sized block at a time. Fits tells whether the engine still matches a network and dataset.
 */
#include "training/BatchEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <exception>

#include "data/NumberText.h"
#include "engine/Errors.h"
#include "engine/DoubleMath.h"
#include "engine/DoubleSine.h"
#include "engine/Extended.h"
#include "engine/FixedEigen.h"
#include "engine/FloatingPointMode.h"
#include "engine/Kernels.h"
#include "engine/Softmax.h"
#include "engine/ThreadPool.h"
#include "training/FitMeasures.h"

namespace {

using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic>;

// The least probability the Gauss-Newton model of the cross-entropy divides
// by: a class the network all but rules out keeps a finite error.
constexpr double kSmallestProbability = 1e-100;

// The pattern-by-pattern network's x87 sine gives up at 2^63 and answers 0
// there; this one does the same.
constexpr double kSineLimit = 9223372036854775808.0;

// The sine's output, and its slope at z: the true cos z, where the extended
// table (ActivationDerivative in engine/Network.cpp) keeps the published
// sqrt(1 - y^2), that is |cos z|. The other functions are the kernels'.
double sine(double z)
{
    return std::fabs(z) >= kSineLimit ? 0.0 : double_sine::Sin(z);
}

double sineSlope(double z)
{
    // Past the limit the output is held at 0, so the slope there is 0 too and no delta flows
    // through such a neuron.
    return std::fabs(z) >= kSineLimit ? 0.0 : double_sine::Cos(z);
}

// y = f(z) over n values; false when a sum or an output leaves the guard.
bool activateAll(const TKernels& kernels, TActivation activation, const double* z, double* y, std::size_t n)
{
    // Other functions keep the kernels' own evaluation and guard test.
    if (activation != TActivation::Sine)
        return kernels.Activate(activation, z, y, n);
    for (std::size_t i = 0; i < n; ++i)
        y[i] = sine(z[i]);
    // Each value counts at most once, through a bitwise or; a NaN sum or output fails the <= test
    // and counts as outside.
    long outside = 0;
    for (std::size_t i = 0; i < n; ++i)
        outside += !(std::fabs(z[i]) <= kEvaluationGuard) | !(std::fabs(y[i]) <= kEvaluationGuard);
    return outside == 0;
}

// d *= f'(z) over n values.
void multiplySlopes(const TKernels& kernels, TActivation activation, const double* z, const double* y, double* d,
                    std::size_t n, bool clip)
{
    // The sine is handled here because its slope is the true cos z; the clip flag has no effect on
    // it.
    if (activation != TActivation::Sine) {
        kernels.MultiplySlopes(activation, z, y, d, n, clip);
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        d[i] *= sineSlope(z[i]);
}

// The batch arithmetic's exponential as an object, so that the softmax's
// loops inline it.
constexpr auto batchExp = [](double x) { return double_math::Exp(x); };

// An output of the last layer in the user's units; span is the width of the
// target interval, whose low end is low.
double userOutput(const TRange& range, double y, double low, double span)
{
    // Maps y linearly from [low, low + span] onto [Min, Max]: with low 0, span 1 and a range of 10
    // to 20, y = 0.25 gives 10 * 0.25 + 10 = 12.5. An inactive range leaves y as it is.
    return range.active() ? (range.Max - range.Min) * (y - low) / span + range.Min : y;
}

// Each column of a block's sums (neurons x count, column by column) to its
// softmax; false when a sum leaves the guard.
bool softmaxColumns(const double* z, double* y, int neurons, int count)
{
    // Only the sums are tested against the guard, not the softmax outputs; columnWithin follows
    // the same rule.
    long outside = 0;
    for (int c = 0; c < count; ++c) {
        const double* zc = z + std::size_t(c) * std::size_t(neurons);
        for (int i = 0; i < neurons; ++i)
            outside += !(std::fabs(zc[i]) <= kEvaluationGuard);
        // Every column is normalised even after a sum left the guard, so the outputs are always
        // written.
        softmax::Normalize<double>(zc, y + std::size_t(c) * std::size_t(neurons), neurons, batchExp);
    }
    return outside == 0;
}

// The cross-entropy of one pattern from its softmax sums: the log of the sum
// of exponentials less each sum, weighted by the targets. The logarithm is
// the project's own, the same on every machine.
double crossEntropy(const double* z, const double* t, int n)
{
    // The terms add up to -sum t_i log p_i. A zero target is skipped, so an infinite logSum - z_i
    // there never gives 0 * inf, which would be NaN.
    const double logSum = softmax::LogSumExp<double>(z, n, batchExp, [](double x) { return double_math::Log(x); });
    double loss = 0;
    for (int i = 0; i < n; ++i)
        if (t[i] != 0)
            loss += t[i] * (logSum - z[i]);
    return loss;
}

}  // namespace

TLoss LossOf(const TNeuroNet& net)
{
    // A network with no layers counts as squared error.
    return !net.Layers.empty() && ActivationOf(net.Layers.back()->Params) == TActivation::Softmax ? TLoss::CrossEntropy
                                                                                                 : TLoss::SquaredError;
}

std::string RelativeErrorOverflowText(int pattern, int output, double target)
{
    // Pattern and output arrive zero-based and are shown one-based: pattern 0, output 2 reads
    // "Pattern 1, output 3".
    return "Pattern " + std::to_string(pattern + 1) + ", output " + std::to_string(output + 1)
           + ": the relative error overflows, as the target " + FormatGeneral(target) + " is too close to zero";
}

void FixMatrixProductBlocking()
{
    // Sets Eigen's assumed L1, L2 and L3 sizes to fixed values, so the blocking of matrix products
    // does not follow the caches Eigen would detect on each machine.
    Eigen::setCpuCacheSizes(32 * 1024, 256 * 1024, 2 * 1024 * 1024);
}

// One chunk's buffers: each layer's sums, outputs and deltas for a block.
struct TBatchEngine::Work {
    // Each matrix is neurons by kBlockPatterns; a last, shorter block uses only its first count
    // columns.
    std::vector<Matrix> Sums, Outputs, Deltas;
    Matrix Errors;  // target minus output, in the last layer's scale
    // Laid out as the flat parameter vector, with parameters_ entries; it stays empty for a Work
    // made without gradient.
    std::vector<double> Gradient;
    double SquaredSum = 0;
    double CrossEntropy = 0;
    double UserSquaredSum = 0;  // in the user's units
    // Once a NaN is stored here it stays, since the update skips a NaN maximum.
    double MaxRelativeError = 0;

    // The statistics are cleared on every pass, the gradient only when asked; Loss and Jacobian
    // add no gradient and pass false.
    void Begin(bool gradient)
    {
        if (gradient)
            std::fill(Gradient.begin(), Gradient.end(), 0.0);
        SquaredSum = 0;
        CrossEntropy = 0;
        UserSquaredSum = 0;
        MaxRelativeError = 0;
    }
};

TBatchEngine::TBatchEngine(const TNeuroNet& net, const TDatasetRows& rows, TThreadPool* pool)
    : inputs_(net.InputCount()),
      outputs_(net.OutputCount()),
      patterns_(rows.PatternCount()),
      blocks_((rows.PatternCount() + kBlockPatterns - 1) / kBlockPatterns),
      rowsData_(rows.Values.data()),
      kernels_(Kernels()),
      pool_(pool)
{
    RequireStandardFloatingPointMode();
    RequireOutputRanges(net);
    // The dataset must have exactly the network's input and output columns, or the engine is not
    // built.
    if (rows.Header.InputCount != inputs_ || rows.Header.OutputCount != outputs_)
        throw TError(TErrorKind::BadInput, "The dataset's columns are not the network's inputs and outputs");
    // Each layer's weights are followed by its bias: a first layer with 8 weights and 4 biases has
    // its weights at 0, its bias at 8, and the next layer starts at 12.
    for (const auto& layer : net.Layers) {
        layers_.push_back({layer->NeuronCount(), layer->InputCount(), ActivationOf(layer->Params), parameters_,
                           parameters_ + layer->Weights.size()});
        parameters_ += layer->Weights.size() + layer->Bias.size();
    }
    outputRanges_ = net.OutputRanges;
    interval_ = net.TargetInterval();
    loss_ = LossOf(net);
    scaledInputs_.reserve(std::size_t(patterns_) * std::size_t(inputs_));
    scaledTargets_.reserve(std::size_t(patterns_) * std::size_t(outputs_));
    // targets_ holds the same count of values as scaledTargets_, in the user's units, for the
    // user-scale statistics.
    targets_.reserve(scaledTargets_.capacity());
    for (int p = 0; p < patterns_; ++p) {
        for (int i = 0; i < inputs_; ++i)
            scaledInputs_.push_back(net.ScaledInput(i + 1, rows.Inputs(p)[std::size_t(i)]));
        for (int j = 0; j < outputs_; ++j) {
            const double t = rows.Targets(p)[std::size_t(j)];
            targets_.push_back(t);
            // Targets are stored in the internal scale of the target interval, which is what the
            // outputs are compared against.
            scaledTargets_.push_back(NarrowToDouble(InternalTarget(t, outputRanges_[std::size_t(j)], interval_)));
        }
    }
    // One Work per chunk, with gradient buffers, kept for every later pass; Loss, Gradient and
    // Jacobian overwrite them.
    for (int c = 0; c < chunkCount(); ++c)
        work_.push_back(makeWork(true));
}

TBatchEngine::~TBatchEngine() = default;

bool TBatchEngine::Fits(const TNeuroNet& net, const TDatasetRows& rows) const
{
    // The dataset is matched by the address of its values, so equal values held elsewhere do not
    // fit. Only the shape, ranges and activations are compared; the weights come with each call.
    if (rows.Values.data() != rowsData_ || rows.PatternCount() != patterns_ || net.LayerCount() != int(layers_.size())
        || net.InputCount() != inputs_ || net.OutputRanges.size() != outputRanges_.size())
        return false;
    for (std::size_t j = 0; j < outputRanges_.size(); ++j)
        if (net.OutputRanges[j].Min != outputRanges_[j].Min || net.OutputRanges[j].Max != outputRanges_[j].Max)
            return false;
    for (std::size_t k = 0; k < layers_.size(); ++k) {
        const TLayer& layer = *net.Layers[k];
        if (layer.NeuronCount() != layers_[k].Neurons || ActivationOf(layer.Params) != layers_[k].Activation)
            return false;
    }
    return true;
}

// Each chunk sums at least two blocks: a chunk's gradient is cleared and
// added once per pass, which costs as much as a block's products for a wide
// network.
namespace {

int chunksOf(int blocks)
{
    // Ceil(blocks / 2), at most kMaxChunks: 5 blocks give 3 chunks, 1 block gives 1, and 0 blocks
    // give none.
    return std::min(kMaxChunks, (blocks + 1) / 2);
}

int firstBlockOf(int chunk, int blocks)
{
    // Spreads the blocks over the chunks by integer division: 4 blocks in 2 chunks start at 0 and
    // 2 and end at 4. The long product keeps chunk * blocks from overflowing, and max(1, ...)
    // keeps the divisor nonzero when there are no blocks.
    return int(long(chunk) * blocks / std::max(1, chunksOf(blocks)));
}

}  // namespace

int TBatchEngine::chunkCount() const
{
    return chunksOf(blocks_);
}

int TBatchEngine::firstBlock(int chunk) const
{
    return firstBlockOf(chunk, blocks_);
}

double SumInPassOrder(int patterns, int outputs, const std::function<double(int, int)>& term)
{
    // Adds terms per block, blocks per chunk and chunks into the total, the same grouping Loss and
    // statistics use, so a sum computed here from outside rounds the same way as the engine's.
    const int blocks = (patterns + kBlockPatterns - 1) / kBlockPatterns;
    double total = 0;
    for (int chunk = 0; chunk < chunksOf(blocks); ++chunk) {
        double chunkSum = 0;
        for (int b = firstBlockOf(chunk, blocks); b < firstBlockOf(chunk + 1, blocks); ++b) {
            double blockSum = 0;
            for (int p = b * kBlockPatterns; p < std::min(patterns, (b + 1) * kBlockPatterns); ++p)
                for (int j = 0; j < outputs; ++j)
                    blockSum += term(p, j);
            chunkSum += blockSum;
        }
        total += chunkSum;
    }
    return total;
}

void TBatchEngine::pack(std::span<const double> parameters, Packed& packed) const
{
    // Rebuilt from the flat parameters on every call, one buffer per layer in the kernels' packed
    // layout.
    packed.resize(layers_.size());
    for (std::size_t k = 0; k < layers_.size(); ++k) {
        const Layer& layer = layers_[k];
        packed[k].resize(PackedLayerSize(layer.Neurons, layer.Inputs));
        PackLayer(parameters.data() + layer.Weights, parameters.data() + layer.Bias, layer.Neurons, layer.Inputs,
                  packed[k].data());
    }
}

const double* TBatchEngine::layerInputs(const Work& work, std::size_t k, int first) const
{
    // Layer 0 reads the pattern's scaled inputs directly; later layers read the outputs the layer
    // below left in the same Work, so the layers must run from the bottom up within a block.
    return k == 0 ? scaledInputs_.data() + std::size_t(first) * std::size_t(inputs_) : work.Outputs[k - 1].data();
}

bool TBatchEngine::forwardLayer(Work& work, const Packed& packed, std::size_t k, int first, int count) const
{
    const Layer& layer = layers_[k];
    kernels_.Forward(packed[k].data(), layer.Neurons, layer.Inputs, layerInputs(work, k, first), count,
                     work.Sums[k].data());
    const double* z = work.Sums[k].data();
    // A softmax layer is normalised column by column; every other activation applies to all
    // neurons * count values at once.
    return layer.Activation == TActivation::Softmax
               ? softmaxColumns(z, work.Outputs[k].data(), layer.Neurons, count)
               : activateAll(kernels_, layer.Activation, z, work.Outputs[k].data(),
                             std::size_t(layer.Neurons) * std::size_t(count));
}

bool TBatchEngine::forward(Work& work, int first, int count) const
{
    // Stops at the first layer that leaves the guard, leaving the later layers and Errors
    // unchanged from before.
    for (std::size_t k = 0; k < layers_.size(); ++k)
        if (!forwardLayer(work, packed_, k, first, count))
            return false;
    const Eigen::Map<const Matrix> t(scaledTargets_.data() + std::size_t(first) * std::size_t(outputs_), outputs_, count);
    // Errors holds target minus output in the internal scale, for count columns.
    work.Errors.leftCols(count) = t - work.Outputs.back().leftCols(count);
    return true;
}

// Whether every sum and output of one column of the block stayed within the
// guard, as the layers test them.
bool TBatchEngine::columnWithin(const Work& work, int column) const
{
    // Repeats, for one column, the guard tests the layers make; softmax outputs are not tested.
    for (std::size_t k = 0; k < layers_.size(); ++k) {
        const bool softmax = layers_[k].Activation == TActivation::Softmax;
        for (int i = 0; i < layers_[k].Neurons; ++i)
            if (!(std::fabs(work.Sums[k](i, column)) <= kEvaluationGuard)
                || (!softmax && !(std::fabs(work.Outputs[k](i, column)) <= kEvaluationGuard)))
                return false;
    }
    return true;
}

std::unique_ptr<TBatchEngine::Work> TBatchEngine::makeWork(bool gradient) const
{
    auto work = std::make_unique<Work>();
    for (const Layer& layer : layers_) {
        work->Sums.emplace_back(layer.Neurons, kBlockPatterns);
        work->Outputs.emplace_back(layer.Neurons, kBlockPatterns);
        // Without gradient the deltas are left empty, since only the forward pass will use this
        // Work.
        work->Deltas.emplace_back(gradient ? layer.Neurons : 0, gradient ? kBlockPatterns : 0);
    }
    work->Errors.resize(outputs_, kBlockPatterns);
    if (gradient)
        work->Gradient.resize(parameters_);
    return work;
}

// A block that leaves the guard in one pattern still gives the others'
// outputs: every layer is computed whatever the guard says, and each
// column is judged on its own.
void TBatchEngine::Predict(std::span<const double> parameters, std::span<double> outputs, std::span<char> answered) const
{
    // With no layers there is nothing to evaluate: every pattern is marked unanswered and outputs
    // is left as it was.
    if (layers_.empty()) {
        std::fill(answered.begin(), answered.end(), 0);
        return;
    }
    Packed packed;
    pack(parameters, packed);
    const double low = double(interval_.Low), span = double(interval_.High) - double(interval_.Low);
    // Each block writes only its own patterns' answers, so the chunks can
    // run side by side and give the bits of one thread.
    RunTasks(pool_, chunkCount(), [&](int chunk) {
        // Predict uses fresh buffers per chunk, not work_, so it leaves the engine's state
        // untouched and can stay const.
        const std::unique_ptr<Work> work = makeWork(false);
        for (int b = firstBlock(chunk); b < firstBlock(chunk + 1); ++b) {
            const int first = b * kBlockPatterns;
            const int count = std::min(kBlockPatterns, patterns_ - first);
            bool within = true;
            for (std::size_t k = 0; k < layers_.size(); ++k)
                within = forwardLayer(*work, packed, k, first, count) && within;
            const Matrix& y = work->Outputs.back();
            for (int c = 0; c < count; ++c) {
                const std::size_t p = std::size_t(first + c);
                // Only a block that left the guard needs its columns checked one by one.
                answered[p] = within || columnWithin(*work, c);
                for (int j = 0; j < outputs_; ++j)
                    outputs[p * std::size_t(outputs_) + std::size_t(j)] =
                        userOutput(outputRanges_[std::size_t(j)], y(j, c), low, span);
            }
        }
    });
}

void TBatchEngine::statistics(Work& work, int first, int count, TMatrix* errors) const
{
    const Matrix& y = work.Outputs.back();
    // The cross-entropy is read from the last layer's sums; the squared sums below are kept for
    // either loss.
    if (loss_ == TLoss::CrossEntropy)
        work.CrossEntropy += blockCrossEntropy(work, first, count);
    const double low = double(interval_.Low), span = double(interval_.High) - double(interval_.Low);
    double sum = 0, userSum = 0;
    double& largest = work.MaxRelativeError;
    for (int c = 0; c < count; ++c) {
        const int p = first + c;
        for (int j = 0; j < outputs_; ++j) {
            const double e = work.Errors(j, c);
            sum += e * e;
            const TRange& range = outputRanges_[std::size_t(j)];
            const double o = userOutput(range, y(j, c), low, span);
            const double t = targets_[std::size_t(p) * std::size_t(outputs_) + std::size_t(j)];
            userSum += (t - o) * (t - o);
            // The error is relative to |t|, or absolute when t is zero: t = -4 and o = -3 give r =
            // -1 / 4 = -0.25.
            const double r = std::fabs(t) > 0 ? (t - o) / std::fabs(t) : t - o;
            // An infinite r from finite t and o can only come from dividing by a target very close
            // to zero.
            if (std::isinf(r) && std::isfinite(t) && std::isfinite(o))
                throw TError(TErrorKind::Unstable, RelativeErrorOverflowText(p, j, t));
            // The relative error is added onto the matrix at (output, pattern), so values from
            // earlier passes stay unless the caller clears them.
            if (errors)
                errors->SetItem(j, p, errors->GetItem(j, p) + r);
            if (!std::isnan(largest) && !(std::fabs(r) <= largest))
                largest = std::fabs(r);
        }
    }
    // Each block's sum is added whole, matching the grouping of SumInPassOrder.
    work.SquaredSum += sum;
    work.UserSquaredSum += userSum;
}

void TBatchEngine::backward(Work& work, std::span<const double> parameters, const TGradientOptions& options,
                            int first, int count) const
{
    const int last = int(layers_.size()) - 1;
    const std::size_t values = std::size_t(outputs_) * std::size_t(count);
    // The top delta starts as output minus target.
    work.Deltas[std::size_t(last)].leftCols(count) = -work.Errors.leftCols(count);
    // For cross-entropy over softmax the delta by the sums is already y - t, completed by
    // addTargetSums; for squared error it is scaled by the last activation's slope.
    if (loss_ == TLoss::CrossEntropy)
        addTargetSums(work, first, count);
    else
        multiplySlopes(kernels_, layers_[std::size_t(last)].Activation, work.Sums[std::size_t(last)].data(),
                       work.Outputs[std::size_t(last)].data(), work.Deltas[std::size_t(last)].data(), values,
                       options.ClipSlope);
    // From the top down, each layer adds its gradient from its deltas and inputs, then its deltas
    // are sent through its weights to the layer below and scaled by that layer's slopes. The
    // gradient is cleared only in Begin, once per pass, while this runs for each block of the
    // chunk.
    for (int k = last; k >= 0; --k) {
        const Layer& layer = layers_[std::size_t(k)];
        const double* d = work.Deltas[std::size_t(k)].data();
        kernels_.Gradient(d, layer.Neurons, layerInputs(work, std::size_t(k), first), layer.Inputs, count,
                          work.Gradient.data() + layer.Weights, work.Gradient.data() + layer.Bias);
        // Layer 0 has no layer below to pass deltas to.
        if (k == 0)
            break;
        auto previous = work.Deltas[std::size_t(k - 1)].leftCols(count);
        // Uses the flat, unpacked weights of this layer.
        kernels_.Backward(parameters.data() + layer.Weights, layer.Neurons, layer.Inputs, d, count, previous.data());
        const Layer& below = layers_[std::size_t(k - 1)];
        multiplySlopes(kernels_, below.Activation, work.Sums[std::size_t(k - 1)].data(),
                       work.Outputs[std::size_t(k - 1)].data(), previous.data(),
                       std::size_t(below.Neurons) * std::size_t(count), options.ClipSlope);
    }
}

// How a chunk's blocks ended: all done, or at the first block that left the
// guard or raised an error.
struct TBatchEngine::ChunkEnd {
    // Set when a block's forward pass left the guard.
    bool Outside = false;
    // The error a block's step raised, caught so that it does not leave the task.
    std::exception_ptr Error;
};

template <class AfterBlock>
bool TBatchEngine::passChunks(std::span<const double> parameters, bool clearGradient, AfterBlock&& afterBlock)
{
    pack(parameters, packed_);
    const int chunks = chunkCount();
    // Entries past the last chunk stay clear and pass the check after the run.
    std::array<ChunkEnd, kMaxChunks> ends{};  // on the stack: a small problem's pass costs little more than this
    RunTasks(pool_, chunks, [&](int chunk) {
        Work& work = *work_[std::size_t(chunk)];
        ChunkEnd& end = ends[std::size_t(chunk)];
        // Each chunk clears its own Work on its own thread before its first block.
        work.Begin(clearGradient);
        try {
            for (int b = firstBlock(chunk); b < firstBlock(chunk + 1); ++b) {
                const int first = b * kBlockPatterns;
                const int count = std::min(kBlockPatterns, patterns_ - first);
                // A chunk stops at its first block outside the guard; its statistics and gradient
                // are then partial, and the pass reports false.
                if (!forward(work, first, count)) {
                    end.Outside = true;
                    return;
                }
                // The step runs on the chunk's thread and gets the chunk's own Work; each chunk
                // covers its own patterns.
                afterBlock(work, first, count);
            }
        } catch (...) {
            end.Error = std::current_exception();
        }
    });
    // The pass ends as its first failing chunk did, in pattern order, so an
    // overflow in an early block is reported even when a later block raised
    // an error, on every thread count.
    for (const ChunkEnd& end : ends) {
        if (end.Error)
            std::rethrow_exception(end.Error);
        if (end.Outside)
            return false;
    }
    return true;
}

bool TBatchEngine::Gradient(std::span<const double> parameters, const TGradientOptions& options,
                            std::span<double> gradient, TPassStatistics& result, TMatrix* errors)
{
    // Each block first adds its statistics, then its gradient.
    const bool within = passChunks(parameters, true, [&](Work& work, int first, int count) {
        statistics(work, first, count, errors);
        backward(work, parameters, options, first, count);
    });
    // On a failed pass the caller's gradient and result are left untouched.
    if (!within)
        return false;
    std::fill(gradient.begin(), gradient.end(), 0.0);
    double sum = 0, crossEntropy = 0;
    result = TPassStatistics{};
    // Chunks are added in chunk order, so the totals do not depend on which thread finished first.
    for (int chunk = 0; chunk < chunkCount(); ++chunk) {
        const Work& work = *work_[std::size_t(chunk)];
        for (std::size_t n = 0; n < parameters_; ++n)
            gradient[n] += work.Gradient[n];
        sum += work.SquaredSum;
        crossEntropy += work.CrossEntropy;
        result.SquaredError += work.UserSquaredSum;
        const double r = work.MaxRelativeError;
        // A NaN maximum from any chunk stays NaN.
        if (!std::isnan(result.MaxRelativeError) && !(r <= result.MaxRelativeError))
            result.MaxRelativeError = r;
    }
    result.Loss = lossValue(sum, crossEntropy);
    // A loss that is not finite gives false, though gradient and result have been written.
    return std::isfinite(result.Loss);
}

// The cross-entropy's gradient by the softmax's sums is p sum(t) - t, which
// is the output minus the target for targets that add up to one.
void TBatchEngine::addTargetSums(Work& work, int first, int count) const
{
    // Deltas already hold y - t; adding (sum - 1) y gives y sum(t) - t. With t = (0.5, 1) and y =
    // (0.3, 0.7), sum is 1.5 and the deltas become (-0.05, 0.05).
    for (int c = 0; c < count; ++c) {
        const double* t = scaledTargets_.data() + std::size_t(first + c) * std::size_t(outputs_);
        double sum = 0;
        for (int j = 0; j < outputs_; ++j)
            sum += t[j];
        // Targets that add up exactly to one need nothing more.
        if (sum != 1)
            work.Deltas.back().col(c) += (sum - 1) * work.Outputs.back().col(c);
    }
}

double TBatchEngine::lossValue(double squaredSum, double crossEntropy) const
{
    // The half makes the squared error's gradient the output minus the target, without a factor of
    // two.
    return loss_ == TLoss::CrossEntropy ? crossEntropy : 0.5 * squaredSum;
}

double TBatchEngine::blockCrossEntropy(const Work& work, int first, int count) const
{
    double sum = 0;
    // Reads the last layer's sums, outputs_ values per column.
    for (int c = 0; c < count; ++c)
        sum += crossEntropy(work.Sums.back().data() + std::size_t(c) * std::size_t(outputs_),
                            scaledTargets_.data() + std::size_t(first + c) * std::size_t(outputs_), outputs_);
    return sum;
}

bool TBatchEngine::Loss(std::span<const double> parameters, double& value)
{
    // The terms are summed in the order of Gradient's pass, so the same
    // weights give both the same loss.
    const bool within = passChunks(parameters, false, [&](Work& work, int first, int count) {
        if (loss_ == TLoss::CrossEntropy) {
            work.CrossEntropy += blockCrossEntropy(work, first, count);
            return;
        }
        double sum = 0;
        // Errors has outputs_ rows; only the block's count columns are added.
        for (int c = 0; c < count; ++c)
            for (Eigen::Index j = 0; j < work.Errors.rows(); ++j)
                sum += work.Errors(j, c) * work.Errors(j, c);
        work.SquaredSum += sum;
    });
    if (!within)
        return false;
    double sum = 0, crossEntropy = 0;
    for (int chunk = 0; chunk < chunkCount(); ++chunk) {
        sum += work_[std::size_t(chunk)]->SquaredSum;
        crossEntropy += work_[std::size_t(chunk)]->CrossEntropy;
    }
    value = lossValue(sum, crossEntropy);
    return std::isfinite(value);
}

void TBatchEngine::jacobianBlock(Work& work, std::span<const double> parameters, int first, int count,
                                 double* jacobian, std::size_t stride, double* errors) const
{
    // For each output o, the derivatives of one value per pattern are back-propagated and written
    // to column c * outputs_ + o of the block.
    const int last = int(layers_.size()) - 1;
    for (int o = 0; o < outputs_; ++o) {
        // The derivatives of output o alone, back-propagated.
        auto top = work.Deltas[std::size_t(last)].leftCols(count);
        if (loss_ == TLoss::CrossEntropy) {
            for (int c = 0; c < count; ++c) {
                // The seed root(p_o)(e_o - p) gives per-output rows whose outer products add up to
                // diag(p) - p p^T, the softmax cross-entropy's curvature by its sums. The floor
                // keeps the root above zero for the division below.
                const double root = std::sqrt(std::max(work.Outputs.back()(o, c), kSmallestProbability));
                top.col(c) = -root * work.Outputs.back().col(c);
                top(o, c) += root;
            }
        } else {
            top.setZero();
            // Squared error seeds a one at output o, scaled by the last activation's slope, with
            // no clipping in the Jacobian.
            top.row(o).setOnes();
            multiplySlopes(kernels_, layers_[std::size_t(last)].Activation, work.Sums.back().data(),
                           work.Outputs.back().data(), top.data(), std::size_t(outputs_) * std::size_t(count), false);
        }
        // Stops at layer 1: the loop body writes layer 0's deltas, and layer 0 sends nothing
        // further down.
        for (int k = last; k > 0; --k) {
            const Layer& layer = layers_[std::size_t(k)];
            auto previous = work.Deltas[std::size_t(k - 1)].leftCols(count);
            kernels_.Backward(parameters.data() + layer.Weights, layer.Neurons, layer.Inputs,
                              work.Deltas[std::size_t(k)].data(), count, previous.data());
            const Layer& below = layers_[std::size_t(k - 1)];
            multiplySlopes(kernels_, below.Activation, work.Sums[std::size_t(k - 1)].data(),
                           work.Outputs[std::size_t(k - 1)].data(), previous.data(),
                           std::size_t(below.Neurons) * std::size_t(count), false);
        }
        for (int c = 0; c < count; ++c) {
            const std::size_t column = std::size_t(c) * std::size_t(outputs_) + std::size_t(o);
            for (std::size_t k = 0; k < layers_.size(); ++k) {
                const Layer& layer = layers_[k];
                const double* a = layerInputs(work, k, first) + std::size_t(c) * std::size_t(layer.Inputs);
                for (int i = 0; i < layer.Neurons; ++i) {
                    const double d = work.Deltas[k](i, c);
                    // The weight of neuron i and input j sits at row Weights + i * Inputs + j, the
                    // same position it has in the flat parameter vector, with one column per
                    // stride step.
                    double* row = jacobian + (layer.Weights + std::size_t(i) * std::size_t(layer.Inputs)) * stride + column;
                    for (int j = 0; j < layer.Inputs; ++j, row += stride)
                        *row = d * a[j];
                    jacobian[(layer.Bias + std::size_t(i)) * stride + column] = d;
                }
            }
            // The cross-entropy error is divided by the same root as the seed, so the rows times
            // the errors sum to t - p for targets that add up to one.
            errors[column] = loss_ == TLoss::CrossEntropy
                                 ? work.Errors(o, c) / std::sqrt(std::max(work.Outputs.back()(o, c), kSmallestProbability))
                                 : work.Errors(o, c);
        }
    }
}

bool TBatchEngine::Jacobian(std::span<const double> parameters, int blockPatterns, const TJacobianSink& sink,
                            TPassStatistics& result, TMatrix* errors)
{
    // The block size is held to 1 through kBlockPatterns: 0 becomes 1 and a larger value becomes
    // kBlockPatterns.
    const int block = std::clamp(blockPatterns, 1, kBlockPatterns);
    const std::size_t stride = std::size_t(block) * std::size_t(outputs_);
    // One buffer of parameters_ rows by stride columns, reused for every block; a last, shorter
    // block fills and reports only count * outputs_ columns.
    std::vector<double> jacobian(parameters_ * stride);
    std::vector<double> columnErrors(stride);
    result = TPassStatistics{};
    // With no patterns there are no chunks and no Work; the result stays zero and the call
    // succeeds.
    if (work_.empty())
        return true;
    pack(parameters, packed_);
    // Runs on one thread with the first chunk's buffers, clearing only the statistics.
    Work& work = *work_.front();
    work.Begin(false);
    for (int first = 0; first < patterns_; first += block) {
        const int count = std::min(block, patterns_ - first);
        // A block outside the guard ends the call with false; the blocks before it have already
        // reached the sink.
        if (!forward(work, first, count))
            return false;
        statistics(work, first, count, errors);
        jacobianBlock(work, parameters, first, count, jacobian.data(), stride, columnErrors.data());
        sink(jacobian.data(), stride, count * outputs_, columnErrors.data());
    }
    // These totals are gathered block after block on one Work, not through the chunk grouping of
    // Gradient and Loss.
    result.Loss = lossValue(work.SquaredSum, work.CrossEntropy);
    result.MaxRelativeError = work.MaxRelativeError;
    result.SquaredError = work.UserSquaredSum;
    return std::isfinite(result.Loss);
}
