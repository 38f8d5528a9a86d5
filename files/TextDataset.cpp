#include "files/TextDataset.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <span>
#include <unordered_map>
#include <utility>

#include "engine/Errors.h"
#include "engine/InputEncoding.h"
#include "files/DatasetFile.h"
#include "files/FileAccess.h"

namespace {

constexpr int kPreviewLines = 8;
constexpr std::size_t kPreviewWidth = 200;
constexpr std::size_t kQuotedFieldLimit = 64;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Where the line end at pos ends: past CR LF, LF or a lone CR.
std::size_t pastLineEnd(std::string_view text, std::size_t pos)
{
    return pos + (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1);
}

// The next line from pos, without its end (CR LF, LF or a lone CR).
std::string_view nextLine(std::string_view text, std::size_t& pos)
{
    const std::size_t start = pos;
    std::size_t end = pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r')
        ++end;
    pos = end < text.size() ? pastLineEnd(text, end) : end;
    return text.substr(start, end - start);
}

std::string_view nextLine(std::string_view text, std::size_t& pos, long long& lineEnds)
{
    lineEnds = 0;
    return nextLine(text, pos);
}

// The next record from pos, without its end: up to the first line end outside
// a quoted field, so that a quoted cell may hold line ends as spreadsheets
// write them. A field is quoted when '"' is its first character after blanks,
// as FieldSplitter reads it; with separator '\0' (the separator not known
// yet) a ',', a ';' or a blank ends a field, as detectSeparator counts them.
// A quote that never closes spans nothing: the record is its line, and
// FieldSplitter reports it there. lineEnds counts the line ends inside.
std::string_view nextRecord(std::string_view text, std::size_t& pos, char separator, long long& lineEnds)
{
    const std::size_t start = pos;
    std::size_t at = pos;
    long long inside = 0;
    bool fieldStart = true;
    while (at < text.size() && text[at] != '\n' && text[at] != '\r') {
        const char c = text[at];
        if (c == '"' && fieldStart) {
            std::size_t close = at + 1;
            long long ends = 0;
            while (close < text.size()) {
                if (text[close] == '"' && !(close + 1 < text.size() && text[close + 1] == '"'))
                    break;
                if (text[close] == '"') {
                    close += 2;
                } else if (text[close] == '\n' || text[close] == '\r') {
                    close = pastLineEnd(text, close);
                    ++ends;
                } else {
                    ++close;
                }
            }
            if (close == text.size())
                return nextLine(text, pos, lineEnds);
            inside += ends;
            at = close + 1;
            fieldStart = false;
            continue;
        }
        if (separator == '\0')
            fieldStart = c == ',' || c == ';' || isBlank(c);
        else
            fieldStart = c == separator || (isBlank(c) && (fieldStart || separator == ' '));
        ++at;
    }
    pos = at < text.size() ? pastLineEnd(text, at) : at;
    lineEnds = inside;
    return text.substr(start, at - start);
}

// Splits one line into fields, each trimmed of blanks. A field that begins
// with '"' runs to the next lone '"', with "" standing for one '"', and may
// hold the separator and blanks; elsewhere a '"' is an ordinary character.
// fields keeps its strings from line to line, so count says how many are this
// line's. False with the column and the problem when a quote is not closed or
// text follows the closing quote.
class FieldSplitter {
public:
    explicit FieldSplitter(char separator) : separator_(separator) {}

    bool split(std::string_view line, std::vector<std::string>& fields, std::size_t& count, std::string& problem)
    {
        line_ = line;
        at_ = 0;
        count = 0;
        skipBlanks();
        if (separator_ == ' ' && at_ == line_.size())
            return true;
        for (;;) {
            if (count == fields.size())
                fields.emplace_back();
            std::string& field = fields[count++];
            field.clear();
            skipBlanks();
            if (at_ < line_.size() && line_[at_] == '"') {
                if (!readQuoted(field)) {
                    problem = columnProblem(count, "the quoted field has no closing quote");
                    return false;
                }
                const std::size_t closed = at_;
                skipBlanks();
                if (at_ == line_.size())
                    return true;
                if (separator_ == ' ' ? at_ == closed : line_[at_] != separator_) {
                    problem = columnProblem(count, "text follows the closing quote");
                    return false;
                }
                if (separator_ != ' ')
                    ++at_;
                continue;
            }
            if (separator_ == ' ') {
                const std::size_t start = at_;
                while (at_ < line_.size() && !isBlank(line_[at_]))
                    ++at_;
                field.assign(line_.substr(start, at_ - start));
                skipBlanks();
                if (at_ == line_.size())
                    return true;
                continue;
            }
            const std::size_t end = line_.find(separator_, at_);
            field.assign(trimBlanks(line_.substr(at_, end == std::string_view::npos ? std::string_view::npos : end - at_)));
            if (end == std::string_view::npos)
                return true;
            at_ = end + 1;
        }
    }

private:
    void skipBlanks()
    {
        while (at_ < line_.size() && isBlank(line_[at_]))
            ++at_;
    }

    // From the opening quote at at_ to just past the closing one.
    bool readQuoted(std::string& field)
    {
        ++at_;
        for (;;) {
            const std::size_t quote = line_.find('"', at_);
            if (quote == std::string_view::npos)
                return false;
            field.append(line_.substr(at_, quote - at_));
            at_ = quote + 1;
            if (at_ < line_.size() && line_[at_] == '"') {
                field += '"';
                ++at_;
                continue;
            }
            return true;
        }
    }

    static std::string columnProblem(std::size_t column, std::string_view problem)
    {
        return "column " + std::to_string(column) + ": " + std::string(problem);
    }

    std::string_view line_;
    std::size_t at_ = 0;
    char separator_;
};

// The semicolon when the line holds one outside quoted fields (where it
// separates, a comma is a decimal mark, "1,5;2,5"), else the comma; runs of
// blanks (spaces and tabs) when it holds neither. Tab-separated
// text is blank-separated text, and blanks inside a tab-separated line (aligned
// columns) do no harm.
char detectSeparator(std::string_view line)
{
    std::size_t commas = 0, semicolons = 0;
    bool fieldStart = true;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '"' && fieldStart) {
            for (++at; at < line.size(); ++at) {
                if (line[at] != '"')
                    continue;
                if (at + 1 < line.size() && line[at + 1] == '"')
                    ++at;
                else
                    break;
            }
            fieldStart = false;
            continue;
        }
        commas += c == ',';
        semicolons += c == ';';
        fieldStart = c == ',' || c == ';' || isBlank(c);
    }
    if (semicolons > 0)
        return ';';
    return commas > 0 ? ',' : ' ';
}

// A number in the program's text form: optional sign, digits with at most one
// point, optional exponent; the double nearest to it. Values too small for a
// double are 0; values too large are not numbers.
bool parseNumber(std::string_view field, double& value)
{
    std::string_view s = field;
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    std::size_t first = !s.empty() && s.front() == '-' ? 1 : 0;
    if (first >= s.size() || !((s[first] >= '0' && s[first] <= '9') || s[first] == '.'))
        return false;
    if (s.front() == '-' && field.front() == '+')
        return false;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, value);
    if (ptr != end)
        return false;
    if (ec == std::errc())
        return true;
    if (ec != std::errc::result_out_of_range)
        return false;
    long double wide = 0;
    auto [widePtr, wideEc] = std::from_chars(s.data(), end, wide);
    if (widePtr != end || wideEc != std::errc() || std::fabs(wide) >= 1)
        return false;
    value = s.front() == '-' ? -0.0 : 0.0;
    return true;
}

std::string notANumber(std::string_view field)
{
    std::string shown = ShownText(field.substr(0, kQuotedFieldLimit));
    if (field.size() > kQuotedFieldLimit)
        shown += "...";
    return ConversionError::floatingPoint(shown).what();
}

std::string quotedLabel(const std::string& label)
{
    std::string shown = ShownText(std::string_view(label).substr(0, kQuotedFieldLimit));
    return "'" + shown + (label.size() > kQuotedFieldLimit ? "...'" : "'");
}

constexpr const char* kLabelsOnlyLast =
    "only a target column can hold class labels; put it last and count it as one output column";

// A number whose decimal mark is a comma, as spreadsheets write it where the
// comma is the decimal point and the semicolon separates: one comma, no point.
bool parseDecimalComma(std::string_view field, double& value)
{
    const std::size_t comma = field.find(',');
    if (comma == std::string_view::npos || field.find(',', comma + 1) != std::string_view::npos
        || field.find('.') != std::string_view::npos)
        return false;
    std::string pointed(field);
    pointed[comma] = '.';
    return parseNumber(pointed, value);
}

// Why a field is no number, as the person reads it.
std::string fieldProblem(std::string_view field)
{
    return trimBlanks(field).empty() ? "the cell is empty" : notANumber(field);
}

// At most this many problem lines are listed when a text is refused.
constexpr std::size_t kListedProblems = 10;

std::string lineColumn(long long line, long long column)
{
    return "Line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

std::vector<std::string> previewLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size() && lines.size() < kPreviewLines)
        lines.emplace_back(nextLine(text, pos).substr(0, kPreviewWidth));
    return lines;
}

}  // namespace

namespace {

// A field that reads as a number under the table's separator.
bool readsAsNumber(std::string_view field, char separator, double& value, bool& comma)
{
    comma = separator != ',' && parseDecimalComma(field, value);
    return comma || parseNumber(field, value);
}

// Text that stands for a number no dataset holds (nan, -Inf, infinity): a
// mistake in an input column. In the last column, where class labels stand,
// it is a label like any other ("NaN" may well be a class).
bool namesANonFiniteNumber(std::string_view field)
{
    if (!field.empty() && (field.front() == '+' || field.front() == '-'))
        field.remove_prefix(1);
    std::string lower(field);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower == "nan" || lower == "inf" || lower == "infinity";
}

bool numberLike(std::string_view field, char separator, bool lastColumn)
{
    double value;
    bool comma;
    return readsAsNumber(field, separator, value, comma) || (!lastColumn && namesANonFiniteNumber(field));
}

// A column whose cells on the first line of values are text holds class
// labels; each of its rows stores its label's number in the order labels were
// first met, renumbered in sorted order at the end.
struct TLabelColumn {
    std::unordered_map<std::string, int> Numbers;
    std::vector<std::string> Labels;
    bool NumberSeen = false;
    bool Asked = false;  // labels because the reader said so: numbers in it are labels too
    std::string First;   // the cell that made the column one of labels
};

// Labels that are all numbers (0..9, as scripts write classes) go in the
// order of their values, so "10" follows "9" and the outputs line up with
// the classes as other tools number them. Two labels of one value (1 and
// 1.0, 0 and -0) would be one class to whoever wrote them and two to the
// network, and a network trained on "1" would refuse data labelled "1.0", so
// they are refused naming both. Any other labels go byte by byte.
bool sortLabels(std::vector<std::string>& labels, char separator, std::string& reason, bool sameNumberAllowed = false)
{
    std::vector<std::pair<double, std::string>> numbered;
    for (const std::string& label : labels) {
        double value = 0;
        bool comma = false;
        if (!readsAsNumber(label, separator, value, comma)) {
            std::sort(labels.begin(), labels.end());
            return true;
        }
        numbered.emplace_back(value, label);
    }
    std::sort(numbered.begin(), numbered.end());
    for (std::size_t k = 1; k < numbered.size(); ++k) {
        if (numbered[k - 1].first == numbered[k].first && !sameNumberAllowed) {
            reason = "The labels " + quotedLabel(numbered[k - 1].second) + " and " + quotedLabel(numbered[k].second)
                     + " are the same number: write each class one way";
            return false;
        }
    }
    for (std::size_t k = 0; k < labels.size(); ++k)
        labels[k] = std::move(numbered[k].second);
    return true;
}

// A column's labels in sorted order, the table's values renumbered to match;
// a gap stays one. Categories among the inputs are matched by their text,
// so 1 and 1.0 may both stand there; classes may not.
bool sortedLabels(const TLabelColumn& labels, int c, TTextTable& table, std::string& reason, bool input)
{
    TClassColumn column{c, labels.Labels};
    if (!sortLabels(column.Labels, table.Separator, reason, input))
        return false;
    std::vector<double> sortedNumber(column.Labels.size());
    for (std::size_t k = 0; k < column.Labels.size(); ++k)
        sortedNumber[std::size_t(labels.Numbers.at(column.Labels[k]))] = double(k);
    for (int p = 0; p < table.RowCount; ++p) {
        double& value = table.Values[std::size_t(p) * std::size_t(table.ColumnCount) + std::size_t(c)];
        if (!std::isnan(value))
            value = sortedNumber[std::size_t(value)];
    }
    table.ClassColumns.push_back(std::move(column));
    return true;
}

enum class TParse { Done, Failed, Again };

// What one reading gathers line by line.
struct TReading {
    TTextTable result;
    std::vector<std::unique_ptr<TLabelColumn>> labels;  // by column; null for a numeric one
    long long firstDataLine = 0;
    std::vector<std::string> problems;  // of the first lines that have one
    std::size_t problemLines = 0;
    const TInputCells* cells = nullptr;
    // By column, read with categories and gaps: a number was read, or a text
    // that is none met where numbers were expected.
    std::vector<char> numbersSeen, textInNumbers;
};

bool isInputColumn(const TReading& reading, std::size_t c, std::size_t count)
{
    // Outputs that would leave no input are the caller's to refuse, by name:
    // the table is read as if it had one.
    const TInputCells& cells = *reading.cells;
    const std::size_t asked = std::size_t(std::clamp(cells.Outputs, 1, kKindsNameEveryInput));
    const std::size_t outputs = asked < count ? asked : 1;
    return cells.CategoriesAndGaps && (c < cells.Kinds.size() || c + outputs < count);
}

TColumnReading askedKind(const TReading& reading, std::size_t c)
{
    return c < reading.cells->Kinds.size() ? reading.cells->Kinds[c] : TColumnReading::Auto;
}

bool isGap(const TReading& reading, const std::vector<std::string>& fields, std::size_t c, std::size_t count)
{
    return isInputColumn(reading, c, count) && IsGapText(fields[c]);
}

// Column names only when no field is a number: a line of numbers with one
// that is not is a data line with a mistake in it.
bool areColumnNames(const std::vector<std::string>& fields, std::size_t count)
{
    double ignored;
    for (std::size_t c = 0; c < count; ++c)
        if (parseNumber(fields[c], ignored))
            return false;
    return true;
}

// The first data line sets the number of columns and which hold labels.
// numeric marks columns read as numbers (1) or, with categories, as
// categories (2) whatever their first line holds.
void startColumns(TReading& reading, const std::vector<std::string>& fields, std::size_t count, long long lineNumber,
                  std::vector<char>& numeric, TLastColumn lastColumn)
{
    reading.result.ColumnCount = int(count);
    reading.firstDataLine = lineNumber;
    if (numeric.size() < count)
        numeric.resize(count, 0);
    reading.labels.clear();
    reading.labels.resize(count);
    if (reading.cells->CategoriesAndGaps) {
        reading.result.GapCounts.assign(count, 0);
        reading.numbersSeen.assign(count, 0);
        reading.textInNumbers.assign(count, 0);
    }
    for (std::size_t c = 0; c < count; ++c) {
        const bool input = isInputColumn(reading, c, count);
        const TColumnReading kind = input ? askedKind(reading, c) : TColumnReading::Auto;
        const bool asked = (!input && lastColumn == TLastColumn::Labels && c + 1 == count)
                           || kind == TColumnReading::Category || numeric[c] == 2;
        const bool judged = kind == TColumnReading::Auto && !numeric[c] && !fields[c].empty()
                            && !isGap(reading, fields, c, count)
                            && !numberLike(fields[c], reading.result.Separator, c + 1 == count && !input);
        if (asked || judged) {
            reading.labels[c] = std::make_unique<TLabelColumn>();
            reading.labels[c]->Asked = asked;
            reading.labels[c]->First = fields[c];
        }
    }
}

// One line's values appended to the table, a label column's as 0 for now;
// the line's problem, or an empty string.
std::string readValues(TReading& reading, const std::vector<std::string>& fields, std::size_t count, long long lineNumber)
{
    TTextTable& result = reading.result;
    std::string lineProblem;
    for (std::size_t c = 0; c < count && lineProblem.empty(); ++c) {
        if (c >= std::size_t(result.ColumnCount)) {
            lineProblem = lineColumn(lineNumber, c + 1) + "line " + std::to_string(reading.firstDataLine) + " has only "
                + std::to_string(result.ColumnCount) + " values";
            break;
        }
        double value = 0;
        bool comma = false;
        if (isGap(reading, fields, c, count)) {
            result.Values.push_back(std::numeric_limits<double>::quiet_NaN());
            continue;
        }
        if (reading.labels[c]) {
            if (fields[c].empty())
                lineProblem = lineColumn(lineNumber, c + 1) + "the cell is empty";
            else if (!reading.labels[c]->Asked)
                reading.labels[c]->NumberSeen = reading.labels[c]->NumberSeen
                                                || numberLike(fields[c], result.Separator, c + 1 == reading.labels.size());
            result.Values.push_back(0);
            continue;
        }
        if (!readsAsNumber(fields[c], result.Separator, value, comma)) {
            if (isInputColumn(reading, c, count))
                reading.textInNumbers[c] = 1;
            lineProblem = lineColumn(lineNumber, c + 1) + fieldProblem(fields[c]);
            break;
        }
        if (isInputColumn(reading, c, count))
            reading.numbersSeen[c] = 1;
        result.DecimalComma = result.DecimalComma || comma;
        result.Values.push_back(value);
    }
    if (lineProblem.empty() && count < std::size_t(result.ColumnCount))
        lineProblem = lineColumn(lineNumber, count + 1) + "missing value; line "
            + std::to_string(reading.firstDataLine) + " has " + std::to_string(result.ColumnCount) + " values";
    return lineProblem;
}

// The line's labels numbered in their columns, in the row from rowStart.
// Labels are taken only from lines that are kept.
void keepLabels(TReading& reading, const std::vector<std::string>& fields, std::size_t count, std::size_t rowStart)
{
    for (std::size_t c = 0; c < count; ++c) {
        if (isGap(reading, fields, c, count)) {
            ++reading.result.GapCounts[c];
            continue;
        }
        if (!reading.labels[c])
            continue;
        TLabelColumn& column = *reading.labels[c];
        const auto [at, added] = column.Numbers.try_emplace(fields[c], int(column.Labels.size()));
        if (added)
            column.Labels.push_back(fields[c]);
        reading.result.Values[rowStart + c] = at->second;
    }
}

// A line with a problem is listed, and the reading goes on to list the
// others; its values are not kept.
void leaveOut(TReading& reading, std::size_t rowStart, std::string lineProblem, long long lineNumber, TBadLines badLines)
{
    reading.result.Values.resize(rowStart);
    if (reading.problems.size() < kListedProblems)
        reading.problems.push_back(std::move(lineProblem));
    ++reading.problemLines;
    if (badLines == TBadLines::Skip)
        reading.result.SkippedLines.push_back(lineNumber);
}

// Label columns that also held a number become numeric, and with categories
// an input column that held text and gaps but no number becomes one of
// categories; true when any did.
bool markNumberedLabelColumns(const TReading& reading, std::vector<char>& numeric)
{
    bool again = false;
    for (std::size_t c = 0; c < reading.labels.size(); ++c) {
        if (reading.labels[c] && reading.labels[c]->NumberSeen) {
            numeric[c] = 1;
            again = true;
        }
        if (!reading.labels[c] && c < reading.textInNumbers.size() && reading.textInNumbers[c] && !reading.numbersSeen[c]
            && numeric[c] == 0 && askedKind(reading, c) == TColumnReading::Auto) {
            numeric[c] = 2;
            again = true;
        }
    }
    return again;
}

// The problems of the first lines that had one, and how many more there were.
std::string listedProblems(const TReading& reading)
{
    std::string listed;
    for (const std::string& problem : reading.problems)
        listed += (listed.empty() ? "" : "\n") + problem;
    if (reading.problemLines > reading.problems.size())
        listed += "\n... and " + std::to_string(reading.problemLines - reading.problems.size()) + " more lines like these";
    return listed;
}

// The checks of the whole table once every line is read.
bool checkTable(TReading& reading, std::string& reason, TBadLines badLines, int minimumColumns)
{
    const TTextTable& result = reading.result;
    // Class labels are targets, and the only ones, so they stand last;
    // read with categories, text among the inputs names categories.
    for (std::size_t c = 0; c + 1 < reading.labels.size() && result.RowCount > 0; ++c) {
        if (reading.labels[c] && !reading.cells->CategoriesAndGaps) {
            reason = "Column " + std::to_string(c + 1) + " holds text (" + quotedLabel(reading.labels[c]->First)
                     + " on line " + std::to_string(reading.firstDataLine) + "): " + kLabelsOnlyLast;
            return false;
        }
    }
    if (!reading.problems.empty()) {
        const std::string listed = listedProblems(reading);
        if (badLines == TBadLines::Refuse) {
            reason = listed;
            return false;
        }
        if (result.RowCount == 0) {
            reason = "Every line of values was left out (" + std::to_string(reading.problemLines)
                     + (reading.problemLines == 1 ? " line" : " lines") + "), so none is left:\n" + listed;
            return false;
        }
    }
    if (result.RowCount == 0) {
        reason = "The file holds no values";
        return false;
    }
    if (result.ColumnCount < minimumColumns) {
        reason = "Every line holds one value; a dataset needs at least one input and one output column";
        return false;
    }
    for (std::size_t c = 0; c < reading.labels.size(); ++c)
        if (reading.labels[c]
            && !sortedLabels(*reading.labels[c], int(c), reading.result, reason,
                             isInputColumn(reading, c, reading.labels.size())))
            return false;
    return true;
}

// One reading of the text. The columns numeric marks are read as numbers
// whatever their first line holds; a label column that also holds a number
// is one whose first line has a mistake, so it is added there and the
// reading goes Again.
TParse parseTable(std::string_view text, TTextTable& table, std::string& reason, TBadLines badLines,
                  std::vector<char>& numeric, int minimumColumns, TLastColumn lastColumn, const TInputCells& cells)
{
    TReading reading;
    reading.cells = &cells;
    TTextTable& result = reading.result;
    result.FirstLines = previewLines(text);
    bool first = true;
    // A header of one name shows no separator; the first data line does.
    bool separatorFromNextLine = false;
    std::size_t pos = 0;
    std::vector<std::string> fields;
    std::size_t count = 0;
    std::string problem;
    long long nextLineNumber = 1;
    while (pos < text.size()) {
        const std::size_t recordStart = pos;
        long long lineEnds = 0;
        const bool detecting = first || separatorFromNextLine;
        std::string_view line = nextRecord(text, pos, detecting ? '\0' : result.Separator, lineEnds);
        const long long lineNumber = nextLineNumber;
        if (trimBlanks(line).empty()) {
            nextLineNumber = lineNumber + 1 + lineEnds;
            continue;
        }
        if (detecting) {
            result.Separator = detectSeparator(line);
            separatorFromNextLine = false;
            pos = recordStart;
            line = nextRecord(text, pos, result.Separator, lineEnds);
        }
        nextLineNumber = lineNumber + 1 + lineEnds;
        if (!FieldSplitter(result.Separator).split(line, fields, count, problem)) {
            reason = "Line " + std::to_string(lineNumber) + ", " + problem;
            return TParse::Failed;
        }
        if (std::exchange(first, false) && areColumnNames(fields, count)) {
            result.ColumnNames.assign(fields.begin(), fields.begin() + std::ptrdiff_t(count));
            separatorFromNextLine = count <= 1;
            continue;
        }
        if (result.RowCount == 0)
            startColumns(reading, fields, count, lineNumber, numeric, lastColumn);
        const std::size_t rowStart = result.Values.size();
        std::string lineProblem = readValues(reading, fields, count, lineNumber);
        if (!lineProblem.empty()) {
            leaveOut(reading, rowStart, std::move(lineProblem), lineNumber, badLines);
            continue;
        }
        keepLabels(reading, fields, count, rowStart);
        ++result.RowCount;
    }
    if (markNumberedLabelColumns(reading, numeric))
        return TParse::Again;
    if (!checkTable(reading, reason, badLines, minimumColumns))
        return TParse::Failed;
    table = std::move(result);
    return TParse::Done;
}

}  // namespace

bool ParseTextTable(std::string_view text, TTextTable& table, std::string& reason, TBadLines badLines,
                    int minimumColumns, TLastColumn lastColumn, const TInputCells& cells)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {
        reason = "The file is UTF-16 text; save it as UTF-8 or plain text";
        return false;
    }
    try {
        // Each reading that goes again makes one more column numeric, so
        // this ends.
        std::vector<char> numeric;
        for (;;) {
            switch (parseTable(text, table, reason, badLines, numeric, minimumColumns, lastColumn, cells)) {
            case TParse::Done:
                return true;
            case TParse::Failed:
                return false;
            case TParse::Again:
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        reason = "Not enough memory for the dataset";
        return false;
    }
}

std::optional<std::string> TextSizeError(const std::string& fileName, std::uint64_t size)
{
    if (size <= kMaxTextDatasetSize)
        return std::nullopt;
    return FileErrorMessage("import", fileName,
                            "The file is larger than " + std::to_string(kMaxTextDatasetSize >> 20) + " MiB");
}

bool ReadTextTable(const std::string& fileName, TTextTable& table, std::string& error, TBadLines badLines,
                   int minimumColumns, TLastColumn lastColumn, const TInputCells& cells)
{
    TReadableFile file;
    std::string reason;
    if (!file.Open(fileName, reason)) {
        error = FileErrorMessage("open", fileName, reason);
        return false;
    }
    if (std::optional<std::string> tooLarge = TextSizeError(fileName, file.Size())) {
        error = std::move(*tooLarge);
        return false;
    }
    std::vector<std::uint8_t> bytes(file.Size());
    if (!file.ReadAt(0, bytes, reason)) {
        error = FileErrorMessage("read", fileName, reason);
        return false;
    }
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!ParseTextTable(text, table, reason, badLines, minimumColumns, lastColumn, cells)) {
        error = FileErrorMessage("import", fileName, reason);
        return false;
    }
    return true;
}

std::string SkippedLinesText(const TTextTable& table)
{
    const std::vector<long long>& lines = table.SkippedLines;
    if (lines.empty())
        return {};
    std::string numbers;
    for (std::size_t k = 0; k < lines.size() && k < kListedProblems; ++k)
        numbers += (k ? ", " : "") + std::to_string(lines[k]);
    if (lines.size() > kListedProblems)
        numbers += ", ...";
    return std::to_string(lines.size()) + (lines.size() == 1 ? " line left out (" : " lines left out (") + numbers + ")";
}

std::string ClassListText(const std::vector<std::string>& names)
{
    std::string list;
    for (std::size_t k = 0; k < names.size() && k < 10; ++k)
        list += (k ? ", " : "") + names[k];
    return names.size() > 10 ? list + ", ..." : list;
}

std::string ClassColumnProblem(const TTextTable& table, int outputColumns)
{
    if (table.ClassColumns.empty())
        return {};
    const int inputColumns = table.ColumnCount - outputColumns;
    if (table.ClassColumns.size() > 1) {
        std::string columns;
        for (const TClassColumn& column : table.ClassColumns)
            columns += (columns.empty() ? "" : ", ") + std::to_string(column.Column + 1);
        return "Columns " + columns + " hold text: only one column, the last, can hold class labels";
    }
    const TClassColumn& column = table.ClassColumns.front();
    const std::string name = "Column " + std::to_string(column.Column + 1);
    if (column.Column < inputColumns)
        return name + " holds text (" + quotedLabel(column.Labels.front()) + "): " + kLabelsOnlyLast;
    if (outputColumns != 1)
        return name + " holds class labels (" + quotedLabel(column.Labels.front())
               + "): it must be the only output column, counted as one";
    if (column.Labels.size() > kMaxClassCount)
        return name + " holds " + std::to_string(column.Labels.size()) + " different labels; a column of classes holds at most "
               + std::to_string(kMaxClassCount);
    const std::string problem = ClassNamesProblem(column.Labels);
    return problem.empty() ? problem : name + ": " + problem;
}

std::string ClassNamesProblem(const std::vector<std::string>& names)
{
    std::set<std::string_view> seen;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::string& label = names[k];
        if (label.empty())
            return "class " + std::to_string(k + 1) + " has an empty name";
        if (label.size() > kMaxClassLabelBytes)
            return "the label " + quotedLabel(label) + " has " + std::to_string(label.size())
                   + " bytes; a class label has at most " + std::to_string(kMaxClassLabelBytes);
        if (std::any_of(label.begin(), label.end(), [](char c) { return IsControlCharacter(c); }))
            return "the label " + quotedLabel(label) + " holds a control character";
        if (!seen.insert(label).second)
            return "the label " + quotedLabel(label) + " is given twice";
    }
    return {};
}

bool SortClassLabels(std::vector<std::string>& labels, std::string& reason)
{
    return sortLabels(labels, ',', reason);
}

std::string ClassColumnSummary(const TClassColumn& column)
{
    return "column " + std::to_string(column.Column + 1) + ": " + std::to_string(column.Labels.size())
           + (column.Labels.size() == 1 ? " class: " : " classes: ") + ClassListText(column.Labels);
}

bool SplitTextTable(const TTextTable& table, int outputColumns, TMatrix& inputs, TMatrix& outputs,
                    std::vector<std::string>& classNames, std::string& reason,
                    const std::vector<std::string>& knownClasses)
{
    const int inputColumns = table.ColumnCount - outputColumns;
    if (outputColumns < 1 || inputColumns < 1) {
        reason = "The text's " + std::to_string(table.ColumnCount) + " columns cannot hold inputs and "
                 + std::to_string(outputColumns) + " output columns";
        return false;
    }
    std::vector<std::string> names;
    // The output each label of the class column stands for.
    std::vector<int> labelOutput;
    if (!table.ClassColumns.empty()) {
        reason = ClassColumnProblem(table, outputColumns);
        if (!reason.empty())
            return false;
        const std::vector<std::string>& labels = table.ClassColumns.front().Labels;
        names = knownClasses.empty() ? labels : knownClasses;
        for (const std::string& label : labels) {
            const auto at = std::find(names.begin(), names.end(), label);
            if (at == names.end()) {
                reason = "The class " + quotedLabel(label) + " is not one of the network's classes: " + ClassListText(names);
                return false;
            }
            labelOutput.push_back(int(at - names.begin()));
        }
    }
    const int outputCount = names.empty() ? outputColumns : int(names.size());
    TMatrix in, out;
    if (!in.SetSize(table.RowCount, inputColumns) || !out.SetSize(table.RowCount, outputCount)) {
        reason = "Not enough memory for the dataset";
        return false;
    }
    const double* row = table.Values.data();
    for (int p = 0; p < table.RowCount; ++p, row += table.ColumnCount) {
        for (int c = 0; c < inputColumns; ++c)
            in.SetItem(p, c, row[c]);
        if (names.empty()) {
            for (int c = 0; c < outputColumns; ++c)
                out.SetItem(p, c, row[inputColumns + c]);
            continue;
        }
        const int hot = labelOutput[std::size_t(row[inputColumns])];
        for (int c = 0; c < outputCount; ++c)
            out.SetItem(p, c, c == hot ? 1.0 : 0.0);
    }
    std::swap(inputs, in);
    std::swap(outputs, out);
    classNames = std::move(names);
    return true;
}

bool SplitTextTable(const TTextTable& table, int outputColumns, TMatrix& inputs, TMatrix& outputs)
{
    std::vector<std::string> classNames;
    std::string reason;
    return SplitTextTable(table, outputColumns, inputs, outputs, classNames, reason);
}

const TClassColumn* ClassColumnAt(const TTextTable& table, int column)
{
    for (const TClassColumn& labels : table.ClassColumns)
        if (labels.Column == column)
            return &labels;
    return nullptr;
}

const TClassColumn* OutputClassColumn(const TTextTable& table, int outputColumns)
{
    for (const TClassColumn& column : table.ClassColumns)
        if (column.Column >= table.ColumnCount - outputColumns)
            return &column;
    return nullptr;
}

int NetworkOutputColumns(const TTextTable& table, int netOutputs)
{
    return OutputClassColumn(table, 1) ? 1 : netOutputs;
}

namespace {

// Text a spreadsheet would run as a formula (OWASP's list of the characters
// that start one); a number written with its sign is no formula.
bool startsLikeFormula(const std::string& text)
{
    double ignored;
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos
           && !parseNumber(text, ignored);
}

}  // namespace

std::string CsvField(const std::string& name)
{
    const bool formula = startsLikeFormula(name);
    const bool plain = !formula && name.find_first_of(",;\"\t\n\r") == std::string::npos && trimBlanks(name) == name;
    if (plain && !name.empty())
        return name;
    std::string quoted = formula ? "\"'" : "\"";
    for (char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

namespace {

// The class of a pattern's outputs: the first of the largest.
std::size_t classOf(const TMatrix& outputs, int p)
{
    int best = 0;
    for (int c = 1; c < outputs.Cols(); ++c)
        if (outputs.GetItem(p, c) > outputs.GetItem(p, best))
            best = c;
    return std::size_t(best);
}

// The column names: the names given, or x1.. and y1.., the class column last.
std::string headerLine(int inputs, int outputs, const std::vector<std::string>& names, bool labelled)
{
    std::string out;
    if (labelled) {
        const bool named = names.size() >= std::size_t(inputs);
        for (int c = 0; c < inputs; ++c)
            out += (c ? "," : "") + (named ? CsvField(names[std::size_t(c)]) : "x" + std::to_string(c + 1));
        out += inputs ? ",class" : "class";
    } else if (names.size() == std::size_t(inputs + outputs)) {
        for (std::size_t c = 0; c < names.size(); ++c)
            out += (c ? "," : "") + CsvField(names[c]);
    } else {
        for (int c = 0; c < inputs; ++c)
            out += (c ? ",x" : "x") + std::to_string(c + 1);
        for (int c = 0; c < outputs; ++c)
            out += (c || inputs ? ",y" : "y") + std::to_string(c + 1);
    }
    return out + '\n';
}

}  // namespace

bool FormatTextDataset(const TMatrix& inputs, const TMatrix& outputs, std::string& text, std::string& reason,
                       const std::vector<std::string>& names, const std::vector<std::string>& classNames)
{
    if (inputs.Rows() != outputs.Rows()) {
        reason = "The inputs hold " + std::to_string(inputs.Rows()) + " pairs and the outputs "
            + std::to_string(outputs.Rows());
        return false;
    }
    const bool labelled = !classNames.empty();
    if (labelled && classNames.size() != std::size_t(outputs.Cols())) {
        reason = "The dataset has " + std::to_string(outputs.Cols()) + " outputs and " + std::to_string(classNames.size())
                 + " class names";
        return false;
    }
    try {
        std::string out;
        out.reserve(std::size_t(inputs.Rows()) * std::size_t(inputs.Cols() + outputs.Cols()) * 12 + 64);
        out += headerLine(inputs.Cols(), outputs.Cols(), names, labelled);
        char digits[32];
        for (int p = 0; p < inputs.Rows(); ++p) {
            bool firstValue = true;
            for (const TMatrix* matrix : {&inputs, &outputs}) {
                if (matrix == &outputs && labelled) {
                    out += (firstValue ? "" : ",") + CsvField(classNames[classOf(outputs, p)]);
                    break;
                }
                for (int c = 0; c < matrix->Cols(); ++c) {
                    const double value = static_cast<double>(matrix->GetItem(p, c));
                    if (!std::isfinite(value)) {
                        reason = std::string(matrix == &inputs ? "Input " : "Output ") + std::to_string(c + 1)
                            + " of pair " + std::to_string(p + 1)
                            + (std::isfinite(matrix->GetItem(p, c)) ? " lies outside the range of a double"
                                                                    : " is not a finite number");
                        return false;
                    }
                    if (!firstValue)
                        out += ',';
                    firstValue = false;
                    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
                }
            }
            out += '\n';
        }
        text = std::move(out);
        return true;
    } catch (const std::bad_alloc&) {
        reason = "Not enough memory for the dataset";
        return false;
    }
}

bool WriteTextDataset(const std::string& fileName, const TMatrix& inputs, const TMatrix& outputs, std::string& error,
                      const std::vector<std::string>& names, const std::vector<std::string>& classNames)
{
    std::string text, reason;
    if (!FormatTextDataset(inputs, outputs, text, reason, names, classNames)) {
        error = FileErrorMessage("create", fileName, reason);
        return false;
    }
    return WriteFileAtomically(fileName, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                               error);
}

namespace {

bool hasDatasetExtension(const std::string& fileName)
{
    std::string lower = std::filesystem::path(fileName).extension().string();
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower == ".nld";
}

}  // namespace

bool IsDatasetFile(const std::string& fileName, std::span<const std::uint8_t> start)
{
    return hasDatasetExtension(fileName)
           || (start.size() >= kDatasetMagic.size() && std::equal(kDatasetMagic.begin(), kDatasetMagic.end(), start.begin()));
}

bool IsDatasetFile(const std::string& fileName)
{
    std::vector<std::uint8_t> start;
    TReadableFile file;
    std::string reason;
    if (file.Open(fileName, reason)) {
        start.resize(std::min<std::uint64_t>(file.Size(), kDatasetMagic.size()));
        if (!file.ReadAt(0, start, reason))
            start.clear();
    }
    return IsDatasetFile(fileName, start);
}

std::optional<std::string> TextDatasetSizesProblem(const TTextTable& table, int netInputs, int netOutputs)
{
    if (const TClassColumn* classes = OutputClassColumn(table, 1)) {
        if (table.ColumnCount - 1 == netInputs && int(classes->Labels.size()) == netOutputs)
            return std::nullopt;
        return IncompatibleSizesText(table.ColumnCount - 1, int(classes->Labels.size()), netInputs, netOutputs)
               + " (the last column's " + std::to_string(classes->Labels.size()) + " classes are outputs)";
    }
    if (table.ColumnCount == netInputs + netOutputs)
        return std::nullopt;
    return std::string(kIncompatibleDatasetSizes) + " (the text has " + std::to_string(table.ColumnCount)
           + " columns, the network " + std::to_string(netInputs) + " inputs and " + std::to_string(netOutputs)
           + " outputs)";
}

bool CheckTextDataset(const std::string& fileName, int netInputs, int netOutputs, std::string& reason)
{
    TTextTable table;
    if (!ReadTextTable(fileName, table, reason))
        return false;
    reason = TextDatasetSizesProblem(table, netInputs, netOutputs).value_or("");
    return reason.empty();
}

bool IsControlCharacter(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// A NUL would end the message wherever it is shown as a C string, and a tab
// or a line end would be invisible.
std::string ShownText(std::string_view text)
{
    std::string shown;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\t')
            shown += "\\t";
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else if (IsControlCharacter(c)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            shown += escape;
        } else
            shown += c;
    }
    return shown;
}
