/*
 * Turns a dataset and its settings into the training, validation and test parts of a run, and sets
 * the network up for it. RunSplitIndices chooses the pattern indices, by fold when Folds is
 * positive and by percentages otherwise. FillRunGaps and PrepareRunParts both obtain their indices
 * through it, from the same settings and file presence. FillRunGaps changes rows in place,
 * learning its fills from training patterns only.
 */
#include "training/RunSetup.h"

#include <stdexcept>

#include "engine/Errors.h"
#include "files/EncodedTable.h"
#include "training/DataSplit.h"

TSplitIndices RunSplitIndices(int patterns, const TTrainingSettings& settings, bool ownValidation, bool ownTest)
{
    // A fold leaves no room for a separate test file.
    if (settings.Folds > 0 && ownTest)
        throw TError(TErrorKind::Refused, "A run on a fold takes its test part from the fold, not from a test file");
    // A validation file of its own replaces the dataset's validation share, which drops to 0. A
    // test file does the same for the test share.
    const double validation = ownValidation ? 0 : settings.ValidationPercent;
    return settings.Folds > 0
               ? FoldSplitIndices(patterns, validation, settings.Folds, settings.Fold, settings.SplitSeed)
               : SplitIndices(patterns, validation, ownTest ? 0 : settings.TestPercent, settings.SplitSeed);
}

TRunParts PrepareRunParts(TNeuroNet& net, const TDatasetRows& rows, const TTrainingSettings& settings,
                          TDatasetRows validationFile, TDatasetRows testFile)
{
    const bool ownValidation = validationFile.PatternCount() > 0;
    const bool ownTest = testFile.PatternCount() > 0;
    TDataSplit split = SplitDataset(rows, RunSplitIndices(rows.PatternCount(), settings, ownValidation, ownTest));
    // The files are taken by value so that they can be moved into the parts in place of the
    // split's.
    TRunParts parts{std::move(split.Training), ownValidation ? std::move(validationFile) : std::move(split.Validation),
                    ownTest ? std::move(testFile) : std::move(split.Test)};
    // Ranges come from the training part alone, not from the validation or test patterns.
    SetRangesFromData(net, parts.Training);
    return parts;
}

void FillRunGaps(TNeuroNet& net, TDatasetRows& rows, const TTrainingSettings& settings, TDatasetRows& validationFile,
                 TDatasetRows& testFile)
{
    // Without an input encoding there is nothing to fill, and every table is left as it is.
    if (net.InputEncoding.Empty())
        return;
    const TSplitIndices indices = RunSplitIndices(rows.PatternCount(), settings, validationFile.PatternCount() > 0,
                                                  testFile.PatternCount() > 0);
    // Fills are learned from training indices only, then applied to the dataset and to both files.
    LearnFills(net.InputEncoding, rows, indices.Training);
    FillGaps(net.InputEncoding, rows);
    FillGaps(net.InputEncoding, validationFile);
    FillGaps(net.InputEncoding, testFile);
}

void SetRunSpeed(TNeuroNet& net, TAlgorithm algorithm, double speed, double momentum)
{
    net.LearningRate = speed;
    // Only fast back-propagation keeps the momentum; every other algorithm gets 0.
    net.Momentum = algorithm == TAlgorithm::FastBackPropagation ? momentum : 0;
}

std::string RunOutcomeText(const TTrainingRun& run, int stopState)
{
    // A best epoch is passed only when the run held a validation part.
    return run.HasValidation() ? OutcomeText(stopState, run.BestEpoch()) : OutcomeText(stopState);
}
