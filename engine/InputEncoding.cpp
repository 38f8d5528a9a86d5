/*
 * Turns rows of raw cells into the network's input numbers, one column after another. A number
 * column gives one value, and a category column gives one 0/1 slot per category. Either kind may
 * add an indicator that is 1 where the cell was a gap. EncodeRow writes NaN for a gap's values and
 * collects unseen categories; FillGaps later replaces those NaNs with each column's Fill, so it
 * must run on rows laid out by EncodeRow. EncodedWidth, FirstEncodedInputs, ZeroOneInputs and
 * EncodedInputNames describe that same layout. InputEncodingProblem checks an encoding before any
 * of these rely on it.
 */
#include "engine/InputEncoding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

namespace {

// NaN marks a gap so that FillGaps can find it later.
constexpr double kGap = std::numeric_limits<double>::quiet_NaN();
// Bounds both category texts and column names.
constexpr std::size_t kMaxCategoryBytes = 256;

std::string lowered(std::string_view text)
{
    std::string lower(text);
    // Each byte goes through unsigned char, so bytes above 127 reach tolower as non-negative
    // values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

// Gives the shortest text that reads back to the same double, so a numeric 3.0 matches the
// category "3". It gives empty text if to_chars fails.
std::string shortestText(double value)
{
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

bool hasControlCharacter(std::string_view text)
{
    // Counts bytes below 0x20 and DEL as control characters.
    return std::any_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7f; });
}

// A message names ten of them and says there are more: a column of free
// text, every cell unknown, must not make each cell search all the others.
constexpr std::size_t kUnseenKept = 11;

void addOnce(std::vector<std::string>& list, std::string item)
{
    // The list grows only up to kUnseenKept, so each find scans at most ten items.
    if (list.size() < kUnseenKept && std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(std::move(item));
}

// The category's place among the column's, or -1.
int categoryPlace(const TInputColumn& column, std::string_view text)
{
    // Linear search. categoryProblem has already made sure no category appears twice.
    const auto at = std::find(column.Categories.begin(), column.Categories.end(), text);
    return at == column.Categories.end() ? -1 : int(at - column.Categories.begin());
}

// Returns empty text when the column is usable. Fill must be a whole index into Categories: with 3
// categories, 0, 1 or 2 pass, while 2.5 and 3 do not.
std::string categoryProblem(const TInputColumn& column)
{
    if (column.Categories.empty())
        return "the category column '" + column.Name + "' has no categories";
    // The views point into column.Categories, which outlives the set.
    std::set<std::string_view> seen;
    for (const std::string& category : column.Categories) {
        if (category.empty() || category.size() > kMaxCategoryBytes || hasControlCharacter(category))
            return "the category column '" + column.Name + "' has a category that is empty, too long or holds a control character";
        if (!seen.insert(category).second)
            return "the category column '" + column.Name + "' names a category twice";
    }
    // The test is negated as a whole, so a NaN Fill fails it too.
    if (!(column.Fill >= 0 && column.Fill < double(column.Categories.size()) && column.Fill == std::floor(column.Fill)))
        return "the category column '" + column.Name + "' fills a gap with no category of its own";
    return {};
}

}  // namespace

int EncodedWidth(const TInputColumn& column)
{
    // A category column with 3 categories and an indicator has width 4.
    const int own = column.Kind == TColumnKind::Category ? int(column.Categories.size()) : 1;
    return own + (column.Indicator ? 1 : 0);
}

int EncodedWidth(const TInputEncoding& encoding)
{
    int width = 0;
    for (const TInputColumn& column : encoding.Columns)
        width += EncodedWidth(column);
    return width;
}

std::vector<int> FirstEncodedInputs(const TInputEncoding& encoding)
{
    // For widths 1, 4 and 2 this gives 0, 1 and 5.
    std::vector<int> first;
    int at = 0;
    for (const TInputColumn& column : encoding.Columns) {
        first.push_back(at);
        at += EncodedWidth(column);
    }
    return first;
}

std::vector<bool> ZeroOneInputs(const TInputEncoding& encoding)
{
    std::vector<bool> zeroOne;
    for (const TInputColumn& column : encoding.Columns) {
        // Category slots are 0/1 and a number slot is not; an indicator is always 0/1.
        zeroOne.insert(zeroOne.end(), column.Kind == TColumnKind::Category ? column.Categories.size() : 1,
                       column.Kind == TColumnKind::Category);
        if (column.Indicator)
            zeroOne.push_back(true);
    }
    return zeroOne;
}

// Gives names such as "colour=red" for a category slot and "age missing" for an indicator.
std::vector<std::string> EncodedInputNames(const TInputEncoding& encoding)
{
    std::vector<std::string> names;
    for (const TInputColumn& column : encoding.Columns) {
        if (column.Kind == TColumnKind::Category)
            for (const std::string& category : column.Categories)
                names.push_back(column.Name + "=" + category);
        else
            names.push_back(column.Name);
        if (column.Indicator)
            names.push_back(column.Name + " missing");
    }
    return names;
}

bool IsGapText(std::string_view text)
{
    const std::string lower = lowered(text);
    // The comparison ignores case, so "NULL", "N/A" and empty text are all gaps.
    return lower.empty() || lower == "na" || lower == "n/a" || lower == "nan" || lower == "null" || lower == "?";
}

bool EncodeRow(const TInputEncoding& encoding, std::span<const TRawCell> cells, double* out,
               std::vector<std::string>& unseen, std::string& reason)
{
    // Nothing is written to out before this check.
    if (cells.size() != encoding.Columns.size()) {
        reason = "a row of " + std::to_string(cells.size()) + " values for " + std::to_string(encoding.Columns.size())
                 + " input columns";
        return false;
    }
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const TInputColumn& column = encoding.Columns[c];
        const TRawCell& cell = cells[c];
        // A cell is a gap if it is flagged as one, holds gap text, or holds a NaN number.
        const bool gap = cell.IsGap || (cell.IsText ? IsGapText(cell.Text) : std::isnan(cell.Number));
        if (column.Kind == TColumnKind::Number) {
            if (!gap && cell.IsText) {
                reason = "the column '" + column.Name + "' holds numbers, not the text '" + std::string(cell.Text) + "'";
                return false;
            }
            *out++ = gap ? kGap : cell.Number;
        } else {
            // A numeric cell in a category column is matched by its shortest text.
            const std::string text = cell.IsText ? std::string(cell.Text) : shortestText(cell.Number);
            const int place = gap ? -1 : categoryPlace(column, text);
            // An unseen category leaves every slot at 0 and is only recorded; the row is still
            // accepted.
            if (!gap && place < 0)
                addOnce(unseen, column.Name + "=" + text);
            for (int k = 0; k < int(column.Categories.size()); ++k)
                *out++ = gap ? kGap : (k == place ? 1.0 : 0.0);
        }
        if (column.Indicator)
            *out++ = gap ? 1.0 : 0.0;
    }
    return true;
}

// Walks the layout EncodeRow wrote. A category gap is found by its first slot alone, since
// EncodeRow writes NaN into all of them together. The zeros of an unseen category stay zeros.
void FillGaps(const TInputEncoding& encoding, double* row)
{
    for (const TInputColumn& column : encoding.Columns) {
        if (column.Kind == TColumnKind::Number) {
            if (std::isnan(*row))
                *row = column.Fill;
            ++row;
        } else {
            const int count = int(column.Categories.size());
            if (std::isnan(*row))
                for (int k = 0; k < count; ++k)
                    row[k] = k == int(column.Fill) ? 1.0 : 0.0;
            row += count;
        }
        row += column.Indicator ? 1 : 0;
    }
}

// A category as a one-line message shows it: control characters escaped.
std::string shownOnOneLine(const std::string& text)
{
    // A tab becomes \t, and byte 0x01 becomes \x01.
    static const char* const hex = "0123456789abcdef";
    std::string shown;
    for (unsigned char c : text) {
        if (c == '\n')
            shown += "\\n";
        else if (c == '\t')
            shown += "\\t";
        else if (c < 0x20 || c == 0x7f)
            shown += std::string("\\x") + hex[c >> 4] + hex[c & 15];
        else
            shown += char(c);
    }
    return shown;
}

std::string UnseenCategoriesText(const std::vector<std::string>& unseen)
{
    std::string text;
    // At most ten are shown; ", ..." follows when there are more, which the eleventh kept entry
    // signals.
    for (std::size_t k = 0; k < unseen.size() && k < 10; ++k)
        text += (k ? ", " : "") + shownOnOneLine(unseen[k]);
    return unseen.size() > 10 ? text + ", ..." : text;
}

// Returns the first problem found, or empty text when there is none.
std::string InputEncodingProblem(const TInputEncoding& encoding)
{
    for (const TInputColumn& column : encoding.Columns) {
        if (hasControlCharacter(column.Name))
            return "an input column's name holds a control character";
        if (column.Name.size() > kMaxCategoryBytes)
            return "an input column's name has " + std::to_string(column.Name.size()) + " bytes; a name has at most "
                   + std::to_string(kMaxCategoryBytes);
        if (column.Kind == TColumnKind::Category) {
            if (std::string problem = categoryProblem(column); !problem.empty())
                return problem;
        } else if (!column.Categories.empty() || !std::isfinite(column.Fill)) {
            return "the number column '" + column.Name + "' has categories or fills a gap with no number";
        }
    }
    return {};
}
