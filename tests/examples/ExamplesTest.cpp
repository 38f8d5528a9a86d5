/*
 * Opens the shipped example networks and datasets from the source tree and checks each does what
 * its name says. The datasets cover XOR, one sine period, 2-bit addition and two labelled
 * classification texts. The xor network and xor dataset are checked against each other and trained
 * together. The text datasets are compared value by value with their binary versions. The
 * generated C header for xor is compared with CHeaderText of xor.crv. Paths come from the
 * CORVALITH_SOURCE_DIR and CORVALITH_XOR_HEADER build definitions.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/Network.h"
#include "files/CExport.h"
#include "files/DatasetFile.h"
#include "files/NetFile.h"
#include "training/TrainingRun.h"
#include "files/TextDataset.h"

// The networks in examples/ open and do what they promise.
namespace {

std::unique_ptr<TNeuroNet> openExample(const std::string& name)
{
    std::unique_ptr<TNeuroNet> net;
    // EXPECT rather than ASSERT, so a read failure is reported and a null pointer is returned.
    // Callers then stop at their ASSERT_TRUE(net).
    EXPECT_TRUE(ReadNetFile(std::string(CORVALITH_SOURCE_DIR) + "/examples/" + name, net)) << name;
    return net;
}

TEST(Examples, XorNetworkAnswersTheTruthTable)
{
    auto net = openExample("xor.crv");
    ASSERT_TRUE(net);
    ASSERT_EQ(net->InputCount(), 2);
    ASSERT_EQ(net->OutputCount(), 1);
    const double table[4][3] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
    for (const auto& row : table) {
        net->SetInput(1, row[0]);
        net->SetInput(2, row[1]);
        ASSERT_TRUE(net->Evaluate());
        // A tolerance of 0.001 on each of the four truth-table rows.
        EXPECT_NEAR(net->Outputs[0], row[2], 0.001) << row[0] << " xor " << row[1];
    }
}

TEST(Examples, WideNetworkHasWeightsOfBothSigns)
{
    auto net = openExample("wide-4-8-6-3.crv");
    ASSERT_TRUE(net);
    ASSERT_EQ(net->LayerCount(), 3);
    EXPECT_EQ(net->InputCount(), 4);
    EXPECT_EQ(net->Layer(1).NeuronCount(), 8);
    EXPECT_EQ(net->Layer(2).NeuronCount(), 6);
    EXPECT_EQ(net->Layer(3).NeuronCount(), 3);
    int negative = 0, positive = 0;
    // The 4-8-6-3 net has 4×8 + 8×6 + 6×3 = 98 weights. More than 20 of each sign is required.
    for (int k = 1; k <= net->LayerCount(); ++k)
        for (double w : net->Layer(k).Weights)
            (w < 0 ? negative : positive) += 1;
    EXPECT_GT(negative, 20);
    EXPECT_GT(positive, 20);
    EXPECT_TRUE(net->Evaluate());
}

struct Dataset {
    TMatrix inputs, outputs;
};

Dataset openDataset(const std::string& name)
{
    Dataset d;
    std::string error;
    // Only the Loaded result counts as success. Any other result prints the reader's error text.
    EXPECT_EQ(ReadDatasetFile(std::string(CORVALITH_SOURCE_DIR) + "/examples/" + name, d.inputs, d.outputs, error),
              DatasetReadResult::Loaded)
        << name << ": " << error;
    return d;
}

TEST(Examples, XorDatasetMatchesTheXorNetworksAnswers)
{
    const Dataset d = openDataset("xor.nld");
    ASSERT_EQ(d.inputs.Rows(), 4);
    ASSERT_EQ(d.inputs.Cols(), 2);
    ASSERT_EQ(d.outputs.Cols(), 1);
    auto net = openExample("xor.crv");
    ASSERT_TRUE(net);
    for (int p = 0; p < 4; ++p) {
        net->SetInput(1, double(d.inputs.GetItem(p, 0)));
        net->SetInput(2, double(d.inputs.GetItem(p, 1)));
        ASSERT_TRUE(net->Evaluate());
        EXPECT_NEAR(net->Outputs[0], double(d.outputs.GetItem(p, 0)), 0.001) << "pair " << p;
    }
}

// A run on xor.nld sets the ranges the network already holds, so training
// the example goes on from a network that answers XOR instead of wrecking it.
TEST(Examples, TrainingTheXorNetworkOnItsDatasetKeepsItAnswering)
{
    auto net = openExample("xor.crv");
    ASSERT_TRUE(net);
    const std::vector<TRange> inputRanges = net->InputRanges, outputRanges = net->OutputRanges;
    TDatasetRows rows;
    ASSERT_TRUE(LoadTrainingSet(std::string(CORVALITH_SOURCE_DIR) + "/examples/xor.nld", *net, rows));
    // The network's ranges must come through unchanged, so the data's ranges equal those already
    // stored.
    SetRangesFromData(*net, rows);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(net->InputRanges[i].Min, inputRanges[i].Min);
        EXPECT_EQ(net->InputRanges[i].Max, inputRanges[i].Max);
    }
    EXPECT_EQ(net->OutputRanges[0].Max, outputRanges[0].Max);
    net->LearningRate = 0.01;
    TMatrix errors(1, 4);
    double epochMax = 0;
    for (int epoch = 0; epoch < 10; ++epoch) {
        // TrainEpoch reports the epoch's largest error in epochMax. Every one of the 10 epochs
        // must stay under 0.001, so small steps at rate 0.01 never push the net away from XOR.
        ASSERT_TRUE(TrainEpoch(*net, rows, TAlgorithm::ErrorBackPropagation, errors, epochMax));
        EXPECT_LT(epochMax, 0.001) << "epoch " << epoch + 1;
    }
    // Releases what LoadTrainingSet set up, after the last epoch.
    FreeTrainingSet(*net, rows);
}

TEST(Examples, SineDatasetIsOnePeriod)
{
    const Dataset d = openDataset("sine.nld");
    ASSERT_EQ(d.inputs.Rows(), 50);
    ASSERT_EQ(d.inputs.Cols(), 1);
    ASSERT_EQ(d.outputs.Cols(), 1);
    EXPECT_EQ(d.inputs.GetItem(0, 0), 0.0L);
    // 50 points from 0 to 2π.
    EXPECT_NEAR(double(d.inputs.GetItem(49, 0)), 2 * std::numbers::pi, 1e-12);
    for (int p = 0; p < 50; ++p)
        EXPECT_NEAR(double(d.outputs.GetItem(p, 0)), std::sin(double(d.inputs.GetItem(p, 0))), 1e-15);
}

TEST(Examples, AdderDatasetHoldsEverySumOfTwoBitNumbers)
{
    const Dataset d = openDataset("adder-2bit.nld");
    ASSERT_EQ(d.inputs.Rows(), 16);
    ASSERT_EQ(d.inputs.Cols(), 4);
    ASSERT_EQ(d.outputs.Cols(), 3);
    for (int p = 0; p < 16; ++p) {
        const auto bit = [](const TMatrix& m, int p, int c) { return int(m.GetItem(p, c)); };
        const int a = 2 * bit(d.inputs, p, 0) + bit(d.inputs, p, 1);
        const int b = 2 * bit(d.inputs, p, 2) + bit(d.inputs, p, 3);
        // The three output bits are read as 4·b0 + 2·b1 + b2. For inputs 1,1,1,1 that means 3 + 3
        // = 6, so the outputs are 1,1,0.
        const int sum = 4 * bit(d.outputs, p, 0) + 2 * bit(d.outputs, p, 1) + bit(d.outputs, p, 2);
        EXPECT_EQ(sum, a + b) << "pair " << p;
    }
}

// Each text dataset is its binary twin, value for value, behind a header line.
TEST(Examples, TextDatasetsHoldTheBinaryDatasetsValues)
{
    for (const char* name : {"xor", "sine", "adder-2bit"}) {
        const Dataset binary = openDataset(std::string(name) + ".nld");
        TTextTable table;
        std::string error;
        ASSERT_TRUE(ReadTextTable(std::string(CORVALITH_SOURCE_DIR) + "/examples/" + name + ".csv", table, error))
            << error;
        // A header line supplies exactly one name per column.
        EXPECT_EQ(table.ColumnNames.size(), std::size_t(table.ColumnCount)) << name;
        Dataset text;
        // The output column count comes from the binary dataset, so both split at the same column.
        ASSERT_TRUE(SplitTextTable(table, binary.outputs.Cols(), text.inputs, text.outputs)) << name;
        ASSERT_EQ(text.inputs.Rows(), binary.inputs.Rows()) << name;
        ASSERT_EQ(text.inputs.Cols(), binary.inputs.Cols()) << name;
        for (int p = 0; p < binary.inputs.Rows(); ++p) {
            for (int c = 0; c < binary.inputs.Cols(); ++c)
                EXPECT_EQ(text.inputs.GetItem(p, c), binary.inputs.GetItem(p, c)) << name << " " << p;
            for (int c = 0; c < binary.outputs.Cols(); ++c)
                EXPECT_EQ(text.outputs.GetItem(p, c), binary.outputs.GetItem(p, c)) << name << " " << p;
        }
    }
}

// The header the build writes from the example tool's xor network is the
// export of examples/xor.crv, and the tree holds no copy of it.
TEST(Examples, XorHeaderIsWrittenByTheBuildFromXorCrv)
{
    auto net = openExample("xor.crv");
    ASSERT_TRUE(net);
    std::ifstream in(CORVALITH_XOR_HEADER, std::ios::binary);
    ASSERT_TRUE(in) << CORVALITH_XOR_HEADER;
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), CHeaderText(*net, "xor.h"));
    EXPECT_FALSE(std::filesystem::exists(std::string(CORVALITH_SOURCE_DIR) + "/examples/xor.h"));
}

}  // namespace

namespace {

// The labelled texts import as classifiers: the class column last.
TEST(Examples, LabelledTextsGiveOneOutputPerClass)
{
    const std::string examples = std::string(CORVALITH_SOURCE_DIR) + "/examples/";
    struct Case {
        std::string file;
        int rows;
        std::vector<std::string> classes;
        std::vector<long long> emptyCellLines;
    };
    const Case cases[] = {
        {"flowers-3class.csv", 150, {"alba", "rubra", "viridis"}, {}},
        {"pumps-good-faulty.csv", 198, {"faulty", "good"}, {38, 143}},
    };
    for (const Case& c : cases) {
        TTextTable table;
        std::string error;
        // A strict read fails exactly when the file has lines with empty cells.
        EXPECT_EQ(ReadTextTable(examples + c.file, table, error), c.emptyCellLines.empty()) << c.file << ": " << error;
        // In Skip mode those lines are dropped and their line numbers recorded in SkippedLines,
        // here 38 and 143 for the pumps file.
        ASSERT_TRUE(ReadTextTable(examples + c.file, table, error, TBadLines::Skip)) << c.file << ": " << error;
        EXPECT_EQ(table.SkippedLines, c.emptyCellLines) << c.file;
        TMatrix inputs, outputs;
        std::vector<std::string> classes;
        // One class column is split off into outputs and classes. The remaining four columns are
        // the inputs.
        ASSERT_TRUE(SplitTextTable(table, 1, inputs, outputs, classes, error)) << c.file << ": " << error;
        EXPECT_EQ(inputs.Rows(), c.rows) << c.file;
        EXPECT_EQ(inputs.Cols(), 4) << c.file;
        EXPECT_EQ(classes, c.classes) << c.file;
        EXPECT_EQ(table.ColumnNames.back(), "class") << c.file;
    }
}

}  // namespace
