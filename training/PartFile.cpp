/*
 * Reads a validation or test part as either a dataset file or delimited text and maps its classes
 * onto the network's by name. ReadPartFile opens the file, reads just its first bytes to tell the
 * format, applies the size limits, then reads it whole and hands the bytes to DecodePartRows.
 * DecodePartRows dispatches on IsDatasetFile and ends with CheckDatasetRows. Every failure in that
 * path throws a BadInput TError whose message names the file. CheckPartFile makes the lighter
 * check the setup dialog needs, returning a reason instead of throwing and tolerating counts that
 * class matching may later reconcile.
 */
#include "training/PartFile.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/Errors.h"
#include "files/FileAccess.h"
#include "files/EncodedTable.h"
#include "files/TextDataset.h"
#include "training/TrainingRun.h"

namespace {

constexpr const char* kNoClassesToMatch = "the network names no classes to match its labels to";

[[noreturn]] void refuse(const std::string& fileName, const std::string& reason)
{
    throw TError(TErrorKind::BadInput, fileName + ": " + reason);
}

// Only min(size, magic size) bytes are read, which is enough for IsDatasetFile; a shorter file
// gives a shorter buffer.
bool readStart(const TReadableFile& file, std::vector<std::uint8_t>& bytes, std::string& reason)
{
    bytes.resize(std::min<std::uint64_t>(file.Size(), kDatasetMagic.size()));
    return file.ReadAt(0, bytes, reason);
}

TDatasetRows decodeDatasetFile(const std::string& fileName, std::span<const std::uint8_t> bytes, const TNeuroNet& net)
{
    TDatasetRows rows;
    std::string reason;
    // Any result other than Loaded is an error, and the classes are matched before the rows are
    // returned.
    if (DecodeDatasetRows(bytes, rows, reason) != DatasetReadResult::Loaded)
        throw TError(TErrorKind::BadInput, FileErrorMessage("read", fileName, reason));
    MatchPartClasses(fileName, rows, net);
    return rows;
}

// A part's raw columns as a network that takes them reads them, its gaps
// left for the run to fill; categories it does not know join what is said.
TDatasetRows encodedRows(const std::string& fileName, const TTextTable& table, const TNeuroNet& net,
                         std::string* said)
{
    // A label column needs the network's names to order the outputs, so it is refused before the
    // split is attempted.
    if (OutputClassColumn(table, 1) && net.ClassNames.empty())
        refuse(fileName, kNoClassesToMatch);
    TMatrix inputs, targets;
    std::vector<std::string> classNames, unseen;
    std::string reason;
    if (!SplitEncodedTable(table, NetworkOutputColumns(table, net.OutputCount()), net.InputEncoding, inputs, targets,
                           classNames, reason, unseen, net.ClassNames))
        refuse(fileName, reason);
    // said already holds the skipped-lines text from decodeText, so the message is joined with ";
    // " only when that text is not empty.
    if (said && !unseen.empty())
        *said += (said->empty() ? "" : "; ") + UnseenCategoriesMessage(unseen, false);
    TDatasetRows rows = RowsFromMatrices(inputs, targets);
    rows.ClassNames = std::move(classNames);
    return rows;
}

TDatasetRows decodeText(const std::string& fileName, std::string_view text, const TNeuroNet& net,
                        const TPartReading& reading, std::string* leftOut)
{
    // The size limit is checked before parsing so an oversized text is refused without building a
    // table.
    if (const std::optional<std::string> tooLarge = TextSizeError(fileName, text.size()))
        throw TError(TErrorKind::BadInput, *tooLarge);
    TTextTable table;
    std::string reason;
    if (!ParseTextTable(text, table, reason, reading.BadLines, 2, reading.LastColumn, InputCellsFor(net.InputEncoding)))
        throw TError(TErrorKind::BadInput, FileErrorMessage("import", fileName, reason));
    // leftOut is overwritten here, then handed to encodedRows, which may append to it.
    if (leftOut)
        *leftOut = SkippedLinesText(table);
    // Encoded networks take their own path with its own label check; the size check below applies
    // only to plain numeric columns.
    if (!net.InputEncoding.Empty())
        return encodedRows(fileName, table, net, leftOut);
    if (const std::optional<std::string> problem = PartTextSizesProblem(table, net.InputCount(), net.OutputCount()))
        throw TError(TErrorKind::BadInput, fileName + " - " + *problem);
    // Labels put in order by themselves would give the outputs an order nobody chose.
    if (OutputClassColumn(table, 1) && net.ClassNames.empty())
        refuse(fileName, kNoClassesToMatch);
    TMatrix inputs, targets;
    std::vector<std::string> classNames;
    if (!SplitTextTable(table, NetworkOutputColumns(table, net.OutputCount()), inputs, targets, classNames, reason,
                        net.ClassNames))
        refuse(fileName, reason);
    TDatasetRows rows = RowsFromMatrices(inputs, targets);
    rows.ClassNames = std::move(classNames);
    return rows;
}

}  // namespace

void MatchPartClasses(const std::string& fileName, TDatasetRows& rows, const TNeuroNet& net)
{
    // No class names, or the network's exact list in the same order, means the targets already sit
    // in the network's columns.
    if (rows.ClassNames.empty() || rows.ClassNames == net.ClassNames)
        return;
    if (net.ClassNames.empty())
        refuse(fileName, kNoClassesToMatch);
    // column[c] is the network's index of the rows' class c: with network classes {a, b, c} and
    // rows' {c, a}, column is {2, 0}, so a target row (1, 0) becomes (0, 0, 1).
    std::vector<std::size_t> column;
    for (const std::string& name : rows.ClassNames) {
        const auto at = std::find(net.ClassNames.begin(), net.ClassNames.end(), name);
        if (at == net.ClassNames.end())
            refuse(fileName, "The class '" + ShownText(name) + "' is not one of the network's classes: "
                                 + ClassListText(net.ClassNames));
        column.push_back(std::size_t(at - net.ClassNames.begin()));
    }
    // targets[c] is read for each of the rows' class names, so the rows are taken to hold one
    // target per name.
    const std::size_t inputs = std::size_t(rows.Header.InputCount), outputs = net.ClassNames.size();
    std::vector<double> values;
    values.reserve(std::size_t(rows.PatternCount()) * (inputs + outputs));
    // Values are rebuilt pattern by pattern as the inputs followed by the network's outputs
    // zero-filled, with each known class's target scattered into its column.
    for (int p = 0; p < rows.PatternCount(); ++p) {
        values.insert(values.end(), rows.Inputs(p).begin(), rows.Inputs(p).end());
        const std::size_t first = values.size();
        values.resize(first + outputs, 0.0);
        const std::span<const double> targets = rows.Targets(p);
        for (std::size_t c = 0; c < column.size(); ++c)
            values[first + column[c]] = targets[c];
    }
    rows.Values = std::move(values);
    rows.Header.OutputCount = int(outputs);
    rows.ClassNames = net.ClassNames;
}

TDatasetRows DecodePartRows(const std::string& fileName, std::span<const std::uint8_t> bytes, const TNeuroNet& net,
                            const TPartReading& reading, std::string* leftOut)
{
    // A dataset file never writes leftOut, so clearing it first leaves it empty in that case.
    if (leftOut)
        leftOut->clear();
    TDatasetRows rows = IsDatasetFile(fileName, bytes)
                            ? decodeDatasetFile(fileName, bytes, net)
                            : decodeText(fileName, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, net,
                                         reading, leftOut);
    // Both formats pass the same final check against the network.
    CheckDatasetRows(rows, fileName, net);
    return rows;
}

TDatasetRows ReadPartFile(const std::string& fileName, const TNeuroNet& net)
{
    // An empty name means no part, and the result is empty rows rather than an error.
    if (fileName.empty())
        return {};
    TReadableFile file;
    std::string reason;
    if (!file.Open(fileName, reason))
        throw TError(TErrorKind::BadInput, FileErrorMessage("open", fileName, reason));
    std::vector<std::uint8_t> bytes;
    if (!readStart(file, bytes, reason))
        throw TError(TErrorKind::BadInput, FileErrorMessage("read", fileName, reason));
    // The text size limit applies only to text and is tested before the whole file is read; the
    // memory check below holds for both formats.
    if (!IsDatasetFile(fileName, bytes))
        if (const std::optional<std::string> tooLarge = TextSizeError(fileName, file.Size()))
            throw TError(TErrorKind::BadInput, *tooLarge);
    if (!FitsInMemory(file.Size()))
        throw TError(TErrorKind::BadInput, FileErrorMessage("open", fileName, "The file is larger than the memory"));
    bytes.resize(file.Size());
    if (!file.ReadAt(0, bytes, reason))
        throw TError(TErrorKind::BadInput, FileErrorMessage("read", fileName, reason));
    // The whole file is read with the default reading.
    return DecodePartRows(fileName, bytes, net);
}

std::optional<std::string> PartTextSizesProblem(const TTextTable& table, int netInputs, int netOutputs)
{
    // With a label column the targets take one column and the classes count its labels; otherwise
    // they take netOutputs columns, one per output.
    const TClassColumn* labels = OutputClassColumn(table, 1);
    const int outputColumns = labels ? 1 : netOutputs;
    const int classes = labels ? int(labels->Labels.size()) : netOutputs;
    // For example, 5 columns and a label column with 3 classes fit a network of 4 inputs and 3
    // outputs; 4 classes would fail with the class count appended to the message.
    if (table.ColumnCount - outputColumns == netInputs && classes <= netOutputs)
        return std::nullopt;
    if (!labels)
        return TextDatasetSizesProblem(table, netInputs, netOutputs);
    return IncompatibleSizesText(table.ColumnCount - 1, classes, netInputs, netOutputs) + " (the last column's "
           + std::to_string(classes) + " classes are outputs)";
}

bool CheckPartFile(const std::string& fileName, int netInputs, int netOutputs, bool classesNamed, std::string& reason)
{
    TReadableFile file;
    std::vector<std::uint8_t> start;
    if (!file.Open(fileName, reason) || !readStart(file, start, reason))
        return false;
    // Text is parsed whole, so its size and label checks are exact.
    if (!IsDatasetFile(fileName, start)) {
        TTextTable table;
        if (!ReadTextTable(fileName, table, reason))
            return false;
        reason = PartTextSizesProblem(table, netInputs, netOutputs).value_or("");
        if (reason.empty() && !classesNamed && OutputClassColumn(table, 1))
            reason = kNoClassesToMatch;
        return reason.empty();
    }
    const bool fits = CheckDatasetFile(fileName, netInputs, netOutputs, reason);
    // A fitting file for a run with named classes needs no further reading.
    if (fits && classesNamed)
        return true;
    // Only a size mismatch can be excused by class matching; every other reason stands.
    if (!fits && reason != kIncompatibleDatasetSizes)
        return false;
    // Some of the classes, to be matched by name once the network has its names.
    TDatasetRows rows;
    std::string error;
    if (!ReadDatasetRows(fileName, rows, error)) {
        reason = error;
        return false;
    }
    if (!classesNamed && !rows.ClassNames.empty()) {
        reason = kNoClassesToMatch;
        return false;
    }
    // A mismatch is forgiven only when the inputs agree and the file names between 1 and
    // netOutputs classes; otherwise reason still holds the mismatch text.
    if (!fits && (rows.Header.InputCount != netInputs || rows.ClassNames.empty()
                  || rows.ClassNames.size() > std::size_t(netOutputs)))
        return false;
    // CheckDatasetFile may have left the mismatch text in reason, so it is cleared on acceptance.
    reason.clear();
    return true;
}
