#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Network.h"
#include "files/DatasetFile.h"
#include "training/RunRecord.h"
#include "training/RunSummary.h"

// A report a person can mail: one HTML file that needs nothing but a
// browser, its charts drawn by Vega from descriptions whose data they
// carry. Every text that comes from a record, a file or a dataset (names of
// files, classes and columns, outcomes) reaches the page escaped.

// Where Debian's libjs-vega keeps its modules.
inline constexpr const char* kVegaFolder = "/usr/share/javascript/vega";

// The Vega modules a report's charts need, read from folder and joined into
// one script that defines the global vega. Throws TError (BadInput) naming the
// file and the package when a module cannot be read.
std::string VegaScript(const std::string& folder = kVegaFolder);

// One line of the log train --log writes.
struct TEpochLogLine {
    int Epoch = 0;
    double TrainingMse = 0;
    double ValidationMse = 0;  // NaN when the run had no validation part
    double LargestRelativeError = 0;
};

// Reads such a log; throws TError (BadInput) naming the line that is not one.
std::vector<TEpochLogLine> ParseEpochLog(const std::string& text);

// Whether the log is the one the run of record wrote: as many epochs, each
// with the largest relative error the record holds. Empty when it is, else why not.
std::string EpochLogMismatch(const std::vector<TEpochLogLine>& log, const TRunRecord& record);

// What a report of one run shows. Net and Rows are both given or both left
// out: without them the report has what the record alone says.
struct TRunReport {
    std::string Title;  // names the run: its record's file name
    TRunRecord Record;
    std::vector<std::string> Sources;  // the files it was made from, one line each
    std::vector<TEpochLogLine> Log;    // empty: no log
    const TNeuroNet* Net = nullptr;    // the network the run left
    const TDatasetRows* Rows = nullptr;  // patterns with their targets, gaps filled
    std::string RowsName;                // which patterns they are: "the test part (30 patterns)"
    std::vector<std::string> InputNames; // the data's header, for the importance bars
    int ImportanceRepeats = 5;
    std::uint32_t ImportanceSeed = 0;
};

std::string RunReportHtml(const TRunReport& report, const std::string& vegaScript);

// What a report of a sweep shows: every run, and the runs grouped by shape.
struct TSweepReport {
    std::string Title;
    std::vector<TRunRow> Rows;
    std::vector<std::string> Warnings;  // runs left out, and why
};

std::string SweepReportHtml(const TSweepReport& report, const std::string& vegaScript);

// Text made safe for an HTML element's content or a quoted attribute.
std::string HtmlEscaped(const std::string& text);

// JSON made safe inside a <script> element: no "</" and no "<!--" survive,
// and JSON.parse gives back the same values.
std::string ScriptSafeJson(const std::string& json);
