#include "training/Objective.h"

bool TObjective::Gradient(std::span<const double> coordinates, std::span<double> gradient)
{
    TPassStatistics statistics;
    return EvaluateWithGradient(coordinates, gradient, statistics);
}

TBatchObjective::TBatchObjective(TBatchEngine& engine, const TGradientOptions& options)
    : engine_(engine), options_(options)
{
}

bool TBatchObjective::Evaluate(std::span<const double> coordinates, double& loss)
{
    return engine_.Loss(coordinates, loss);
}

bool TBatchObjective::EvaluateWithGradient(std::span<const double> coordinates, std::span<double> gradient,
                                           TPassStatistics& statistics, TMatrix* errors)
{
    return engine_.Gradient(coordinates, options_, gradient, statistics, errors);
}

bool TBatchObjective::Jacobian(std::span<const double> coordinates, int blockPatterns, const TJacobianSink& sink,
                               TPassStatistics& statistics, TMatrix* errors)
{
    return engine_.Jacobian(coordinates, blockPatterns, sink, statistics, errors);
}
