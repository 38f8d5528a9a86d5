#pragma once

#include <string>

#include <CLI/CLI.hpp>

#include "training/RunRecord.h"

// What train and replay read from the command line.
struct TTrainOptions {
    std::string Network, Data, Out, Log, Record, ValidationFile, TestFile;
    std::string Fold;  // "k/K": hold fold k of K out as the test part
    int Folds = 0;     // above 0: every fold in turn, K runs
    int Outputs = -1;  // target columns of CSV text; -1: the network's outputs
    bool Quiet = false;
    bool StrictCategories = false;  // refuse categories the network does not know
    TRunRecord Run;    // the settings, speed and momentum; the setup dialog's defaults
    // Without --validation the part is chosen by the data's size.
    const CLI::Option* ValidationOption = nullptr;
    // Without --iterations or --weight-decay the algorithm's defaults hold.
    const CLI::Option* IterationsOption = nullptr;
    const CLI::Option* WeightDecayOption = nullptr;
    // Without --refit RefitByDefault decides.
    const CLI::Option* RefitOption = nullptr;
};

int RunTrain(const TTrainOptions& options);

struct TReplayOptions {
    std::string Record, Network, Data, ValidationFile, TestFile;
    bool Quiet = false;
    int Threads = -1;  // -1: as many as the record's run used
};

int RunReplay(const TReplayOptions& options);
