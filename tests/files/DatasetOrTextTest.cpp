/*
 * Checks how IsDatasetFile tells a dataset from text, first from a name with its leading bytes,
 * then from files written into a temporary folder.
 */
#include "files/TextDataset.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "files/DatasetFile.h"
#include "files/TestFiles.h"

namespace {

// A dataset file is one by its name or by its first bytes, so one under any
// name is still read as one; anything else is text.
TEST(DatasetOrText, ByNameOrByFirstBytes)
{
    const std::vector<std::uint8_t> magic = {'N', 'L', 'D', ' ', 0, 0}, text = {'1', ',', '2', '\n'};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> start;
        bool dataset;
    };
    // A .nld name counts as a dataset in any letter case and whatever its bytes. Without that
    // ending, only the magic start counts, and its first three bytes alone or no bytes give text.
    const Case cases[] = {
        {"data.nld", text, true},   {"DATA.NLD", {}, true},     {"data.csv", magic, true},
        {"data.bin", magic, true},  {"data.csv", text, false},  {"data.bin", text, false},
        {"data", {}, false},        {"nld", magic, true},       {"short.csv", {'N', 'L', 'D'}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsDatasetFile(c.name, c.start), c.dataset);
    }
}

TEST(DatasetOrText, AFileOnDiskIsJudgedByItsFirstBytes)
{
    TempDir dir;
    std::ofstream(dir.file("binary.dat"), std::ios::binary) << "NLD \x01\x02";
    std::ofstream(dir.file("text.dat")) << "1,2\n";
    std::ofstream(dir.file("renamed.csv"), std::ios::binary) << "NLD \x01\x02";
    EXPECT_TRUE(IsDatasetFile(dir.file("binary.dat")));
    EXPECT_FALSE(IsDatasetFile(dir.file("text.dat")));
    EXPECT_TRUE(IsDatasetFile(dir.file("renamed.csv")));
    // A missing file is judged by its name alone. Without the .nld ending it goes to the text
    // reader, which reports the failure.
    EXPECT_FALSE(IsDatasetFile(dir.file("missing.dat"))) << "its reader says why it cannot be read";
    EXPECT_TRUE(IsDatasetFile(dir.file("missing.nld")));
}

}  // namespace
