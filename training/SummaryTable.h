#pragma once

#include <limits>
#include <string>
#include <vector>

#include "training/RunSummary.h"

// The summary of many runs as a table of cells, which summarize writes as
// CSV, markdown or JSON and a report shows as HTML.

// A cell: text, or a number (NaN: empty) that JSON keeps as a number.
struct TSummaryCell {
    std::string Text;
    double Number = std::numeric_limits<double>::quiet_NaN();
    bool IsNumber = false;
};

struct TSummaryTable {
    std::vector<std::string> Columns;
    std::vector<std::vector<TSummaryCell>> Rows;
};

// A row per run: its factors, its outcome, then every measure.
TSummaryTable RunTable(const std::vector<TRunRow>& rows);

// A row per group under field's name. Each measure's mean and deviation in
// columns of their own, or, for people to read, in one cell: "0.0123 ± 0.0045".
TSummaryTable GroupTable(const std::vector<TRunGroup>& groups, const std::string& field, bool oneCell);

// A cell's text with every digit, so a script reads back the record's
// numbers; empty for an empty number.
std::string SummaryCellText(const TSummaryCell& cell);

// The columns that some row fills, in order: what a table for people shows.
std::vector<std::size_t> FilledColumns(const TSummaryTable& table);
