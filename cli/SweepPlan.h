#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/NetworkFromData.h"
#include "training/RunRecord.h"

// A sweep: the runs a sweep file asks for, every combination of its shapes
// (or hidden layers and ways with gaps), activations, algorithms, weight
// seeds, split seeds and folds, each run a shell command line of its own
// (new, then train with a record) so that any scheduler can run it.

struct TSweepAlgorithm {
    int Code = 3;
    std::string Label;  // names the runs and the summary's rows
    // train's options without their "--", with their values as text.
    std::vector<std::pair<std::string, std::string>> Options;
    // The settings its runs train with, as train takes them from the line
    // (the split seed and the fold are each run's own).
    TRunRecord Run;
};

struct TSweepDesign {
    std::string Data;  // absolute
    int Outputs = -1;  // target columns of CSV text; -1: the network's outputs
    std::vector<std::string> Shapes;  // as new writes them: "1-2-1", never "01-2-1"
    // Instead of shapes: hidden layers ("16", "32-16", written as new writes
    // them) between the data's own inputs and outputs, each network made as
    // new --from-data makes it, once for each of Missing ("fill",
    // "indicator"), its text columns (and CategoryColumns) categories.
    std::vector<std::string> Layers, Missing, CategoryColumns;
    std::vector<TDataColumns> Columns;  // the data's, for each of Missing
    bool Classes = false, SkipBadRows = false;  // how CSV text is read: train's (and new's) options
    std::vector<std::pair<std::string, std::string>> Activations;  // hidden, output
    std::vector<TSweepAlgorithm> Algorithms;
    std::vector<std::uint32_t> WeightSeeds, SplitSeeds;
    int Folds = 0;  // 0: no cross-validation
    std::string Validation, Test;  // percents as text; empty: train's default
    std::string InputScaling;      // new's --input-scaling; empty: its default
};

// Reads a sweep file (JSON); names a relative data path from the sweep file's
// folder. Every value passes train's own checks here, so that no run fails
// for a setting. Throws CliError (exit 3) saying what is wrong.
TSweepDesign ReadSweepDesign(const std::string& fileName);

struct TSweepRun {
    std::string Name;  // its folder under runs/
    std::string Shape, Hidden, Output, Algorithm;
    std::string Layers, Missing;  // of a network made from the data's columns; empty for one of a shape
    std::string InputScaling;  // empty: new's default
    int AlgorithmCode = 3;
    std::uint32_t WeightSeed = 1, SplitSeed = 1;
    int Fold = 0, Folds = 0;
    std::string Data;                     // absolute, as the line names it
    std::string Folder, Network, Record;  // absolute paths of its outputs
    std::string Command;                  // one shell line
    TRunRecord Settings;                  // what its record must say it was asked
    std::string StartSha256;              // of the network its new makes
};

// Every run of the design, with its outputs inside folder (absolute), the
// lines calling program (absolute). A path or value that would break a line
// in two is refused (CliError, exit 3), named.
std::vector<TSweepRun> PlanSweep(const TSweepDesign& design, const std::string& folder, const std::string& program);

// The manifest: each run's line, in order.
std::string ManifestText(const std::vector<TSweepRun>& runs);

// The manifest's own name, from its content ("runs-0123456789ab.txt"), so
// that a job queued for one plan never reads another.
std::string ManifestName(const std::string& manifest);

// The Slurm job array of one task per line of manifest, sized from its lines
// as written, each task's output beside the script. A task reads the manifest
// it was written for (manifestName in folder), never a later plan's.
std::string SlurmScript(const std::string& folder, const std::string& manifestName, const std::string& manifest);

// What sweep writes beside each run's outputs, so a summary can name the
// factors a record alone does not hold (the activations, the weight seed).
std::string SweepRunJson(const TSweepRun& run);

// The text quoted for a POSIX shell.
std::string ShellQuoted(const std::string& text);

// The offset of the first control character (below 0x20, or 0x7f) in text;
// npos when there is none.
std::size_t ControlCharacterAt(std::string_view text);
