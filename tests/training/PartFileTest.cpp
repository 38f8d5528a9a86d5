/*
 * Tests turning a part file into rows shaped for a given network. DecodePartRows takes a name and
 * raw bytes and reads either text or an encoded dataset, choosing by extension or by first bytes.
 * It places labels or dataset classes in the network's ClassNames order and throws runtime_error
 * naming the file when something does not fit. CheckPartFile gives the same judgement as a bool
 * and a reason, from a path, input and output counts, and a flag for whether class names are
 * available. ReadPartFile reads from disk. Helpers build a three-class network, encoded dataset
 * bytes, and a catcher that turns a throw into its message.
 */
#include "training/PartFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/TestFiles.h"

namespace {

// Two inputs, three outputs named as classes.
TNeuroNet classifier(std::vector<std::string> classNames = {"a", "b", "c"})
{
    // Two inputs and a single three-unit layer; passing {} gives a network that names no classes.
    TNeuroNet net(2);
    net.AddLayer(3, TLayerParams{});
    net.ClassNames = std::move(classNames);
    return net;
}

// One byte per character of the text, with no terminator.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> datasetBytes(const std::vector<std::vector<double>>& inputs,
                                       const std::vector<std::vector<double>>& targets,
                                       const std::vector<std::string>& classNames)
{
    // Inputs are fixed at two columns, and the target width comes from the first target row, so
    // targets must not be empty.
    TMatrix in(int(inputs.size()), 2), out(int(targets.size()), int(targets[0].size()));
    for (int p = 0; p < in.Rows(); ++p) {
        for (int i = 0; i < 2; ++i)
            in.SetItem(p, i, inputs[p][i]);
        for (int j = 0; j < out.Cols(); ++j)
            out.SetItem(p, j, targets[p][j]);
    }
    std::vector<std::uint8_t> bytes;
    std::string reason;
    // A failed encoding fails the calling test with its reason, but the bytes are still returned.
    EXPECT_TRUE(EncodeDataset(in, out, bytes, reason, classNames)) << reason;
    return bytes;
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // any later line reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Returns the runtime_error's message, or "(read)" when decoding succeeds, so a case that should
// have been refused fails its find checks instead of escaping the test.
std::string refusal(const std::string& name, const std::vector<std::uint8_t>& bytes, const TNeuroNet& net)
{
    try {
        DecodePartRows(name, bytes, net);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(read)";
}

// Whatever the form, the rows come in the network's order of classes.
TEST(PartFile, ClassesAreMatchedToTheNetworksByName)
{
    const TNeuroNet net = classifier();
    // Two patterns, each of 2 inputs and 3 one-hot targets in the network's a, b, c order: "c"
    // becomes 0,0,1 and "a" becomes 1,0,0.
    const std::vector<double> expected = {1, 2, 0, 0, 1, 3, 4, 1, 0, 0};
    struct Case {
        const char* what;
        std::string name;
        std::vector<std::uint8_t> bytes;
    };
    // The reordered dataset's targets run over c then a: its first row 1,0 means c and must come
    // back as 0,0,1.
    const Case cases[] = {
        {"labels", "part.csv", bytesOf("x,y,class\n1,2,c\n3,4,a\n")},
        {"one-hot columns", "part.csv", bytesOf("1,2,0,0,1\n3,4,1,0,0\n")},
        {"a dataset file of the same classes", "part.nld", datasetBytes({{1, 2}, {3, 4}}, {{0, 0, 1}, {1, 0, 0}}, {"a", "b", "c"})},
        {"a dataset file of some classes in another order", "part.nld", datasetBytes({{1, 2}, {3, 4}}, {{1, 0}, {0, 1}}, {"c", "a"})},
        {"a dataset file by its first bytes", "part.data", datasetBytes({{1, 2}, {3, 4}}, {{1, 0}, {0, 1}}, {"c", "a"})},
        {"text by its first bytes", "part.data", bytesOf("1;2;c\n3;4;a\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TDatasetRows rows = DecodePartRows(c.name, c.bytes, net);
        EXPECT_EQ(rows.PatternCount(), 2);
        EXPECT_EQ(rows.Header.OutputCount, 3);
        EXPECT_EQ(rows.Values, expected);
        // One-hot text carries no names, so only the other forms are expected to come back with
        // the network's names.
        if (std::string(c.what) != "one-hot columns") {
            EXPECT_EQ(rows.ClassNames, net.ClassNames);
        }
    }
}

TEST(PartFile, WhatDoesNotFitTheNetworkIsRefusedNamingTheFile)
{
    const TNeuroNet net = classifier();
    TNeuroNet unnamed = classifier({});
    struct Case {
        const char* what;
        const TNeuroNet& net;
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    // Each message must contain both the file name and its own words. The damaged dataset's case
    // asks for the file name only.
    const Case cases[] = {
        {"a label the network does not have", net, bytesOf("1,2,a\n3,4,d\n"),
         "part.csv: The class 'd' is not one of the network's classes: a, b, c"},
        {"a class of a dataset file the network does not have", net,
         datasetBytes({{1, 2}}, {{1, 0}}, {"a", "d"}), "The class 'd' is not one of the network's classes"},
        {"some classes for a network that names none", unnamed, bytesOf("1,2,a\n3,4,b\n"),
         "part.csv: the network names no classes to match its labels to"},
        {"every class for a network that names none", unnamed, bytesOf("1,2,c\n3,4,a\n5,6,b\n"),
         "part.csv: the network names no classes to match its labels to"},
        {"a dataset file naming classes for a network that names none", unnamed,
         datasetBytes({{1, 2}}, {{1, 0, 0}}, {"c", "a", "b"}), "part.csv: the network names no classes to match its labels to"},
        {"more inputs", net, bytesOf("1,2,3,a\n"), "part.csv - Incompatible sizes"},
        {"too few target columns", net, bytesOf("1,2,0,1\n"), "the text has 4 columns"},
        {"a cell that is no number", net, bytesOf("1,2,0,0,1\n1,x,0,0,1\n"), "'x' is not a valid floating point value"},
        {"a damaged dataset file", net, {'N', 'L', 'D', ' ', 1}, "part.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same name, part.csv, is given for every case, even for dataset bytes, so the file
        // name in the message comes from the caller.
        const std::string message = refusal("part.csv", c.bytes, c.net);
        EXPECT_NE(message.find("part.csv"), std::string::npos) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

// The part's text is read with the training data's options.
TEST(PartFile, TextIsReadWithTheRunsOptions)
{
    const TNeuroNet net = classifier({"0", "1", "2"});
    std::string leftOut = "(before)";
    // The Labels option reads the last column as class names and turns them into one-hot targets.
    // leftOut starts non-empty and must be overwritten with an empty report.
    const TDatasetRows labels = DecodePartRows("part.csv", bytesOf("1,2,2\n3,4,0\n"), net,
                                               {TBadLines::Refuse, TLastColumn::Labels}, &leftOut);
    EXPECT_EQ(labels.Values, (std::vector<double>{1, 2, 0, 0, 1, 3, 4, 1, 0, 0}));
    EXPECT_EQ(leftOut, "");
    // Without options the three columns are read as 2 inputs and 1 target, which cannot fit 3
    // outputs.
    EXPECT_NE(refusal("part.csv", bytesOf("1,2,2\n3,4,0\n"), net).find("Incompatible sizes"), std::string::npos)
        << "by default the numbers are targets";

    // Skip leaves out the line with an empty cell and reports it by its line number, 2.
    const TDatasetRows skipped = DecodePartRows("part.csv", bytesOf("1,2,0,0,1\n1,,0,1,0\n3,4,1,0,0\n"), net,
                                                {TBadLines::Skip, TLastColumn::ByContent}, &leftOut);
    EXPECT_EQ(skipped.Values, (std::vector<double>{1, 2, 0, 0, 1, 3, 4, 1, 0, 0}));
    EXPECT_EQ(leftOut, "1 line left out (2)");
}

TEST(PartFile, TheDialogsCheckTakesSomeClassesAndTheReaderAnEmptyName)
{
    // Each CheckPartFile call overwrites reason, which is read right after the call it describes.
    TempDir dir;
    std::ofstream(dir.file("some.csv")) << "1,2,c\n3,4,a\n";
    std::ofstream(dir.file("many.csv")) << "1,2,a\n1,2,b\n1,2,c\n1,2,d\n";
    writeBytes(dir.file("some.nld"), datasetBytes({{1, 2}}, {{1, 0}}, {"c", "a"}));
    // A dataset with one unnamed target column: a width of 1 against 3 outputs gives the shared
    // size message.
    writeBytes(dir.file("two.nld"), datasetBytes({{1, 2}}, {{1, 0}}, {}));
    std::string reason;
    EXPECT_TRUE(CheckPartFile(dir.file("some.csv"), 2, 3, true, reason)) << reason;
    EXPECT_TRUE(CheckPartFile(dir.file("some.nld"), 2, 3, true, reason)) << reason;
    // Four distinct labels are more than the 3 outputs.
    EXPECT_FALSE(CheckPartFile(dir.file("many.csv"), 2, 3, true, reason));
    EXPECT_NE(reason.find("the last column's 4 classes"), std::string::npos) << reason;
    EXPECT_FALSE(CheckPartFile(dir.file("two.nld"), 2, 3, true, reason));
    EXPECT_EQ(reason, kIncompatibleDatasetSizes);
    // A file that does not exist is refused rather than thrown on.
    EXPECT_FALSE(CheckPartFile(dir.file("none.csv"), 2, 3, true, reason));

    // Labels with no class names to match them to, neither the network's nor the training data's.
    std::ofstream(dir.file("one-hot.csv")) << "1,2,0,0,1\n";
    writeBytes(dir.file("named.nld"), datasetBytes({{1, 2}}, {{1, 0, 0}}, {"c", "a", "b"}));
    // With the flag false, every labelled or named source is refused, even one whose names would
    // fit.
    for (const char* file : {"some.csv", "some.nld", "named.nld"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(CheckPartFile(dir.file(file), 2, 3, false, reason));
        EXPECT_EQ(reason, "the network names no classes to match its labels to");
    }
    // The same named dataset passes once names are available, and one-hot text passes without
    // them.
    EXPECT_TRUE(CheckPartFile(dir.file("named.nld"), 2, 3, true, reason)) << reason;
    EXPECT_TRUE(CheckPartFile(dir.file("one-hot.csv"), 2, 3, false, reason)) << reason;

    const TNeuroNet net = classifier();
    // An empty name reads as zero patterns instead of failing.
    EXPECT_EQ(ReadPartFile("", net).PatternCount(), 0);
    EXPECT_EQ(ReadPartFile(dir.file("some.csv"), net).Values, (std::vector<double>{1, 2, 0, 0, 1, 3, 4, 1, 0, 0}));
    // The one-pattern dataset's class c lands on the third output.
    EXPECT_EQ(ReadPartFile(dir.file("some.nld"), net).Values, (std::vector<double>{1, 2, 0, 0, 1}));
    EXPECT_THROW(ReadPartFile(dir.file("none.csv"), net), std::runtime_error);
}

}  // namespace
