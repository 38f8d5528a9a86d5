#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "files/TestFiles.h"
#include "tests/cli/CliRun.h"

namespace {

namespace fs = std::filesystem;

const std::string kSine = std::string(CORVALITH_SOURCE_DIR) + "/examples/sine.csv";

using cli_run::readAll;
using cli_run::Result;

// corvalith-cli with the arguments (quoted for the shell), its standard error with its output.
Result cli(const std::string& arguments)
{
    return cli_run::cli(arguments + " 2>&1");
}

std::string q(const std::string& path) { return cli_run::quoted(path); }

int lineCount(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

// Two shapes, two weight seeds and two folds of the sine example, a few epochs each.
std::string writeSweepFile(const TempDir& dir, const std::string& shapes = R"(["1-2-1", "1-3-1"])")
{
    std::ofstream(dir.file("sweep.json")) << R"({"data": ")" << kSine << R"(", "shapes": )" << shapes
                                         << R"(, "algorithms": [{"algorithm": "rprop", "iterations": 40}],
        "weightSeeds": [1, 2], "splitSeeds": [3], "folds": 2})";
    return dir.file("sweep.json");
}

TEST(Sweep, RunsEveryCombinationOnceReplaysExactlyAndResumesWhereItStopped)
{
    TempDir dir;
    const std::string design = writeSweepFile(dir), out = dir.file("out");
    Result r = cli("sweep " + q(design) + " --out " + q(out) + " --jobs 2");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string manifest = readAll(out + "/runs.txt");
    ASSERT_EQ(lineCount(manifest), 8);
    const std::string run = out + "/runs/1-3-1_tanh-linear_rprop_w2_s3_f2of2";
    EXPECT_NE(manifest.find("--seed 2 --out '" + run + "/start.crv' && "), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("--fold 2/2"), std::string::npos);
    r = cli("replay " + q(run + "/record.json") + " " + q(run + "/start.crv") + " " + q(kSine) + " --quiet");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Reproduced"), std::string::npos);

    // Done runs are left as they are; a run whose record is gone runs again, alone.
    const std::string other = out + "/runs/1-2-1_tanh-linear_rprop_w1_s3_f1of2/network.crv";
    const auto written = fs::last_write_time(other);
    const std::string network = readAll(run + "/network.crv");
    fs::remove(run + "/record.json");
    r = cli("sweep " + q(design) + " --out " + q(out));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("7 runs already done, 1 to run"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[1/1] done 1-3-1_tanh-linear_rprop_w2_s3_f2of2"), std::string::npos) << r.out;
    EXPECT_EQ(readAll(run + "/network.crv"), network);  // the same network again
    EXPECT_TRUE(fs::last_write_time(other) == written);

    // The summary: a row per run with its factors, then the shapes' means over seeds and folds.
    r = cli("summarize " + q(out));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(lineCount(r.out), 9);
    EXPECT_EQ(r.out.rfind("run,shape,hidden,output,algorithm,weight_seed,split_seed,fold,stop_reason,epochs,cpu_seconds,"
                          "training_mse,validation_mse,test_mse,",
                          0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find("1-3-1_tanh-linear_rprop_w2_s3_f2of2,1-3-1,tanh,linear,rprop,2,3,2/2,"), std::string::npos);
    r = cli("summarize " + q(out) + " --group-by shape --format json");
    ASSERT_EQ(r.status, 0) << r.out;
    const nlohmann::json groups = nlohmann::json::parse(r.out);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]["runs"], 4);
    EXPECT_LE(groups[0]["validation_mse_mean"].get<double>(), groups[1]["validation_mse_mean"].get<double>());
    EXPECT_TRUE(groups[0]["test_mse_deviation"].is_number());
    EXPECT_TRUE(groups[0]["training_accuracy_mean"].is_null());
    r = cli("summarize " + q(run + "/record.json") + " --format markdown");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(lineCount(r.out), 3);
    EXPECT_NE(r.out.find("| 1-3-1_tanh-linear_rprop_w2_s3_f2of2 | 1-3-1 | tanh | linear | rprop | 2 | 3 | 2/2 |"),
              std::string::npos)
        << r.out;

    // A setting changed in the sweep file makes every run anew, not one kept.
    std::string text = readAll(design);
    text.replace(text.find("\"iterations\": 40"), 16, "\"iterations\": 30");
    std::ofstream(design, std::ios::trunc) << text;
    r = cli("sweep " + q(design) + " --out " + q(out));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("already done"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[8/8] done"), std::string::npos) << r.out;
}

TEST(Sweep, TrainFoldsGivesEachFoldsNetworkAsTheSweepDoesAndTheirErrorsOverTheFolds)
{
    TempDir dir;
    const std::string out = dir.file("out");
    ASSERT_EQ(cli("sweep " + q(writeSweepFile(dir, R"(["1-3-1"])")) + " --out " + q(out)).status, 0);
    ASSERT_EQ(cli("new 1-3-1 --seed 2 --out " + q(dir.file("start.crv"))).status, 0);
    const Result r = cli("train " + q(dir.file("start.crv")) + " " + q(kSine) + " --algorithm 3 --iterations 40 --seed 3"
                         + " --folds 2 --out " + q(dir.file("net.crv")) + " --record " + q(dir.file("run.json")));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Fold 2 of 2: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Over 2 folds, mean squared error (mean +- deviation): training "), std::string::npos) << r.out;
    for (int fold : {1, 2}) {
        const std::string run = out + "/runs/1-3-1_tanh-linear_rprop_w2_s3_f" + std::to_string(fold) + "of2";
        EXPECT_EQ(readAll(dir.file("net-fold" + std::to_string(fold) + ".crv")), readAll(run + "/network.crv")) << fold;
        EXPECT_TRUE(fs::exists(dir.file("run-fold" + std::to_string(fold) + ".json")));
    }
    const struct {
        const char* options;
        const char* message;
    } refused[] = {{"--folds 1", "--folds must be a whole number from 2"},
                   {"--folds 2 --fold 1/2", "leave --fold out"},
                   {"--folds 2 --record -", "name files, not -"},
                   {"--fold 3/2", "--fold must be k/K with K from 2"},
                   {"--fold 1/2 --test 10", "leave the test part at 0"},
                   {"--fold one", "--fold must be k/K, such as 2/5"}};
    for (const auto& c : refused) {
        const Result bad = cli("train " + q(dir.file("start.crv")) + " " + q(kSine) + " --out " + q(dir.file("x.crv")) + " "
                               + c.options);
        EXPECT_EQ(bad.status, 2) << c.options;
        EXPECT_NE(bad.out.find(c.message), std::string::npos) << c.options << "\n" << bad.out;
    }
}

TEST(Sweep, AFailedRunIsListedAndTheOthersRun)
{
    TempDir dir;
    // The sine data has one input: a network of three cannot train on it.
    const std::string design = writeSweepFile(dir, R"(["1-2-1", "3-2-1"])"), out = dir.file("out");
    Result r = cli("sweep " + q(design) + " --out " + q(out) + " --jobs 3");
    EXPECT_EQ(r.status, 6) << r.out;
    EXPECT_NE(r.out.find("4 of 8 runs failed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(out + "/runs/3-2-1_tanh-linear_rprop_w1_s3_f1of2/log.txt"), std::string::npos) << r.out;
    EXPECT_NE(readAll(out + "/runs/3-2-1_tanh-linear_rprop_w1_s3_f1of2/log.txt").find("corvalith-cli: "),
              std::string::npos);
    EXPECT_TRUE(fs::exists(out + "/runs/1-2-1_tanh-linear_rprop_w2_s3_f2of2/record.json"));
    r = cli("summarize " + q(out) + " --group-by shape");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\n3-2-1,4,4,"), std::string::npos) << r.out;  // last: no record among its runs
}

TEST(Sweep, PlanOnlyAndSlurmWriteTheManifestAndRunNothing)
{
    TempDir dir;
    const std::string design = writeSweepFile(dir), out = dir.file("plan folder");
    Result r = cli("sweep " + q(design) + " --out " + q(out) + " --slurm");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(lineCount(readAll(out + "/runs.txt")), 8);
    EXPECT_FALSE(fs::exists(out + "/runs/1-2-1_tanh-linear_rprop_w1_s3_f1of2/record.json"));
    const std::string script = readAll(out + "/sweep.sbatch");
    EXPECT_NE(script.find("#SBATCH --array=0-7\n"), std::string::npos) << script;
    EXPECT_NE(script.find("SLURM_ARRAY_TASK_ID + 1"), std::string::npos);
    // A folder name with a space: every path of the manifest is quoted.
    r = cli("sweep " + q(design) + " --out " + q(out) + " --plan-only");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(out + "/runs/1-2-1_tanh-linear_rprop_w1_s3_f1of2/record.json"));
    std::ifstream manifest(out + "/runs.txt");
    std::string first;
    std::getline(manifest, first);
    EXPECT_EQ(std::system(("(" + first + ") > /dev/null 2>&1").c_str()), 0) << first;
    EXPECT_TRUE(fs::exists(out + "/runs/1-2-1_tanh-linear_rprop_w1_s3_f1of2/record.json"));
}

TEST(Sweep, ASweepFileThatCannotBeRunIsRefusedBeforeAnyRunSayingWhy)
{
    const struct {
        const char* design;
        const char* message;
    } cases[] = {
        {"[1, 2]", "a sweep is a JSON object"},
        {"{\"shapes\": [\"1-2-1\"]}", "\"data\" is missing"},
        {"{\"data\": \"x.csv\"}", "\"shapes\" is missing"},
        {"{\"data\": \"x.csv\", \"shapes\": []}", "\"shapes\" is an empty list"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-0-1\"]}", "shape \"1-0-1\""},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"algorithms\": [{\"speeed\": 1}]}", "\"speeed\" is not a setting"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"algorithms\": [\"adam\"]}", "\"algorithm\" adam is none of"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"activations\": [{\"hidden\": \"cube\"}]}", "\"cube\" is no activation"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"weightSeeds\": [-1]}", "\"weightSeeds\" must hold whole numbers"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"weightSeeds\": [4, 4]}", "names 4 twice"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\", \"1-2-1\"]}", "is named twice"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"folds\": 1}", "\"folds\" must be 0"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"folds\": 3, \"test\": 10}", "cannot go together"},
        {"{\"data\": \"x.csv\", \"shape\": [\"1-2-1\"]}", "\"shape\" is not a key of a sweep"},
        {"{\"data\": ", "not JSON"},
        {"{\"data\": \"missing.csv\", \"shapes\": [\"1-2-1\"]}", "missing.csv is not a file"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::string design = c.design;
        if (const std::size_t at = design.find("x.csv"); at != std::string::npos)
            design.replace(at, 5, kSine);  // data that is there, so that what is wrong is the rest
        std::ofstream(dir.file("sweep.json")) << design;
        const Result r = cli("sweep " + q(dir.file("sweep.json")) + " --out " + q(dir.file("out")));
        EXPECT_EQ(r.status, 3) << c.design << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.design << "\n" << r.out;
        EXPECT_FALSE(fs::exists(dir.file("out/runs.txt")));
    }
    const Result r = cli("summarize /nonexistent/folder");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find("no such sweep folder or run record"), std::string::npos);
}

}  // namespace
