/*
 * Runs report. A directory is read as a sweep folder and reported from its runs' records. Anything
 * else is one run's record, optionally with its epoch log, and with --network and --data also the
 * network the run left and a part of its data, each matched to the record by SHA-256. Both paths
 * load the Vega script before long work and write the HTML to --out.
 */
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Report.h"
#include "analysis/ReportRows.h"
#include "cli/CliInput.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/OutputsApart.h"
#include "engine/ThreadPool.h"
#include "files/EncodedTable.h"
#include "files/NetFile.h"
#include "files/Sha256.h"
#include "training/DataSplit.h"
#include "training/RunSetup.h"
#include "training/RunSummary.h"

namespace {

// Marked noreturn so callers can use it on paths that must not fall through.
[[noreturn]] void badInput(const std::string& message) { throw CliError(kExitBadInput, message); }

TRunRecord readRecord(const std::string& fileName)
{
    TRunRecord record;
    std::string reason;
    if (!ParseRunRecord(ReadRecordFile(fileName), record, reason))
        badInput(fileName + ": " + reason);
    return record;
}

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// "sweep-local" also for "sweep-local/" and "./sweep-local/.".
std::string folderName(const std::string& path)
{
    // lexically_normal turns "./sweep-local/." into "sweep-local/", whose filename is empty, so
    // parent_path gives "sweep-local".
    std::filesystem::path folder = std::filesystem::path(path).lexically_normal();
    if (folder.filename().empty())
        folder = folder.parent_path();
    // For a path such as "/" or ".", no folder name remains, and the path is shown as given.
    return folder.filename().empty() || folder.filename() == "." ? path : folder.filename().string();
}

// The network the run left, and no other: its bytes are hashed and read once.
std::unique_ptr<TNeuroNet> readRunNetwork(const std::string& name, const TRunRecord& record)
{
    // The hash and the decode use the same buffer, so the network checked is the network read.
    const std::vector<std::uint8_t> bytes = ReadWholeFile(name, UINT64_MAX, "The file is larger than the memory");
    if (Sha256Hex(bytes) != record.ResultSha256)
        badInput(name + " is not the network the run left: its SHA-256 differs from the record's");
    std::unique_ptr<TNeuroNet> net = DecodeNetFile(bytes);
    if (!net)
        badInput(name + ": not a network file this program can read");
    return net;
}

struct TReportPatterns {
    TPatterns Patterns;
    std::string Name;  // which of them they are, for the page
};

// The patterns of the part asked for, from the run's data, or the run's own
// validation or test file taken whole; the default is the part the run
// measured last of those it held out: test, else validation, else training.
TReportPatterns readPart(const TReportOptions& options, const TRunRecord& record, const TNeuroNet& net)
{
    const std::vector<std::uint8_t> bytes = ReadWholeFile(options.Data, UINT64_MAX, "The file is larger than the memory");
    const std::string hash = Sha256Hex(bytes);
    std::string ownPart;
    // The hash picks the file's role: the run's validation file, its test file, or its data. A
    // file matching none of them ends with exit 3.
    if (hash == record.ValidationFileSha256)
        ownPart = "validation";
    else if (hash == record.TestFileSha256)
        ownPart = "test";
    else if (hash != record.DataSha256)
        badInput(options.Data + " is not the data the run used: its SHA-256 is none of the record's");
    TReportPatterns read;
    // The data is read with the record's outputs, classes and bad-row setting, so the table
    // matches what the run read.
    read.Patterns = PatternsFromBytes(options.Data, bytes, record.DataOutputs, net,
                                      {record.DataClasses, record.DataSkipBadRows, false});
    if (!read.Patterns.HasTargets)
        badInput(options.Data + ": a report needs the data's targets, and the data holds the inputs alone");
    FillGaps(net.InputEncoding, read.Patterns.Rows);
    const int patterns = read.Patterns.Rows.PatternCount();
    const auto named = [](const std::string& part, int count) {
        return "the " + part + " (" + std::to_string(count) + (count == 1 ? " pattern)" : " patterns)");
    };
    if (!ownPart.empty()) {
        // The run's own validation or test file is taken whole. --part may then only be empty, its
        // own part, or "all".
        if (!options.Part.empty() && options.Part != ownPart && options.Part != "all")
            throw CliError(kExitBadArguments, options.Data + " is the run's " + ownPart + " file: --part " + options.Part
                                                  + " is in the run's data");
        read.Name = named(ownPart + " file", patterns);
        return read;
    }
    if (options.Part == "all") {
        read.Name = named("data", patterns);
        return read;
    }
    if (options.Part.empty()) {
        TReportRows part = DefaultReportRows(read.Patterns.Rows, record);
        read.Patterns.Rows = std::move(part.Rows);
        read.Name = std::move(part.Name);
        return read;
    }
    // The split is recomputed from the pattern count and the run's settings, told whether
    // validation and test came from separate files, so it repeats the run's division.
    const TSplitIndices split = RunSplitIndices(patterns, record.Settings, !record.ValidationFileSha256.empty(),
                                                !record.TestFileSha256.empty());
    const std::string& part = options.Part;
    // A RefitEpochs of 0 or more marks a refit network, which trained on the validation part, so
    // that part is refused.
    if (part == "validation" && record.RefitEpochs >= 0)
        throw CliError(kExitBadArguments, "--part validation: the run's refit network trained on its validation part, "
                                          "which it no longer holds back");
    // Any part other than training or validation takes the test indices.
    const std::vector<int>& chosen = part == "training" ? split.Training : part == "validation" ? split.Validation : split.Test;
    if (chosen.empty())
        badInput("The run held out no " + part + " part of " + options.Data);
    // The class names are set aside and put back on the selected rows.
    std::vector<std::string> classNames = std::move(read.Patterns.Rows.ClassNames);
    read.Patterns.Rows = SelectRows(read.Patterns.Rows, chosen);
    read.Patterns.Rows.ClassNames = std::move(classNames);
    // The name counts the chosen rows, for example "the test part (25 patterns)".
    read.Name = named(part + " part", int(chosen.size()));
    return read;
}

std::string runReport(const TReportOptions& options)
{
    CheckOutputsApartFromInputs({{"--out", options.Out}}, {{"the record", options.Input},
                                                           {"--network", options.Network},
                                                           {"--data", options.Data},
                                                           {"--log", options.Log}});
    if (options.Repeats < 1)
        throw CliError(kExitBadArguments, "--repeats must be 1 or more");
    // Read before any long work, so that a missing library is said at once.
    const std::string vega = VegaScript();
    TRunReport report;
    report.Record = readRecord(options.Input);
    report.Title = fileName(options.Input);
    report.Sources.push_back("Record: " + options.Input);
    if (!options.Log.empty()) {
        report.Log = ParseEpochLog(ReadRecordFile(options.Log));
        // The log must agree with the record, or the report ends with exit 3.
        if (const std::string mismatch = EpochLogMismatch(report.Log, report.Record); !mismatch.empty())
            badInput(options.Log + " is not the log of this run: " + mismatch);
        report.Sources.push_back("Log: " + options.Log);
    }
    std::unique_ptr<TNeuroNet> net;
    std::shared_ptr<TThreadPool> pool;
    // report.Net and report.Rows point into net and part, which live in this scope until
    // RunReportHtml returns.
    TReportPatterns part;
    if (!options.Network.empty()) {
        net = readRunNetwork(options.Network, report.Record);
        pool = MakeThreadPool(0);
        net->SetThreadPool(pool);
        part = readPart(options, report.Record, *net);
        report.Net = net.get();
        report.Rows = &part.Patterns.Rows;
        report.RowsName = part.Name;
        report.InputNames = part.Patterns.InputNames;
        report.ImportanceRepeats = options.Repeats;
        report.ImportanceSeed = options.Seed;
        report.Sources.push_back("Network: " + options.Network + ", the one the run left");
        report.Sources.push_back("Data: " + options.Data + ", " + part.Name);
    }
    return RunReportHtml(report, vega);
}

std::string sweepReport(const TReportOptions& options)
{
    // A sweep report takes none of the single-run options. Repeats and seed are not checked here.
    for (const auto& [option, value] : {std::pair<const char*, const std::string*>{"--network", &options.Network},
                                        {"--data", &options.Data}, {"--log", &options.Log}, {"--part", &options.Part}})
        if (!value->empty())
            throw CliError(kExitBadArguments, std::string("A sweep's report is made from its runs' records: leave ")
                                                  + option + " out");
    std::vector<TNamedFile> inputs{{"the sweep folder", options.Input}};
    // The first check guards the folder itself before anything is read.
    CheckOutputsApartFromInputs({{"--out", options.Out}}, inputs);
    const std::string vega = VegaScript();
    TSweepReport report;
    report.Title = folderName(options.Input);
    std::vector<std::string> files;
    report.Rows = ReadSweepRows(options.Input, &report.Warnings, &files);
    for (const std::string& warning : report.Warnings)
        std::fprintf(stderr, "corvalith-cli: %s\n", warning.c_str());
    for (const std::string& file : files)
        inputs.push_back({"a file the report reads,", file});
    // The second check covers every file ReadSweepRows read, so an --out that is one of the
    // folder's records is refused.
    CheckOutputsApartFromInputs({{"--out", options.Out}}, inputs);
    // The check for an empty folder comes after the output check, so a clash is reported first.
    if (report.Rows.empty())
        badInput(options.Input + ": no run to report");
    return SweepReportHtml(report, vega);
}

}  // namespace

int RunReport(const TReportOptions& options)
{
    // --network and --data must be given together or not at all.
    if (options.Network.empty() != options.Data.empty())
        throw CliError(kExitBadArguments, "--network and --data go together: the network the run left and its data");
    if (!options.Part.empty() && options.Data.empty())
        throw CliError(kExitBadArguments, "--part needs --network and --data");
    std::error_code error;
    // A looping link is refused before is_directory. The error_code overload returns false instead
    // of throwing, so a path it cannot examine is treated as a record.
    if (IsLinkLoop(options.Input))
        badInput(options.Input + ": a symbolic link that loops");
    const std::string html = std::filesystem::is_directory(options.Input, error) ? sweepReport(options) : runReport(options);
    WriteResult(options.Out, html);
    return kExitOk;
}
