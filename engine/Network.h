#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Activation.h"
#include "engine/Algorithm.h"
#include "engine/Extended.h"
#include "engine/InputEncoding.h"
#include "engine/Random.h"
#include "engine/ThreadPool.h"

// The record a layer is created with; stored byte for byte in network files.
struct TLayerParams {
    std::int32_t WeightInit = 0;  // 0: random weights from the range, else zeros
    std::int32_t BiasInit = 0;    // the same for the biases
    double WeightTo = 1;
    double WeightFrom = -1;
    double BiasTo = 1;
    double BiasFrom = -1;
    std::int32_t Activation = 0;  // the code of a TActivation: read it through ActivationOf
    std::int32_t Reserved = 0;
};
static_assert(sizeof(TLayerParams) == 48);
static_assert(offsetof(TLayerParams, WeightInit) == 0);
static_assert(offsetof(TLayerParams, BiasInit) == 4);
static_assert(offsetof(TLayerParams, WeightTo) == 8);
static_assert(offsetof(TLayerParams, WeightFrom) == 16);
static_assert(offsetof(TLayerParams, BiasTo) == 24);
static_assert(offsetof(TLayerParams, BiasFrom) == 32);
static_assert(offsetof(TLayerParams, Activation) == 40);
static_assert(offsetof(TLayerParams, Reserved) == 44);

// The activation function of a layer record, and the record's code set to one.
constexpr TActivation ActivationOf(const TLayerParams& params) { return ActivationFromCode(params.Activation); }
constexpr void SetActivation(TLayerParams& params, TActivation activation) { params.Activation = ActivationCode(activation); }

// A scaling pair; it scales only when Min < Max. (1, -1) is the off value.
struct TRange {
    double Min = 1;
    double Max = -1;
    bool active() const { return Min < Max; }
};

// The interval of the last layer's own scale onto which an active output
// range maps the user's units: inside what the output function reaches.
struct TTargetInterval {
    Extended Low = -0.9L;
    Extended High = 0.9L;
};

// Whether a layer's function reaches only values of one sign (logistic,
// saturating linear, positive linear, softmax).
bool IsOneSided(TActivation activation);

inline constexpr int kMaxLayers = 32;
inline constexpr int kMaxInputs = 2048;
inline constexpr int kMaxNeurons = 1024;

// One fully connected layer. Weights are one row-major block of NeuronCount
// rows of InputCount values; all vectors are 0-based.
class TLayer {
public:
    TLayer(int neuronCount, const TLayerParams& params, int inputCount);
    TLayer(int neuronCount, const TLayerParams& params, int inputCount, TRandomGenerator& generator);

    void Resize(int neuronCount, int inputCount);
    void Resize(int neuronCount, int inputCount, TRandomGenerator& generator);
    // New weights and biases from Params: seeds the shared generator from
    // the clock and draws from it.
    void Initialize();
    // The same drawn from generator, which nothing seeds.
    void Initialize(TRandomGenerator& generator);

    Extended Activate(Extended x) const;
    Extended Derivative(int i) const;  // i is 1-based
    // A layer of at least kSpreadLayerWeights weights spreads its neurons
    // over pool's threads when pool is there and has more than one.
    bool Compute(const double* source, TThreadPool* pool = nullptr);

    int NeuronCount() const { return neuronCount_; }
    int InputCount() const { return inputCount_; }

    double& Weight(int neuron, int input) { return Weights[std::size_t(neuron) * inputCount_ + input]; }
    double Weight(int neuron, int input) const { return Weights[std::size_t(neuron) * inputCount_ + input]; }
    std::span<double> WeightRow(int neuron) { return {Weights.data() + std::size_t(neuron) * inputCount_, std::size_t(inputCount_)}; }
    std::span<const double> WeightRow(int neuron) const { return {Weights.data() + std::size_t(neuron) * inputCount_, std::size_t(inputCount_)}; }

    bool HasTrainingBuffers() const;
    // Where the threads of a wide layer put their shares until all succeed.
    double* SpreadScratch() { return spreadOutputs_.data(); }

    std::vector<double> Weights;
    std::vector<double> Bias;
    std::vector<double> Outputs;
    std::vector<double> WeightCorrections;  // training only, shaped like Weights
    std::vector<double> BiasCorrections;    // training only
    std::vector<double> Deltas;             // training only
    TLayerParams Params;

private:
    void setSize(int neuronCount, int inputCount);

    int neuronCount_ = 0;
    int inputCount_ = 0;
    std::vector<double> spreadOutputs_;
};

// A layer with at least this many weights is computed by all the engine's
// threads, each taking a share of its neurons. Measured with corvalith_bench's
// Threads/Layer benchmarks on 2 cores: a 64 x 64 layer (4096 weights) takes
// longer on two threads than on one, a 96 x 96 layer (9216) 0.8 times as long,
// a 128 x 128 layer 0.6 times.
inline constexpr long kSpreadLayerWeights = 8192;

// A layer's outputs from source into outputs, spread over pool's threads
// when there is a pool and the layer is wide (scratch then holds the shares, NeuronCount
// values); false when the guard trips, as Compute.
bool ComputeLayer(const TLayer& layer, const double* source, double* outputs, double* spreadScratch,
                  TThreadPool* pool = nullptr);

// The arithmetic of Compute and BackPropagate on buffers the caller owns, so
// that patterns or neurons can be spread over threads with exactly the
// operations, in exactly the order, of the one-thread code.

// Outputs of neurons first .. last-1 (0-based) of layer from source into
// outputs[first .. last-1]; false when the guard trips, with the neurons
// from the failing one on left as they were.
bool ComputeNeurons(const TLayer& layer, const double* source, double* outputs, int first, int last);

// A softmax layer's outputs from its n sums, in place; false when a sum is
// not a number.
bool NormalizeSoftmax(double* values, int n);

// The derivative of the activation at a neuron whose output is y, in the
// extended arithmetic (its sine derivative is the published |cos|).
Extended ActivationDerivative(TActivation activation, double y);

// The output layer's deltas from the errors written into deltas, in place.
void OutputDeltas(const TLayer& layer, const double* outputs, double* deltas);

// The deltas of a hidden layer whose outputs are given, from the next layer's.
void HiddenDeltas(const TLayer& layer, const double* outputs, double* deltas, const TLayer& next, const double* nextDeltas);

// Adds one pattern's corrections to neurons first .. last-1 of layer, whose
// deltas are given; a holds the layer's inputs for that pattern. With
// previousDeltas (code 2, layers 2 and up) each input becomes momentum times
// the previous layer's delta plus a.
void AddCorrections(TLayer& layer, int first, int last, Extended rate, const double* deltas, const double* a,
                    const double* previousDeltas, Extended momentum);

// The same on corrections the caller keeps: count rows of inputs weight
// corrections and count bias corrections, for neurons whose deltas are given.
void AddCorrectionRows(double* weightCorrections, double* biasCorrections, int count, int inputs, Extended rate,
                       const double* deltas, const double* a, const double* previousDeltas, Extended momentum);

// The floating-point errors that back-propagation raises, read from this
// thread's status flags: ClearRaisedErrors before the arithmetic,
// ThrowRaisedErrors after it.
void ClearRaisedErrors();
void ThrowRaisedErrors();
bool ErrorsRaised();

class TNeuroNet;

// Evaluate on buffers the caller owns: the scaled inputs, each layer's
// outputs and spread scratch, and the outputs in the user's units, which
// change only when every layer succeeds.
bool EvaluateLayers(const TNeuroNet& net, const double* inputs, double* const* layerOutputs,
                    double* const* spreadScratch, double* outputs, TThreadPool* pool = nullptr);

// The multilayer perceptron: network inputs feeding a chain of up to 32 layers.
class TNeuroNet {
public:
    explicit TNeuroNet(int inputCount);

    // An exact copy: every value, range, buffer and flag, bit for bit.
    std::unique_ptr<TNeuroNet> Clone() const;

    int LayerCount() const { return static_cast<int>(Layers.size()); }
    int InputCount() const { return static_cast<int>(Inputs.size()); }
    int OutputCount() const { return static_cast<int>(Outputs.size()); }

    TLayer& Layer(int k) { return *Layers[k - 1]; }  // k is 1-based
    const TLayer& Layer(int k) const { return *Layers[k - 1]; }
    TLayer& LastLayer() { return *Layers.back(); }

    void SetInputCount(int count);
    void AddLayer(int neuronCount, const TLayerParams& params);
    // The layer's weights and biases drawn from generator rather than from
    // the clock-seeded shared one.
    void AddLayer(int neuronCount, const TLayerParams& params, TRandomGenerator& generator);
    void SetLayerSize(int index, int neuronCount);
    void Randomize();
    void Randomize(TRandomGenerator& generator);
    double MaxAbsWeight() const;
    void ResetRanges(int inputPairs, int outputPairs);

    void SetInput(int index, double value);  // index is 1-based
    // What SetInput stores for value at input index (1-based), unchecked.
    double ScaledInput(int index, double value) const;
    // What Evaluate makes of output j (1-based) of the last layer.
    double ScaledOutput(int index, double y) const;
    // Input index (1-based) in the user's units: Inputs holds it scaled when
    // the network has an active range for it.
    double InputValue(int index) const;
    void SetInputs(int count, const double* vector);  // nullptr: random inputs
    bool Evaluate();

    bool BeginTraining();
    void EndTraining();
    void BackPropagate(TAlgorithm algorithm);
    void ApplyCorrections();

    std::vector<double> Inputs;
    std::vector<double> Outputs;
    std::vector<std::unique_ptr<TLayer>> Layers;
    bool Evaluated = false;
    double LearningRate = 0;
    double Momentum = 0;
    std::vector<TRange> InputRanges;
    std::vector<TRange> OutputRanges;
    // The name of the class each output stands for, when the network sorts
    // patterns into classes; empty otherwise.
    std::vector<std::string> ClassNames;
    // Networks saved before the targets followed the output function map
    // every output range onto [-0.9, 0.9], half of which a logistic unit
    // cannot reach; such a network keeps that scale, so it answers as it did.
    // A softmax layer always takes its targets as they are.
    bool SymmetricTargets = false;
    // Ranges set from data scale each input by its mean and standard
    // deviation, stored as the range mean - sd .. mean + sd, instead of by its
    // minimum and maximum; evaluation reads only the ranges either way.
    bool StandardizedInputs = false;
    // The raw columns the inputs come from, when some hold categories or
    // gaps; empty when each input is a column of numbers.
    TInputEncoding InputEncoding;

    // Where the output ranges map the targets for this network's last layer.
    TTargetInterval TargetInterval() const;
    // A classifier: named classes, or a softmax output layer.
    bool Classifies() const;

    bool HasTrainingBuffers() const;

    // The threads over which Evaluate spreads a wide layer; none, or a pool
    // that is gone, keeps it on the calling thread. Every pool gives the same
    // bits. Clones share the pool; the network does not keep it alive.
    void SetThreadPool(std::weak_ptr<TThreadPool> pool) { pool_ = std::move(pool); }
    const std::weak_ptr<TThreadPool>& ThreadPool() const { return pool_; }

private:
    void addedLayer();

    std::weak_ptr<TThreadPool> pool_;
};

// The pool an evaluation of net spreads over: the network's own, taken only
// when a layer is wide enough to spread, and held by the caller only while
// the layers are computed.
std::shared_ptr<TThreadPool> EvaluationPool(const TNeuroNet& net);
