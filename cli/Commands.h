#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The commands of corvalith-cli. Each returns its exit status or throws
// CliError; what they print goes to standard output, messages to standard
// error.

struct TEvaluateOptions {
    std::string Network, Data, Out;
    int Outputs = -1;  // the text's target columns; -1: as many as the network has, when present
    bool Confusion = false;  // a classifier's confusion matrix instead of the patterns' lines
    bool Classes = false;      // the text's last column holds class labels, numbers too
    bool SkipBadRows = false;  // leave out lines with an empty or unreadable cell
    bool StrictCategories = false;  // refuse categories the network does not know
    // With a run record: only the patterns the run held out as this part
    // ("training", "validation" or "test"); empty: every pattern.
    std::string Part, Record;
};
int RunEvaluate(const TEvaluateOptions& options);

int RunExportC(const std::string& network, const std::string& header);

// The network as one ONNX model.
int RunExportOnnx(const std::string& network, const std::string& model);

// A new network from a shape such as 8-16-1, or from a table's columns and
// the hidden layers.
struct TNewOptions {
    std::string Shape, Out;
    std::string Hidden = "tanh";
    std::string Output;  // empty: softmax for classes, else linear
    std::string FromData;             // CSV text whose columns give the inputs and outputs
    std::string Layers = "16";        // with FromData: the hidden layers' neurons, "16" or "32-16"
    int Outputs = 1;                  // with FromData: the target columns; a column of class labels counts as one
    std::string Missing = "fill";     // with FromData: "indicator" adds an input that says a cell was missing
    std::vector<std::string> CategoryColumns;  // with FromData: columns (numbers from 1, or names) of categories
    bool Classes = false, SkipBadRows = false;
    std::optional<std::uint32_t> Seed;
    std::vector<double> WeightRange;  // empty: each layer's range scaled to its fan-in
    std::vector<double> BiasRange;    // empty: biases start at zero
    std::string InputScaling;         // empty: kDefaultInputScaling
};
int RunNew(const TNewOptions& options);

struct TConvertOptions {
    std::string In, Out;
    int Outputs = 1;  // the text's target columns
    bool Classes = false;
    bool SkipBadRows = false;
};
int RunConvert(const TConvertOptions& options);

// Many runs from a sweep file: the manifest, then the runs themselves.
struct TSweepOptions {
    std::string Design, Out;
    int Jobs = 0;  // 0: one per core
    bool PlanOnly = false;
    bool Slurm = false;  // write a job array script instead of running
};
int RunSweep(const TSweepOptions& options);

// A trained network studied on a dataset, read as evaluate reads it.
struct TStudyOptions {
    std::string Network, Data, Out;
    std::string Format = "csv";  // csv, markdown or json
    int Outputs = -1;            // the text's target columns, as evaluate takes them
    bool Classes = false, SkipBadRows = false, StrictCategories = false;
};

// How much worse the network does on the data with each input column shuffled.
struct TImportanceOptions : TStudyOptions {
    int Repeats = 5;
    std::uint32_t Seed = 0;
    std::string Measure;  // empty: accuracy for a classifier, else mse
};
int RunImportance(const TImportanceOptions& options);

// The network's mean answer over the data as one input column moves.
struct TResponseOptions : TStudyOptions {
    std::string Input;  // a column's name or number from 1
    int Points = 20;
};
int RunResponse(const TResponseOptions& options);

// One table of many run records.
struct TSummarizeOptions {
    std::vector<std::string> Inputs;  // sweep folders and record files
    std::string Format = "csv";
    std::string GroupBy;  // empty: a row per run
    std::string Sort;     // a measure's column; empty: the order read (groups: best first)
    std::string Out;      // empty: the standard output
};
int RunSummarize(const TSummarizeOptions& options);

// One HTML file of a run record or a sweep folder, for a person to read or mail.
struct TReportOptions {
    std::string Input;  // a run record, or a sweep folder
    std::string Out;
    std::string Network, Data;  // the network the run left and its data, checked against the record
    std::string Part;           // training, validation, test or all; empty: the last part the run held out
    std::string Log;            // train's --log of the run
    int Repeats = 5;
    std::uint32_t Seed = 0;
};
int RunReport(const TReportOptions& options);
