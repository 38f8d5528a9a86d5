/*
 * Turns columns of raw cells into the table the text reader builds. TableFromColumns first checks
 * the shape and that the cell count fits in an int. For each column, findKind then decides whether
 * it holds text or numbers and rejects mixed or non-finite ones. putCategories replaces texts by
 * their sorted places, and numberOf reads numbers through CellTextReadsAsNumber, as the text
 * reader does. Gaps stay NaN in Values and are counted per column, and the caller's table is
 * replaced only when every column passes.
 */
#include "files/ColumnTable.h"

#include <charconv>
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <limits>
#include <map>

namespace {

// Whether a text names a number no dataset holds: nan, inf or infinity, in
// any case, with a sign or none.
bool namesANonFiniteNumber(std::string_view text)
{
    // One sign is dropped first, so "+nan" and "-Infinity" are caught as well as "nan".
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower == "nan" || lower == "inf" || lower == "infinity";
}

bool isGap(const TRawCell& cell)
{
    return cell.IsGap || (cell.IsText ? IsGapText(cell.Text) : std::isnan(cell.Number));
}

std::string numberText(double value)
{
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // The buffer holds any shortest round-trip double; "?" stands in only if the conversion fails.
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

std::string columnTitle(const std::vector<std::string>& names, std::size_t c)
{
    // An unnamed or empty-named column is shown as x and its number, e.g. the third gives "Column
    // 3 (x3)".
    const std::string name = c < names.size() && !names[c].empty() ? names[c] : "x" + std::to_string(c + 1);
    return "Column " + std::to_string(c + 1) + " (" + name + ")";
}

// Whether a cell that is not a gap is a number, and which: a number, or a
// text that reads as one (CellTextReadsAsNumber), as the text reader reads
// the same cell.
bool numberOf(const TRawCell& cell, double& value)
{
    value = cell.Number;
    return !cell.IsText || CellTextReadsAsNumber(cell.Text, value);
}

// Whether the column holds text; false with the reason when it also holds
// numbers, or one that is not finite (an infinite number, or a text naming
// one: inf, -Infinity, +nan).
bool findKind(const std::vector<TRawCell>& column, const std::string& title, bool& text, std::string& reason)
{
    // Each holds the first row of its kind; column.size() means none seen yet.
    std::size_t firstText = column.size(), number = column.size();
    double firstNumber = 0;
    for (std::size_t r = 0; r < column.size(); ++r) {
        const TRawCell& cell = column[r];
        if (isGap(cell))
            continue;
        double value = 0;
        const bool isNumber = numberOf(cell, value);
        // Only a number cell can be infinite here: a text that reads as a number is finite, and
        // "inf" fails CellTextReadsAsNumber's first-character check.
        if (!cell.IsText && std::isinf(value)) {
            reason = title + " holds an infinite number (row " + std::to_string(r + 1) + ")";
            return false;
        }
        // A text such as "nan" or "inf" does not read as a number and would otherwise become a
        // category.
        if (!isNumber && namesANonFiniteNumber(cell.Text)) {
            reason = title + " holds '" + ShownText(cell.Text) + "' (row " + std::to_string(r + 1)
                     + "), a number no dataset holds";
            return false;
        }
        // The first number is kept so a mixed column's message can show it beside the first text.
        if (isNumber && number == column.size())
            firstNumber = value;
        std::size_t& first = isNumber ? number : firstText;
        first = std::min(first, r);
    }
    // The mix is judged after the whole scan, so the message names the first row of each kind.
    if (firstText < column.size() && number < column.size()) {
        reason = title + " holds both text ('" + ShownText(column[firstText].Text) + "', row " + std::to_string(firstText + 1)
                 + ") and numbers (" + numberText(firstNumber) + ", row " + std::to_string(number + 1)
                 + "): a column holds categories or numbers, not both";
        return false;
    }
    text = firstText < column.size();
    return true;
}

// The column's texts as a column of categories, each row's value its place.
bool putCategories(const std::vector<TRawCell>& column, int c, TTextTable& table, const std::string& title,
                   std::string& reason)
{
    // Each distinct text is collected once; its place is filled in after the labels are sorted.
    std::map<std::string, double, std::less<>> places;
    for (const TRawCell& cell : column)
        if (!isGap(cell))
            places.try_emplace(std::string(cell.Text), 0);
    TClassColumn categories{c, {}};
    for (const auto& [text, place] : places)
        categories.Labels.push_back(text);
    if (!SortClassLabels(categories.Labels, reason)) {
        reason = title + ": " + reason;
        return false;
    }
    for (std::size_t k = 0; k < categories.Labels.size(); ++k)
        places[categories.Labels[k]] = double(k);
    for (std::size_t r = 0; r < column.size(); ++r)
        if (!isGap(column[r]))
            table.Values[r * std::size_t(table.ColumnCount) + std::size_t(c)] = places.find(column[r].Text)->second;
    table.ClassColumns.push_back(std::move(categories));
    return true;
}

}  // namespace

bool CellTextReadsAsNumber(std::string_view text, double& value)
{
    std::string_view s = text;
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const std::size_t first = !s.empty() && s.front() == '-' ? 1 : 0;
    // After an optional '-', a digit or '.' must follow; this rejects "", "-", " 2", "nan" and
    // "inf", which from_chars could otherwise accept.
    if (first >= s.size() || !((s[first] >= '0' && s[first] <= '9') || s[first] == '.'))
        return false;
    // A '+' followed by '-' is no number: "+-2" passes the check above as "-2" but fails here.
    if (s.front() == '-' && text.front() == '+')
        return false;
    const char* end = s.data() + s.size();
    double read = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), end, read);
    // The whole text must be consumed, so "1.5x" is no number.
    if (ptr != end)
        return false;
    if (ec == std::errc()) {
        value = read;
        return true;
    }
    if (ec != std::errc::result_out_of_range)
        return false;
    // Too small for a double is 0; too large is no number.
    long double wide = 0;
    // Re-read as long double: a magnitude below 1 was an underflow and reads as zero with its
    // sign, e.g. "-1e-400" gives -0.0. If this read also fails, or the magnitude is 1 or more, the
    // text is no number.
    const auto [widePtr, wideEc] = std::from_chars(s.data(), end, wide);
    if (widePtr != end || wideEc != std::errc() || std::fabs(wide) >= 1)
        return false;
    value = s.front() == '-' ? -0.0 : 0.0;
    return true;
}

bool TableFromColumns(const std::vector<std::vector<TRawCell>>& columns, const std::vector<std::string>& names,
                      TTextTable& table, std::string& reason)
{
    // All columns must match the first in length, so an empty first column means no rows at all.
    if (columns.empty() || columns.front().empty()) {
        reason = columns.empty() ? "The table has no columns" : "The table has no rows";
        return false;
    }
    const std::size_t rows = columns.front().size();
    // Dividing rather than multiplying keeps the check itself from overflowing: with 100000 rows,
    // at most INT_MAX / 100000 columns pass.
    if (rows > std::size_t(INT_MAX) || columns.size() > std::size_t(INT_MAX) / rows) {
        reason = "The table has more cells than a dataset holds";
        return false;
    }
    for (std::size_t c = 1; c < columns.size(); ++c) {
        if (columns[c].size() != rows) {
            reason = columnTitle(names, c) + " has " + std::to_string(columns[c].size()) + " rows, column 1 "
                     + std::to_string(rows);
            return false;
        }
    }
    // The table is built aside and moved into the caller's only after every column passes.
    TTextTable built;
    built.ColumnCount = int(columns.size());
    built.RowCount = int(rows);
    built.ColumnNames = names;
    // NaN marks gaps; category cells are overwritten by putCategories and number cells by the loop
    // below.
    built.Values.assign(rows * columns.size(), std::numeric_limits<double>::quiet_NaN());
    built.GapCounts.assign(columns.size(), 0);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::vector<TRawCell>& column = columns[c];
        const std::string title = columnTitle(names, c);
        bool text = false;
        if (!findKind(column, title, text, reason))
            return false;
        if (text && !putCategories(column, int(c), built, title, reason))
            return false;
        for (std::size_t r = 0; r < rows; ++r) {
            if (isGap(column[r]))
                ++built.GapCounts[c];
            else if (!text)
                numberOf(column[r], built.Values[r * columns.size() + c]);
        }
    }
    table = std::move(built);
    return true;
}
