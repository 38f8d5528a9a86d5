#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/ByteStream.h"

// What a network or dataset file may carry after its last section: the names
// of the classes its outputs stand for, and for a network whether its targets
// follow the output function. The section is a tag, the length of what
// follows, then the flags and the names. A file without it is read exactly as
// before, and a file that needs none is written without it, byte for byte.

inline constexpr std::array<std::uint8_t, 4> kExtrasTag = {'C', 'V', 'L', 'X'};
inline constexpr std::size_t kExtrasHeaderSize = 8;  // the tag and the length
inline constexpr std::uint32_t kMaxExtrasSize = 1u << 20;
inline constexpr std::int32_t kTargetsFollowOutputFunction = 1;

struct TFileExtras {
    std::int32_t Flags = 0;
    std::vector<std::string> ClassNames;
};

void PutExtras(ByteWriter& out, const TFileExtras& extras);

// Whether bytes begin with the section's tag: what follows must then be a
// whole section, or the file is damaged.
bool BeginsWithExtrasTag(std::span<const std::uint8_t> bytes);

// The length of the section whose first kExtrasHeaderSize bytes are header,
// or none when they are not the tag and a length within kMaxExtrasSize.
std::optional<std::uint32_t> ExtrasLength(std::span<const std::uint8_t> header);

// The section's content (what follows the header); false when it is not a
// whole, valid one.
bool ParseExtras(std::span<const std::uint8_t> content, TFileExtras& extras);
