/*
 * Tests sweep designs whose "layers" key makes each run's start network with new --from-data on
 * the data, so run names and shapes count the inputs the columns give. The file's cli merges
 * stderr into out so that failures show their messages. writeDesign writes the shared data and a
 * design of five iterations without validation. The tests check each planned start network against
 * the bytes a plain new gives, that a second sweep runs nothing, and that summarize groups by full
 * shape. They also check that paths and column names reach the manifest quoted, and that
 * unbuildable designs are refused before any output folder exists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "files/Sha256.h"
#include "files/TestFiles.h"
#include "tests/cli/CliRun.h"

// Sweeps over hidden layers whose networks take the data's own columns:
// categories, gaps and a column of classes.

namespace {

namespace fs = std::filesystem;

using cli_run::readAll;
using cli_run::Result;

// Every call here merges stderr into out, so a failed check prints the command's message.
Result cli(const std::string& arguments) { return cli_run::cli(arguments + " 2>&1"); }

std::string q(const std::string& path) { return cli_run::quoted(path); }

// The manifest holds one run per line, so its newlines count its runs.
int lineCount(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

std::string sha256(const std::string& text)
{
    // This is the hex digest of the bytes, compared with the record's startNetworkSha256.
    return Sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Three colours (three inputs), a size with gaps (one input, two with its
// indicator) and two classes (two outputs).
const char* const kColours = "colour,size,kind\n"
                             "red,1.5,a\nblue,,b\ngreen,2.5,a\nred,3,b\nblue,1,a\ngreen,NA,b\n"
                             "red,2,a\nblue,4,b\nred,2.2,a\ngreen,3.1,b\nblue,0.5,a\nred,,b\n";

// Writes data.csv and a sweep.json around the given key text, which must be object members without
// a leading comma, and returns the design's path.
std::string writeDesign(const TempDir& dir, const std::string& keys)
{
    std::ofstream(dir.file("data.csv")) << kColours;
    std::ofstream(dir.file("sweep.json"))
        << R"({"data": "data.csv", "algorithms": [{"iterations": 5}], "validation": 0, )" << keys << "}";
    return dir.file("sweep.json");
}

TEST(SweepFromData, EachRunsNetworkIsTheOneNewFromDataMakesAndItsShapeTheFullOne)
{
    TempDir dir;
    // Two layer choices times two missing choices make four runs, one manifest line each.
    const std::string design = writeDesign(dir, R"("layers": ["4", "3-2"], "missing": ["fill", "indicator"])");
    const std::string out = dir.file("out"), data = dir.file("data.csv");
    Result r = cli("sweep " + q(design) + " --out " + q(out));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string manifest = readAll(out + "/runs.txt");
    EXPECT_EQ(lineCount(manifest), 4) << manifest;

    // Fill gives 4 inputs, the three colours and the size; indicator adds one for the size's gaps,
    // making 5. The two outputs are the classes a and b. Only indicator appears in a run's name.
    const struct {
        const char* name;
        const char* shape;
        const char* layers;
        const char* missing;
    } runs[] = {
        {"4-4-2_tanh-softmax_rprop_w1_s1", "4-4-2", "4", "fill"},
        {"5-4-2_indicator_tanh-softmax_rprop_w1_s1", "5-4-2", "4", "indicator"},
        {"4-3-2-2_tanh-softmax_rprop_w1_s1", "4-3-2-2", "3-2", "fill"},
        {"5-3-2-2_indicator_tanh-softmax_rprop_w1_s1", "5-3-2-2", "3-2", "indicator"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        const std::string folder = out + "/runs/" + run.name;
        // The manifest spells out tanh for the hidden layers and softmax for the output, and joins
        // the next step with &&.
        EXPECT_NE(manifest.find(" new --from-data " + q(data) + " --layers " + run.layers + " --missing "
                                + run.missing + " --hidden tanh --output softmax --seed 1 --out "
                                + q(folder + "/start.crv") + " && "),
                  std::string::npos)
            << manifest;
        const nlohmann::json planned = nlohmann::json::parse(readAll(folder + "/run.json"));
        EXPECT_EQ(planned["shape"], run.shape);
        EXPECT_EQ(planned["layers"], run.layers);
        EXPECT_EQ(planned["missing"], run.missing);
        // Planned before any run, and the very bytes the person's own new gives.
        const std::string start = readAll(folder + "/start.crv");
        // The record holds the start network's digest, which is checked against the file's bytes.
        EXPECT_EQ(planned["startNetworkSha256"], sha256(start));
        const std::string own = dir.file(std::string(run.name) + ".crv");
        // A person's own new, given without --hidden or --output, must write the very same bytes
        // as the sweep's start.crv.
        ASSERT_EQ(cli("new --from-data " + q(data) + " --layers " + run.layers + " --missing " + run.missing
                      + " --seed 1 --out " + q(own))
                      .status,
                  0);
        EXPECT_EQ(readAll(own), start);
    }

    // A second sweep over the same folder finds every run done and runs none.
    r = cli("sweep " + q(design) + " --out " + q(out));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("4 runs already done, 0 to run"), std::string::npos) << r.out;

    // The groups carry the full shape, inputs included, so fill runs and indicator runs stay
    // apart.
    r = cli("summarize " + q(out) + " --group-by shape --format json");
    ASSERT_EQ(r.status, 0) << r.out;
    std::set<std::string> shapes;
    for (const nlohmann::json& group : nlohmann::json::parse(r.out))
        shapes.insert(group["shape"].get<std::string>());
    EXPECT_EQ(shapes, (std::set<std::string>{"4-4-2", "5-4-2", "4-3-2-2", "5-3-2-2"}));
}

// The data's path and a column's name reach the lines quoted, whatever they
// hold, and the data is read on them as the sweep read it: a numeric code as
// categories, numbers as class labels, a row without its class left out.
TEST(SweepFromData, HostilePathsAndNamesStayWordsOfTheLineAndTheReadingReachesBothCommands)
{
    TempDir dir;
    // The folder name holds an apostrophe, double quotes and $(...), each of which the shell would
    // act on if it were unquoted.
    const std::string folder = dir.file("it's a \"d\" $(touch PWNED) dir");
    fs::create_directories(folder);
    std::ofstream(folder + "/data.csv") << "colour,-code's $(touch PWNED),size,label\n"
                                           "red,1,1.5,0\nblue,2,,1\ngreen,1,2.5,0\nred,3,3,1\nblue,2,1,\n"
                                           "green,3,,1\nred,1,2,0\nblue,2,4,1\n";
    const nlohmann::json keys = {{"data", folder + "/data.csv"},
                                 {"layers", 3},
                                 {"categoryColumns", {"-code's $(touch PWNED)"}},
                                 {"classes", true},
                                 {"skipBadRows", true},
                                 {"algorithms", {{{"iterations", 5}}}},
                                 {"validation", 0}};
    std::ofstream(dir.file("sweep.json")) << keys.dump();
    // From the test's folder, where an unquoted $(...) would leave its file.
    const std::string sweep = "cd " + q(dir.path().string()) + " && '" + CORVALITH_CLI + "' sweep sweep.json --out out 2>&1";
    Result r = cli_run::shell(sweep);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string manifest = readAll(dir.file("out/runs.txt"));
    EXPECT_EQ(lineCount(manifest), 1) << manifest;
    // The --category-columns= form keeps the leading - from being read as an option, and the
    // apostrophe is written as '\'' inside the single quotes.
    EXPECT_NE(manifest.find(" --layers 3 --classes --skip-bad-rows --missing fill "
                            "--category-columns='-code'\\''s $(touch PWNED)' "),
              std::string::npos)
        << manifest;
    // train gets the same reading options as new, so it skips the same row.
    EXPECT_NE(manifest.find("/data.csv' --classes --skip-bad-rows --algorithm 3 "), std::string::npos) << manifest;
    // Three colours, three codes and the size; two classes.
    EXPECT_TRUE(fs::exists(dir.file("out/runs/7-3-2_tanh-softmax_rprop_w1_s1/network.crv")));
    EXPECT_NE(readAll(dir.file("out/runs/7-3-2_tanh-softmax_rprop_w1_s1/log.txt")).find("1 line left out (6)"),
              std::string::npos);
    r = cli_run::shell(sweep);
    // Rerunning finds the one run already done.
    EXPECT_NE(r.out.find("1 runs already done, 0 to run"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir.file("PWNED")));

    // A newline in the data's path or a column's name would make a run two lines.
    const std::string broken = dir.file("line\ntouch PWNED\n.csv");
    fs::copy_file(folder + "/data.csv", broken);
    for (const auto& [key, value] : {std::pair{"data", nlohmann::json(broken)},
                                     std::pair{"categoryColumns", nlohmann::json{"x\ntouch PWNED"}}}) {
        SCOPED_TRACE(key);
        nlohmann::json bad = keys;
        bad[key] = value;
        std::ofstream(dir.file("bad.json"), std::ios::trunc) << bad.dump();
        // Even --plan-only refuses with status 3, in one line of output that shows the newline as
        // \n, and it makes no folder.
        r = cli("sweep " + q(dir.file("bad.json")) + " --out " + q(dir.file("bad-out")) + " --plan-only");
        EXPECT_EQ(r.status, 3) << r.out;
        EXPECT_EQ(lineCount(r.out), 1) << r.out;
        EXPECT_NE(r.out.find("\\ntouch PWNED"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir.file("bad-out")));
    }
    EXPECT_FALSE(fs::exists(dir.file("PWNED")));
}

TEST(SweepFromData, ADesignWhoseNetworksCannotBeMadeIsRefusedBeforeAnyRunSayingWhy)
{
    // Each design is refused with status 3 and its message: layers and shapes together, missing or
    // categoryColumns without layers, layers that are empty, repeated (4 and 04 count as one) or
    // zero-sized, unknown or repeated missing values, a column name with a comma, a column that is
    // absent or is the target, 3 outputs where the message allows 1 or 2, a classes value that is
    // not a boolean, softmax in a hidden layer, and a row whose class is empty.
    const struct {
        const char* keys;
        const char* message;
    } cases[] = {
        {R"("layers": "4", "shapes": "2-4-1")", "\"layers\" and \"shapes\" cannot go together"},
        {R"("shapes": "3-4-1", "missing": "indicator")", "\"missing\" goes with \"layers\""},
        {R"("shapes": "3-4-1", "categoryColumns": ["size"])", "\"categoryColumns\" goes with \"layers\""},
        {R"("layers": [])", "\"layers\" is an empty list"},
        {R"("layers": ["4", "04"])", "layers \"04\" are named twice"},
        {R"("layers": ["4-0"])", "layers \"4-0\""},
        {R"("layers": "4", "missing": "zero")", "\"missing\" takes fill or indicator, not \"zero\""},
        {R"("layers": "4", "missing": ["fill", "fill"])", "\"missing\" names fill twice"},
        {R"("layers": "4", "categoryColumns": ["colour,size"])", "cannot name a column on new's line"},
        {R"("layers": "4", "categoryColumns": ["weight"])", "--category-columns weight: no such column"},
        {R"("layers": "4", "categoryColumns": ["kind"])", "--category-columns kind: a target column, not an input"},
        {R"("layers": "4", "outputs": 3)", "--outputs must be between 1 and 2"},
        {R"("layers": "4", "classes": "yes")", "\"classes\" must be true or false"},
        {R"("layers": "4", "activations": {"hidden": "softmax"})", "softmax can only be the output layer's activation"},
        {R"("layers": "4", "skipBadRows": false, "data": "gaps.csv")", "the cell is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        TempDir dir;
        std::string keys = c.keys;
        // The gaps case names its own data, so its design is written bare, and its file has a row
        // whose class is empty.
        if (keys.find("\"data\"") != std::string::npos) {
            // A class nobody filled in is no gap: the row is bad.
            std::ofstream(dir.file("gaps.csv")) << "colour,size,kind\nred,1,a\nblue,2,\ngreen,3,b\n";
            std::ofstream(dir.file("sweep.json")) << "{" << keys << "}";
        } else {
            writeDesign(dir, keys);
        }
        const Result r = cli("sweep " + q(dir.file("sweep.json")) + " --out " + q(dir.file("out")));
        EXPECT_EQ(r.status, 3) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        // The refusal comes before the output folder is made.
        EXPECT_FALSE(fs::exists(dir.file("out")));
    }

    // A single target of numbers has no classes for softmax to choose among.
    TempDir dir;
    // The three colours give 3 inputs and the number target gives 1 output, the shape the message
    // names.
    std::ofstream(dir.file("data.csv")) << "colour,y\nred,1.5\nblue,2\ngreen,0.5\n";
    std::ofstream(dir.file("sweep.json")) << R"({"data": "data.csv", "layers": "4", "activations": {"output": "softmax"}})";
    const Result r = cli("sweep " + q(dir.file("sweep.json")) + " --out " + q(dir.file("out")));
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("softmax needs an output for each class, two or more, and shape 3-...-1"), std::string::npos)
        << r.out;
}

}  // namespace
