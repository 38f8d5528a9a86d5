#include "files/FileExtras.h"

#include <algorithm>

void PutExtras(ByteWriter& out, const TFileExtras& extras)
{
    ByteWriter content;
    content.PutInt32(extras.Flags);
    content.PutInt32(std::int32_t(extras.ClassNames.size()));
    for (const std::string& name : extras.ClassNames) {
        content.PutInt32(std::int32_t(name.size()));
        content.PutBytes({reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
    }
    const std::vector<std::uint8_t> bytes = content.Take();
    out.PutBytes(kExtrasTag);
    out.PutInt32(std::int32_t(bytes.size()));
    out.PutBytes(bytes);
}

bool BeginsWithExtrasTag(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= kExtrasTag.size() && std::equal(kExtrasTag.begin(), kExtrasTag.end(), bytes.begin());
}

std::optional<std::uint32_t> ExtrasLength(std::span<const std::uint8_t> header)
{
    if (header.size() < kExtrasHeaderSize || !std::equal(kExtrasTag.begin(), kExtrasTag.end(), header.begin()))
        return std::nullopt;
    ByteReader in(header.subspan(kExtrasTag.size(), 4));
    std::int32_t length = 0;
    in.ReadInt32(length);
    if (length < 8 || std::uint32_t(length) > kMaxExtrasSize)
        return std::nullopt;
    return std::uint32_t(length);
}

bool ParseExtras(std::span<const std::uint8_t> content, TFileExtras& extras)
{
    ByteReader in(content);
    TFileExtras read;
    std::int32_t count = 0;
    if (!in.ReadInt32(read.Flags) || !in.ReadInt32(count) || count < 0 || std::uint64_t(count) * 4 > in.Remaining())
        return false;
    for (std::int32_t k = 0; k < count; ++k) {
        std::int32_t length = 0;
        if (!in.ReadInt32(length) || length < 0 || !in.Has(std::uint64_t(length)))
            return false;
        std::string name(std::size_t(length), '\0');
        in.ReadBytes({reinterpret_cast<std::uint8_t*>(name.data()), name.size()});
        read.ClassNames.push_back(std::move(name));
    }
    if (!in.AtEnd())
        return false;
    extras = std::move(read);
    return true;
}
