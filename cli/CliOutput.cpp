#include "cli/CliOutput.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>

#include "cli/ExitCode.h"
#include "files/FileAccess.h"

namespace {

// A character device such as /dev/null, or a pipe (a shell's >(gzip > r.gz)),
// takes the text as it comes: there is no file to replace, and none could be
// renamed over it.
bool isDevice(const std::string& fileName)
{
    struct stat status {};
    return ::stat(fileName.c_str(), &status) == 0 && (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode));
}

void writeToDevice(const std::string& fileName, const std::string& text)
{
    std::FILE* device = std::fopen(fileName.c_str(), "wb");
    if (!device)
        throw CliError(kExitFailure, FileErrorMessage("create", fileName, std::strerror(errno)));
    const bool written = std::fwrite(text.data(), 1, text.size(), device) == text.size();
    if (std::fclose(device) != 0 || !written)
        throw CliError(kExitFailure, FileErrorMessage("write", fileName, std::strerror(errno)));
}

}  // namespace

void WriteResult(const std::string& fileName, const std::string& text)
{
    if (fileName.empty() || fileName == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        if (std::fflush(stdout) != 0)
            throw CliError(kExitFailure, "Cannot write the standard output");
        return;
    }
    if (isDevice(fileName)) {
        writeToDevice(fileName, text);
        return;
    }
    std::string error;
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (!WriteFileAtomically(fileName, bytes, error))
        throw CliError(kExitFailure, error);
}

namespace {

bool isStandardOutput(const std::string& fileName) { return fileName == "-"; }

// Written as it comes rather than through a temporary file: the standard output and devices.
bool writtenAsItComes(const std::string& fileName) { return isStandardOutput(fileName) || isDevice(fileName); }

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
        if (outputs[i].FileName.empty() || isDevice(outputs[i].FileName))
            continue;
        for (std::size_t k = 0; k < i; ++k)
            if (!outputs[k].FileName.empty() && sameFileKey(outputs[k].FileName) == sameFileKey(outputs[i].FileName))
                throw CliError(kExitBadArguments, outputs[k].Option + " and " + outputs[i].Option + " name one file: "
                                                      + outputs[i].FileName);
    }
    for (const TOutputName& output : outputs) {
        std::string error;
        if (!output.FileName.empty() && !writtenAsItComes(output.FileName) && !CanSave(output.FileName, error))
            throw CliError(kExitFailure, error);
    }
}

void WriteOutputs(const std::vector<TOutput>& outputs)
{
    std::vector<std::unique_ptr<TPreparedSave>> saves;
    for (const TOutput& output : outputs) {
        if (output.FileName.empty() || writtenAsItComes(output.FileName))
            continue;
        const std::string content = output.Content();
        std::string error;
        saves.push_back(std::make_unique<TPreparedSave>());
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
        if (!saves.back()->Prepare(output.FileName, bytes, error))
            throw CliError(kExitFailure, error);
    }
    // A device that refuses its text (/dev/full) fails the command before any file is replaced.
    for (const TOutput& output : outputs)
        if (!output.FileName.empty() && !isStandardOutput(output.FileName) && isDevice(output.FileName))
            writeToDevice(output.FileName, output.Content());
    for (const auto& save : saves) {
        std::string error;
        if (!save->Commit(error))
            throw CliError(kExitFailure, error);
    }
    for (const TOutput& output : outputs)
        if (isStandardOutput(output.FileName))
            WriteResult(output.FileName, output.Content());
}
