#include "training/Levenberg.h"

#include <stdexcept>

#include <Eigen/Dense>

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

struct TLevenbergState::Equations {
    using Matrix = Eigen::Matrix<long double, Eigen::Dynamic, Eigen::Dynamic>;
    using Vector = Eigen::Matrix<long double, Eigen::Dynamic, 1>;

    explicit Equations(long parameters)
        : normal(Matrix::Zero(parameters, parameters)),
          gradient(Vector::Zero(parameters)),
          block(Matrix::Zero(parameters, kBlockRows)),
          delta(Vector::Zero(parameters)),
          solver(parameters)
    {
    }

    Matrix normal;    // J^T J, lower triangle
    Vector gradient;  // J^T e
    Matrix block;     // Jacobian rows waiting to be added, one per column
    Vector delta;
    Eigen::LDLT<Matrix> solver;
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
    : settings_(settings), damping_(settings.InitialDamping), parameters_(parameterCount(net))
{
    if (const std::string refusal = LevenbergRefusal(net, patterns); !refusal.empty())
        throw std::runtime_error(refusal);
    if (!(settings.InitialDamping > 0) || !(settings.DampingIncrease > 1) || !(settings.DampingDecrease > 0)
        || !(settings.DampingDecrease < 1))
        throw std::runtime_error("Levenberg-Marquardt needs an initial damping above 0, an increase factor above 1 "
                                 "and a decrease factor between 0 and 1");
    equations_ = std::make_unique<Equations>(parameters_);
    saved_.resize(std::size_t(parameters_));
}

void TLevenbergState::BeginEpoch()
{
    equations_->normal.setZero();
    equations_->gradient.setZero();
    blockRows_ = 0;
}

void TLevenbergState::flushBlock()
{
    if (blockRows_ == 0)
        return;
    equations_->normal.selfadjointView<Eigen::Lower>().rankUpdate(equations_->block.leftCols(blockRows_));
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
                equations_->block(row++, column) = correction;
                correction = 0;
            });
            equations_->gradient += equations_->block.col(column) * errors[q];
            if (++blockRows_ == kBlockRows)
                flushBlock();
        }
    }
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

bool TLevenbergState::Step(TNeuroNet& net, const TDatasetRows& rows, Extended error)
{
    flushBlock();
    std::size_t n = 0;
    forEachParameter(net, [&](double& parameter, double&) { saved_[n++] = parameter; });
    Equations& e = *equations_;
    while (true) {
        e.solver.compute(e.normal + static_cast<long double>(damping_) * Equations::Matrix::Identity(parameters_, parameters_));
        if (e.solver.info() == Eigen::Success) {
            e.delta = e.solver.solve(e.gradient);
            setWeights(net);
            if (InternalSquaredError(net, rows) < error) {
                damping_ = std::max(damping_ * settings_.DampingDecrease, kMinDamping);
                return true;
            }
        }
        restoreWeights(net);
        if (damping_ >= kMaxDamping)
            return false;
        damping_ = std::min(damping_ * settings_.DampingIncrease, kMaxDamping);
    }
}
