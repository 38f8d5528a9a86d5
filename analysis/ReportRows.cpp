/*
 * Chooses which patterns a one-run report measures and names them, recomputing the run's split
 * from its record and preferring the test part, then validation, then training, with a refit run's
 * training and validation parts merged.
 */
#include "analysis/ReportRows.h"

#include <algorithm>

#include "training/DataSplit.h"
#include "training/RunSetup.h"

TReportRows DefaultReportRows(const TDatasetRows& runData, const TRunRecord& record)
{
    const TSplitIndices split = RunSplitIndices(runData.PatternCount(), record.Settings,
                                                !record.ValidationFileSha256.empty(), !record.TestFileSha256.empty());
    // A refit network trained on the validation part too, which then held nothing back.
    const bool refitted = record.RefitEpochs >= 0;
    // Validation is chosen only without a test part and only for a run that was not refitted,
    // since a refit network has already trained on it.
    const bool test = !split.Test.empty(), validation = !test && !refitted && !split.Validation.empty();
    std::vector<int> chosen = test ? split.Test : validation ? split.Validation : split.Training;
    // Here chosen is the training part; sorting restores data order, e.g. 70 training and 20
    // validation patterns become one list of 90.
    if (refitted && !test) {
        chosen.insert(chosen.end(), split.Validation.begin(), split.Validation.end());
        std::sort(chosen.begin(), chosen.end());
    }
    TReportRows part;
    part.Rows = SelectRows(runData, chosen);
    part.Rows.ClassNames = runData.ClassNames;
    const std::size_t count = chosen.size();
    const std::string patterns = std::to_string(count) + (count == 1 ? " pattern" : " patterns");
    part.Name = refitted && !test ? "the " + patterns + " the refit network trained on"
                                  : std::string("the ") + (test ? "test" : validation ? "validation" : "training")
                                        + " part (" + patterns + ")";
    return part;
}
