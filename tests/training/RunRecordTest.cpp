/*
 * Tests the JSON form of a run record. RunRecordJson writes it, and ParseRunRecord reads it back
 * or returns false with a reason. The text-reading flags, weight decay, refit and the refit counts
 * must round trip. Each is written only when it differs from its default, reads as the default
 * when absent, and is refused with a message naming the key when it has the wrong type.
 * SameRunSettings must tell records with decay or a refit from one without.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "training/RunRecord.h"

namespace {

// A small record used as the base of every case. Each test changes only the fields it checks.
TRunRecord smallRecord()
{
    TRunRecord record;
    record.Version = "1.8";
    record.DataSha256 = "ab";
    record.DataOutputs = 1;
    record.Epochs = 1;
    record.EpochErrors = {0.25};
    return record;
}

// Replay reads the data as the run did, so how text was read travels with
// the record; records of text read the default way keep their old text.
TEST(RunRecord, TextReadingRoundTrips)
{
    struct Case {
        bool classes, skipBadRows;
    };
    // All four combinations of the two flags.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        TRunRecord record = smallRecord();
        record.DataClasses = c.classes;
        record.DataSkipBadRows = c.skipBadRows;
        const std::string text = RunRecordJson(record);
        TRunRecord read;
        std::string reason;
        ASSERT_TRUE(ParseRunRecord(text, read, reason)) << reason;
        EXPECT_EQ(read.DataClasses, c.classes);
        EXPECT_EQ(read.DataSkipBadRows, c.skipBadRows);
        // A flag left false leaves its key out of the text altogether.
        EXPECT_EQ(text.find("datasetTextClasses") != std::string::npos, c.classes);
        EXPECT_EQ(text.find("datasetTextSkipBadRows") != std::string::npos, c.skipBadRows);
    }
}

TEST(RunRecord, TextReadingOfOlderRecordsIsTheDefaultAndBadValuesAreRefused)
{
    nlohmann::json j = nlohmann::json::parse(RunRecordJson(smallRecord()));
    TRunRecord read;
    // Both flags start true, so the test shows that parsing a record without the keys sets them
    // false rather than leaving them as they were.
    read.DataClasses = read.DataSkipBadRows = true;
    std::string reason;
    ASSERT_TRUE(ParseRunRecord(j.dump(), read, reason)) << reason;
    EXPECT_FALSE(read.DataClasses);
    EXPECT_FALSE(read.DataSkipBadRows);

    for (const char* key : {"datasetTextClasses", "datasetTextSkipBadRows"}) {
        nlohmann::json bad = j;
        // The text-reading keys sit under the "inputs" object. The integer 1 is refused because
        // only true or false is taken.
        bad["inputs"][key] = 1;
        EXPECT_FALSE(ParseRunRecord(bad.dump(), read, reason)) << key;
        EXPECT_NE(reason.find(std::string("\"") + key + "\" is neither true nor false"), std::string::npos) << reason;
    }
}

// A run with weight decay or a refit says so, and replays with them; a record
// without either, of this version or an older one, holds neither key and
// reads as no decay and no refit.
TEST(RunRecord, WeightDecayAndRefitRoundTripAndAreAbsentWithoutThem)
{
    struct Case {
        double decay;
        bool refit;
        int refitPatterns, refitEpochs;
    };
    // A refit count of -1 means none was recorded. The case with 0 refit epochs still writes the
    // key, because it is written for any count of 0 or more. The last case is a refit asked for
    // with no counts recorded.
    for (const Case c : {Case{0, false, -1, -1}, Case{1e-4, false, -1, -1}, Case{0, true, 80, 12},
                         Case{0.3, true, 80, 0}, Case{0, true, -1, -1}}) {
        SCOPED_TRACE(std::to_string(c.decay) + (c.refit ? " refit " : " ") + std::to_string(c.refitEpochs));
        TRunRecord record = smallRecord();
        record.Settings.WeightDecay = c.decay;
        record.Settings.Refit = c.refit;
        record.RefitPatterns = c.refitPatterns;
        record.RefitEpochs = c.refitEpochs;
        const std::string text = RunRecordJson(record);
        TRunRecord read;
        std::string reason;
        ASSERT_TRUE(ParseRunRecord(text, read, reason)) << reason;
        EXPECT_EQ(read.Settings.WeightDecay, c.decay);
        EXPECT_EQ(read.Settings.Refit, c.refit);
        EXPECT_EQ(read.RefitPatterns, c.refitPatterns);
        EXPECT_EQ(read.RefitEpochs, c.refitEpochs);
        EXPECT_EQ(text.find("weightDecay") != std::string::npos, c.decay != 0);
        EXPECT_EQ(text.find("\"refit\"") != std::string::npos, c.refit);
        EXPECT_EQ(text.find("refitEpochs") != std::string::npos, c.refitEpochs >= 0);
        // smallRecord has neither decay nor refit, so the settings compare equal only in the first
        // case.
        EXPECT_EQ(SameRunSettings(read, smallRecord()), c.decay == 0 && !c.refit);
    }

    const nlohmann::json j = nlohmann::json::parse(RunRecordJson(smallRecord()));
    const std::pair<const char*, const char*> bad[] = {{"weightDecay", "\"weightDecay\" is not a number"},
                                                       {"refit", "\"refit\" is neither true nor false"}};
    for (const auto& [key, message] : bad) {
        nlohmann::json wrong = j;
        // A string "1" under "settings" is refused for both keys, each with its own message.
        wrong["settings"][key] = "1";
        TRunRecord read;
        std::string reason;
        EXPECT_FALSE(ParseRunRecord(wrong.dump(), read, reason)) << key;
        EXPECT_NE(reason.find(message), std::string::npos) << reason;
    }
}

}  // namespace
