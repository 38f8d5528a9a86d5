#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "data/Matrix.h"
#include "training/BatchEngine.h"

// What the optimizers of codes 3 to 5 minimise: a loss over a vector of
// coordinates (every weight and bias in the order of engine/Parameters.h)
// and the data the objective was made for. The optimizers see only this
// interface, never the network. An evaluation whose outputs or sums leave
// +-1e50 or are not numbers returns false; the values it was to give are
// then unspecified.
class TObjective {
public:
    virtual ~TObjective() = default;

    virtual std::size_t ParameterCount() const = 0;

    // The loss at coordinates.
    virtual bool Evaluate(std::span<const double> coordinates, double& loss) = 0;

    // The loss's gradient at coordinates, and the pass's statistics (whose
    // Loss is the loss); each pattern's signed relative errors are added to
    // errors (outputs x patterns) when given.
    virtual bool EvaluateWithGradient(std::span<const double> coordinates, std::span<double> gradient,
                                      TPassStatistics& statistics, TMatrix* errors = nullptr) = 0;

    bool Gradient(std::span<const double> coordinates, std::span<double> gradient);

    // The curvature c_n of a quadratic penalty sum_n c_n x_n^2 / 2 that the
    // loss holds beside the patterns' errors, one value per coordinate (0
    // where none); empty when the loss has no penalty. Gauss-Newton methods
    // add it to their model of the loss, which sees the patterns alone.
    virtual std::span<const double> PenaltyCurvature() const { return {}; }
};

// An objective that also hands out the Jacobian of every pattern's outputs,
// block by block, for Gauss-Newton methods (TBatchEngine::Jacobian).
class TJacobianObjective : public TObjective {
public:
    virtual bool Jacobian(std::span<const double> coordinates, int blockPatterns, const TJacobianSink& sink,
                          TPassStatistics& statistics, TMatrix* errors = nullptr) = 0;
};

// The penalty curvature of weight decay lambda on net's parameters: lambda at
// every weight, 0 at every bias, which the decay leaves free to place each
// unit's threshold. Empty for lambda 0, so that a run without decay computes
// exactly what it computed before decay existed.
std::vector<double> WeightDecayCurvature(const TNeuroNet& net, double lambda);

// The batch engine's arithmetic over its rows, plus an optional quadratic
// penalty (WeightDecayCurvature): the loss, its gradient and the statistics'
// Loss include the penalty, the statistics' errors do not, and the Jacobian
// blocks are the patterns' alone. With the squared error taken as half its sum
// (or the summed cross-entropy), a weight decay lambda is what scikit-learn's
// MLP calls alpha, whose loss is ours divided by the count of patterns (and,
// for a regression, of outputs too). The gradient options change
// what EvaluateWithGradient returns (a clipped slope is no longer the exact
// gradient), so an objective made with them suits only methods that use the
// gradient's sign. The curvature must outlive the objective.
class TBatchObjective final : public TJacobianObjective {
public:
    explicit TBatchObjective(TBatchEngine& engine, const TGradientOptions& options = {},
                             std::span<const double> penaltyCurvature = {});

    std::size_t ParameterCount() const override { return engine_.ParameterCount(); }
    bool Evaluate(std::span<const double> coordinates, double& loss) override;
    bool EvaluateWithGradient(std::span<const double> coordinates, std::span<double> gradient,
                              TPassStatistics& statistics, TMatrix* errors = nullptr) override;
    bool Jacobian(std::span<const double> coordinates, int blockPatterns, const TJacobianSink& sink,
                  TPassStatistics& statistics, TMatrix* errors = nullptr) override;
    std::span<const double> PenaltyCurvature() const override { return curvature_; }

private:
    double penalty(std::span<const double> coordinates) const;

    TBatchEngine& engine_;
    TGradientOptions options_;
    std::span<const double> curvature_;
};
