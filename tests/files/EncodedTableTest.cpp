/*
 * Tests the reading of text tables whose inputs hold categories and gaps, and the input encoding
 * learned from them. ParseTextTable turns text into a TTextTable whose Values hold numbers, label
 * indices for category columns and NaN for gaps. LearnInputEncoding derives a TInputEncoding of
 * one-hot categories, optional missing-value inputs and fill values. SplitEncodedTable expands a
 * table into input and target matrices by that encoding, leaving gaps as NaN until FillGaps or
 * FillRunGaps replaces them. The encoding then travels with a network, shapes its input ranges,
 * and is stored in and checked against its network file.
 */
#include "files/EncodedTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "engine/Network.h"
#include "engine/NetworkShape.h"
#include "files/FileExtras.h"
#include "files/NetFile.h"
#include "training/RunSetup.h"
#include "training/TrainingRun.h"

namespace {

// Parses with gaps and categories allowed and the given column kinds. A failed parse fails the
// test through the EXPECT and still returns the table as the parse left it, so later checks report
// too.
TTextTable mixedTable(const std::string& text, std::vector<TColumnReading> kinds = {})
{
    TTextTable table;
    std::string reason;
    EXPECT_TRUE(ParseTextTable(text, table, reason, TBadLines::Refuse, 2, TLastColumn::ByContent, {true, kinds}))
        << reason;
    return table;
}

// Gaps reach Values as NaN, and NaN compares equal to nothing, so a gap can only be found this
// way.
bool isGap(double v) { return std::isnan(v); }

// Returns the class column recorded for input column c, or nullptr when that column was read as
// numbers.
const TClassColumn* columnAt(const TTextTable& table, int c)
{
    for (const TClassColumn& column : table.ClassColumns)
        if (column.Column == c)
            return &column;
    return nullptr;
}

TEST(EncodedTable, ReadsCategoriesAndGapsAmongTheInputs)
{
    // The first line's gaps decide nothing: a column is judged by its cells.
    const TTextTable table = mixedTable("colour,size,code,w,kind\n"
                                        "NA,,7,1.5,yes\n"
                                        "red,S,3,nan,no\n"
                                        "blue,M,7,,yes\n"
                                        "red,?,3,2,no\n");
    ASSERT_EQ(table.RowCount, 4);
    ASSERT_NE(columnAt(table, 0), nullptr);
    EXPECT_EQ(columnAt(table, 0)->Labels, (std::vector<std::string>{"blue", "red"}));
    ASSERT_NE(columnAt(table, 1), nullptr);
    EXPECT_EQ(columnAt(table, 1)->Labels, (std::vector<std::string>{"M", "S"}));
    EXPECT_EQ(columnAt(table, 2), nullptr) << "a column of numbers stays one";
    ASSERT_NE(columnAt(table, 4), nullptr);
    // Per column: colour has its NA; size has the empty cell and '?'; code has none; w has 'nan'
    // and the empty cell; kind has none.
    EXPECT_EQ(table.GapCounts, (std::vector<int>{1, 2, 0, 2, 0}));
    // Values is row-major over five columns: index 0 is row 0's colour, 5 is row 1's colour, 7 is
    // row 1's code and 8 is row 1's w.
    EXPECT_TRUE(isGap(table.Values[0]));
    EXPECT_EQ(table.Values[5], 1.0) << "red is the second colour";
    EXPECT_TRUE(isGap(table.Values[8]));
    EXPECT_EQ(table.Values[7], 3.0);
}

TEST(EncodedTable, KindsAskedForOverrideWhatTheCellsSuggest)
{
    // Column 0 is forced to categories though its cells are numbers, while Auto leaves column 1 to
    // be judged by its cells.
    const TTextTable table = mixedTable("code,w,y\n10,1,0\n9,2,1\n10,,0\n",
                                        {TColumnReading::Category, TColumnReading::Auto});
    ASSERT_NE(columnAt(table, 0), nullptr);
    // Codes that are numbers go by value, as class labels do.
    EXPECT_EQ(columnAt(table, 0)->Labels, (std::vector<std::string>{"9", "10"}));
    // Categories are matched by their text, so one number written two ways
    // may stand in a column of them, where it would be one class twice.
    const TTextTable twoWays = mixedTable("code,y\n1,0\n1.0,1\n-0,0\n", {TColumnReading::Category});
    ASSERT_NE(columnAt(twoWays, 0), nullptr);
    EXPECT_EQ(columnAt(twoWays, 0)->Labels.size(), 3u);
    // Read as class labels, the target's 1.0 and 1 are the same number written two ways, which is
    // refused.
    TTextTable numbers;
    std::string reason;
    EXPECT_FALSE(ParseTextTable("code,y\n1,0\n2,1.0\n1,1\n", numbers, reason, TBadLines::Refuse, 2,
                                TLastColumn::Labels, {true, {}}));
    EXPECT_NE(reason.find("the same number"), std::string::npos) << reason;
    EXPECT_FALSE(ParseTextTable("a,y\nred,1\nblue,2\n", numbers, reason, TBadLines::Refuse, 2, TLastColumn::ByContent,
                                {true, {TColumnReading::Number}}));
    EXPECT_NE(reason.find("Line 2, column 1"), std::string::npos) << reason;
}

TEST(EncodedTable, MistakesAndPlainReadingsAreRefusedAsBefore)
{
    struct Case {
        const char* what;
        std::string text;
        TInputCells cells;
        std::string expected;
    };
    const Case cases[] = {
        {"text among numbers is a mistake", "a,y\n1,0\nx,1\n2,0\n", {true, {}}, "Line 3, column 1"},
        {"without categories text among the inputs is refused", "a,y\nred,0\nblue,1\n", {}, "only a target column"},
        {"without gaps an empty cell is refused", "a,y\n1,0\n,1\n", {}, "the cell is empty"},
        {"a missing target is no gap", "a,y\n1,0\n2,\n", {true, {}}, "Line 3, column 2"},
        {"nor is one in an earlier target column", "a,y1,y2\n1,0,1\n2,,1\n", {true, {}, 2}, "Line 3, column 2"},
    };
    for (const Case& c : cases) {
        TTextTable table;
        std::string reason;
        EXPECT_FALSE(ParseTextTable(c.text, table, reason, TBadLines::Refuse, 2, TLastColumn::ByContent, c.cells)) << c.what;
        EXPECT_NE(reason.find(c.expected), std::string::npos) << c.what << ": " << reason;
    }
}

TEST(EncodedTable, EncodesCategoriesOneHotAndFillsGapsWithWhatTheRowsHoldMost)
{
    // Colour holds red, blue, red and a gap; w holds 1, a gap, 5 and 3.
    const TTextTable table = mixedTable("colour,w,y\nred,1,0\nblue,,1\nred,5,0\n,3,1\n");
    TInputEncoding encoding;
    std::string reason;
    // The true argument asks for a missing-value input after each column with gaps, as the names
    // below show.
    ASSERT_TRUE(LearnInputEncoding(table, 1, true, encoding, reason)) << reason;
    EXPECT_EQ(EncodedInputNames(encoding),
              (std::vector<std::string>{"colour=blue", "colour=red", "colour missing", "w", "w missing"}));
    // A category's fill is a label index: red is index 1 in the sorted labels blue, red.
    EXPECT_EQ(encoding.Columns[0].Fill, 1.0) << "red is the most frequent colour";
    EXPECT_EQ(encoding.Columns[1].Fill, 3.0) << "the mean of 1, 5 and 3";

    TMatrix inputs, targets;
    std::vector<std::string> classes, unseen;
    ASSERT_TRUE(SplitEncodedTable(table, 1, encoding, inputs, targets, classes, reason, unseen)) << reason;
    // Gaps stay NaN through the split, so the rows hold them until FillGaps.
    TDatasetRows rows = RowsFromMatrices(inputs, targets);
    EXPECT_TRUE(HasGaps(rows));
    FillGaps(encoding, rows);
    EXPECT_FALSE(HasGaps(rows));
    // Each row is five inputs followed by the target. Row 1's w gap becomes the mean 3 with its
    // missing input set to 1. Row 3's colour gap becomes red's one-hot with colour missing set to
    // 1.
    const std::vector<std::vector<double>> expected = {
        {0, 1, 0, 1, 0, 0}, {1, 0, 0, 3, 1, 1}, {0, 1, 0, 5, 0, 0}, {0, 1, 1, 3, 0, 1}};
    for (int p = 0; p < 4; ++p) {
        const auto in = rows.Inputs(p);
        std::vector<double> row(in.begin(), in.end());
        row.push_back(rows.Targets(p)[0]);
        EXPECT_EQ(row, expected[std::size_t(p)]) << "row " << p;
    }
}

TEST(EncodedTable, ACategoryNeverSeenGivesZerosAndIsNamed)
{
    const TTextTable training = mixedTable("colour,w,y\nred,1,0\nblue,2,1\n");
    TInputEncoding encoding;
    std::string reason;
    // Learned without missing-value inputs, so the encoding is the two colour one-hots and w.
    ASSERT_TRUE(LearnInputEncoding(training, 1, false, encoding, reason)) << reason;
    // The later table is read with the kinds the encoding keeps, so colour stays a category even
    // with the new value purple.
    const TTextTable later = mixedTable("colour,w\npurple,1\nred,2\npurple,3\n", InputCellsFor(encoding).Kinds);
    TMatrix inputs, targets;
    std::vector<std::string> classes, unseen;
    // There is no target column here, hence 0 where the training table passes 1.
    ASSERT_TRUE(SplitEncodedTable(later, 0, encoding, inputs, targets, classes, reason, unseen)) << reason;
    // Two purple rows name it only once.
    EXPECT_EQ(unseen, (std::vector<std::string>{"colour=purple"}));
    // Purple in row 0 sets neither blue nor red; red in row 1 sets input 1.
    EXPECT_EQ(double(inputs.GetItem(0, 0)), 0.0);
    EXPECT_EQ(double(inputs.GetItem(0, 1)), 0.0);
    EXPECT_EQ(double(inputs.GetItem(1, 1)), 1.0);
    EXPECT_NE(UnseenCategoriesMessage(unseen, false).find("colour=purple"), std::string::npos);
}

TEST(EncodedTable, GapTextsAreExactAndUnknownCategoriesAreNamedATenAndMore)
{
    struct Case {
        const char* text;
        bool gap;
    };
    // Only these exact texts are gaps. Surrounding spaces or tabs, blank text and 'none' are not.
    const Case cases[] = {{"", true},    {"NA", true},    {"n/a", true},   {"NaN", true},  {"NULL", true},
                          {"?", true},   {" NA ", false}, {"\tna", false}, {"  ", false}, {"none", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsGapText(c.text), c.gap) << "'" << c.text << "'";

    TInputEncoding encoding;
    // A one-column category encoding with the labels blue and red, built directly, so each row
    // fills two output values.
    encoding.Columns.push_back({"colour", TColumnKind::Category, {"blue", "red"}, 0, false});
    std::vector<std::string> unseen;
    std::string reason;
    double out[2];
    // 5000 distinct unknown categories are each encoded without failing, while the unseen list
    // stops growing at eleven.
    for (int k = 0; k < 5000; ++k) {
        const std::string text = "colour" + std::to_string(k);
        const TRawCell cell = TRawCell::Of(std::string_view(text));
        ASSERT_TRUE(EncodeRow(encoding, std::span(&cell, 1), out, unseen, reason));
    }
    EXPECT_EQ(unseen.size(), 11u) << "enough to name ten and say there are more";
    EXPECT_NE(UnseenCategoriesText(unseen).find(", ..."), std::string::npos);
    // Newlines and control bytes in names are escaped, so the list stays on one line.
    EXPECT_EQ(UnseenCategoriesText({"colour=hill\nside", "colour=\x01"}), "colour=hill\\nside, colour=\\x01");
}

TEST(EncodedTable, AHeaderThatNamesOtherColumnsIsRefused)
{
    const TTextTable training = mixedTable("a,b,y\n1,2,0\n3,4,1\n");
    TInputEncoding encoding;
    std::string reason;
    ASSERT_TRUE(LearnInputEncoding(training, 1, false, encoding, reason)) << reason;
    struct Case {
        std::string text;
        bool accepted;
    };
    // The same header, or none, is accepted; swapped or renamed inputs are refused. The reason
    // string keeps the message of the last refusal.
    const Case cases[] = {{"a,b,y\n1,7,0\n", true}, {"1,7,0\n", true}, {"b,a,y\n1,7,0\n", false}, {"a,c,y\n1,7,0\n", false}};
    for (const Case& c : cases) {
        TMatrix inputs, targets;
        std::vector<std::string> classes, unseen;
        EXPECT_EQ(SplitEncodedTable(mixedTable(c.text, InputCellsFor(encoding).Kinds), 1, encoding, inputs, targets,
                                    classes, reason, unseen),
                  c.accepted)
            << c.text;
    }
    EXPECT_NE(reason.find("Column 2 is 'c' where the network's column 2 is 'b'"), std::string::npos) << reason;
    // With these names the swapped header b,a raises no problem, unlike above.
    TInputEncoding ownNames = encoding;
    ownNames.Columns[0].Name = "x1";
    ownNames.Columns[1].Name = "x2";
    EXPECT_EQ(HeaderProblem(mixedTable("b,a,y\n1,7,0\n"), ownNames), "") << "names the network made up say nothing";
}

TEST(EncodedTable, ARunLearnsItsFillsFromItsTrainingPartAlone)
{
    // Half the rows go to validation; their values must not move the fill,
    // whether the training rows have gaps or not.
    TInputEncoding noGaps;
    {
        std::string text = "w,y\n";
        for (int p = 0; p < 40; ++p)
            text += std::to_string(p) + "," + std::to_string(p % 2) + "\n";
        const TTextTable table = mixedTable(text);
        std::string reason;
        ASSERT_TRUE(LearnInputEncoding(table, 1, false, noGaps, reason)) << reason;
        // The mean of 0 to 39 over all 40 rows: 780 / 40 = 19.5.
        EXPECT_EQ(noGaps.Columns[0].Fill, 19.5);
        TMatrix inputs, targets;
        std::vector<std::string> classes, unseen;
        ASSERT_TRUE(SplitEncodedTable(table, 1, noGaps, inputs, targets, classes, reason, unseen)) << reason;
        TDatasetRows rows = RowsFromMatrices(inputs, targets);
        TNetworkShape shape;
        shape.Sizes = {1, 2, 1};
        const std::unique_ptr<TNeuroNet> net = MakeNetwork(shape, 1);
        net->InputEncoding = noGaps;
        TTrainingSettings settings;
        settings.ValidationPercent = 50;
        settings.SplitSeed = 3;
        TDatasetRows noFile, noTest;
        // FillRunGaps learns the fill again from the run's training rows and stores it in the
        // network's encoding.
        FillRunGaps(*net, rows, settings, noFile, noTest);
        double sum = 0;
        // The same settings give the same split, so the expected mean is taken over exactly the
        // rows FillRunGaps used.
        const TSplitIndices parts = RunSplitIndices(rows.PatternCount(), settings, false, false);
        for (int p : parts.Training)
            sum += rows.Inputs(p)[0];
        EXPECT_DOUBLE_EQ(net->InputEncoding.Columns[0].Fill, sum / double(parts.Training.size()));
        EXPECT_NE(net->InputEncoding.Columns[0].Fill, 19.5);
    }
    std::string text = "w,y\n";
    // Every fifth row, starting at row 0, has an empty w: eight gaps among forty rows.
    for (int p = 0; p < 40; ++p)
        text += (p % 5 == 0 ? std::string() : std::to_string(p)) + "," + std::to_string(p % 2) + "\n";
    const TTextTable table = mixedTable(text);
    TInputEncoding encoding;
    std::string reason;
    ASSERT_TRUE(LearnInputEncoding(table, 1, false, encoding, reason)) << reason;
    TMatrix inputs, targets;
    std::vector<std::string> classes, unseen;
    ASSERT_TRUE(SplitEncodedTable(table, 1, encoding, inputs, targets, classes, reason, unseen)) << reason;
    TDatasetRows rows = RowsFromMatrices(inputs, targets);
    TNetworkShape shape;
    shape.Sizes = {1, 2, 1};
    const std::unique_ptr<TNeuroNet> net = MakeNetwork(shape, 1);
    net->InputEncoding = encoding;
    TTrainingSettings settings;
    settings.ValidationPercent = 50;
    settings.SplitSeed = 3;
    TDatasetRows noFile, noTest;
    // FillRunGaps works on a copy, so rows keeps its NaNs and shows below where the gaps were.
    TDatasetRows filled = rows;
    FillRunGaps(*net, filled, settings, noFile, noTest);

    const TSplitIndices parts = RunSplitIndices(rows.PatternCount(), settings, false, false);
    double sum = 0;
    int count = 0;
    // Gaps are left out, so only the training rows' actual values are averaged.
    for (int p : parts.Training)
        if (!std::isnan(rows.Inputs(p)[0])) {
            sum += rows.Inputs(p)[0];
            ++count;
        }
    EXPECT_DOUBLE_EQ(net->InputEncoding.Columns[0].Fill, sum / count);
    EXPECT_NE(net->InputEncoding.Columns[0].Fill, encoding.Columns[0].Fill) << "the fill of every row differs";
    EXPECT_FALSE(HasGaps(filled));
    for (int p = 0; p < rows.PatternCount(); ++p) {
        if (std::isnan(rows.Inputs(p)[0])) {
            EXPECT_EQ(filled.Inputs(p)[0], net->InputEncoding.Columns[0].Fill);
        }
    }
}

TEST(EncodedTable, CategoryAndMissingValueInputsKeepTheirZerosAndOnesWhileNumbersAreScaled)
{
    // Colour holds blue, green and red with no gap; w has one gap.
    const TTextTable table = mixedTable("colour,w,y\nred,1,0\nblue,,1\nred,5,0\ngreen,3,1\nred,4,0\n");
    TInputEncoding encoding;
    std::string reason;
    ASSERT_TRUE(LearnInputEncoding(table, 1, true, encoding, reason)) << reason;
    // The inputs are the three colour one-hots, w, and w's missing input. Colour gets no missing
    // input since it has no gap, so only input 3 is numeric.
    EXPECT_EQ(ZeroOneInputs(encoding), (std::vector<bool>{true, true, true, false, true}));
    TMatrix inputs, targets;
    std::vector<std::string> classes, unseen;
    ASSERT_TRUE(SplitEncodedTable(table, 1, encoding, inputs, targets, classes, reason, unseen)) << reason;
    TDatasetRows rows = RowsFromMatrices(inputs, targets);
    FillGaps(encoding, rows);
    TNetworkShape shape;
    shape.Sizes = {EncodedWidth(encoding), 2, 1};
    const std::unique_ptr<TNeuroNet> net = MakeNetwork(shape, 1);
    net->InputEncoding = encoding;
    // Ranges are reset to the network's widths before SetRangesFromData fills them from the rows.
    net->ResetRanges(net->InputCount(), net->OutputCount());
    SetRangesFromData(*net, rows);
    // Zero-one inputs keep an inactive range and so stay unscaled, while w and the output get
    // active ones.
    for (int i : {0, 1, 2, 4})
        EXPECT_FALSE(net->InputRanges[std::size_t(i)].active()) << "input " << i;
    EXPECT_TRUE(net->InputRanges[3].active());
    EXPECT_TRUE(net->OutputRanges[0].active());
}

TEST(EncodedTable, TheNetworkFileKeepsTheEncodingAndRefusesOneThatDoesNotFit)
{
    // The first label, read from a quoted cell, holds a quote and a comma, so it tests that labels
    // survive the file as read.
    const TTextTable table = mixedTable("colour,w,y\n\"r\"\"e,d\",1,0\nblue,,1\n");
    TInputEncoding encoding;
    std::string reason;
    ASSERT_TRUE(LearnInputEncoding(table, 1, true, encoding, reason)) << reason;
    TNetworkShape shape;
    shape.Sizes = {EncodedWidth(encoding), 3, 1};
    std::unique_ptr<TNeuroNet> net = MakeNetwork(shape, 7);
    net->InputEncoding = encoding;
    // Encoding, decoding and encoding again give the same bytes, so the file keeps the encoding
    // exactly.
    const std::vector<std::uint8_t> bytes = EncodeNetFile(*net);
    const std::unique_ptr<TNeuroNet> back = DecodeNetFile(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->InputEncoding, encoding);
    EXPECT_EQ(EncodeNetFile(*back), bytes);

    // A name too long for a category is refused before it reaches a file.
    TInputEncoding longName = encoding;
    longName.Columns[0].Name = std::string(300, 'n');
    EXPECT_NE(InputEncodingProblem(longName), "");

    // A network whose inputs no longer match its columns drops them.
    net->SetInputCount(EncodedWidth(encoding) + 1);
    EXPECT_TRUE(net->InputEncoding.Empty());

    // Extras whose columns give other inputs than the file's are damage.
    const std::string tag(kExtrasTag.begin(), kExtrasTag.end());
    // The extras section is found by the last occurrence of its tag, and everything before it is
    // kept.
    const std::size_t at = std::string(bytes.begin(), bytes.end()).rfind(tag);
    ASSERT_NE(at, std::string::npos);
    TInputEncoding narrower = encoding;
    // Without w's missing input, the section describes one input fewer than the network has.
    narrower.Columns[1].Indicator = false;
    ByteWriter extras;
    PutExtras(extras, TFileExtras{kStandardizedInputs | kInputEncoding, {}, narrower});
    std::vector<std::uint8_t> damaged(bytes.begin(), bytes.begin() + std::ptrdiff_t(at));
    damaged.insert(damaged.end(), extras.Bytes().begin(), extras.Bytes().end());
    EXPECT_EQ(DecodeNetFile(damaged), nullptr);
    // Assigning a fresh ByteWriter empties extras before the section is written again.
    PutExtras(extras = ByteWriter(), TFileExtras{kStandardizedInputs | kInputEncoding, {}, encoding});
    std::vector<std::uint8_t> rewritten(bytes.begin(), bytes.begin() + std::ptrdiff_t(at));
    rewritten.insert(rewritten.end(), extras.Bytes().begin(), extras.Bytes().end());
    EXPECT_NE(DecodeNetFile(rewritten), nullptr) << "the same section written again reads";
    PutExtras(extras = ByteWriter(), TFileExtras{kStandardizedInputs | kInputEncoding, {}, {}});
    std::vector<std::uint8_t> noColumns(bytes.begin(), bytes.begin() + std::ptrdiff_t(at));
    noColumns.insert(noColumns.end(), extras.Bytes().begin(), extras.Bytes().end());
    EXPECT_EQ(DecodeNetFile(noColumns), nullptr) << "raw columns announced and none given";
}

}  // namespace
