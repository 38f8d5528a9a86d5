#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/Network.h"
#include "files/DatasetFile.h"
#include "files/TextDataset.h"

// A validation or test dataset of its own, read for a network that already
// has the class names the training data gave it.

// The part in bytes, as read from fileName: a dataset file (named .nld, or
// beginning with that format's magic), or else delimited text read as the
// training data's text is, its last column of class labels or its last
// columns, as many as the network's outputs, the targets. Classes are
// matched to the network's by name, so a part may hold only some of them;
// rows.ClassNames are then the network's. A class the network does not have,
// counts that are not the network's, or a value that is no finite number
// raise std::runtime_error naming the file.
TDatasetRows DecodePartRows(const std::string& fileName, std::span<const std::uint8_t> bytes, const TNeuroNet& net);

// The same on the file itself, which must be a regular file; an empty name
// gives no rows.
TDatasetRows ReadPartFile(const std::string& fileName, const TNeuroNet& net);

// Why delimited text cannot be a part for a network of netInputs and
// netOutputs, before its classes are matched by name: its inputs are not the
// network's, or it has not one target column for each output nor one column
// of at most netOutputs classes. Empty when it can.
std::string PartTextSizesProblem(const TTextTable& table, int netInputs, int netOutputs);

// The setup dialog's check of a part file as it is chosen, before the
// training data names the classes: false with the reason, as
// CheckDatasetFile gives it.
bool CheckPartFile(const std::string& fileName, int netInputs, int netOutputs, std::string& reason);
