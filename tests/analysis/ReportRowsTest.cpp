/*
 * Checks which part of the data DefaultReportRows reports on, given the run record's split
 * settings, its own part files and any refit. numbered makes each pattern's input its own index,
 * so the chosen rows can be matched against SplitIndices for the same percentages and seed.
 */
#include "analysis/ReportRows.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/PlotData.h"
#include "training/DataSplit.h"

namespace {

// Ten patterns whose input is their number, so a part shows which it holds.
TDatasetRows numbered()
{
    std::vector<std::vector<double>> patterns;
    for (int p = 0; p < 10; ++p)
        patterns.push_back({double(p), double(p % 2)});
    TDatasetRows rows = MakeRows(1, 1, patterns);
    rows.ClassNames = {"one"};
    return rows;
}

TEST(ReportRows, TheRunsLastMeasuredHeldOutPartIsTaken)
{
    struct Case {
        double validation, test;
        bool ownValidation, ownTest;
        const char* name;
        bool refit = false;
    };
    // The test part is taken when the run held one back, else the validation part, else all
    // patterns as training; a part from its own file is never in these rows.
    const Case cases[] = {
        {20, 30, false, false, "the test part (3 patterns)"},
        {20, 0, false, false, "the validation part (2 patterns)"},
        {0, 0, false, false, "the training part (10 patterns)"},
        // A part the run had as a file of its own is not in these data.
        {20, 0, false, true, "the validation part (2 patterns)"},
        {0, 0, true, true, "the training part (10 patterns)"},
        // A refit network trained on the validation part as well.
        {20, 0, false, false, "the 10 patterns the refit network trained on", true},
        {20, 30, false, false, "the test part (3 patterns)", true},
    };
    const TDatasetRows rows = numbered();
    for (const Case& c : cases) {
        TRunRecord record;
        record.Settings.ValidationPercent = c.validation;
        record.Settings.TestPercent = c.test;
        record.Settings.SplitSeed = 7;
        record.ValidationFileSha256 = c.ownValidation ? "a" : "";
        record.TestFileSha256 = c.ownTest ? "b" : "";
        // -1 marks a run that was not refit; a refit network trained on training and validation
        // together.
        record.RefitEpochs = c.refit ? 4 : -1;
        const TReportRows part = DefaultReportRows(rows, record);
        EXPECT_EQ(part.Name, c.name);
        EXPECT_EQ(part.Rows.ClassNames, rows.ClassNames) << c.name;
        const TSplitIndices split = SplitIndices(10, c.validation, c.test, 7);
        std::vector<int> expected = c.test ? split.Test : c.validation && !c.refit ? split.Validation : split.Training;
        // A refit without a test part reports on training and validation joined back in pattern
        // order, all 10 patterns.
        if (c.refit && !c.test) {
            expected.insert(expected.end(), split.Validation.begin(), split.Validation.end());
            std::sort(expected.begin(), expected.end());
        }
        ASSERT_EQ(part.Rows.PatternCount(), int(expected.size())) << c.name;
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(part.Rows.Inputs(int(k))[0], expected[k]) << c.name;
    }
}

}  // namespace
