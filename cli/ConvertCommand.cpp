#include <filesystem>

#include "cli/CliInput.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/OutputsApart.h"
#include "files/CExport.h"
#include "files/TextDataset.h"

// A header written to the standard output ("-") takes its C names from the
// network's file, as if saved beside it: xor.crv gives xor_evaluate.
int RunExportC(const std::string& network, const std::string& header)
{
    CheckOutputsApartFromInputs({{"header", header}}, {{"network", network}});
    std::unique_ptr<TNeuroNet> net = ReadNetworkArgument(network);
    const std::string named = header == "-" ? std::filesystem::path(network).stem().string() + ".h" : header;
    WriteResult(header, CHeaderText(*net, named));
    return kExitOk;
}

// Text to a dataset file or a dataset file to text, by the names' extensions.
// Classes travel both ways: a text column of labels becomes one output per
// class with their names in the dataset file, and such a file becomes text
// with the label column again.
int RunConvert(const TConvertOptions& options)
{
    if (IsDatasetFileName(options.In) == IsDatasetFileName(options.Out))
        throw CliError(kExitBadArguments, "convert: one of the two files must be a dataset file (.nld), the other text");
    CheckOutputsApartFromInputs({{"out", options.Out}}, {{"in", options.In}});
    TMatrix inputs, targets;
    std::vector<std::string> classNames;
    ReadMatricesArgument(options.In, options.Outputs, inputs, targets, classNames,
                         {options.Classes, options.SkipBadRows});
    std::string error;
    const bool written = IsDatasetFileName(options.Out)
                             ? WriteDatasetFile(options.Out, inputs, targets, error, classNames)
                             : WriteTextDataset(options.Out, inputs, targets, error, {}, classNames);
    if (!written)
        throw CliError(kExitFailure, error);
    return kExitOk;
}
