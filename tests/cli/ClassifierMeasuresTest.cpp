/*
 * Runs the command-line tool on a three-class flowers CSV to check the measures it gives a softmax
 * classifier. summarize must sort records best first by a named column and refuse an unknown
 * column, listing the valid ones. Each record, and its summary, must hold log-loss and balanced
 * accuracy. A folds run must end with the test accuracy's and log-loss's mean and deviation, which
 * are recomputed here from each fold's record. trainRecords makes one starting network and trains
 * it once per iteration count into a single folder, and column reads one numeric column out of
 * summarize's JSON rows. A regression run checks that none of these classifier lines appear.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/TestFiles.h"
#include "tests/cli/CliRun.h"

namespace {

using cli_run::cli;
using cli_run::Result;
// Wraps an argument in single quotes for the shell.
const auto q = cli_run::quoted;

// CORVALITH_SOURCE_DIR must be defined by the build.
const std::string kFlowers = std::string(CORVALITH_SOURCE_DIR) + "/examples/flowers-3class.csv";

// Records of a softmax classifier trained for a few epochs each, in a folder.
std::string trainRecords(const TempDir& dir, const std::vector<int>& iterations)
{
    const std::string records = dir.file("records");
    std::filesystem::create_directories(records);
    // Every training starts from this same seeded start.crv, so the records differ only in their
    // iteration count; net.crv is overwritten by each run.
    EXPECT_EQ(cli("new 4-5-3 --output softmax --seed 2 --out " + q(dir.file("start.crv"))).status, 0);
    // Each record is named after its count, for example run8.json, so {1, 2, 4, 8} gives four
    // records.
    for (int n : iterations)
        EXPECT_EQ(cli("train " + q(dir.file("start.crv")) + " " + q(kFlowers) + " --algorithm 3 --validation 30 --test 20"
                      + " --iterations " + std::to_string(n) + " --quiet --out " + q(dir.file("net.crv")) + " --record "
                      + q(records + "/run" + std::to_string(n) + ".json"))
                      .status,
                  0);
    return records;
}

std::vector<double> column(const nlohmann::json& rows, const char* name)
{
    std::vector<double> values;
    for (const auto& row : rows)
        values.push_back(row[name].is_null() ? NAN : row[name].get<double>());
    return values;
}

TEST(ClassifierMeasures, SummarizeSortsByAColumnBestFirstAndRefusesAnUnknownOne)
{
    TempDir dir;
    const std::string records = trainRecords(dir, {1, 2, 4, 8});
    const struct {
        const char* column;
        bool descending;
    } cases[] = {{"validation_log_loss", false}, {"test_accuracy", true}, {"training_balanced_accuracy", true},
                 {"epochs", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        const Result r = cli("summarize " + q(records) + " --format json --sort " + c.column);
        ASSERT_EQ(r.status, 0) << r.out;
        const std::vector<double> values = column(nlohmann::json::parse(r.out), c.column);
        ASSERT_EQ(values.size(), 4u);
        // Only adjacent pairs are compared, and ties are allowed.
        for (std::size_t i = 1; i < values.size(); ++i)
            EXPECT_TRUE(c.descending ? values[i - 1] >= values[i] : values[i - 1] <= values[i]) << r.out;
    }
    // 2>&1 puts the error message into out; exit status 2 marks a refused argument.
    const Result bad = cli("summarize " + q(records) + " --sort accuracy 2>&1");
    EXPECT_EQ(bad.status, 2) << bad.out;
    // Checks the start and the end of the message that lists every valid column.
    EXPECT_NE(bad.out.find("--sort takes one of the columns epochs, cpu_seconds, training_mse"), std::string::npos)
        << bad.out;
    EXPECT_NE(bad.out.find("test_log_loss, not accuracy"), std::string::npos) << bad.out;
}

// A classifier's record, and the summary of it, hold each part's log-loss
// and balanced accuracy beside its accuracy.
TEST(ClassifierMeasures, TheRecordAndSummaryHoldLogLossAndBalancedAccuracy)
{
    TempDir dir;
    const std::string records = trainRecords(dir, {6});
    // trainRecords named the record run6.json after its 6 iterations.
    const nlohmann::json record = nlohmann::json::parse(cli_run::readAll(records + "/run6.json"));
    for (const char* key : {"trainingLogLoss", "validationLogLoss", "testLogLoss", "trainingBalancedAccuracy",
                            "validationBalancedAccuracy", "testBalancedAccuracy"}) {
        ASSERT_TRUE(record["result"][key].is_number()) << key;
        // Both kinds of measure are positive for every part.
        EXPECT_GT(record["result"][key].get<double>(), 0) << key;
    }
    // At most 1, so balanced accuracy is kept as a fraction, not as a percent.
    EXPECT_LE(record["result"]["testBalancedAccuracy"].get<double>(), 1);

    const Result csv = cli("summarize " + q(records));
    ASSERT_EQ(csv.status, 0) << csv.out;
    // The CSV format is the default; its header is the first line.
    const std::string header = csv.out.substr(0, csv.out.find('\n'));
    EXPECT_NE(header.find(",test_accuracy,training_balanced_accuracy,validation_balanced_accuracy,"
                          "test_balanced_accuracy,training_log_loss,validation_log_loss,test_log_loss"),
              std::string::npos)
        << header;
    const nlohmann::json rows = nlohmann::json::parse(cli("summarize " + q(records) + " --format json").out);
    // JSON equality: the summary must carry the record's values unchanged.
    EXPECT_EQ(rows[0]["validation_log_loss"], record["result"]["validationLogLoss"]);
    EXPECT_EQ(rows[0]["test_balanced_accuracy"], record["result"]["testBalancedAccuracy"]);
}

// Takes the mean as the sum of v / n and the sample deviation with n - 1. For example, {90, 96,
// 93} has mean 93 and squares 9 + 9 + 0 = 18, so the deviation is sqrt(18 / 2) = 3, giving "93 +-
// 3".
std::string meanAndDeviationText(const std::vector<double>& values)
{
    double mean = 0, squares = 0;
    for (double v : values)
        mean += v / double(values.size());
    for (double v : values)
        squares += (v - mean) * (v - mean);
    char text[64];
    // %.4g must match the way the tool prints these figures, or the find calls below fail.
    std::snprintf(text, sizeof text, "%.4g +- %.4g", mean, std::sqrt(squares / double(values.size() - 1)));
    return text;
}

// The folds' summary ends with the test accuracy's and log-loss's mean and
// deviation over the folds, as each fold's record has them; a regression's
// has neither.
TEST(ClassifierMeasures, FoldsEndWithTheAccuracyAndLogLossOverTheFolds)
{
    TempDir dir;
    ASSERT_EQ(cli("new 4-5-3 --output softmax --seed 2 --out " + q(dir.file("start.crv"))).status, 0);
    const Result r = cli("train " + q(dir.file("start.crv")) + " " + q(kFlowers) + " --algorithm 3 --folds 3"
                         + " --iterations 30 --out " + q(dir.file("net.crv")) + " --record " + q(dir.file("run.json")));
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<double> accuracies, logLosses;
    for (int k = 1; k <= 3; ++k) {
        const nlohmann::json record =
            nlohmann::json::parse(cli_run::readAll(dir.file("run-fold" + std::to_string(k) + ".json")));
        // The record holds accuracy as a fraction; the summary prints percent.
        accuracies.push_back(100 * record["result"]["testAccuracy"].get<double>());
        logLosses.push_back(record["result"]["testLogLoss"].get<double>());
    }
    // rfind takes the last "Over 3 folds" block, the closing summary.
    const std::string last = r.out.substr(r.out.rfind("Over 3 folds"));
    EXPECT_NE(last.find(" Accuracy in percent: training "), std::string::npos) << last;
    // The test part's mean and deviation follow ", test " and come just before the log-loss
    // sentence.
    EXPECT_NE(last.find(", test " + meanAndDeviationText(accuracies) + ". Log-loss: training "), std::string::npos)
        << last;
    EXPECT_NE(last.find(", test " + meanAndDeviationText(logLosses) + ".\n"), std::string::npos) << last;

    // A 1-3-1 network on sine.csv is a regression, so its two-fold output must hold neither word
    // anywhere.
    ASSERT_EQ(cli("new 1-3-1 --seed 2 --out " + q(dir.file("sine.crv"))).status, 0);
    const Result regression = cli("train " + q(dir.file("sine.crv")) + " "
                                  + q(std::string(CORVALITH_SOURCE_DIR) + "/examples/sine.csv")
                                  + " --folds 2 --iterations 5 --out " + q(dir.file("sine-out.crv")));
    ASSERT_EQ(regression.status, 0) << regression.out;
    EXPECT_EQ(regression.out.find("Accuracy"), std::string::npos) << regression.out;
    EXPECT_EQ(regression.out.find("Log-loss"), std::string::npos) << regression.out;
}

}  // namespace
