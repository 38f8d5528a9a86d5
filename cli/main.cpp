// corvalith-cli: the workbench's runs, evaluations and conversions from a
// script, without a display.
#include <cstdio>
#include <exception>

#include <CLI/CLI.hpp>

#include "cli/Commands.h"
#include "cli/ExitCode.h"

namespace {

void addEvaluate(CLI::App& app, TEvaluateOptions& options)
{
    CLI::App* command = app.add_subcommand(
        "evaluate", "Write the network's outputs for every pattern as CSV, in the data's units, with the targets "
                    "and errors when the data has them");
    command->add_option("network", options.Network, "Network file (.crv)")->required();
    command->add_option("data", options.Data, "Dataset file (.nld) or CSV text")->required();
    command->add_option("--outputs", options.Outputs,
                        "Target columns at the end of the CSV text (default: the network's outputs, when present)");
    command->add_option("--out", options.Out, "Write to this file instead of the standard output");
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Corvalith on the command line: train, evaluate, export and convert without a display."};
    app.require_subcommand(1);
    app.set_version_flag("--version", "corvalith-cli 1.6");

    TEvaluateOptions evaluate;
    addEvaluate(app, evaluate);

    std::string network, header;
    CLI::App* exportC = app.add_subcommand("export-c", "Write the network as one dependency-free C header");
    exportC->add_option("network", network, "Network file (.crv)")->required();
    exportC->add_option("header", header, "Header to write (.h)")->required();

    TConvertOptions convert;
    CLI::App* convertCommand = app.add_subcommand("convert", "Turn CSV text into a dataset file (.nld) or back");
    convertCommand->add_option("in", convert.In, "File to read")->required();
    convertCommand->add_option("out", convert.Out, "File to write; its extension says which kind")->required();
    convertCommand->add_option("--outputs", convert.Outputs, "Target columns at the end of the CSV text")
        ->capture_default_str();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        return status == 0 ? kExitOk : kExitBadArguments;
    }

    try {
        if (app.got_subcommand("evaluate"))
            return RunEvaluate(evaluate);
        if (app.got_subcommand("export-c"))
            return RunExportC(network, header);
        return RunConvert(convert);
    } catch (const CliError& e) {
        std::fprintf(stderr, "corvalith-cli: %s\n", e.what());
        return e.Code();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvalith-cli: %s\n", e.what());
        return kExitBadInput;
    }
}
