#pragma once

#include <string>

class TNeuroNet;

// A network written as one dependency-free C header: the weights, biases and
// ranges as static data, and name_evaluate(inputs, outputs), which computes
// what TNeuroNet::SetInputs followed by Evaluate computes, bit for bit on
// x86-64. Under NAME_SELF_TEST the header also holds test vectors, inputs and
// the engine's own outputs for them, and name_self_test() to check them.
// A network that takes raw columns (an input encoding) also gets
// name_encode_row(numbers, categories, inputs) and name_evaluate_row(numbers,
// categories, outputs): the number columns as doubles, NaN for a gap, and the
// category columns as texts, NULL or a gap text for a gap, made into the
// inputs as EncodeRow and FillGaps make them.

// The C name for a header file, the prefix of everything the header declares.
// A plain lower-case name ending in ".h" gives its stem ("xor.h" gives "xor").
// Any other name gives its stem with every character that cannot be in an
// identifier replaced by '_', prefixed with "net_" when it does not begin with
// a letter, and followed by '_' and eight hex digits of the FNV-1a hash of
// the exact file name ("2-layer net.h" gives "net_2_layer_net_" and the hash),
// so two files whose names differ only in case or in such characters get
// different names and include guards.
std::string CIdentifierForFile(const std::string& fileName);

// The header text for net saved as fileName (a path or a bare file name): its
// C names come from CIdentifierForFile, its comment names the file. The test
// vectors are evaluated in a workspace of their own.
std::string CHeaderText(const TNeuroNet& net, const std::string& fileName);

// Writes the header for net to fileName through a temporary file, named after
// the file. On failure returns false with the reason in error, and whatever
// file was there is left as it was.
bool ExportNetworkAsC(const TNeuroNet& net, const std::string& fileName, std::string& error);
