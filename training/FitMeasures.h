#pragma once

#include "engine/Extended.h"
#include "engine/Network.h"
#include "files/DatasetFile.h"
#include "training/Predictions.h"

// How far a network's answers are from a dataset's targets. The network must
// hold the ranges it is trained with; the functions that take a network
// evaluate it pattern by pattern in extended precision into a workspace of
// their own.

// Raises the assertion failure of a network whose output ranges are not one
// per output: every measure and every epoch reads them, and each checks this
// once, before its first pattern.
void RequireOutputRanges(const TNeuroNet& net);

// The error training minimises for one output: target minus output in the
// last layer's own scale (the network's TargetInterval) when the output has an active range, else in the
// user's units.
Extended OutputError(Extended target, Extended output, const TRange& range, const TTargetInterval& interval);

// The sum over patterns and outputs of the squared OutputError; infinity when
// an evaluation overflows.
Extended InternalSquaredError(const TNeuroNet& net, const TDatasetRows& rows);

// The mean over patterns and outputs of the squared difference of target and
// output in the user's units; infinity when a pattern is not answered, NaN
// for no pattern. Summed in the order and precision of the outputs'
// arithmetic: extended, pattern by pattern; or double, as the batch engine's
// pass sums its squared error, so that a run trained in batches measures
// exactly the error its pass reports.
double MeanSquaredError(const TPartOutputs& outputs, const TDatasetRows& rows);
double MeanSquaredError(const TNeuroNet& net, const TDatasetRows& rows);

// Probabilities are clipped into [kLogLossClip, 1 - kLogLossClip] before
// their logarithm, as scikit-learn's log_loss clips them, so that a sure
// wrong answer costs ln 1e15 rather than infinity.
inline constexpr double kLogLossClip = 1e-15;

// The mean over patterns of -sum_k t_k ln p_k of a softmax classifier's
// outputs p (the log-loss, or cross-entropy); infinity when a pattern is not
// answered, NaN for no pattern. In the outputs' arithmetic: extended,
// pattern by pattern, or double with the batch engine's logarithm, summed in
// its pass order.
double LogLoss(const TPartOutputs& outputs, const TDatasetRows& rows);

// Pearson's R of outputs against targets, the pairs of all outputs pooled;
// NaN when there is no pattern, when either side has no spread or when a
// pattern is not answered.
double CorrelationR(const TPartOutputs& outputs, const TDatasetRows& rows);
double CorrelationR(const TNeuroNet& net, const TDatasetRows& rows);

// A target in the last layer's own scale when its output has an active
// range, else in the user's units: what OutputError subtracts the output from.
Extended InternalTarget(Extended target, const TRange& range, const TTargetInterval& interval);

// The mean over patterns and outputs of each target's squared distance from
// its output's mean target: the mean squared error of a network that always
// answered the mean. NaN for no pattern.
double TargetVariance(const TDatasetRows& rows);

// The share of the targets' variance that a mean squared error leaves
// unexplained, in percent (100 (1 - R^2) for one output): 0 is a perfect fit,
// 100 no better than the mean. NaN when the targets do not vary.
double UnexplainedPercent(double mse, double targetVariance);
