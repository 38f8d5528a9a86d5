#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/Matrix.h"
#include "engine/Activation.h"
#include "engine/Kernels.h"
#include "engine/Network.h"
#include "files/DatasetFile.h"

// The arithmetic that every algorithm beyond plain back-propagation trains
// with: the network over the whole dataset in double precision, blocks of
// patterns at a time through matrix products. The patterns are cut into the
// same blocks and the blocks into the same chunks whatever the number of
// threads; each chunk sums its blocks in order and the chunks' sums are added
// in order, so every thread count gives the same bits.

// What the training minimises. The squared error is taken in the last
// layer's own scale (OutputError); the loss is half its sum, whose gradient
// is what back-propagation computes. A softmax output layer minimises the
// cross-entropy, the sum over patterns of -sum_j t_j ln y_j.
enum class TLoss { SquaredError, CrossEntropy };

// The loss a network's output layer trains with.
TLoss LossOf(const TNeuroNet& net);

struct TGradientOptions {    // The slope of a logistic or tanh unit taken at its output clipped into
    // [0.01, 0.99] or [-0.98, 0.98]: a saturated unit then still learns. The
    // result is no longer the exact gradient, so only methods that use the
    // gradient's sign alone take it.
    bool ClipSlope = false;
};

// What one pass over the dataset measured, before any update.
struct TPassStatistics {
    double Loss = 0;             // half the sum of squared errors, or the cross-entropy
    double MaxRelativeError = 0;  // NaN when an output is not a number
    double SquaredError = 0;      // the sum of squared errors in the user's units
};

// Patterns per block and the most chunks an epoch is cut into (each chunk
// at least two blocks).
inline constexpr int kBlockPatterns = 64;
inline constexpr int kMaxChunks = 16;

// Called with each block's Jacobian of the outputs, in block order on the
// calling thread: row n of the parameters, stride doubles apart, holds the
// derivatives of weight or bias n for each column; a column is one output of
// one pattern (pattern by pattern, output by output). errors holds each
// column's target minus output, in the last layer's scale.
using TJacobianSink = std::function<void(const double* jacobian, std::size_t stride, int columns, const double* errors)>;

// The text of the error raised when a pattern's relative error overflows.
std::string RelativeErrorOverflowText(int pattern, int output, double target);

// Eigen sizes the blocks of its matrix products from the caches it finds on
// the machine, and the blocks decide the order of the sums; fixing the sizes
// makes every machine add in the same order. The sizes are one setting of
// the whole process, which other code may change too, so every pass sets
// them again before its products.
void FixMatrixProductBlocking();

// The sum of term(p, j) over patterns p and outputs j in the order and
// precision in which a pass sums its statistics: within a block output by
// output, pattern by pattern; blocks in order within a chunk; chunks in
// order. With the squared errors of a pass's outputs it gives the pass's
// SquaredError bit for bit.
double SumInPassOrder(int patterns, int outputs, const std::function<double(int, int)>& term);

class TBatchEngine {
public:
    // Takes the network's shape, activations and ranges, and the rows scaled
    // as the network scales them. The network's ranges and rows must not
    // change while the engine is used.
    // Its passes spread their chunks over pool's threads, or run them on the
    // calling thread without one; pool must outlive the engine. Every pool
    // gives the same bits.
    TBatchEngine(const TNeuroNet& net, const TDatasetRows& rows, TThreadPool* pool = nullptr);
    ~TBatchEngine();
    TBatchEngine(const TBatchEngine&) = delete;
    TBatchEngine& operator=(const TBatchEngine&) = delete;

    // Made for this network's shape and these rows.
    bool Fits(const TNeuroNet& net, const TDatasetRows& rows) const;

    std::size_t ParameterCount() const { return parameters_; }
    int PatternCount() const { return patterns_; }

    // The gradient of the loss at parameters (ParameterCount values, in the
    // order of Parameters()), with the pass's statistics; each pattern's
    // signed relative errors are added to errors (outputs x patterns) when
    // given. False when an output or sum leaves +-1e50 or is not a number;
    // the gradient is then unspecified. A relative error that overflows a
    // double raises an error naming the pattern. Where patterns fail in both
    // ways, the earlier chunk of patterns decides which, the same on every
    // thread count, and the errors hold what every chunk added before its
    // failure.
    bool Gradient(std::span<const double> parameters, const TGradientOptions& options, std::span<double> gradient,
                  TPassStatistics& statistics, TMatrix* errors = nullptr);

    // The loss alone; false as above.
    bool Loss(std::span<const double> parameters, double& value);
    TLoss LossKind() const { return loss_; }

    // The outputs of every pattern in the user's units, pattern by pattern
    // (PatternCount x OutputCount values), computed by the forward pass the
    // training runs, block by block; answered[p] is 0 where pattern p left
    // the guard, its outputs then unspecified. Reads only the engine's rows.
    void Predict(std::span<const double> parameters, std::span<double> outputs, std::span<char> answered) const;

    // Hands every block's Jacobian to sink, blocks of blockPatterns; the
    // statistics and errors as Gradient gives them. For the cross-entropy the
    // columns and errors are those of the Gauss-Newton model of the loss:
    // with J the derivatives of the softmax's sums and p its outputs, column
    // o is sqrt(p_o) (e_o - p) J and its error (t_o - p_o) / sqrt(p_o), so
    // J'J' is J^T (diag(p) - p p^T) J and J'e' the loss's descent direction.
    bool Jacobian(std::span<const double> parameters, int blockPatterns, const TJacobianSink& sink,
                  TPassStatistics& statistics, TMatrix* errors = nullptr);

private:
    struct Work;
    struct ChunkEnd;
    using Packed = std::vector<std::vector<double>>;  // each layer's, as PackLayer leaves it
    struct Layer {
        int Neurons;
        int Inputs;
        TActivation Activation;
        std::size_t Weights;  // offsets into the parameters
        std::size_t Bias;
    };

    int chunkCount() const;
    double lossValue(double squaredSum, double crossEntropy) const;
    void addTargetSums(Work& work, int first, int count) const;
    double blockCrossEntropy(const Work& work, int first, int count) const;
    int firstBlock(int chunk) const;
    // Runs every chunk's blocks on the pool's threads (the calling thread
    // without one): the forward pass, then afterBlock(work, first, count).
    // Each chunk stops at its first failure; false when the first chunk that
    // failed left the guard, and its error raised when it raised one.
    template <class AfterBlock>
    bool passChunks(std::span<const double> parameters, bool clearGradient, AfterBlock&& afterBlock);
    void pack(std::span<const double> parameters, Packed& packed) const;
    const double* layerInputs(const Work& work, std::size_t k, int first) const;
    bool forward(Work& work, int first, int count) const;  // with packed_
    bool forwardLayer(Work& work, const Packed& packed, std::size_t k, int first, int count) const;
    bool columnWithin(const Work& work, int column) const;
    std::unique_ptr<Work> makeWork(bool gradient) const;
    void statistics(Work& work, int first, int count, TMatrix* errors) const;
    void backward(Work& work, std::span<const double> parameters, const TGradientOptions& options, int first,
                  int count) const;
    void jacobianBlock(Work& work, std::span<const double> parameters, int first, int count, double* jacobian,
                       std::size_t stride, double* errors) const;

    std::vector<Layer> layers_;
    std::size_t parameters_ = 0;
    int inputs_ = 0;
    int outputs_ = 0;
    int patterns_ = 0;
    int blocks_ = 0;
    const double* rowsData_ = nullptr;  // which rows the engine was made for
    const TKernels& kernels_;
    std::vector<double> scaledInputs_;  // pattern by pattern, as the network scales them
    std::vector<double> scaledTargets_;  // in the last layer's scale
    std::vector<double> targets_;        // in the user's units
    std::vector<TRange> outputRanges_;
    TTargetInterval interval_;
    TLoss loss_ = TLoss::SquaredError;
    std::vector<std::unique_ptr<Work>> work_;  // one per chunk
    Packed packed_;  // the parameters of the pass under way
    TThreadPool* pool_ = nullptr;
};
