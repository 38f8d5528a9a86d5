#include "training/RunSummary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "files/TestFiles.h"
#include "training/RunRecord.h"

namespace {

TRunRow row(const std::string& shape, double trainingMse, double validationMse)
{
    TRunRow r;
    r.Shape = shape;
    r.HasRecord = !std::isnan(trainingMse);
    r.Measures[kTrainingMse] = trainingMse;
    r.Measures[kValidationMse] = validationMse;
    return r;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(RunSummary, GroupsGiveMeanAndSampleDeviationBestValidationErrorFirst)
{
    const std::vector<TRunRow> rows = {row("1-2-1", 4, 3), row("1-8-1", 1, 2.5), row("1-2-1", 2, 1),
                                       row("1-8-1", 1, 2.5), row("1-8-1", 1, 2.5), row("1-4-1", kNaN, kNaN)};
    const std::vector<TRunGroup> groups = GroupRuns(rows, "shape");
    ASSERT_EQ(groups.size(), 3u);
    // 1-8-1 trains better, 1-2-1 validates better.
    EXPECT_EQ(groups[0].Key, "1-2-1");
    EXPECT_EQ(groups[0].Runs, 2);
    EXPECT_DOUBLE_EQ(groups[0].Mean[kTrainingMse], 3);
    EXPECT_DOUBLE_EQ(groups[0].Deviation[kTrainingMse], std::sqrt(2.0));
    EXPECT_EQ(groups[1].Key, "1-8-1");
    EXPECT_DOUBLE_EQ(groups[1].Deviation[kValidationMse], 0);
    // A group whose runs left no record comes last, counted.
    EXPECT_EQ(groups[2].Key, "1-4-1");
    EXPECT_EQ(groups[2].WithoutRecord, 1);
    EXPECT_TRUE(std::isnan(groups[2].Mean[kValidationMse]));
    EXPECT_TRUE(std::isnan(groups[2].Deviation[kTrainingMse]));  // fewer than two values
}

TEST(RunSummary, WithoutValidationPartsTheTrainingErrorOrdersTheGroupsAndRows)
{
    std::vector<TRunRow> rows = {row("a", 3, kNaN), row("b", 1, kNaN), row("c", kNaN, kNaN), row("d", 2, kNaN)};
    std::vector<std::string> keys;
    for (const TRunGroup& g : GroupRuns(rows, "shape"))
        keys.push_back(g.Key);
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "d", "a", "c"}));
    SortBestFirst(rows);
    EXPECT_EQ(rows[0].Shape, "b");
    EXPECT_EQ(rows[3].Shape, "c");
    EXPECT_THROW(GroupKey(rows[0], "colour"), std::invalid_argument);
}

TEST(RunSummary, ARecordRowTakesTheSweepsFactorsAndAccuraciesWhenPresent)
{
    TempDir dir;
    TRunRecord record;
    record.Settings.SplitSeed = 9;
    record.Settings.Folds = 4;
    record.Settings.Fold = 2;
    record.NetworkShape = "2-3-1";
    record.Epochs = 12;
    record.Outcome = "Stopped";
    record.TrainingMse = 0.5;
    record.CpuSeconds = 1.25;
    record.EpochErrors.assign(12, 0.1);
    nlohmann::json j = nlohmann::json::parse(RunRecordJson(record));
    std::ofstream(dir.file("plain.json")) << j.dump();
    j["result"]["validationAccuracy"] = 87.5;
    std::ofstream(dir.file("record.json")) << j.dump();
    std::ofstream(dir.file("run.json")) << R"({"name": "two", "hidden": "relu", "weightSeed": 5, "algorithm": "rprop"})";

    const TRunRow described = ReadRecordRow(dir.file("record.json"));
    EXPECT_TRUE(described.HasRecord);
    EXPECT_EQ(described.Name, "two");
    EXPECT_EQ(described.Hidden, "relu");
    EXPECT_EQ(described.WeightSeed, "5");
    EXPECT_EQ(described.SplitSeed, "9");
    EXPECT_EQ(described.Shape, "2-3-1");
    EXPECT_EQ(described.Fold, 2);
    EXPECT_EQ(described.Folds, 4);
    EXPECT_EQ(described.Measures[kEpochsMeasure], 12);
    EXPECT_EQ(described.Measures[kCpuSeconds], 1.25);
    EXPECT_EQ(described.Measures[kValidationAccuracy], 87.5);
    EXPECT_TRUE(std::isnan(described.Measures[kTrainingAccuracy]));

    std::ofstream(dir.file("broken.json")) << "{\"program\": \"Corvalith\"}";
    const TRunRow broken = ReadRecordRow(dir.file("broken.json"));
    EXPECT_FALSE(broken.HasRecord);
    EXPECT_NE(broken.Outcome.find("Not a valid run record"), std::string::npos);
    EXPECT_EQ(ReadRecordRow(dir.file("missing.json")).Outcome, "no record");
    EXPECT_THROW(ReadSweepRows(dir.file("nowhere")), std::runtime_error);
}

}  // namespace
