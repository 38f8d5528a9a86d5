/*
 * Drives the corvalith-cli program end to end through the shell to check its sweep and summarize
 * commands: planning a grid of train runs into a manifest, running it under a job limit, resuming,
 * refusing bad sweep files and paths, writing Slurm files, passing on interrupts and summarizing
 * records. Each test works in its own TempDir. It writes a sweep JSON with writeSweepFile or
 * writeSmallSweep, runs the program through cli, then checks the exit status, the printed text and
 * the files left behind. The interrupt tests find the running trains through /proc, reading each
 * process's command line and its caught-signal mask, and they poll with waitUntil before and after
 * signalling.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "files/Sha256.h"
#include "files/TestFiles.h"
#include "tests/cli/CliRun.h"

namespace {

namespace fs = std::filesystem;

// Absolute path of the example data, so a sweep file that names it works from any folder. Comments
// below rely on it having one input and 50 patterns.
const std::string kSine = std::string(CORVALITH_SOURCE_DIR) + "/examples/sine.csv";

using cli_run::readAll;
using cli_run::Result;

// corvalith-cli with the arguments (quoted for the shell), its standard error with its output.
Result cli(const std::string& arguments)
{
    // The redirection comes after the arguments. Tests that need standard error kept apart, such
    // as the warning checks, call cli_run::cli directly and redirect it themselves.
    return cli_run::cli(arguments + " 2>&1");
}

// Every path goes through this before it reaches the command line, because the tests use folder
// names with spaces, newlines and control bytes.
std::string q(const std::string& path) { return cli_run::quoted(path); }

// Counts newline characters, so a last line without one is not counted. Manifest and CSV lines
// each end in a newline, so 8 runs give 8.
int lineCount(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

// Two shapes, two weight seeds and two folds of the sine example, a few epochs each.
std::string writeSweepFile(const TempDir& dir, const std::string& shapes = R"(["1-2-1", "1-3-1"])")
{
    // The grid is 2 shapes x 1 algorithm x 2 weight seeds x 1 split seed x 2 folds = 8 runs, the
    // count the tests expect in runs.txt. The data path is absolute so the file does not depend on
    // where it is read from.
    std::ofstream(dir.file("sweep.json")) << R"({"data": ")" << kSine << R"(", "shapes": )" << shapes
                                         << R"(, "algorithms": [{"algorithm": "rprop", "iterations": 40}],
        "weightSeeds": [1, 2], "splitSeeds": [3], "folds": 2})";
    // Returns the path rather than the text, so callers can later rewrite the file in place to
    // change one setting.
    return dir.file("sweep.json");
}

TEST(Sweep, RunsEveryCombinationOnceReplaysExactlyAndResumesWhereItStopped)
{
    TempDir dir;
    const std::string design = writeSweepFile(dir), out = dir.file("out");
    // --jobs 2 lets two trains run at once. The later checks use only the files the runs leave,
    // not the order in which they finished.
    Result r = cli("sweep " + q(design) + " --out " + q(out) + " --jobs 2");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string manifest = readAll(out + "/runs.txt");
    // One manifest line per combination: 2 shapes x 2 weight seeds x 2 folds.
    ASSERT_EQ(lineCount(manifest), 8);
    // Run folders are named shape, then hidden-output activations, then algorithm, then w<weight
    // seed>, s<split seed> and f<fold>of<folds>, joined by underscores.
    const std::string run = out + "/runs/1-3-1_tanh-linear_rprop_w2_s3_f2of2";
    // A line first makes the starting network with the run's weight seed inside the run's folder,
    // then chains the train with &&, so the train runs only if new succeeds.
    EXPECT_NE(manifest.find("--seed 2 --out '" + run + "/start.crv' && "), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("--fold 2/2"), std::string::npos);
    // Replays the run from its record, its starting network and the data. The word Reproduced in
    // the output is what the test takes as proof that the training came out the same.
    r = cli("replay " + q(run + "/record.json") + " " + q(run + "/start.crv") + " " + q(kSine) + " --quiet");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Reproduced"), std::string::npos);

    // Done runs are left as they are; a run whose record is gone runs again, alone.
    const std::string other = out + "/runs/1-2-1_tanh-linear_rprop_w1_s3_f1of2/network.crv";
    // Timestamp of a run that is already done, compared after the second sweep to show that its
    // network was not written again.
    const auto written = fs::last_write_time(other);
    const std::string network = readAll(run + "/network.crv");
    // Removing only the record makes the run count as not done, even though its network and start
    // file stay.
    fs::remove(run + "/record.json");
    r = cli("sweep " + q(design) + " --out " + q(out));
    ASSERT_EQ(r.status, 0) << r.out;
    // Seven of the eight runs are kept, and the run without a record is the only one queued.
    EXPECT_NE(r.out.find("7 runs already done, 1 to run"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[1/1] done 1-3-1_tanh-linear_rprop_w2_s3_f2of2"), std::string::npos) << r.out;
    // With the same seeds and data the run trains to byte-equal output, so redoing it alone
    // changes nothing.
    EXPECT_EQ(readAll(run + "/network.crv"), network);  // the same network again
    EXPECT_TRUE(fs::last_write_time(other) == written);

    // The summary: a row per run with its factors, then the shapes' means over seeds and folds.
    r = cli("summarize " + q(out));
    ASSERT_EQ(r.status, 0) << r.out;
    // A header plus one row per run: 1 + 8 = 9 lines.
    EXPECT_EQ(lineCount(r.out), 9);
    // rfind from position 0 tests whether the text starts with these columns. More columns may
    // follow them.
    EXPECT_EQ(r.out.rfind("run,shape,hidden,output,algorithm,weight_seed,split_seed,fold,stop_reason,epochs,cpu_seconds,"
                          "training_mse,validation_mse,test_mse,",
                          0),
              0u)
        << r.out;
    // The row starts with the run's name, then its factors, with the fold shown as 2/2.
    EXPECT_NE(r.out.find("1-3-1_tanh-linear_rprop_w2_s3_f2of2,1-3-1,tanh,linear,rprop,2,3,2/2,"), std::string::npos);
    // Grouped by shape: 2 groups of 4 runs each, from 2 weight seeds x 2 folds.
    r = cli("summarize " + q(out) + " --group-by shape --format json");
    ASSERT_EQ(r.status, 0) << r.out;
    const nlohmann::json groups = nlohmann::json::parse(r.out);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]["runs"], 4);
    EXPECT_LE(groups[0]["validation_mse_mean"].get<double>(), groups[1]["validation_mse_mean"].get<double>());
    EXPECT_TRUE(groups[0]["test_mse_deviation"].is_number());
    EXPECT_TRUE(groups[0]["training_accuracy_mean"].is_null());
    // A single record file can be summarized too. Markdown gives a header row, a separator row and
    // one data row, hence 3 lines.
    r = cli("summarize " + q(run + "/record.json") + " --format markdown");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(lineCount(r.out), 3);
    EXPECT_NE(r.out.find("| 1-3-1_tanh-linear_rprop_w2_s3_f2of2 | 1-3-1 | tanh | linear | rprop | 2 | 3 | 2/2 |"),
              std::string::npos)
        << r.out;

    // A setting changed in the sweep file makes every run anew, not one kept.
    std::string text = readAll(design);
    // 16 is the length of "iterations": 40 counting its quotes, and the replacement has the same
    // length.
    text.replace(text.find("\"iterations\": 40"), 16, "\"iterations\": 30");
    std::ofstream(design, std::ios::trunc) << text;
    r = cli("sweep " + q(design) + " --out " + q(out));
    ASSERT_EQ(r.status, 0) << r.out;
    // Every record now disagrees with its plan's settings, so none counts as done and all 8 run
    // again.
    EXPECT_EQ(r.out.find("already done"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[8/8] done"), std::string::npos) << r.out;
}

TEST(Sweep, TrainFoldsGivesEachFoldsNetworkAsTheSweepDoesAndTheirErrorsOverTheFolds)
{
    TempDir dir;
    const std::string out = dir.file("out");
    // A sweep of one shape gives 2 weight seeds x 2 folds = 4 runs. The w2 runs are compared with
    // train's output below.
    ASSERT_EQ(cli("sweep " + q(writeSweepFile(dir, R"(["1-3-1"])")) + " --out " + q(out)).status, 0);
    // The same starting network the sweep's w2 lines make, since their new is given seed 2.
    ASSERT_EQ(cli("new 1-3-1 --seed 2 --out " + q(dir.file("start.crv"))).status, 0);
    // These options mirror the sweep's w2 runs: 40 iterations, split seed 3 and two folds. Each
    // fold's network is expected to be byte-equal to the sweep's.
    const Result r = cli("train " + q(dir.file("start.crv")) + " " + q(kSine) + " --algorithm 3 --iterations 40 --seed 3"
                         + " --folds 2 --out " + q(dir.file("net.crv")) + " --record " + q(dir.file("run.json")));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Fold 2 of 2: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Over 2 folds, mean squared error (mean +- deviation): training "), std::string::npos) << r.out;
    for (int fold : {1, 2}) {
        const std::string run = out + "/runs/1-3-1_tanh-linear_rprop_w2_s3_f" + std::to_string(fold) + "of2";
        // With --folds, train writes one network and one record per fold, naming each by putting
        // -fold<k> before the extension of --out and --record.
        EXPECT_EQ(readAll(dir.file("net-fold" + std::to_string(fold) + ".crv")), readAll(run + "/network.crv")) << fold;
        EXPECT_TRUE(fs::exists(dir.file("run-fold" + std::to_string(fold) + ".json")));
    }
    // Each option set must be refused with status 2 and its own message before anything trains.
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
    // The 3-2-1 half of the grid fails: 2 weight seeds x 2 folds = 4 of 8 runs.
    Result r = cli("sweep " + q(design) + " --out " + q(out) + " --jobs 3");
    // Status 6 is what the test expects when some runs failed and the others finished.
    EXPECT_EQ(r.status, 6) << r.out;
    EXPECT_NE(r.out.find("4 of 8 runs failed"), std::string::npos) << r.out;
    // The report names each failed run's log, which holds the train's own error message.
    EXPECT_NE(r.out.find(out + "/runs/3-2-1_tanh-linear_rprop_w1_s3_f1of2/log.txt"), std::string::npos) << r.out;
    EXPECT_NE(readAll(out + "/runs/3-2-1_tanh-linear_rprop_w1_s3_f1of2/log.txt").find("corvalith-cli: "),
              std::string::npos);
    // A 1-2-1 run still wrote its record, so one failure does not stop the other jobs.
    EXPECT_TRUE(fs::exists(out + "/runs/1-2-1_tanh-linear_rprop_w2_s3_f2of2/record.json"));
    r = cli("summarize " + q(out) + " --group-by shape");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\n3-2-1,4,4,"), std::string::npos) << r.out;  // last: no record among its runs
}

TEST(Sweep, PlanOnlyAndSlurmWriteTheManifestAndRunNothing)
{
    TempDir dir;
    // The folder name holds a space, which tests the quoting of every path in the manifest.
    const std::string design = writeSweepFile(dir), out = dir.file("plan folder");
    // --slurm writes the manifest and the sbatch script but starts no run.
    Result r = cli("sweep " + q(design) + " --out " + q(out) + " --slurm");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(lineCount(readAll(out + "/runs.txt")), 8);
    EXPECT_FALSE(fs::exists(out + "/runs/1-2-1_tanh-linear_rprop_w1_s3_f1of2/record.json"));
    const std::string script = readAll(out + "/sweep.sbatch");
    // 8 runs give array indices 0 to 7, one task per manifest line.
    EXPECT_NE(script.find("#SBATCH --array=0-7\n"), std::string::npos) << script;
    // Array ids start at 0 while lines are counted from 1, hence the + 1 when the script picks a
    // line.
    EXPECT_NE(script.find("SLURM_ARRAY_TASK_ID + 1"), std::string::npos);
    // A folder name with a space: every path of the manifest is quoted.
    r = cli("sweep " + q(design) + " --out " + q(out) + " --plan-only");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(out + "/runs/1-2-1_tanh-linear_rprop_w1_s3_f1of2/record.json"));
    std::ifstream manifest(out + "/runs.txt");
    std::string first;
    std::getline(manifest, first);
    // Runs the first line in a shell, as a Slurm task or a user would. If the path were unquoted
    // it would split at its space and the line would fail.
    EXPECT_EQ(std::system(("(" + first + ") > /dev/null 2>&1").c_str()), 0) << first;
    EXPECT_TRUE(fs::exists(out + "/runs/1-2-1_tanh-linear_rprop_w1_s3_f1of2/record.json"));
}

TEST(Sweep, ASweepFileThatCannotBeRunIsRefusedBeforeAnyRunSayingWhy)
{
    // Each sweep file below has one fault that must stop the sweep with status 3 before its output
    // folder is made. Duplicates are compared by value, so "01-2-1" counts as "1-2-1".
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
        // train's own checks, before anything is written; numbers that do not fit are not wrapped.
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"algorithms\": [{\"iterations\": 1e300}]}",
         "\"iterations\" must be a whole number that fits in 32 bits, not 1e+300"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"algorithms\": [{\"iterations\": 4294967297}]}",
         "not 4294967297"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"algorithms\": [{\"iterations\": 0}]}", "--iterations must be"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"algorithms\": [{\"threads\": 300}]}", "--threads must be"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"algorithms\": [{\"algorithm\": 5, \"lbfgs-memory\": 0}]}",
         "algorithm lbfgs: --lbfgs-memory must be"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"algorithms\": [{\"speed\": true}]}", "\"speed\" must be a number"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"validation\": 150}",
         "sweep.json: \"validation\" must be a number from 0 to 100, not 150"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"test\": -1}", "sweep.json: \"test\" must be a number"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"algorithms\": [{\"threads\": 100000}]}",
         "--threads must be a whole number from 0 to 256, not 100000"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"activations\": [{\"hidden\": \"softmax\"}]}",
         "softmax can only be the output layer's activation"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"activations\": [{\"output\": \"softmax\"}]}",
         "softmax needs an output for each class, two or more"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"folds\": 60}", "60 folds need at least as many patterns; the dataset has 50"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"shapes\": [\"1-3-1\"]}", "\"shapes\" appears twice in one object"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"algorithms\": [{\"speed\": 1, \"speed\": 2}]}",
         "\"speed\" appears twice"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\", \"01-2-1\"]}", "shape \"01-2-1\" is named twice"},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"inputScaling\": \"minmax\"}",
         "\"inputScaling\" is \"standard\" or \"range\", not \"minmax\""},
        {"{\"data\": \"x.csv\", \"shapes\": [\"1-2-1\"], \"inputScaling\": 1}", "\"inputScaling\" must be a text"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::string design = c.design;
        // Where a case names x.csv, the sine example's path goes in its place. The data then
        // exists and the check reaches the fault the case holds; missing.csv stays as written.
        if (const std::size_t at = design.find("x.csv"); at != std::string::npos)
            design.replace(at, 5, kSine);  // data that is there, so that what is wrong is the rest
        std::ofstream(dir.file("sweep.json")) << design;
        const Result r = cli("sweep " + q(dir.file("sweep.json")) + " --out " + q(dir.file("out")));
        EXPECT_EQ(r.status, 3) << c.design << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.design << "\n" << r.out;
        EXPECT_FALSE(fs::exists(dir.file("out/runs.txt"))) << c.design;
        // Not even the folder may appear, so every refusal comes before the first write.
        EXPECT_FALSE(fs::exists(dir.file("out"))) << c.design;
    }
    // summarize also exits with 3 for a path that is neither a sweep folder nor a run record.
    const Result r = cli("summarize /nonexistent/folder");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find("no such sweep folder or run record"), std::string::npos);
}

// A small sweep: two weight seeds of one shape on data of the test's own, a few epochs each.
std::string writeSmallSweep(const TempDir& dir, const std::string& shapes = R"(["1-2-1"])", int iterations = 5)
{
    // Copies the data beside the sweep file, so each test can change its own copy. The relative
    // data.csv is then found as dir/data.csv, as the later messages show.
    fs::copy_file(kSine, dir.file("data.csv"), fs::copy_options::overwrite_existing);
    // With no split seeds or folds named, the run names seen below end in _s1 and carry no fold
    // part, giving one run per weight seed.
    std::ofstream(dir.file("small.json")) << R"({"data": "data.csv", "shapes": )" << shapes
                                          << R"(, "algorithms": [{"iterations": )" << iterations
                                          << R"(}], "weightSeeds": [1, 2]})";
    return dir.file("small.json");
}

std::string sha256(const std::string& text)
{
    // Hex SHA-256 of the text's bytes. The test uses its first 12 digits to predict the name of
    // the manifest copy the Slurm script reads.
    return Sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The sweep's inputScaling goes to each run's new, and the network the sweep
// expects each run to start from is the one new makes, so a second sweep
// finds the runs done.
TEST(Sweep, TheInputScalingOfASweepIsEveryRunsAndItsRunsAreDone)
{
    for (const char* scaling : {"range", "standard"}) {
        SCOPED_TRACE(scaling);
        TempDir dir;
        const std::string design = writeSmallSweep(dir);
        std::string text = readAll(design);
        // Inserts the key just before the object's closing brace.
        text.insert(text.rfind('}'), std::string(R"(, "inputScaling": ")") + scaling + "\"");
        std::ofstream(design, std::ios::trunc) << text;
        const std::string out = dir.file("out");
        Result r = cli("sweep " + q(design) + " --out " + q(out));
        ASSERT_EQ(r.status, 0) << r.out;
        // Each manifest line passes the scaling to new, ahead of its --out.
        EXPECT_NE(readAll(out + "/runs.txt").find(std::string(" --input-scaling ") + scaling + " --out "),
                  std::string::npos);
        const std::string start = readAll(out + "/runs/1-2-1_tanh-linear_rprop_w1_s1/start.crv");
        EXPECT_EQ(start.find("CVLX") != std::string::npos, std::string(scaling) == "standard");
        r = cli("sweep " + q(design) + " --out " + q(out));
        ASSERT_EQ(r.status, 0) << r.out;
        // A second sweep counts both runs done. That needs the starting network the sweep expects
        // to match the one new actually wrote.
        EXPECT_NE(r.out.find("2 runs already done, 0 to run"), std::string::npos) << r.out;
    }
}

// Weight decays are swept as entries of one algorithm: each reaches its runs'
// lines and records, and a second sweep finds those runs done.
TEST(Sweep, EachWeightDecayOfAnAlgorithmIsARunOfItsOwnAndItsRecordSaysSo)
{
    TempDir dir;
    const std::string design = writeSmallSweep(dir);
    std::string text = readAll(design);
    const std::string entries = R"([{"iterations": 5}])";
    // Two entries of one algorithm that differ only in decay: 2 entries x 2 weight seeds = 4 runs.
    text.replace(text.find(entries), entries.size(),
                 R"([{"iterations": 5}, {"iterations": 5, "weight-decay": 0.5}])");
    std::ofstream(design, std::ios::trunc) << text;
    const std::string out = dir.file("out");
    Result r = cli("sweep " + q(design) + " --out " + q(out));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string lines = readAll(out + "/runs.txt");
    EXPECT_EQ(lineCount(lines), 4);
    EXPECT_NE(lines.find(" --weight-decay 0.5 "), std::string::npos) << lines;
    // The second rprop entry gets .2 in its run's name, so the two entries' folders stay apart.
    EXPECT_NE(readAll(out + "/runs/1-2-1_tanh-linear_rprop.2_w1_s1/record.json").find("\"weightDecay\": 0.5"),
              std::string::npos);
    // An entry that says nothing takes train's default decay.
    EXPECT_NE(readAll(out + "/runs/1-2-1_tanh-linear_rprop_w1_s1/record.json").find("\"weightDecay\": 2.0"),
              std::string::npos);
    r = cli("sweep " + q(design) + " --out " + q(out));
    // The decayed runs' records match their lines, so all four count as done.
    EXPECT_NE(r.out.find("4 runs already done, 0 to run"), std::string::npos) << r.out;

    // A negative decay is refused with train's own message, prefixed by the algorithm's name,
    // before any run.
    std::ofstream(design, std::ios::trunc) << R"({"data": "data.csv", "shapes": ["1-2-1"], "algorithms": [{"weight-decay": -1}]})";
    r = cli("sweep " + q(design) + " --out " + q(dir.file("refused")));
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find("algorithm rprop: --weight-decay must be a number from 0"), std::string::npos) << r.out;
}

TEST(Sweep, AControlCharacterInAnyPathOfALineIsRefusedNamedAndNothingIsWritten)
{
    TempDir dir;
    const std::string pwned = dir.file("pwned");
    // The attack: a folder whose name carries a newline and a command of its own.
    const std::string out = dir.file("x\ntouch " + pwned + "\n");
    Result r = cli("sweep " + q(writeSweepFile(dir)) + " --out " + q(out) + " --plan-only");
    // Refused as an option error, status 2, with --out named and the newline printed as the two
    // characters \n.
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("--out "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\\ntouch"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(out));
    // Neither the folder nor the file that the embedded command names may exist afterwards.
    EXPECT_FALSE(fs::exists(pwned));

    // The same through the data's path, and through the program's own.
    const std::string data = dir.file("sine\ntouch pwned\n.csv");
    fs::copy_file(kSine, data);
    // nlohmann::json escapes the newline when it dumps, so the sweep file is valid JSON and the
    // control character appears only after parsing.
    std::ofstream(dir.file("bad.json")) << nlohmann::json{{"data", data}, {"shapes", {"1-2-1"}}}.dump();
    r = cli("sweep " + q(dir.file("bad.json")) + " --out " + q(dir.file("data-out")) + " --plan-only");
    // A bad path inside the sweep file is reported as a sweep-file fault, status 3, unlike the
    // --out option.
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("\"data\": "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("holds a control character"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir.file("data-out/runs.txt")));

    // A sweep file's own name is shown escaped before what is wrong with it.
    const std::string named = dir.file("sweep\nfile.json");
    std::ofstream(named) << "[1]";
    r = cli("sweep " + q(named) + " --out " + q(dir.file("named-out")));
    EXPECT_EQ(r.status, 3) << r.out;
    // Exactly one line of output: the newline in the file's name is printed escaped, so it cannot
    // split the message.
    EXPECT_EQ(lineCount(r.out), 1) << r.out;
    EXPECT_NE(r.out.find("sweep\\nfile.json: a sweep is a JSON object"), std::string::npos) << r.out;

    // The byte 0x01 in a folder name puts a control character into the program's own path, which
    // every manifest line would carry.
    const std::string program = dir.file("bin\x01/corvalith-cli");
    fs::create_directories(fs::path(program).parent_path());
    fs::copy_file(CORVALITH_CLI, program);
    // The copy is started by its own path through cli_run::shell, so its path is the one the sweep
    // must check.
    r = cli_run::shell(q(program) + " sweep " + q(writeSweepFile(dir)) + " --out " + q(dir.file("program-out"))
                       + " --plan-only 2>&1");
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("The program's path"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir.file("program-out/runs.txt")));
    EXPECT_FALSE(fs::exists(pwned));
}

TEST(Sweep, EachManifestIsNamedByItsContentAndTheSlurmScriptRunsTheOneItWasWrittenFor)
{
    TempDir dir;
    const std::string design = writeSmallSweep(dir), out = dir.file("out");
    ASSERT_EQ(cli("sweep " + q(design) + " --out " + q(out) + " --slurm").status, 0);
    const std::string manifest = readAll(out + "/runs.txt");
    // The Slurm copy of the manifest is named runs-<first 12 hex digits of its SHA-256>.txt and
    // holds the same bytes as runs.txt.
    const std::string name = "runs-" + sha256(manifest).substr(0, 12) + ".txt";
    EXPECT_EQ(readAll(out + "/" + name), manifest);
    const std::string script = readAll(out + "/sweep.sbatch");
    // Two runs give array indices 0-1.
    EXPECT_NE(script.find("#SBATCH --array=0-1\n"), std::string::npos) << script;
    // The script names the content-named copy, with its closing quote, rather than runs.txt.
    EXPECT_NE(script.find(name + "'"), std::string::npos) << script;

    // Another plan writes another manifest; the first stays as the queued job reads it.
    std::string text = readAll(design);
    // 15 is the length of "iterations": 5 counting its quotes.
    text.replace(text.find("\"iterations\": 5"), 15, "\"iterations\": 6");
    std::ofstream(design, std::ios::trunc) << text;
    ASSERT_EQ(cli("sweep " + q(design) + " --out " + q(out) + " --slurm").status, 0);
    // The first copy keeps its bytes while runs.txt takes the new plan, and the new script no
    // longer names the old copy.
    EXPECT_EQ(readAll(out + "/" + name), manifest);
    EXPECT_NE(readAll(out + "/runs.txt"), manifest);
    EXPECT_EQ(readAll(out + "/sweep.sbatch").find(name), std::string::npos);
}

TEST(Sweep, ARunIsDoneOnlyWhenItsRecordNetworkDataVersionAndArithmeticAgree)
{
    // One run's folder, relative to the test's folder. Each case edits files there after a first
    // full sweep, so the w2 run stays done.
    const std::string run = "/out/runs/1-2-1_tanh-linear_rprop_w1_s1";
    // Parses the record, sets the key either at the top or inside group (a null group means the
    // top), and writes it back indented.
    const auto editRecord = [](const std::string& file, const char* group, const char* key, const nlohmann::json& value) {
        nlohmann::json j = nlohmann::json::parse(readAll(file));
        (group ? j[group][key] : j[key]) = value;
        std::ofstream(file, std::ios::trunc) << j.dump(2);
    };
    // Builds a case action that changes one field of the record's settings.
    const auto editSetting = [&](const char* key, const nlohmann::json& value) {
        return [=](const std::string& d) { editRecord(d + run + "/record.json", "settings", key, value); };
    };
    const struct {
        const char* change;
        std::function<void(const std::string&)> apply;  // given the test's folder
        const char* todo;
    } cases[] = {
        {"nothing", [](const std::string&) {}, "2 runs already done, 0 to run"},
        {"an empty network", [&](const std::string& d) { std::ofstream(d + run + "/network.crv", std::ios::trunc); },
         "1 runs already done, 1 to run"},
        {"a damaged network",
         [&](const std::string& d) {
             std::string bytes = readAll(d + run + "/network.crv");
             // Flips the lowest bit of the middle byte, so the network keeps its length but its
             // bytes differ.
             bytes[bytes.size() / 2] ^= 1;
             std::ofstream(d + run + "/network.crv", std::ios::binary | std::ios::trunc) << bytes;
         },
         "1 runs already done, 1 to run"},
        {"another version",
         [&](const std::string& d) { editRecord(d + run + "/record.json", nullptr, "version", "0.1"); },
         "1 runs already done, 1 to run"},
        {"another arithmetic",
         [&](const std::string& d) { editRecord(d + run + "/record.json", nullptr, "arithmetic", "long double"); },
         "1 runs already done, 1 to run"},
        {"a damaged record", [&](const std::string& d) { std::ofstream(d + run + "/record.json", std::ios::trunc) << "{"; },
         "1 runs already done, 1 to run"},
        // What a job queued under another plan would have asked.
        {"other iterations", editSetting("iterations", 7), "1 runs already done, 1 to run"},
        {"another split seed", editSetting("splitSeed", 2), "1 runs already done, 1 to run"},
        {"another validation part", editSetting("validationPercent", 0), "1 runs already done, 1 to run"},
        {"a test part", editSetting("testPercent", 10), "1 runs already done, 1 to run"},
        {"a fold", [&](const std::string& d) {
             // Setting both folds and fold makes the record claim a fold run that this plan never
             // asked for.
             editRecord(d + run + "/record.json", "settings", "folds", 2);
             editRecord(d + run + "/record.json", "settings", "fold", 1);
         },
         "1 runs already done, 1 to run"},
        {"another starting network",
         [&](const std::string& d) { editRecord(d + run + "/record.json", "inputs", "networkSha256", std::string(64, '0')); },
         "1 runs already done, 1 to run"},
        {"other data", [](const std::string& d) { std::ofstream(d + "/data.csv", std::ios::app) << "3,0.1\n"; },
         "[2/2] done"},
    };
    // Each case starts from a fresh two-run sweep, changes one thing, then sweeps again and checks
    // how many runs are counted as done.
    for (const auto& c : cases) {
        TempDir dir;
        const std::string design = writeSmallSweep(dir), out = dir.file("out");
        ASSERT_EQ(cli("sweep " + q(design) + " --out " + q(out)).status, 0) << c.change;
        c.apply(dir.path().string());
        const Result r = cli("sweep " + q(design) + " --out " + q(out));
        EXPECT_EQ(r.status, 0) << c.change << "\n" << r.out;
        EXPECT_NE(r.out.find(c.todo), std::string::npos) << c.change << "\n" << r.out;
        // Changed data makes both runs stale, so nothing at all may be reported as already done.
        if (std::string(c.todo) == "[2/2] done") {
            EXPECT_EQ(r.out.find("already done"), std::string::npos) << c.change << "\n" << r.out;
        }
    }
}

TEST(Sweep, AJobQueuedUnderAnEarlierPlanMakesNoRunOfTheNewOneDone)
{
    TempDir dir;
    const std::string design = writeSmallSweep(dir), out = dir.file("out");
    ASSERT_EQ(cli("sweep " + q(design) + " --out " + q(out) + " --slurm").status, 0);
    // The first line of the first plan, kept so it can be run later as a queued job would run it.
    std::ifstream manifest(out + "/runs.txt");
    std::string queued;
    std::getline(manifest, queued);
    std::string text = readAll(design);
    // The new iteration count makes a plan whose w1 run differs from the line kept above.
    text.replace(text.find("\"iterations\": 5"), 15, "\"iterations\": 7");
    std::ofstream(design, std::ios::trunc) << text;
    ASSERT_EQ(cli("sweep " + q(design) + " --out " + q(out) + " --slurm").status, 0);
    // The old line trains w1 under the old settings and writes its record into the folder the new
    // plan also uses.
    ASSERT_EQ(std::system(("(" + queued + ") > /dev/null 2>&1").c_str()), 0) << queued;

    // Warnings go to their own file so r.out holds only the CSV.
    Result r = cli_run::cli("summarize " + q(out) + " 2> " + q(dir.file("warnings.txt")));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(lineCount(r.out), 2) << r.out;  // the header and the run not yet made
    // The w1 record from the old line is left out because its settings differ from those in the
    // run.json of its folder.
    EXPECT_EQ(r.out.find("1-2-1_tanh-linear_rprop_w1_s1"), std::string::npos) << r.out;
    EXPECT_NE(readAll(dir.file("warnings.txt"))
                  .find("run 1-2-1_tanh-linear_rprop_w1_s1 left out: its record was made with other settings than its "
                        "plan's in its run.json"),
              std::string::npos)
        << readAll(dir.file("warnings.txt"));
    // The next sweep redoes both runs: w1's record does not match, and w2 never ran.
    r = cli("sweep " + q(design) + " --out " + q(out));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("already done"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[2/2] done"), std::string::npos) << r.out;
}

// L-BFGS, which train gives no validation part when not told, holds back in a
// sweep the part the other algorithms hold back, so that the runs compare.
TEST(Sweep, ARunIsCheckedAgainstTheValidationPartTrainChoosesByItself)
{
    // The sine data has 50 patterns: a fifth held back, unless a test part of more than 60 % leaves no room.
    for (const char* algorithm : {"", R"("algorithm": 5, )"}) {
        // Every pairing of algorithm (the default or 5) with these split settings must give runs
        // that a second sweep counts as done.
        for (const char* parts : {"", R"(, "test": 70)", R"(, "test": 50)", R"(, "validation": 10)"}) {
            TempDir dir;
            const std::string design = writeSmallSweep(dir), out = dir.file("out");
            std::string text = readAll(design);
            text.insert(text.rfind('}'), parts);
            // The inserted text ends in a comma and space, so "algorithm": 5 becomes the first key
            // of the single algorithm entry.
            text.insert(text.find(R"("iterations")"), algorithm);
            std::ofstream(design, std::ios::trunc) << text;
            ASSERT_EQ(cli("sweep " + q(design) + " --out " + q(out)).status, 0) << parts;
            const Result r = cli("sweep " + q(design) + " --out " + q(out));
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_NE(r.out.find("2 runs already done, 0 to run"), std::string::npos)
                << algorithm << parts << "\n" << r.out;
            if (*parts == 0) {
                // With no parts named, only algorithm 5 gets an explicit --validation 20 on its
                // lines: 20 % of 50 patterns is 10 held back.
                EXPECT_EQ(readAll(out + "/runs.txt").find(" --validation 20 ") != std::string::npos, *algorithm != 0);
            }
        }
    }
}

TEST(Sweep, NoOutputOfTheSweepReplacesTheSweepFileOrTheData)
{
    TempDir dir;
    const std::string out = dir.file("out");
    fs::create_directories(out);
    // The sweep file saved where the manifest goes.
    std::string text = readAll(writeSmallSweep(dir));
    // The data path is made absolute because the file is copied into another folder.
    text.replace(text.find("data.csv"), 8, dir.file("data.csv"));
    std::ofstream(out + "/runs.txt") << text;
    const std::string design = readAll(out + "/runs.txt");
    // The sweep file and the manifest's path are the same file. This is refused with status 2, and
    // the file keeps its text.
    Result r = cli("sweep " + q(out + "/runs.txt") + " --out " + q(out) + " --plan-only");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("is the sweep file"), std::string::npos) << r.out;
    EXPECT_EQ(readAll(out + "/runs.txt"), design);

    // The data where the Slurm script goes, and where a run's record goes.
    const std::string data = readAll(dir.file("data.csv"));
    // The data is put at each output path in turn, and each must be refused before the sweep
    // writes over it.
    for (const std::string& file : {std::string("/sweep.sbatch"), std::string("/runs/1-2-1_tanh-linear_rprop_w2_s1/record.json")}) {
        TempDir other;
        const std::string at = other.file("out") + file;
        fs::create_directories(fs::path(at).parent_path());
        std::ofstream(at) << data;
        // Here shapes and algorithms are given as a single text and a single object, not as lists.
        // The test still expects the path clash to be the reported error.
        std::ofstream(other.file("small.json")) << R"({"data": ")" << at << R"(", "shapes": "1-2-1", "weightSeeds": [1, 2],
            "algorithms": {"iterations": 5}})";
        r = cli("sweep " + q(other.file("small.json")) + " --out " + q(other.file("out")) + " --slurm");
        EXPECT_EQ(r.status, 2) << file << "\n" << r.out;
        EXPECT_NE(r.out.find("is the data " + at), std::string::npos) << r.out;
        EXPECT_EQ(readAll(at), data) << file;
    }
}

TEST(Sweep, ARunsLogNeverWritesThroughALink)
{
    TempDir dir;
    const std::string design = writeSmallSweep(dir), out = dir.file("out");
    const std::string run = out + "/runs/1-2-1_tanh-linear_rprop_w1_s1";
    fs::create_directories(run);
    std::ofstream(dir.file("precious.txt")) << "kept";
    // The run's log path is a symbolic link to another file, which the sweep must not follow.
    fs::create_symlink(dir.file("precious.txt"), run + "/log.txt");
    const Result r = cli("sweep " + q(design) + " --out " + q(out));
    // The status stays 0 while the output names the log that could not be written.
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("run 1-2-1_tanh-linear_rprop_w1_s1: cannot write " + run + "/log.txt"), std::string::npos)
        << r.out;
    EXPECT_EQ(readAll(dir.file("precious.txt")), "kept");
}

TEST(Sweep, ASecondSweepOnOneFolderIsRefused)
{
    TempDir dir;
    const std::string design = writeSmallSweep(dir), out = dir.file("out");
    fs::create_directories(out);
    // Holds an exclusive flock on the folder's sweep.lock, as a running sweep would, for the sweep
    // below to find.
    const int held = open((out + "/sweep.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    Result r = cli("sweep " + q(design) + " --out " + q(out));
    // Status 1, the folder named by its canonical path, and no manifest written.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("Another sweep is running in " + fs::canonical(out).string()), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(out + "/runs.txt"));
    // Closing the descriptor drops the lock, so the next sweep can go ahead.
    close(held);
    r = cli("sweep " + q(design) + " --out " + q(out));
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST(Sweep, ARunWhoseLogOrFolderCannotBeWrittenFailsAloneWithItsReasonInTheSweepsOutput)
{
    TempDir dir;
    // The sine data has one input: the 3-2-1 runs fail, saying why.
    const std::string design = writeSmallSweep(dir, R"(["1-2-1", "3-2-1"])"), out = dir.file("out");
    const std::string noLog = out + "/runs/3-2-1_tanh-linear_rprop_w1_s1", noFolder = out + "/runs/3-2-1_tanh-linear_rprop_w2_s1";
    // A folder at the log's path makes that run's log impossible to open.
    fs::create_directories(noLog + "/log.txt");  // a folder where the log would go
    // A plain file at the run folder's path makes that folder impossible to create.
    std::ofstream(noFolder) << "a file where the run's folder would go";
    const Result r = cli("sweep " + q(design) + " --out " + q(out) + " --jobs 1");
    EXPECT_EQ(r.status, 6) << r.out;
    EXPECT_NE(r.out.find("2 of 4 runs failed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("run 3-2-1_tanh-linear_rprop_w1_s1: cannot write " + noLog + "/log.txt"), std::string::npos)
        << r.out;
    // train's own message, in the sweep's output as the log could not take it.
    EXPECT_NE(r.out.find("corvalith-cli: " + dir.file("data.csv") + " - "), std::string::npos) << r.out;
    // The second failure is reported by the run's name, as its folder could not be made.
    EXPECT_NE(r.out.find("3-2-1_tanh-linear_rprop_w2_s1: cannot make its folder"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(out + "/runs/1-2-1_tanh-linear_rprop_w1_s1/record.json"));
    EXPECT_TRUE(fs::exists(out + "/runs/1-2-1_tanh-linear_rprop_w2_s1/record.json"));
}

// The processes whose command line names text (the test's own folder); with
// trainsOnly, only the trains among them, not the shells that start them.
int processesNaming(const std::string& text, bool trainsOnly = false)
{
    int count = 0;
    std::error_code gone;
    // The error_code overload keeps the walk over /proc from throwing.
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", gone)) {
        std::string line = readAll(entry.path().string() + "/cmdline");
        // /proc/<pid>/cmdline separates arguments with NUL bytes. Turning them into spaces lets
        // the prefix and substring searches work.
        std::replace(line.begin(), line.end(), '\0', ' ');
        // A train is a process whose command line starts with the program's path followed by
        // train. The shells that run manifest lines start differently.
        const bool train = line.rfind(std::string(CORVALITH_CLI) + " train ", 0) == 0;
        count += line.find(text) != std::string::npos && (train || !trainsOnly) ? 1 : 0;
    }
    return count;
}

// The process ids of the trains whose command line names text and that
// catch both SIGINT and SIGTERM, as a train does once it can stop after its epoch.
std::vector<pid_t> trainsCatchingInterrupts(const std::string& text)
{
    std::vector<pid_t> trains;
    std::error_code gone;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", gone)) {
        std::string line = readAll(entry.path().string() + "/cmdline");
        std::replace(line.begin(), line.end(), '\0', ' ');
        if (line.rfind(std::string(CORVALITH_CLI) + " train ", 0) != 0 || line.find(text) == std::string::npos)
            continue;
        // /proc/<pid>/status has a SigCgt line holding a hex mask of the signals the process
        // handles, where bit n-1 stands for signal n.
        std::istringstream status(readAll(entry.path().string() + "/status"));
        for (std::string field; std::getline(status, field);)
            if (field.rfind("SigCgt:", 0) == 0) {
                const unsigned long long caught = std::stoull(field.substr(7), nullptr, 16);
                // With SIGINT 2 and SIGTERM 15 on Linux the mask needs bits 1 and 14, that is
                // 0x4002.
                const unsigned long long both = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1));
                // A train that has not yet installed both handlers is skipped, so callers can wait
                // until an interrupt would be caught.
                if ((caught & both) == both)
                    trains.push_back(pid_t(std::stol(entry.path().filename().string())));
            }
    }
    return trains;
}

// Starts a sweep of two long runs in the background, waiting until both
// trains catch their interrupts; its process id.
pid_t startLongSweep(const TempDir& dir, const std::string& out)
{
    fs::copy_file(kSine, dir.file("data.csv"));
    const std::string design = dir.file("long.json");
    // A large network, 100000000 iterations and an acceptable error of 0 keep both runs training
    // far longer than the test's waits.
    std::ofstream(design) << R"({"data": "data.csv", "shapes": ["1-64-64-1"], "weightSeeds": [1, 2], "validation": 0,
        "algorithms": [{"iterations": 100000000, "acceptable-error": 0}]})";
    // Started in the background with its output in sweep.txt. echo $! prints the background
    // process id, which is read from r.out below.
    const Result r = cli_run::shell(std::string("'") + CORVALITH_CLI + "' sweep " + q(design) + " --out " + q(out)
                                    + " --jobs 2 > " + q(dir.file("sweep.txt")) + " 2>&1 & echo $!");
    // Polls every 50 ms for up to 1200 tries, about a minute. It returns even if the trains never
    // appear, leaving the callers' assertions to fail.
    for (int wait = 0; wait < 1200 && trainsCatchingInterrupts(out + "/runs/").size() < 2; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return pid_t(std::stol(r.out));
}

bool waitUntil(const std::function<bool()>& done)
{
    // Up to 1200 checks 50 ms apart, about 60 seconds; returns false if done never held.
    for (int wait = 0; wait < 1200; ++wait) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(Sweep, AnInterruptReachesTheRunsWhichStopAndKeepTheirOutputs)
{
    for (int signal : {SIGTERM, SIGINT}) {
        TempDir dir;
        const std::string out = dir.file("out");
        const pid_t sweep = startLongSweep(dir, out);
        // Exactly two train processes, counted without the shells that start them.
        ASSERT_EQ(processesNaming(out + "/runs/", true), 2);
        // Only the sweep process is signalled, so the runs can stop only if the sweep passes the
        // interrupt on.
        ASSERT_EQ(kill(sweep, signal), 0);
        // Signal 0 only tests whether the process exists, so a nonzero result means the sweep has
        // ended.
        ASSERT_TRUE(waitUntil([&] { return kill(sweep, 0) != 0; })) << "the sweep did not end";
        const std::string said = readAll(dir.file("sweep.txt"));
        EXPECT_NE(said.find("stopped 1-64-64-1_tanh-linear_rprop_w1_s1"), std::string::npos) << said;
        EXPECT_NE(said.find("stopped 1-64-64-1_tanh-linear_rprop_w2_s1"), std::string::npos) << said;
        // Stopped runs must not be counted as failures.
        EXPECT_EQ(said.find("FAILED"), std::string::npos) << said;
        EXPECT_NE(said.find("Interrupted: 2 runs stopped"), std::string::npos) << said;
        for (const char* run : {"/runs/1-64-64-1_tanh-linear_rprop_w1_s1", "/runs/1-64-64-1_tanh-linear_rprop_w2_s1"}) {
            EXPECT_TRUE(fs::exists(out + run + "/network.crv")) << run;
            // Each stopped run still saved its network and a record holding stopState.
            EXPECT_NE(readAll(out + run + "/record.json").find("\"stopState\""), std::string::npos) << run;
        }
    }
}

TEST(Sweep, ARunKilledDuringAnInterruptBeforeItsOutputsFailed)
{
    TempDir dir;
    const std::string out = dir.file("out");
    const pid_t sweep = startLongSweep(dir, out);
    const std::string killed = out + "/runs/1-64-64-1_tanh-linear_rprop_w1_s1/";
    // Only the w1 train, found through its run folder's path.
    const std::vector<pid_t> trains = trainsCatchingInterrupts(killed);
    ASSERT_EQ(trains.size(), 1u);
    // Held still, it cannot end its epoch when the interrupt reaches it; the other run stops as asked.
    ASSERT_EQ(kill(trains[0], SIGSTOP), 0);
    // The w2 train can end its epoch and stop, while the held w1 train cannot.
    ASSERT_EQ(kill(sweep, SIGTERM), 0);
    // Waits until w2's train is gone before killing w1, so w2's stop is reported as a stop.
    ASSERT_TRUE(waitUntil([&] { return processesNaming(out + "/runs/1-64-64-1_tanh-linear_rprop_w2_s1/", true) == 0; }));
    // SIGKILL ends the held train before it writes its outputs, which the sweep must report as a
    // failure.
    ASSERT_EQ(kill(trains[0], SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return kill(sweep, 0) != 0; })) << "the sweep did not end";
    const std::string said = readAll(dir.file("sweep.txt"));
    EXPECT_NE(said.find("FAILED 1-64-64-1_tanh-linear_rprop_w1_s1"), std::string::npos) << said;
    // The failure line names the run's log and the signal, number 9, that ended it.
    EXPECT_NE(said.find(killed + "log.txt; killed by signal 9"), std::string::npos) << said;
    EXPECT_NE(said.find("stopped 1-64-64-1_tanh-linear_rprop_w2_s1"), std::string::npos) << said;
    EXPECT_NE(said.find("Interrupted: 1 runs stopped"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(killed + "record.json"));
}

TEST(Sweep, ASweepKilledOutrightLeavesNoRunBehind)
{
    TempDir dir;
    const std::string out = dir.file("out");
    const pid_t sweep = startLongSweep(dir, out);
    ASSERT_EQ(processesNaming(out + "/runs/", true), 2);
    // The sweep gets no chance to act, yet its trains must not outlive it.
    ASSERT_EQ(kill(sweep, SIGKILL), 0);
    // Without trainsOnly the count includes the shells, so neither trains nor the shells running
    // their lines may remain.
    EXPECT_TRUE(waitUntil([&] { return processesNaming(out + "/runs/") == 0; }))
        << processesNaming(out + "/runs/") << " runs left running";
}

TEST(Summarize, RunsOfAnotherPlanOrOtherDataAreLeftOutWithAWarning)
{
    TempDir dir;
    const std::string design = writeSmallSweep(dir, R"(["1-2-1", "1-3-1"])"), out = dir.file("out");
    ASSERT_EQ(cli("sweep " + q(design) + " --out " + q(out)).status, 0);
    // The plan drops a shape: its runs, still on disk, are no longer the sweep's.
    std::string text = readAll(design);
    // 9 is the length of "1-2-1", with its quotes, comma and space, so the list keeps only
    // "1-3-1".
    text.replace(text.find(R"("1-2-1", )"), 9, "");
    std::ofstream(design, std::ios::trunc) << text;
    // --plan-only rewrites runs.txt for the new plan without running anything, leaving the 1-2-1
    // runs on disk.
    ASSERT_EQ(cli("sweep " + q(design) + " --out " + q(out) + " --plan-only").status, 0);
    Result r = cli_run::cli("summarize " + q(out) + " 2> " + q(dir.file("warnings.txt")));
    ASSERT_EQ(r.status, 0) << r.out;
    // The header plus the two 1-3-1 runs.
    EXPECT_EQ(lineCount(r.out), 3) << r.out;
    EXPECT_EQ(r.out.find("1-2-1"), std::string::npos) << r.out;
    std::string warnings = readAll(dir.file("warnings.txt"));
    EXPECT_NE(warnings.find("run 1-2-1_tanh-linear_rprop_w1_s1 left out: its line is no longer in the sweep's runs.txt"),
              std::string::npos)
        << warnings;

    // Data that cannot be read keeps the runs, with one warning.
    fs::rename(dir.file("data.csv"), dir.file("moved.csv"));
    r = cli_run::cli("summarize " + q(out) + " 2> " + q(dir.file("warnings.txt")));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(lineCount(r.out), 3) << r.out;
    warnings = readAll(dir.file("warnings.txt"));
    const std::string unread = "cannot read " + dir.file("data.csv") + " to check the runs' data";
    EXPECT_NE(warnings.find(unread), std::string::npos) << warnings;
    // find and rfind give the same position only when the warning appears once, not once per run.
    EXPECT_EQ(warnings.find(unread), warnings.rfind(unread)) << warnings;
    fs::rename(dir.file("moved.csv"), dir.file("data.csv"));

    // The data changed since the runs trained on it: no run is left to summarize.
    std::ofstream(dir.file("data.csv"), std::ios::app) << "3,0.1\n";
    r = cli_run::cli("summarize " + q(out) + " 2> " + q(dir.file("warnings.txt")));
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_EQ(r.out, "") << r.out;
    warnings = readAll(dir.file("warnings.txt"));
    EXPECT_NE(warnings.find("run 1-3-1_tanh-linear_rprop_w2_s1 left out: it was trained on other data than "
                            + dir.file("data.csv") + " holds now"),
              std::string::npos)
        << warnings;
}

TEST(Summarize, TakesAFolderOfTrainRecordsSkippingALinkThatLoops)
{
    TempDir dir;
    const std::string records = dir.file("records");
    fs::create_directories(records);
    ASSERT_EQ(cli("new 1-2-1 --seed 1 --out " + q(dir.file("start.crv"))).status, 0);
    // Two train records, with 3 and 4 iterations, in one folder.
    for (const char* iterations : {"3", "4"})
        ASSERT_EQ(cli("train " + q(dir.file("start.crv")) + " " + q(kSine) + " --iterations " + iterations
                      + " --quiet --out " + q(dir.file("net.crv")) + " --record " + q(records + "/run" + iterations + ".json"))
                      .status,
                  0);
    // A link that points to itself, so following it loops.
    fs::create_symlink(records + "/loop.json", records + "/loop.json");
    // An empty JSON object is not a record, so it is left out with a warning.
    std::ofstream(records + "/notes.json") << "{}";
    const Result r = cli_run::cli("summarize " + q(records) + " --format json 2> " + q(dir.file("warnings.txt")));
    ASSERT_EQ(r.status, 0) << r.out;
    const nlohmann::json rows = nlohmann::json::parse(r.out);
    // Only the two real records become rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["epochs"], 3);
    EXPECT_EQ(rows[1]["epochs"], 4);
    const std::string warnings = readAll(dir.file("warnings.txt"));
    EXPECT_NE(warnings.find(records + "/loop.json skipped: a symbolic link that loops"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find(records + "/notes.json left out: "), std::string::npos) << warnings;
    // A loop named on the command line is skipped the same way; alone, it leaves nothing to summarize.
    Result loop = cli("summarize " + q(records + "/loop.json") + " " + q(records + "/run3.json"));
    EXPECT_EQ(loop.status, 0) << loop.out;
    EXPECT_NE(loop.out.find("skipped: a symbolic link that loops"), std::string::npos) << loop.out;
    loop = cli("summarize " + q(records + "/loop.json"));
    // Status 3 once nothing is left to summarize.
    EXPECT_EQ(loop.status, 3) << loop.out;
    EXPECT_NE(loop.out.find("No run to summarize"), std::string::npos) << loop.out;
}

TEST(Summarize, NeverWritesOverAFileItReadsInsideAFolder)
{
    TempDir dir;
    const std::string design = writeSmallSweep(dir), out = dir.file("out");
    ASSERT_EQ(cli("sweep " + q(design) + " --out " + q(out)).status, 0);
    const std::string run = out + "/runs/1-2-1_tanh-linear_rprop_w1_s1";
    // Each file the summary reads (the run's record, its run.json, the manifest and the data) is
    // refused as --out with status 2 and left unchanged.
    for (const std::string& read : {run + "/record.json", run + "/run.json", out + "/runs.txt", dir.file("data.csv")}) {
        const std::string before = readAll(read);
        const Result r = cli("summarize " + q(out) + " --out " + q(read));
        EXPECT_EQ(r.status, 2) << read << "\n" << r.out;
        EXPECT_NE(r.out.find("--out " + read + " is a file the summary reads"), std::string::npos) << r.out;
        EXPECT_EQ(readAll(read), before) << read;
    }
    // A folder of records, too; a new file beside them is no input.
    const std::string records = dir.file("records");
    fs::create_directories(records);
    // The files in a folder of records are inputs, so naming one of them as --out is refused,
    // while a new file in that folder is accepted.
    fs::copy_file(run + "/record.json", records + "/one.json");
    const std::string before = readAll(records + "/one.json");
    EXPECT_EQ(cli("summarize " + q(records) + " --out " + q(records + "/one.json")).status, 2);
    EXPECT_EQ(readAll(records + "/one.json"), before);
    EXPECT_EQ(cli("summarize " + q(records) + " --out " + q(records + "/summary.csv")).status, 0);
}

}  // namespace
