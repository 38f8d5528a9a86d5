#include "training/RecordedRun.h"

#include <ctime>

#include "files/NetFile.h"
#include "files/Sha256.h"
#include "training/Confusion.h"
#include "training/FitMeasures.h"

namespace {

// The errors of each part measured on a copy, so the network the run left
// stays as it is, inputs and all.
double partMse(const TNeuroNet& net, const TDatasetRows& rows)
{
    if (rows.PatternCount() == 0)
        return std::numeric_limits<double>::quiet_NaN();
    std::unique_ptr<TNeuroNet> probe = net.Clone();
    return MeanSquaredError(*probe, rows);
}

double partAccuracy(const TNeuroNet& net, const TDatasetRows& rows)
{
    std::unique_ptr<TNeuroNet> probe = net.Clone();
    return ClassAccuracy(*probe, rows);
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
    record.TrainingMse = partMse(net, parts.Training);
    record.ValidationMse = partMse(net, parts.Validation);
    record.TestMse = partMse(net, parts.Test);
    record.TrainingUnexplained = UnexplainedPercent(record.TrainingMse, TargetVariance(parts.Training));
    record.ValidationUnexplained = UnexplainedPercent(record.ValidationMse, TargetVariance(parts.Validation));
    record.TestUnexplained = UnexplainedPercent(record.TestMse, TargetVariance(parts.Test));
    if (net.Classifies()) {
        record.TrainingAccuracy = partAccuracy(net, parts.Training);
        record.ValidationAccuracy = partAccuracy(net, parts.Validation);
        record.TestAccuracy = partAccuracy(net, parts.Test);
    }
    record.ResultSha256 = Sha256Hex(EncodeNetFile(net));
    return run.Overflowed();
}
