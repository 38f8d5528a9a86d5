#pragma once

#include <string>

#include "files/DatasetFile.h"
#include "training/RunRecord.h"

// The patterns a report of one run measures when it has the data the run
// split and no part is asked for: the part the run measured last of those it
// held out (test, else validation, else training), and how the page names
// them ("the test part (30 patterns)"). The class names stay with the rows.
struct TReportRows {
    TDatasetRows Rows;
    std::string Name;
};
TReportRows DefaultReportRows(const TDatasetRows& runData, const TRunRecord& record);
