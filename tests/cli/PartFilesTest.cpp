/*
 * Trains a small softmax classifier through the command line with validation and test files of its
 * own, given as text, and checks the run's JSON record, its refusals and its replays. Before each
 * test the fixture writes a 2-6-3 starting network and labelled point clouds: the training set, a
 * set of all three classes, and a set without class 1 in both label and one-hot form. train() runs
 * one short training with extra part options. On success it puts the record's text in out, where
 * recorded() picks single values from it. Refused parts are expected to end with status 3, naming
 * the file and the reason.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "files/Sha256.h"
#include "files/TestFiles.h"
#include "tests/cli/CliRun.h"

// Validation and test files of their own given as text: with class labels,
// some of the classes only, one-hot columns or plain targets.
namespace {

using namespace cli_run;

// Indexed by Point::k; the refusal test expects the classes to be listed in this order, alpha,
// beta, gamma.
const char* const kClasses[] = {"alpha", "beta", "gamma"};

// k is the class index 0 to 2, which picks a label from kClasses or the set column of a one-hot
// row.
struct Point {
    double x, y;
    int k;
};

// Three clouds of points, one class each.
std::vector<Point> clouds(unsigned seed, int count)
{
    // The fixed seed gives the same points on every call, which SetUp relies on when it draws
    // clouds(41, 60) twice, for all.csv and for some.csv.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 0.6);
    const double centres[3][2] = {{0, 0}, {2, 1}, {0, 2.5}};
    std::vector<Point> points;
    for (int p = 0; p < count; ++p) {
        // Classes cycle 0, 1, 2, so 150 points give 50 per class and 60 give 20.
        const int k = p % 3;
        // A braced initialiser evaluates its elements left to right, so x always takes the first
        // draw and y the second, and a seed always gives the same file.
        points.push_back({centres[k][0] + noise(random), centres[k][1] + noise(random), k});
    }
    return points;
}

void writeLabels(const std::string& path, const std::vector<Point>& points)
{
    std::ofstream out(path);
    // The header row, then x, y and the class's name; the untrained network takes its class names
    // from train.csv, written this way.
    out << "x,y,class\n";
    for (const Point& p : points)
        out << p.x << "," << p.y << "," << kClasses[p.k] << "\n";
}

void writeOneHot(const std::string& path, const std::vector<Point>& points)
{
    std::ofstream out(path);
    // No header; the comparisons print as 0 or 1, giving two inputs and three target columns per
    // row.
    for (const Point& p : points)
        out << p.x << "," << p.y << "," << (p.k == 0) << "," << (p.k == 1) << "," << (p.k == 2) << "\n";
}

// The record's value of key as written, "" when it has none.
std::string recorded(const std::string& json, const std::string& key)
{
    // Relies on the record's layout of a quoted key, a colon and one space; the first match wins.
    std::size_t at = json.find("\"" + key + "\": ");
    if (at == std::string::npos)
        return "";
    // Skips the two quotes, the colon and the space: for testMse, 7 + 4 = 11 characters past the
    // match.
    at += key.size() + 4;
    // The value runs to the next comma, newline or closing brace, so a string comes back with its
    // quotes and a null as the text null.
    return json.substr(at, json.find_first_of(",\n}", at) - at);
}

std::string sha256Of(const std::string& path)
{
    std::string hex, error;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value; a
    // failure is logged and the test goes on.
    EXPECT_TRUE(FileSha256Hex(path, hex, error)) << error;
    // Quoted so it compares directly with recorded(), which keeps a string's quotes.
    return "\"" + hex + "\"";
}

class CliPartFiles : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so every test gets its own directory and SetUp's
    // files.
    TempDir dir;

    void SetUp() override
    {
        // The network names no classes: it takes them from the training data.
        ASSERT_EQ(cli("new 2-6-3 --output softmax --seed 2 --out " + quoted(dir.file("start.crv"))).status, 0);
        writeLabels(dir.file("train.csv"), clouds(23, 150));
        // The same 60 points as all.csv without class 1 (beta), 40 rows, so the two files share
        // their alpha and gamma rows.
        std::vector<Point> some;
        for (const Point& p : clouds(41, 60))
            if (p.k != 1)
                some.push_back(p);
        writeLabels(dir.file("all.csv"), clouds(41, 60));
        writeLabels(dir.file("some.csv"), some);
        writeOneHot(dir.file("some-one-hot.csv"), some);
    }

    // A short run with the part files; the status, and the record in out.
    Result train(const std::string& parts, const std::string& record = "run.json")
    {
        // Every run shares the network, training file, 40 iterations and seed 5, so two runs
        // differ only in their parts; 2>&1 puts messages in out for the refusal tests.
        Result r = cli("train " + quoted(dir.file("start.crv")) + " " + quoted(dir.file("train.csv"))
                       + " --iterations 40 --seed 5 --quiet --out " + quoted(dir.file("t.crv")) + " --record "
                       + quoted(dir.file(record)) + " " + parts + " 2>&1");
        // On failure out keeps the command's messages instead.
        if (r.status == 0)
            r.out = readAll(dir.file(record));
        return r;
    }
};

TEST_F(CliPartFiles, ATestFileWithClassLabelsIsMeasuredAndHashed)
{
    const Result r = train("--test-file " + quoted(dir.file("all.csv")));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(recorded(r.out, "testAccuracy"), "null") << r.out;
    EXPECT_NE(recorded(r.out, "testMse"), "null") << r.out;
    // The record holds the test file's hash, quoted, as sha256Of gives it.
    EXPECT_EQ(recorded(r.out, "testFileSha256"), sha256Of(dir.file("all.csv")));
}

// The rows of two classes, labelled, measure as the same rows in the
// network's three one-hot columns.
TEST_F(CliPartFiles, AFileOfSomeClassesIsMatchedToTheNetworksByName)
{
    // Separate record names keep the second run from writing over the first run's record.
    const Result labels = train("--test-file " + quoted(dir.file("some.csv")) + " --validation-file "
                                + quoted(dir.file("some.csv")), "labels.json");
    ASSERT_EQ(labels.status, 0) << labels.out;
    const Result oneHot = train("--test-file " + quoted(dir.file("some-one-hot.csv")) + " --validation-file "
                                + quoted(dir.file("some-one-hot.csv")), "one-hot.json");
    ASSERT_EQ(oneHot.status, 0) << oneHot.out;
    for (const char* key : {"testAccuracy", "testMse", "validationAccuracy", "validationMse", "epochs"}) {
        SCOPED_TRACE(key);
        // Requiring a value rules out two runs agreeing because both recorded null.
        EXPECT_NE(recorded(labels.out, key), "null");
        EXPECT_EQ(recorded(labels.out, key), recorded(oneHot.out, key));
    }
}

TEST_F(CliPartFiles, ALabelTheNetworkDoesNotHaveOrAFileThatDoesNotFitIsRefused)
{
    // delta is not among the training data's classes; wide.csv has three inputs before its label;
    // few.csv has four numbers where the network needs 2 + 3 = 5.
    std::ofstream(dir.file("unknown.csv")) << "x,y,class\n0,0,alpha\n1,1,delta\n";
    std::ofstream(dir.file("wide.csv")) << "1,2,3,alpha\n";
    std::ofstream(dir.file("few.csv")) << "1,2,0,1\n";
    struct Case {
        const char* file;
        const char* says;
    };
    const Case cases[] = {
        {"unknown.csv", "The class 'delta' is not one of the network's classes: alpha, beta, gamma"},
        {"wide.csv", "the data has 3 inputs"},
        {"few.csv", "the text has 4 columns, the network 2 inputs and 3 outputs"},
        {"none.csv", "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A bad file must be refused alike as a test or a validation file.
        for (const char* option : {"--test-file ", "--validation-file "}) {
            const Result r = train(option + quoted(dir.file(c.file)));
            EXPECT_EQ(r.status, 3);
            EXPECT_NE(r.out.find(dir.file(c.file)), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        }
    }
}

// --classes and --skip-bad-rows read the parts as they read the training
// data, and replay reads them alike from the record.
TEST_F(CliPartFiles, PartsFollowTheRunsReadingOfText)
{
    // Classes are written as numbers 0 to 2, taken as classes through --classes; badLine adds a
    // row with an empty field for --skip-bad-rows to drop.
    auto numbered = [](const std::string& path, const std::vector<Point>& points, bool badLine) {
        std::ofstream out(path);
        out << "x,y,class\n";
        for (const Point& p : points)
            out << p.x << "," << p.y << "," << p.k << "\n";
        if (badLine)
            out << "1,,2\n";
    };
    numbered(dir.file("numbers.csv"), clouds(23, 150), false);
    numbered(dir.file("numbers-test.csv"), clouds(41, 60), true);
    const std::string args = quoted(dir.file("start.crv")) + " " + quoted(dir.file("numbers.csv")) + " --test-file "
                             + quoted(dir.file("numbers-test.csv")) + " --validation-file "
                             + quoted(dir.file("numbers-test.csv"));
    const Result r = cli("train " + args + " --classes --skip-bad-rows --iterations 40 --seed 5 --quiet --out "
                         + quoted(dir.file("n.crv")) + " --record " + quoted(dir.file("n.json")) + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(dir.file("numbers-test.csv") + ": 1 line left out (62)"), std::string::npos) << r.out;
    const std::string record = readAll(dir.file("n.json"));
    EXPECT_NE(recorded(record, "testAccuracy"), "null") << record;
    // Replay gets the same arguments without the reading options, so it must take --classes and
    // --skip-bad-rows from the record to rebuild the same network.
    EXPECT_EQ(cli("replay " + quoted(dir.file("n.json")) + " " + args + " --quiet 2>/dev/null").out,
              "Reproduced: the same network, bit for bit\n");
}

// Without class names, labels could only be given outputs in the order they
// sort in, which need not be the order the training data's columns meant.
TEST_F(CliPartFiles, LabelsForANetworkThatNamesNoClassesAreRefused)
{
    // Training on one-hot columns leaves the network with no class names to match labels against.
    writeOneHot(dir.file("one-hot.csv"), clouds(23, 150));
    // A dataset file of the labelled rows, so both the text and the dataset form of labels are
    // checked.
    ASSERT_EQ(cli("convert --outputs 1 " + quoted(dir.file("all.csv")) + " " + quoted(dir.file("all.nld"))).status, 0);
    for (const char* part : {"all.csv", "all.nld"}) {
        SCOPED_TRACE(part);
        const Result r = cli("train " + quoted(dir.file("start.crv")) + " " + quoted(dir.file("one-hot.csv"))
                             + " --iterations 5 --quiet --out " + quoted(dir.file("o.crv")) + " --test-file "
                             + quoted(dir.file(part)) + " 2>&1");
        EXPECT_EQ(r.status, 3);
        EXPECT_NE(r.out.find(dir.file(part) + ": the network names no classes to match its labels to"), std::string::npos)
            << r.out;
    }
}

// A dataset file of some of the classes is evaluated as the same rows in text.
TEST_F(CliPartFiles, EvaluateMatchesADatasetFileOfSomeClassesByName)
{
    // A run with no parts, leaving t.crv trained on train.csv and so naming alpha, beta and gamma.
    ASSERT_EQ(train("").status, 0);
    ASSERT_EQ(cli("convert --outputs 1 " + quoted(dir.file("some.csv")) + " " + quoted(dir.file("some.nld"))).status, 0);
    const Result text = cli("evaluate --confusion " + quoted(dir.file("t.crv")) + " " + quoted(dir.file("some.csv")));
    const Result dataset = cli("evaluate --confusion " + quoted(dir.file("t.crv")) + " " + quoted(dir.file("some.nld"))
                               + " 2>&1");
    ASSERT_EQ(text.status, 0) << text.out;
    EXPECT_EQ(dataset.status, 0) << dataset.out;
    // The dataset run's error output is in its out, so the match also means it printed no
    // messages.
    EXPECT_EQ(dataset.out, text.out);
}

TEST_F(CliPartFiles, RunsWithTextPartsReplayBitForBit)
{
    // Tab-separated inputs a and b in [-1, 1) with target a*b + 0.5*a; a seed per file gives
    // distinct training, validation and test sets.
    auto regression = [](const std::string& path, unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> x(-1, 1);
        std::ofstream out(path);
        for (int p = 0; p < 80; ++p) {
            const double a = x(random), b = x(random);
            out << a << "\t" << b << "\t" << a * b + 0.5 * a << "\n";
        }
    };
    regression(dir.file("reg.csv"), 1);
    regression(dir.file("reg-validation.txt"), 2);
    regression(dir.file("reg-test.tsv"), 3);
    // A network without softmax, so the parts are read as plain targets rather than labels.
    ASSERT_EQ(cli("new 2-5-1 --seed 4 --out " + quoted(dir.file("reg.crv"))).status, 0);
    const std::string parts = " --validation-file " + quoted(dir.file("reg-validation.txt")) + " --test-file "
                              + quoted(dir.file("reg-test.tsv"));
    ASSERT_EQ(cli("train " + quoted(dir.file("reg.crv")) + " " + quoted(dir.file("reg.csv"))
                  + " --iterations 60 --quiet --out " + quoted(dir.file("reg-out.crv")) + " --record "
                  + quoted(dir.file("reg.json")) + parts)
                  .status,
              0);
    const std::string record = readAll(dir.file("reg.json"));
    EXPECT_NE(recorded(record, "testMse"), "null") << record;
    EXPECT_NE(recorded(record, "validationMse"), "null") << record;
    EXPECT_EQ(recorded(record, "validationFileSha256"), sha256Of(dir.file("reg-validation.txt")));
    // The replay gets the same parts and must read them as the run did to rebuild the network
    // exactly.
    EXPECT_EQ(cli("replay " + quoted(dir.file("reg.json")) + " " + quoted(dir.file("reg.crv")) + " "
                  + quoted(dir.file("reg.csv")) + parts + " --quiet")
                  .out,
              "Reproduced: the same network, bit for bit\n");

    // A classifier run with a test file of some classes only; train() writes run.json, which the
    // replay below reads.
    const Result classes = train("--test-file " + quoted(dir.file("some.csv")));
    ASSERT_EQ(classes.status, 0) << classes.out;
    EXPECT_EQ(cli("replay " + quoted(dir.file("run.json")) + " " + quoted(dir.file("start.crv")) + " "
                  + quoted(dir.file("train.csv")) + " --test-file " + quoted(dir.file("some.csv")) + " --quiet")
                  .out,
              "Reproduced: the same network, bit for bit\n");
}

}  // namespace
