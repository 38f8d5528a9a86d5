#include <gtest/gtest.h>

#include <string>

#include "files/Sha256.h"
#include "files/TestFiles.h"
#include "tests/cli/CliRun.h"

// Whole runs of the pattern-by-pattern algorithms, with the parts they
// measure, leave the network files this version's predecessors wrote: their
// records must keep replaying. The file holds the network's inputs too, which
// are those of the last pattern the run measured, so a measure that stopped
// evaluating on the network itself would change these hashes.
namespace {

using namespace cli_run;

const std::string kExamples = std::string(CORVALITH_SOURCE_DIR) + "/examples/";

struct GoldenRun {
    const char* what;
    const char* network;  // an example, or "" for a new 4-6-3 softmax classifier of seed 3
    const char* data;
    const char* settings;
    const char* sha256;
};

const GoldenRun kRuns[] = {
    {"regression, code 1, validation and test", "sine.crv", "sine.nld",
     "--algorithm 1 --validation 20 --test 10", "ddb8ea26153bec97b877af4e80e11cb39c97bb4501635316377b176a82914742"},
    {"regression, code 2, validation and test", "sine.crv", "sine.nld",
     "--algorithm 2 --validation 20 --test 10", "990dd74016e341e183c23d2b4ac2bd93b95fc534eb8ccc1d2f1c1c660e066eab"},
    {"classifier, code 1, validation and test", "", "flowers-3class.csv",
     "--algorithm 1 --validation 20 --test 10", "c907a6853a0f433f7c6b679d494237851b05dc00088db612802929fe2769e0a5"},
    {"classifier, code 2, validation and test", "", "flowers-3class.csv",
     "--algorithm 2 --validation 20 --test 10", "2ae48ec7ce232a748772ae96795f9bf4e59daad6a11a8e3ac4ae542b45cac822"},
    {"classifier, code 1, windows of 7 epochs", "", "flowers-3class.csv", "--algorithm 1 --buffer 7",
     "16b9f505d4fdb0933f23cdc9be0220820b8a777e5797bb24299162ccf25aa3d0"},
    {"classifier, code 2, windows of 7 epochs", "", "flowers-3class.csv", "--algorithm 2 --buffer 7",
     "5faea5af1f5311a9deed6c78b097a2254b9e40be1b4b0c4e5f71583f84d86a99"},
};

TEST(GoldenRuns, BackPropagationRunsWithPartsLeaveTheNetworkFileTheyAlwaysLeft)
{
    const TempDir dir;
    const std::string classifier = dir.file("flowers.crv");
    // new's former defaults, which these hashes were taken with.
    ASSERT_EQ(cli("new 4-6-3 --output softmax --seed 3 --weight-range -1 1 --input-scaling range --out "
                  + quoted(classifier)).status, 0);
    for (const GoldenRun& run : kRuns) {
        for (int threads : {1, 2}) {
            SCOPED_TRACE(std::string(run.what) + ", " + std::to_string(threads) + " threads");
            const std::string network = *run.network ? kExamples + run.network : classifier;
            const std::string out = dir.file("trained.crv");
            const Result r = cli("train " + quoted(network) + " " + quoted(kExamples + run.data) + " " + run.settings
                                 + " --iterations 60 --acceptable-error 0 --seed 5 --quiet --threads "
                                 + std::to_string(threads) + " --out " + quoted(out) + " > /dev/null");
            ASSERT_EQ(r.status, 0);
            EXPECT_EQ(Sha256Hex(readBytes(out)), run.sha256);
        }
    }
}

}  // namespace
