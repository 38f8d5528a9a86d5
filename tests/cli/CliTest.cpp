#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "engine/Network.h"
#include "engine/NetworkShape.h"
#include "files/DatasetFile.h"
#include "files/NetFile.h"
#include "files/OnnxExport.h"
#include "files/TestFiles.h"
#include "tests/cli/CliRun.h"

namespace {

const std::string kExamples = std::string(CORVALITH_SOURCE_DIR) + "/examples/";

using namespace cli_run;

TEST(Cli, EvaluatesInTheUsersUnitsWithTargetsAndErrors)
{
    Result r = cli("evaluate " + quoted(kExamples + "xor.crv") + " " + quoted(kExamples + "xor.nld"));
    ASSERT_EQ(r.status, 0);
    std::istringstream lines(r.out);
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header, "output1,target1,error1");
    const double expected[] = {0, 1, 1, 0};
    for (double target : expected) {
        double output = 0, t = 0, error = 0;
        char comma = 0;
        ASSERT_TRUE(lines >> output >> comma >> t >> comma >> error);
        EXPECT_NEAR(output, target, 1e-3);
        EXPECT_EQ(t, target);
        EXPECT_DOUBLE_EQ(error, t - output);
    }

    // Inputs alone give the outputs alone.
    TempDir dir;
    std::ofstream(dir.file("in.csv")) << "a,b\n1,0\n";
    r = cli("evaluate " + quoted(kExamples + "xor.crv") + " " + quoted(dir.file("in.csv")));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "output1");
}

// Scripts tell failures apart by the exit status; a failed command leaves no
// half-written file.
TEST(Cli, ExitStatusSaysWhatWentWrong)
{
    TempDir dir;
    std::ofstream(dir.file("nan.csv")) << "nan,0,1\n";  // in the last column nan would be a class label
    std::ofstream(dir.file("wide.csv")) << "1,0,1,1\n";
    std::ofstream(dir.file("huge.csv")) << "1e308,0,1\n";
    // A network of inputs alone, which has nothing to train.
    std::string error;
    ASSERT_TRUE(WriteNetFile(TNeuroNet(2), dir.file("empty.crv"), error)) << error;
    struct Case {
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        {"", 2},
        {"evaluate", 2},
        {"train --no-such-option", 2},
        {"evaluate " + quoted(dir.file("none.crv")) + " " + quoted(kExamples + "xor.nld"), 3},
        {"evaluate " + quoted(kExamples + "xor.nld") + " " + quoted(kExamples + "xor.nld"), 3},
        {"evaluate " + quoted(kExamples + "xor.crv") + " " + quoted(dir.file("nan.csv")), 3},
        {"evaluate " + quoted(kExamples + "xor.crv") + " " + quoted(dir.file("wide.csv")), 3},
        {"evaluate " + quoted(kExamples + "xor.crv") + " " + quoted(dir.file("huge.csv")), 4},
        {"evaluate " + quoted(kExamples + "xor.crv") + " " + quoted(kExamples + "sine.nld"), 3},
        {"convert " + quoted(kExamples + "xor.csv") + " " + quoted(dir.file("x.csv")), 2},
        {"train " + quoted(kExamples + "sine.crv") + " " + quoted(kExamples + "xor.csv") + " --out " + quoted(dir.file("t.crv")), 3},
        {"train " + quoted(dir.file("empty.crv")) + " " + quoted(dir.file("wide.csv")) + " --outputs 2 --out "
             + quoted(dir.file("t.crv")), 3},
        {"train " + quoted(kExamples + "xor.crv") + " " + quoted(kExamples + "xor.nld") + " --out "
             + quoted(dir.file("no/such/folder/t.crv")), 1},
        {"--help", 0},
        {"evaluate --help", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli(c.arguments + " 2>/dev/null").status, c.status) << c.arguments;

    // A dataset of the wrong shape says both shapes.
    EXPECT_NE(cli("train " + quoted(kExamples + "xor.crv") + " " + quoted(kExamples + "sine.nld") + " --out "
                  + quoted(dir.file("t.crv")) + " 2>&1")
                  .out.find("(the data has 1 input and 1 output, the network 2 inputs and 1 output)"),
              std::string::npos);

    // A bad input writes nothing where the output was asked for.
    cli("evaluate " + quoted(kExamples + "xor.crv") + " " + quoted(dir.file("nan.csv")) + " --out "
        + quoted(dir.file("out.csv")) + " 2>/dev/null");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.csv")));
}

TEST(Cli, ConvertsTextToADatasetFileAndBackAndExportsC)
{
    TempDir dir;
    ASSERT_EQ(cli("convert " + quoted(kExamples + "adder-2bit.csv") + " " + quoted(dir.file("a.nld")) + " --outputs 3")
                  .status,
              0);
    EXPECT_EQ(readAll(dir.file("a.nld")), readAll(kExamples + "adder-2bit.nld"));
    ASSERT_EQ(cli("convert " + quoted(kExamples + "adder-2bit.nld") + " " + quoted(dir.file("a.csv"))).status, 0);
    EXPECT_EQ(readAll(dir.file("a.csv")), readAll(kExamples + "adder-2bit.csv"));

    ASSERT_EQ(cli("export-c " + quoted(kExamples + "xor.crv") + " " + quoted(dir.file("xor.h"))).status, 0);
    EXPECT_EQ(readAll(dir.file("xor.h")), readAll(CORVALITH_XOR_HEADER));
}

// A run on the command line writes its record; the replay of the record on
// the same files gives the same network, and refuses a dataset with one
// byte changed by its hash.
TEST(Cli, ARecordedRunReplaysBitForBitAndRefusesChangedData)
{
    TempDir dir;
    std::filesystem::copy_file(kExamples + "xor.nld", dir.file("xor.nld"));
    const std::string net = quoted(kExamples + "xor.crv"), data = quoted(dir.file("xor.nld"));
    Result r = cli("train " + net + " " + data + " --algorithm 3 --iterations 150 --acceptable-error 0 --validation 25"
                   " --seed 3 --quiet --out " + quoted(dir.file("out.crv")) + " --record " + quoted(dir.file("run.json"))
                   + " --log " + quoted(dir.file("log.csv")));
    ASSERT_EQ(r.status, 0);
    const std::string record = readAll(dir.file("run.json"));
    EXPECT_NE(record.find("\"algorithmName\": \"Resilient Back Propagation\""), std::string::npos);
    EXPECT_NE(record.find("\"splitSeed\": 3"), std::string::npos);
    EXPECT_NE(record.find("\"networkShape\": \"2-"), std::string::npos) << "the shape beside the network's hash";
    const std::string log = readAll(dir.file("log.csv"));
    // The example already answers XOR: no epoch beats the network it started
    // with on the held-back quarter, so the validation stop keeps that one.
    EXPECT_NE(record.find("Validation stop: the network of epoch 0 is kept"), std::string::npos);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 51) << "a header and one line per epoch";

    r = cli("replay " + quoted(dir.file("run.json")) + " " + net + " " + data + " --quiet");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Reproduced: the same network, bit for bit\n");

    std::string bytes = readAll(dir.file("xor.nld"));
    bytes[bytes.size() - 1] ^= 1;
    std::ofstream(dir.file("xor.nld"), std::ios::binary | std::ios::trunc) << bytes;
    r = cli("replay " + quoted(dir.file("run.json")) + " " + net + " " + data + " --quiet 2>&1");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find("SHA-256"), std::string::npos) << r.out;
}

// Settings that are not numbers, or out of any sensible range, are refused
// before the run, naming the option; a record holding such settings, or
// anything a careful reader would not take, is refused by replay with the
// same words and exit 3.
TEST(Cli, SettingsAndRecordsOutOfRangeAreRefused)
{
    TempDir dir;
    const std::string net = quoted(kExamples + "xor.crv"), data = quoted(kExamples + "xor.nld");
    const std::string train = "train " + net + " " + data + " --quiet --out " + quoted(dir.file("t.crv")) + " ";
    const std::pair<const char*, const char*> options[] = {
        {"--speed nan", "--speed must be"},          {"--speed 1e300", "--speed must be"},
        {"--momentum nan", "--momentum must be"},    {"--acceptable-error nan", "--acceptable-error must be"},
        {"--damping inf", "--damping must be"},      {"--iterations 0", "--iterations must be"},
        {"--iterations -1", "--iterations must be"}, {"--rprop-min-step 100", "--rprop-min-step must be"},
    };
    for (const auto& [option, message] : options) {
        const Result r = cli(train + option + " 2>&1");
        EXPECT_EQ(r.status, 2) << option;
        EXPECT_NE(r.out.find(message), std::string::npos) << option << ": " << r.out;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("t.crv")));

    ASSERT_EQ(cli(train + "--algorithm 3 --iterations 5 --record " + quoted(dir.file("run.json"))).status, 0);
    const std::string good = readAll(dir.file("run.json"));
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const std::pair<std::string, const char*> records[] = {
        {replaced("\"algorithm\": 3", "\"algorithm\": 6"), "\"algorithm\" is none of 1 to 5"},
        {replaced("\"algorithm\": 3", "\"algorithm\": 3.7"), "\"algorithm\" is not a whole number"},
        {replaced("\"iterations\": 5", "\"iterations\": 4294967346"), "\"iterations\" is not a whole number"},
        {replaced("\"buffer\": 250", "\"buffer\": -1"), "--buffer must be"},
        {replaced("\"splitSeed\": 1", "\"splitSeed\": 4294967297"), "\"splitSeed\" is not a whole number"},
        {replaced("\"speed\": 0.01", "\"speed\": null"), "\"speed\" is not a number"},
        {replaced("\"speed\": 0.01", "\"speed\": 1e300"), "--speed must be"},
        {replaced("\"buffer\": 250", "\"buffer\": 250, \"buffer\": 1"), "\"buffer\" appears twice"},
        // Refused before the first epoch: bad input, not an unstable run.
        {replaced("\"validationPercent\": 0.0", "\"validationPercent\": 100.0"), "The validation part must be"},
        {replaced("\"epochMaxErrors\": [", "\"epochMaxErrors\": {\"a\": 1}, \"x\": ["), "\"epochMaxErrors\" is not a list"},
        // A run of arithmetic this version no longer has is refused, not replayed wrongly.
        {replaced("\"arithmetic\": \"double precision", "\"arithmetic\": \"extended precision, pattern by pattern\", \"x\": \""),
         "Replay it with version"},
    };
    for (const auto& [text, message] : records) {
        std::ofstream(dir.file("bad.json"), std::ios::binary | std::ios::trunc) << text;
        const Result r = cli("replay " + quoted(dir.file("bad.json")) + " " + net + " " + data + " --quiet 2>&1");
        EXPECT_EQ(r.status, 3) << message;
        EXPECT_NE(r.out.find(message), std::string::npos) << message << ": " << r.out;
    }
    // Anything but a regular file is refused at once, without reading it.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    for (const std::string& record : {std::string("/dev/zero"), dir.file("fifo"), dir.path().string()})
        EXPECT_EQ(cli("replay " + quoted(record) + " " + net + " " + data + " --quiet 2>/dev/null").status, 3) << record;
}

// A train whose outputs cannot all be written fails before the run and
// replaces nothing; two outputs may not name one file; "-" is the standard
// output for every output.
TEST(Cli, ATrainThatCannotWriteAnOutputReplacesNothing)
{
    TempDir dir;
    const std::string train = "train " + quoted(kExamples + "xor.crv") + " " + quoted(kExamples + "xor.nld")
                              + " --algorithm 3 --iterations 20 --acceptable-error 0 --quiet";
    std::ofstream(dir.file("keep.crv")) << "what was there";
    const std::pair<std::string, int> cases[] = {
        {" --out " + quoted(dir.file("keep.crv")) + " --record /dev/full", 1},
        {" --out " + quoted(dir.file("keep.crv")) + " --log " + quoted(dir.file("none/log.csv")), 1},
        {" --out " + quoted(dir.file("keep.crv")) + " --record " + quoted(dir.file("keep.crv")), 2},
        {" --out " + quoted(dir.file("keep.crv")) + " --record " + quoted(dir.file("./keep.crv")), 2},
        {" --out - --log -", 2},
    };
    for (const auto& [arguments, status] : cases) {
        EXPECT_EQ(cli(train + arguments + " 2>/dev/null").status, status) << arguments;
        EXPECT_EQ(readAll(dir.file("keep.crv")), "what was there") << arguments;
    }

    ASSERT_EQ(cli(train + " --out " + quoted(dir.file("a.crv"))).status, 0);
    const Result piped = cli(train + " --out -");
    ASSERT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, readAll(dir.file("a.crv")));
    EXPECT_FALSE(std::filesystem::exists("-"));
}

// A system that gives fewer threads than asked for (here a limit on the
// address space, which their stacks exhaust) gives a run on those it gave,
// said once, never a hang. The sanitizers' own reservations do not fit in
// such a limit.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(Cli, ThreadsTheSystemRefusesAreDoneWithout)
{
    TempDir dir;
    const std::string command = "ulimit -v 1000000; timeout 60 '" + std::string(CORVALITH_CLI) + "' train "
                                + quoted(kExamples + "xor.crv") + " " + quoted(kExamples + "xor.nld")
                                + " --algorithm 3 --iterations 5 --quiet --threads 256 --out " + quoted(dir.file("t.crv"))
                                + " 2>&1";
    const Result limited = shell(command);
    EXPECT_EQ(limited.status, 0) << limited.out;
    EXPECT_NE(limited.out.find("threads asked for"), std::string::npos) << limited.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("t.crv")));
}
#endif

// new makes the network a shape names, its starting weights fixed by a seed.
TEST(Cli, NewMakesTheNetworkOfAShapeAndASeed)
{
    TempDir dir;
    const std::string make = "new 4-6-2 --hidden logistic --output tanh --out ";
    ASSERT_EQ(cli(make + quoted(dir.file("a.crv")) + " --seed 3").status, 0);
    ASSERT_EQ(cli(make + quoted(dir.file("b.crv")) + " --seed 3").status, 0);
    ASSERT_EQ(cli(make + quoted(dir.file("c.crv")) + " --seed 4").status, 0);
    EXPECT_EQ(readAll(dir.file("a.crv")), readAll(dir.file("b.crv")));
    EXPECT_NE(readAll(dir.file("a.crv")), readAll(dir.file("c.crv")));

    std::unique_ptr<TNeuroNet> net;
    ASSERT_TRUE(ReadNetFile(dir.file("a.crv"), net));
    ASSERT_EQ(net->InputCount(), 4);
    ASSERT_EQ(net->LayerCount(), 2);
    EXPECT_EQ(net->Layer(1).NeuronCount(), 6);
    EXPECT_EQ(net->Layer(2).NeuronCount(), 2);
    EXPECT_EQ(ActivationOf(net->Layer(1).Params), TActivation::Logistic);
    EXPECT_EQ(ActivationOf(net->Layer(2).Params), TActivation::Tanh);
    for (int k = 1; k <= 2; ++k) {
        for (double w : net->Layer(k).Weights) {
            EXPECT_GE(w, -1);
            EXPECT_LE(w, 1);
        }
        EXPECT_EQ(net->Layer(k).Bias, std::vector<double>(std::size_t(net->Layer(k).NeuronCount()), 0.0))
            << "biases start at zero, as in the add-layer dialog";
    }
    ASSERT_EQ(cli("new 2-3-1 --bias-range 5 6 --seed 1 --out " + quoted(dir.file("d.crv"))).status, 0);
    ASSERT_TRUE(ReadNetFile(dir.file("d.crv"), net));
    EXPECT_GE(net->Layer(1).Bias[0], 5);

    for (const char* wrong : {"3", "3-x-1", "0-2-1", "3-2000-1", "3-8-1 --hidden soft", "3-8-1 --weight-range 1 -1"})
        EXPECT_EQ(cli(std::string("new ") + wrong + " --out " + quoted(dir.file("e.crv")) + " 2>/dev/null").status, 2)
            << wrong;
    EXPECT_FALSE(std::filesystem::exists(dir.file("e.crv")));
}

// Without --weight-range each layer draws from its own range, scaled to its
// fans, and records it; with one, every layer draws from that range.
TEST(Cli, NewScalesEachLayersStartingWeightsUnlessGivenARange)
{
    TempDir dir;
    struct Case {
        const char* options;
        double limits[2];  // of the two layers' recorded ranges
    };
    const Case cases[] = {
        {"", {std::sqrt(6.0 / 300), std::sqrt(6.0 / 43)}},
        {"--weight-range -1 1", {1, 1}},
        {"--weight-range -0.25 0.25", {0.25, 0.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string file = dir.file("n.crv");
        ASSERT_EQ(cli(std::string("new 300-40-3 --hidden relu --output softmax --seed 2 ") + c.options + " --out "
                      + quoted(file)).status, 0);
        std::unique_ptr<TNeuroNet> net;
        ASSERT_TRUE(ReadNetFile(file, net));
        for (int k = 1; k <= 2; ++k) {
            const TLayer& layer = net->Layer(k);
            EXPECT_EQ(layer.Params.WeightFrom, -c.limits[k - 1]);
            EXPECT_EQ(layer.Params.WeightTo, c.limits[k - 1]);
            double largest = 0;
            for (double w : layer.Weights)
                largest = std::max(largest, std::fabs(w));
            EXPECT_LE(largest, c.limits[k - 1]);
            EXPECT_GT(largest, 0.9 * c.limits[k - 1]);
        }
    }
    EXPECT_NE(cli("new --help").out.find("+-sqrt(6 / (fan-in + fan-out)), or +-sqrt(6 / fan-in) for relu"),
              std::string::npos);
}

TEST(Cli, NewKeepsTheInputScalingItIsGiven)
{
    TempDir dir;
    const std::string file = dir.file("n.crv");
    struct Case {
        const char* options;
        bool standardized;
    };
    const Case cases[] = {{"--input-scaling standard", true},
                          {"--input-scaling range", false},
                          {"", kDefaultInputScaling == TInputScaling::Standard}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        ASSERT_EQ(cli(std::string("new 2-3-1 --seed 1 ") + c.options + " --out " + quoted(file)).status, 0);
        std::unique_ptr<TNeuroNet> net;
        ASSERT_TRUE(ReadNetFile(file, net));
        EXPECT_EQ(net->StandardizedInputs, c.standardized);
    }
    const Result wrong = cli("new 2-3-1 --input-scaling minmax --out " + quoted(dir.file("e.crv")) + " 2>&1");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.out.find("--input-scaling minmax: the scalings are standard and range"), std::string::npos)
        << wrong.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("e.crv")));
}

// A network that standardises its inputs, trained and then evaluated, takes
// each input x as (x - mean) / sd of the rows it trained on.
TEST(Cli, AStandardizedNetworkEvaluatesEachInputAsItsDistanceFromTheMeanInDeviations)
{
    TempDir dir;
    const std::vector<std::vector<double>> rows = {{1, 10, 3}, {2, 10.5, 5}, {4, 12, 2}, {7, 11, -9}, {3, 9, 0}};
    std::ofstream data(dir.file("d.csv"));
    for (const auto& row : rows)
        data << row[0] << "," << row[1] << "," << row[2] << "\n";
    data.close();
    ASSERT_EQ(cli("new 2-4-1 --seed 5 --input-scaling standard --out " + quoted(dir.file("n.crv"))).status, 0);
    ASSERT_EQ(cli("train " + quoted(dir.file("n.crv")) + " " + quoted(dir.file("d.csv"))
                  + " --validation 0 --test 0 --iterations 5 --quiet --out " + quoted(dir.file("t.crv")))
                  .status,
              0);
    const Result evaluated = cli("evaluate " + quoted(dir.file("t.crv")) + " " + quoted(dir.file("d.csv")));
    ASSERT_EQ(evaluated.status, 0);
    std::istringstream lines(evaluated.out);
    std::string line;
    std::getline(lines, line);

    std::unique_ptr<TNeuroNet> net;
    ASSERT_TRUE(ReadNetFile(dir.file("t.crv"), net));
    EXPECT_TRUE(net->StandardizedInputs);
    long double mean[2] = {}, sd[2] = {};
    for (int i = 0; i < 2; ++i) {
        for (const auto& row : rows)
            mean[i] += row[std::size_t(i)] / 5.0L;
        for (const auto& row : rows)
            sd[i] += (row[std::size_t(i)] - mean[i]) * (row[std::size_t(i)] - mean[i]) / 5.0L;
        sd[i] = std::sqrt(sd[i]);
        EXPECT_DOUBLE_EQ(net->InputRanges[std::size_t(i)].Min, double(mean[i] - sd[i]));
        EXPECT_DOUBLE_EQ(net->InputRanges[std::size_t(i)].Max, double(mean[i] + sd[i]));
    }
    auto byHand = net->Clone();
    byHand->InputRanges.assign(2, TRange{});
    for (const auto& row : rows) {
        const double z[2] = {double((row[0] - mean[0]) / sd[0]), double((row[1] - mean[1]) / sd[1])};
        byHand->SetInputs(2, z);
        ASSERT_TRUE(byHand->Evaluate());
        ASSERT_TRUE(std::getline(lines, line));
        const double output = std::stod(line.substr(0, line.find(',')));
        EXPECT_NEAR(output, byHand->Outputs[0], 1e-12 * std::max(1.0, std::fabs(output))) << line;
    }
}

TEST(Cli, TrainingFromTextGivesTheNetworkOfTheSameDatasetFile)
{
    TempDir dir;
    const std::string common = " --algorithm 2 --speed 0.1 --momentum 0.5 --iterations 300 --quiet";
    ASSERT_EQ(cli("train " + quoted(kExamples + "xor.crv") + " " + quoted(kExamples + "xor.csv") + common + " --out "
                  + quoted(dir.file("a.crv")))
                  .status,
              0);
    ASSERT_EQ(cli("train " + quoted(kExamples + "xor.crv") + " " + quoted(kExamples + "xor.nld") + common + " --out "
                  + quoted(dir.file("b.crv")))
                  .status,
              0);
    EXPECT_EQ(readAll(dir.file("a.crv")), readAll(dir.file("b.crv")));
    EXPECT_NE(readAll(dir.file("a.crv")), readAll(kExamples + "xor.crv"));
}

// Any number of threads trains the same network, and a run recorded on one
// count replays on another. A thousand patterns spread the epochs of the
// 4-8-6-3 example; the log and the record hold one error per epoch.
TEST(Cli, EveryThreadCountTrainsTheSameNetwork)
{
    TempDir dir;
    {
        std::mt19937_64 generator(11);
        std::uniform_real_distribution<double> value(-1, 1);
        std::ofstream csv(dir.file("wide.csv"));
        for (int row = 0; row < 1000; ++row)
            for (int column = 0; column < 7; ++column)
                csv << value(generator) << (column < 6 ? "," : "\n");
    }
    const std::string net = quoted(kExamples + "wide-4-8-6-3.crv"), data = quoted(dir.file("wide.csv"));
    for (const char* algorithm : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(std::string("algorithm ") + algorithm);
        for (const char* threads : {"1", "3"})
            ASSERT_EQ(cli("train " + net + " " + data + " --algorithm " + algorithm + " --iterations 10"
                          " --acceptable-error 0 --validation 20 --test 10 --validation-failures 20 --quiet --threads " + threads + " --out "
                          + quoted(dir.file(std::string("t") + threads + ".crv")) + " --record "
                          + quoted(dir.file(std::string("run") + threads + ".json")) + " --log "
                          + quoted(dir.file("log.csv")))
                          .status,
                      0);
        EXPECT_EQ(readAll(dir.file("t1.crv")), readAll(dir.file("t3.crv")));
        const std::string log = readAll(dir.file("log.csv"));
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 11) << "a header and one line per epoch";
        for (const char* replayOn : {"1", "2", "3"})
            for (const char* record : {"run1.json", "run3.json"})
                EXPECT_EQ(cli("replay " + quoted(dir.file(record)) + " " + net + " " + data + " --threads " + replayOn
                              + " --quiet")
                              .out,
                          "Reproduced: the same network, bit for bit\n")
                    << record << " on " << replayOn << " threads";
    }
}

}  // namespace

namespace {

// A person's regression data: 300 rows of a smooth function with noise.
void writeRegression(const std::string& path)
{
    std::mt19937 random(19);
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::normal_distribution<double> noise(0, 0.05);
    std::ofstream out(path);
    out << "x1,x2,y\n";
    for (int p = 0; p < 300; ++p) {
        const double a = uniform(random), b = uniform(random);
        out << a << "," << b << "," << std::sin(2 * a) + a * b + noise(random) << "\n";
    }
}

// With no settings a run trains L-BFGS on a decayed error over every pattern,
// at most 200 epochs, and ends by itself; each setting said keeps its word.
TEST(Cli, ARunWithoutSettingsTrainsLbfgsWithDecayOnEveryPattern)
{
    TempDir dir;
    writeRegression(dir.file("reg.csv"));
    ASSERT_EQ(cli("new 2-8-1 --seed 4 --out " + quoted(dir.file("start.crv"))).status, 0);
    const struct {
        std::string options;
        std::vector<std::string> inRecord;
    } cases[] = {
        {"", {"\"algorithm\": 5", "\"weightDecay\": 2.0", "\"iterations\": 200,", "\"validationPercent\": 0.0"}},
        {"--iterations 50 --weight-decay 0 --validation 10",
         {"\"algorithm\": 5", "\"iterations\": 50,", "\"validationPercent\": 10.0"}},
        {"--algorithm 3", {"\"algorithm\": 3", "\"weightDecay\": 2.0", "\"iterations\": 1000000,"}},
        {"--algorithm 1 --speed 0.00001 --acceptable-error 1000000",
         {"\"algorithm\": 1", "\"iterations\": 1000000,", "\"validationPercent\": 20.0"}},
    };
    for (const auto& c : cases) {
        const Result r = cli("train " + quoted(dir.file("start.crv")) + " " + quoted(dir.file("reg.csv")) + " --out "
                             + quoted(dir.file("t.crv")) + " --record " + quoted(dir.file("run.json")) + " "
                             + c.options + " --quiet");
        ASSERT_EQ(r.status, 0) << c.options << r.out;
        const std::string record = readAll(dir.file("run.json"));
        for (const std::string& text : c.inRecord)
            EXPECT_NE(record.find(text), std::string::npos) << c.options << ": " << text;
        const bool decayed = c.options.find("--algorithm 1") == std::string::npos
                             && c.options.find("decay 0") == std::string::npos;
        EXPECT_EQ(record.find("weightDecay") != std::string::npos, decayed) << c.options;
    }
}

// Resilient steps with no other settings hold a fifth back for validation
// and end by themselves at the validation stop; the summary gives each
// part's error in the data's units and as unexplained variance, and the log
// gives them per epoch under a header.
TEST(Cli, ResilientStepsWithoutSettingsEndByThemselvesAndSayHowGoodTheyAre)
{
    TempDir dir;
    writeRegression(dir.file("reg.csv"));
    ASSERT_EQ(cli("new 2-8-1 --seed 4 --out " + quoted(dir.file("start.crv"))).status, 0);
    const Result r = cli("train " + quoted(dir.file("start.crv")) + " " + quoted(dir.file("reg.csv")) + " --out "
                         + quoted(dir.file("t.crv")) + " --record " + quoted(dir.file("run.json")) + " --log "
                         + quoted(dir.file("log.csv")) + " --algorithm 3 2>/dev/null");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Validation stop"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Mean squared error, validation: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(unexplained variance "), std::string::npos) << r.out;
    const std::string record = readAll(dir.file("run.json"));
    EXPECT_NE(record.find("\"algorithm\": 3"), std::string::npos);
    EXPECT_NE(record.find("\"validationPercent\": 20.0"), std::string::npos);
    EXPECT_NE(record.find("\"validationUnexplainedPercent\": "), std::string::npos);

    std::istringstream log(readAll(dir.file("log.csv")));
    std::string line;
    std::getline(log, line);
    EXPECT_EQ(line, "epoch,training_mse,validation_mse,largest_relative_error");
    std::getline(log, line);
    double training = 0, validation = 0;
    int epoch = 0;
    char comma = 0;
    std::istringstream first(line);
    ASSERT_TRUE(first >> epoch >> comma >> training >> comma >> validation) << line;
    EXPECT_EQ(epoch, 1);
    EXPECT_GT(training, 0);
    EXPECT_GT(validation, 0);

    // The run replays as it was made, its validation part and all.
    EXPECT_EQ(cli("replay " + quoted(dir.file("run.json")) + " " + quoted(dir.file("start.crv")) + " "
                  + quoted(dir.file("reg.csv")) + " --quiet")
                  .out,
              "Reproduced: the same network, bit for bit\n");
}

// Three clouds of points, their classes as one-hot target columns.
void writeClasses(const std::string& path)
{
    std::mt19937 random(23);
    std::normal_distribution<double> noise(0, 0.7);
    const double centres[3][2] = {{0, 0}, {2, 1}, {0, 2.5}};
    std::ofstream out(path);
    for (int p = 0; p < 240; ++p) {
        const int k = p % 3;
        out << centres[k][0] + noise(random) << "," << centres[k][1] + noise(random);
        for (int j = 0; j < 3; ++j)
            out << "," << (j == k ? 1 : 0);
        out << "\n";
    }
}

// A softmax network trains with the defaults and is read as classes: the
// summary and the record give each part's accuracy, evaluate the predicted
// and true class of each pattern, --confusion the table of both.
TEST(Cli, AClassifierSaysHowManyItGetsRightAndWhichClassesItConfuses)
{
    TempDir dir;
    writeClasses(dir.file("classes.csv"));
    ASSERT_EQ(cli("new 2-6-3 --output softmax --seed 2 --out " + quoted(dir.file("start.crv"))).status, 0);
    const Result r = cli("train " + quoted(dir.file("start.crv")) + " " + quoted(dir.file("classes.csv")) + " --out "
                         + quoted(dir.file("t.crv")) + " --record " + quoted(dir.file("run.json")) + " --validation 20");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" Accuracy, training: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" Accuracy, validation: "), std::string::npos) << r.out;
    const std::string record = readAll(dir.file("run.json"));
    EXPECT_NE(record.find("\"trainingAccuracy\": 0."), std::string::npos) << record;
    EXPECT_NE(record.find("\"testAccuracy\": null"), std::string::npos) << record;

    const Result lines = cli("evaluate " + quoted(dir.file("t.crv")) + " " + quoted(dir.file("classes.csv")));
    ASSERT_EQ(lines.status, 0);
    EXPECT_EQ(lines.out.substr(0, lines.out.find('\n')), "1,2,3,predicted,target");
    int right = 0, patterns = 0;
    std::istringstream rows(lines.out.substr(lines.out.find('\n') + 1));
    for (std::string row; std::getline(rows, row); ++patterns)
        right += row.substr(row.size() - 3, 1) == row.substr(row.size() - 1);
    EXPECT_EQ(patterns, 240);
    EXPECT_GT(right, 200);

    const Result table = cli("evaluate --confusion " + quoted(dir.file("t.crv")) + " " + quoted(dir.file("classes.csv")));
    ASSERT_EQ(table.status, 0);
    std::istringstream tableLines(table.out);
    std::string header;
    std::getline(tableLines, header);
    EXPECT_EQ(header, "true\\predicted,1,2,3");
    int total = 0, diagonal = 0;
    for (int t = 0; t < 3; ++t) {
        std::string label;
        ASSERT_TRUE(std::getline(tableLines, label, ','));
        EXPECT_EQ(label, std::to_string(t + 1));
        for (int p = 0; p < 3; ++p) {
            int count = 0;
            char comma = 0;
            ASSERT_TRUE(tableLines >> count);
            if (p < 2)
                tableLines >> comma;
            total += count;
            diagonal += t == p ? count : 0;
        }
        tableLines.ignore(1);
    }
    EXPECT_EQ(total, 240);
    EXPECT_EQ(diagonal, right);

    // One softmax output always answers 1; softmax below the output is refused.
    EXPECT_EQ(cli("new 2-3-1 --output softmax --out " + quoted(dir.file("one.crv")) + " 2>/dev/null").status, 2);
    EXPECT_EQ(cli("new 2-3-3 --hidden softmax --out " + quoted(dir.file("hidden.crv")) + " 2>/dev/null").status, 2);

    // A regression network has no classes to count.
    EXPECT_EQ(cli("evaluate --confusion " + quoted(kExamples + "xor.crv") + " " + quoted(kExamples + "xor.nld")
                  + " 2>/dev/null").status, 2);
}

// A termination (or an interrupt) stops the run after its epoch and every
// output is written, the record saying it was stopped. A background job of a
// script ignores interrupts, so the test terminates it.
TEST(Cli, AnInterruptedRunKeepsItsOutputs)
{
    TempDir dir;
    writeRegression(dir.file("reg.csv"));
    ASSERT_EQ(cli("new 2-30-30-1 --seed 4 --out " + quoted(dir.file("start.crv"))).status, 0);
    // The signal is sent once the program catches it (bit 15 of SigCgt).
    std::ofstream(dir.file("interrupt.sh"))
        << "'" << CORVALITH_CLI << "' train " << quoted(dir.file("start.crv")) << " " << quoted(dir.file("reg.csv"))
        << " --algorithm 3 --validation 0 --acceptable-error 0 --out " << quoted(dir.file("t.crv")) << " --record "
        << quoted(dir.file("run.json")) << " --quiet &\n"
        << "pid=$!\n"
        << "for try in $(seq 200); do\n"
        << "  m=$(awk '/SigCgt/{print $2}' /proc/$pid/status 2>/dev/null)\n"
        << "  [ -n \"$m\" ] && (( (16#$m >> 14) & 1 )) && break\n"
        << "  sleep 0.05\n"
        << "done\n"
        << "kill -TERM $pid\n"
        << "wait $pid\n";
    const std::string command = "bash " + quoted(dir.file("interrupt.sh"));
    const Result r = shell(command);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("t.crv")));
    EXPECT_NE(readAll(dir.file("run.json")).find("\"outcome\": \"Stopped\""), std::string::npos);
}

// The model is the core's, byte for byte; a model that cannot be written and
// a network that cannot be read end in their exit statuses and messages.
TEST(Cli, ExportsTheNetworkAsAnOnnxModel)
{
    TempDir dir;
    ASSERT_EQ(cli("export-onnx " + quoted(kExamples + "xor.crv") + " " + quoted(dir.file("xor.onnx"))).status, 0);
    std::unique_ptr<TNeuroNet> net;
    ASSERT_TRUE(ReadNetFile(kExamples + "xor.crv", net));
    EXPECT_EQ(readAll(dir.file("xor.onnx")), OnnxModelBytes(*net));

    Result r = cli("export-onnx " + quoted(kExamples + "xor.crv") + " " + quoted(dir.file("missing/xor.onnx")) + " 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Cannot create file"), std::string::npos) << r.out;
    r = cli("export-onnx " + quoted(dir.file("none.crv")) + " " + quoted(dir.file("none.onnx")) + " 2>&1");
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.onnx")));
}

}  // namespace

namespace {

// A text column of class labels counts as one column for --outputs; the
// dataset file keeps the classes, and converting back writes the labels.
TEST(Cli, ConvertKeepsTheClassesOfALabelColumn)
{
    TempDir dir;
    const std::string text = "a,b,species\n1,2,virginica\n3,4,setosa\n5,6,\"Iris, versicolor\"\n7,8,setosa\n";
    {
        std::ofstream(dir.file("labels.csv"), std::ios::binary) << text;
    }
    const Result converted = cli("convert " + quoted(dir.file("labels.csv")) + " " + quoted(dir.file("labels.nld"))
                                 + " --outputs 1 2>&1");
    ASSERT_EQ(converted.status, 0) << converted.out;
    TDatasetRows rows;
    std::string error;
    ASSERT_TRUE(ReadDatasetRows(dir.file("labels.nld"), rows, error)) << error;
    EXPECT_EQ(rows.ClassNames, (std::vector<std::string>{"Iris, versicolor", "setosa", "virginica"}));
    EXPECT_EQ(rows.Header.InputCount, 2);
    ASSERT_EQ(rows.Header.OutputCount, 3);
    EXPECT_EQ(std::vector<double>(rows.Targets(2).begin(), rows.Targets(2).end()), (std::vector<double>{1, 0, 0}));

    ASSERT_EQ(cli("convert " + quoted(dir.file("labels.nld")) + " " + quoted(dir.file("back.csv"))).status, 0);
    EXPECT_EQ(readAll(dir.file("back.csv")),
              "x1,x2,class\n1,2,virginica\n3,4,setosa\n5,6,\"Iris, versicolor\"\n7,8,setosa\n");

    const Result twoOutputs = cli("convert " + quoted(dir.file("labels.csv")) + " " + quoted(dir.file("two.nld"))
                                  + " --outputs 2 2>&1");
    EXPECT_EQ(twoOutputs.status, 3) << twoOutputs.out;
    EXPECT_NE(twoOutputs.out.find("Column 3 holds class labels ('Iris, versicolor'): it must be the only output column"),
              std::string::npos)
        << twoOutputs.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("two.nld")));
}

// Without --outputs a last column of labels is the network's outputs, one per
// class: training on the text and on its dataset file gives the same network.
TEST(Cli, TrainingOnLabelledTextIsTrainingOnItsDatasetFile)
{
    TempDir dir;
    const std::string flowers = quoted(kExamples + "flowers-3class.csv");
    ASSERT_EQ(cli("new 4-5-3 --seed 7 --out " + quoted(dir.file("net.crv"))).status, 0);
    ASSERT_EQ(cli("convert " + flowers + " " + quoted(dir.file("flowers.nld")) + " --outputs 1").status, 0);
    const std::string common = " --algorithm 3 --iterations 20 --quiet --out ";
    const Result text = cli("train " + quoted(dir.file("net.crv")) + " " + flowers + common + quoted(dir.file("a.crv"))
                            + " --record " + quoted(dir.file("run.json")) + " 2>&1");
    ASSERT_EQ(text.status, 0) << text.out;
    ASSERT_EQ(cli("train " + quoted(dir.file("net.crv")) + " " + quoted(dir.file("flowers.nld")) + common
                  + quoted(dir.file("b.crv")))
                  .status,
              0);
    EXPECT_EQ(readAll(dir.file("a.crv")), readAll(dir.file("b.crv")));
    const Result evaluated = cli("evaluate " + quoted(dir.file("a.crv")) + " " + flowers + " 2>&1");
    EXPECT_EQ(evaluated.status, 0) << evaluated.out;
    const Result replayed = cli("replay " + quoted(dir.file("run.json")) + " " + quoted(dir.file("net.crv")) + " "
                                + flowers + " 2>&1");
    EXPECT_EQ(replayed.status, 0) << replayed.out;
}

// "-" names the standard output for the exports as for every other command;
// no file called "-" appears.
TEST(Cli, ExportsWriteToTheStandardOutputForADash)
{
    TempDir dir;
    const std::string xorNet = quoted(kExamples + "xor.crv");
    const std::string here = "cd " + quoted(dir.path().string()) + " && " + quoted(CORVALITH_CLI);
    std::unique_ptr<TNeuroNet> net;
    ASSERT_TRUE(ReadNetFile(kExamples + "xor.crv", net));

    const Result onnx = shell(here + " export-onnx " + xorNet + " -");
    ASSERT_EQ(onnx.status, 0);
    EXPECT_EQ(onnx.out, OnnxModelBytes(*net));

    // The header on the standard output is named after the network, as if saved beside it.
    const Result header = shell(here + " export-c " + xorNet + " -");
    ASSERT_EQ(header.status, 0);
    ASSERT_EQ(cli("export-c " + xorNet + " " + quoted(dir.file("xor.h"))).status, 0);
    EXPECT_EQ(header.out, readAll(dir.file("xor.h")));
    EXPECT_NE(header.out.find("xor_evaluate("), std::string::npos);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"xor.h"});
}

// Class names that a spreadsheet would run as formulas, or that hold the
// separator or a quote, reach every CSV as one text cell.
TEST(Cli, ClassNamesReachCsvAsTextNeverAsFormulas)
{
    TempDir dir;
    std::ofstream(dir.file("labels.csv")) << "a,b,class\n0,0,=1+2\n0,1,@SUM(A1)\n1,0,-x\n1,1,\"a,\"\"b\"\"\"\n"
                                            "0,0,=1+2\n0,1,@SUM(A1)\n1,0,-x\n1,1,\"a,\"\"b\"\"\"\n";
    ASSERT_EQ(cli("new 2-4-4 --output softmax --seed 3 --out " + quoted(dir.file("start.crv"))).status, 0);
    const Result trained = cli("train " + quoted(dir.file("start.crv")) + " " + quoted(dir.file("labels.csv"))
                               + " --iterations 3 --quiet --out " + quoted(dir.file("net.crv")) + " 2>&1");
    ASSERT_EQ(trained.status, 0) << trained.out;
    const std::string names = "\"'-x\",\"'=1+2\",\"'@SUM(A1)\",\"a,\"\"b\"\"\"";
    const std::vector<std::string> cells = {"\"'-x\"", "\"'=1+2\"", "\"'@SUM(A1)\"", "\"a,\"\"b\"\"\""};
    auto endsWithTwoClasses = [&](const std::string& line) {
        for (const std::string& predicted : cells)
            for (const std::string& target : cells)
                if (line.size() > predicted.size() + target.size()
                    && line.substr(line.size() - predicted.size() - target.size() - 1) == predicted + "," + target)
                    return true;
        return false;
    };

    const Result lines = cli("evaluate " + quoted(dir.file("net.crv")) + " " + quoted(dir.file("labels.csv")));
    ASSERT_EQ(lines.status, 0);
    std::istringstream rows(lines.out);
    std::string row;
    std::getline(rows, row);
    EXPECT_EQ(row, names + ",predicted,target");
    int count = 0;
    for (; std::getline(rows, row); ++count)
        EXPECT_TRUE(endsWithTwoClasses(row)) << row;
    EXPECT_EQ(count, 8);

    const Result table = cli("evaluate --confusion " + quoted(dir.file("net.crv")) + " " + quoted(dir.file("labels.csv")));
    ASSERT_EQ(table.status, 0);
    std::istringstream tableRows(table.out);
    std::getline(tableRows, row);
    EXPECT_EQ(row, "true\\predicted," + names);
    for (const std::string& cell : cells) {
        ASSERT_TRUE(std::getline(tableRows, row));
        EXPECT_EQ(row.substr(0, cell.size() + 1), cell + ",");
    }

    // summarize's text cells too: here the record's own name.
    std::filesystem::create_directory(dir.file("=HYPERLINK(1)"));
    ASSERT_EQ(cli("train " + quoted(dir.file("start.crv")) + " " + quoted(dir.file("labels.csv"))
                  + " --iterations 2 --quiet --out " + quoted(dir.file("=HYPERLINK(1)/n.crv")) + " --record "
                  + quoted(dir.file("=HYPERLINK(1)/record.json")))
                  .status,
              0);
    const Result summary = shell("cd " + quoted(dir.path().string()) + " && " + quoted(CORVALITH_CLI)
                                 + " summarize '=HYPERLINK(1)/record.json'");
    ASSERT_EQ(summary.status, 0);
    EXPECT_NE(summary.out.find("\n\"'=HYPERLINK(1)/record.json\","), std::string::npos) << summary.out;
}

}  // namespace

