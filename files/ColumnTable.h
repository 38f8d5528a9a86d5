#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/InputEncoding.h"
#include "files/TextDataset.h"

// Input columns handed over as cells rather than text (arrays of objects from
// Python), made into the table the text reader makes of such columns with
// categories and gaps, so that LearnInputEncoding learns from them what it
// learns from a CSV file of the same cells.

// The table of columns (each one cell per row), named by names (none, or
// one per column). A cell that is a gap, a number that is not one or a text
// IsGapText takes for a gap is a gap: not a number in Values, counted in
// GapCounts. A text that reads as a number (CellTextReadsAsNumber: "1.5", "-2e3")
// is that number, as the text reader reads the same cell. A column holding
// some other text is one of categories, its texts sorted as SortClassLabels
// sorts labels, each row's value the place of its text; any other column
// holds numbers. False with the reason when a column holds both texts and
// numbers, a number is infinite or a text names one that is not finite (inf,
// -nan), the columns differ in length or there are none.
bool TableFromColumns(const std::vector<std::vector<TRawCell>>& columns, const std::vector<std::string>& names,
                      TTextTable& table, std::string& reason);

// Whether a cell's text is a number as the text reader reads a cell of a
// column of numbers with the decimal point, and the number: a sign, digits
// with at most one point and an exponent, no more (0 for one too small for a
// double; one too large is none). The reader has taken the blanks from
// around a field not quoted, so blanks here count: " 2" is no number, as in
// a quoted field.
bool CellTextReadsAsNumber(std::string_view text, double& value);
