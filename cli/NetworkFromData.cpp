/*
 * Builds the network that new --from-data makes. It reads the data table, a second time when
 * columns are named as categories. It then learns the input encoding and class names, derives the
 * layer sizes from the encoded widths around --layers, and makes the network with that encoding
 * and those names attached. Failures become CliError, with exit 2 for bad options and exit 3 for
 * unusable data.
 */
#include "cli/NetworkFromData.h"

#include <algorithm>
#include <charconv>

#include "cli/CliInput.h"
#include "cli/ExitCode.h"
#include "files/EncodedTable.h"

namespace {

// The column --category-columns names: its number from 1, or its header name.
std::size_t categoryColumn(const std::string& named, const TTextTable& table)
{
    // Header names are tried first, so a header "3" means that column and not the third one.
    const auto at = std::find(table.ColumnNames.begin(), table.ColumnNames.end(), named);
    if (at != table.ColumnNames.end())
        return std::size_t(at - table.ColumnNames.begin());
    int number = 0;
    const auto [end, ec] = std::from_chars(named.data(), named.data() + named.size(), number);
    // from_chars must consume the whole string and give a number from 1 to ColumnCount. With 5
    // columns, "0", "6" and "2a" are all refused.
    if (ec != std::errc() || end != named.data() + named.size() || number < 1 || number > table.ColumnCount)
        throw CliError(kExitBadArguments, "--category-columns " + named + ": no such column; name one by its header or its number, 1 to "
                                              + std::to_string(table.ColumnCount));
    return std::size_t(number - 1);
}

void requireMissingChoice(const TNewOptions& options)
{
    if (options.Missing != "fill" && options.Missing != "indicator")
        throw CliError(kExitBadArguments, "--missing " + options.Missing + ": the choices are fill and indicator");
}

}  // namespace

// Columns of numbers named as categories are read again, so that their cells
// are taken as categories.
TTextTable ReadTableFromData(const TNewOptions& options)
{
    const TTextReading reading{options.Classes, options.SkipBadRows};
    // The first read leaves Kinds empty, so every column is read as the reader chooses.
    TInputCells cells{true, {}, options.Outputs};
    TTextTable table = ReadRawTable(options.FromData, reading, cells);
    if (options.CategoryColumns.empty())
        return table;
    cells.Kinds.assign(std::size_t(std::max(0, table.ColumnCount - options.Outputs)), TColumnReading::Auto);
    for (const std::string& named : options.CategoryColumns) {
        const std::size_t c = categoryColumn(named, table);
        if (c >= cells.Kinds.size())
            throw CliError(kExitBadArguments, "--category-columns " + named + ": a target column, not an input");
        cells.Kinds[c] = TColumnReading::Category;
    }
    // The first read only supplied the column names and count; this second read applies the
    // category kinds.
    return ReadRawTable(options.FromData, reading, cells);
}

TDataColumns DataColumnsOf(const TTextTable& table, const TNewOptions& options)
{
    requireMissingChoice(options);
    // At least one column must stay an input, so 4 columns allow --outputs from 1 to 3. The
    // message names the data file.
    if (options.Outputs < 1 || options.Outputs >= table.ColumnCount)
        throw CliError(kExitBadInput, options.FromData + ": --outputs must be between 1 and "
                                          + std::to_string(table.ColumnCount - 1) + " for its "
                                          + std::to_string(table.ColumnCount) + " columns");
    TDataColumns columns;
    std::string reason;
    if (!LearnInputEncoding(table, options.Outputs, options.Missing == "indicator", columns.Encoding, reason))
        throw CliError(kExitBadInput, options.FromData + ": " + reason);
    TMatrix inputs, targets;
    std::vector<std::string> unseen;
    // The split is run here only for the widths of the encoded inputs and targets and for the
    // class names. With categories encoded, Inputs can exceed the number of input columns.
    if (!SplitEncodedTable(table, options.Outputs, columns.Encoding, inputs, targets, columns.ClassNames, reason,
                           unseen))
        throw CliError(kExitBadInput, options.FromData + ": " + reason);
    columns.Inputs = inputs.Cols();
    columns.Outputs = targets.Cols();
    return columns;
}

std::vector<int> SizesFromData(const TDataColumns& columns, const std::string& layers)
{
    std::vector<int> sizes;
    std::string reason;
    // The full shape is composed as text and parsed, so Inputs 7, --layers "16-8" and Outputs 3
    // give "7-16-8-3". Any parse failure is reported against --layers.
    if (!ParseShape(std::to_string(columns.Inputs) + "-" + layers + "-" + std::to_string(columns.Outputs), sizes,
                    reason))
        throw CliError(kExitBadArguments, "--layers " + layers + ": " + reason);
    return sizes;
}

TActivation DefaultOutputOf(const TDataColumns& columns)
{
    // Any class names give softmax; a table without classes gives linear outputs.
    return columns.ClassNames.empty() ? TActivation::Linear : TActivation::Softmax;
}

std::unique_ptr<TNeuroNet> NetworkFromColumns(const TDataColumns& columns, const TNewOptions& options,
                                              TNetworkShape shape)
{
    shape.Sizes = SizesFromData(columns, options.Layers);
    if (options.Output.empty())
        shape.Output = DefaultOutputOf(columns);
    // This check also covers an explicit --output softmax, and it can only run here, once the
    // number of outputs is known from the data.
    if (shape.Output == TActivation::Softmax && columns.Outputs < 2)
        throw CliError(kExitBadArguments, "--output softmax needs an output for each class, two or more");
    std::unique_ptr<TNeuroNet> net = MakeNetwork(shape, options.Seed);
    // The encoding and class names travel with the network, which importance and report later use
    // to read data and name outputs.
    net->InputEncoding = columns.Encoding;
    net->ClassNames = columns.ClassNames;
    return net;
}

std::unique_ptr<TNeuroNet> NetworkFromData(const TNewOptions& options, const TNetworkShape& shape)
{
    // The --missing choice is checked before the file is read, so a bad choice fails at once;
    // DataColumnsOf checks it again for its other callers.
    requireMissingChoice(options);
    return NetworkFromColumns(DataColumnsOf(ReadTableFromData(options), options), options, shape);
}
