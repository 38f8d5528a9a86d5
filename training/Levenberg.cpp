/*
 * Levenberg-Marquardt training. Each epoch rebuilds J^T J and J^T e from the Jacobian blocks the
 * objective hands back, adds the penalty's curvature and slope, then solves the damped system and
 * tries the step. The equation storage is allocated once, after the network and settings are
 * accepted. Damping carries over between epochs: it is lowered after a step that lowers the loss
 * and raised until one does.
 */
#include "training/Levenberg.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "data/NumberText.h"
#include "engine/Errors.h"
#include "engine/FixedEigen.h"
#include "engine/Kernels.h"
#include "engine/Parameters.h"
#include "engine/ThreadPool.h"
#include "training/WeightBound.h"

namespace {

using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic>;
using Jacobian = Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>, 0,
                            Eigen::OuterStride<>>;

// J^T J is summed in bands of rows of its lower triangle, of equal area. The
// bands are the same for every thread count, and so is each band's product
// and the order of its sums.
constexpr int kBands = 8;

long bandStart(long n, int band)
{
    // A band's rows end at n times the square root of its share, since the lower triangle up to
    // row r has area about r^2 / 2. For n = 100 the bounds are 0, 35, 50, 61, 71, 79, 87, 94 and
    // 100.
    return std::lround(double(n) * std::sqrt(double(band) / kBands));
}

}  // namespace

struct TLevenbergState::Equations {
    explicit Equations(long parameters)
        : normal(Matrix::Zero(parameters, parameters)),
          gradient(Eigen::VectorXd::Zero(parameters)),
          factor(parameters, parameters),
          delta(parameters)
    {
    }

    Matrix normal;               // J^T J, lower triangle; above it partial sums no one reads
    std::vector<double> transposed;  // a block's Jacobian, column by column
    Eigen::VectorXd gradient;    // J^T e
    Matrix factor;               // the damped normal equations
    Eigen::VectorXd delta;
};

// Defined here, where Equations is a complete type, so the owning pointer can destroy and move it.
TLevenbergState::~TLevenbergState() = default;
TLevenbergState::TLevenbergState(TLevenbergState&&) noexcept = default;
TLevenbergState& TLevenbergState::operator=(TLevenbergState&&) noexcept = default;

std::optional<std::string> LevenbergRefusal(const TNeuroNet& net, int patterns)
{
    const long w = long(ParameterCount(net));
    if (w > kLevenbergMaxParameters)
        return "Levenberg-Marquardt solves one equation per weight and bias: this network has " + std::to_string(w)
               + ", more than the " + std::to_string(kLevenbergMaxParameters)
               + " it can handle in memory and time. Choose Resilient Back Propagation or L-BFGS.";
    // Patterns times outputs times the square of the parameter count: 1000 patterns, one output
    // and 200 parameters give 4e7.
    const double work = double(patterns) * net.OutputCount() * double(w) * double(w);
    if (work > kLevenbergMaxWork)
        return "Levenberg-Marquardt would need about " + FormatGeneral(work)
               + " multiplications per epoch for this network and dataset (" + std::to_string(patterns)
               + " patterns, " + std::to_string(w)
               + " weights and biases), too slow to be useful. Choose Resilient Back Propagation or L-BFGS.";
    return std::nullopt;
}

TLevenbergState::TLevenbergState(const TNeuroNet& net, int patterns, const TLevenbergSettings& settings,
                                 TThreadPool* pool)
    : settings_(settings),
      damping_(settings.InitialDamping),
      parameters_(long(ParameterCount(net))),
      kernels_(&Kernels()),
      pool_(pool)
{
    if (const std::optional<std::string> refusal = LevenbergRefusal(net, patterns))
        throw TError(TErrorKind::Refused, *refusal);
    if (!(settings.InitialDamping > 0) || !(settings.DampingIncrease > 1) || !(settings.DampingDecrease > 0)
        || !(settings.DampingDecrease < 1) || !(settings.MaxStep > 0))
        throw TError(TErrorKind::Refused,
                     "Levenberg-Marquardt needs an initial damping above 0, an increase factor above 1, "
                     "a decrease factor between 0 and 1 and a largest step above 0");
    // Allocated only after both checks, so a refused network never allocates its two
    // parameter-by-parameter matrices.
    equations_ = std::make_unique<Equations>(parameters_);
    trial_.resize(std::size_t(parameters_));
}

void TLevenbergState::addBlock(const double* jacobian, std::size_t stride, int columns, const double* errors)
{
    const long n = parameters_;
    const Jacobian j(jacobian, n, columns, Eigen::OuterStride<>(Eigen::Index(stride)));
    Equations& e = *equations_;
    // The kernels read each column's derivatives side by side.
    e.transposed.resize(std::size_t(n) * std::size_t(columns));
    for (long p = 0; p < n; ++p)
        for (int c = 0; c < columns; ++c)
            e.transposed[std::size_t(c) * std::size_t(n) + std::size_t(p)] =
                jacobian[std::size_t(p) * stride + std::size_t(c)];
    const TKernels& kernels = *kernels_;
    // Threads are used only for blocks whose n^2 times columns exceeds 1e6; for example, 500
    // parameters by 8 columns give 2e6. Each band is handed its own rows, first to last.
    const bool spread = pool_ && pool_->Threads() > 1 && double(n) * double(n) * columns > 1e6;
    auto band = [&](int b) {
        const long first = bandStart(n, b), last = bandStart(n, b + 1);
        if (last > first)
            kernels.SymmetricUpdate(e.transposed.data(), int(n), columns, e.normal.data(), int(first), int(last));
    };
    if (spread) {
        pool_->Run(kBands, band);
    } else {
        for (int b = 0; b < kBands; ++b)
            band(b);
    }
    e.gradient.noalias() += j * Eigen::Map<const Eigen::VectorXd>(errors, columns);
}

bool TLevenbergState::Epoch(TJacobianObjective& objective, std::span<double> coordinates,
                            TPassStatistics& statistics, TMatrix* errors)
{
    // Both sums restart each epoch, since addBlock and addPenalty only add to them.
    equations_->normal.setZero();
    equations_->gradient.setZero();
    if (!objective.Jacobian(
            coordinates, kBlockPatterns,
            [&](const double* j, std::size_t stride, int columns, const double* e) { addBlock(j, stride, columns, e); },
            statistics, errors))
        return false;
    addPenalty(objective.PenaltyCurvature(), coordinates);
    // The epoch succeeds once the Jacobian pass did, whether or not Step lowered the loss;
    // stalled_ records which.
    Step(objective, coordinates, statistics.Loss);
    return true;
}

// The penalty's own Gauss-Newton model is exact: its curvature on the
// diagonal, and its slope taken from the descent direction J^T e.
void TLevenbergState::addPenalty(std::span<const double> curvature, std::span<const double> coordinates)
{
    Equations& e = *equations_;
    for (std::size_t n = 0; n < curvature.size(); ++n) {
        e.normal(long(n), long(n)) += curvature[n];
        e.gradient(long(n)) -= curvature[n] * coordinates[n];
    }
}

bool TLevenbergState::Step(TObjective& objective, std::span<double> coordinates, double loss)
{
    Equations& e = *equations_;
    FixMatrixProductBlocking();
    // An LLT on the lower triangle reads nothing above the diagonal, so the unread partial sums
    // copied into factor never matter.
    Eigen::LLT<Matrix, Eigen::Lower> cholesky;
    while (true) {
        e.factor = e.normal;
        e.factor.diagonal().array() += damping_;
        cholesky.compute(e.factor);
        if (cholesky.info() == Eigen::Success) {
            e.delta = cholesky.solve(e.gradient);
            // A step is tried only when the factor exists, delta is finite and no coordinate moves
            // more than MaxStep. Each trial coordinate is passed through BoundWeight.
            if (e.delta.allFinite() && e.delta.cwiseAbs().maxCoeff() <= settings_.MaxStep) {
                for (long n = 0; n < parameters_; ++n)
                    trial_[std::size_t(n)] = BoundWeight(coordinates[std::size_t(n)] + e.delta(n));
                double trialLoss = 0;
                if (objective.Evaluate(trial_, trialLoss) && trialLoss < loss) {
                    std::copy(trial_.begin(), trial_.end(), coordinates.begin());
                    // With damping 0.01 and a decrease of 0.1, the next attempt starts from 0.001,
                    // never below kMinDamping.
                    damping_ = std::max(damping_ * settings_.DampingDecrease, kMinDamping);
                    stalled_ = false;
                    return true;
                }
            }
        }
        // Damping is clamped to kMaxDamping, so the loop ends after one failed attempt at the cap,
        // leaving the coordinates unchanged.
        if (damping_ >= kMaxDamping) {
            stalled_ = true;
            return false;
        }
        damping_ = std::min(damping_ * settings_.DampingIncrease, kMaxDamping);
    }
}
