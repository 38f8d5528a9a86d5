/*
 * Tests of the replay checks. A TReplayComparison is built from a recorded run and fed the
 * replayed run's epoch errors one at a time until its Epoch call returns false; Verdict and
 * Reproduced then judge a replayed record against what it saw. CheckReplayInputs must accept files
 * whose hashes match the record's, and otherwise throw a BadInput error whose text names the file
 * or the flag at fault.
 */
#include "training/Replay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/Errors.h"

namespace {

// Epochs follows the number of errors given, so three errors make a three-epoch record. The result
// hash defaults to "aa", and a case that replays with "aa" therefore ends with the same network.
TRunRecord recordOf(std::vector<double> errors, int stopState = 0, std::string result = "aa")
{
    TRunRecord record;
    record.Epochs = int(errors.size());
    record.EpochErrors = std::move(errors);
    record.StopState = stopState;
    record.ResultSha256 = std::move(result);
    return record;
}

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

struct TComparisonCase {
    const char* name;
    TRunRecord recorded;
    std::vector<double> replayedErrors;  // each epoch's, fed until the comparison says stop
    std::string replayedResult;
    int expectedEpochsFed;
    std::string verdict;
};

TEST(ReplayComparison, FollowsTheRecordEpochByEpochAndJudgesTheEnd)
{
    // Each case gives the recorded run, the errors a replay would produce, how many of them the
    // comparison takes before it says stop, and the verdict text. In "an epoch differs", 0.5
    // agrees and 0.375 does not, so feeding stops at 2 although three errors are available. In the
    // stopped run the record ends after 2 epochs, so the third replayed error is never asked for.
    const TComparisonCase cases[] = {
        {"the same run", recordOf({0.5, 0.25, 0.125}), {0.5, 0.25, 0.125}, "aa", 3,
         "Reproduced: the same network, bit for bit"},
        {"NaN matches NaN", recordOf({0.5, kNan}), {0.5, kNan}, "aa", 2, "Reproduced: the same network, bit for bit"},
        {"an epoch differs and the run stops there", recordOf({0.5, 0.25, 0.125}), {0.5, 0.375, 0.125}, "aa", 2,
         "Not reproduced: epoch 2 differs, its largest relative error was 0.25 and is now 0.375"},
        {"an epoch beyond the record", recordOf({0.5}), {0.5, 0.25}, "aa", 2,
         "Not reproduced: epoch 2 differs, its largest relative error was (no such epoch) and is now 0.25"},
        {"a run the person stopped ends where it ended", recordOf({0.5, 0.25}, kStoppedByUser), {0.5, 0.25, 0.125},
         "aa", 2, "Reproduced: the same network, bit for bit"},
        {"every epoch agrees, the network differs", recordOf({0.5, 0.25}), {0.5, 0.25}, "bb", 2,
         "Not reproduced: every epoch's error agrees, but the run ended with another network"},
    };
    for (const TComparisonCase& c : cases) {
        SCOPED_TRACE(c.name);
        TReplayComparison comparison(c.recorded);
        int fed = 0;
        for (const double error : c.replayedErrors) {
            ++fed;
            // The count rises before Epoch is called, so fed includes the epoch that made the
            // comparison stop, and epochs are numbered from 1.
            if (!comparison.Epoch(fed, error))
                break;
        }
        EXPECT_EQ(fed, c.expectedEpochsFed);
        // The replayed record's errors are all zeros. Only its epoch count and result hash vary,
        // so the verdict rests on what Epoch saw and on the hash.
        const TRunRecord replayed = recordOf(std::vector<double>(std::size_t(fed), 0.0), 0, c.replayedResult);
        EXPECT_EQ(comparison.Verdict(replayed), c.verdict);
        // In every case Reproduced must agree with the verdict's opening word.
        EXPECT_EQ(comparison.Reproduced(replayed), c.verdict.starts_with("Reproduced"));
    }
}

TEST(ReplayInputs, NameTheFileThatIsNotTheRunsOwn)
{
    TRunRecord recorded;
    recorded.NetworkSha256 = "n";
    recorded.DataSha256 = "d";
    recorded.TestFileSha256 = "t";
    // none is a default-built file, passed where no file is named.
    const TReplayFile network{"start.crv", "n"}, data{"data.nld", "d"}, test{"test.csv", "t"}, none{};
    EXPECT_NO_THROW(CheckReplayInputs(recorded, network, data, none, test));
    // Runs the check on the given files and returns the error text, or "accepted" if nothing is
    // thrown. Every refusal must be of kind BadInput.
    const auto reason = [&](const TReplayFile& n, const TReplayFile& d, const TReplayFile& v, const TReplayFile& t) {
        try {
            CheckReplayInputs(recorded, n, d, v, t);
        } catch (const TError& error) {
            EXPECT_EQ(error.Kind(), TErrorKind::BadInput);
            return std::string(error.what());
        }
        return std::string("accepted");
    };
    EXPECT_EQ(reason({"other.crv", "x"}, data, none, test),
              "other.crv is not the starting network the run used: its SHA-256 differs from the record's");
    // The record holds a test file hash, so leaving the test file out is refused.
    EXPECT_EQ(reason(network, data, none, none), "The run had a test file of its own: name it with --test-file");
    // The record holds no validation file hash, so naming a validation file is refused.
    EXPECT_EQ(reason(network, data, {"v.csv", "v"}, test),
              "v.csv: the run had no validation file of its own; leave --validation-file out");
}

}  // namespace
