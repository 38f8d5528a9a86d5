#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Network.h"

// The network file: signature "Corvalith File  ", version 2, the inputs, every
// layer with its parameters, biases and weights, and the optional ranges.

inline constexpr std::string_view kNetFileSignature = "Corvalith File  ";
inline constexpr std::int32_t kNetFileVersion = 2;

// Writes the network as WriteFileAtomically does. On failure returns false
// with the reason in error, and whatever file was there is left as it was.
bool WriteNetFile(const TNeuroNet& net, const std::string& fileName, std::string& error);

// Reads a network file. When the file is accepted, net is replaced by the
// network it holds and true is returned; otherwise nothing changes: net, and
// the random generator that building layers reseeds. The counts are judged
// against the file's length before the rest is read.
bool ReadNetFile(const std::string& fileName, std::unique_ptr<TNeuroNet>& net);

// The bytes of a network file, as WriteNetFile writes them.
std::vector<std::uint8_t> EncodeNetFile(const TNeuroNet& net);

// The network held by the bytes of a network file, or null when they are not
// a complete, valid one: every count within its limits, every section whole,
// and nothing after the output ranges but one whole extras section
// (files/FileExtras.h) whose class names, when it has them, name every output;
// that section is required when a range byte is 2.
// The whole network is checked before the first layer is built, so a
// rejected one leaves the random generator as it was.
std::unique_ptr<TNeuroNet> DecodeNetFile(std::span<const std::uint8_t> bytes);
