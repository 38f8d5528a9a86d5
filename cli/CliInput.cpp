#include "cli/CliInput.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "analysis/GraphPlot.h"
#include "cli/ExitCode.h"
#include "files/FileAccess.h"
#include "files/NetFile.h"
#include "files/TextDataset.h"
#include "training/TrainingRun.h"

namespace {

[[noreturn]] void badInput(const std::string& message) { throw CliError(kExitBadInput, message); }

void requireReadable(const std::string& fileName)
{
    TReadableFile file;
    std::string reason;
    if (!file.Open(fileName, reason))
        badInput(FileErrorMessage("open", fileName, reason));
}

// The last outputs columns of a table are the targets; a column of class
// labels counts as one.
void splitTable(const std::string& fileName, const TTextTable& table, int outputs, TMatrix& inputs, TMatrix& targets,
                std::vector<std::string>& classNames, const std::vector<std::string>& knownClasses = {})
{
    if (outputs < 1 || outputs >= table.ColumnCount)
        badInput(fileName + ": --outputs must be between 1 and " + std::to_string(table.ColumnCount - 1)
                 + " for its " + std::to_string(table.ColumnCount) + " columns");
    std::string reason;
    if (!SplitTextTable(table, outputs, inputs, targets, classNames, reason, knownClasses))
        badInput(fileName + ": " + reason + (outputs != 1 && OutputClassColumn(table, outputs) ? " (--outputs 1)" : ""));
}

TBadLines badLinesOf(const TTextReading& reading) { return reading.SkipBadRows ? TBadLines::Skip : TBadLines::Refuse; }

TLastColumn lastColumnOf(const TTextReading& reading)
{
    return reading.Classes ? TLastColumn::Labels : TLastColumn::ByContent;
}

// The lines left out are said, never passed over in silence.
void tellSkippedLines(const std::string& fileName, const TTextTable& table)
{
    if (const std::string skipped = SkippedLinesText(table); !skipped.empty())
        std::fprintf(stderr, "corvalith-cli: %s: %s\n", fileName.c_str(), skipped.c_str());
}

void readTable(const std::string& fileName, TTextTable& table, const TTextReading& reading, int minimumColumns = 2)
{
    std::string error;
    if (!ReadTextTable(fileName, table, error, badLinesOf(reading), minimumColumns, lastColumnOf(reading)))
        badInput(error);
    tellSkippedLines(fileName, table);
}

}  // namespace

void RequireTextForReading(const std::string& fileName, const TTextReading& reading)
{
    if (reading.Classes || reading.SkipBadRows)
        throw CliError(kExitBadArguments, std::string(reading.Classes ? "--classes" : "--skip-bad-rows")
                                              + " reads CSV text: " + fileName + " is a dataset file (.nld)");
}

bool IsDatasetFileName(const std::string& fileName)
{
    std::string lower = fileName;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".nld") == 0;
}

std::unique_ptr<TNeuroNet> ReadNetworkArgument(const std::string& fileName)
{
    requireReadable(fileName);
    std::unique_ptr<TNeuroNet> net;
    if (!ReadNetFile(fileName, net))
        badInput(fileName + ": not a network file this program can read");
    return net;
}

void ReadMatricesArgument(const std::string& fileName, int outputs, TMatrix& inputs, TMatrix& targets,
                          std::vector<std::string>& classNames, const TTextReading& reading)
{
    std::string error;
    if (IsDatasetFileName(fileName)) {
        RequireTextForReading(fileName, reading);
        if (ReadDatasetFile(fileName, inputs, targets, error, &classNames) != DatasetReadResult::Loaded)
            badInput(error);
        return;
    }
    TTextTable table;
    readTable(fileName, table, reading);
    splitTable(fileName, table, outputs, inputs, targets, classNames);
}

void MatricesFromText(const std::string& fileName, std::string_view text, int outputs, const TNeuroNet& net,
                      TMatrix& inputs, TMatrix& targets, std::vector<std::string>& classNames,
                      const TTextReading& reading)
{
    if (text.size() > kMaxTextDatasetSize)
        badInput(FileErrorMessage("import", fileName, "The file is larger than 256 MiB"));
    TTextTable table;
    std::string reason;
    if (!ParseTextTable(text, table, reason, badLinesOf(reading), 2, lastColumnOf(reading)))
        badInput(FileErrorMessage("import", fileName, reason));
    tellSkippedLines(fileName, table);
    splitTable(fileName, table, outputs < 0 ? NetworkOutputColumns(table, net.OutputCount()) : outputs, inputs, targets,
               classNames, net.ClassNames);
}

TPatterns ReadPatternsArgument(const std::string& fileName, int outputs, const TNeuroNet& net,
                               const TTextReading& reading)
{
    TPatterns patterns;
    std::string error;
    if (IsDatasetFileName(fileName)) {
        RequireTextForReading(fileName, reading);
        if (!ReadDatasetRows(fileName, patterns.Rows, error))
            badInput(error);
    } else {
        if (reading.Classes && outputs == 0)
            throw CliError(kExitBadArguments, "--classes reads the last column as the classes: leave --outputs 0 out");
        TTextTable table;
        // A network of one input is answered for a column of inputs alone.
        readTable(fileName, table, reading, outputs <= 0 && net.InputCount() == 1 && !reading.Classes ? 1 : 2);
        const bool inputsAlone = outputs == 0 || (outputs < 0 && table.ColumnCount == net.InputCount()
                                                   && !OutputClassColumn(table, 1));
        if (inputsAlone) {
            patterns.HasTargets = false;
            TMatrix inputs(table.RowCount, table.ColumnCount), none(table.RowCount, 0);
            for (int p = 0; p < table.RowCount; ++p)
                for (int i = 0; i < table.ColumnCount; ++i)
                    inputs.SetItem(p, i, table.Values[std::size_t(p) * table.ColumnCount + i]);
            patterns.Rows = RowsFromMatrices(inputs, none);
        } else {
            const int targets = outputs < 0 ? NetworkOutputColumns(table, net.OutputCount()) : outputs;
            if (targets < 1 || targets >= table.ColumnCount)
                badInput(fileName + ": " + std::to_string(table.ColumnCount)
                         + " columns cannot hold the inputs and " + std::to_string(targets) + " outputs");
            TMatrix inputs, values;
            std::vector<std::string> classNames;
            splitTable(fileName, table, targets, inputs, values, classNames, net.ClassNames);
            patterns.Rows = RowsFromMatrices(inputs, values);
            patterns.Rows.ClassNames = std::move(classNames);
        }
    }
    const TDatasetHeader& h = patterns.Rows.Header;
    if (h.InputCount != net.InputCount() || (patterns.HasTargets && h.OutputCount != net.OutputCount()))
        badInput(fileName + " - " + IncompatibleSizesText(h.InputCount, h.OutputCount, net.InputCount(), net.OutputCount()));
    if (const std::string message = NonFiniteValueMessage(patterns.Rows); !message.empty())
        badInput(fileName + ": " + message);
    if (const std::string problem = ClassNamesProblem(patterns.Rows, net); !problem.empty())
        badInput(fileName + ": " + problem);
    return patterns;
}
