/*
 * Runs the importance and response commands. Both load a network and a data file through
 * readStudy, which checks --out against the inputs, checks --format and fills gaps. Each then
 * builds a TTable of text cells and writes it through tableText as CSV, markdown or JSON.
 * Importance ranks input columns by the drop in a measure when each column is shuffled. Response
 * averages each output of the network as one named input steps through its values.
 */
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/Importance.h"
#include "cli/CliInput.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/OutputsApart.h"
#include "data/NumberText.h"
#include "engine/ThreadPool.h"
#include "files/EncodedTable.h"
#include "files/TextDataset.h"

using nlohmann::json;

namespace {

// The network and the data as evaluate reads them, gaps filled as the
// network learned; importance also needs the targets.
struct TStudy {
    std::unique_ptr<TNeuroNet> Net;
    std::shared_ptr<TThreadPool> Pool;
    TPatterns Patterns;
};

TStudy readStudy(const TStudyOptions& options)
{
    CheckOutputsApartFromInputs({{"--out", options.Out}}, {{"the network", options.Network}, {"the data", options.Data}});
    // The format is checked before any file is read, so a bad --format ends with exit 2 without
    // loading the network or the data.
    if (options.Format != "csv" && options.Format != "markdown" && options.Format != "json")
        throw CliError(kExitBadArguments, "--format " + options.Format + ": the formats are csv, markdown and json");
    TStudy study;
    study.Net = ReadNetworkArgument(options.Network);
    study.Pool = MakeThreadPool(0);
    study.Net->SetThreadPool(study.Pool);
    const std::vector<std::uint8_t> data = ReadWholeFile(options.Data, UINT64_MAX, "The file is larger than the memory");
    study.Patterns = PatternsFromBytes(options.Data, data, options.Outputs, *study.Net,
                                       {options.Classes, options.SkipBadRows, options.StrictCategories});
    // Gaps are filled with the encoding the network learned, so evaluation sees the same fills as
    // training did. The fill comes before the count check.
    FillGaps(study.Net->InputEncoding, study.Patterns.Rows);
    // A data file that yields no pattern ends with exit 3 rather than an empty table.
    if (study.Patterns.Rows.PatternCount() == 0)
        throw CliError(kExitBadInput, options.Data + ": holds no pattern");
    return study;
}

// A table as CSV, markdown or JSON (an array of objects, numbers as numbers).
struct TTable {
    std::vector<std::string> Columns;
    std::vector<std::vector<std::string>> Rows;
    // A numeric column is written bare in CSV, right-aligned and cut to four digits in markdown,
    // and as a JSON number.
    std::vector<bool> Numeric;      // by column
    // Must hold one key per column for JSON output. RunResponse passes its keys through
    // DistinctNames.
    std::vector<std::string> Keys;  // JSON's names of the columns, fixed, so no column's title takes another's place
};

// A number as a person reads it at a glance: four significant digits.
std::string fourDigits(const std::string& exact)
{
    char text[32];
    // std::stod throws on text that is not a number, so only cells of numeric columns may come
    // here. For example, "0.123456" becomes "0.1235" and "12345.6" becomes "1.235e+04".
    std::snprintf(text, sizeof text, "%.4g", std::stod(exact));
    return text;
}

// The caption appears only in markdown; JSON and CSV output leave it out.
std::string tableText(const TTable& table, const std::string& format, const std::string& caption)
{
    std::string out;
    if (format == "json") {
        json rows = json::array();
        for (const auto& row : table.Rows) {
            json object = json::object();
            for (std::size_t c = 0; c < row.size(); ++c)
                object[table.Keys[c]] = table.Numeric[c] ? json(std::stod(row[c])) : json(row[c]);
            rows.push_back(std::move(object));
        }
        // Indents by two spaces. Invalid UTF-8 in a name is replaced with U+FFFD instead of making
        // the dump throw.
        return rows.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    }
    if (format == "markdown") {
        // A '|' would end a markdown cell and a newline would end the row. For example, "a|b"
        // becomes "a\|b".
        const auto escaped = [](const std::string& text) {
            std::string e;
            for (char ch : text)
                e += ch == '|' ? std::string("\\|") : ch == '\n' ? std::string(" ") : std::string(1, ch);
            return e;
        };
        out = escaped(caption) + "\n\n|";
        std::string rule = "|";
        for (std::size_t c = 0; c < table.Columns.size(); ++c) {
            out += " " + escaped(table.Columns[c]) + " |";
            // The "---:" rule right-aligns a numeric column.
            rule += table.Numeric[c] ? " ---: |" : " --- |";
        }
        out += "\n" + rule + "\n";
        for (const auto& row : table.Rows) {
            out += "|";
            for (std::size_t c = 0; c < row.size(); ++c)
                out += " " + (table.Numeric[c] ? fourDigits(row[c]) : escaped(row[c])) + " |";
            out += "\n";
        }
        return out;
    }
    // CSV output is a header line and then one line per row. Numeric cells go out as they are, and
    // text passes through CsvField.
    for (std::size_t c = 0; c < table.Columns.size(); ++c)
        out += (c ? "," : "") + CsvField(table.Columns[c]);
    out += "\n";
    for (const auto& row : table.Rows) {
        for (std::size_t c = 0; c < row.size(); ++c)
            out += (c ? "," : "") + (table.Numeric[c] ? row[c] : CsvField(row[c]));
        out += "\n";
    }
    return out;
}

// Uses the network's class names when it has them. Otherwise the names are numbered from 1, so two
// outputs give "output1" and "output2".
std::vector<std::string> outputNames(const TNeuroNet& net)
{
    if (!net.ClassNames.empty())
        return net.ClassNames;
    std::vector<std::string> names;
    for (int j = 1; j <= net.OutputCount(); ++j)
        names.push_back("output" + std::to_string(j));
    return names;
}

// The column --input names: its header name, or its number from 1.
const TInputBlock& namedColumn(const std::vector<TInputBlock>& columns, const std::string& named)
{
    // A header name is matched first, so a column headed "2" is found by name before "2" is read
    // as a number.
    for (const TInputBlock& column : columns)
        if (column.Name == named)
            return column;
    std::size_t used = 0;
    int number = 0;
    try {
        number = std::stoi(named, &used);
    } catch (const std::exception&) {
        // An out-of-range or non-numeric string makes stoi throw. Setting used to 0 sends it to
        // the error below.
        used = 0;
    }
    // The whole string must be the number: "2x" stops after one character and is refused. With 3
    // columns, "4" is refused and the message offers "1 to 3".
    if (used != named.size() || number < 1 || number > int(columns.size()))
        throw CliError(kExitBadArguments, "--input " + named + ": name an input column by its name or its number, 1 to "
                                              + std::to_string(columns.size()));
    // Columns are numbered from 1 for the user but indexed from 0.
    return columns[std::size_t(number - 1)];
}

}  // namespace

int RunImportance(const TImportanceOptions& options)
{
    // Repeats are checked before any file is read.
    if (options.Repeats < 1)
        throw CliError(kExitBadArguments, "--repeats must be 1 or more");
    TStudy study = readStudy(options);
    const TNeuroNet& net = *study.Net;
    // The measure compares answers with targets, so data holding only inputs ends with exit 3.
    if (!study.Patterns.HasTargets)
        throw CliError(kExitBadInput, options.Data + ": importance needs the data's targets, and the data holds the inputs alone");
    // The default comes from the network and is replaced only when --measure names a known
    // measure. Either way the measure must then pass ImportanceMeasureProblem for this network.
    TImportanceMeasure measure = DefaultImportanceMeasure(net);
    if (!options.Measure.empty()) {
        const std::optional<TImportanceMeasure> named = ImportanceMeasureNamed(options.Measure);
        if (!named)
            throw CliError(kExitBadArguments, "--measure " + options.Measure + ": the measures are mse, accuracy and log-loss");
        measure = *named;
    }
    if (const std::string problem = ImportanceMeasureProblem(net, measure); !problem.empty())
        throw CliError(kExitBadArguments, "--measure " + ImportanceMeasureName(measure) + ": " + problem);
    const TImportance importance = PermutationImportance(net, study.Patterns.Rows, InputBlocks(net, study.Patterns.InputNames),
                                                         measure, options.Repeats, options.Seed);
    TTable table{{"rank", "column", "name", "mean", "deviation"}, {}, {true, true, false, true, true}, {}};
    table.Keys = table.Columns;
    int rank = 0;
    for (int k : ImportanceOrder(importance)) {
        const TColumnImportance& column = importance.Columns[std::size_t(k)];
        // Rank counts from 1 in ImportanceOrder's order. Column is k + 1, the 1-based position of
        // the column in importance.Columns.
        table.Rows.push_back({std::to_string(++rank), std::to_string(k + 1), column.Column.Name, ShortestText(column.Mean),
                              ShortestText(column.Deviation)});
    }
    const std::string caption = "The drop in " + ImportanceMeasureName(measure) + " (" + ShortestText(importance.Base)
                                + " on the data as it is) when a column is shuffled, over " + std::to_string(options.Repeats)
                                + " shuffles (seed " + std::to_string(options.Seed) + ")";
    WriteResult(options.Out, tableText(table, options.Format, caption));
    return kExitOk;
}

int RunResponse(const TResponseOptions& options)
{
    // Fewer than two points is refused with exit 2 before any file is read.
    if (options.Points < 2)
        throw CliError(kExitBadArguments, "--points must be 2 or more");
    TStudy study = readStudy(options);
    const TNeuroNet& net = *study.Net;
    const std::vector<TInputBlock> columns = InputBlocks(net, study.Patterns.InputNames);
    const TResponse response = AveragedResponse(net, study.Patterns.Rows, namedColumn(columns, options.Input), options.Points);
    // The input's column starts the table and is numeric only when the response has no labels. Its
    // JSON key is "value", and one column follows per output.
    TTable table{{response.Column.Name}, {}, {response.Labels.empty()}, {"value"}};
    for (const std::string& name : outputNames(net)) {
        table.Columns.push_back(name);
        table.Numeric.push_back(true);
        table.Keys.push_back(name);
    }
    // The input's value is "value", and an output of that name another.
    table.Keys = DistinctNames(table.Keys);
    for (std::size_t k = 0; k < response.Values.size(); ++k) {
        // Each row holds the input's value, either a number as text or its label, followed by the
        // mean of each output at that value.
        std::vector<std::string> row{response.Labels.empty() ? ShortestText(response.Values[k]) : response.Labels[k]};
        for (double mean : response.Means[k])
            row.push_back(ShortestText(mean));
        table.Rows.push_back(std::move(row));
    }
    const std::string caption = "The network's mean answer over the " + std::to_string(study.Patterns.Rows.PatternCount())
                                + " patterns as " + response.Column.Name + " takes each value, the other inputs as each pattern has them";
    WriteResult(options.Out, tableText(table, options.Format, caption));
    return kExitOk;
}
