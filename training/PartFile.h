#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/Network.h"
#include "files/DatasetFile.h"
#include "files/TextDataset.h"

// A validation or test dataset of its own, read for a network that already
// has the class names the training data gave it.

// How a part's text is read: as the run reads its training data's
// (--classes, --skip-bad-rows). The window reads with the defaults.
struct TPartReading {
    TBadLines BadLines = TBadLines::Refuse;
    TLastColumn LastColumn = TLastColumn::ByContent;
};

// The part in bytes, as read from fileName: a dataset file or delimited text
// (IsDatasetFile), the text read as the training data's text is, its last
// column of class labels or its last columns, as many as the network's
// outputs, the targets. Classes are matched to the network's by name, so a
// part may hold only some of them; rows.ClassNames are then the network's.
// A network that names no classes has nothing to match labels to: text with
// labels, or a dataset file naming classes, is refused. A class the network
// does not have, counts that are not the network's, or a value that is no
// finite number raise std::runtime_error naming the file. leftOut, when
// given, receives what SkippedLinesText says of the lines the reading left
// out.
TDatasetRows DecodePartRows(const std::string& fileName, std::span<const std::uint8_t> bytes, const TNeuroNet& net,
                            const TPartReading& reading = {}, std::string* leftOut = nullptr);

// The same on the file itself, which must be a regular file; an empty name
// gives no rows.
TDatasetRows ReadPartFile(const std::string& fileName, const TNeuroNet& net);

// The target columns of rows read from a dataset file that names some of
// the network's classes, in whatever order, moved to the network's columns,
// the others 0. A class the network does not have, or classes named for a
// network that names none, raise std::runtime_error naming the file.
void MatchPartClasses(const std::string& fileName, TDatasetRows& rows, const TNeuroNet& net);

// Why delimited text cannot be a part for a network of netInputs and
// netOutputs, before its classes are matched by name: its inputs are not the
// network's, or it has not one target column for each output nor one column
// of at most netOutputs classes. None when it can.
std::optional<std::string> PartTextSizesProblem(const TTextTable& table, int netInputs, int netOutputs);

// The setup dialog's check of a part file as it is chosen, before the
// training data may have named the classes: false with the reason, as
// CheckDatasetFile gives it. classesNamed says whether the run's classes are
// named, or may yet be by training data not chosen; when they are not, a
// part with class labels is refused.
bool CheckPartFile(const std::string& fileName, int netInputs, int netOutputs, bool classesNamed, std::string& reason);
