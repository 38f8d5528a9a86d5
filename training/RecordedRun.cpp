#include "training/RecordedRun.h"

#include <ctime>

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

}  // namespace

bool RunAndRecord(TNeuroNet& net, const TDatasetRows& rows, TMatrix& errors, TRunRecord& record, int& stopState,
                  TDatasetRows validationFile, TDatasetRows testFile, const TRunListeners& listeners)
{
    const TTrainingSettings& settings = record.Settings;
    SetRunSpeed(net, settings.Algorithm, record.Speed, record.Momentum);
    const TRunParts parts = PrepareRunParts(net, rows, settings, std::move(validationFile), std::move(testFile));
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
    record.CpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    record.Epochs = run.Iterations();
    record.StopState = stopState;
    record.Outcome = RunOutcomeText(run, stopState);
    record.BestEpoch = run.HasValidation() ? run.BestEpoch() : -1;
    const TPartMeasures training = measured(net, parts.Training, settings.Algorithm);
    const TPartMeasures validation = measured(net, parts.Validation, settings.Algorithm);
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
    return run.Overflowed();
}
