#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/InputEncoding.h"
#include "files/ByteStream.h"

// What a network or dataset file may carry after its last section: the names
// of the classes its outputs stand for, and for a network whether its targets
// follow the output function and whether its inputs are standardised. The section is a tag, the length of what
// follows, then the flags and the names. A file without it is read exactly as
// before, and a file that needs none is written without it, byte for byte.
// Whatever follows the last section must be one whole, valid extras section
// ending with the file: a lost or damaged one would silently change what the
// file means, so such a file is damaged. The writer ends the content with the
// CRC-32 of what precedes it (flag kExtrasChecksum), so that a changed byte
// in a name is found too; a section written before that has no checksum and
// reads as it did.

inline constexpr std::array<std::uint8_t, 4> kExtrasTag = {'C', 'V', 'L', 'X'};
inline constexpr std::size_t kExtrasHeaderSize = 8;  // the tag and the length
// Class names, column names and categories are at most 256 bytes each, so
// the largest network's extras (1,000 classes, 2,048 input columns and
// categories) stay well within this.
inline constexpr std::uint32_t kMaxExtrasSize = 4u << 20;
inline constexpr std::int32_t kTargetsFollowOutputFunction = 1;
inline constexpr std::int32_t kExtrasChecksum = 2;
// The network's ranges set from data scale its inputs by mean and deviation.
inline constexpr std::int32_t kStandardizedInputs = 4;
// The network's inputs come from raw columns, some of them categories or with
// gaps: after the names, the count of columns, then each column's kind,
// whether it has a missing-value input, its fill, its name and its categories.
inline constexpr std::int32_t kInputEncoding = 8;
// The flags of meaning a network file knows; a dataset file knows none.
inline constexpr std::int32_t kNetFileExtrasFlags = kTargetsFollowOutputFunction | kStandardizedInputs | kInputEncoding;

struct TFileExtras {
    std::int32_t Flags = 0;  // of meaning: kExtrasChecksum is the section's own
    std::vector<std::string> ClassNames;
    TInputEncoding Encoding{};  // with kInputEncoding
};

void PutExtras(ByteWriter& out, const TFileExtras& extras);

// The length of the section whose first kExtrasHeaderSize bytes are header,
// or none when they are not the tag and a length within kMaxExtrasSize.
std::optional<std::uint32_t> ExtrasLength(std::span<const std::uint8_t> header);

// The section's content (what follows the header); false when it is not a
// whole, valid one: a flag outside knownFlags, a name cut short, bytes after
// the last name, a checksum that does not match, or names that
// ClassNamesProblem refuses, or an encoding InputEncodingProblem refuses.
bool ParseExtras(std::span<const std::uint8_t> content, std::int32_t knownFlags, TFileExtras& extras);

// The CRC-32 of bytes (the one of zip and PNG).
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);
