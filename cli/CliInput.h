#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Network.h"
#include "files/DatasetFile.h"
#include "files/TextDataset.h"

// Networks and datasets named on the command line, read as the workbench
// reads them. Whatever cannot be read or used ends the command with
// kExitBadInput and the message the workbench would show.

std::unique_ptr<TNeuroNet> ReadNetworkArgument(const std::string& fileName);

// How CSV text is read (--classes, --skip-bad-rows); a dataset file (.nld)
// with either is refused, as neither means anything there.
struct TTextReading {
    bool Classes = false;      // the last column holds class labels, numbers too
    bool SkipBadRows = false;  // lines with an empty or unreadable cell are left out and listed on standard error
    // For a network that takes raw columns: a category it does not know is
    // refused instead of taken as none of its own with a warning.
    bool StrictCategories = false;
};
void RequireTextForReading(const std::string& fileName, const TTextReading& reading);

// A dataset file (.nld), or delimited text (anything else) whose last
// outputs columns are the targets. outputs < 0 means: the text holds exactly
// the network's inputs, or its inputs and outputs; 0: its inputs alone. Values that are not finite
// numbers are refused by name. A last column of class labels counts as one
// column and gives the network's outputs in the order of its classes.
struct TPatterns {
    TDatasetRows Rows;
    bool HasTargets = true;
    std::vector<std::string> InputNames;  // text with a header: its input columns' names
};
TPatterns ReadPatternsArgument(const std::string& fileName, int outputs, const TNeuroNet& net,
                               const TTextReading& reading = {});
// The same from the file's bytes, read before, so that what was hashed is
// what is read.
TPatterns PatternsFromBytes(const std::string& fileName, std::span<const std::uint8_t> bytes, int outputs,
                            const TNeuroNet& net, const TTextReading& reading = {});

// The same dataset as matrices, for the converter; classNames are the
// classes the targets stand for, empty when they are not classes.
void ReadMatricesArgument(const std::string& fileName, int outputs, TMatrix& inputs, TMatrix& targets,
                          std::vector<std::string>& classNames, const TTextReading& reading = {});
// The same from the text of fileName, already read, for net: outputs < 0
// means the network's outputs, or its classes when the last column holds
// class labels; labels are taken in the order of net's classes when it has
// them.
void MatricesFromText(const std::string& fileName, std::string_view text, int outputs, const TNeuroNet& net,
                      TMatrix& inputs, TMatrix& targets, std::vector<std::string>& classNames,
                      const TTextReading& reading = {});

// CSV text whose input columns may hold categories and gaps, as cells asks;
// a dataset file (.nld) is refused, since it holds numbers alone.
TTextTable ReadRawTable(const std::string& fileName, const TTextReading& reading, const TInputCells& cells);

// The program's rule, IsDatasetFile, for a file named on the command line.
bool IsDatasetFileName(const std::string& fileName);

// A regular file whole, as every input is read: a pipe, a device or a folder
// is refused at once, and so is a file larger than limit (tooLarge says why).
std::vector<std::uint8_t> ReadWholeFile(const std::string& name, std::uint64_t limit, const char* tooLarge);

// A run record's text, from a file of a size a record can have.
std::string ReadRecordFile(const std::string& fileName);
