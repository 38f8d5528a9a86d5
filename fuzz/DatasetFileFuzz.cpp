// libFuzzer target for the dataset file readers.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "files/DatasetFile.h"

namespace {

double doubleAt(const std::uint8_t* bytes)
{
    std::uint64_t bits;
    std::memcpy(&bits, bytes, 8);
    return std::bit_cast<double>(bits);
}

// Same bits, or both NaN: widening quiets a signalling NaN.
bool sameValue(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (std::isnan(a) && std::isnan(b));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::span<const std::uint8_t> bytes(data, size);
    TMatrix inputs, outputs;
    TDatasetRows rows;
    std::string reason;
    std::vector<std::string> classNames;
    DatasetReadResult matrices = DecodeDataset(bytes, inputs, outputs, reason, &classNames);
    DatasetReadResult perPattern = DecodeDatasetRows(bytes, rows, reason);
    if (matrices != perPattern || (matrices == DatasetReadResult::Loaded && rows.ClassNames != classNames))
        std::abort();
    if (matrices != DatasetReadResult::Loaded)
        return 0;

    // Written again, an accepted file has the same header up to the reserved
    // fields and the same records, and reads back with the same class names
    // (its extras written as this version writes them, with their checksum).
    std::vector<std::uint8_t> written;
    const std::size_t records = 32 + std::size_t(inputs.Rows()) * std::size_t(inputs.Cols() + outputs.Cols()) * 8;
    if (!EncodeDataset(inputs, outputs, written, reason, classNames) || written.size() < records || records > size
        || std::memcmp(data, written.data(), 24) != 0)
        std::abort();
    TMatrix inputsAgain, outputsAgain;
    std::vector<std::string> classNamesAgain;
    if (DecodeDataset(written, inputsAgain, outputsAgain, reason, &classNamesAgain) != DatasetReadResult::Loaded
        || classNamesAgain != classNames)
        std::abort();
    for (std::size_t offset = 32; offset < records; offset += 8)
        if (!sameValue(doubleAt(data + offset), doubleAt(written.data() + offset)))
            std::abort();
    for (int p = 0; p < inputs.Rows(); ++p)
        for (int c = 0; c < inputs.Cols(); ++c)
            if (!sameValue(static_cast<double>(inputs.GetItem(p, c)), rows.Inputs(p)[std::size_t(c)]))
                std::abort();
    return 0;
}
