/*
 * Writes and reads the optional extras section. PutExtras builds the content: the flags with
 * kExtrasChecksum always added, the class names, and the input encoding when asked for. It appends
 * the CRC-32 of that content and frames it with the tag and the length. A reader first passes the
 * eight header bytes to ExtrasLength to learn how much follows, then gives that content to
 * ParseExtras. Every string is an int32 length followed by its raw bytes.
 */
#include "files/FileExtras.h"

#include <algorithm>

#include "files/TextDataset.h"

namespace {

void putText(ByteWriter& out, const std::string& text)
{
    out.PutInt32(std::int32_t(text.size()));
    out.PutBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

bool readText(ByteReader& in, std::string& text)
{
    std::int32_t length = 0;
    // Has is checked before assign, so a huge announced length fails instead of allocating; a
    // length of 0 gives an empty string.
    if (!in.ReadInt32(length) || length < 0 || !in.Has(std::uint64_t(length)))
        return false;
    text.assign(std::size_t(length), '\0');
    return in.ReadBytes({reinterpret_cast<std::uint8_t*>(text.data()), text.size()});
}

void putEncoding(ByteWriter& out, const TInputEncoding& encoding)
{
    out.PutInt32(std::int32_t(encoding.Columns.size()));
    for (const TInputColumn& column : encoding.Columns) {
        out.PutInt32(std::int32_t(column.Kind));
        out.PutInt32(column.Indicator ? 1 : 0);
        out.PutDouble(column.Fill);
        putText(out, column.Name);
        out.PutInt32(std::int32_t(column.Categories.size()));
        for (const std::string& category : column.Categories)
            putText(out, category);
    }
}

bool readCount(ByteReader& in, std::int32_t& count)
{
    // Each counted item takes at least four bytes, so a count whose minimum already exceeds what
    // remains is refused before anything is sized by it: 1000 items with 100 bytes left fails.
    return in.ReadInt32(count) && count >= 0 && std::uint64_t(count) * 4 <= in.Remaining();
}

bool readEncoding(ByteReader& in, TInputEncoding& encoding)
{
    std::int32_t columns = 0;
    // An encoding with no columns is refused outright.
    if (!readCount(in, columns) || columns == 0)
        return false;
    for (std::int32_t c = 0; c < columns; ++c) {
        TInputColumn column;
        std::int32_t kind = 0, indicator = 0, categories = 0;
        if (!in.ReadInt32(kind) || (kind != 0 && kind != 1) || !in.ReadInt32(indicator) || (indicator != 0 && indicator != 1)
            || !in.ReadDouble(column.Fill) || !readText(in, column.Name) || !readCount(in, categories))
            return false;
        column.Kind = TColumnKind(kind);
        column.Indicator = indicator == 1;
        column.Categories.resize(std::size_t(categories));
        for (std::string& category : column.Categories)
            if (!readText(in, category))
                return false;
        encoding.Columns.push_back(std::move(column));
    }
    // The columns are only judged together, once all of them have been read.
    return InputEncodingProblem(encoding).empty();
}

}  // namespace

void PutExtras(ByteWriter& out, const TFileExtras& extras)
{
    ByteWriter content;
    content.PutInt32(extras.Flags | kExtrasChecksum);
    content.PutInt32(std::int32_t(extras.ClassNames.size()));
    for (const std::string& name : extras.ClassNames)
        putText(content, name);
    if (extras.Flags & kInputEncoding)
        putEncoding(content, extras.Encoding);
    std::vector<std::uint8_t> bytes = content.Take();
    const std::uint32_t checksum = Crc32(bytes);
    // The checksum goes out least significant byte first; checkedContent rebuilds it in the same
    // order.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(std::uint8_t(checksum >> shift));
    out.PutBytes(kExtrasTag);
    out.PutInt32(std::int32_t(bytes.size()));
    out.PutBytes(bytes);
}

std::optional<std::uint32_t> ExtrasLength(std::span<const std::uint8_t> header)
{
    if (header.size() < kExtrasHeaderSize || !std::equal(kExtrasTag.begin(), kExtrasTag.end(), header.begin()))
        return std::nullopt;
    ByteReader in(header.subspan(kExtrasTag.size(), 4));
    std::int32_t length = 0;
    // The result is not checked because the size test above guarantees the four bytes; below 8 the
    // length cannot hold the flags and the name count.
    in.ReadInt32(length);
    if (length < 8 || std::uint32_t(length) > kMaxExtrasSize)
        return std::nullopt;
    return std::uint32_t(length);
}

namespace {

// The content without its checksum, or none when the checksum is announced
// and does not match.
std::optional<std::span<const std::uint8_t>> checkedContent(std::span<const std::uint8_t> content)
{
    ByteReader in(content);
    std::int32_t flags = 0;
    // Without the flag the whole content is taken unchecked, which keeps sections written without
    // a checksum readable; content too short for the flags also lands here and fails later in
    // ParseExtras.
    if (!in.ReadInt32(flags) || !(flags & kExtrasChecksum))
        return content;
    // The flags and the four checksum bytes are the least a checked section holds.
    if (content.size() < 8)
        return std::nullopt;
    const auto body = content.first(content.size() - 4);
    std::uint32_t stored = 0;
    for (int k = 3; k >= 0; --k)
        stored = stored << 8 | content[body.size() + std::size_t(k)];
    if (stored != Crc32(body))
        return std::nullopt;
    return body;
}

}  // namespace

bool ParseExtras(std::span<const std::uint8_t> whole, std::int32_t knownFlags, TFileExtras& extras)
{
    const auto content = checkedContent(whole);
    if (!content)
        return false;
    ByteReader in(*content);
    TFileExtras read;
    std::int32_t count = 0;
    // Any flag outside knownFlags refuses the section, and the name count is bounded by the same
    // four-byte minimum as readCount.
    if (!in.ReadInt32(read.Flags) || (read.Flags & ~(knownFlags | kExtrasChecksum)) != 0 || !in.ReadInt32(count)
        || count < 0 || std::uint64_t(count) * 4 > in.Remaining())
        return false;
    // The caller sees only flags of meaning.
    read.Flags &= ~kExtrasChecksum;
    for (std::int32_t k = 0; k < count; ++k) {
        std::string name;
        if (!readText(in, name))
            return false;
        read.ClassNames.push_back(std::move(name));
    }
    if ((read.Flags & kInputEncoding) && !readEncoding(in, read.Encoding))
        return false;
    if (!in.AtEnd() || !ClassNamesProblem(read.ClassNames).empty())
        return false;
    // Everything was read into a scratch copy, so extras is changed only when the whole section is
    // valid.
    extras = std::move(read);
    return true;
}

std::uint32_t Crc32(std::span<const std::uint8_t> bytes)
{
    std::uint32_t crc = 0xffffffffu;
    for (std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
