#pragma once

#include <cstddef>
#include <span>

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
};

// An objective that also hands out the Jacobian of every pattern's outputs,
// block by block, for Gauss-Newton methods (TBatchEngine::Jacobian).
class TJacobianObjective : public TObjective {
public:
    virtual bool Jacobian(std::span<const double> coordinates, int blockPatterns, const TJacobianSink& sink,
                          TPassStatistics& statistics, TMatrix* errors = nullptr) = 0;
};

// The batch engine's arithmetic over its rows. The gradient options change
// what EvaluateWithGradient returns (a clipped slope is no longer the exact
// gradient), so an objective made with them suits only methods that use the
// gradient's sign.
class TBatchObjective final : public TJacobianObjective {
public:
    explicit TBatchObjective(TBatchEngine& engine, const TGradientOptions& options = {});

    std::size_t ParameterCount() const override { return engine_.ParameterCount(); }
    bool Evaluate(std::span<const double> coordinates, double& loss) override;
    bool EvaluateWithGradient(std::span<const double> coordinates, std::span<double> gradient,
                              TPassStatistics& statistics, TMatrix* errors = nullptr) override;
    bool Jacobian(std::span<const double> coordinates, int blockPatterns, const TJacobianSink& sink,
                  TPassStatistics& statistics, TMatrix* errors = nullptr) override;

private:
    TBatchEngine& engine_;
    TGradientOptions options_;
};
