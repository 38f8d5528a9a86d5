/*
 * Runs the command-line program on a 60-row table of two category columns, a number column with
 * gaps and a class column, which the fixture writes fresh before each test. new --from-data builds
 * a network whose inputs, outputs and output activation follow the columns. makeAndTrain then
 * trains it with a validation part and a record, and evaluate, replay and train go on to use
 * those. The tests read the saved networks back to check shape, input names and fills, and check
 * exit statuses 0, 2 and 3 and the messages the commands print.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/NetworkShape.h"
#include "files/NetFile.h"
#include "tests/cli/CliRun.h"
#include "tests/files/TestFiles.h"

using cli_run::cli;
using cli_run::quoted;

namespace {

// Colour and size are categories, weight has gaps in three spellings, and
// the class follows the colour and the weight.
std::string tableText()
{
    // Colours cycle by p % 3 and sizes by p % 4, so each of the twelve pairs comes up five times;
    // the fourth size is empty, which makes it a gap and not a category.
    std::string text = "colour,size,weight,kind\n";
    const char* colours[] = {"red", "green", "blue"};
    const char* sizes[] = {"S", "M", "L", ""};
    for (int p = 0; p < 60; ++p) {
        // weight runs from 5 to 15. The class is yes when exactly one of "red" and "weight over
        // 10" holds: p = 0 is red with weight 5, so yes; p = 1 is green with weight 12, so yes; p
        // = 3 is red with weight 15, so no.
        const double weight = 5 + (p * 7) % 11;
        const bool yes = (p % 3 == 0) != (weight > 10);
        // The gap spellings are tried in order, so p = 4 gives NA, p = 7 gives an empty cell, and
        // p = 0 or 13 gives nan; every other cell is std::to_string text such as 5.000000.
        const std::string w = p % 10 == 4 ? "NA" : p % 10 == 7 ? "" : p % 13 == 0 ? "nan" : std::to_string(weight);
        text += std::string(colours[p % 3]) + "," + sizes[p % 4] + "," + w + "," + (yes ? "yes" : "no") + "\n";
    }
    return text;
}

class RawColumns : public ::testing::Test {
protected:
    void SetUp() override { write("data.csv", tableText()); }

    void write(const std::string& name, const std::string& text) const { std::ofstream(dir.file(name)) << text; }
    std::string file(const std::string& name) const { return quoted(dir.file(name)); }

    // EXPECT_TRUE only records a failed read, so the pointer may come back null; every caller
    // ASSERT_TRUEs it before use.
    std::unique_ptr<TNeuroNet> network(const std::string& name) const
    {
        std::unique_ptr<TNeuroNet> net;
        EXPECT_TRUE(ReadNetFile(dir.file(name), net));
        return net;
    }

    // A network made from the data and trained on it.
    void makeAndTrain(const std::string& extra = "") const
    {
        // An ASSERT here returns from this helper alone, so the calling test goes on and fails at
        // its own checks of net.crv. The fixed seed keeps the start network the same on every run.
        ASSERT_EQ(cli("new --from-data " + file("data.csv") + " --layers 4 --seed 3 " + extra + " --out " + file("start.crv"))
                      .status,
                  0);
        // --validation 20 holds out 12 of the 60 rows, and run.json records the run for replay and
        // for evaluate --part.
        ASSERT_EQ(cli("train " + file("start.crv") + " " + file("data.csv") + " --validation 20 --quiet --out "
                      + file("net.crv") + " --record " + file("run.json"))
                      .status,
                  0);
    }

    TempDir dir;
};

TEST_F(RawColumns, NewTakesItsInputsAndOutputsFromTheColumns)
{
    struct Case {
        std::string options;
        std::string shape;
        std::vector<std::string> names;
    };
    // The 7 inputs are three colours, three sizes and weight, with names sorted; the empty size is
    // a gap, not a category. --missing indicator adds one input for each column with gaps, which
    // gives 9. The two outputs are the classes no and yes.
    const Case cases[] = {
        {"--layers 4", "7-4-2", {"colour=blue", "colour=green", "colour=red", "size=L", "size=M", "size=S", "weight"}},
        {"--layers 5-3 --missing indicator", "9-5-3-2",
         {"colour=blue", "colour=green", "colour=red", "size=L", "size=M", "size=S", "size missing", "weight",
          "weight missing"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(cli("new --from-data " + file("data.csv") + " " + c.options + " --seed 1 --out " + file("n.crv")).status, 0)
            << c.options;
        const std::unique_ptr<TNeuroNet> net = network("n.crv");
        ASSERT_TRUE(net);
        EXPECT_EQ(ShapeText(*net), c.shape) << c.options;
        EXPECT_EQ(EncodedInputNames(net->InputEncoding), c.names) << c.options;
        EXPECT_EQ(net->ClassNames, (std::vector<std::string>{"no", "yes"}));
        EXPECT_EQ(ActivationOf(net->Layers.back()->Params), TActivation::Softmax);
    }
}

TEST_F(RawColumns, NewRefusesWhatCannotMakeANetwork)
{
    struct Case {
        std::string arguments;
        int status;
    };
    write("codes.csv", "code,y\n1,0.5\n2,0.25\n");
    // Status 2 covers a shape given alongside --from-data, an unknown --missing, zero layers, and
    // a category column that is the target or does not exist. Status 3 covers --outputs 4 and a
    // data file that does not exist.
    const Case cases[] = {
        {"4-2-1 --from-data " + file("data.csv"), 2},
        {"--from-data " + file("data.csv") + " --missing often", 2},
        {"--from-data " + file("data.csv") + " --layers 0", 2},
        {"--from-data " + file("data.csv") + " --category-columns kind", 2},
        {"--from-data " + file("data.csv") + " --category-columns 9", 2},
        {"--from-data " + file("data.csv") + " --outputs 4", 3},
        {"--from-data " + file("missing.csv"), 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli("new " + c.arguments + " --out " + file("n.crv") + " 2>/dev/null").status, c.status) << c.arguments;
    // Naming the numeric code column turns 1 and 2 into categories, and the numeric y target gives
    // a linear output.
    ASSERT_EQ(cli("new --from-data " + file("codes.csv") + " --category-columns code --out " + file("n.crv")).status, 0);
    const std::unique_ptr<TNeuroNet> codes = network("n.crv");
    ASSERT_TRUE(codes);
    EXPECT_EQ(EncodedInputNames(codes->InputEncoding), (std::vector<std::string>{"code=1", "code=2"}));
    EXPECT_EQ(ActivationOf(codes->Layers.back()->Params), TActivation::Linear) << "numbers as targets: regression";
}

TEST_F(RawColumns, EvaluateFillsAGapAsTheTrainedNetworkLearnedAndWarnsOfUnknownCategories)
{
    makeAndTrain();
    const std::unique_ptr<TNeuroNet> net = network("net.crv");
    ASSERT_TRUE(net);
    // Columns follow the header, so index 1 is size and index 2 is weight. size.Fill indexes its
    // Categories, while weight.Fill is a number written with 17 digits so the same double is read
    // back. The gap row and the filled row must therefore give the same output text.
    const TInputColumn& weight = net->InputEncoding.Columns[2];
    const TInputColumn& size = net->InputEncoding.Columns[1];
    std::ostringstream filled;
    filled.precision(17);
    filled << "colour,size,weight\nred," << size.Categories[std::size_t(size.Fill)] << "," << weight.Fill << "\n";
    // N/A never occurs in the training data, yet it is read as a gap as well.
    write("gap.csv", "colour,size,weight\nred,,N/A\n");
    write("filled.csv", filled.str());
    const auto gap = cli("evaluate " + file("net.crv") + " " + file("gap.csv"));
    ASSERT_EQ(gap.status, 0);
    EXPECT_EQ(gap.out, cli("evaluate " + file("net.crv") + " " + file("filled.csv")).out);

    write("unseen.csv", "colour,size,weight\npurple,S,7\n");
    // 2>&1 merges the warning into out. By default the unknown category is named and the run still
    // succeeds; with --strict-categories it ends with status 3.
    const auto warned = cli("evaluate " + file("net.crv") + " " + file("unseen.csv") + " 2>&1");
    EXPECT_EQ(warned.status, 0);
    EXPECT_NE(warned.out.find("colour=purple"), std::string::npos) << warned.out;
    const auto strict = cli("evaluate " + file("net.crv") + " " + file("unseen.csv") + " --strict-categories 2>&1");
    EXPECT_EQ(strict.status, 3);
    EXPECT_NE(strict.out.find("colour=purple"), std::string::npos) << strict.out;
    // Training on more data that holds the unknown colour is refused only under
    // --strict-categories.
    write("more.csv", tableText() + "purple,S,7,no\n");
    EXPECT_EQ(cli("train " + file("net.crv") + " " + file("more.csv") + " --strict-categories --quiet --out "
                  + file("again.crv") + " 2>/dev/null")
                  .status,
              3);
    EXPECT_EQ(cli("train " + file("net.crv") + " " + file("more.csv") + " --quiet --out " + file("again.crv")
                  + " 2>/dev/null")
                  .status,
              0);
}

TEST_F(RawColumns, ARunOnRawColumnsReplaysAndEvaluatesItsParts)
{
    makeAndTrain("--missing indicator");
    // Replaying the record from the same start network and data must rebuild net.crv exactly.
    const auto replayed = cli("replay " + file("run.json") + " " + file("start.crv") + " " + file("data.csv") + " --quiet");
    EXPECT_EQ(replayed.status, 0);
    EXPECT_NE(replayed.out.find("the same network, bit for bit"), std::string::npos) << replayed.out;
    const auto part = cli("evaluate " + file("net.crv") + " " + file("data.csv") + " --record " + file("run.json")
                          + " --part validation");
    EXPECT_EQ(part.status, 0);
    // The output is one header line plus the 12 validation rows, which are 20 percent of 60.
    EXPECT_EQ(std::count(part.out.begin(), part.out.end(), '\n'), 1 + 12) << part.out;
}

TEST_F(RawColumns, RefusesAHeaderOfOtherColumnsAndAModelOfTextsThatAreNotUtf8)
{
    makeAndTrain();
    // The same columns in another order end with status 3 and a message naming the first mismatch.
    write("swapped.csv", "size,colour,weight\nS,red,7\n");
    const auto swapped = cli("evaluate " + file("net.crv") + " " + file("swapped.csv") + " 2>&1");
    EXPECT_EQ(swapped.status, 3);
    EXPECT_NE(swapped.out.find("Column 1 is 'size' where the network's column 1 is 'colour'"), std::string::npos)
        << swapped.out;
    // A file whose first line is data and not the header is still evaluated.
    write("headless.csv", "red,S,7\n");
    EXPECT_EQ(cli("evaluate " + file("net.crv") + " " + file("headless.csv")).status, 0);

    // The bytes 0xE9 and 0xE8 stand alone, so these categories are not UTF-8. new accepts them,
    // but export-onnx refuses with status 3 and leaves no model file.
    write("latin.csv", "name,w,y\ncaf\xe9,1,0\ncaf\xe8,2,1\nbar,3,0\n");
    ASSERT_EQ(cli("new --from-data " + file("latin.csv") + " --layers 2 --out " + file("latin.crv")).status, 0);
    const auto model = cli("export-onnx " + file("latin.crv") + " " + file("latin.onnx") + " 2>&1");
    EXPECT_EQ(model.status, 3);
    EXPECT_NE(model.out.find("is not UTF-8 text"), std::string::npos) << model.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("latin.onnx")));
}

}  // namespace
