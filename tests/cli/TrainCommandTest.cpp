#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <memory>
#include <string>

#include "engine/Network.h"
#include "files/NetFile.h"
#include "files/TestFiles.h"
#include "tests/cli/CliRun.h"

namespace {

using namespace cli_run;

// 120 noisy points of a smooth surface, enough for a validation part of its own.
void writeSurface(const std::string& path)
{
    std::mt19937 random(8);
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::normal_distribution<double> noise(0, 0.1);
    std::ofstream out(path);
    out << "a,b,y\n";
    for (int p = 0; p < 120; ++p) {
        const double a = uniform(random), b = uniform(random);
        out << a << "," << b << "," << std::sin(2 * a) * b + noise(random) << "\n";
    }
}

struct Files {
    TempDir dir;
    std::string start, data;

    Files() : start(dir.file("start.crv")), data(dir.file("data.csv"))
    {
        writeSurface(data);
        EXPECT_EQ(cli("new 2-10-1 --seed 6 --out " + cli_run::quoted(start)).status, 0);
    }

    Result train(const std::string& options, const std::string& out, const std::string& record = "")
    {
        return cli("train " + cli_run::quoted(start) + " " + cli_run::quoted(data) + " --algorithm 5 --iterations 300 " + options
                   + " --out " + cli_run::quoted(dir.file(out)) + (record.empty() ? "" : " --record " + cli_run::quoted(dir.file(record)))
                   + " 2>&1");
    }

    Result replay(const std::string& record)
    {
        return cli("replay " + cli_run::quoted(dir.file(record)) + " " + cli_run::quoted(start) + " " + cli_run::quoted(data) + " --quiet");
    }
};

// A run with weight decay and a refit says how it refit, keeps both in its
// record and replays to the same network; each changes the network the run
// writes.
TEST(TrainCommand, WeightDecayAndARefitAreRecordedAndReplayBitForBit)
{
    Files f;
    ASSERT_EQ(f.train("--validation 20 --weight-decay 0", "plain.crv").status, 0);
    const Result r = f.train("--validation 20 --weight-decay 0.05 --refit", "both.crv", "both.json");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Refit on 120 patterns for "), std::string::npos) << r.out;
    const std::string record = readAll(f.dir.file("both.json"));
    EXPECT_NE(record.find("\"weightDecay\": 0.05"), std::string::npos);
    EXPECT_NE(record.find("\"refit\": true"), std::string::npos);
    EXPECT_NE(record.find("\"refitPatterns\": 120"), std::string::npos);
    EXPECT_EQ(f.replay("both.json").out, "Reproduced: the same network, bit for bit\n");

    ASSERT_EQ(f.train("--validation 20 --weight-decay 0.05", "decay.crv").status, 0);
    const std::string plain = readAll(f.dir.file("plain.crv")), decay = readAll(f.dir.file("decay.crv"));
    EXPECT_NE(decay, plain);
    EXPECT_NE(readAll(f.dir.file("both.crv")), decay);
}

// Every fold refits on its own training and validation patterns.
TEST(TrainCommand, EveryFoldRefits)
{
    Files f;
    const Result r = f.train("--validation 20 --refit --folds 3 --quiet", "fold.crv", "fold.json");
    ASSERT_EQ(r.status, 0) << r.out;
    for (int k = 1; k <= 3; ++k) {
        const std::string record = "fold-fold" + std::to_string(k) + ".json";
        EXPECT_NE(readAll(f.dir.file(record)).find("\"refitEpochs\": "), std::string::npos) << record;
        EXPECT_EQ(f.replay(record).out, "Reproduced: the same network, bit for bit\n") << record;
    }
}

// The example already answers XOR, so the validation stop keeps epoch 0:
// the refit trains no epoch and leaves the starting weights, their ranges
// now set from every pattern.
TEST(TrainCommand, ARefitOfEpochZeroLeavesTheStartingWeights)
{
    TempDir dir;
    const std::string examples = std::string(CORVALITH_SOURCE_DIR) + "/examples/";
    const std::string net = cli_run::quoted(examples + "xor.crv"), data = cli_run::quoted(examples + "xor.nld");
    const Result r = cli("train " + net + " " + data + " --algorithm 3 --iterations 150 --acceptable-error 0"
                         " --validation 25 --seed 3 --refit --out " + cli_run::quoted(dir.file("out.crv")) + " --record "
                         + cli_run::quoted(dir.file("run.json")));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Refit on 4 patterns for 0 epochs."), std::string::npos) << r.out;
    std::unique_ptr<TNeuroNet> start, refit;
    ASSERT_TRUE(ReadNetFile(examples + "xor.crv", start));
    ASSERT_TRUE(ReadNetFile(dir.file("out.crv"), refit));
    for (int k = 1; k <= start->LayerCount(); ++k) {
        EXPECT_EQ(refit->Layer(k).Weights, start->Layer(k).Weights) << "layer " << k;
        EXPECT_EQ(refit->Layer(k).Bias, start->Layer(k).Bias) << "layer " << k;
    }
    EXPECT_EQ(cli("replay " + cli_run::quoted(dir.file("run.json")) + " " + net + " " + data + " --quiet").out,
              "Reproduced: the same network, bit for bit\n");
}

// A decay that is no number of its range or given to back-propagation, or a
// refit with no validation part to choose its epochs, is refused before the
// run and writes nothing.
TEST(TrainCommand, ADecayOutOfRangeOrARefitWithoutValidationIsRefused)
{
    Files f;
    const std::pair<const char*, const char*> cases[] = {
        {"--weight-decay -1", "--weight-decay must be a number from 0 to 1000000, not -1"},
        {"--weight-decay nan", "--weight-decay must be a number from 0 to 1000000, not nan"},
        {"--refit --validation 0",
         "--refit trains again for the epochs the validation part chose, and this run has no validation part"},
    };
    for (const auto& [options, message] : cases) {
        const Result r = f.train(options, "refused.crv");
        EXPECT_EQ(r.status, 2) << options;
        EXPECT_NE(r.out.find(message), std::string::npos) << options << ": " << r.out;
        EXPECT_FALSE(std::filesystem::exists(f.dir.file("refused.crv"))) << options;
    }
    // Back-propagation has no decay to take.
    const Result r = cli("train " + cli_run::quoted(f.start) + " " + cli_run::quoted(f.data)
                         + " --algorithm 1 --weight-decay 0.5 --out " + cli_run::quoted(f.dir.file("refused.crv")) + " 2>&1");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("--weight-decay applies to algorithms 3 to 5 only; back-propagation takes none, not 0.5"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("refused.crv")));
}

}  // namespace
