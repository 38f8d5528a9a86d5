#pragma once

#include <cstdint>
#include <span>
#include <string>

// SHA-256 of bytes or of a file's bytes, as 64 lower-case hex digits: what a
// run record keeps to tell that a dataset or a network is the one it names.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

// False with the program's file message when the file cannot be read.
bool FileSha256Hex(const std::string& fileName, std::string& hex, std::string& error);
