/*
 * Turns run rows and groups into tables of cells, and cells into text. RunTable gives nine text
 * columns of factors and outcome, then one number column per measure in the enum's order.
 * GroupTable gives the key and two counts, then per measure either separate mean and deviation
 * columns or one text cell. SummaryCellText renders a cell, and FilledColumns uses it to find the
 * columns some row fills.
 */
#include "training/SummaryTable.h"

#include <cmath>

namespace {

// A text cell; its number is 0 but unused, as IsNumber is false.
TSummaryCell text(const std::string& value) { return {value, 0, false}; }
TSummaryCell number(double value) { return {{}, value, true}; }

}  // namespace

TSummaryTable RunTable(const std::vector<TRunRow>& rows)
{
    TSummaryTable t;
    t.Columns = {"run", "shape", "hidden", "output", "algorithm", "weight_seed", "split_seed", "fold", "stop_reason"};
    for (int m = 0; m < kMeasureCount; ++m)
        t.Columns.push_back(MeasureName(TRunMeasure(m)));
    for (const TRunRow& r : rows) {
        // The fold cell reads "2/5" for fold 2 of 5, and is empty when Folds is 0.
        std::vector<TSummaryCell> cells = {text(r.Name),       text(r.Shape),     text(r.Hidden),
                                           text(r.Output),     text(r.Algorithm), text(r.WeightSeed),
                                           text(r.SplitSeed),
                                           text(r.Folds > 0 ? std::to_string(r.Fold) + "/" + std::to_string(r.Folds) : ""),
                                           text(r.Outcome)};
        for (double value : r.Measures)
            cells.push_back(number(value));
        t.Rows.push_back(std::move(cells));
    }
    return t;
}

TSummaryTable GroupTable(const std::vector<TRunGroup>& groups, const std::string& field, bool oneCell)
{
    TSummaryTable t;
    t.Columns = {field, "runs", "runs_without_record"};
    for (int m = 0; m < kMeasureCount; ++m) {
        const std::string name = MeasureName(TRunMeasure(m));
        if (oneCell)
            t.Columns.push_back(name);
        else
            t.Columns.insert(t.Columns.end(), {name + "_mean", name + "_deviation"});
    }
    for (const TRunGroup& g : groups) {
        // The counts go in as numbers, so JSON keeps them numeric.
        std::vector<TSummaryCell> cells = {text(g.Key), number(g.Runs), number(g.WithoutRecord)};
        for (std::size_t m = 0; m < kMeasureCount; ++m) {
            if (!oneCell) {
                cells.push_back(number(g.Mean[m]));
                cells.push_back(number(g.Deviation[m]));
            } else if (std::isnan(g.Mean[m])) {
                cells.push_back(text(""));
            } else {
                cells.push_back(text(SummaryFourDigits(g.Mean[m])
                                     + (std::isnan(g.Deviation[m]) ? "" : " ± " + SummaryFourDigits(g.Deviation[m]))));
            }
        }
        t.Rows.push_back(std::move(cells));
    }
    return t;
}

std::string SummaryCellText(const TSummaryCell& cell)
{
    if (!cell.IsNumber)
        return cell.Text;
    return std::isnan(cell.Number) ? std::string() : SummaryNumberText(cell.Number);
}

std::vector<std::size_t> FilledColumns(const TSummaryTable& table)
{
    std::vector<std::size_t> shown;
    // A column is kept once any row's cell has text; a column that is all NaN or all empty text is
    // dropped.
    for (std::size_t i = 0; i < table.Columns.size(); ++i)
        for (const auto& row : table.Rows)
            if (!SummaryCellText(row[i]).empty()) {
                shown.push_back(i);
                break;
            }
    return shown;
}
