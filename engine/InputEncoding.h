#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// How a network takes rows as people have them: each raw column either a
// number, or a category that becomes one input per category (1 for the row's
// category, 0 for the others), and a cell nobody filled in replaced by what
// the training part held most (its mean, its most frequent category),
// optionally with one more input that says it was missing. A network without
// one takes its inputs as numbers, one per column.

enum class TColumnKind { Number = 0, Category = 1 };

struct TInputColumn {
    std::string Name;
    TColumnKind Kind = TColumnKind::Number;
    // A category column's categories, in the order of its inputs.
    std::vector<std::string> Categories;
    // What a gap becomes: a number column's mean, or the place of a category
    // column's most frequent category.
    double Fill = 0;
    // One more input, after the column's own: 1 where the cell was missing.
    bool Indicator = false;

    bool operator==(const TInputColumn&) const = default;
};

struct TInputEncoding {
    std::vector<TInputColumn> Columns;

    bool Empty() const { return Columns.empty(); }
    bool operator==(const TInputEncoding&) const = default;
};

// The inputs a column takes, and all the columns take.
int EncodedWidth(const TInputColumn& column);
int EncodedWidth(const TInputEncoding& encoding);

// The network input each column's first input is (0-based).
std::vector<int> FirstEncodedInputs(const TInputEncoding& encoding);

// For each encoded input, whether it only ever holds 0 or 1: a category's
// input or a missing-value input.
std::vector<bool> ZeroOneInputs(const TInputEncoding& encoding);

// A title for each encoded input: "age", "colour=red", "age missing".
std::vector<std::string> EncodedInputNames(const TInputEncoding& encoding);

// One raw cell: a text, a number, or a gap (no text and a number that is
// not one).
struct TRawCell {
    double Number = 0;
    std::string_view Text;
    bool IsText = false;
    bool IsGap = false;

    static TRawCell Gap() { return {0, {}, false, true}; }
    static TRawCell Of(double value) { return {value, {}, false, false}; }
    static TRawCell Of(std::string_view text) { return {0, text, true, false}; }
};

// Texts that stand for a cell nobody filled in: empty, NA, N/A, NaN, null
// and ?, in any case. Blanks count: the text reader has taken them from
// around a cell already, and every consumer of a network (the C header, the
// ONNX model) must answer the same text the same way.
bool IsGapText(std::string_view text);

// A row of raw cells (one per column) as the network's inputs, EncodedWidth
// of them, into out. A gap leaves its inputs not a number (the indicator, when
// the column has one, is 1) until FillGaps replaces them. A category the
// column does not know gives zeros and its text is added to unseen (once;
// unseen keeps eleven, enough to name ten and say there are more).
// A number in a category column is taken as its shortest text ("3"). False
// with the reason when a text stands in a number column.
bool EncodeRow(const TInputEncoding& encoding, std::span<const TRawCell> cells, double* out,
               std::vector<std::string>& unseen, std::string& reason);

// The gaps of one encoded row replaced by each column's fill.
void FillGaps(const TInputEncoding& encoding, double* row);

// "colour=purple, size=XXL", the categories the columns did not know, the
// first ten, on one line (a line end in a category shown as \n).
std::string UnseenCategoriesText(const std::vector<std::string>& unseen);

// Why an encoding cannot be a network's: a category column without
// categories, or with an empty, repeated or overlong one, a number column
// with categories, a fill that is not a finite number or not a place among
// the categories, a name with a control character or longer than a
// category may be (256 bytes); empty when it can.
std::string InputEncodingProblem(const TInputEncoding& encoding);
