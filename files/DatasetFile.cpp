/*
 * Reads and writes the binary dataset file: a header, then one record per pattern of inputs
 * followed by outputs as little-endian doubles. An optional extras section may follow, naming a
 * class for each output. checkHeader judges the header against the real length before any count is
 * used, and checkTrailer judges what follows the records. openDataset applies both to a file,
 * while DecodeDataset and DecodeDatasetRows apply them to bytes in memory. ReadDatasetFile streams
 * the records piece by piece into matrices; writing goes through EncodeDataset and then
 * WriteFileAtomically, and caller outputs are replaced only on success.
 */
#include "files/DatasetFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/Extended.h"
#include "files/ByteStream.h"
#include "files/FileAccess.h"
#include "files/FileExtras.h"

namespace {

// NotADataset is used only when the magic differs; every other header or trailer fault is Damaged,
// which asResult reports as Failed.
enum class HeaderCheck { Valid, NotADataset, Damaged };

// All three values are passed as long long, so each pattern must use %lld; unused ones are
// ignored.
std::string format(const char* pattern, long long a, long long b = 0, long long c = 0)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

DatasetReadResult asResult(HeaderCheck check)
{
    switch (check) {
    case HeaderCheck::Valid:
        return DatasetReadResult::Loaded;
    case HeaderCheck::NotADataset:
        return DatasetReadResult::NotADataset;
    case HeaderCheck::Damaged:
        break;
    }
    return DatasetReadResult::Failed;
}

// Computed in 64 bits from the int32 counts, e.g. 3 inputs and 2 outputs give 5 *
// kDatasetElementWidth bytes.
std::uint64_t recordSize(const TDatasetHeader& header)
{
    return (std::uint64_t(header.InputCount) + std::uint64_t(header.OutputCount)) * kDatasetElementWidth;
}

std::uint64_t recordsEnd(const TDatasetHeader& header)
{
    return kDatasetHeaderSize + std::uint64_t(header.PatternCount) * recordSize(header);
}

std::string moreThanAnnounced(const TDatasetHeader& header)
{
    return format("The file holds more than the %lld patterns its header announces", header.PatternCount);
}

// The second reserved field of a file whose class names follow its records:
// the extras' tag, where a writer that has none writes -1. Every reader
// before ignores the field, so the file still opens there; here a file that
// says so and ends with its last record has lost its names.
std::int32_t extrasAnnouncement()
{
    // The tag's first four bytes are read as a header field is read, so they compare directly with
    // Reserved2.
    ByteReader in(kExtrasTag);
    std::int32_t value = 0;
    in.ReadInt32(value);
    return value;
}

// What follows the records: nothing, or one whole extras section that names
// a class for each output.
HeaderCheck checkTrailer(std::span<const std::uint8_t> trailer, const TDatasetHeader& header,
                         std::vector<std::string>& classNames, std::string& reason)
{
    classNames.clear();
    if (trailer.empty() && header.Reserved2 == extrasAnnouncement()) {
        reason = "The file ends before the class names its header announces";
        return HeaderCheck::Damaged;
    }
    if (trailer.empty())
        return HeaderCheck::Valid;
    // The section's announced length must account for every trailing byte; anything else counts as
    // data beyond the announced patterns.
    const auto length = ExtrasLength(trailer);
    if (!length || kExtrasHeaderSize + *length != trailer.size()) {
        reason = moreThanAnnounced(header);
        return HeaderCheck::Damaged;
    }
    TFileExtras extras;
    // The names must match the outputs one to one.
    if (!ParseExtras(trailer.subspan(kExtrasHeaderSize), 0, extras)
        || extras.ClassNames.size() != std::size_t(header.OutputCount)) {
        reason = "The class names after the last pattern are damaged";
        return HeaderCheck::Damaged;
    }
    classNames = std::move(extras.ClassNames);
    return HeaderCheck::Valid;
}

// Reads and judges the header against the file's real length, so that no
// count is trusted before the bytes it announces are known to be there.
HeaderCheck checkHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize, TDatasetHeader& header,
                        std::string& reason)
{
    ByteReader in(head);
    if (fileSize < kDatasetHeaderSize || !in.Has(kDatasetHeaderSize)) {
        reason = "The file ends inside the 32-byte dataset header";
        return HeaderCheck::Damaged;
    }
    // The magic is checked before any field, so a file of another kind is reported as not a
    // dataset rather than as damaged.
    if (!std::equal(kDatasetMagic.begin(), kDatasetMagic.end(), head.begin())) {
        reason = kIncorrectDatasetFile;
        return HeaderCheck::NotADataset;
    }
    in.ReadBytes(header.Magic);
    for (std::int32_t* field : {&header.PatternCount, &header.InputCount, &header.OutputCount, &header.InputWidth,
                                &header.OutputWidth, &header.Reserved1, &header.Reserved2})
        in.ReadInt32(*field);
    if (header.InputWidth != kDatasetElementWidth || header.OutputWidth != kDatasetElementWidth) {
        reason = format("The dataset header gives element widths of %lld and %lld bytes; only 8-byte values can be read",
                        header.InputWidth, header.OutputWidth);
        return HeaderCheck::Damaged;
    }
    // Counts of at least 1 also keep recordSize from being zero in the division below and keep
    // negatives from turning into huge unsigned numbers.
    if (header.PatternCount < 1 || header.InputCount < 1 || header.OutputCount < 1) {
        reason = format("The dataset header gives %lld patterns, %lld inputs and %lld outputs; each must be at least 1",
                        header.PatternCount, header.InputCount, header.OutputCount);
        return HeaderCheck::Damaged;
    }
    // Dividing counts the whole records that fit without multiplying the counts: a 40-byte record
    // with 100 bytes after the header fits 2 records, so a header announcing 3 fails.
    std::uint64_t records = (fileSize - kDatasetHeaderSize) / recordSize(header);
    if (records < std::uint64_t(header.PatternCount)) {
        reason = format("The file ends before the last of the %lld patterns its header announces", header.PatternCount);
        return HeaderCheck::Damaged;
    }
    // This cannot underflow or overflow, since the announced records are known to fit within
    // fileSize.
    const std::uint64_t trailer = fileSize - recordsEnd(header);
    // A trailer is empty or the size of an extras section: at least its header plus 8 bytes and at
    // most its header plus kMaxExtrasSize, which also bounds the trailer buffer openDataset
    // allocates.
    if (trailer != 0 && (trailer < kExtrasHeaderSize + 8 || trailer > kExtrasHeaderSize + kMaxExtrasSize)) {
        reason = moreThanAnnounced(header);
        return HeaderCheck::Damaged;
    }
    return HeaderCheck::Valid;
}

// Opens a dataset file and reads and judges its header, before anything of
// the records is read. Unless the result is Loaded, action says what failed
// ("open" or "read") and reason why.
DatasetReadResult openDataset(const std::string& fileName, TReadableFile& file, TDatasetHeader& header,
                              std::vector<std::string>& classNames, std::string_view& action, std::string& reason)
{
    // action is set before each step, so the message names the step that failed.
    action = "open";
    if (!file.Open(fileName, reason))
        return DatasetReadResult::Failed;
    action = "read";
    std::array<std::uint8_t, kDatasetHeaderSize> head{};
    // Only the bytes present are read, so a short file reaches checkHeader and gets its "ends
    // inside the header" reason rather than a read error.
    auto present = std::span(head).first(std::size_t(std::min<std::uint64_t>(file.Size(), kDatasetHeaderSize)));
    if (!file.ReadAt(0, present, reason))
        return DatasetReadResult::Failed;
    const HeaderCheck check = checkHeader(present, file.Size(), header, reason);
    if (check != HeaderCheck::Valid)
        return asResult(check);
    // checkHeader bounds the trailer by the extras' largest size.
    std::vector<std::uint8_t> trailer(std::size_t(file.Size() - recordsEnd(header)));
    if (!file.ReadAt(recordsEnd(header), trailer, reason))
        return DatasetReadResult::Failed;
    return asResult(checkTrailer(trailer, header, classNames, reason));
}

DatasetReadResult openDataset(const std::string& fileName, TReadableFile& file, TDatasetHeader& header,
                              std::vector<std::string>& classNames, std::string& error)
{
    std::string_view action;
    std::string reason;
    // Failures are turned into a full message naming the step and the file.
    DatasetReadResult result = openDataset(fileName, file, header, classNames, action, reason);
    if (result != DatasetReadResult::Loaded)
        error = FileErrorMessage(action, fileName, reason);
    return result;
}

std::uint64_t valueCount(const TDatasetHeader& header)
{
    // The total number of doubles in all records, in 64 bits.
    return std::uint64_t(header.PatternCount) * (std::uint64_t(header.InputCount) + std::uint64_t(header.OutputCount));
}

// Doubles read as the file's raw little-endian bytes, as this machine's doubles.
void fromLittleEndian(std::span<double> values)
{
    // On a little-endian machine the bytes already are the doubles; otherwise ByteReader re-reads
    // each one from its raw bytes.
    if constexpr (std::endian::native != std::endian::little) {
        for (double& value : values) {
            std::uint8_t raw[8];
            std::memcpy(raw, &value, 8);
            ByteReader(raw).ReadDouble(value);
        }
    }
}

// Reads values.size() doubles from offset straight into values, without a
// copy of the file's bytes beside them.
bool readDoubles(const TReadableFile& file, std::uint64_t offset, std::span<double> values, std::string& reason)
{
    // The doubles' own storage is viewed as bytes, so the file is read directly into values.
    std::span<std::uint8_t> raw(reinterpret_cast<std::uint8_t*>(values.data()), values.size() * sizeof(double));
    if (!file.ReadAt(offset, raw, reason))
        return false;
    fromLittleEndian(values);
    return true;
}

constexpr const char* kNotEnoughMemory = "Not enough memory for the dataset";

// FitsInMemory is asked first, and a bad_alloc from the resize is caught, so either way the
// failure comes back as false.
bool allocateValues(std::vector<double>& values, std::uint64_t count)
{
    if (!FitsInMemory(count * sizeof(double)))
        return false;
    try {
        values.resize(std::size_t(count));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// A value the editor holds, as the double the file stores; false when it
// lies beyond the double range (an infinity or NaN stays what it is).
bool narrow(Extended value, double& stored)
{
    // A finite Extended beyond the double range becomes infinite and is refused, e.g. 1e400; an
    // Extended that is already infinite or NaN passes.
    stored = static_cast<double>(value);
    return !(std::isinf(stored) && std::isfinite(value));
}

}  // namespace

bool EncodeDataset(const TMatrix& inputs, const TMatrix& outputs, std::vector<std::uint8_t>& bytes, std::string& reason,
                   const std::vector<std::string>& classNames)
{
    // Class names are either absent or one per output.
    if (!classNames.empty() && classNames.size() != std::size_t(outputs.Cols())) {
        reason = format("The dataset has %lld outputs and %lld class names", outputs.Cols(), (long long)classNames.size());
        return false;
    }
    // Sizes the names as 8 bytes plus 4 and the text for each: "a" and "bc" give 8 + 5 + 6 = 19.
    std::uint64_t namesSize = 8;
    for (const std::string& name : classNames)
        namesSize += 4 + name.size();
    if (namesSize > kMaxExtrasSize) {
        reason = "The class names take more than 1 MiB";
        return false;
    }
    if (inputs.Rows() != outputs.Rows()) {
        reason = format("The inputs hold %lld pairs and the outputs %lld", inputs.Rows(), outputs.Rows());
        return false;
    }
    // These minimums match the ones checkHeader demands of a file.
    if (inputs.Rows() < 1 || inputs.Cols() < 1 || outputs.Cols() < 1) {
        reason = "A dataset needs at least one pair, one input and one output";
        return false;
    }
    TDatasetHeader header;
    header.PatternCount = inputs.Rows();
    header.InputCount = inputs.Cols();
    header.OutputCount = outputs.Cols();
    // Reserved2 is set only when names follow, so a reader can tell that the names were lost.
    if (!classNames.empty())
        header.Reserved2 = extrasAnnouncement();
    try {
        ByteWriter out;
        // Room is reserved for the header and records; the extras, if any, grow the buffer beyond
        // that.
        out.Reserve(kDatasetHeaderSize + header.PatternCount * recordSize(header));
        out.PutBytes(header.Magic);
        for (std::int32_t field : {header.PatternCount, header.InputCount, header.OutputCount, header.InputWidth,
                                   header.OutputWidth, header.Reserved1, header.Reserved2})
            out.PutInt32(field);
        // Each pattern's inputs come before its outputs, the order every reader below assumes.
        for (int p = 0; p < header.PatternCount; ++p) {
            for (const TMatrix* matrix : {&inputs, &outputs}) {
                for (int c = 0; c < matrix->Cols(); ++c) {
                    double value = 0;
                    if (!narrow(matrix->GetItem(p, c), value)) {
                        // The first value beyond the double range stops the encoding, with its
                        // 1-based input or output and pair number.
                        reason = format(matrix == &inputs ? "Input %lld of pair %lld lies outside the range of a double"
                                                          : "Output %lld of pair %lld lies outside the range of a double",
                                        c + 1, p + 1);
                        return false;
                    }
                    out.PutDouble(value);
                }
            }
        }
        if (!classNames.empty())
            PutExtras(out, TFileExtras{0, classNames});
        bytes = out.Take();
        return true;
    } catch (const std::bad_alloc&) {
        reason = kNotEnoughMemory;
        return false;
    }
}

DatasetReadResult DecodeDataset(std::span<const std::uint8_t> bytes, TMatrix& inputs, TMatrix& outputs,
                                std::string& reason, std::vector<std::string>* classNames)
{
    TDatasetHeader header;
    // The span's length plays the file size, so bytes in memory get the same checks as a file.
    HeaderCheck check = checkHeader(bytes, bytes.size(), header, reason);
    std::vector<std::string> names;
    if (check == HeaderCheck::Valid)
        check = checkTrailer(bytes.subspan(std::size_t(recordsEnd(header))), header, names, reason);
    if (check != HeaderCheck::Valid)
        return asResult(check);
    const int patterns = header.PatternCount;
    TMatrix readInputs(patterns, header.InputCount);
    TMatrix readOutputs(patterns, header.OutputCount);
    // A matrix with fewer rows than asked for is taken as a failed allocation.
    if (readInputs.Rows() != patterns || readOutputs.Rows() != patterns) {
        reason = kNotEnoughMemory;
        return DatasetReadResult::Failed;
    }
    ByteReader in(bytes.subspan(kDatasetHeaderSize));
    for (int p = 0; p < patterns; ++p) {
        for (TMatrix* matrix : {&readInputs, &readOutputs}) {
            for (int c = 0; c < matrix->Cols(); ++c) {
                double value = 0;
                in.ReadDouble(value);
                matrix->SetItem(p, c, value);
            }
        }
    }
    // The caller's matrices and names change only after every value is read.
    inputs = std::move(readInputs);
    outputs = std::move(readOutputs);
    if (classNames)
        *classNames = std::move(names);
    return DatasetReadResult::Loaded;
}

DatasetReadResult DecodeDatasetRows(std::span<const std::uint8_t> bytes, TDatasetRows& rows, std::string& reason)
{
    TDatasetRows read;
    HeaderCheck check = checkHeader(bytes, bytes.size(), read.Header, reason);
    if (check == HeaderCheck::Valid)
        check = checkTrailer(bytes.subspan(std::size_t(recordsEnd(read.Header))), read.Header, read.ClassNames, reason);
    if (check != HeaderCheck::Valid)
        return asResult(check);
    try {
        const auto patterns = std::size_t(read.Header.PatternCount);
        // Values holds the records flat in file order: for each pattern, its inputs and then its
        // outputs.
        read.Values.resize(patterns * (std::size_t(read.Header.InputCount) + std::size_t(read.Header.OutputCount)));
        ByteReader in(bytes.subspan(kDatasetHeaderSize));
        in.ReadDoubles(read.Values);
    } catch (const std::bad_alloc&) {
        reason = kNotEnoughMemory;
        return DatasetReadResult::Failed;
    }
    rows = std::move(read);
    return DatasetReadResult::Loaded;
}

bool WriteDatasetFile(const std::string& fileName, const TMatrix& inputs, const TMatrix& outputs, std::string& error,
                      const std::vector<std::string>& classNames)
{
    std::vector<std::uint8_t> bytes;
    std::string reason;
    // Only encoding faults are wrapped here; WriteFileAtomically fills error itself.
    if (!EncodeDataset(inputs, outputs, bytes, reason, classNames)) {
        error = FileErrorMessage("write", fileName, reason);
        return false;
    }
    return WriteFileAtomically(fileName, bytes, error);
}

DatasetReadResult ReadDatasetFile(const std::string& fileName, TMatrix& inputs, TMatrix& outputs, std::string& error,
                                  std::vector<std::string>* classNames)
{
    TReadableFile file;
    TDatasetHeader header;
    std::vector<std::string> names;
    DatasetReadResult result = openDataset(fileName, file, header, names, error);
    if (result != DatasetReadResult::Loaded)
        return result;
    const int patterns = header.PatternCount;
    // Each value is reckoned at the size of an Extended before the matrices are made.
    if (!FitsInMemory(valueCount(header) * sizeof(Extended))) {
        error = FileErrorMessage("read", fileName, kNotEnoughMemory);
        return DatasetReadResult::Failed;
    }
    TMatrix readInputs(patterns, header.InputCount);
    TMatrix readOutputs(patterns, header.OutputCount);
    if (readInputs.Rows() != patterns || readOutputs.Rows() != patterns) {
        error = FileErrorMessage("read", fileName, kNotEnoughMemory);
        return DatasetReadResult::Failed;
    }
    // The records are read a piece at a time into the matrices, so the
    // file's bytes are never held whole beside them.
    std::array<double, 8192> piece;
    std::uint64_t offset = kDatasetHeaderSize;
    std::uint64_t remaining = valueCount(header);
    // p and c carry the position of the next value across pieces, since a piece can end
    // mid-record: with 5 values per record, 8192 values end 2 values into record 1639, so the next
    // piece resumes at c = 2.
    int p = 0, c = 0;
    const int recordLength = header.InputCount + header.OutputCount;
    while (remaining > 0) {
        auto values = std::span(piece).first(std::size_t(std::min<std::uint64_t>(remaining, piece.size())));
        std::string reason;
        if (!readDoubles(file, offset, values, reason)) {
            error = FileErrorMessage("read", fileName, reason);
            return DatasetReadResult::Failed;
        }
        for (double value : values) {
            if (c < header.InputCount)
                readInputs.SetItem(p, c, value);
            else
                readOutputs.SetItem(p, c - header.InputCount, value);
            if (++c == recordLength) {
                c = 0;
                ++p;
            }
        }
        // The offset advances by the bytes just read, 8 per double in this buffer.
        offset += values.size_bytes();
        remaining -= values.size();
    }
    inputs = std::move(readInputs);
    outputs = std::move(readOutputs);
    if (classNames)
        *classNames = std::move(names);
    return DatasetReadResult::Loaded;
}

std::string IncompatibleSizesText(int dataInputs, int dataOutputs, int netInputs, int netOutputs)
{
    // Adds the plural s only when the count is not 1, giving e.g. "1 input and 3 outputs".
    const auto counted = [](int n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    return std::string(kIncompatibleDatasetSizes) + " (the data has " + counted(dataInputs, "input") + " and "
           + counted(dataOutputs, "output") + ", the network " + counted(netInputs, "input") + " and "
           + counted(netOutputs, "output") + ")";
}

bool ReadDatasetRows(const std::string& fileName, TDatasetRows& rows, std::string& error)
{
    TReadableFile file;
    TDatasetRows read;
    // openDataset has already filled error whenever it fails.
    if (openDataset(fileName, file, read.Header, read.ClassNames, error) != DatasetReadResult::Loaded)
        return false;
    // The header was checked against the file's size, so the count fits.
    const std::uint64_t count = valueCount(read.Header);
    if (!allocateValues(read.Values, count)) {
        error = FileErrorMessage("read", fileName, kNotEnoughMemory);
        return false;
    }
    std::string reason;
    if (!readDoubles(file, kDatasetHeaderSize, read.Values, reason)) {
        error = FileErrorMessage("read", fileName, reason);
        return false;
    }
    rows = std::move(read);
    return true;
}

bool CheckDatasetFile(const std::string& fileName, int netInputs, int netOutputs, std::string& reason)
{
    TReadableFile file;
    TDatasetHeader header;
    std::vector<std::string> classNames;
    std::string_view action;
    // Here reason gets only the bare cause, without the file name or the step, and the action is
    // not used.
    if (openDataset(fileName, file, header, classNames, action, reason) != DatasetReadResult::Loaded)
        return false;
    // A size mismatch gives only kIncompatibleDatasetSizes, without the counts
    // IncompatibleSizesText adds.
    if (header.InputCount != netInputs || header.OutputCount != netOutputs) {
        reason = kIncompatibleDatasetSizes;
        return false;
    }
    return true;
}

std::string NonFiniteValueMessage(const TDatasetRows& rows)
{
    // The first non-finite value in file order is reported, inputs before targets within each
    // pattern; the result is empty when all are finite.
    for (int p = 0; p < rows.PatternCount(); ++p) {
        for (bool targets : {false, true}) {
            const std::span<const double> values = targets ? rows.Targets(p) : rows.Inputs(p);
            for (std::size_t k = 0; k < values.size(); ++k)
                if (!std::isfinite(values[k]))
                    return "Pattern " + std::to_string(p + 1) + (targets ? ", output " : ", input ")
                           + std::to_string(k + 1) + " is not a finite number";
        }
    }
    return {};
}

TDatasetRows RowsFromMatrices(const TMatrix& inputs, const TMatrix& outputs)
{
    TDatasetRows rows;
    // Only as many patterns as both matrices hold are taken; extra rows of the longer matrix are
    // dropped.
    rows.Header.PatternCount = std::min(inputs.Rows(), outputs.Rows());
    rows.Header.InputCount = inputs.Cols();
    rows.Header.OutputCount = outputs.Cols();
    rows.Values.reserve(std::size_t(rows.Header.PatternCount) * (inputs.Cols() + outputs.Cols()));
    for (int p = 0; p < rows.Header.PatternCount; ++p) {
        for (int i = 0; i < inputs.Cols(); ++i)
            rows.Values.push_back(NarrowToDouble(inputs.GetItem(p, i)));
        for (int j = 0; j < outputs.Cols(); ++j)
            rows.Values.push_back(NarrowToDouble(outputs.GetItem(p, j)));
    }
    return rows;
}
