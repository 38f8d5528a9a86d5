#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "engine/InputEncoding.h"
#include "engine/NetworkShape.h"
#include "files/TextDataset.h"

// Networks whose two ends follow from a table's columns, as new --from-data
// makes them; a sweep over hidden layers makes the same ones to know their
// shapes and starting networks before any run.

// What the columns give a network: its inputs after encoding, with the
// categories and fills found, and its outputs, one per class or target column.
struct TDataColumns {
    TInputEncoding Encoding;
    std::vector<std::string> ClassNames;
    int Inputs = 0, Outputs = 0;
};

// options.FromData as new reads it: text columns among the inputs (and those
// --category-columns names) as categories, empty cells as gaps, --classes and
// --skip-bad-rows as asked. Throws CliError.
TTextTable ReadTableFromData(const TNewOptions& options);

// The table's columns with options' --outputs and --missing. Throws CliError.
TDataColumns DataColumnsOf(const TTextTable& table, const TNewOptions& options);

// The encoded inputs, options.Layers, then the outputs. Throws CliError.
std::vector<int> SizesFromData(const TDataColumns& columns, const std::string& layers);

// The output activation new gives without --output: softmax for classes.
TActivation DefaultOutputOf(const TDataColumns& columns);

// The network of options.Layers between the columns' ends, with shape's
// activations, weights and scaling (its output's replaced by
// DefaultOutputOf when options.Output is empty), drawn from options.Seed.
// Throws CliError.
std::unique_ptr<TNeuroNet> NetworkFromColumns(const TDataColumns& columns, const TNewOptions& options,
                                              TNetworkShape shape);

// The table read and its columns made into a network, as new --from-data does.
std::unique_ptr<TNeuroNet> NetworkFromData(const TNewOptions& options, const TNetworkShape& shape);
