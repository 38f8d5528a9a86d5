/*
 * Tests the summary of many runs. A row comes from a record file through ReadRecordRow, which also
 * reads name, hidden and weight seed from a run.json in the same directory. GroupRuns collects
 * rows by a field, takes each measure's mean and sample deviation through MeanAndDeviation, and
 * orders the groups best first. SortBestFirst and SortByMeasure order rows, with missing values
 * last. SummaryNumberText and SummaryFourDigits format the numbers.
 */
#include "training/RunSummary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/Errors.h"
#include "files/TestFiles.h"
#include "training/RunRecord.h"

namespace {

// A NaN training error marks a run that left no record. Both error measures are set so that
// grouping has something to rank by.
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
    // For 1-2-1 the training errors 4 and 2 give a mean of 3 and a sample deviation of
    // sqrt(((4-3)^2+(2-3)^2)/(2-1)) = sqrt(2). Its mean validation error of 2 beats 1-8-1's 2.5,
    // so 1-2-1 ranks first although 1-8-1 trains at 1. 1-4-1 has no record and ranks last.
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
    // Every validation error is NaN, so the training error ranks the rows: b at 1, d at 2, a at 3,
    // and c, which has none, last.
    std::vector<TRunRow> rows = {row("a", 3, kNaN), row("b", 1, kNaN), row("c", kNaN, kNaN), row("d", 2, kNaN)};
    std::vector<std::string> keys;
    for (const TRunGroup& g : GroupRuns(rows, "shape"))
        keys.push_back(g.Key);
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "d", "a", "c"}));
    SortBestFirst(rows);
    EXPECT_EQ(rows[0].Shape, "b");
    EXPECT_EQ(rows[3].Shape, "c");
    try {
        // colour is not a field rows can be grouped by, and the message lists the fields that are.
        GroupKey(rows[0], "colour");
        ADD_FAILURE() << "an unknown field was taken";
    } catch (const TError& e) {
        EXPECT_EQ(e.Kind(), TErrorKind::BadArgument);
        EXPECT_STREQ(e.what(), "--group-by takes shape, activations or algorithm, not colour");
    }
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
    // One error per epoch, matching Epochs of 12.
    record.EpochErrors.assign(12, 0.1);
    nlohmann::json j = nlohmann::json::parse(RunRecordJson(record));
    // plain.json is the record as written. record.json adds three result measures to the same
    // text.
    std::ofstream(dir.file("plain.json")) << j.dump();
    j["result"]["validationAccuracy"] = 87.5;
    j["result"]["testLogLoss"] = 0.25;
    j["result"]["trainingBalancedAccuracy"] = 0.75;
    std::ofstream(dir.file("record.json")) << j.dump();
    // The run.json beside the records supplies the name, the hidden activation and the weight
    // seed. The seeds come back as text, so 5 reads as "5".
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
    // A measure the record never mentions stays NaN.
    EXPECT_TRUE(std::isnan(described.Measures[kTrainingAccuracy]));
    EXPECT_EQ(described.Measures[kTestLogLoss], 0.25);
    EXPECT_EQ(described.Measures[kTrainingBalancedAccuracy], 0.75);
    EXPECT_TRUE(std::isnan(described.Measures[kValidationLogLoss]));
    EXPECT_TRUE(std::isnan(ReadRecordRow(dir.file("plain.json")).Measures[kTestLogLoss])) << "null in the record";

    std::ofstream(dir.file("broken.json")) << "{\"program\": \"Corvalith\"}";
    const TRunRow broken = ReadRecordRow(dir.file("broken.json"));
    EXPECT_FALSE(broken.HasRecord);
    EXPECT_NE(broken.Outcome.find("Not a valid run record"), std::string::npos);
    // A file that doesn't exist gives a row whose Outcome is "no record" instead of throwing.
    // Reading the rows of a directory that doesn't exist throws.
    EXPECT_EQ(ReadRecordRow(dir.file("missing.json")).Outcome, "no record");
    EXPECT_THROW(ReadSweepRows(dir.file("nowhere")), std::runtime_error);
}

TEST(RunSummary, MeansStayFiniteForHugeValuesAndEqualValuesDeviateByNothing)
{
    // Near the largest double, adding two values overflows. The mean of 1.5e308 and 1.7e308 must
    // still come out as 1.6e308, although their sum of 3.2e308 can't be held. Each value lies
    // 0.1e308 from that mean, which gives a sample deviation of sqrt(2) * 0.1e308.
    const double huge = 1.5e308;
    const struct {
        std::vector<double> values;
        double mean, deviation;
    } cases[] = {
        {{huge, huge, huge}, huge, 0},
        {{huge, 1.7e308}, 1.6e308, std::sqrt(2.0) * 0.1e308},
        {{-huge, -huge}, -huge, 0},
        {{0.1, 0.1, 0.1}, 0.1, 0},
        {{4, 2}, 3, std::sqrt(2.0)},
        {{5e-324, 5e-324}, 5e-324, 0},
    };
    for (const auto& c : cases) {
        const auto [mean, deviation] = MeanAndDeviation(c.values);
        EXPECT_DOUBLE_EQ(mean, c.mean) << c.values[0];
        EXPECT_DOUBLE_EQ(deviation, c.deviation) << c.values[0];
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so a deviation that must be zero
        // is also checked for exact equality.
        if (c.deviation == 0) {
            EXPECT_EQ(deviation, 0) << c.values[0];
        }
    }
    // No values give a NaN mean. One value gives a NaN deviation, because the sample deviation
    // divides by one less than the count.
    EXPECT_TRUE(std::isnan(MeanAndDeviation({}).first));
    EXPECT_TRUE(std::isnan(MeanAndDeviation({2.5}).second));
    EXPECT_EQ(MeanAndDeviation({2.5}).first, 2.5);

    // Two huge equal training errors: the group's mean must equal the value itself, and its
    // deviation must be exactly 0.
    const std::vector<TRunRow> rows = {row("a", huge, kNaN), row("a", huge, kNaN)};
    const std::vector<TRunGroup> groups = GroupRuns(rows, "shape");
    EXPECT_EQ(groups[0].Mean[kTrainingMse], huge);
    EXPECT_EQ(groups[0].Deviation[kTrainingMse], 0);
}

TEST(RunSummary, NumbersAreWrittenWithoutAnExponentAtOrdinaryMagnitudes)
{
    const struct {
        double value;
        const char* every;  // every digit
        const char* four;   // four digits for people
    } cases[] = {
        {10000, "10000", "10000"},
        {100000, "100000", "100000"},
        {123456789, "123456789", "123456789"},
        {12345.678, "12345.678", "12346"},
        {0.1, "0.1", "0.1"},
        {0.0123456, "0.0123456", "0.01235"},
        {2.5, "2.5", "2.5"},
        {-0.00012, "-0.00012", "-0.00012"},
        {0, "0", "0"},
        {1e-300, "1e-300", "1e-300"},
        {1.5e300, "1.5e+300", "1.5e+300"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SummaryNumberText(c.value), c.every) << c.value;
        // The full-digit text must parse back to exactly the same double.
        EXPECT_EQ(std::stod(SummaryNumberText(c.value)), c.value);
        EXPECT_EQ(SummaryFourDigits(c.value), c.four) << c.value;
    }
}

TEST(RunSummary, SortByAMeasureIsBestFirstWithAccuraciesHighestAndMissingValuesLast)
{
    const struct {
        TRunMeasure measure;
        std::vector<double> values;    // of rows a, b, c, d in that order
        std::vector<std::string> order;
    } cases[] = {
        {kValidationLogLoss, {0.3, kNaN, 0.1, 0.3}, {"c", "a", "d", "b"}},
        {kTestAccuracy, {0.8, 0.95, kNaN, 0.9}, {"b", "d", "a", "c"}},
        {kValidationBalancedAccuracy, {0.5, 0.5, 0.7, kNaN}, {"c", "a", "b", "d"}},
        {kCpuSeconds, {2, 1, 4, 3}, {"b", "a", "d", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(MeasureName(c.measure));
        std::vector<TRunRow> rows(4);
        std::vector<TRunGroup> groups(4);
        for (std::size_t i = 0; i < 4; ++i) {
            // Each row and group shares one letter, so both orders are checked against the same
            // expected list.
            rows[i].Name = groups[i].Key = std::string(1, char('a' + i));
            rows[i].Measures[c.measure] = groups[i].Mean[c.measure] = c.values[i];
        }
        SortByMeasure(rows, c.measure);
        SortByMeasure(groups, c.measure);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(rows[i].Name, c.order[i]) << i;
            EXPECT_EQ(groups[i].Key, c.order[i]) << i;
        }
    }
    // Measures are named by their column names, written as lowercase words joined by underscores.
    EXPECT_EQ(MeasureNamed("test_log_loss"), kTestLogLoss);
    try {
        MeasureNamed("accuracy");
        ADD_FAILURE() << "an unknown column was taken";
    } catch (const TError& e) {
        EXPECT_EQ(e.Kind(), TErrorKind::BadArgument);
        EXPECT_STREQ(e.what(), "--sort takes one of the columns epochs, cpu_seconds, training_mse, validation_mse, "
                               "test_mse, training_unexplained_percent, validation_unexplained_percent, "
                               "test_unexplained_percent, training_accuracy, validation_accuracy, test_accuracy, "
                               "training_balanced_accuracy, validation_balanced_accuracy, test_balanced_accuracy, "
                               "training_log_loss, validation_log_loss, test_log_loss, not accuracy");
    }
}

}  // namespace
