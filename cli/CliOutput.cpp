#include "cli/CliOutput.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>

#include "cli/ExitCode.h"
#include "files/FileAccess.h"

void WriteResult(const std::string& fileName, const std::string& text)
{
    if (fileName.empty() || fileName == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        if (std::fflush(stdout) != 0)
            throw CliError(kExitFailure, "Cannot write the standard output");
        return;
    }
    std::string error;
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (!WriteFileAtomically(fileName, bytes, error))
        throw CliError(kExitFailure, error);
}

namespace {

bool isStandardOutput(const std::string& fileName) { return fileName == "-"; }

// The file a name stands for, links and "." and ".." resolved as far as the
// path exists.
std::string sameFileKey(const std::string& fileName)
{
    if (isStandardOutput(fileName))
        return fileName;
    std::error_code ignored;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(fileName), ignored);
    return canonical.empty() ? fileName : canonical.string();
}

}  // namespace

void CheckOutputs(const std::vector<TOutputName>& outputs)
{
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].FileName.empty())
            continue;
        for (std::size_t k = 0; k < i; ++k)
            if (!outputs[k].FileName.empty() && sameFileKey(outputs[k].FileName) == sameFileKey(outputs[i].FileName))
                throw CliError(kExitBadArguments, outputs[k].Option + " and " + outputs[i].Option + " name one file: "
                                                      + outputs[i].FileName);
    }
    for (const TOutputName& output : outputs) {
        std::string error;
        if (!output.FileName.empty() && !isStandardOutput(output.FileName) && !CanSave(output.FileName, error))
            throw CliError(kExitFailure, error);
    }
}

void WriteOutputs(const std::vector<TOutput>& outputs)
{
    std::vector<std::unique_ptr<TPreparedSave>> saves;
    for (const TOutput& output : outputs) {
        if (output.FileName.empty() || isStandardOutput(output.FileName))
            continue;
        const std::string content = output.Content();
        std::string error;
        saves.push_back(std::make_unique<TPreparedSave>());
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
        if (!saves.back()->Prepare(output.FileName, bytes, error))
            throw CliError(kExitFailure, error);
    }
    for (const auto& save : saves) {
        std::string error;
        if (!save->Commit(error))
            throw CliError(kExitFailure, error);
    }
    for (const TOutput& output : outputs)
        if (isStandardOutput(output.FileName))
            WriteResult(output.FileName, output.Content());
}
