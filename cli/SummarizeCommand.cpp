/*
 * Reads run records, from sweep folders or single record files, into one table of runs or of
 * groups, and writes it as CSV, Markdown or JSON. readRows gathers the rows and adds every file it
 * read to the list of inputs. RunSummarize checks --out against the named inputs before reading
 * anything, and again after readRows has added the files it read. It then sorts the runs or
 * groups, builds the table and renders it. The three renderers take the same TSummaryTable and
 * match each row's cells to Columns by position.
 */
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/OutputsApart.h"
#include "data/NumberText.h"
#include "files/TextDataset.h"
#include "training/RunSummary.h"
#include "training/SummaryTable.h"

using nlohmann::json;

namespace {

using TCell = TSummaryCell;
using TTable = TSummaryTable;

std::string fourDigits(double value) { return SummaryFourDigits(value); }

std::string cellText(const TCell& c) { return SummaryCellText(c); }

// An empty cell stays empty; text goes out as every CSV of the program does.
std::string csvField(const std::string& value)
{
    return value.empty() ? value : CsvField(value);
}

std::string csv(const TTable& t)
{
    std::string out;
    // Column names go out as they are; only the cells pass through csvField.
    for (std::size_t i = 0; i < t.Columns.size(); ++i)
        out += (i ? "," : "") + t.Columns[i];
    out += "\n";
    for (const auto& row : t.Rows) {
        for (std::size_t i = 0; i < row.size(); ++i)
            out += (i ? "," : "") + csvField(cellText(row[i]));
        out += "\n";
    }
    return out;
}

// Four digits read at a glance; columns no row fills are left out.
std::string markdown(const TTable& t)
{
    // Only the columns FilledColumns returns are shown, in that order; csv and jsonText keep every
    // column.
    const std::vector<std::size_t> shown = FilledColumns(t);
    const auto cell = [](const TCell& c) {
        // Text cells and NaN numbers go out as cellText gives them, with each '|' escaped as "\|"
        // so that a value cannot split a Markdown column; other numbers get four digits.
        if (!c.IsNumber || std::isnan(c.Number)) {
            std::string escaped;
            for (char ch : cellText(c))
                escaped += ch == '|' ? std::string("\\|") : std::string(1, ch);
            return escaped;
        }
        return fourDigits(c.Number);
    };
    std::string out = "|", rule = "|";
    for (std::size_t i : shown) {
        out += " " + t.Columns[i] + " |";
        rule += "---|";
    }
    out += "\n" + rule + "\n";
    for (const auto& row : t.Rows) {
        out += "|";
        for (std::size_t i : shown)
            out += " " + cell(row[i]) + " |";
        out += "\n";
    }
    return out;
}

std::string jsonText(const TTable& t)
{
    json rows = json::array();
    for (const auto& row : t.Rows) {
        json object = json::object();
        for (std::size_t i = 0; i < row.size(); ++i) {
            const TCell& c = row[i];
            // JSON has no NaN, so a NaN number becomes null. A text cell keeps its text even when
            // it looks like a number.
            object[t.Columns[i]] = c.IsNumber ? (std::isnan(c.Number) ? json(nullptr) : json(c.Number)) : json(c.Text);
        }
        rows.push_back(std::move(object));
    }
    // Two-space indentation; the newline ends the file's last line.
    return rows.dump(2) + "\n";
}

// What is left out of the table goes to the standard error, named; every
// file read is added to read.
std::vector<TRunRow> readRows(const std::vector<std::string>& inputs, std::vector<TNamedFile>& read)
{
    std::vector<TRunRow> rows;
    std::vector<std::string> files;
    for (const std::string& input : inputs) {
        std::error_code error;
        // A looping link is warned about and skipped, and the other inputs are still read.
        if (IsLinkLoop(input)) {
            std::fprintf(stderr, "corvalith-cli: %s skipped: a symbolic link that loops\n", input.c_str());
            continue;
        }
        // The error_code forms report a file system error as false instead of throwing, so such a
        // path reaches the "no such sweep folder" refusal.
        if (std::filesystem::is_directory(input, error)) {
            std::vector<std::string> warnings;
            std::vector<TRunRow> more = ReadSweepRows(input, &warnings, &files);
            for (const std::string& warning : warnings)
                std::fprintf(stderr, "corvalith-cli: %s\n", warning.c_str());
            rows.insert(rows.end(), more.begin(), more.end());
        } else if (std::filesystem::exists(input, error)) {
            rows.push_back(ReadRecordRow(input));
            // The run.json beside a single record counts as read too, so --out cannot replace it.
            files.push_back((std::filesystem::path(input).parent_path() / "run.json").string());
        } else {
            throw CliError(kExitBadInput, input + ": no such sweep folder or run record");
        }
    }
    // Every file is added after all inputs are read, with one label for all of them.
    for (const std::string& file : files)
        read.push_back({"a file the summary reads,", file});
    return rows;
}

}  // namespace

int RunSummarize(const TSummarizeOptions& options)
{
    std::vector<TNamedFile> inputs;
    for (const std::string& input : options.Inputs)
        inputs.push_back({"the input", input});
    CheckOutputsApartFromInputs({{"--out", options.Out}}, inputs);
    // Checked before anything is read: -1 leaves the order as it is.
    const int sort = options.Sort.empty() ? -1 : int(MeasureNamed(options.Sort));
    std::vector<TRunRow> rows;
    TTable table;
    rows = readRows(options.Inputs, inputs);
    // A record inside a folder named is as much an input as the folder.
    CheckOutputsApartFromInputs({{"--out", options.Out}}, inputs);
    if (rows.empty())
        throw CliError(kExitBadInput, "No run to summarize: every input was left out (see above)");
    // Without --group-by each run is a row; with it the rows are grouped first, and the sort
    // applies to the groups rather than to the runs.
    if (options.GroupBy.empty()) {
        if (sort >= 0)
            SortByMeasure(rows, TRunMeasure(sort));
        table = RunTable(rows);
    } else {
        std::vector<TRunGroup> groups = GroupRuns(rows, options.GroupBy);
        if (sort >= 0)
            SortByMeasure(groups, TRunMeasure(sort));
        // The last argument is true only for Markdown output.
        table = GroupTable(groups, options.GroupBy, options.Format == "markdown");
    }
    const std::string& f = options.Format;
    // Any format other than "markdown" or "json" is written as CSV.
    const std::string out = f == "markdown" ? markdown(table) : f == "json" ? jsonText(table) : csv(table);
    WriteResult(options.Out, out);
    return kExitOk;
}
