#include "training/PartFile.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/Extended.h"
#include "files/FileAccess.h"
#include "files/TextDataset.h"
#include "training/TrainingRun.h"

namespace {

[[noreturn]] void refuse(const std::string& fileName, const std::string& reason)
{
    throw std::runtime_error(fileName + ": " + reason);
}

bool hasDatasetExtension(const std::string& fileName)
{
    std::string lower = fileName;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".nld") == 0;
}

// A file named otherwise is still a dataset file when it begins as one, so
// parts that were always read as dataset files whatever their names still are.
bool isDatasetFile(const std::string& fileName, std::span<const std::uint8_t> start)
{
    return hasDatasetExtension(fileName)
           || (start.size() >= kDatasetMagic.size() && std::equal(kDatasetMagic.begin(), kDatasetMagic.end(), start.begin()));
}

bool readStart(const TReadableFile& file, std::vector<std::uint8_t>& bytes, std::string& reason)
{
    bytes.resize(std::min<std::uint64_t>(file.Size(), kDatasetMagic.size()));
    return file.ReadAt(0, bytes, reason);
}

std::string classList(const std::vector<std::string>& names)
{
    std::string list;
    for (std::size_t k = 0; k < names.size() && k < 10; ++k)
        list += (k ? ", " : "") + names[k];
    return names.size() > 10 ? list + ", ..." : list;
}

// The target columns of a dataset file that names some of the network's
// classes, in whatever order, moved to the network's columns; the others are 0.
void matchClasses(const std::string& fileName, TDatasetRows& rows, const TNeuroNet& net)
{
    if (rows.ClassNames.empty() || net.ClassNames.empty() || rows.ClassNames == net.ClassNames)
        return;
    std::vector<std::size_t> column;
    for (const std::string& name : rows.ClassNames) {
        const auto at = std::find(net.ClassNames.begin(), net.ClassNames.end(), name);
        if (at == net.ClassNames.end())
            refuse(fileName, "The class '" + ShownText(name) + "' is not one of the network's classes: "
                                 + classList(net.ClassNames));
        column.push_back(std::size_t(at - net.ClassNames.begin()));
    }
    const std::size_t inputs = std::size_t(rows.Header.InputCount), outputs = net.ClassNames.size();
    std::vector<double> values;
    values.reserve(std::size_t(rows.PatternCount()) * (inputs + outputs));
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

TDatasetRows decodeDatasetFile(const std::string& fileName, std::span<const std::uint8_t> bytes, const TNeuroNet& net)
{
    TDatasetRows rows;
    std::string reason;
    if (DecodeDatasetRows(bytes, rows, reason) != DatasetReadResult::Loaded)
        throw std::runtime_error(FileErrorMessage("read", fileName, reason));
    matchClasses(fileName, rows, net);
    return rows;
}

TDatasetRows decodeText(const std::string& fileName, std::string_view text, const TNeuroNet& net)
{
    if (const std::string tooLarge = TextSizeError(fileName, text.size()); !tooLarge.empty())
        throw std::runtime_error(tooLarge);
    TTextTable table;
    std::string reason;
    if (!ParseTextTable(text, table, reason))
        throw std::runtime_error(FileErrorMessage("import", fileName, reason));
    if (const std::string problem = PartTextSizesProblem(table, net.InputCount(), net.OutputCount()); !problem.empty())
        throw std::runtime_error(fileName + " - " + problem);
    TMatrix inputs, targets;
    std::vector<std::string> classNames;
    if (!SplitTextTable(table, NetworkOutputColumns(table, net.OutputCount()), inputs, targets, classNames, reason,
                        net.ClassNames))
        refuse(fileName, reason);
    // Without the network's class names a few classes cannot be told which outputs they are.
    if (targets.Cols() != net.OutputCount())
        throw std::runtime_error(fileName + " - "
                                 + IncompatibleSizesText(inputs.Cols(), targets.Cols(), net.InputCount(), net.OutputCount())
                                 + " (the last column's " + std::to_string(targets.Cols())
                                 + " classes are outputs; the network names no classes to match them to)");
    TDatasetRows rows;
    rows.Header.PatternCount = table.RowCount;
    rows.Header.InputCount = inputs.Cols();
    rows.Header.OutputCount = targets.Cols();
    rows.Values.reserve(std::size_t(table.RowCount) * std::size_t(inputs.Cols() + targets.Cols()));
    for (int p = 0; p < table.RowCount; ++p) {
        for (int i = 0; i < inputs.Cols(); ++i)
            rows.Values.push_back(NarrowToDouble(inputs.GetItem(p, i)));
        for (int j = 0; j < targets.Cols(); ++j)
            rows.Values.push_back(NarrowToDouble(targets.GetItem(p, j)));
    }
    rows.ClassNames = std::move(classNames);
    return rows;
}

}  // namespace

TDatasetRows DecodePartRows(const std::string& fileName, std::span<const std::uint8_t> bytes, const TNeuroNet& net)
{
    TDatasetRows rows = isDatasetFile(fileName, bytes)
                            ? decodeDatasetFile(fileName, bytes, net)
                            : decodeText(fileName, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, net);
    CheckDatasetRows(rows, fileName, net);
    return rows;
}

TDatasetRows ReadPartFile(const std::string& fileName, const TNeuroNet& net)
{
    if (fileName.empty())
        return {};
    TReadableFile file;
    std::string reason;
    if (!file.Open(fileName, reason))
        throw std::runtime_error(FileErrorMessage("open", fileName, reason));
    std::vector<std::uint8_t> bytes;
    if (!readStart(file, bytes, reason))
        throw std::runtime_error(FileErrorMessage("read", fileName, reason));
    if (!isDatasetFile(fileName, bytes))
        if (const std::string tooLarge = TextSizeError(fileName, file.Size()); !tooLarge.empty())
            throw std::runtime_error(tooLarge);
    if (!FitsInMemory(file.Size()))
        throw std::runtime_error(FileErrorMessage("open", fileName, "The file is larger than the memory"));
    bytes.resize(file.Size());
    if (!file.ReadAt(0, bytes, reason))
        throw std::runtime_error(FileErrorMessage("read", fileName, reason));
    return DecodePartRows(fileName, bytes, net);
}

std::string PartTextSizesProblem(const TTextTable& table, int netInputs, int netOutputs)
{
    const TClassColumn* labels = OutputClassColumn(table, 1);
    const int outputColumns = labels ? 1 : netOutputs;
    const int classes = labels ? int(labels->Labels.size()) : netOutputs;
    if (table.ColumnCount - outputColumns == netInputs && classes <= netOutputs)
        return {};
    if (!labels)
        return TextDatasetSizesProblem(table, netInputs, netOutputs);
    return IncompatibleSizesText(table.ColumnCount - 1, classes, netInputs, netOutputs) + " (the last column's "
           + std::to_string(classes) + " classes are outputs)";
}

bool CheckPartFile(const std::string& fileName, int netInputs, int netOutputs, std::string& reason)
{
    TReadableFile file;
    std::vector<std::uint8_t> start;
    if (!file.Open(fileName, reason) || !readStart(file, start, reason))
        return false;
    if (!isDatasetFile(fileName, start)) {
        TTextTable table;
        if (!ReadTextTable(fileName, table, reason))
            return false;
        reason = PartTextSizesProblem(table, netInputs, netOutputs);
        return reason.empty();
    }
    if (CheckDatasetFile(fileName, netInputs, netOutputs, reason))
        return true;
    if (reason != kIncompatibleDatasetSizes)
        return false;
    // Some of the classes, to be matched by name once the network has its names.
    TDatasetRows rows;
    std::string error;
    if (!ReadDatasetRows(fileName, rows, error) || rows.Header.InputCount != netInputs || rows.ClassNames.empty()
        || rows.ClassNames.size() > std::size_t(netOutputs))
        return false;
    reason.clear();
    return true;
}
