#include "training/Levenberg.h"

#include <stdexcept>

#include "data/NumberText.h"
#include "training/FitMeasures.h"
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

}  // namespace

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
    : settings_(settings), damping_(settings.InitialDamping), parameters_(parameterCount(net))
{
    if (const std::string refusal = LevenbergRefusal(net, patterns); !refusal.empty())
        throw std::runtime_error(refusal);
    if (!(settings.InitialDamping > 0) || !(settings.DampingIncrease > 1) || !(settings.DampingDecrease > 0)
        || !(settings.DampingDecrease < 1))
        throw std::runtime_error("Levenberg-Marquardt needs an initial damping above 0, an increase factor above 1 "
                                 "and a decrease factor between 0 and 1");
    normal_.setZero(parameters_, parameters_);
    gradient_.setZero(parameters_);
    block_.setZero(parameters_, kBlockRows);
    delta_.setZero(parameters_);
    saved_.resize(std::size_t(parameters_));
    solver_ = Eigen::LDLT<Matrix>(parameters_);
}

void TLevenbergState::BeginEpoch()
{
    normal_.setZero();
    gradient_.setZero();
    blockRows_ = 0;
}

void TLevenbergState::flushBlock()
{
    if (blockRows_ == 0)
        return;
    normal_.selfadjointView<Eigen::Lower>().rankUpdate(block_.leftCols(blockRows_));
    blockRows_ = 0;
}

void TLevenbergState::AddPattern(TNeuroNet& net)
{
    std::vector<double>& deltas = net.LastLayer().Deltas;
    const int outputs = int(deltas.size());
    // A handful of outputs: their errors fit on the stack.
    long double errors[64];
    for (int j0 = 0; j0 < outputs; j0 += 64) {
        const int count = std::min(64, outputs - j0);
        for (int q = 0; q < count; ++q)
            errors[q] = deltas[j0 + q];
        for (int q = 0; q < count; ++q) {
            // The output's unit error back-propagated gives the derivatives
            // of that output with respect to every weight and bias; the
            // error's own derivatives are their negatives, which the step's
            // sign takes care of.
            std::fill(deltas.begin(), deltas.end(), 0.0);
            deltas[j0 + q] = 1;
            net.BackPropagate(1);
            long row = 0;
            const long column = blockRows_;
            forEachParameter(net, [&](double&, double& correction) {
                block_(row++, column) = correction;
                correction = 0;
            });
            gradient_ += block_.col(column) * errors[q];
            if (++blockRows_ == kBlockRows)
                flushBlock();
        }
    }
}

void TLevenbergState::setWeights(TNeuroNet& net, const Vector& delta) const
{
    long n = 0;
    forEachParameter(net, [&](double& parameter, double&) {
        parameter = BoundWeight(double(static_cast<long double>(saved_[n]) + delta(n)));
        ++n;
    });
}

bool TLevenbergState::Step(TNeuroNet& net, const TDatasetRows& rows, Extended error)
{
    flushBlock();
    long n = 0;
    forEachParameter(net, [&](double& parameter, double&) { saved_[n++] = parameter; });
    while (true) {
        solver_.compute(normal_ + static_cast<long double>(damping_) * Matrix::Identity(parameters_, parameters_));
        if (solver_.info() == Eigen::Success) {
            delta_ = solver_.solve(gradient_);
            setWeights(net, delta_);
            if (InternalSquaredError(net, rows) < error) {
                damping_ = std::max(damping_ * settings_.DampingDecrease, 1e-20);
                return true;
            }
        }
        n = 0;
        forEachParameter(net, [&](double& parameter, double&) { parameter = saved_[n++]; });
        if (damping_ >= kMaxDamping)
            return false;
        damping_ = std::min(damping_ * settings_.DampingIncrease, kMaxDamping);
    }
}
