#include <algorithm>
#include <charconv>
#include <cmath>

#include "cli/CliOutput.h"
#include "cli/CliInput.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "engine/NetworkShape.h"
#include "files/EncodedTable.h"
#include "files/NetFile.h"

namespace {

TActivation activationNamed(const std::string& option, const std::string& name)
{
    const std::optional<TActivation> activation = ActivationFromName(name);
    if (!activation)
        throw CliError(kExitBadArguments, option + " " + name
                                              + ": the activations are linear, logistic, tanh, sine, satlin, "
                                                "symsatlin, relu and softmax");
    return *activation;
}

void requireRange(const std::string& option, const std::vector<double>& range)
{
    if (range.size() != 2 || !std::isfinite(range[0]) || !std::isfinite(range[1]) || range[0] > range[1])
        throw CliError(kExitBadArguments, option + " must be two finite numbers, the lower first");
}

TInputScaling inputScalingNamed(const std::string& name)
{
    const std::optional<TInputScaling> scaling = InputScalingFromName(name);
    if (!scaling)
        throw CliError(kExitBadArguments, "--input-scaling " + name + ": the scalings are standard and range");
    return *scaling;
}

// The column --category-columns names: its number from 1, or its header name.
std::size_t categoryColumn(const std::string& named, const TTextTable& table)
{
    const auto at = std::find(table.ColumnNames.begin(), table.ColumnNames.end(), named);
    if (at != table.ColumnNames.end())
        return std::size_t(at - table.ColumnNames.begin());
    int number = 0;
    const auto [end, ec] = std::from_chars(named.data(), named.data() + named.size(), number);
    if (ec != std::errc() || end != named.data() + named.size() || number < 1 || number > table.ColumnCount)
        throw CliError(kExitBadArguments, "--category-columns " + named + ": no such column; name one by its header or its number, 1 to "
                                              + std::to_string(table.ColumnCount));
    return std::size_t(number - 1);
}

// The data's table, its text columns among the inputs categories and its
// empty cells gaps, read again when columns of numbers are to be categories.
TTextTable rawTable(const TNewOptions& options)
{
    const TTextReading reading{options.Classes, options.SkipBadRows};
    TInputCells cells{true, {}};
    TTextTable table = ReadRawTable(options.FromData, reading, cells);
    if (options.CategoryColumns.empty())
        return table;
    cells.Kinds.assign(std::size_t(table.ColumnCount - options.Outputs), TColumnReading::Auto);
    for (const std::string& named : options.CategoryColumns) {
        const std::size_t c = categoryColumn(named, table);
        if (c >= cells.Kinds.size())
            throw CliError(kExitBadArguments, "--category-columns " + named + ": a target column, not an input");
        cells.Kinds[c] = TColumnReading::Category;
    }
    return ReadRawTable(options.FromData, reading, cells);
}

// The shape's sizes from the data: its encoded inputs, the hidden layers,
// then an output for each class or target column.
std::vector<int> sizesFromData(const TNewOptions& options, int inputs, int outputs)
{
    std::vector<int> sizes;
    std::string reason;
    if (!ParseShape(std::to_string(inputs) + "-" + options.Layers + "-" + std::to_string(outputs), sizes, reason))
        throw CliError(kExitBadArguments, "--layers " + options.Layers + ": " + reason);
    return sizes;
}

// A network whose inputs and outputs follow from the data's columns, with
// the categories and fills it found.
std::unique_ptr<TNeuroNet> networkFromData(const TNewOptions& options, TNetworkShape shape)
{
    if (options.Missing != "fill" && options.Missing != "indicator")
        throw CliError(kExitBadArguments, "--missing " + options.Missing + ": the choices are fill and indicator");
    const TTextTable table = rawTable(options);
    if (options.Outputs < 1 || options.Outputs >= table.ColumnCount)
        throw CliError(kExitBadInput, options.FromData + ": --outputs must be between 1 and "
                                          + std::to_string(table.ColumnCount - 1) + " for its "
                                          + std::to_string(table.ColumnCount) + " columns");
    TInputEncoding encoding;
    std::string reason;
    if (!LearnInputEncoding(table, options.Outputs, options.Missing == "indicator", encoding, reason))
        throw CliError(kExitBadInput, options.FromData + ": " + reason);
    TMatrix inputs, targets;
    std::vector<std::string> classNames, unseen;
    if (!SplitEncodedTable(table, options.Outputs, encoding, inputs, targets, classNames, reason, unseen))
        throw CliError(kExitBadInput, options.FromData + ": " + reason);
    shape.Sizes = sizesFromData(options, inputs.Cols(), targets.Cols());
    if (options.Output.empty())
        shape.Output = classNames.empty() ? TActivation::Linear : TActivation::Softmax;
    if (shape.Output == TActivation::Softmax && targets.Cols() < 2)
        throw CliError(kExitBadArguments, "--output softmax needs an output for each class, two or more");
    std::unique_ptr<TNeuroNet> net = MakeNetwork(shape, options.Seed);
    net->InputEncoding = std::move(encoding);
    net->ClassNames = std::move(classNames);
    return net;
}

}  // namespace

int RunNew(const TNewOptions& options)
{
    TNetworkShape shape;
    std::string reason;
    if (options.FromData.empty() == options.Shape.empty())
        throw CliError(kExitBadArguments, "new takes a shape such as 8-16-1, or --from-data FILE.csv, one of them");
    if (options.FromData.empty() && !ParseShape(options.Shape, shape.Sizes, reason))
        throw CliError(kExitBadArguments, reason);
    shape.Hidden = activationNamed("--hidden", options.Hidden);
    if (shape.Hidden == TActivation::Softmax && (shape.Sizes.size() > 2 || !options.FromData.empty()))
        throw CliError(kExitBadArguments, "--hidden softmax: softmax can only be the output layer's activation");
    shape.Output = activationNamed("--output", options.Output.empty() ? "linear" : options.Output);
    if (options.FromData.empty() && shape.Output == TActivation::Softmax && shape.Sizes.back() < 2)
        throw CliError(kExitBadArguments, "--output softmax needs an output for each class, two or more");
    if (!options.WeightRange.empty()) {
        requireRange("--weight-range", options.WeightRange);
        shape.ScaledWeights = false;
        shape.WeightFrom = options.WeightRange[0];
        shape.WeightTo = options.WeightRange[1];
    }
    if (!options.BiasRange.empty()) {
        requireRange("--bias-range", options.BiasRange);
        shape.RandomBiases = true;
        shape.BiasFrom = options.BiasRange[0];
        shape.BiasTo = options.BiasRange[1];
    }
    if (!options.InputScaling.empty())
        shape.InputScaling = inputScalingNamed(options.InputScaling);
    CheckOutputs({{"--out", options.Out}});
    const std::unique_ptr<TNeuroNet> net =
        options.FromData.empty() ? MakeNetwork(shape, options.Seed) : networkFromData(options, shape);
    const std::vector<std::uint8_t> bytes = EncodeNetFile(*net);
    WriteOutputs({{options.Out, [&] { return std::string(bytes.begin(), bytes.end()); }}});
    return kExitOk;
}
