/*
 * Tests the report command, which writes an HTML page from a run's record, checking it against the
 * run's network, data and log when these are given, or from a sweep folder. SetUp needs the vega
 * script on disk. It then writes the 80-row data under a name full of markup characters, writes
 * other.csv with one extra row, builds start.crv and trains it twice: net.crv with a test part and
 * a log, and net2.crv on every pattern with no part held out. The tests read back the written
 * pages and check that each refused command exits with its status and message and writes no page.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/cli/CliRun.h"
#include "tests/files/TestFiles.h"

using cli_run::cli;
using cli_run::quoted;
using cli_run::readAll;

namespace {

// A classifier trained with a test part held out, its record and its log,
// and another trained on every pattern;
// the data's name is one a page must not take as markup.
class ReportCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the script, a CI environment fails the test; anywhere else it is skipped.
        if (!std::filesystem::exists("/usr/share/javascript/vega/vega-view.min.js")) {
            if (std::getenv("CI"))
                FAIL() << "Debian's libjs-vega is not installed: scripts/install-deps installs it";
            GTEST_SKIP() << "Debian's libjs-vega is not installed";
        }
        std::string text = "x,noise,class\n";
        for (int p = 0; p < 80; ++p) {
            // 37 and 80 share no factor, so p * 37 % 80 takes each of 0 to 79 once and x takes
            // each tenth from -4.0 to 3.9 once, giving 39 rows up and 41 down.
            const double x = (p * 37 % 80) / 10.0 - 4;
            text += std::to_string(x) + "," + std::to_string((p * 53 % 17) / 17.0) + "," + (x > 0 ? "up" : "down") + "\n";
        }
        std::ofstream(dir.file(data)) << text;
        // other.csv holds 81 rows: its first 80 equal the data, but its bytes differ, so it must
        // not pass as the run's data.
        std::ofstream(dir.file("other.csv")) << text << "1,0.5,up\n";
        ASSERT_EQ(cli("new --from-data " + file(data) + " --layers 4 --seed 2 --out " + file("start.crv")).status, 0);
        // --test 25 holds out 20 of the 80 patterns, the count the page states.
        ASSERT_EQ(cli("train " + file("start.crv") + " " + file(data) + " --algorithm 3 --iterations 40 --test 25 "
                      "--quiet --out " + file("net.crv") + " --record " + file("run.json") + " --log " + file("log.csv"))
                      .status,
                  0);
        // No part is held out here, which the validation-part case below relies on.
        ASSERT_EQ(cli("train " + file("start.crv") + " " + file(data) + " --iterations 5 --quiet --out " + file("net2.crv")
                      + " --record " + file("run2.json") + " --log " + file("log2.csv"))
                      .status,
                  0);
    }

    std::string file(const std::string& name) const { return quoted(dir.file(name)); }
    std::string withRun() const { return " --network " + file("net.crv") + " --data " + file(data); }

    // The name holds <, > and a double quote; each path made from it is quoted for the shell.
    const std::string data = "<img src=x onerror=alert(1)>\".csv";
    TempDir dir;
};

}  // namespace

TEST_F(ReportCommand, TheRunsNetworkAndDataAddItsClassesAndTheirNamesArriveEscaped)
{
    const auto made = cli("report " + file("run.json") + " --out " + file("report.html") + withRun() + " --log "
                          + file("log.csv"));
    ASSERT_EQ(made.status, 0);
    const std::string page = readAll(dir.file("report.html"));
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    // The apostrophe and the name's markup must arrive as entities, and no raw <img tag may appear
    // anywhere on the page.
    for (const char* part : {"Confusion matrix", "ROC curves", "Input importance", "the test part (20 patterns)",
                             "from the run&#39;s log", "&lt;img src=x onerror=alert(1)&gt;&quot;.csv"})
        EXPECT_NE(page.find(part), std::string::npos) << part;
    EXPECT_EQ(page.find("<img"), std::string::npos);

    // --part all reports on every pattern of the data.
    ASSERT_EQ(cli("report " + file("run.json") + " --out " + file("all.html") + withRun() + " --part all").status, 0);
    EXPECT_NE(readAll(dir.file("all.html")).find("the data (80 patterns)"), std::string::npos);

    // With the record alone, the page says so and leaves out the confusion matrix, which needs the
    // network and the data.
    ASSERT_EQ(cli("report " + file("run.json") + " --out " + file("alone.html")).status, 0);
    const std::string alone = readAll(dir.file("alone.html"));
    EXPECT_NE(alone.find("made from the record alone"), std::string::npos);
    EXPECT_EQ(alone.find("Confusion matrix"), std::string::npos);
}

TEST_F(ReportCommand, RefusesFilesThatAreNotTheRunsAndWritesNothing)
{
    // This record is truncated JSON.
    std::ofstream(dir.file("damaged.json")) << "{\"version\": ";
    // start.crv is the network from before training, and other.csv differs from the run's data by
    // its extra row, so both are refused with status 3. Misused arguments, such as --network
    // without --data, --repeats 0 or a folder given with --network, give status 2.
    const struct {
        std::string Arguments;
        int Status;
        std::string Says;
    } cases[] = {
        {file("run.json") + " --network " + file("start.crv") + " --data " + file(data), 3,
         "is not the network the run left"},
        {file("run.json") + " --network " + file("net.crv") + " --data " + file("other.csv"), 3,
         "is not the data the run used"},
        {file("run.json") + " --network " + file("net.crv"), 2, "--network requires --data"},
        {file("run.json") + " --log " + file("log2.csv"), 3, "is not the log of this run"},
        {file("run2.json") + " --network " + file("net2.crv") + " --data " + file(data) + " --part validation", 3,
         "The run held out no validation part"},
        {file("run.json") + withRun() + " --repeats 0", 2, "--repeats must be 1 or more"},
        {file("damaged.json"), 3, "damaged.json: "},
        {quoted(dir.path().string()) + " --network " + file("net.crv") + " --data " + file(data), 2,
         "A sweep's report is made from its runs' records"},
        {file("missing.json"), 3, "missing.json"},
    };
    for (const auto& c : cases) {
        const auto refused = cli("report " + c.Arguments + " --out " + file("refused.html") + " 2>&1");
        EXPECT_EQ(refused.status, c.Status) << c.Arguments << "\n" << refused.out;
        EXPECT_NE(refused.out.find(c.Says), std::string::npos) << refused.out;
        // A refusal must not leave even an empty page behind.
        EXPECT_FALSE(std::filesystem::exists(dir.file("refused.html"))) << c.Arguments;
    }
    // The record is an input: no name of it is an output.
    const std::string record = readAll(dir.file("run.json"));
    // Naming the record as --out is refused with status 2, and the record's bytes stay unchanged.
    EXPECT_EQ(cli("report " + file("run.json") + " --out " + file("run.json") + " 2>/dev/null").status, 2);
    EXPECT_EQ(readAll(dir.file("run.json")), record);
}

TEST_F(ReportCommand, ASweepFolderGivesItsSummaryAndItsErrorByShape)
{
    // Two shapes times two seeds with one algorithm make four runs.
    std::ofstream(dir.file("sweep.json")) << "{\"data\": \"" << "sine.csv"
                                          << "\", \"shapes\": [\"1-2-1\", \"1-4-1\"], \"weightSeeds\": [1, 2],"
                                             " \"algorithms\": [{\"algorithm\": \"rprop\", \"iterations\": 30}]}";
    std::filesystem::copy_file(std::string(CORVALITH_SOURCE_DIR) + "/examples/sine.csv", dir.file("sine.csv"));
    ASSERT_EQ(cli("sweep " + file("sweep.json") + " --out " + file("sweep") + " --jobs 1 > /dev/null").status, 0);
    // Even with a trailing slash, the heading shows the folder's own name.
    ASSERT_EQ(cli("report " + file("sweep") + "/ --out " + file("sweep.html")).status, 0);
    const std::string page = readAll(dir.file("sweep.html"));
    for (const char* part : {"<h1>Sweep report: sweep</h1>", "Error by shape", "1-2-1_", "1-4-1_", "validation_mse"})
        EXPECT_NE(page.find(part), std::string::npos) << part;
    // Inside the folder, a record is an input too.
    EXPECT_EQ(cli("report " + file("sweep") + " --out " + file("sweep/runs.txt") + " 2>/dev/null").status, 2);
}

TEST_F(ReportCommand, ARunsOwnValidationFileIsReportedWhole)
{
    // other.csv's 81 rows serve as the run's validation file. When it is given as --data, the
    // report recognises it and covers all of it.
    ASSERT_EQ(cli("train " + file("start.crv") + " " + file(data) + " --algorithm 3 --iterations 10 --validation-file "
                  + file("other.csv") + " --quiet --out " + file("net3.crv") + " --record " + file("run3.json"))
                  .status,
              0);
    const std::string run = file("run3.json") + " --network " + file("net3.crv") + " --data " + file("other.csv");
    ASSERT_EQ(cli("report " + run + " --out " + file("own.html")).status, 0);
    EXPECT_NE(readAll(dir.file("own.html")).find("the validation file (81 patterns)"), std::string::npos);
    // --part test names a part of the run's data, not of its validation file, so the command ends
    // with status 2.
    const auto refused = cli("report " + run + " --part test --out " + file("refused.html") + " 2>&1");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.out.find("is the run's validation file: --part test is in the run's data"), std::string::npos)
        << refused.out;
}
