#pragma once

#include "training/RunRecord.h"
#include "training/RunSetup.h"

// What the caller of RunAndRecord hears of the run.
struct TRunListeners {
    // Once the data and settings are taken, right before the first epoch.
    std::function<void(const TTrainingRun&)> Started;
    // After every epoch, once; may set the stop state.
    std::function<void(const TTrainingRun&)> EpochDone;
    // Whether the person asked the run to stop; read after every epoch of a
    // refit, which reports no epochs of its own.
    std::function<bool()> StopAsked;
    // After every epoch and between the patterns of long epochs: the place to
    // process events.
    TTrainingRun::Pump Pump;
    // Every display window's statistics.
    TTrainingRun::Display Display;
    // The record keeps every epoch's largest error, one entry per epoch;
    // without it only the last epoch's, so a long run needs no memory per epoch.
    bool KeepEpochErrors = true;
    // Measure the training part's error after every epoch as well
    // (TTrainingRun::TrainingMse), for a log of every epoch.
    bool MeasureTraining = false;
};

// A whole run as the workbench's Start makes it, from the training set that
// LoadTrainingSet read to the network it leaves, with its record filled in:
// the speed and momentum, the parts, the epochs, the outcome. The window and
// the command line both run through here, so the same settings and data give
// the same network, bit for bit. The record's settings, speed and momentum
// say what to run; its result fields are filled in.
// With settings.Refit the starting network is then trained again, on the
// training part's patterns followed by the validation part's, for the kept
// network's epochs, as a run without parts on those patterns would train it
// (no stop but the epochs, an overflow or a stall); the record's figures are
// that network's, its training part those patterns and its validation part
// none. A run the person stopped or that overflowed is not refit.
// Raises the errors of PrepareRunParts and TTrainingRun before an epoch runs,
// and a refusal of a refit without a validation part.
// True when the last epoch's evaluation overflowed.
bool RunAndRecord(TNeuroNet& net, const TDatasetRows& rows, TMatrix& errors, TRunRecord& record, int& stopState,
                  TDatasetRows validationFile, TDatasetRows testFile, const TRunListeners& listeners);
