#include "cli/CliOutput.h"

#include <charconv>
#include <cmath>
#include <cstdio>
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

std::string ShortestText(double value)
{
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
