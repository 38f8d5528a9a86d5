#include "engine/Network.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cfenv>
#include <cmath>

#include "engine/Errors.h"
#include "engine/ExtendedMath.h"
#include "engine/FixedBits.h"
#include "engine/Random.h"
#include "engine/Softmax.h"
#include "engine/ThreadPool.h"


namespace {

// The extended number nearest to 1e50; the double nearest to 1e50 lies above it.
constexpr Extended kGuardBound = 1e50L;

bool withinGuard(Extended v)
{
    return std::fabs(v) <= kGuardBound;  // false for a NaN, as the two comparisons are
}

[[noreturn, gnu::noinline, gnu::cold]] void throwOverflow()
{
    throw FloatingPointError::overflow();
}

// e^t, where a finite argument whose result does not fit the extended range
// is the overflow the hardware would have trapped.
[[gnu::always_inline]] inline Extended checkedExp(Extended t)
{
    Extended e = extended_math::Exp(t);
    if (std::isinf(e) && std::isfinite(t)) [[unlikely]]
        throwOverflow();
    return e;
}

// The activation functions by code; inlined into the layer's loop so that
// neighbouring neurons' exponentials overlap. Unknown codes are linear.
[[gnu::always_inline]] inline Extended activate(TActivation code, Extended x)
{
    switch (code) {
    case TActivation::Logistic:
        return 1.0L / (checkedExp(-x) + 1.0L);
    case TActivation::Tanh:
        return 2.0L / (checkedExp(-2.0L * x) + 1.0L) - 1.0L;
    case TActivation::Sine:
        // The x87 sine gives up at 2^63; the program answers 0 there.
        return std::fabs(x) >= 9223372036854775808.0L ? 0.0L : std::sin(x);
    case TActivation::SaturatingLinear:
        return x < 0 ? 0.0L : (x > 1 ? 1.0L : x);
    case TActivation::SymmetricSaturatingLinear:
        return x < -1 ? -1.0L : (x > 1 ? 1.0L : x);
    case TActivation::PositiveLinear:
        return x < 0 ? 0.0L : x;
    default:
        return x;
    }
}

// Back-propagation has no guard of its own; its overflows and invalid
// operations are read from the status flags once per call, which keeps the
// loops free of tests. Flags left over from earlier work are cleared first,
// only when set, since clearing costs far more than testing.
constexpr int kTrappedFlags = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;

}  // namespace

void ClearRaisedErrors()
{
    if (std::fetestexcept(kTrappedFlags))
        std::feclearexcept(kTrappedFlags);
}

bool ErrorsRaised()
{
    return std::fetestexcept(kTrappedFlags) != 0;
}

void ThrowRaisedErrors()
{
    int raised = std::fetestexcept(kTrappedFlags);
    if (!raised)
        return;
    std::feclearexcept(kTrappedFlags);
    if (raised & FE_INVALID)
        throw FloatingPointError::invalidOperation();
    if (raised & FE_DIVBYZERO)
        throw FloatingPointError::divisionByZero();
    throw FloatingPointError::overflow();
}

namespace {

int clampNetworkInputs(int n)
{
    return std::clamp(n, 1, kMaxInputs);
}

}  // namespace

TLayer::TLayer(int neuronCount, const TLayerParams& params, int inputCount)
    : Params(params)
{
    Resize(neuronCount, inputCount);
}

TLayer::TLayer(int neuronCount, const TLayerParams& params, int inputCount, TRandomGenerator& generator)
    : Params(params)
{
    Resize(neuronCount, inputCount, generator);
}

void TLayer::Resize(int neuronCount, int inputCount)
{
    setSize(neuronCount, inputCount);
    Initialize();
}

void TLayer::Resize(int neuronCount, int inputCount, TRandomGenerator& generator)
{
    setSize(neuronCount, inputCount);
    Initialize(generator);
}

void TLayer::setSize(int neuronCount, int inputCount)
{
    neuronCount_ = std::max(std::min(neuronCount, kMaxNeurons), 1);
    inputCount_ = std::max(std::min(inputCount, kMaxInputs), 1);
    Weights.assign(std::size_t(neuronCount_) * inputCount_, 0.0);
    Bias.assign(neuronCount_, 0.0);
    Outputs.assign(neuronCount_, 0.0);
    spreadOutputs_.assign(neuronCount_, 0.0);
}

void TLayer::Initialize()
{
    random_generator::SeedFromClock();
    Initialize(random_generator::Shared());
}

void TLayer::Initialize(TRandomGenerator& generator)
{
    auto draw = [&generator](double from, double to) {
        Extended r = generator.Draw();
        return static_cast<double>(static_cast<Extended>(from) + r * (static_cast<Extended>(to) - from));
    };
    for (int i = 0; i < neuronCount_; ++i) {
        Bias[i] = Params.BiasInit != 0 ? 0.0 : draw(Params.BiasFrom, Params.BiasTo);
        for (double& w : WeightRow(i))
            w = Params.WeightInit != 0 ? 0.0 : draw(Params.WeightFrom, Params.WeightTo);
    }
}

Extended TLayer::Activate(Extended x) const
{
    return activate(ActivationOf(Params), x);
}

Extended TLayer::Derivative(int i) const
{
    return ActivationDerivative(ActivationOf(Params), Outputs[i - 1]);
}

// The extended arithmetic's derivative table, always from the stored output
// as the published table gives it. Its sine derivative is the published
// sqrt(1 - y^2), which is |cos x| and so has the wrong sign wherever the sine
// falls; codes 1 and 2 keep it for their bits. The batch arithmetic's table
// (slope in training/BatchEngine.cpp) uses the true cos x instead.
Extended ActivationDerivative(TActivation activation, double output)
{
    const Extended y = output;
    switch (activation) {
    case TActivation::Logistic:
        return (1.0L - y) * y;
    case TActivation::Tanh:
        return (1.0L + y) * (1.0L - y);
    case TActivation::Sine: {
        Extended a = 1.0L - y * y;
        if (a < 0)
            throw FloatingPointError::invalidOperation();
        return std::sqrt(a);
    }
    case TActivation::SaturatingLinear:
        return y >= 0 && y <= 1 ? 1.0L : 0.0L;
    case TActivation::SymmetricSaturatingLinear:
        return y >= -1 && y <= 1 ? 1.0L : 0.0L;
    case TActivation::PositiveLinear:
        return y >= 0 ? 1.0L : 0.0L;
    default:
        // Softmax included: its loss is the cross-entropy, whose gradient by
        // the sums is the output minus the target, so the error passes as it is.
        return 1.0L;
    }
}

bool NormalizeSoftmax(double* values, int n)
{
    return softmax::Normalize<Extended>(values, values, n, [](Extended t) { return checkedExp(t); });
}

namespace {

// The guard, the activation and the guard again for one neuron; on failure
// the neuron's output keeps its previous value.
template <TActivation Code>
[[gnu::always_inline]] inline bool finishNeuron(Extended sum, double bias, double& output)
{
    if (!withinGuard(sum))
        return false;
    Extended y = activate(Code, sum + static_cast<Extended>(bias));
    if (!withinGuard(y))
        return false;
    output = static_cast<double>(y);
    return true;
}

// The exponential argument of the sigmoid codes for a neuron's input x.
template <TActivation Code>
Extended sigmoidArgument(Extended x)
{
    return Code == TActivation::Logistic ? -x : -2.0L * x;
}

template <TActivation Code>
Extended sigmoidFromExp(Extended e)
{
    return Code == TActivation::Logistic ? 1.0L / (e + 1.0L) : 2.0L / (e + 1.0L) - 1.0L;
}

// The sums of four neurons whose weight rows lie stride apart, each product
// rounded to extended precision and added in increasing input order, as
// the one-neuron-at-a-time loop adds them. Compiled from C++, the x87 code
// copies x[j] on the register stack for each product, which costs the adder
// and multiplier as much as the products do; here each weight is loaded
// beside the one x[j] and multiplied by it, the same roundings of the same
// operands.
void sumFourNeurons(const double* w0, std::size_t stride, const double* x, int inputs, Extended sums[4])
{
#if defined(__x86_64__)
    const double* w1 = w0 + stride;
    const double* w2 = w1 + stride;
    const double* w3 = w2 + stride;
    const long bytes = long(inputs) * long(sizeof(double));
    sums[0] = sums[1] = sums[2] = sums[3] = 0;
    if (inputs <= 0)
        return;
    asm volatile(
        "fldz\n\t"
        "fldz\n\t"
        "fldz\n\t"
        "fldz\n\t"
        "xorq %%rax, %%rax\n"
        "1:\n\t"
        "fldl (%[x],%%rax)\n\t"
        "fldl (%[w0],%%rax)\n\t"
        "fmul %%st(1), %%st\n\t"
        "faddp %%st, %%st(5)\n\t"
        "fldl (%[w1],%%rax)\n\t"
        "fmul %%st(1), %%st\n\t"
        "faddp %%st, %%st(4)\n\t"
        "fldl (%[w2],%%rax)\n\t"
        "fmul %%st(1), %%st\n\t"
        "faddp %%st, %%st(3)\n\t"
        "fmull (%[w3],%%rax)\n\t"
        "faddp %%st, %%st(1)\n\t"
        "addq $8, %%rax\n\t"
        "cmpq %%rax, %[bytes]\n\t"
        "jne 1b\n\t"
        "fstpt 48(%[sums])\n\t"
        "fstpt 32(%[sums])\n\t"
        "fstpt 16(%[sums])\n\t"
        "fstpt (%[sums])\n\t"
        :
        : [x] "r"(x), [w0] "r"(w0), [w1] "r"(w1), [w2] "r"(w2), [w3] "r"(w3), [bytes] "r"(bytes), [sums] "r"(sums)
        : "rax", "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
#else
    Extended s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int j = 0; j < inputs; ++j) {
        const Extended xj = x[j];
        s0 += w0[j] * xj;
        s1 += w0[stride + j] * xj;
        s2 += w0[2 * stride + j] * xj;
        s3 += w0[3 * stride + j] * xj;
    }
    sums[0] = s0;
    sums[1] = s1;
    sums[2] = s2;
    sums[3] = s3;
#endif
}

// Calls finish(i, sum) for the neurons first .. last-1 in order until it
// returns false. Four neurons' sums advance together, which keeps the x87
// adder busy; each neuron still adds its products in increasing input order,
// so every sum is exactly the one-neuron-at-a-time result.
template <class Finish>
[[gnu::always_inline]] inline bool forEachSum(const double* weights, int first, int last, int inputs, const double* x, Finish&& finish)
{
    const std::size_t stride = inputs;
    int i = first;
    for (; i + 4 <= last; i += 4) {
        Extended sums[4];
        sumFourNeurons(weights + i * stride, stride, x, inputs, sums);
        if (!finish(i, sums[0]) || !finish(i + 1, sums[1]) || !finish(i + 2, sums[2]) || !finish(i + 3, sums[3]))
            return false;
    }
    for (; i < last; ++i) {
        const double* w = weights + i * stride;
        Extended s = 0;
        for (int j = 0; j < inputs; ++j)
            s += w[j] * static_cast<Extended>(x[j]);
        if (!finish(i, s))
            return false;
    }
    return true;
}

// A sigmoid layer in blocks of neurons: first all the block's sums, then all
// its exponentials side by side, then the guards, the overflow test and the
// outputs neuron by neuron. The sums and exponentials have no effect of their
// own, so this gives exactly the one-at-a-time outcome, including which
// outputs are written before a guard fails.
template <TActivation Code>
bool computeSigmoidLayer(const double* weights, const double* bias, double* outputs, int neurons, int inputs, const double* x)
{
    constexpr int kBlock = 32;
    extended_math::ExpBlock<kBlock> block;
    for (int first = 0; first < neurons; first += kBlock) {
        const int count = std::min(kBlock, neurons - first);
        std::uint64_t unguarded = 0;
        forEachSum(weights, first, first + count, inputs, x, [&](int i, Extended sum) {
            const int q = i - first;
            unguarded |= std::uint64_t(!withinGuard(sum)) << q;
            block.set(q, sigmoidArgument<Code>(sum + static_cast<Extended>(bias[i])));
            return true;
        });
        block.compute(count);
        for (int q = 0; q < count; ++q) {
            if (unguarded >> q & 1)
                return false;
            Extended e;
            if (block.isFast(q)) [[likely]] {
                e = block.fastValue(q);
            } else {
                e = checkedExp(block.argument(q));  // the library's path, with its overflow test
            }
            // e lies in [0, inf] or is a NaN, so y lies in [-1, 1] or is a NaN:
            // the guard on y is the NaN test.
            const Extended y = sigmoidFromExp<Code>(e);
            if (std::isnan(y))
                return false;
            outputs[first + q] = static_cast<double>(y);
        }
    }
    return true;
}

// One layer's outputs with the activation fixed at compile time; neurons are
// finished in order.
template <TActivation Code>
bool computeLayer(const double* weights, const double* bias, double* outputs, int neurons, int inputs, const double* x)
{
    if constexpr (Code == TActivation::Logistic || Code == TActivation::Tanh)
        return computeSigmoidLayer<Code>(weights, bias, outputs, neurons, inputs, x);
    return forEachSum(weights, 0, neurons, inputs, x,
                      [&](int i, Extended sum) { return finishNeuron<Code>(sum, bias[i], outputs[i]); });
}

}  // namespace

bool ComputeNeurons(const TLayer& layer, const double* source, double* outputs, int first, int last)
{
    const std::size_t inputs = layer.InputCount();
    auto compute = [&](auto kernel) {
        return kernel(layer.Weights.data() + first * inputs, layer.Bias.data() + first, outputs + first, last - first,
                      int(inputs), source);
    };
    switch (ActivationOf(layer.Params)) {
    case TActivation::Logistic: return compute(computeLayer<TActivation::Logistic>);
    case TActivation::Tanh: return compute(computeLayer<TActivation::Tanh>);
    case TActivation::Sine: return compute(computeLayer<TActivation::Sine>);
    case TActivation::SaturatingLinear: return compute(computeLayer<TActivation::SaturatingLinear>);
    case TActivation::SymmetricSaturatingLinear: return compute(computeLayer<TActivation::SymmetricSaturatingLinear>);
    case TActivation::PositiveLinear: return compute(computeLayer<TActivation::PositiveLinear>);
    case TActivation::Softmax:
        // A share of the neurons gives their sums; the layer's outputs need all of them.
        return compute(computeLayer<TActivation::Linear>)
               && (first != 0 || last != layer.NeuronCount() || NormalizeSoftmax(outputs, last));
    default: return compute(computeLayer<TActivation::Linear>);
    }
}

bool TLayer::Compute(const double* source, TThreadPool* pool)
{
    return ComputeLayer(*this, source, Outputs.data(), spreadOutputs_.data(), pool);
}

namespace {

// Each thread computes a share of the neurons into scratch; only when all
// have succeeded do the outputs change. A guard that trips or an error raised
// anywhere sends the layer through the one-thread code, which then leaves
// exactly the outputs, and raises exactly the error, that it always does.
bool computeSpread(const TLayer& layer, const double* source, double* outputs, double* scratch, TThreadPool& pool)
{
    const int neurons = layer.NeuronCount();
    // Shares of whole groups of four neurons, which the kernels sum side by side.
    const int groups = (neurons + 3) / 4;
    const int tasks = std::min(pool.Threads(), groups);
    std::atomic<bool> tripped{false};
    pool.Run(tasks, [&](int t) {
        const int first = std::min(neurons, 4 * (groups * t / tasks));
        const int last = std::min(neurons, 4 * (groups * (t + 1) / tasks));
        try {
            if (!ComputeNeurons(layer, source, scratch, first, last))
                tripped.store(true, std::memory_order_relaxed);
        } catch (...) {
            tripped.store(true, std::memory_order_relaxed);
        }
    });
    if (tripped.load(std::memory_order_relaxed)) {
        pool.CountFallback();
        return ComputeNeurons(layer, source, outputs, 0, neurons);
    }
    // One task took the whole layer, and ComputeNeurons normalised it then.
    if (ActivationOf(layer.Params) == TActivation::Softmax && tasks > 1 && !NormalizeSoftmax(scratch, neurons))
        return ComputeNeurons(layer, source, outputs, 0, neurons);
    std::copy(scratch, scratch + neurons, outputs);
    return true;
}

}  // namespace

bool ComputeLayer(const TLayer& layer, const double* source, double* outputs, double* spreadScratch, TThreadPool* pool)
{
    if (pool && pool->Threads() > 1 && long(layer.NeuronCount()) * layer.InputCount() >= kSpreadLayerWeights)
        return computeSpread(layer, source, outputs, spreadScratch, *pool);
    return ComputeNeurons(layer, source, outputs, 0, layer.NeuronCount());
}

bool TLayer::HasTrainingBuffers() const
{
    return Deltas.size() == std::size_t(neuronCount_) && BiasCorrections.size() == std::size_t(neuronCount_)
        && WeightCorrections.size() == Weights.size();
}

TNeuroNet::TNeuroNet(int inputCount)
{
    int n = clampNetworkInputs(inputCount);
    Inputs.assign(n, 0.0);
    Outputs.assign(n, 0.0);
}

std::unique_ptr<TNeuroNet> TNeuroNet::Clone() const
{
    auto copy = std::make_unique<TNeuroNet>(1);
    copy->Inputs = Inputs;
    copy->Outputs = Outputs;
    for (const auto& layer : Layers)
        copy->Layers.push_back(std::make_unique<TLayer>(*layer));
    copy->Evaluated = Evaluated;
    copy->LearningRate = LearningRate;
    copy->Momentum = Momentum;
    copy->InputRanges = InputRanges;
    copy->OutputRanges = OutputRanges;
    copy->ClassNames = ClassNames;
    copy->SymmetricTargets = SymmetricTargets;
    copy->StandardizedInputs = StandardizedInputs;
    copy->InputEncoding = InputEncoding;
    copy->pool_ = pool_;
    return copy;
}

bool IsOneSided(TActivation activation)
{
    return activation == TActivation::Logistic || activation == TActivation::SaturatingLinear
        || activation == TActivation::PositiveLinear || activation == TActivation::Softmax;
}

TTargetInterval TNeuroNet::TargetInterval() const
{
    if (Layers.empty())
        return {};
    if (ActivationOf(Layers.back()->Params) == TActivation::Softmax)
        return {0.0L, 1.0L};
    if (SymmetricTargets)
        return {};
    switch (ActivationOf(Layers.back()->Params)) {
    case TActivation::Logistic:
    case TActivation::SaturatingLinear:
    case TActivation::PositiveLinear: return {0.05L, 0.95L};
    default: return {};
    }
}

bool TNeuroNet::Classifies() const
{
    return !ClassNames.empty() || (!Layers.empty() && ActivationOf(Layers.back()->Params) == TActivation::Softmax);
}

void TNeuroNet::SetInputCount(int count)
{
    int n = clampNetworkInputs(count);
    if (n == InputCount())
        return;
    Inputs.assign(n, 0.0);
    // Columns that no longer give the inputs the network has are no way to make them.
    InputEncoding = {};
    if (!Layers.empty()) {
        Layers.front()->Resize(Layers.front()->NeuronCount(), n);
    } else if (OutputCount() != n) {
        Outputs.assign(n, 0.0);
    }
    Evaluated = false;
}

void TNeuroNet::AddLayer(int neuronCount, const TLayerParams& params)
{
    if (LayerCount() >= kMaxLayers)
        return;
    Layers.push_back(std::make_unique<TLayer>(neuronCount, params, OutputCount()));
    addedLayer();
}

void TNeuroNet::AddLayer(int neuronCount, const TLayerParams& params, TRandomGenerator& generator)
{
    if (LayerCount() >= kMaxLayers)
        return;
    Layers.push_back(std::make_unique<TLayer>(neuronCount, params, OutputCount(), generator));
    addedLayer();
}

void TNeuroNet::addedLayer()
{
    // The layer clamps its own size; the outputs follow the layer, so that they
    // always match what the last layer computes, and classes name outputs.
    Outputs.assign(Layers.back()->NeuronCount(), 0.0);
    ClassNames.clear();
    Evaluated = false;
}

void TNeuroNet::SetLayerSize(int index, int neuronCount)
{
    if (neuronCount < 1 || neuronCount > kMaxNeurons || index < 1 || index > LayerCount())
        return;
    TLayer& layer = Layer(index);
    layer.Resize(neuronCount, layer.InputCount());
    if (index < LayerCount()) {
        TLayer& next = Layer(index + 1);
        next.Resize(next.NeuronCount(), neuronCount);
    } else {
        Outputs.assign(neuronCount, 0.0);
        if (ClassNames.size() != std::size_t(neuronCount))
            ClassNames.clear();
    }
    Evaluated = false;
}

void TNeuroNet::Randomize()
{
    for (auto& layer : Layers)
        layer->Initialize();
    Evaluated = false;
}

void TNeuroNet::Randomize(TRandomGenerator& generator)
{
    for (auto& layer : Layers)
        layer->Initialize(generator);
    Evaluated = false;
}

double TNeuroNet::MaxAbsWeight() const
{
    double largest = 0;
    for (const auto& layer : Layers)
        for (double w : layer->Weights)
            largest = std::max(largest, std::fabs(w));
    return largest == 0 ? 1.0 : largest;
}

void TNeuroNet::ResetRanges(int inputPairs, int outputPairs)
{
    InputRanges.assign(std::max(inputPairs, 0), TRange{});
    OutputRanges.assign(std::max(outputPairs, 0), TRange{});
}

void TNeuroNet::SetInput(int index, double value)
{
    if (index < 1 || index > InputCount())
        throw AssertionError("Neuran", 434);
    Inputs[index - 1] = ScaledInput(index, value);
    Evaluated = false;
}

double TNeuroNet::ScaledInput(int index, double value) const
{
    if (InputRanges.size() != Inputs.size() || !InputRanges[index - 1].active())
        return value;
    const TRange& range = InputRanges[index - 1];
    Extended scaled = ((static_cast<Extended>(value) - range.Min) * 2) / (static_cast<Extended>(range.Max) - range.Min) + (-1.0L);
    return NarrowToDouble(scaled);
}

double TNeuroNet::ScaledOutput(int index, double y) const
{
    if (OutputRanges.size() != Outputs.size() || !OutputRanges[index - 1].active())
        return y;
    const TRange& range = OutputRanges[index - 1];
    const TTargetInterval interval = TargetInterval();
    Extended mapped = ((static_cast<Extended>(range.Max) - range.Min) * (y - interval.Low)) / (interval.High - interval.Low) + range.Min;
    return NarrowToDouble(mapped);
}

double TNeuroNet::InputValue(int index) const
{
    if (index < 1 || index > InputCount())
        throw AssertionError("Neuran", 434);
    const double stored = Inputs[index - 1];
    if (InputRanges.size() != Inputs.size() || !InputRanges[index - 1].active())
        return stored;
    const TRange& range = InputRanges[index - 1];
    // The inverse of SetInput's scaling, in the same precision.
    const Extended value = (static_cast<Extended>(stored) + 1.0L) * (static_cast<Extended>(range.Max) - range.Min) / 2
                           + range.Min;
    return NarrowToDouble(value);
}

void TNeuroNet::SetInputs(int count, const double* vector)
{
    if (count != InputCount())
        throw AssertionError("Neuran", 412);
    for (int i = 1; i <= count; ++i) {
        double value = vector ? vector[i - 1] : static_cast<double>(random_generator::Draw());
        SetInput(i, value);
    }
}

bool EvaluateLayers(const TNeuroNet& net, const double* inputs, double* const* layerOutputs,
                    double* const* spreadScratch, double* outputs, TThreadPool* pool)
{
    if (net.Layers.empty()) {
        std::copy(inputs, inputs + std::min(net.InputCount(), net.OutputCount()), outputs);
        return true;
    }
    const double* source = inputs;
    for (std::size_t k = 0; k < net.Layers.size(); ++k) {
        if (!ComputeLayer(*net.Layers[k], source, layerOutputs[k], spreadScratch[k], pool))
            return false;
        source = layerOutputs[k];
    }
    for (int j = 0; j < net.OutputCount(); ++j)
        outputs[j] = net.ScaledOutput(j + 1, source[j]);
    return true;
}

std::shared_ptr<TThreadPool> EvaluationPool(const TNeuroNet& net)
{
    const bool wide = std::any_of(net.Layers.begin(), net.Layers.end(), [](const auto& layer) {
        return long(layer->NeuronCount()) * layer->InputCount() >= kSpreadLayerWeights;
    });
    return wide ? net.ThreadPool().lock() : nullptr;
}

// The network's own buffers are the workspace the published interface
// evaluates into.
bool TNeuroNet::Evaluate()
{
    if (Evaluated)
        return true;
    if (Layers.empty()) {
        Outputs = Inputs;
        Evaluated = true;
        return true;
    }
    // Only the first LayerCount() entries are read; leaving the rest
    // unfilled keeps a small network's evaluation as quick as it was.
    std::array<double*, kMaxLayers> layerOutputs, spreadScratch;
    for (std::size_t k = 0; k < Layers.size(); ++k) {
        layerOutputs[k] = Layers[k]->Outputs.data();
        spreadScratch[k] = Layers[k]->SpreadScratch();
    }
    const std::shared_ptr<TThreadPool> pool = EvaluationPool(*this);
    if (!EvaluateLayers(*this, Inputs.data(), layerOutputs.data(), spreadScratch.data(), Outputs.data(), pool.get()))
        return false;
    Evaluated = true;
    return true;
}

bool TNeuroNet::BeginTraining()
{
    for (auto& layer : Layers) {
        layer->Deltas.assign(layer->NeuronCount(), 0.0);
        layer->BiasCorrections.assign(layer->NeuronCount(), 0.0);
        layer->WeightCorrections.assign(layer->Weights.size(), 0.0);
    }
    ResetRanges(InputCount(), OutputCount());
    return true;
}

void TNeuroNet::EndTraining()
{
    for (auto& layer : Layers) {
        std::vector<double>().swap(layer->Deltas);
        std::vector<double>().swap(layer->BiasCorrections);
        std::vector<double>().swap(layer->WeightCorrections);
    }
}

bool TNeuroNet::HasTrainingBuffers() const
{
    return std::all_of(Layers.begin(), Layers.end(), [](const auto& layer) { return layer->HasTrainingBuffers(); });
}

namespace {

// Sums of a block of inputs j of the next layer, each d_j rounded to a double
// after every addition as the step defines it. The block's sums are
// independent, so they advance together along each contiguous weight row.
template <int Block>
void deltaSums(const TLayer& next, const double* nextDeltas, int j0, double* d)
{
    for (int q = 0; q < Block; ++q)
        d[q] = 0;
    const std::size_t stride = next.InputCount();
    for (int i = 0; i < next.NeuronCount(); ++i) {
        const Extended delta = nextDeltas[i];
        const double* w = next.Weights.data() + i * stride + j0;
        for (int q = 0; q < Block; ++q)
            d[q] = static_cast<double>(d[q] + delta * static_cast<Extended>(w[q]));
    }
}

}  // namespace

void OutputDeltas(const TLayer& layer, const double* outputs, double* deltas)
{
    const TActivation activation = ActivationOf(layer.Params);
    for (int i = 0; i < layer.NeuronCount(); ++i)
        deltas[i] = static_cast<double>(ActivationDerivative(activation, outputs[i]) * static_cast<Extended>(deltas[i]));
}

void HiddenDeltas(const TLayer& layer, const double* outputs, double* deltas, const TLayer& next, const double* nextDeltas)
{
    constexpr int kBlock = 8;
    double d[kBlock];
    const int n = layer.NeuronCount();
    const TActivation activation = ActivationOf(layer.Params);
    int j = 0;
    for (; j + kBlock <= n; j += kBlock) {
        deltaSums<kBlock>(next, nextDeltas, j, d);
        for (int q = 0; q < kBlock; ++q)
            deltas[j + q] = static_cast<double>(ActivationDerivative(activation, outputs[j + q]) * static_cast<Extended>(d[q]));
    }
    for (; j < n; ++j) {
        deltaSums<1>(next, nextDeltas, j, d);
        deltas[j] = static_cast<double>(ActivationDerivative(activation, outputs[j]) * static_cast<Extended>(d[0]));
    }
}

void AddCorrectionRows(double* weightCorrections, double* biasCorrections, int count, int inputs, Extended rate,
                       const double* deltas, const double* a, const double* previousDeltas, Extended momentum)
{
    for (int i = 0; i < count; ++i) {
        const Extended step = rate * static_cast<Extended>(deltas[i]);
        biasCorrections[i] = static_cast<double>(step + static_cast<Extended>(biasCorrections[i]));
        double* corrections = weightCorrections + std::size_t(i) * inputs;
        if (!previousDeltas) {
            for (int j = 0; j < inputs; ++j)
                corrections[j] = static_cast<double>(step * static_cast<Extended>(a[j]) + static_cast<Extended>(corrections[j]));
        } else {
            for (int j = 0; j < inputs; ++j) {
                Extended input = momentum * static_cast<Extended>(previousDeltas[j]) + static_cast<Extended>(a[j]);
                corrections[j] = static_cast<double>(step * input + static_cast<Extended>(corrections[j]));
            }
        }
    }
}

void AddCorrections(TLayer& layer, int first, int last, Extended rate, const double* deltas, const double* a,
                    const double* previousDeltas, Extended momentum)
{
    const std::size_t inputs = std::size_t(layer.InputCount());
    AddCorrectionRows(layer.WeightCorrections.data() + std::size_t(first) * inputs, layer.BiasCorrections.data() + first,
                      last - first, int(inputs), rate, deltas + first, a, previousDeltas, momentum);
}

void TNeuroNet::BackPropagate(TAlgorithm algorithm)
{
    if ((algorithm != TAlgorithm::ErrorBackPropagation && algorithm != TAlgorithm::FastBackPropagation) || Layers.empty() || !HasTrainingBuffers())
        return;
    ClearRaisedErrors();
    const int L = LayerCount();

    TLayer& out = Layer(L);
    OutputDeltas(out, out.Outputs.data(), out.Deltas.data());
    for (int k = L - 1; k >= 1; --k) {
        TLayer& layer = Layer(k);
        HiddenDeltas(layer, layer.Outputs.data(), layer.Deltas.data(), Layer(k + 1), Layer(k + 1).Deltas.data());
    }

    const Extended rate = LearningRate;
    const Extended momentum = Momentum;
    for (int k = L; k >= 1; --k) {
        TLayer& layer = Layer(k);
        const TLayer* previous = k > 1 ? &Layer(k - 1) : nullptr;
        const double* a = previous ? previous->Outputs.data() : Inputs.data();
        const double* previousDeltas = previous && algorithm == TAlgorithm::FastBackPropagation ? previous->Deltas.data() : nullptr;
        AddCorrections(layer, 0, layer.NeuronCount(), rate, layer.Deltas.data(), a, previousDeltas, momentum);
    }
    ThrowRaisedErrors();
}

void TNeuroNet::ApplyCorrections()
{
    if (!HasTrainingBuffers())
        return;
    ClearRaisedErrors();
    for (auto& layer : Layers) {
        for (int i = 0; i < layer->NeuronCount(); ++i) {
            layer->Bias[i] = static_cast<double>(static_cast<Extended>(layer->Bias[i]) + layer->BiasCorrections[i]);
            layer->BiasCorrections[i] = 0;
        }
        for (std::size_t n = 0; n < layer->Weights.size(); ++n) {
            layer->Weights[n] = static_cast<double>(static_cast<Extended>(layer->Weights[n]) + layer->WeightCorrections[n]);
            layer->WeightCorrections[n] = 0;
        }
    }
    ThrowRaisedErrors();
}
