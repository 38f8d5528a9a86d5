/*
 * Tests the importance and response commands against a network trained in SetUp on 80 rows, where
 * the class is up exactly when x is above 0 and noise and colour carry nothing of it. importance
 * ranks the input columns, one row each. response prints the class outputs for values of one input
 * column. Both write CSV, JSON or Markdown. The tests check ranks and headers, that a fixed seed
 * repeats its output, that odd names are escaped, and that what cannot be measured ends with
 * status 2 or 3.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/cli/CliRun.h"
#include "tests/files/TestFiles.h"

using cli_run::cli;
using cli_run::quoted;

namespace {

// The class follows x alone; noise is there to be ignored.
class StudyCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string text = "x,noise,colour,class\n";
        for (int p = 0; p < 80; ++p) {
            // 37 and 80 share no factor, so each tenth from -4.0 to 3.9 appears once; colour is
            // red on every third row whatever x is.
            const double x = (p * 37 % 80) / 10.0 - 4;
            text += std::to_string(x) + "," + std::to_string((p * 53 % 17) / 17.0) + ","
                    + (p % 3 == 0 ? "red" : "blue") + "," + (x > 0 ? "up" : "down") + "\n";
        }
        std::ofstream(dir.file("data.csv")) << text;
        // These inputs lack the class column; they are kept for the refusal case below.
        std::ofstream(dir.file("inputs.csv")) << "x,noise,colour\n1,0.5,red\n";
        ASSERT_EQ(cli("new --from-data " + file("data.csv") + " --layers 4 --seed 2 --out " + file("start.crv")).status, 0);
        ASSERT_EQ(cli("train " + file("start.crv") + " " + file("data.csv") + " --quiet --out " + file("net.crv")).status, 0);
    }

    std::string file(const std::string& name) const { return quoted(dir.file(name)); }

    TempDir dir;
};

TEST_F(StudyCommands, ImportanceRanksTheColumnTheClassFollowsFirstAndRepeatsItself)
{
    const auto table = cli("importance " + file("net.crv") + " " + file("data.csv") + " --format json --repeats 4 --seed 3");
    ASSERT_EQ(table.status, 0);
    const nlohmann::json rows = nlohmann::json::parse(table.out);
    // There is one row per data column, three here; colour takes a single row even though it is
    // encoded as categories.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["name"], "x");
    EXPECT_EQ(rows[0]["rank"], 1);
    EXPECT_GT(rows[0]["mean"].get<double>(), 0.2);
    // The same seed and repeats must reproduce the JSON byte for byte.
    EXPECT_EQ(cli("importance " + file("net.crv") + " " + file("data.csv") + " --format json --repeats 4 --seed 3").out,
              table.out);

    const auto csv = cli("importance " + file("net.crv") + " " + file("data.csv") + " --measure log-loss");
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')), "rank,column,name,mean,deviation");
    const auto markdown = cli("importance " + file("net.crv") + " " + file("data.csv") + " --format markdown");
    EXPECT_NE(markdown.out.find("The drop in accuracy"), std::string::npos) << markdown.out;
    // The row reads rank 1, column 1, name x, so columns are counted from 1.
    EXPECT_NE(markdown.out.find("| 1 | 1 | x |"), std::string::npos) << markdown.out;
}

TEST_F(StudyCommands, ResponseAveragesEachValueOfAColumn)
{
    // --input 1 and --input x name the same column. The header is the column name followed by the
    // classes, and three points give four lines.
    const auto byNumber = cli("response " + file("net.crv") + " " + file("data.csv") + " --input 1 --points 3");
    ASSERT_EQ(byNumber.status, 0);
    EXPECT_EQ(byNumber.out.substr(0, byNumber.out.find('\n')), "x,down,up");
    EXPECT_EQ(std::count(byNumber.out.begin(), byNumber.out.end(), '\n'), 4);
    EXPECT_EQ(byNumber.out, cli("response " + file("net.crv") + " " + file("data.csv") + " --input x --points 3").out);
    // A category column gets one line per category instead of points.
    const auto categories = cli("response " + file("net.crv") + " " + file("data.csv") + " --input colour");
    EXPECT_NE(categories.out.find("\nblue,"), std::string::npos) << categories.out;
    EXPECT_NE(categories.out.find("\nred,"), std::string::npos) << categories.out;
}

TEST_F(StudyCommands, ATitleOfTheDataNeitherTakesAnotherKeysPlaceNorBreaksATable)
{
    // An input named as a class, a | in a name, a byte that is not UTF-8.
    std::ofstream(dir.file("odd.csv")) << "up,no|ise,c\xe9,class\n1,0.5,red,up\n-1,0.2,blue,down\n2,0.1,red,up\n";
    ASSERT_EQ(cli("new --from-data " + file("odd.csv") + " --layers 2 --seed 1 --out " + file("odd.crv")).status, 0);
    const auto json = cli("response " + file("odd.crv") + " " + file("odd.csv") + " --input 1 --points 2 --format json");
    ASSERT_EQ(json.status, 0);
    const nlohmann::json rows = nlohmann::json::parse(json.out);
    // The first point is -1, the smallest value of that column in the file.
    EXPECT_EQ(rows[0]["value"], -1.0);
    EXPECT_TRUE(rows[0].contains("up") && rows[0].contains("down"));
    EXPECT_EQ(cli("importance " + file("odd.crv") + " " + file("odd.csv") + " --format json").status, 0);
    const auto markdown = cli("response " + file("odd.crv") + " " + file("odd.csv") + " --input 2 --points 2 --format markdown");
    EXPECT_NE(markdown.out.find("| no\\|ise | down | up |"), std::string::npos) << markdown.out;
}

TEST_F(StudyCommands, RefusesWhatCannotBeMeasured)
{
    struct Case {
        std::string arguments;
        int status;
    };
    const std::string study = file("net.crv") + " " + file("data.csv");
    // Unknown measures and formats, --repeats 0, --input 4 (the class column's place), the absent
    // column weight, a single point and --out onto the data are refused with status 2. inputs.csv
    // lacks the class, so there is nothing to measure against, and that gives status 3.
    const Case cases[] = {
        {"importance " + study + " --measure speed", 2},
        {"importance " + study + " --repeats 0", 2},
        {"importance " + study + " --format xml", 2},
        {"importance " + file("net.crv") + " " + file("inputs.csv"), 3},
        {"response " + study + " --input 4", 2},
        {"response " + study + " --input weight", 2},
        {"response " + study + " --input x --points 1", 2},
        {"response " + study + " --input x --out " + file("data.csv"), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli(c.arguments + " 2>/dev/null").status, c.status) << c.arguments;
    std::ofstream(dir.file("numbers.csv")) << "a,y\n1,2\n2,3\n3,5\n";
    // A 1-2-1 network given by its shape and trained on numbers is a regression, so accuracy is
    // refused with status 2 while the default measure runs.
    ASSERT_EQ(cli("new 1-2-1 --seed 1 --out " + file("reg.crv")).status, 0);
    EXPECT_EQ(cli("importance " + file("reg.crv") + " " + file("numbers.csv") + " --measure accuracy 2>/dev/null").status, 2);
    EXPECT_EQ(cli("importance " + file("reg.crv") + " " + file("numbers.csv")).status, 0);
}

}  // namespace
