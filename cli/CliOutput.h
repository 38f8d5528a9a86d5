#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Writes a command's text result: to standard output when fileName is empty
// or "-", otherwise whole or not at all, through a temporary file, so a
// failed command never leaves half a file.
void WriteResult(const std::string& fileName, const std::string& text);

// An output of a command: the option that names it and the file it names,
// "-" for the standard output, as everywhere on this command line.
struct TOutputName {
    std::string Option;
    std::string FileName;
};

// Checked before a command does its work: two outputs that name one file are
// refused (exit 2), and so is an output that could not be written (exit 1).
// Options left empty are not asked for.
void CheckOutputs(const std::vector<TOutputName>& outputs);

// An output and what makes its content, called once when it is written, so
// that no two long contents need be held at once.
struct TOutput {
    std::string FileName;
    std::function<std::string()> Content;
};

// Writes a command's outputs all or none: every file is written in full
// beside its target before the first is replaced; the standard output comes
// last. Empty names are skipped.
void WriteOutputs(const std::vector<TOutput>& outputs);

