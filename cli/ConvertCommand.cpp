#include "cli/CliInput.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "files/CExport.h"
#include "files/TextDataset.h"

int RunExportC(const std::string& network, const std::string& header)
{
    std::unique_ptr<TNeuroNet> net = ReadNetworkArgument(network);
    std::string error;
    if (!ExportNetworkAsC(*net, header, error))
        throw CliError(kExitFailure, error);
    return kExitOk;
}

// Text to a dataset file or a dataset file to text, by the names' extensions.
int RunConvert(const TConvertOptions& options)
{
    if (IsDatasetFileName(options.In) == IsDatasetFileName(options.Out))
        throw CliError(kExitBadArguments, "convert: one of the two files must be a dataset file (.nld), the other text");
    TMatrix inputs, targets;
    ReadMatricesArgument(options.In, options.Outputs, inputs, targets);
    std::string error;
    const bool written = IsDatasetFileName(options.Out) ? WriteDatasetFile(options.Out, inputs, targets, error)
                                                        : WriteTextDataset(options.Out, inputs, targets, error);
    if (!written)
        throw CliError(kExitFailure, error);
    return kExitOk;
}
