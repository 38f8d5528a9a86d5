/*
 * Turns command-line file arguments into networks, input and target matrices, patterns, raw tables
 * and record text, and stops on any bad input by throwing a CliError with the bad-input or
 * bad-arguments exit code. A file is first told apart as a dataset file (.nld) or CSV text. Text
 * is read or parsed into a TTextTable, and any skipped lines are reported on stderr. The table is
 * then split into inputs and targets, either by taking its last --outputs columns or through the
 * network's input encoding. PatternsFromBytes is the shared path for patterns: after the split it
 * checks the sizes against the network, non-finite values other than gaps, and the class names.
 */
#include "cli/CliInput.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "cli/ExitCode.h"
#include "files/FileAccess.h"
#include "files/EncodedTable.h"
#include "files/NetFile.h"
#include "files/TextDataset.h"
#include "training/PartFile.h"
#include "training/TrainingRun.h"

namespace {

// Every failure in this file ends here or in a CliError with kExitBadArguments, so callers never
// check a returned status.
[[noreturn]] void badInput(const std::string& message) { throw CliError(kExitBadInput, message); }

// The file is opened only to give a clear open error before ReadNetFile, whose own failure yields
// just the generic message; the handle is dropped on return.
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
    // At least one input column must remain: for 5 columns the accepted range is 1..4, and 0 or 5
    // is refused with that range in the message.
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
    // Without --classes, the reader decides from the content whether the last column holds labels.
    return reading.Classes ? TLastColumn::Labels : TLastColumn::ByContent;
}

// The lines left out are said, never passed over in silence.
void tellSkippedLines(const std::string& fileName, const TTextTable& table)
{
    // An empty text means no line was skipped, so nothing is printed.
    if (const std::string skipped = SkippedLinesText(table); !skipped.empty())
        std::fprintf(stderr, "corvalith-cli: %s: %s\n", fileName.c_str(), skipped.c_str());
}

void readTable(const std::string& fileName, TTextTable& table, const TTextReading& reading, int minimumColumns = 2,
               const TInputCells& cells = {})
{
    std::string error;
    // minimumColumns defaults to 2, which leaves room for one input and one target; callers pass 1
    // only for a single column of inputs.
    if (!ReadTextTable(fileName, table, error, badLinesOf(reading), minimumColumns, lastColumnOf(reading), cells))
        badInput(error);
    tellSkippedLines(fileName, table);
}

void parseTable(const std::string& fileName, std::string_view text, TTextTable& table, const TTextReading& reading,
                int minimumColumns = 2, const TInputCells& cells = {})
{
    // The size is checked before parsing, so oversized text is refused without building a table.
    if (const std::optional<std::string> tooLarge = TextSizeError(fileName, text.size()))
        badInput(*tooLarge);
    std::string reason;
    if (!ParseTextTable(text, table, reason, badLinesOf(reading), minimumColumns, lastColumnOf(reading), cells))
        badInput(FileErrorMessage("import", fileName, reason));
    tellSkippedLines(fileName, table);
}

// Categories the network does not know are said, or refused when strict.
void tellUnseen(const std::string& fileName, const std::vector<std::string>& unseen, const TTextReading& reading)
{
    if (unseen.empty())
        return;
    // With StrictCategories the first unseen category stops the program; otherwise it is only a
    // warning and the rows are kept.
    if (reading.StrictCategories)
        badInput(fileName + ": " + UnseenCategoriesMessage(unseen, true));
    std::fprintf(stderr, "corvalith-cli: %s: %s\n", fileName.c_str(), UnseenCategoriesMessage(unseen, false).c_str());
}

// The raw columns of a table as a network with an input encoding takes
// them: the inputs encoded with their gaps not numbers yet, then the targets
// (none when outputs is 0, or is below 0 and the text holds the input
// columns alone). The count of target columns read.
int splitEncoded(const std::string& fileName, const TTextTable& table, int outputs, const TNeuroNet& net,
                 const TTextReading& reading, TMatrix& inputs, TMatrix& values, std::vector<std::string>& classNames)
{
    const int rawInputs = int(net.InputEncoding.Columns.size());
    // Example: for a network with 3 raw input columns and outputs -1, a 3-column table is read as
    // inputs alone, while a 4-column table takes its target count from NetworkOutputColumns.
    const bool inputsAlone = outputs == 0 || (outputs < 0 && table.ColumnCount == rawInputs);
    const int targets = inputsAlone ? 0 : outputs < 0 ? NetworkOutputColumns(table, net.OutputCount()) : outputs;
    // Every column must be accounted for: the raw inputs plus the targets must equal the column
    // count exactly.
    if (table.ColumnCount - targets != rawInputs)
        badInput(fileName + ": " + std::to_string(table.ColumnCount) + " columns cannot hold the network's "
                 + std::to_string(rawInputs) + " input columns"
                 + (inputsAlone ? "" : " and " + std::to_string(targets) + " target columns"));
    std::vector<std::string> unseen;
    std::string reason;
    if (!SplitEncodedTable(table, targets, net.InputEncoding, inputs, values, classNames, reason, unseen, net.ClassNames))
        badInput(fileName + ": " + reason);
    tellUnseen(fileName, unseen, reading);
    return targets;
}

TPatterns encodedPatternsOfTable(const std::string& fileName, const TTextTable& table, int outputs,
                                 const TNeuroNet& net, const TTextReading& reading)
{
    TMatrix inputs, values;
    std::vector<std::string> classNames;
    TPatterns patterns;
    // HasTargets follows only from the count returned; when it is zero, values carries no target
    // columns.
    patterns.HasTargets = splitEncoded(fileName, table, outputs, net, reading, inputs, values, classNames) > 0;
    patterns.Rows = RowsFromMatrices(inputs, values);
    patterns.Rows.ClassNames = std::move(classNames);
    return patterns;
}



// A column of classes is one output column; --outputs that says otherwise
// is a mistake in the arguments, whatever the data holds.
void requireClassesOutputs(const TTextReading& reading, int outputs)
{
    // Outputs below 0 means the option was not given; --classes together with --outputs 1 is
    // accepted.
    if (reading.Classes && outputs >= 0 && outputs != 1)
        throw CliError(kExitBadArguments, "--classes reads the last column as the classes: leave --outputs "
                                              + std::to_string(outputs) + " out");
}

// Scripts write classes as whole numbers (0..9); for a network that
// classifies, such a last column read as targets is most likely its classes.
std::string classesHint(const TTextTable& table, const TNeuroNet& net, const TTextReading& reading)
{
    // The hint is offered only where it could help: no --classes, a network that classifies, no
    // column already read as classes, and at least one row.
    if (reading.Classes || !net.Classifies() || !table.ClassColumns.empty() || table.RowCount == 0)
        return {};
    for (int p = 0; p < table.RowCount; ++p) {
        // Values is row-major, so the last cell of row p is at (p+1)*ColumnCount-1; with 3
        // columns, row 0 gives index 2. The size_t product keeps large tables from overflowing
        // int.
        const double label = table.Values[std::size_t(p + 1) * std::size_t(table.ColumnCount) - 1];
        if (label != std::floor(label))
            return {};
    }
    return " (the last column holds whole numbers: --classes reads them as the classes)";
}

// Inputs alone, or inputs and targets as the network takes them; hint
// follows the message when they cannot be told apart.
TPatterns patternsOfTable(const std::string& fileName, const TTextTable& table, int outputs, const TNeuroNet& net,
                          const std::string& hint)
{
    TPatterns patterns;
    // Inputs are read alone when outputs is 0, or when it is not given, the column count equals
    // the network's inputs and the last column is not read as classes.
    const bool inputsAlone = outputs == 0 || (outputs < 0 && table.ColumnCount == net.InputCount()
                                               && !OutputClassColumn(table, 1));
    if (inputsAlone) {
        patterns.HasTargets = false;
        // The zero-column matrix gives RowsFromMatrices a matching row count with no targets.
        TMatrix inputs(table.RowCount, table.ColumnCount), none(table.RowCount, 0);
        for (int p = 0; p < table.RowCount; ++p)
            for (int i = 0; i < table.ColumnCount; ++i)
                inputs.SetItem(p, i, table.Values[std::size_t(p) * table.ColumnCount + i]);
        patterns.Rows = RowsFromMatrices(inputs, none);
        return patterns;
    }
    const int targets = outputs < 0 ? NetworkOutputColumns(table, net.OutputCount()) : outputs;
    // Without --outputs, NetworkOutputColumns can give a count that leaves no inputs, so it is
    // checked here; the classes hint follows the message.
    if (targets < 1 || targets >= table.ColumnCount)
        badInput(fileName + ": " + std::to_string(table.ColumnCount) + " columns cannot hold the inputs and "
                 + std::to_string(targets) + " outputs" + hint);
    TMatrix inputs, values;
    std::vector<std::string> classNames;
    // The network's class names are passed as the known classes, so labels in the file map to the
    // classes the network already has.
    splitTable(fileName, table, targets, inputs, values, classNames, net.ClassNames);
    patterns.Rows = RowsFromMatrices(inputs, values);
    patterns.Rows.ClassNames = std::move(classNames);
    return patterns;
}

// Records of ten million epochs fit in this; anything larger is not one.
constexpr std::uint64_t kMaxRecordBytes = std::uint64_t(512) << 20;

}  // namespace

void RequireTextForReading(const std::string& fileName, const TTextReading& reading)
{
    // Both options only shape how CSV text is read, so they are argument errors for a dataset
    // file.
    if (reading.Classes || reading.SkipBadRows)
        throw CliError(kExitBadArguments, std::string(reading.Classes ? "--classes" : "--skip-bad-rows")
                                              + " reads CSV text: " + fileName + " is a dataset file (.nld)");
}

bool IsDatasetFileName(const std::string& fileName)
{
    return IsDatasetFile(fileName);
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
    // Here the name alone decides; PatternsFromBytes also looks at the bytes.
    if (IsDatasetFileName(fileName)) {
        RequireTextForReading(fileName, reading);
        if (ReadDatasetFile(fileName, inputs, targets, error, &classNames) != DatasetReadResult::Loaded)
            badInput(error);
        return;
    }
    requireClassesOutputs(reading, outputs);
    TTextTable table;
    readTable(fileName, table, reading);
    // No known classes are passed, so class names come from the data itself.
    splitTable(fileName, table, outputs, inputs, targets, classNames);
}

void MatricesFromText(const std::string& fileName, std::string_view text, int outputs, const TNeuroNet& net,
                      TMatrix& inputs, TMatrix& targets, std::vector<std::string>& classNames,
                      const TTextReading& reading)
{
    requireClassesOutputs(reading, outputs);
    TTextTable table;
    parseTable(fileName, text, table, reading, 2, InputCellsFor(net.InputEncoding));
    // Without an input encoding, a missing --outputs falls back to the network's output count as
    // NetworkOutputColumns reads it from the table.
    if (net.InputEncoding.Empty()) {
        splitTable(fileName, table, outputs < 0 ? NetworkOutputColumns(table, net.OutputCount()) : outputs, inputs,
                   targets, classNames, net.ClassNames);
        return;
    }
    // Text that holds only the input columns passes splitEncoded, but training cannot use it, so
    // zero targets is refused here.
    if (splitEncoded(fileName, table, outputs, net, reading, inputs, targets, classNames) == 0)
        badInput(fileName + ": the text holds the network's input columns alone, and training needs its targets");
}

TPatterns ReadPatternsArgument(const std::string& fileName, int outputs, const TNeuroNet& net,
                               const TTextReading& reading)
{
    // With a limit of UINT64_MAX, only FitsInMemory can refuse the file for its size.
    return PatternsFromBytes(fileName, ReadWholeFile(fileName, UINT64_MAX, "The file is larger than the memory"), outputs,
                             net, reading);
}

TPatterns PatternsFromBytes(const std::string& fileName, std::span<const std::uint8_t> bytes, int outputs,
                            const TNeuroNet& net, const TTextReading& reading)
{
    TPatterns patterns;
    std::string hint;
    // The dataset check is given the bytes as well as the name.
    if (IsDatasetFile(fileName, bytes)) {
        RequireTextForReading(fileName, reading);
        std::string reason;
        if (DecodeDatasetRows(bytes, patterns.Rows, reason) != DatasetReadResult::Loaded)
            badInput(FileErrorMessage("read", fileName, reason));
        // A file of some of the classes answers as a test file of them does.
        try {
            // MatchPartClasses reports a mismatch by throwing runtime_error, which is turned into
            // a bad-input exit with the same text.
            MatchPartClasses(fileName, patterns.Rows, net);
        } catch (const std::runtime_error& e) {
            badInput(e.what());
        }
    } else if (!net.InputEncoding.Empty()) {
        requireClassesOutputs(reading, outputs);
        TTextTable table;
        // A single column is enough only when the encoding has one raw column, no targets are
        // asked for, and --classes is off.
        parseTable(fileName, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, table, reading,
                   outputs <= 0 && net.InputEncoding.Columns.size() == 1 && !reading.Classes ? 1 : 2,
                   InputCellsFor(net.InputEncoding));
        patterns = encodedPatternsOfTable(fileName, table, outputs, net, reading);
    } else {
        requireClassesOutputs(reading, outputs);
        TTextTable table;
        // A network of one input is answered for a column of inputs alone.
        parseTable(fileName, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, table, reading,
                   outputs <= 0 && net.InputCount() == 1 && !reading.Classes ? 1 : 2);
        hint = classesHint(table, net, reading);
        patterns = patternsOfTable(fileName, table, outputs, net, hint);
        patterns.InputNames = table.ColumnNames;
        // Names are kept only for the input columns, cut to the network's input count, so target
        // column names are dropped.
        patterns.InputNames.resize(std::min(table.ColumnNames.size(), std::size_t(net.InputCount())));
    }
    const TDatasetHeader& h = patterns.Rows.Header;
    // The output count is compared only when targets were read; input-only patterns can have any
    // header output count.
    if (h.InputCount != net.InputCount() || (patterns.HasTargets && h.OutputCount != net.OutputCount()))
        badInput(fileName + " - " + IncompatibleSizesText(h.InputCount, h.OutputCount, net.InputCount(), net.OutputCount())
                 + hint);
    // Gaps are allowed where the input encoding permits them; any other non-finite value is
    // refused.
    if (const std::string message = NonFiniteBesidesGaps(patterns.Rows, net.InputEncoding); !message.empty())
        badInput(fileName + ": " + message);
    if (const std::string problem = ClassNamesProblem(patterns.Rows, net); !problem.empty())
        badInput(fileName + ": " + problem);
    return patterns;
}

TTextTable ReadRawTable(const std::string& fileName, const TTextReading& reading, const TInputCells& cells)
{
    if (IsDatasetFileName(fileName))
        badInput(fileName + ": a dataset file (.nld) holds numbers alone; the columns of a network come from CSV text");
    TTextTable table;
    readTable(fileName, table, reading, 2, cells);
    return table;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& name, std::uint64_t limit, const char* tooLarge)
{
    TReadableFile file;
    std::string reason;
    if (!file.Open(name, reason))
        badInput(FileErrorMessage("open", name, reason));
    // The size is checked before allocating, so an oversized file never reaches the buffer.
    if (file.Size() > limit || !FitsInMemory(file.Size()))
        badInput(FileErrorMessage("open", name, tooLarge));
    // The buffer is sized to the whole file, and a single ReadAt fills it from offset 0.
    std::vector<std::uint8_t> bytes(file.Size());
    if (!file.ReadAt(0, bytes, reason))
        badInput(FileErrorMessage("read", name, reason));
    return bytes;
}

std::string ReadRecordFile(const std::string& fileName)
{
    // kMaxRecordBytes is 512 MiB; a larger file is refused as not being a run record.
    const std::vector<std::uint8_t> bytes = ReadWholeFile(fileName, kMaxRecordBytes, "Too large for a run record");
    // The bytes are copied into the string as they are, with no decoding or check for text.
    return std::string(bytes.begin(), bytes.end());
}
