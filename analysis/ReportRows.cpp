#include "analysis/ReportRows.h"

#include "training/DataSplit.h"
#include "training/RunSetup.h"

TReportRows DefaultReportRows(const TDatasetRows& runData, const TRunRecord& record)
{
    const TSplitIndices split = RunSplitIndices(runData.PatternCount(), record.Settings,
                                                !record.ValidationFileSha256.empty(), !record.TestFileSha256.empty());
    const bool test = !split.Test.empty(), validation = !test && !split.Validation.empty();
    const std::vector<int>& chosen = test ? split.Test : validation ? split.Validation : split.Training;
    TReportRows part;
    part.Rows = SelectRows(runData, chosen);
    part.Rows.ClassNames = runData.ClassNames;
    const std::size_t count = chosen.size();
    part.Name = std::string("the ") + (test ? "test" : validation ? "validation" : "training") + " part ("
                + std::to_string(count) + (count == 1 ? " pattern)" : " patterns)");
    return part;
}
