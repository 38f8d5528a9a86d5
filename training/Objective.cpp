/*
 * Evaluates objectives for the optimizers: a gradient shortcut that drops the pass statistics, the
 * weight-decay curvature vector, and TBatchObjective, which forwards each evaluation to the batch
 * engine and then adds the quadratic penalty 0.5 * sum c_n x_n^2. The loss and the gradient (c_n
 * x_n per coordinate) both take the penalty, while the Jacobian path adds it only to the
 * statistics' Loss and leaves the blocks the patterns' own. An empty curvature skips every penalty
 * step.
 */
#include "training/Objective.h"

#include "engine/Parameters.h"

// The statistics are thrown away; the result is still false when the pass overflowed.
bool TObjective::Gradient(std::span<const double> coordinates, std::span<double> gradient)
{
    TPassStatistics statistics;
    return EvaluateWithGradient(coordinates, gradient, statistics);
}

std::vector<double> WeightDecayCurvature(const TNeuroNet& net, double lambda)
{
    if (lambda == 0)
        return {};
    std::vector<double> curvature(ParameterCount(net), 0.0);
    // Layers run from 1 to LayerCount, and each one's weights fill WeightOffset(net, k) onward for
    // Weights.size() entries; every index outside those ranges keeps its 0.
    for (int k = 1; k <= net.LayerCount(); ++k) {
        const std::size_t first = WeightOffset(net, k);
        const std::size_t end = first + net.Layer(k).Weights.size();
        for (std::size_t n = first; n < end; ++n)
            curvature[n] = lambda;
    }
    return curvature;
}

TBatchObjective::TBatchObjective(TBatchEngine& engine, const TGradientOptions& options,
                                 std::span<const double> penaltyCurvature)
    : engine_(engine), options_(options), curvature_(penaltyCurvature)
{
}

// Summed in index order, so every machine and thread count gives its bits.
double TBatchObjective::penalty(std::span<const double> coordinates) const
{
    // For example, curvature {0.01, 0} at coordinates {2, 5} sums 0.01 * 4 = 0.04, a penalty of
    // 0.02; the bias at index 1 adds nothing.
    double sum = 0;
    for (std::size_t n = 0; n < curvature_.size(); ++n)
        sum += curvature_[n] * coordinates[n] * coordinates[n];
    return 0.5 * sum;
}

bool TBatchObjective::Evaluate(std::span<const double> coordinates, double& loss)
{
    if (!engine_.Loss(coordinates, loss))
        return false;
    if (!curvature_.empty())
        loss += penalty(coordinates);
    return true;
}

bool TBatchObjective::EvaluateWithGradient(std::span<const double> coordinates, std::span<double> gradient,
                                           TPassStatistics& statistics, TMatrix* errors)
{
    if (!engine_.Gradient(coordinates, options_, gradient, statistics, errors))
        return false;
    if (!curvature_.empty()) {
        statistics.Loss += penalty(coordinates);
        for (std::size_t n = 0; n < curvature_.size(); ++n)
            gradient[n] += curvature_[n] * coordinates[n];
    }
    return true;
}

bool TBatchObjective::Jacobian(std::span<const double> coordinates, int blockPatterns, const TJacobianSink& sink,
                               TPassStatistics& statistics, TMatrix* errors)
{
    // Only the reported Loss takes the penalty here, so Gauss-Newton callers must add
    // PenaltyCurvature to their normal equations themselves.
    if (!engine_.Jacobian(coordinates, blockPatterns, sink, statistics, errors))
        return false;
    if (!curvature_.empty())
        statistics.Loss += penalty(coordinates);
    return true;
}
