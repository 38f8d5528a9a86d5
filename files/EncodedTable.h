#pragma once

#include <span>
#include <string>
#include <vector>

#include "data/Matrix.h"
#include "engine/InputEncoding.h"
#include "files/DatasetFile.h"
#include "files/TextDataset.h"

// Tables whose input columns hold categories and gaps (read with
// TInputCells::CategoriesAndGaps), as a network with an input encoding takes
// them.

// The encoding a table's input columns (all but its last outputColumns)
// call for: a column of text one of categories, any other one of numbers,
// named by the header or "x1", "x2", ...; with indicators, each column
// that has a gap also gets a missing-value input. The fills are learned
// from every row. False with the reason when a category cannot be one or
// the encoded inputs would be more than a network takes.
bool LearnInputEncoding(const TTextTable& table, int outputColumns, bool indicators, TInputEncoding& encoding,
                        std::string& reason);

// How to read a table for an encoding: its columns of categories as
// categories and its columns of numbers as numbers, whatever they hold; for
// no encoding, numbers alone as always.
TInputCells InputCellsFor(const TInputEncoding& encoding);

// Whether the encoding's columns are named x1, x2, ... as LearnInputEncoding
// names the columns of a table without a header.
bool NamedByPlace(const TInputEncoding& encoding);

// Why the table's header (when it has one) does not name the encoding's
// columns in their order: a column's name that is not the network's; empty
// when it does, or when there is no header, or when the network named its
// columns x1, x2, ... itself.
std::string HeaderProblem(const TTextTable& table, const TInputEncoding& encoding);

// The table as SplitTextTable splits it, its input columns encoded by
// encoding with gaps left not a number; outputColumns 0 reads inputs alone.
// No encoding is SplitTextTable itself; a header that names other columns
// than the encoding's is refused (HeaderProblem).
// unseen gathers the categories the encoding does not know.
bool SplitEncodedTable(const TTextTable& table, int outputColumns, const TInputEncoding& encoding, TMatrix& inputs,
                       TMatrix& outputs, std::vector<std::string>& classNames, std::string& reason,
                       std::vector<std::string>& unseen, const std::vector<std::string>& knownClasses = {});

// Whether the text fileName holds rows a network of this encoding and
// netOutputs outputs takes: its input columns raw, then its targets (a
// column of at most netOutputs classes, or netOutputs columns). False with
// the reason.
bool CheckEncodedText(const std::string& fileName, const TInputEncoding& encoding, int netOutputs, std::string& reason);

// NonFiniteValueMessage for rows of a network with this encoding: gaps
// among the inputs are no numbers until a run or the network fills them.
std::string NonFiniteBesidesGaps(const TDatasetRows& rows, const TInputEncoding& encoding);

// Whether some input of rows is a gap.
bool HasGaps(const TDatasetRows& rows);

// Each column's fill learned from the given patterns' inputs, whose gaps are
// not numbers: a number column's mean, a category column's most frequent
// category (the first of equals). A column with nothing to learn from keeps
// its fill.
void LearnFills(TInputEncoding& encoding, const TDatasetRows& rows, std::span<const int> patterns);

// Every gap among rows' inputs replaced by its column's fill.
void FillGaps(const TInputEncoding& encoding, TDatasetRows& rows);

// The message for categories a network does not know: "unknown categories
// (zeros for them): colour=purple" or, strict, the refusal.
std::string UnseenCategoriesMessage(const std::vector<std::string>& unseen, bool strict);
