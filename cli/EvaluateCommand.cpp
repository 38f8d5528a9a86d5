#include "cli/CliInput.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "data/NumberText.h"
#include "engine/Errors.h"

namespace {

// Whether the network computed its outputs for inputs: an overflow that the
// engine raises as an error, in the scaling or in a layer, is an overflow all
// the same.
bool evaluated(TNeuroNet& net, std::span<const double> inputs)
{
    try {
        net.SetInputs(net.InputCount(), inputs.data());
        return net.Evaluate();
    } catch (const FloatingPointError&) {
        return false;
    }
}

std::string headerLine(int outputs, bool targets)
{
    std::string line;
    auto names = [&](const char* stem) {
        for (int j = 1; j <= outputs; ++j)
            line += (line.empty() ? "" : ",") + std::string(stem) + std::to_string(j);
    };
    names("output");
    if (targets) {
        names("target");
        names("error");
    }
    return line + "\n";
}

}  // namespace

// One line per pattern: the outputs in the user's units, then, when the data
// has them, the targets and the errors target - output. The whole text is
// made before anything is written, so an overflow leaves no partial result.
int RunEvaluate(const TEvaluateOptions& options)
{
    std::unique_ptr<TNeuroNet> net = ReadNetworkArgument(options.Network);
    const TPatterns patterns = ReadPatternsArgument(options.Data, options.Outputs, *net);
    const TDatasetRows& rows = patterns.Rows;
    std::string text = headerLine(net->OutputCount(), patterns.HasTargets);
    for (int p = 0; p < rows.PatternCount(); ++p) {
        if (!evaluated(*net, rows.Inputs(p)))
            throw CliError(kExitUnstable, "Pattern " + std::to_string(p + 1) + ": Overflow while evaluating the outputs!");
        std::string line;
        for (double o : net->Outputs)
            line += (line.empty() ? "" : ",") + ShortestText(o);
        if (patterns.HasTargets) {
            const auto targets = rows.Targets(p);
            for (double t : targets)
                line += "," + ShortestText(t);
            for (std::size_t j = 0; j < targets.size(); ++j)
                line += "," + ShortestText(double(static_cast<Extended>(targets[j]) - net->Outputs[j]));
        }
        text += line + "\n";
    }
    WriteResult(options.Out, text);
    return kExitOk;
}
