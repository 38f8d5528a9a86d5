/*
 * Computes a network's answers on a part and the figures reported from them. TPartEvaluator fixes
 * the arithmetic once. Batch builds an engine and a parameter buffer and, on each Outputs call,
 * copies the network's current weights into the buffer and predicts. Extended evaluates pattern by
 * pattern in its workspace. PartOutputs makes a one-off evaluator on the network's pool, and
 * MeasurePart turns outputs and rows into error, accuracy and log-loss figures.
 */
#include "training/Predictions.h"

#include <algorithm>

#include "engine/Errors.h"
#include "engine/Parameters.h"
#include "training/BatchEngine.h"
#include "training/FitMeasures.h"
#include "training/Confusion.h"
#include "training/TrainingRun.h"

// A part is measured in the arithmetic its algorithm trains with.
TArithmetic ArithmeticFor(TAlgorithm algorithm)
{
    return TrainsInBatches(algorithm) ? TArithmetic::Batch : TArithmetic::Extended;
}

bool TPartOutputs::AllAnswered() const
{
    return std::all_of(Answered.begin(), Answered.end(), [](char answered) { return answered != 0; });
}

namespace {

TPartOutputs emptyOutputs(const TNeuroNet& net, const TDatasetRows& rows, TArithmetic arithmetic)
{
    TPartOutputs outputs;
    outputs.Arithmetic = arithmetic;
    outputs.Patterns = rows.PatternCount();
    outputs.Outputs = net.OutputCount();
    // Values start at 0 and Answered all false; the filling code sets only what it answers.
    outputs.Values.assign(std::size_t(outputs.Patterns) * std::size_t(outputs.Outputs), 0.0);
    outputs.Answered.assign(std::size_t(outputs.Patterns), 0);
    return outputs;
}

}  // namespace

TPartOutputs ExtendedPartOutputs(const TNeuroNet& net, const TDatasetRows& rows, TWorkspace& workspace)
{
    TPartOutputs outputs = emptyOutputs(net, rows, TArithmetic::Extended);
    bool failed = false;
    for (int p = 0; p < outputs.Patterns; ++p) {
        bool answered = false;
        try {
            answered = EvaluateInto(net, rows.Inputs(p), workspace);
        } catch (const FloatingPointError&) {
            // Raised is kept only when this pattern is the first to fail, whether by an exception
            // or by a false result, so a later exception is dropped.
            if (!failed)
                outputs.Raised = std::current_exception();
        }
        failed = failed || !answered;
        outputs.Answered[std::size_t(p)] = answered;
        // Answered outputs go to row p, at offset p * Outputs.
        if (answered)
            std::copy(workspace.Outputs.begin(), workspace.Outputs.end(), outputs.Values.begin() + std::ptrdiff_t(p) * outputs.Outputs);
    }
    return outputs;
}

TPartEvaluator::TPartEvaluator(const TNeuroNet& net, const TDatasetRows& rows, TArithmetic arithmetic,
                               TThreadPool* pool)
    : rows_(rows), arithmetic_(net.LayerCount() > 0 ? arithmetic : TArithmetic::Extended), workspace_(net)
{
    if (arithmetic_ == TArithmetic::Batch) {
        engine_ = std::make_unique<TBatchEngine>(net, rows, pool);
        parameters_.resize(engine_->ParameterCount());
    }
}

TPartEvaluator::~TPartEvaluator() = default;

TPartOutputs TPartEvaluator::Outputs(const TNeuroNet& net)
{
    if (arithmetic_ == TArithmetic::Extended)
        return ExtendedPartOutputs(net, rows_, workspace_);
    TPartOutputs outputs = emptyOutputs(net, rows_, TArithmetic::Batch);
    // The weights are copied on every call, so one evaluator follows a network's training as its
    // weights change.
    CopyParameters(net, parameters_);
    engine_->Predict(parameters_, outputs.Values, outputs.Answered);
    return outputs;
}

TPartOutputs PartOutputs(const TNeuroNet& net, const TDatasetRows& rows, TArithmetic arithmetic)
{
    // pool is null when the network has no live pool, and the evaluator then runs without threads.
    const std::shared_ptr<TThreadPool> pool = net.ThreadPool().lock();
    return TPartEvaluator(net, rows, arithmetic, pool.get()).Outputs(net);
}

TPartMeasures MeasurePart(const TNeuroNet& net, const TPartOutputs& outputs, const TDatasetRows& rows)
{
    TPartMeasures measures;
    // An empty part keeps every measure NaN.
    if (rows.PatternCount() == 0)
        return measures;
    measures.Mse = MeanSquaredError(outputs, rows);
    measures.Unexplained = UnexplainedPercent(measures.Mse, TargetVariance(rows));
    // Accuracies are computed only for classifying networks, and log-loss only under
    // cross-entropy, so the other fields stay NaN.
    if (net.Classifies()) {
        const TConfusion confusion = ConfusionOf(outputs, rows);
        measures.Accuracy = confusion.Accuracy();
        measures.BalancedAccuracy = confusion.BalancedAccuracy();
    }
    if (LossOf(net) == TLoss::CrossEntropy)
        measures.LogLoss = LogLoss(outputs, rows);
    return measures;
}
