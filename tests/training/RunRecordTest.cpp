#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "training/RunRecord.h"

namespace {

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
        EXPECT_EQ(text.find("datasetTextClasses") != std::string::npos, c.classes);
        EXPECT_EQ(text.find("datasetTextSkipBadRows") != std::string::npos, c.skipBadRows);
    }
}

TEST(RunRecord, TextReadingOfOlderRecordsIsTheDefaultAndBadValuesAreRefused)
{
    nlohmann::json j = nlohmann::json::parse(RunRecordJson(smallRecord()));
    TRunRecord read;
    read.DataClasses = read.DataSkipBadRows = true;
    std::string reason;
    ASSERT_TRUE(ParseRunRecord(j.dump(), read, reason)) << reason;
    EXPECT_FALSE(read.DataClasses);
    EXPECT_FALSE(read.DataSkipBadRows);

    for (const char* key : {"datasetTextClasses", "datasetTextSkipBadRows"}) {
        nlohmann::json bad = j;
        bad["inputs"][key] = 1;
        EXPECT_FALSE(ParseRunRecord(bad.dump(), read, reason)) << key;
        EXPECT_NE(reason.find(std::string("\"") + key + "\" is neither true nor false"), std::string::npos) << reason;
    }
}

}  // namespace
