/*
 * Turns a table read with categories and gaps into network inputs. NeedsInputEncoding decides
 * whether an encoding is needed, and TableImportProblem refuses tables that cannot be split.
 * FitsInputColumns and ColumnsUnlikeEncoding compare the table with an existing network's
 * encoding. ImportEncodedTable runs the problem check first, then takes or learns the encoding,
 * splits the table and fills its gaps.
 */
#include "files/TableImport.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "files/EncodedTable.h"

namespace {

// The table as its outputs see it: the categories of its input columns are
// not class labels.
TTextTable withoutInputCategories(const TTextTable& table, int outputColumns)
{
    // Only ColumnCount and the output class columns are copied, which is all ClassColumnProblem
    // reads.
    TTextTable copy;
    copy.ColumnCount = table.ColumnCount;
    const int inputColumns = table.ColumnCount - outputColumns;
    for (const TClassColumn& column : table.ClassColumns)
        if (column.Column >= inputColumns)
            copy.ClassColumns.push_back(column);
    return copy;
}

int gapsOf(const TTextTable& table, int c)
{
    // GapCounts is filled only when the table was read with categories and gaps; a column past its
    // end counts as having no gap.
    return std::size_t(c) < table.GapCounts.size() ? table.GapCounts[std::size_t(c)] : 0;
}

std::string columnTitle(const TTextTable& table, int c)
{
    // Numbers columns from 1; c = 2 under the header name "y" gives "Column 3 (y)".
    std::string title = "Column " + std::to_string(c + 1);
    if (std::size_t(c) < table.ColumnNames.size() && !table.ColumnNames[std::size_t(c)].empty())
        title += " (" + table.ColumnNames[std::size_t(c)] + ")";
    return title;
}

// Names compared as a person reads them: case and blanks around aside.
bool sameName(std::string_view a, std::string_view b)
{
    // Text made only of blanks trims to empty. " Size\t" matches "size", and the two-range
    // std::equal also requires equal lengths.
    const auto trimmed = [](std::string_view text) {
        const std::size_t first = text.find_first_not_of(" \t");
        return first == std::string_view::npos ? std::string_view{}
                                               : text.substr(first, text.find_last_not_of(" \t") - first + 1);
    };
    a = trimmed(a);
    b = trimmed(b);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The table with its input columns under the encoding's names: taken as its
// columns, whatever its header said.
TTextTable namedAs(const TTextTable& table, const TInputEncoding& encoding)
{
    // A table with no header gains no names. Only the first encoding.Columns.size() names are
    // replaced, so output column names stay as read.
    TTextTable named = table;
    if (named.ColumnNames.empty())
        return named;
    for (std::size_t c = 0; c < encoding.Columns.size() && c < named.ColumnNames.size(); ++c)
        named.ColumnNames[c] = encoding.Columns[c].Name;
    return named;
}

void fillMatrixGaps(const TInputEncoding& encoding, TMatrix& inputs)
{
    // One buffer is reused for every row: values are copied out as double, FillGaps is applied,
    // and they are copied back.
    std::vector<double> row(std::size_t(inputs.Cols()));
    for (int p = 0; p < inputs.Rows(); ++p) {
        for (int i = 0; i < inputs.Cols(); ++i)
            row[std::size_t(i)] = double(inputs.GetItem(p, i));
        FillGaps(encoding, row.data());
        for (int i = 0; i < inputs.Cols(); ++i)
            inputs.SetItem(p, i, row[std::size_t(i)]);
    }
}

}  // namespace

bool NeedsInputEncoding(const TTextTable& table, int outputColumns)
{
    const int inputColumns = table.ColumnCount - outputColumns;
    for (int c = 0; c < inputColumns; ++c)
        if (gapsOf(table, c) > 0)
            return true;
    // A class column before the inputs' end is a column of input categories.
    return std::any_of(table.ClassColumns.begin(), table.ClassColumns.end(),
                       [inputColumns](const TClassColumn& column) { return column.Column < inputColumns; });
}

std::string TableImportProblem(const TTextTable& table, int outputColumns)
{
    // Input categories are stripped first, so only output labels are judged. A label problem is
    // reported before any missing output cell.
    if (std::string problem = ClassColumnProblem(withoutInputCategories(table, outputColumns), outputColumns);
        !problem.empty())
        return problem;
    // Only the last outputColumns columns are checked; with 4 columns and 1 output, that is just c
    // = 3.
    for (int c = table.ColumnCount - outputColumns; c < table.ColumnCount; ++c)
        if (const int gaps = gapsOf(table, c); gaps > 0)
            return columnTitle(table, c) + " is an output column with " + std::to_string(gaps) + " missing "
                   + (gaps == 1 ? "cell" : "cells") + ": each pattern needs all its targets";
    return {};
}

int EncodedInputCount(const TTextTable& table, int outputColumns, bool indicators)
{
    const int inputColumns = table.ColumnCount - outputColumns;
    int count = 0;
    for (int c = 0; c < inputColumns; ++c) {
        const TClassColumn* categories = ClassColumnAt(table, c);
        // A category column {red, green, blue} with a gap and indicators set counts 3 + 1 = 4
        // inputs.
        count += categories ? int(categories->Labels.size()) : 1;
        count += indicators && gapsOf(table, c) > 0 ? 1 : 0;
    }
    return count;
}

bool FitsInputColumns(const TTextTable& table, int outputColumns, const TInputEncoding& encoding)
{
    return !encoding.Empty() && table.ColumnCount - outputColumns == int(encoding.Columns.size());
}

std::string ColumnsUnlikeEncoding(const TTextTable& table, int outputColumns, const TInputEncoding& encoding)
{
    // The smaller count is used, so a table with more input columns than the encoding never
    // indexes past encoding.Columns.
    const int inputColumns = std::min(table.ColumnCount - outputColumns, int(encoding.Columns.size()));
    const bool madeUpNames = NamedByPlace(encoding);
    for (int c = 0; c < inputColumns; ++c) {
        const TInputColumn& column = encoding.Columns[std::size_t(c)];
        const std::string place = std::to_string(c + 1);
        if (!madeUpNames && std::size_t(c) < table.ColumnNames.size()) {
            const std::string& name = table.ColumnNames[std::size_t(c)];
            if (!name.empty() && !sameName(name, column.Name))
                return "Column " + place + " is named '" + ShownText(name) + "' where the network's column " + place
                       + " is '" + ShownText(column.Name) + "'";
        }
        const TClassColumn* categories = ClassColumnAt(table, c);
        // Only a numeric column holding categories is refused; numbers in a category column pass.
        if (column.Kind == TColumnKind::Number && categories && !categories->Labels.empty())
            return "Column " + place + " holds categories ('" + ShownText(categories->Labels.front())
                   + "') where the network's column " + place + " ('" + ShownText(column.Name) + "') takes numbers";
    }
    return {};
}

bool ImportEncodedTable(const TTextTable& table, int outputColumns, bool indicators, const TInputEncoding& known,
                        TEncodedImport& result, std::string& reason)
{
    // Runs first, so nothing is learned from a table that will be refused.
    if (std::string problem = TableImportProblem(table, outputColumns); !problem.empty()) {
        reason = std::move(problem);
        return false;
    }
    TEncodedImport made;
    if (known.Empty() && !LearnInputEncoding(table, outputColumns, indicators, made.Encoding, reason))
        return false;
    if (!known.Empty())
        made.Encoding = known;
    // With known, the header names are overwritten so columns match by position.
    if (!SplitEncodedTable(known.Empty() ? table : namedAs(table, known), outputColumns, made.Encoding, made.Inputs,
                           made.Outputs, made.ClassNames, reason, made.Unseen))
        return false;
    fillMatrixGaps(made.Encoding, made.Inputs);
    // The result is assigned only here, so every failure above leaves it untouched.
    result = std::move(made);
    return true;
}
