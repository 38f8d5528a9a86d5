#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/TestFiles.h"
#include "tests/cli/CliRun.h"

namespace {

const std::string kExamples = std::string(CORVALITH_SOURCE_DIR) + "/examples/";

using namespace cli_run;

// Runs corvalith-cli with its error output in what the test reads.
Result cliWithErrors(const std::string& arguments)
{
    return cli(arguments + " 2>&1");
}

std::vector<double> numbersOf(const std::string& line)
{
    std::vector<double> values;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');)
        values.push_back(std::stod(field));
    return values;
}

// Whatever names it, an output that is an input is refused before anything
// is read or written, and the input keeps its bytes.
TEST(CliOutputs, AnOutputThatIsAnInputIsRefusedWithBothNames)
{
    TempDir dir;
    const std::string data = dir.file("mine.csv");
    const std::string net = dir.file("net.crv");
    std::filesystem::copy_file(kExamples + "xor.csv", data);
    std::filesystem::copy_file(kExamples + "xor.crv", net);
    std::filesystem::create_symlink(data, dir.file("link.csv"));
    std::filesystem::create_hard_link(net, dir.file("hard.crv"));
    const std::string train = "train " + quoted(net) + " " + quoted(data) + " --iterations 3 --out ";
    struct Case {
        std::string arguments;
        std::string input;  // the file the output would have replaced
    };
    const Case cases[] = {
        {train + quoted(dir.file("t.crv")) + " --record " + quoted(data), data},
        {train + quoted(dir.file("t.crv")) + " --log " + quoted(dir.file("link.csv")), data},
        {train + quoted(dir.file("hard.crv")), net},
        {train + quoted(dir.file("./net.crv")), net},
        {"evaluate " + quoted(net) + " " + quoted(data) + " --out " + quoted(data), data},
        {"convert " + quoted(data) + " " + quoted(dir.file("link.nld")), data},
        {"summarize " + quoted(data) + " --out " + quoted(data), data},
        {"export-c " + quoted(net) + " " + quoted(dir.file("hard.crv")), net},
        {"export-onnx " + quoted(net) + " " + quoted(net), net},
    };
    // A dataset file named by a link to the text would be written over it.
    std::filesystem::create_symlink(data, dir.file("link.nld"));
    const std::vector<std::uint8_t> dataBefore = readBytes(data), netBefore = readBytes(net);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Result r = cliWithErrors(c.arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.out.find("never replaces an input"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.input), std::string::npos) << r.out;
    }
    EXPECT_EQ(readBytes(data), dataBefore);
    EXPECT_EQ(readBytes(net), netBefore);
    EXPECT_FALSE(std::filesystem::exists(dir.file("t.crv")));
}

// A starting network named as a fold's output would have been replaced by
// fold 1's result before folds 2 and 3 read it.
TEST(CliOutputs, FoldsNeverStartFromAnEarlierFoldsResult)
{
    TempDir dir;
    const std::string start = dir.file("net-fold1.crv");
    std::filesystem::copy_file(kExamples + "sine.crv", start);
    const std::vector<std::uint8_t> before = readBytes(start);
    const Result r = cliWithErrors("train " + quoted(start) + " " + quoted(kExamples + "sine.csv")
                                   + " --folds 3 --iterations 5 --quiet --out " + quoted(dir.file("net.crv")));
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("net-fold1.crv"), std::string::npos) << r.out;
    EXPECT_EQ(readBytes(start), before);
    EXPECT_FALSE(std::filesystem::exists(dir.file("net-fold2.crv")));

    // Named apart, every fold starts from the bytes of the one network.
    ASSERT_EQ(cli("train " + quoted(start) + " " + quoted(kExamples + "sine.csv") + " --folds 3 --iterations 5 --quiet"
                  + " --out " + quoted(dir.file("out.crv")) + " --record " + quoted(dir.file("run.json")))
                  .status,
              0);
    for (int k = 1; k <= 3; ++k) {
        const std::string record = readAll(dir.file("run-fold" + std::to_string(k) + ".json"));
        EXPECT_NE(record.find("\"networkSha256\""), std::string::npos);
        EXPECT_EQ(record.substr(record.find("\"networkSha256\""), 90),
                  readAll(dir.file("run-fold1.json")).substr(readAll(dir.file("run-fold1.json")).find("\"networkSha256\""), 90));
    }
}

// A device takes an output as it comes: nothing to replace, nothing renamed.
TEST(CliOutputs, DevNullTakesAnyOutput)
{
    TempDir dir;
    const Result trained = cliWithErrors("train " + quoted(kExamples + "xor.crv") + " " + quoted(kExamples + "xor.nld")
                                         + " --iterations 3 --quiet --out /dev/null --record "
                                         + quoted(dir.file("run.json")) + " --log /dev/null");
    EXPECT_EQ(trained.status, 0) << trained.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("run.json")));
    EXPECT_EQ(cli("evaluate " + quoted(kExamples + "xor.crv") + " " + quoted(kExamples + "xor.nld") + " --out /dev/null")
                  .status,
              0);
    // A pipe, as a shell's >(...) gives, takes the text as it comes.
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    const Result piped = shell("cat " + quoted(dir.file("pipe")) + " > " + quoted(dir.file("piped.csv")) + " & '"
                               + std::string(CORVALITH_CLI) + "' evaluate " + quoted(kExamples + "xor.crv") + " "
                               + quoted(kExamples + "xor.nld") + " --out " + quoted(dir.file("pipe"))
                               + "; status=$?; wait; exit $status");
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(readAll(dir.file("piped.csv")).substr(0, 22), "output1,target1,error1");
    // A device that takes nothing is a failure, not a success.
    EXPECT_EQ(cli("evaluate " + quoted(kExamples + "xor.crv") + " " + quoted(kExamples + "xor.nld")
                  + " --out /dev/full 2>/dev/null")
                  .status,
              1);
}

TEST(CliOutputs, AFoldBeyondAWholeNumberIsNamedAsWritten)
{
    for (const std::string fold : {"99999999999/2", "1/99999999999", "1/2x", "x/2"}) {
        SCOPED_TRACE(fold);
        const Result r = cliWithErrors("train " + quoted(kExamples + "sine.crv") + " " + quoted(kExamples + "sine.csv")
                                       + " --fold " + fold + " --out /dev/null");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.out.find("not " + fold), std::string::npos) << r.out;
    }
}

// Targets that are shares of one (a softmax layer's) are fitted as they are,
// by outputs that add up to one, not by each column's own range.
TEST(CliNumbers, SoftTargetsThroughSoftmaxAreFittedAsShares)
{
    TempDir dir;
    std::ofstream(dir.file("soft.csv")) << "1,0,0.2,0.3,0.5\n0,1,0.6,0.3,0.1\n";
    ASSERT_EQ(cli("new 2-3 --output softmax --seed 4 --out " + quoted(dir.file("start.crv"))).status, 0);
    const Result trained = cliWithErrors("train " + quoted(dir.file("start.crv")) + " " + quoted(dir.file("soft.csv"))
                                         + " --outputs 3 --algorithm 5 --iterations 500 --weight-decay 0 --quiet --out "
                                         + quoted(dir.file("net.crv")));
    ASSERT_EQ(trained.status, 0) << trained.out;
    std::ofstream(dir.file("in.csv")) << "1,0\n0,1\n";
    const Result r = cli("evaluate " + quoted(dir.file("net.crv")) + " " + quoted(dir.file("in.csv")));
    ASSERT_EQ(r.status, 0);
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);  // the classes' names
    const std::vector<std::vector<double>> targets = {{0.2, 0.3, 0.5}, {0.6, 0.3, 0.1}};
    for (const auto& expected : targets) {
        ASSERT_TRUE(std::getline(lines, line));
        const std::vector<double> outputs = numbersOf(line.substr(0, line.rfind(',')));
        ASSERT_EQ(outputs.size(), 3u) << line;
        EXPECT_NEAR(outputs[0] + outputs[1] + outputs[2], 1.0, 1e-12) << line;
        for (std::size_t j = 0; j < 3; ++j)
            EXPECT_NEAR(outputs[j], expected[j], 0.01) << line;
    }
}

// A pattern the network cannot answer is a wrong answer in a column of its
// own, not a pattern left out or a failed command.
TEST(CliNumbers, AnUnansweredPatternIsWrongInTheConfusionMatrix)
{
    TempDir dir;
    ASSERT_EQ(cli("new 1-2 --output softmax --seed 1 --weight-range 1 1 --out " + quoted(dir.file("net.crv"))).status, 0);
    std::ofstream(dir.file("data.csv")) << "0,a\n1,b\n1e300,b\n";
    const Result r = cliWithErrors("evaluate " + quoted(dir.file("net.crv")) + " " + quoted(dir.file("data.csv"))
                                   + " --confusion");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(",no answer\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(r.out.find("\n2,") + 1), "2,1,0,1\n") << r.out;
}

// Data of inputs alone, for a network of one input or when --outputs says so.
TEST(CliNumbers, EvaluateTakesInputsAloneForOneInputAndForOutputsZero)
{
    TempDir dir;
    std::ofstream(dir.file("x.csv")) << "0.5\n1\n";
    Result r = cliWithErrors("evaluate " + quoted(kExamples + "sine.crv") + " " + quoted(dir.file("x.csv")));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "output1");
    std::ofstream(dir.file("xy.csv")) << "1,0\n0,1\n";
    r = cliWithErrors("evaluate " + quoted(kExamples + "xor.crv") + " " + quoted(dir.file("xy.csv")) + " --outputs 0");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "output1");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);
}

}  // namespace

namespace {

// The window takes an iteration limit of 0 as one epoch; the command line
// asks for at least one, but replays the window's record of such a run.
TEST(CliNumbers, ARecordOfZeroIterationsReplaysAsOneEpoch)
{
    TempDir dir;
    const std::string net = quoted(kExamples + "sine.crv"), data = quoted(kExamples + "sine.nld");
    ASSERT_EQ(cli("train " + net + " " + data + " --iterations 1 --validation 0 --acceptable-error 0 --quiet --out "
                  + quoted(dir.file("t.crv")) + " --record " + quoted(dir.file("run.json")))
                  .status,
              0);
    std::string record = readAll(dir.file("run.json"));
    const std::size_t at = record.find("\"iterations\": 1");
    ASSERT_NE(at, std::string::npos);
    record.replace(at, 15, "\"iterations\": 0");
    std::ofstream(dir.file("window.json"), std::ios::binary) << record;
    const Result r = cliWithErrors("replay " + quoted(dir.file("window.json")) + " " + net + " " + data + " --quiet");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Reproduced"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// A replay names which of the run's files is wrong or missing.
TEST(CliNumbers, ReplayNamesTheFileThatIsNotTheRunsOwn)
{
    TempDir dir;
    const std::string net = quoted(kExamples + "sine.crv"), data = quoted(kExamples + "sine.nld");
    ASSERT_EQ(cli("train " + net + " " + data + " --iterations 2 --quiet --out /dev/null --test-file " + data
                  + " --record " + quoted(dir.file("run.json")))
                  .status,
              0);
    const std::string replay = "replay " + quoted(dir.file("run.json")) + " ";
    const std::pair<std::string, std::string> cases[] = {
        {net + " " + data, "The run had a test file of its own: name it with --test-file"},
        {net + " " + data + " --test-file " + net, kExamples + "sine.crv is not the test file the run used"},
        {net + " " + data + " --test-file " + data + " --validation-file " + data,
         kExamples + "sine.nld: the run had no validation file of its own; leave --validation-file out"},
        {data + " " + data + " --test-file " + data, kExamples + "sine.nld is not the starting network the run used"},
    };
    for (const auto& [arguments, message] : cases) {
        const Result r = cliWithErrors(replay + arguments + " --quiet");
        EXPECT_EQ(r.status, 3) << arguments;
        EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
    }
}

}  // namespace
