/*
 * Tests turning a parsed text table's input columns into network inputs. It covers which tables
 * need an encoding and how many inputs one makes, which tables are refused and why, how gaps are
 * filled and flagged, and how a network's known encoding is reused by column position. rawTable
 * parses the texts, refusing bad lines. ImportEncodedTable changes its result only on success,
 * which several tests check by seeding the result first and reading it after a refusal.
 */
#include "files/TableImport.h"

#include <cmath>

#include <gtest/gtest.h>

#include "files/EncodedTable.h"

namespace {

// A parse failure shows its reason as a test failure, but the table is returned regardless.
TTextTable rawTable(const std::string& text, std::vector<TColumnReading> kinds = {})
{
    TTextTable table;
    std::string reason;
    EXPECT_TRUE(ParseTextTable(text, table, reason, TBadLines::Refuse, 2, TLastColumn::ByContent,
                               TInputCells{true, std::move(kinds)}))
        << reason;
    return table;
}

// Two input columns with one gap each, colour in the last row and size in the second, and a kind
// column of labels a and b as the output.
const std::string kColours = "colour,size,kind\nred,1,a\nblue,,b\nred,4,a\n,2,b\n";

TEST(TableImport, TellsTablesThatNeedAnEncodingAndWhatTheyMake)
{
    struct Case {
        const char* name;
        std::string text;
        int outputs;
        bool needs;
        int inputs, withIndicators;
    };
    // Take the categories-and-gaps case: colour's blue and red give 2 inputs and size gives 1, so
    // 3, and an indicator for each of the two columns with a gap makes 5. In the case with two
    // outputs, the gap falls in column b, now an output, so nothing needs encoding and only a
    // remains an input.
    const Case cases[] = {
        {"numbers alone", "a,b,c\n1,2,3\n4,5,6\n", 1, false, 2, 2},
        {"class labels are outputs, not categories", "a,b\n1,x\n2,y\n", 1, false, 1, 1},
        {"a category column", "a,b\nx,1\ny,2\nz,3\n", 1, true, 3, 3},
        {"a gap among the inputs", "a,b,c\n1,,3\n4,5,6\n", 1, true, 2, 3},
        {"categories and gaps", kColours, 1, true, 3, 5},
        {"a gap in an output column is no input's", "a,b,c\n1,,3\n4,5,6\n", 2, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTextTable table = rawTable(c.text);
        EXPECT_EQ(NeedsInputEncoding(table, c.outputs), c.needs);
        EXPECT_EQ(EncodedInputCount(table, c.outputs, false), c.inputs);
        EXPECT_EQ(EncodedInputCount(table, c.outputs, true), c.withIndicators);
    }
}

TEST(TableImport, AMissingTargetOrLabelsAmongSeveralOutputsAreRefused)
{
    const TTextTable gap = rawTable("x,y1,y2\n1,,3\n4,5,6\n7,,9\n");
    // With one output only column 3 is a target, so y1's gaps belong to an input and are allowed.
    // With two outputs, y1 is a target with 2 missing cells. Without a header, the message names
    // the column by its number alone.
    EXPECT_EQ(TableImportProblem(gap, 1), "");
    EXPECT_EQ(TableImportProblem(gap, 2), "Column 2 (y1) is an output column with 2 missing cells: each pattern needs all its targets");
    const TTextTable oneGap = rawTable("1,,3\n4,5,6\n");
    EXPECT_EQ(TableImportProblem(oneGap, 2), "Column 2 is an output column with 1 missing cell: each pattern needs all its targets");

    // Categories among the inputs are no class labels; among several outputs they are.
    const TTextTable labels = rawTable("red,1,good\nblue,2,faulty\n");
    EXPECT_EQ(TableImportProblem(labels, 1), "");
    EXPECT_EQ(TableImportProblem(labels, 2),
              "Column 3 holds class labels ('faulty'): it must be the only output column, counted as one");

    TEncodedImport result;
    result.ClassNames = {"kept"};
    std::string reason;
    // The refusal carries the same reason that TableImportProblem gives, and the seeded class
    // names survive.
    EXPECT_FALSE(ImportEncodedTable(gap, 2, false, {}, result, reason));
    EXPECT_EQ(reason, TableImportProblem(gap, 2));
    EXPECT_EQ(result.ClassNames, std::vector<std::string>{"kept"}) << "a refusal changes nothing";
}

TEST(TableImport, RawColumnsComeInEncodedWithEveryGapFilled)
{
    const TTextTable table = rawTable(kColours);
    TEncodedImport result;
    std::string reason;
    // The third argument adds a missing indicator after each column with a gap, as
    // EncodedInputCount's flag did above.
    ASSERT_TRUE(ImportEncodedTable(table, 1, true, {}, result, reason)) << reason;
    EXPECT_EQ(EncodedInputNames(result.Encoding),
              (std::vector<std::string>{"colour=blue", "colour=red", "colour missing", "size", "size missing"}));
    // The output column's labels become the class names a and b. Row 2 is of class b, so its
    // second output is 1.
    EXPECT_EQ(result.ClassNames, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(result.Inputs.Rows(), 4);
    ASSERT_EQ(result.Inputs.Cols(), 5);
    // Row 4's colour is the most frequent one, red; row 2's size the mean of 1, 4 and 2.
    const double expected[4][5] = {{0, 1, 0, 1, 0}, {1, 0, 0, 7.0 / 3, 1}, {0, 1, 0, 4, 0}, {0, 1, 1, 2, 0}};
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(result.Inputs.GetItem(r, i), expected[r][i]) << "row " << r << ", input " << i;
    EXPECT_EQ(result.Outputs.GetItem(1, 1), 1.0L);
    EXPECT_TRUE(result.Unseen.empty());
}

// An encoding that takes the same columns (a network's) encodes the table
// with its own categories and fills; one of other columns is left aside.
TEST(TableImport, AKnownEncodingOfTheSameColumnsIsKept)
{
    TInputEncoding known;
    known.Columns = {{"colour", TColumnKind::Category, {"blue", "green", "red"}, 1, false},
                     {"size", TColumnKind::Number, {}, 10, true}};
    const TTextTable table = rawTable(kColours);
    TEncodedImport result;
    std::string reason;
    // Row 2 has blue and no size, so it gets blue's one-hot plus the known fill 10 with its
    // indicator set. Row 4 has no colour and gets fill index 1, green, though the table holds no
    // green and red is its most frequent colour.
    ASSERT_TRUE(ImportEncodedTable(table, 1, false, known, result, reason)) << reason;
    EXPECT_EQ(result.Encoding, known);
    ASSERT_EQ(result.Inputs.Cols(), 5);
    const double row2[5] = {1, 0, 0, 10, 1};
    const double row4[5] = {0, 1, 0, 2, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(result.Inputs.GetItem(1, i), row2[i]) << i;
        EXPECT_EQ(result.Inputs.GetItem(3, i), row4[i]) << i;
    }

    // A category the known encoding lacks: zeros, and named.
    const TTextTable purple = rawTable("colour,size,kind\npurple,1,a\nred,2,b\n");
    ASSERT_TRUE(ImportEncodedTable(purple, 1, false, known, result, reason)) << reason;
    // purple is listed as unseen, and all three of its colour inputs are 0.
    EXPECT_EQ(result.Unseen, std::vector<std::string>{"colour=purple"});
    EXPECT_EQ(result.Inputs.GetItem(0, 0) + result.Inputs.GetItem(0, 1) + result.Inputs.GetItem(0, 2), 0.0L);

    // A known encoding of other columns than the table's cannot take it; an
    // empty one leaves the table its own.
    TInputEncoding shorter = known;
    shorter.Columns.pop_back();
    // An encoding of one column, or of none, does not fit the table's two input columns. Passing
    // an empty one to ImportEncodedTable builds the table's own encoding instead, here without
    // indicators.
    EXPECT_FALSE(FitsInputColumns(table, 1, shorter));
    EXPECT_FALSE(FitsInputColumns(table, 1, {}));
    EXPECT_TRUE(FitsInputColumns(table, 1, known));
    EXPECT_FALSE(ImportEncodedTable(table, 1, false, shorter, result, reason));
    EXPECT_EQ(result.Encoding, known) << "a refusal changes nothing";
    ASSERT_TRUE(ImportEncodedTable(table, 1, false, {}, result, reason)) << reason;
    EXPECT_EQ(EncodedInputNames(result.Encoding), (std::vector<std::string>{"colour=blue", "colour=red", "size"}));
}

// A network's encoding takes a table's columns by their place, as the
// command line does: a file without a header (named x1, x2) or with other
// names is encoded by the network's categories, fills and indicators, never
// by its own; a gap-free file gives indicators of 0.
TEST(TableImport, AKnownEncodingTakesTheColumnsByPositionWhateverTheirNames)
{
    TInputEncoding known;
    known.Columns = {{"size", TColumnKind::Number, {}, 10, true},
                     {"colour", TColumnKind::Category, {"blue", "green", "red"}, 1, false}};
    const std::vector<TColumnReading> kinds{TColumnReading::Number, TColumnReading::Category};
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::vector<double>> inputs;
        std::vector<std::string> unseen;
    };
    const Case cases[] = {
        {"no header", "2,blue,0\n3,red,1\n,yellow,0\n", {{2, 0, 1, 0, 0}, {3, 0, 0, 0, 1}, {10, 1, 0, 0, 0}},
         {"colour=yellow"}},
        {"other names", "width,shade,y\n2,red,0\n,,1\n", {{2, 0, 0, 0, 1}, {10, 1, 0, 1, 0}}, {}},
        {"no gaps", "size,colour,y\n2,green,0\n3,red,1\n", {{2, 0, 0, 1, 0}, {3, 0, 0, 0, 1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTextTable table = rawTable(c.text, kinds);
        ASSERT_TRUE(FitsInputColumns(table, 1, known));
        TEncodedImport result;
        std::string reason;
        ASSERT_TRUE(ImportEncodedTable(table, 1, false, known, result, reason)) << reason;
        EXPECT_EQ(result.Encoding, known);
        EXPECT_EQ(result.Unseen, c.unseen);
        ASSERT_EQ(result.Inputs.Rows(), int(c.inputs.size()));
        ASSERT_EQ(result.Inputs.Cols(), 5);
        for (int r = 0; r < result.Inputs.Rows(); ++r)
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(result.Inputs.GetItem(r, i), c.inputs[std::size_t(r)][std::size_t(i)]) << "row " << r << ", input " << i;
    }
}

// What says a table's columns are not a network's, though as many: a header
// that names them otherwise, or categories where the network takes numbers.
TEST(TableImport, ColumnsUnlikeTheEncodingAreNamed)
{
    TInputEncoding network, madeUp;
    network.Columns = {{"size", TColumnKind::Number, {}, 10, false},
                       {"colour", TColumnKind::Category, {"blue", "red"}, 0, false}};
    // madeUp carries the placeholder names x1 and x2, which are not compared with a table's
    // header.
    madeUp = network;
    madeUp.Columns[0].Name = "x1";
    madeUp.Columns[1].Name = "x2";
    struct Case {
        const char* name;
        std::string text;
        const TInputEncoding& encoding;
        std::string unlike;
    };
    // Header names match regardless of letter case and surrounding blanks, and an empty header
    // name or a file without a header is not compared. A mismatch of name or kind is reported with
    // both columns named.
    const Case cases[] = {
        {"no header", "2,red,1\n3,blue,0\n", network, ""},
        {"the same names, case and blanks aside", "SIZE, Colour ,y\n2,red,1\n", network, ""},
        {"names in another order", "colour,size,y\n2,red,1\n", network,
         "Column 1 is named 'colour' where the network's column 1 is 'size'"},
        {"names a network made up say nothing", "width,shade,y\n2,red,1\n", madeUp, ""},
        {"an unnamed column says nothing", "size,,y\n2,red,1\n", network, ""},
        {"categories for numbers", "size,colour,y\nred,2,1\nblue,3,0\n", network,
         "Column 1 holds categories ('blue') where the network's column 1 ('size') takes numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTextTable table = rawTable(c.text);
        // Every case has the network's number of columns, so FitsInputColumns accepts it. The
        // difference is named only by ColumnsUnlikeEncoding, which returns an empty text when
        // there is none.
        EXPECT_TRUE(FitsInputColumns(table, 1, c.encoding));
        EXPECT_EQ(ColumnsUnlikeEncoding(table, 1, c.encoding), c.unlike);
    }
}

}  // namespace
