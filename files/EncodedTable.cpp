/*
 * Turns a text table whose input columns hold numbers, categories and gaps into a network's
 * encoded inputs. LearnInputEncoding builds one column description per input column, checks it,
 * and encodes the table once through SplitEncodedTable. It then learns each column's fill from the
 * encoded rows. SplitEncodedTable turns each row into raw cells and passes them to EncodeRow,
 * leaving gaps as not a number until FillGaps puts the learned fills in their place. An empty
 * encoding sends every entry point back to the plain numeric path (SplitTextTable,
 * NonFiniteValueMessage).
 */
#include "files/EncodedTable.h"

#include <algorithm>
#include <cmath>

#include "engine/Extended.h"
#include "engine/Network.h"

namespace {

// A header name wins only when it exists and is not empty; otherwise the name comes from the
// position, so column 0 is "x1".
std::string columnName(const TTextTable& table, int c)
{
    if (std::size_t(c) < table.ColumnNames.size() && !table.ColumnNames[std::size_t(c)].empty())
        return table.ColumnNames[std::size_t(c)];
    return "x" + std::to_string(c + 1);
}

// The table with its input columns' categories left out, so that the
// splitter sees only its class column, if any.
TTextTable withoutCategories(const TTextTable& table, int inputColumns)
{
    // The copy keeps only the class columns at or after inputColumns, that is the output class
    // column, so SplitTextTable does not turn input categories into targets.
    TTextTable copy = table;
    std::erase_if(copy.ClassColumns, [inputColumns](const TClassColumn& column) { return column.Column < inputColumns; });
    return copy;
}

double value(const TTextTable& table, int row, int c)
{
    // Values is row-major with ColumnCount values per row, so row 2, column 1 of a 4-column table
    // is element 9.
    return table.Values[std::size_t(row) * std::size_t(table.ColumnCount) + std::size_t(c)];
}

}  // namespace

bool LearnInputEncoding(const TTextTable& table, int outputColumns, bool indicators, TInputEncoding& encoding,
                        std::string& reason)
{
    // Built apart from encoding, so the caller's encoding changes only when every check and the
    // split succeed.
    TInputEncoding learned;
    const int inputColumns = table.ColumnCount - outputColumns;
    for (int c = 0; c < inputColumns; ++c) {
        TInputColumn column;
        column.Name = columnName(table, c);
        if (const TClassColumn* categories = ClassColumnAt(table, c)) {
            column.Kind = TColumnKind::Category;
            column.Categories = categories->Labels;
            if (std::string problem = ClassNamesProblem(column.Categories); !problem.empty()) {
                reason = "Column " + std::to_string(c + 1) + " (" + column.Name + "): " + problem;
                return false;
            }
        }
        // With indicators set, a column gets its missing-value input only if GapCounts records at
        // least one gap for it; a column beyond GapCounts gets none.
        column.Indicator = indicators && std::size_t(c) < table.GapCounts.size() && table.GapCounts[std::size_t(c)] > 0;
        // What the network file's reader would refuse is refused here, before a network is written.
        if (std::string problem = InputEncodingProblem(TInputEncoding{{column}}); !problem.empty()) {
            reason = "Column " + std::to_string(c + 1) + " ('" + ShownText(column.Name) + "'): " + problem;
            return false;
        }
        learned.Columns.push_back(std::move(column));
    }
    // The width counts every encoded input, one per category plus any indicator, so a few wide
    // category columns can pass kMaxInputs.
    if (const int width = EncodedWidth(learned); width > kMaxInputs) {
        reason = "The input columns make " + std::to_string(width) + " inputs, and a network takes at most "
                 + std::to_string(kMaxInputs) + ": a column of many categories is better left out";
        return false;
    }
    TMatrix inputs, outputs;
    std::vector<std::string> classNames, unseen;
    // The table is encoded with the fills still unlearned, and the gaps stay not a number here;
    // LearnFills skips them below.
    if (!SplitEncodedTable(table, outputColumns, learned, inputs, outputs, classNames, reason, unseen))
        return false;
    const TDatasetRows rows = RowsFromMatrices(inputs, outputs);
    // The fills are learned from every pattern: the indices run 0 to P-1.
    std::vector<int> every(std::size_t(rows.PatternCount()));
    for (int p = 0; p < rows.PatternCount(); ++p)
        every[std::size_t(p)] = p;
    LearnFills(learned, rows, every);
    encoding = std::move(learned);
    return true;
}

TInputCells InputCellsFor(const TInputEncoding& encoding)
{
    // No encoding reads numbers alone, as the default TInputCells does.
    if (encoding.Empty())
        return {};
    TInputCells cells;
    cells.CategoriesAndGaps = true;
    cells.Outputs = kKindsNameEveryInput;
    for (const TInputColumn& column : encoding.Columns)
        cells.Kinds.push_back(column.Kind == TColumnKind::Category ? TColumnReading::Category : TColumnReading::Number);
    return cells;
}

bool NamedByPlace(const TInputEncoding& encoding)
{
    // An empty encoding counts as named by place, so HeaderProblem says nothing for it.
    for (std::size_t c = 0; c < encoding.Columns.size(); ++c)
        if (encoding.Columns[c].Name != "x" + std::to_string(c + 1))
            return false;
    return true;
}

std::string HeaderProblem(const TTextTable& table, const TInputEncoding& encoding)
{
    // Names the network made up itself, for a table without a header, say nothing.
    if (NamedByPlace(encoding))
        return {};
    // Only positions present in both are compared, and an empty header cell is accepted as any
    // name.
    for (std::size_t c = 0; c < encoding.Columns.size() && c < table.ColumnNames.size(); ++c) {
        const std::string& name = table.ColumnNames[c];
        if (!name.empty() && name != encoding.Columns[c].Name)
            return "Column " + std::to_string(c + 1) + " is '" + ShownText(name) + "' where the network's column "
                   + std::to_string(c + 1) + " is '" + ShownText(encoding.Columns[c].Name)
                   + "': give the network its columns in its own order and under its names (or the text without a header line)";
    }
    return {};
}

bool SplitEncodedTable(const TTextTable& table, int outputColumns, const TInputEncoding& encoding, TMatrix& inputs,
                       TMatrix& outputs, std::vector<std::string>& classNames, std::string& reason,
                       std::vector<std::string>& unseen, const std::vector<std::string>& knownClasses)
{
    // unseen is left untouched on this path.
    if (encoding.Empty())
        return SplitTextTable(table, outputColumns, inputs, outputs, classNames, reason, knownClasses);
    const int inputColumns = table.ColumnCount - outputColumns;
    if (inputColumns != int(encoding.Columns.size())) {
        reason = "The text has " + std::to_string(inputColumns) + " input columns; the network takes "
                 + std::to_string(encoding.Columns.size());
        return false;
    }
    reason = HeaderProblem(table, encoding);
    if (!reason.empty())
        return false;
    // targets starts as RowCount rows by 0 columns, so with outputColumns 0 the outputs still have
    // one row per pattern.
    TMatrix raw, targets(table.RowCount, 0);
    std::vector<std::string> names;
    if (outputColumns > 0) {
        // Only the outputs and class names are kept from this split; the inputs are encoded below
        // from the table's own values.
        if (!SplitTextTable(withoutCategories(table, inputColumns), outputColumns, raw, targets, names, reason, knownClasses))
            return false;
    }
    TMatrix encoded;
    if (!encoded.SetSize(table.RowCount, EncodedWidth(encoding))) {
        reason = "Not enough memory for the dataset";
        return false;
    }
    // The class columns are looked up once per column rather than once per cell.
    std::vector<const TClassColumn*> categories(static_cast<std::size_t>(inputColumns));
    for (int c = 0; c < inputColumns; ++c)
        categories[std::size_t(c)] = ClassColumnAt(table, c);
    std::vector<TRawCell> cells(static_cast<std::size_t>(inputColumns));
    std::vector<double> row(std::size_t(encoded.Cols()));
    for (int p = 0; p < table.RowCount; ++p) {
        for (int c = 0; c < inputColumns; ++c) {
            const double v = value(table, p, c);
            const TClassColumn* labels = categories[std::size_t(c)];
            // For a category column the stored value is the label's index, so 2.0 stands for
            // Labels[2]; not a number is a gap in either kind.
            cells[std::size_t(c)] = std::isnan(v) ? TRawCell::Gap()
                                    : labels      ? TRawCell::Of(std::string_view(labels->Labels[std::size_t(v)]))
                                                  : TRawCell::Of(v);
        }
        // EncodeRow adds to unseen and fills reason; the row number is put in front of reason.
        if (!EncodeRow(encoding, cells, row.data(), unseen, reason)) {
            reason = "Row " + std::to_string(p + 1) + ": " + reason;
            return false;
        }
        for (int i = 0; i < encoded.Cols(); ++i)
            encoded.SetItem(p, i, row[std::size_t(i)]);
    }
    // The outputs change only here, after every row has been encoded, so a failure leaves inputs,
    // outputs and classNames as they were.
    std::swap(inputs, encoded);
    std::swap(outputs, targets);
    classNames = std::move(names);
    return true;
}

bool CheckEncodedText(const std::string& fileName, const TInputEncoding& encoding, int netOutputs, std::string& reason)
{
    TTextTable table;
    if (!ReadTextTable(fileName, table, reason, TBadLines::Refuse, 2, TLastColumn::ByContent, InputCellsFor(encoding)))
        return false;
    // When the last column reads as classes, it is the single output column; otherwise the last
    // netOutputs columns are the targets.
    const TClassColumn* classes = OutputClassColumn(table, 1);
    TMatrix inputs, targets;
    std::vector<std::string> names, unseen;
    if (!SplitEncodedTable(table, classes ? 1 : netOutputs, encoding, inputs, targets, names, reason, unseen))
        return false;
    // Classes may be fewer than the outputs: 2 target columns pass a 3-output network. Numeric
    // targets must match exactly.
    if (classes ? targets.Cols() <= netOutputs : targets.Cols() == netOutputs)
        return true;
    reason = "The text has " + std::to_string(targets.Cols()) + (classes ? " classes" : " outputs") + " for the network's "
             + std::to_string(netOutputs) + " outputs";
    return false;
}

std::string NonFiniteBesidesGaps(const TDatasetRows& rows, const TInputEncoding& encoding)
{
    if (encoding.Empty())
        return NonFiniteValueMessage(rows);
    // Gaps are filled in a copy, so rows keeps its gaps for the run or the network to fill.
    TDatasetRows filled = rows;
    FillGaps(encoding, filled);
    return NonFiniteValueMessage(filled);
}

bool HasGaps(const TDatasetRows& rows)
{
    // Only inputs are scanned; a not-a-number target is not counted as a gap.
    for (int p = 0; p < rows.PatternCount(); ++p)
        for (double v : rows.Inputs(p))
            if (std::isnan(v))
                return true;
    return false;
}

void LearnFills(TInputEncoding& encoding, const TDatasetRows& rows, std::span<const int> patterns)
{
    // first is the offset of the column's first encoded input, advanced by each column's full
    // width.
    int first = 0;
    for (TInputColumn& column : encoding.Columns) {
        if (column.Kind == TColumnKind::Number) {
            // The mean skips gaps: values 2, gap, 4 give a fill of 3. A column whose values are
            // all gaps keeps its old fill.
            Extended sum = 0;
            long count = 0;
            for (int p : patterns) {
                const double v = rows.Inputs(p)[std::size_t(first)];
                if (!std::isnan(v)) {
                    sum += v;
                    ++count;
                }
            }
            if (count > 0)
                column.Fill = double(sum / count);
        } else {
            std::vector<long> counts(column.Categories.size());
            for (int p : patterns)
                for (std::size_t k = 0; k < counts.size(); ++k)
                    counts[k] += rows.Inputs(p)[std::size_t(first) + k] == 1.0;
            // max_element returns the first of equal counts, so counts {3, 5, 5} give the fill 1.
            // All zeros keep the old fill.
            const auto most = std::max_element(counts.begin(), counts.end());
            if (most != counts.end() && *most > 0)
                column.Fill = double(most - counts.begin());
        }
        first += EncodedWidth(column);
    }
}

void FillGaps(const TInputEncoding& encoding, TDatasetRows& rows)
{
    // Each record holds NI inputs then NO targets, so record p starts at p times this stride, and
    // the per-record FillGaps receives its inputs first.
    const std::size_t stride = std::size_t(rows.Header.InputCount) + std::size_t(rows.Header.OutputCount);
    for (int p = 0; p < rows.PatternCount(); ++p)
        FillGaps(encoding, rows.Values.data() + std::size_t(p) * stride);
}

std::string UnseenCategoriesMessage(const std::vector<std::string>& unseen, bool strict)
{
    // The strict text is the refusal; the other tells that the unknown categories were taken as
    // none of the network's own.
    if (strict)
        return "categories the network does not know: " + UnseenCategoriesText(unseen);
    return "categories the network does not know, taken as none of its own: " + UnseenCategoriesText(unseen);
}
