/*
 * Exports a network file as an ONNX model, refusing a model path that is the network file and a
 * network for which OnnxExportProblem gives a reason (exit 3).
 */
#include "cli/CliInput.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/OutputsApart.h"
#include "files/OnnxExport.h"

int RunExportOnnx(const std::string& network, const std::string& model)
{
    CheckOutputsApartFromInputs({{"model", model}}, {{"network", network}});
    std::unique_ptr<TNeuroNet> net = ReadNetworkArgument(network);
    if (const std::string problem = OnnxExportProblem(*net); !problem.empty())
        throw CliError(kExitBadInput, network + ": " + problem);
    WriteResult(model, OnnxModelBytes(*net));
    return kExitOk;
}
