#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/Matrix.h"
#include "engine/InputEncoding.h"
#include "engine/NetworkShape.h"
#include "training/RunRecord.h"

// A network made and trained on matrices in memory, as corvalith-cli new
// makes it from Shape with Seed and train trains it with --seed Seed and the
// settings given; a setting left out takes what train takes when its option
// is left out.
struct TFitRequest {
    TNetworkShape Shape;
    std::uint32_t Seed = 1;  // of the starting weights and of the split
    TAlgorithm Algorithm = TAlgorithm::Lbfgs;
    std::optional<int> MaxIterations;
    std::optional<double> WeightDecay;
    std::optional<double> ValidationPercent;
    int Threads = 0;
    // The classes the targets stand for, one-hot; empty when they are values.
    std::vector<std::string> ClassNames;
    // How the network takes raw columns, as new --from-data learns it; the
    // inputs are then encoded by it, their gaps not numbers until the run
    // fills them from its training part.
    TInputEncoding Encoding;
};

struct TFitResult {
    std::unique_ptr<TNeuroNet> Net;
    std::vector<std::uint8_t> StartBytes;  // the network file new would write, which the run started from
    TRunRecord Record;
    std::string RecordJson;
};

// The record names the data by the SHA-256 of the dataset file (.nld) that
// holds the matrices and class names, so writing that file lets the run replay.
// Raises the core's errors (TError) with the person's text when the settings or
// data are refused.
TFitResult FitArrays(const TFitRequest& request, const TMatrix& inputs, const TMatrix& targets);
