#pragma once

#include "training/RunRecord.h"
#include "training/RunSetup.h"

// A whole run as the workbench's Start makes it, from the training set that
// LoadTrainingSet read to the network it leaves, with its record filled in:
// the speed and momentum, the parts, the epochs, the outcome. The window and
// the command line both run through here, so the same settings and data give
// the same network, bit for bit. The record's settings, speed and momentum
// say what to run; its result fields are filled in. pump runs after every
// epoch and may set stopState; display gets every window's statistics.
// Raises the errors of PrepareRunParts and TTrainingRun before an epoch runs.
// True when the last epoch's evaluation overflowed.
bool RunAndRecord(TNeuroNet& net, const TDatasetRows& rows, TMatrix& errors, TRunRecord& record, int& stopState,
                  TDatasetRows validationFile, TDatasetRows testFile, const std::function<void(const TTrainingRun&)>& pump,
                  const TTrainingRun::Display& display);
