#include "training/Levenberg.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include <Eigen/Dense>

#include "data/NumberText.h"
#include "engine/ThreadPool.h"
#include "training/Cholesky.h"
#include "training/FitMeasures.h"
#include "training/ThreadedEpoch.h"
#include "training/WeightBound.h"

namespace {

long parameterCount(const TNeuroNet& net)
{
    long count = 0;
    for (const auto& layer : net.Layers)
        count += long(layer->Weights.size() + layer->Bias.size());
    return count;
}

// Calls visit(parameter, correction) for every weight and bias in the order
// of the Jacobian's columns: weights then biases, layer by layer.
template <class Net, class Visit>
void forEachParameter(Net& net, Visit&& visit)
{
    for (auto& layer : net.Layers) {
        for (std::size_t w = 0; w < layer->Weights.size(); ++w)
            visit(layer->Weights[w], layer->WeightCorrections[w]);
        for (std::size_t b = 0; b < layer->Bias.size(); ++b)
            visit(layer->Bias[b], layer->BiasCorrections[b]);
    }
}

// Jacobian columns added to the normal equations at a time.
constexpr int kBlockColumns = 64;

// Doubles in a cache line: rows of the Jacobian and each thread's work space
// start on one, so that threads writing side by side never share a line.
constexpr std::size_t kLine = 8;

std::size_t wholeLines(std::size_t doubles)
{
    return (doubles + kLine - 1) / kLine * kLine;
}

// The first double of storage that starts a cache line.
double* lineStart(std::vector<double>& storage)
{
    const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    return storage.data() + (kLine - address / sizeof(double) % kLine) % kLine;
}

// A share of a block's work below this many multiply-adds stays on one
// thread: handing it out costs a few microseconds.
constexpr double kSpreadWork = 5e4;

int tasksFor(double work)
{
    return std::max(1, std::min(ThreadCount(), int(work / kSpreadWork)));
}

// The first row of share t of tasks of a lower triangle of n rows, row r
// holding r + 1 elements: shares of equal area.
long triangleShare(long n, int t, int tasks)
{
    return std::lround(double(n) * std::sqrt(double(t) / tasks));
}

}  // namespace

struct TLevenbergState::Equations {
    using Matrix = Eigen::Matrix<long double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    using Vector = Eigen::Matrix<long double, Eigen::Dynamic, 1>;

    explicit Equations(long parameters)
        : normal(Matrix::Zero(parameters, parameters)),
          gradient(Vector::Zero(parameters)),
          factor(parameters, parameters),
          delta(Vector::Zero(parameters))
    {
    }

    Matrix normal;    // J^T J, lower triangle
    Vector gradient;  // J^T e
    Matrix factor;    // of the damped normal equations
    Vector delta;
};

TLevenbergState::~TLevenbergState() = default;

std::string LevenbergRefusal(const TNeuroNet& net, int patterns)
{
    const long w = parameterCount(net);
    if (w > kLevenbergMaxParameters)
        return "Levenberg-Marquardt solves one equation per weight and bias: this network has " + std::to_string(w)
               + ", more than the " + std::to_string(kLevenbergMaxParameters)
               + " it can handle in memory and time. Choose Resilient Back Propagation.";
    const double work = double(patterns) * net.OutputCount() * double(w) * double(w);
    if (work > kLevenbergMaxWork)
        return "Levenberg-Marquardt would need about " + FormatGeneral(work)
               + " multiplications per epoch for this network and dataset (" + std::to_string(patterns)
               + " patterns, " + std::to_string(w)
               + " weights and biases), too slow to be useful. Choose Resilient Back Propagation.";
    return {};
}

TLevenbergState::TLevenbergState(const TNeuroNet& net, int patterns, const TLevenbergSettings& settings)
    : settings_(settings),
      damping_(settings.InitialDamping),
      parameters_(parameterCount(net)),
      outputs_(std::max(net.OutputCount(), 1)),
      blockPatterns_(std::max(1, kBlockColumns / outputs_))
{
    if (const std::string refusal = LevenbergRefusal(net, patterns); !refusal.empty())
        throw std::runtime_error(refusal);
    if (!(settings.InitialDamping > 0) || !(settings.DampingIncrease > 1) || !(settings.DampingDecrease > 0)
        || !(settings.DampingDecrease < 1))
        throw std::runtime_error("Levenberg-Marquardt needs an initial damping above 0, an increase factor above 1 "
                                 "and a decrease factor between 0 and 1");
    equations_ = std::make_unique<Equations>(parameters_);
    const std::size_t columns = std::size_t(blockPatterns_) * std::size_t(outputs_);
    stride_ = wholeLines(columns);
    jacobianStorage_.resize(std::size_t(parameters_) * stride_ + kLine);
    jacobian_ = lineStart(jacobianStorage_);
    errors_.resize(columns);
    saved_.resize(std::size_t(parameters_));
}

void TLevenbergState::BeginEpoch()
{
    equations_->normal.setZero();
    equations_->gradient.setZero();
    columns_ = 0;
}

// Adds the block's columns to the normal equations and the gradient, spread
// over threads by rows of the lower triangle. Each element takes the sum
// of its products over the block in column order, so the threads' shares do
// not change a bit of it.
void TLevenbergState::sumBlock()
{
    if (columns_ == 0)
        return;
    const long n = parameters_;
    const int tasks = tasksFor(0.5 * double(n) * double(n) * columns_);
    if (tasks > 1)
        CountSpread();
    EnginePool().Run(tasks, [&](int t) { sumRows(triangleShare(n, t, tasks), triangleShare(n, t + 1, tasks)); });
    columns_ = 0;
}

void TLevenbergState::sumRows(long first, long last)
{
    const int columns = columns_;
    auto row = [&](long n) { return jacobian_ + std::size_t(n) * stride_; };
    for (long i = first; i < last; ++i) {
        const double* a = row(i);
        long double* normal = &equations_->normal(i, 0);
        // Two sums side by side keep the x87 adder busy; each still adds its
        // products in column order.
        long j = 0;
        for (; j + 2 <= i + 1; j += 2) {
            const double* b0 = row(j);
            const double* b1 = row(j + 1);
            long double s0 = 0, s1 = 0;
            for (int c = 0; c < columns; ++c) {
                const long double x = a[c];
                s0 += x * b0[c];
                s1 += x * b1[c];
            }
            normal[j] += s0;
            normal[j + 1] += s1;
        }
        for (; j <= i; ++j) {
            const double* b = row(j);
            long double s = 0;
            for (int c = 0; c < columns; ++c)
                s += static_cast<long double>(a[c]) * b[c];
            normal[j] += s;
        }
        long double g = equations_->gradient(i);
        for (int c = 0; c < columns; ++c)
            g += static_cast<long double>(a[c]) * errors_[std::size_t(c)];
        equations_->gradient(i) = g;
    }
}

void TLevenbergState::AddPattern(TNeuroNet& net)
{
    std::vector<double>& deltas = net.LastLayer().Deltas;
    std::vector<long double> errors(deltas.begin(), deltas.end());
    for (std::size_t q = 0; q < errors.size(); ++q) {
        // The output's unit error back-propagated gives the derivatives of
        // that output with respect to every weight and bias; the error's own
        // derivatives are their negatives, which the step's sign takes care of.
        std::fill(deltas.begin(), deltas.end(), 0.0);
        deltas[q] = 1;
        net.BackPropagate(TAlgorithm::ErrorBackPropagation);
        std::size_t n = 0;
        forEachParameter(net, [&](double&, double& correction) {
            jacobian_[n++ * stride_ + std::size_t(columns_)] = correction;
            correction = 0;
        });
        errors_[std::size_t(columns_++)] = errors[q];
    }
    if (std::size_t(columns_) == errors_.size())
        sumBlock();
}

namespace {

// The Jacobian column of one output of one pattern, as BackPropagate(TAlgorithm::ErrorBackPropagation)
// leaves it in the corrections from zero with a rate of 1: the output's unit
// error back-propagated through the pattern's outputs into deltas, then each
// weight's delta times its input and each bias's delta.
void jacobianColumn(const TNeuroNet& net, const TThreadedEpoch& epoch, int slot, int output, double* deltas,
                    double* column, std::size_t stride)
{
    const int L = net.LayerCount();
    std::array<double*, kMaxLayers + 1> layerDeltas{};
    for (int k = 1; k <= L; ++k) {
        layerDeltas[std::size_t(k)] = deltas;
        deltas += net.Layer(k).NeuronCount();
    }
    double* last = layerDeltas[std::size_t(L)];
    std::fill_n(last, net.OutputCount(), 0.0);
    last[output] = 1;
    OutputDeltas(net.Layer(L), epoch.Values(slot, L), last);
    for (int k = L - 1; k >= 1; --k)
        HiddenDeltas(net.Layer(k), epoch.Values(slot, k), layerDeltas[std::size_t(k)], net.Layer(k + 1),
                     layerDeltas[std::size_t(k + 1)]);
    const Extended zero = 0;
    for (int k = 1; k <= L; ++k) {
        const TLayer& layer = net.Layer(k);
        const double* a = epoch.Values(slot, k - 1);
        const double* d = layerDeltas[std::size_t(k)];
        const int inputs = layer.InputCount();
        for (int i = 0; i < layer.NeuronCount(); ++i) {
            const Extended step = 1.0L * static_cast<Extended>(d[i]);
            for (int j = 0; j < inputs; ++j) {
                *column = static_cast<double>(step * static_cast<Extended>(a[j]) + zero);
                column += stride;
            }
        }
        for (int i = 0; i < layer.NeuronCount(); ++i) {
            *column = static_cast<double>(1.0L * static_cast<Extended>(d[i]) + zero);
            column += stride;
        }
    }
}

}  // namespace

bool TLevenbergState::AddBlock(const TNeuroNet& net, const TThreadedEpoch& epoch, int count)
{
    if (columns_ != 0 || std::size_t(count) * std::size_t(outputs_) > errors_.size() || net.OutputCount() != outputs_)
        return false;
    std::size_t neurons = 0;
    for (const auto& layer : net.Layers)
        neurons += std::size_t(layer->NeuronCount());
    const std::size_t space = wholeLines(neurons);
    const int columns = count * outputs_;
    // Shares of whole cache lines of each Jacobian row, which the threads write.
    const int lines = int(wholeLines(std::size_t(columns)) / kLine);
    const int tasks = std::min(lines, tasksFor(2.0 * double(parameters_) * columns));
    deltasStorage_.resize(std::size_t(tasks) * space + kLine);
    double* deltas = lineStart(deltasStorage_);
    std::atomic<bool> failed{false};
    if (tasks > 1)
        CountSpread();
    EnginePool().Run(tasks, [&](int t) {
        const int line = int(kLine);
        const int first = std::min(columns, line * int(long(lines) * t / tasks));
        const int last = std::min(columns, line * int(long(lines) * (t + 1) / tasks));
        try {
            ClearRaisedErrors();
            for (int c = first; c < last; ++c)
                jacobianColumn(net, epoch, c / outputs_, c % outputs_, deltas + std::size_t(t) * space, jacobian_ + c,
                               stride_);
            if (ErrorsRaised())
                failed.store(true, std::memory_order_relaxed);
        } catch (...) {
            failed.store(true, std::memory_order_relaxed);
        }
    });
    if (failed.load(std::memory_order_relaxed))
        return false;
    for (int slot = 0; slot < count; ++slot)
        for (int q = 0; q < outputs_; ++q)
            errors_[std::size_t(slot * outputs_ + q)] = epoch.Errors(slot)[q];
    columns_ = columns;
    sumBlock();
    return true;
}

void TLevenbergState::setWeights(TNeuroNet& net) const
{
    long n = 0;
    forEachParameter(net, [&](double& parameter, double&) {
        parameter = BoundWeight(double(static_cast<long double>(saved_[std::size_t(n)]) + equations_->delta(n)));
        ++n;
    });
}

void TLevenbergState::restoreWeights(TNeuroNet& net) const
{
    std::size_t n = 0;
    forEachParameter(net, [&](double& parameter, double&) { parameter = saved_[n++]; });
}

namespace {

// The error of a trial step's weights. A step so long that its outputs or
// errors overflow is as rejected as one that raises the error.
Extended trialError(TNeuroNet& net, const TDatasetRows& rows)
{
    try {
        return InternalSquaredError(net, rows);
    } catch (const std::runtime_error&) {
        return std::numeric_limits<Extended>::infinity();
    }
}

}  // namespace

bool TLevenbergState::Step(TNeuroNet& net, const TDatasetRows& rows, Extended error)
{
    sumBlock();
    std::size_t n = 0;
    forEachParameter(net, [&](double& parameter, double&) { saved_[n++] = parameter; });
    Equations& e = *equations_;
    while (true) {
        e.factor = e.normal;
        e.factor.diagonal().array() += static_cast<long double>(damping_);
        if (CholeskyFactor(e.factor.data(), parameters_)) {
            e.delta = e.gradient;
            e.factor.triangularView<Eigen::Lower>().solveInPlace(e.delta);
            e.factor.triangularView<Eigen::Lower>().transpose().solveInPlace(e.delta);
            setWeights(net);
            if (trialError(net, rows) < error) {
                damping_ = std::max(damping_ * settings_.DampingDecrease, kMinDamping);
                stalled_ = false;
                return true;
            }
        }
        restoreWeights(net);
        if (damping_ >= kMaxDamping) {
            stalled_ = true;
            return false;
        }
        damping_ = std::min(damping_ * settings_.DampingIncrease, kMaxDamping);
    }
}
