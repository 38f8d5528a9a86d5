/*
 * Checks Sha256Hex against the expected hex digests of the empty text and of "abc". It also checks
 * that FileSha256Hex gives a file holding "abc" the same digest and reports a missing file with a
 * "Cannot open file" error.
 */
#include "files/Sha256.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string_view>

#include "files/TestFiles.h"

namespace {

// Views the text's characters as bytes without copying, so the span is valid only while the text
// is.
std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Sha256, KnownDigestsOfBytesAndFiles)
{
    EXPECT_EQ(Sha256Hex(bytesOf("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex(bytesOf("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    TempDir dir;
    // Written in binary, so the file holds exactly the three bytes that are hashed.
    std::ofstream(dir.file("abc"), std::ios::binary) << "abc";
    std::string hex, error;
    ASSERT_TRUE(FileSha256Hex(dir.file("abc"), hex, error)) << error;
    EXPECT_EQ(hex, Sha256Hex(bytesOf("abc")));
    EXPECT_FALSE(FileSha256Hex(dir.file("missing"), hex, error));
    EXPECT_NE(error.find("Cannot open file"), std::string::npos) << error;
}

}  // namespace
