#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/Matrix.h"

// Datasets as delimited text, the form spreadsheets, loggers and scripts
// write: one pattern per line, fields separated by commas, semicolons, tabs or
// blanks, the decimal point always ".".

// The largest text file an import reads.
inline constexpr std::uint64_t kMaxTextDatasetSize = std::uint64_t(256) << 20;

// The message refusing fileName's text of size bytes when it is larger than
// kMaxTextDatasetSize ("Cannot import file ...: The file is larger than
// 256 MiB"); none when it is not.
std::optional<std::string> TextSizeError(const std::string& fileName, std::uint64_t size);

// The largest number of classes a column of labels gives, and the longest
// label: a thousand of them fit the files' extras with room to spare.
inline constexpr std::size_t kMaxClassCount = 1000;
inline constexpr std::size_t kMaxClassLabelBytes = 256;

// A column of class labels: its different texts, sorted byte by byte, or by
// their values when every one is a number (two labels of one value, such as
// 1 and 1.0, are refused). The table's Values hold each row's label as its
// place in Labels.
struct TClassColumn {
    int Column = 0;  // counted from 0
    std::vector<std::string> Labels;
};

// A table of numbers read from text. Values holds RowCount rows of
// ColumnCount values; each is the double nearest to its text.
struct TTextTable {
    int ColumnCount = 0;
    int RowCount = 0;
    std::vector<double> Values;
    std::vector<std::string> ColumnNames;  // the header line's fields, when there is one
    char Separator = ',';                  // ',', ';', or ' ' for runs of blanks
    bool DecimalComma = false;             // some value was written with a decimal comma
    std::vector<std::string> FirstLines;   // the file's first lines as they are, for a preview
    // With TBadLines::Skip: the lines left out, by number.
    std::vector<long long> SkippedLines;
    // The last column when its first line of values holds text and no line
    // a number; none otherwise. (Tables put together by hand may hold more.)
    // Read with categories and gaps, the input columns of text come first.
    std::vector<TClassColumn> ClassColumns;
    // Read with categories and gaps: the gaps of each column.
    std::vector<int> GapCounts;
};

// What a reading does with lines that hold an empty or unreadable cell, or
// too few or too many values: refuse the text, or leave them out.
enum class TBadLines { Refuse, Skip };

// How a reading takes the last column: by what it holds (class labels when
// its first value is text and none is a number, else numbers), or as class
// labels whatever it holds, so that 0..9 name ten classes.
enum class TLastColumn { ByContent, Labels };

// How a reading takes the input columns. By default they hold numbers and
// text among them is refused. With CategoriesAndGaps a column of text is a
// column of categories, kept as a TClassColumn (its categories sorted as
// labels are, each row's value its place, as a class column's), and a cell
// nobody filled in (IsGapText: empty, NA, nan, ...) is a gap: not a number
// in Values, counted in GapCounts. Kinds, by column, make a column one of
// categories or of numbers whatever its cells hold (a numeric code that
// names categories), and also mark the columns as inputs when they reach the
// last one (inputs alone); a column they leave Auto is judged by its cells.
enum class TColumnReading { Auto, Number, Category };
// Outputs keeps the table's last columns, its targets, from being read as
// inputs (a target's empty cell is a bad line, never a gap), unless Kinds
// names them: kKindsNameEveryInput when Kinds names every input column.
inline constexpr int kKindsNameEveryInput = 1 << 30;
struct TInputCells {
    bool CategoriesAndGaps = false;
    std::vector<TColumnReading> Kinds;
    int Outputs = 1;
};

// Reads the text: CR LF, LF or CR line ends, an optional UTF-8 byte-order
// mark, blank lines ignored, and a first line none of whose fields is a
// number taken as column names (a first line with some numbers is data). The
// A column whose cell on the first line of values is text, and none of whose
// cells is a number, holds class labels (see TClassColumn); an empty label is
// an empty cell. Only the last column may: text elsewhere is refused ("Column
// 2 holds text ('a' on line 1): only a target column can hold class labels;
// ..."). A column with both text and numbers is a numeric column with
// mistakes, reported as such. The
// separator is ';' when the first line holds one outside quoted fields, else
// ',' when it holds one, or runs of blanks (spaces and tabs, so tab-separated
// text too) when it holds neither. A field may be quoted: its text is what
// lies between the quotes, "" standing for one quote, separators and blanks
// included ("1,5" is the text 1,5, no number), and line ends, the line
// numbers of messages still counting every line of the file. In the last
// column, nan and inf (any case, any sign) are labels like other text; in
// the others they are values that cannot be read. Where the separator is not the
// comma, a comma in a number is its decimal mark ("10,5;3" is 10.5 and 3), as
// spreadsheets write it in much of the world. On failure returns false with
// the reason naming the line and column of each line with a problem, the
// first ten of them one to a line ("Line 12, column 3: 'abc' is not a valid
// floating point value", "Line 7, column 2: the cell is empty", control
// characters in the field shown as \t, \x00 and the like), and table is
// untouched.
// With TBadLines::Skip such lines are left out instead, as long as some line
// of values remains. A dataset needs two columns; inputs alone for a network
// of one input need one (minimumColumns 1).
bool ParseTextTable(std::string_view text, TTextTable& table, std::string& reason,
                    TBadLines badLines = TBadLines::Refuse, int minimumColumns = 2,
                    TLastColumn lastColumn = TLastColumn::ByContent, const TInputCells& cells = {});

// The same on a file; error is the program's file message ("Cannot open file
// ...", "Cannot import file ... Line 12, column 3: ...").
bool ReadTextTable(const std::string& fileName, TTextTable& table, std::string& error,
                   TBadLines badLines = TBadLines::Refuse, int minimumColumns = 2,
                   TLastColumn lastColumn = TLastColumn::ByContent, const TInputCells& cells = {});

// The lines a reading left out, as the import lists them: "3 lines left out
// (4, 9, 12)", the first ten numbers and "..." for more; empty when none was.
std::string SkippedLinesText(const TTextTable& table);

// The table's first columns as inputs and its last outputColumns columns as
// outputs, one pattern per row; 1 <= outputColumns < ColumnCount. A column of
// class labels counts as one column and gives one output per class, 1 for
// the row's class and 0 for the others; it must be the only output column.
// classNames are its labels, or empty when the table has none. knownClasses,
// when not empty, are the classes in the order the outputs take them (a
// network's), and every label must be one of them. Both matrices and
// classNames change, or none does and reason says why.
bool SplitTextTable(const TTextTable& table, int outputColumns, TMatrix& inputs, TMatrix& outputs,
                    std::vector<std::string>& classNames, std::string& reason,
                    const std::vector<std::string>& knownClasses = {});
// The same without the class names and the reason.
bool SplitTextTable(const TTextTable& table, int outputColumns, TMatrix& inputs, TMatrix& outputs);

// Why the table's columns of class labels keep it from being split so, or
// empty when they do not.
std::string ClassColumnProblem(const TTextTable& table, int outputColumns);

// Why names cannot be the names of classes, wherever they come from (a
// column of labels, a network file, a dataset file): one is empty, longer
// than kMaxClassLabelBytes, holds a control character or is given twice.
// Empty when they can.
std::string ClassNamesProblem(const std::vector<std::string>& names);

// Labels in the order a column of them takes (see TClassColumn), as text
// with the decimal point reads them. False with the reason, and labels as
// they were, when two are the same number.
bool SortClassLabels(std::vector<std::string>& labels, std::string& reason);

// "column 5: 3 classes: setosa, versicolor, virginica" (the first ten).
std::string ClassColumnSummary(const TClassColumn& column);

// The label column among the table's last outputColumns, or null.
const TClassColumn* OutputClassColumn(const TTextTable& table, int outputColumns);

// The labels or categories of the table's column (counted from 0), or null
// for a column of numbers.
const TClassColumn* ClassColumnAt(const TTextTable& table, int column);

// How many output columns of the table a network of netOutputs outputs takes:
// one when the last column holds class labels, else netOutputs.
int NetworkOutputColumns(const TTextTable& table, int netOutputs);

// How every reader of the program tells a dataset file from text: a file
// named .nld (any case), or whose first bytes, start, are that format's
// magic, is a dataset file, so one under any name is still read as one;
// anything else is text.
bool IsDatasetFile(const std::string& fileName, std::span<const std::uint8_t> start);
// The same for a file on disk, whose first bytes are read; a file that
// cannot be read is judged by its name, for its reader to say why.
bool IsDatasetFile(const std::string& fileName);

// The names as a message lists them: "a, b, c", the first ten and "..." for more.
std::string ClassListText(const std::vector<std::string>& names);

// A text as a CSV field, for every CSV the program writes: quoted when it
// holds a separator, a quote, a line end or a blank at either end, so the
// reader gives it back whole. Text a spreadsheet would take for a formula
// (beginning with '=', '+', '-', '@', a tab or a carriage return, and no
// number) is also quoted and begins with "'", as OWASP advises against CSV
// injection; that quote is then part of what the reader gives back.
std::string CsvField(const std::string& name);

// Why a table does not fit a network of netInputs and netOutputs (a column
// for each, the targets last); none when it does.
std::optional<std::string> TextDatasetSizesProblem(const TTextTable& table, int netInputs, int netOutputs);

// A text dataset for such a network. False with the reason, as
// CheckDatasetFile gives it.
bool CheckTextDataset(const std::string& fileName, int netInputs, int netOutputs, std::string& reason);

// The dataset as text: a header line x1,..,xNI,y1,..,yNO (or names, one per
// column, quoted where they hold a separator or a quote), then one pattern per
// line, inputs then outputs, comma-separated, each value the shortest text
// that reads back as the same double. False with the reason when the matrices
// disagree in rows or a value is no finite double. With classNames, one for
// each output, the outputs are written as one last column, "class", holding
// the name of each pattern's class (the first of its largest outputs), and
// names, when given, name the inputs.
bool FormatTextDataset(const TMatrix& inputs, const TMatrix& outputs, std::string& text, std::string& reason,
                       const std::vector<std::string>& names = {}, const std::vector<std::string>& classNames = {});

// The same written to a file through a temporary file, so a failed export
// leaves whatever was there as it was.
bool WriteTextDataset(const std::string& fileName, const TMatrix& inputs, const TMatrix& outputs, std::string& error,
                      const std::vector<std::string>& names = {}, const std::vector<std::string>& classNames = {});

// A byte below 0x20, or 0x7f: what a label or a name may not hold.
bool IsControlCharacter(char c);

// The text with its control characters written as escapes ("\n", "\t",
// "\x07"), for messages that must stay on one line.
std::string ShownText(std::string_view text);
