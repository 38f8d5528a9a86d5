#pragma once

#include <string>
#include <vector>

#include "data/Matrix.h"
#include "engine/InputEncoding.h"
#include "files/TextDataset.h"

// What the workbench's text import makes of a table read with categories
// and gaps (TInputCells::CategoriesAndGaps): its input columns (all but the
// last outputColumns) encoded as a network takes them, every gap filled, so
// that the editor holds numbers alone.

// Whether some input column holds categories or a gap, so that the data
// needs an input encoding; a table of numbers alone does not.
bool NeedsInputEncoding(const TTextTable& table, int outputColumns);

// Why the table cannot be split so: its class labels (as ClassColumnProblem
// says, input columns of categories aside), or an output column with a
// missing cell ("Column 3 (y) is an output column with 2 missing cells:
// each pattern needs all its targets"). Empty when it can.
std::string TableImportProblem(const TTextTable& table, int outputColumns);

// Whether the encoding (a network's) can take the table's input columns:
// it has as many raw columns.
bool FitsInputColumns(const TTextTable& table, int outputColumns, const TInputEncoding& encoding);

// What says that the table's input columns, taken by position, are not the
// encoding's: a header name that is not its column's (case and blanks around
// aside), or categories where its column takes numbers; "Column 1 is named
// 'colour' where the network's column 1 is 'size'". Empty when nothing does:
// a file without a header, a column the header leaves unnamed, or an
// encoding whose names it made up itself (x1, x2, ...), says nothing by its
// names.
std::string ColumnsUnlikeEncoding(const TTextTable& table, int outputColumns, const TInputEncoding& encoding);

struct TEncodedImport {
    TMatrix Inputs, Outputs;
    std::vector<std::string> ClassNames;
    TInputEncoding Encoding;
    // Categories known (the encoding given) did not hold.
    std::vector<std::string> Unseen;
};

// The table's patterns, their inputs encoded and their gaps filled. With
// known, the input columns are known's, by position whatever the header
// names them, and the table is encoded by known (its categories, fills and
// indicators; an unknown category gives zeros and is listed in Unseen);
// without, by an encoding learned from the table, its fills from every row,
// with an indicator input for each column that has a gap when indicators is
// set. False with the reason, result untouched.
bool ImportEncodedTable(const TTextTable& table, int outputColumns, bool indicators, const TInputEncoding& known,
                        TEncodedImport& result, std::string& reason);

// The network inputs the table's input columns make: one for a column of
// numbers, one per category for a column of categories, and with indicators
// one more for each column that has a gap.
int EncodedInputCount(const TTextTable& table, int outputColumns, bool indicators);
