#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/DatasetFile.h"
#include "files/TestFiles.h"
#include "tests/cli/CliRun.h"

namespace {

using namespace cli_run;

const std::string kExamples = std::string(CORVALITH_SOURCE_DIR) + "/examples/";

// Each row's class as the place of its target's 1.
std::vector<int> classesOf(const TMatrix& targets)
{
    std::vector<int> classes;
    for (int p = 0; p < targets.Rows(); ++p)
        for (int j = 0; j < targets.Cols(); ++j)
            if (targets.GetItem(p, j) == 1)
                classes.push_back(j);
    return classes;
}

TEST(TextReading, ConvertReadsNumericClassesAndLeavesOutBadRows)
{
    std::string twelveBad = "1,0\n";
    for (int k = 0; k < 12; ++k)
        twelveBad += "x,1\n";
    twelveBad += "2,1\n";
    struct Case {
        const char* name;
        std::string text, flags;
        int status;
        std::vector<std::string> classNames;  // empty: the last column is a target value
        std::vector<int> classOfRow;
        int rows;
        std::string errorText;  // what the standard error must hold
    };
    const Case cases[] = {
        {"numbers are targets by default", "x,y\n1,0\n2,10\n3,2\n", "", 0, {}, {}, 3, ""},
        {"numbers as classes, by value", "x,y\n1,0\n2,10\n3,2\n4,0\n", "--classes", 0, {"0", "2", "10"}, {0, 2, 1, 0}, 4, ""},
        {"negative and fractional classes", "1,-1\n2,0.5\n3,-2\n", "--classes", 0, {"-2", "-1", "0.5"}, {1, 2, 0}, 3, ""},
        {"equal values refused", "1,1\n2,1.0\n3,2\n", "--classes", 3, {}, {}, 0,
         "The labels '1' and '1.0' are the same number: write each class one way"},
        {"classes are one output column", "1,2,0\n2,3,1\n", "--classes --outputs 2", 2, {}, {}, 0,
         "--classes reads the last column as the classes: leave --outputs 2 out"},
        {"labels not all numbers go byte by byte", "1,10\n2,9\n3,a\n", "--classes", 0, {"10", "9", "a"}, {0, 1, 2}, 3, ""},
        {"bad rows refused", "1,0\n,1\n3,x\n4,1\n", "", 3, {}, {}, 0, "Line 2, column 1: the cell is empty"},
        {"bad rows left out", "1,0\n,1\n3,x\n4,1\n", "--skip-bad-rows", 0, {}, {}, 2, "2 lines left out (2, 3)"},
        {"an empty class left out", "1,0\n2,\n3,1\n", "--classes --skip-bad-rows", 0, {"0", "1"}, {0, 1}, 2,
         "1 line left out (2)"},
        {"the first ten listed", twelveBad, "--skip-bad-rows", 0, {}, {}, 2,
         "12 lines left out (2, 3, 4, 5, 6, 7, 8, 9, 10, 11, ...)"},
        {"nothing left", "1,\n2,\n", "--skip-bad-rows", 3, {}, {}, 0,
         "Every line of values was left out (2 lines), so none is left:\nLine 1, column 2: the cell is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::ofstream(dir.file("in.csv")) << c.text;
        const Result r = cli("convert " + quoted(dir.file("in.csv")) + " " + quoted(dir.file("out.nld")) + " " + c.flags
                             + " 2>" + quoted(dir.file("err")));
        const std::string error = readAll(dir.file("err"));
        ASSERT_EQ(r.status, c.status) << error;
        EXPECT_NE(error.find(c.errorText), std::string::npos) << error;
        if (c.status != 0)
            continue;
        TMatrix inputs, targets;
        std::vector<std::string> classNames;
        std::string reason;
        ASSERT_EQ(ReadDatasetFile(dir.file("out.nld"), inputs, targets, reason, &classNames), DatasetReadResult::Loaded)
            << reason;
        EXPECT_EQ(inputs.Rows(), c.rows);
        EXPECT_EQ(classNames, c.classNames);
        if (!c.classNames.empty()) {
            EXPECT_EQ(classesOf(targets), c.classOfRow);
        }
    }
}

TEST(TextReading, DatasetFilesRefuseTextOptions)
{
    TempDir dir;
    for (const char* flag : {"--classes", "--skip-bad-rows"}) {
        const Result r = cli("convert " + quoted(kExamples + "xor.nld") + " " + quoted(dir.file("x.csv")) + " " + flag
                             + " 2>" + quoted(dir.file("err")));
        EXPECT_EQ(r.status, 2) << flag;
        EXPECT_NE(readAll(dir.file("err")).find(std::string(flag) + " reads CSV text"), std::string::npos) << flag;
    }
}

// A run on text with numeric classes and bad rows: 60 rows, lines 5 and 9
// of the file bad, three classes named 0, 2 and 10.
class RecordedParts : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string text = "a,b,y\n";
        const char* names[] = {"0", "2", "10"};
        for (int i = 0; i < 60; ++i) {
            const int k = i % 3;
            if (i == 3)
                text += "1,,2\n";
            else if (i == 7)
                text += "x,3,10\n";
            else {
                text += std::to_string(k + 0.01 * i) + "," + std::to_string(0.5 - k + 0.02 * i) + "," + names[k] + "\n";
            }
        }
        std::ofstream(dir.file("d.csv")) << text;
        ASSERT_EQ(cli("new 2-4-3 --output softmax --seed 1 --out " + quoted(dir.file("n.crv"))).status, 0);
        const Result r = cli("train " + quoted(dir.file("n.crv")) + " " + quoted(dir.file("d.csv"))
                             + " --classes --skip-bad-rows --validation 20 --test 30 --seed 7 --iterations 3 --quiet"
                             + " --out " + quoted(dir.file("t.crv")) + " --record " + quoted(dir.file("r.json"))
                             + " 2>" + quoted(dir.file("err")));
        ASSERT_EQ(r.status, 0) << readAll(dir.file("err"));
    }

    Result evaluate(const std::string& arguments, const std::string& data = "d.csv")
    {
        return cli("evaluate " + quoted(dir.file("t.crv")) + " " + quoted(dir.file(data)) + " " + arguments + " 2>"
                   + quoted(dir.file("err")));
    }

    // A copy of the record with some of its keys changed.
    std::string editedRecord(const std::string& name, const std::function<void(nlohmann::json&)>& edit)
    {
        nlohmann::json j = nlohmann::json::parse(readAll(dir.file("r.json")));
        edit(j);
        std::ofstream(dir.file(name)) << j.dump();
        return dir.file(name);
    }

    // What evaluate's class lines measure: the mean squared error of the
    // outputs against the targets' classes, as the run measures its parts,
    // and the share of rows predicted right.
    struct TMeasured {
        int Rows = 0;
        double Mse = 0;
        double Accuracy = 0;
    };
    static TMeasured measured(const std::string& out)
    {
        const std::vector<std::string> names = {"0", "2", "10"};
        std::istringstream lines(out);
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, "0,2,10,predicted,target");
        TMeasured m;
        double squares = 0;
        int right = 0;
        while (std::getline(lines, line)) {
            std::vector<std::string> cells;
            std::istringstream fields(line);
            for (std::string cell; std::getline(fields, cell, ',');)
                cells.push_back(cell);
            if (cells.size() != 5) {
                ADD_FAILURE() << line;
                continue;
            }
            for (std::size_t j = 0; j < names.size(); ++j) {
                const double error = (cells[4] == names[j] ? 1.0 : 0.0) - std::stod(cells[j]);
                squares += error * error;
            }
            right += cells[3] == cells[4];
            ++m.Rows;
        }
        m.Mse = squares / (3.0 * m.Rows);
        m.Accuracy = double(right) / m.Rows;
        return m;
    }

    // The part evaluate takes matches what the run measured on it.
    void expectMeasuredAsRecorded(const std::string& network, const std::string& record, const std::string& part)
    {
        SCOPED_TRACE(part);
        const Result r = cli("evaluate " + quoted(network) + " " + quoted(dir.file("d.csv")) + " --part " + part
                             + " --record " + quoted(record) + " 2>" + quoted(dir.file("err")));
        ASSERT_EQ(r.status, 0) << readAll(dir.file("err"));
        const TMeasured m = measured(r.out);
        const nlohmann::json result = nlohmann::json::parse(readAll(record))["result"];
        const double mse = result[part + "Mse"].get<double>();
        // The run trains in batches and measures as it trains: a part of one
        // block, summed in pattern order as here, is the record's error to the
        // last bit.
        EXPECT_EQ(m.Mse, mse);
        EXPECT_DOUBLE_EQ(m.Accuracy, result[part + "Accuracy"].get<double>());
    }

    TempDir dir;
};

TEST_F(RecordedParts, ReplayReadsTheDataAsTheRunDid)
{
    const Result r = cli("replay --quiet " + quoted(dir.file("r.json")) + " " + quoted(dir.file("n.crv")) + " "
                         + quoted(dir.file("d.csv")) + " 2>" + quoted(dir.file("err")));
    EXPECT_EQ(r.status, 0) << r.out << readAll(dir.file("err"));
    EXPECT_NE(readAll(dir.file("err")).find("2 lines left out (5, 9)"), std::string::npos);
}

TEST_F(RecordedParts, EvaluatesEachPartTheRunHeldOut)
{
    for (const std::string part : {"training", "validation", "test"})
        expectMeasuredAsRecorded(dir.file("t.crv"), dir.file("r.json"), part);

    const Result confusion = evaluate("--confusion --part test --record " + quoted(dir.file("r.json")));
    ASSERT_EQ(confusion.status, 0) << readAll(dir.file("err"));
    std::istringstream rows(confusion.out);
    std::string line;
    std::getline(rows, line);
    int counted = 0, right = 0;
    for (int t = 0; std::getline(rows, line); ++t) {
        std::istringstream cells(line.substr(line.find(',') + 1));
        int p = 0;
        for (std::string cell; std::getline(cells, cell, ','); ++p) {
            counted += std::stoi(cell);
            right += p == t ? std::stoi(cell) : 0;
        }
    }
    const Result lines = evaluate("--part test --record " + quoted(dir.file("r.json")));
    EXPECT_EQ(counted, measured(lines.out).Rows);
    const nlohmann::json result = nlohmann::json::parse(readAll(dir.file("r.json")))["result"];
    EXPECT_DOUBLE_EQ(double(right) / counted, result["testAccuracy"].get<double>());
}

TEST_F(RecordedParts, AFoldsTestPartIsItsFold)
{
    const Result r = cli("train " + quoted(dir.file("n.crv")) + " " + quoted(dir.file("d.csv"))
                         + " --classes --skip-bad-rows --validation 20 --fold 2/3 --seed 7 --iterations 5 --quiet"
                         + " --out " + quoted(dir.file("f.crv")) + " --record " + quoted(dir.file("f.json")) + " 2>"
                         + quoted(dir.file("err")));
    ASSERT_EQ(r.status, 0) << readAll(dir.file("err"));
    expectMeasuredAsRecorded(dir.file("f.crv"), dir.file("f.json"), "test");
    const Result test = evaluate("--part test --record " + quoted(dir.file("f.json")));
    const int rows = measured(test.out).Rows;
    EXPECT_TRUE(rows == 19 || rows == 20) << rows << " rows: a third of 58";
}

TEST_F(RecordedParts, ReadsTheDataOnce)
{
    if (shell("command -v strace >/dev/null").status != 0)
        GTEST_SKIP() << "strace is not installed";
    const std::string trace = dir.file("trace");
    // The leak checker of a sanitizer build cannot run under a tracer.
    const Result r = shell("ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -f -e trace=open,openat -o "
                           + quoted(trace) + " '" + CORVALITH_CLI + "' evaluate "
                           + quoted(dir.file("t.crv")) + " " + quoted(dir.file("d.csv")) + " --part test --record "
                           + quoted(dir.file("r.json")) + " 2>" + quoted(dir.file("err")));
    ASSERT_EQ(r.status, 0) << readAll(dir.file("err"));
    std::istringstream lines(readAll(trace));
    int opened = 0;
    for (std::string line; std::getline(lines, line);)
        opened += line.find("d.csv\"") != std::string::npos && line.find("= -1") == std::string::npos;
    EXPECT_EQ(opened, 1) << "the bytes hashed are the bytes read";
}

TEST_F(RecordedParts, WholeNumbersReadAsTargetsSuggestClasses)
{
    const Result r = evaluate("--skip-bad-rows");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(readAll(dir.file("err")).find("3 columns cannot hold the inputs and 3 outputs (the last column holds whole "
                                            "numbers: --classes reads them as the classes)"),
              std::string::npos)
        << readAll(dir.file("err"));
    EXPECT_EQ(evaluate("--classes --outputs 2").status, 2);
}

TEST_F(RecordedParts, RefusesWhatIsNotTheRunsPart)
{
    std::ofstream(dir.file("other.csv")) << readAll(dir.file("d.csv")) << "1,2,0\n";
    struct Case {
        const char* name;
        std::string arguments, data;
        int status;
        std::string message;
    };
    const std::string recorded = " --record " + quoted(dir.file("r.json"));
    const Case cases[] = {
        {"other data", "--part test" + recorded, "other.csv", 3,
         dir.file("other.csv") + " is not the data the run used: its SHA-256 differs from the record's"},
        {"no record", "--part test", "d.csv", 2, "--part requires --record"},
        {"no part", recorded, "d.csv", 2, "--record requires --part"},
        {"no such part", "--part testing" + recorded, "d.csv", 2, "testing not in"},
        {"a part held out as a file",
         "--part validation --record "
             + quoted(editedRecord("own.json", [](nlohmann::json& j) { j["inputs"]["validationFileSha256"] = "ab"; })),
         "d.csv", 3, "The run's validation part was a file of its own (--validation-file): evaluate that file"},
        {"no such part in the run",
         "--part validation --record " + quoted(editedRecord("none.json", [](nlohmann::json& j) {
             j["settings"]["validationPercent"] = 0;
         })),
         "d.csv", 3, "The run held out no validation part (--validation 0)"},
        {"a reading the run did not use",
         "--classes --part test --record "
             + quoted(editedRecord("plain.json", [](nlohmann::json& j) { j["inputs"].erase("datasetTextClasses"); })),
         "d.csv", 2, "The run read its data without --classes"},
        {"other target columns", "--outputs 2 --part test" + recorded, "d.csv", 2,
         "The run read its data with --outputs 1; --record reads the data as the run did: leave --outputs out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = evaluate(c.arguments, c.data);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(readAll(dir.file("err")).find(c.message), std::string::npos) << readAll(dir.file("err"));
    }
}

}  // namespace
