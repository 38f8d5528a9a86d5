#pragma once

#include "files/DatasetFile.h"
#include "training/DataSplit.h"
#include "training/TrainingRun.h"

// What the workbench's Start and the command line's train do between
// reading the data and the first epoch, in one place so both give the same
// network bit for bit.

struct TRunParts {
    TDatasetRows Training, Validation, Test;
};

// Which of rows' patterns go to each part: the settings' fold when they have
// folds, else their percents and seed, with no pattern drawn for a part that
// has a file of its own. Raises the errors PrepareRunParts does.
TSplitIndices RunSplitIndices(int patterns, const TTrainingSettings& settings, bool ownValidation, bool ownTest);

// The patterns a run trains on, stops by and only measures: a part given as
// a file of its own (holding patterns) is taken as it is, otherwise the
// part is drawn from rows by the settings' percent and seed. The network's
// ranges are then set from the training part alone, so the held-back
// patterns stay unseen. Raises an error with the person's text for percents
// that leave nothing to train on.
TRunParts PrepareRunParts(TNeuroNet& net, const TDatasetRows& rows, const TTrainingSettings& settings,
                          TDatasetRows validationFile = {}, TDatasetRows testFile = {});

// A network that takes raw columns learns what fills their gaps from the
// training part the settings draw from rows (all of rows' patterns but those
// of its validation and test parts), so that no held-back value lends the
// fill it will be answered with; every gap of rows and of the part files is
// then filled so. A network without such columns is not touched.
void FillRunGaps(TNeuroNet& net, TDatasetRows& rows, const TTrainingSettings& settings, TDatasetRows& validationFile,
                 TDatasetRows& testFile);

// The speed and momentum the run leaves in the network: momentum counts for
// fast back-propagation only.
void SetRunSpeed(TNeuroNet& net, TAlgorithm algorithm, double speed, double momentum);

// The line under the progress window's charts when the run has ended.
std::string RunOutcomeText(const TTrainingRun& run, int stopState);
