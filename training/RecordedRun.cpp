#include "training/RecordedRun.h"

#include <ctime>

#include "engine/Errors.h"
#include "files/NetFile.h"
#include "files/Sha256.h"
#include "training/Confusion.h"
#include "training/FitMeasures.h"
#include "training/Predictions.h"

namespace {

// A part's figures in the arithmetic the run trained with, which are the
// figures the run itself reported.
TPartMeasures measured(const TNeuroNet& net, const TDatasetRows& part, TAlgorithm algorithm)
{
    if (part.PatternCount() == 0)
        return {};
    return MeasurePart(net, PartOutputs(net, part, ArithmeticFor(algorithm)), part);
}

// The training part's patterns, then the validation part's.
TDatasetRows joinedRows(const TDatasetRows& first, const TDatasetRows& second)
{
    TDatasetRows rows = first;
    rows.Values.insert(rows.Values.end(), second.Values.begin(), second.Values.end());
    rows.Header.PatternCount = first.PatternCount() + second.PatternCount();
    return rows;
}

// A run of the same settings without parts or folds, which only its epochs,
// an overflow or a stall can end.
TRunRecord refitRun(const TRunRecord& record, int epochs)
{
    TRunRecord refit;
    refit.Speed = record.Speed;
    refit.Momentum = record.Momentum;
    refit.Settings = record.Settings;
    TTrainingSettings& s = refit.Settings;
    s.MaxIterations = epochs;
    s.ValidationPercent = s.TestPercent = 0;
    s.Folds = s.Fold = 0;
    s.AcceptableError = 0;
    s.TargetUnexplained = 0;
    s.Refit = false;
    return refit;
}

// Trains start again on rows for epochs epochs, as a run of refitRun's
// settings on those rows alone would, and leaves the network in net. True
// when an epoch overflowed. A stop asked for during the refit leaves net as
// the validation stop chose it, no refit recorded, and stopState stopped.
bool refit(TNeuroNet& net, TNeuroNet& start, const TDatasetRows& rows, int epochs, TMatrix& errors,
           TRunRecord& record, const TRunListeners& listeners, int& stopState)
{
    TRunRecord again = refitRun(record, epochs);
    bool overflowed = false;
    // A run takes at least one epoch; the network of epoch 0 is the start
    // with the ranges of all the rows.
    if (again.Settings.MaxIterations == 0) {
        SetRangesFromData(start, rows);
    } else {
        TRunListeners quiet;
        quiet.Pump = listeners.Pump;
        quiet.Display = listeners.Display;
        quiet.KeepEpochErrors = false;
        int refitStop = kRunning;
        quiet.EpochDone = [&](const TTrainingRun&) {
            if (listeners.StopAsked && listeners.StopAsked())
                refitStop = kStoppedByUser;
        };
        overflowed = RunAndRecord(start, rows, errors, again, refitStop, {}, {}, quiet);
        if (refitStop == kStoppedByUser) {
            stopState = kStoppedByUser;
            return false;
        }
    }
    net = std::move(start);
    record.RefitPatterns = rows.PatternCount();
    record.RefitEpochs = again.Epochs;
    return overflowed;
}

}  // namespace

bool RunAndRecord(TNeuroNet& net, const TDatasetRows& rows, TMatrix& errors, TRunRecord& record, int& stopState,
                  TDatasetRows validationFile, TDatasetRows testFile, const TRunListeners& listeners)
{
    const TTrainingSettings& settings = record.Settings;
    SetRunSpeed(net, settings.Algorithm, record.Speed, record.Momentum);
    const std::unique_ptr<TNeuroNet> start = settings.Refit ? net.Clone() : nullptr;
    // Only a network that takes raw columns needs its own copy, to fill gaps in.
    TDatasetRows filled;
    if (!net.InputEncoding.Empty()) {
        filled = rows;
        FillRunGaps(net, filled, settings, validationFile, testFile);
    }
    const TRunParts parts = PrepareRunParts(net, net.InputEncoding.Empty() ? rows : filled, settings,
                                            std::move(validationFile), std::move(testFile));
    if (start && parts.Validation.PatternCount() == 0)
        throw TError(TErrorKind::Refused, "A refit trains again for the epochs the validation part chose, and this "
                                          "run has no validation part");
    TTrainingRun run(net, parts.Training, errors, settings, &parts.Validation, &parts.Test);
    run.SetMeasureTraining(listeners.MeasureTraining);
    run.SetDisplayLastWindow(bool(listeners.Display));
    record.EpochErrors.clear();
    record.Arithmetic = ArithmeticOf(settings.Algorithm);
    int recorded = 0;
    const auto recordEpoch = [&] {
        if (!listeners.KeepEpochErrors)
            record.EpochErrors.clear();
        record.EpochErrors.push_back(run.EpochMaxError());
        ++recorded;
    };
    if (listeners.Started)
        listeners.Started(run);
    const std::clock_t cpuStart = std::clock();
    run.Run(
        stopState, listeners.Pump, listeners.Display ? listeners.Display : [](const TWindowSummary&) {},
        [&] {
            recordEpoch();
            if (listeners.EpochDone)
                listeners.EpochDone(run);
        });
    // An epoch that overflowed ends the run before its end is heard.
    if (recorded < run.Iterations())
        recordEpoch();
    // A run the person stopped, or one that overflowed, keeps what it has.
    TDatasetRows refitRows;
    bool overflowed = run.Overflowed();
    record.RefitPatterns = record.RefitEpochs = -1;
    if (start && stopState != kStoppedByUser && !overflowed) {
        refitRows = joinedRows(parts.Training, parts.Validation);
        overflowed = refit(net, *start, refitRows, run.BestEpoch(), errors, record, listeners, stopState);
    }
    record.CpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    record.Epochs = run.Iterations();
    record.StopState = stopState;
    record.Outcome = RunOutcomeText(run, stopState);
    record.BestEpoch = run.HasValidation() ? run.BestEpoch() : -1;
    // A refit network trained on the validation part too, which then measures nothing.
    const bool refitted = record.RefitEpochs >= 0;
    const TPartMeasures training = measured(net, refitted ? refitRows : parts.Training, settings.Algorithm);
    const TPartMeasures validation = refitted ? TPartMeasures{} : measured(net, parts.Validation, settings.Algorithm);
    const TPartMeasures test = measured(net, parts.Test, settings.Algorithm);
    record.TrainingMse = training.Mse;
    record.ValidationMse = validation.Mse;
    record.TestMse = test.Mse;
    record.TrainingUnexplained = training.Unexplained;
    record.ValidationUnexplained = validation.Unexplained;
    record.TestUnexplained = test.Unexplained;
    record.TrainingAccuracy = training.Accuracy;
    record.ValidationAccuracy = validation.Accuracy;
    record.TestAccuracy = test.Accuracy;
    record.TrainingBalancedAccuracy = training.BalancedAccuracy;
    record.ValidationBalancedAccuracy = validation.BalancedAccuracy;
    record.TestBalancedAccuracy = test.BalancedAccuracy;
    record.TrainingLogLoss = training.LogLoss;
    record.ValidationLogLoss = validation.LogLoss;
    record.TestLogLoss = test.LogLoss;
    record.ResultSha256 = Sha256Hex(EncodeNetFile(net));
    return overflowed;
}
