/*
 * Tests the text dataset reader and writer through their public calls. ParseTextTable turns
 * CSV-like text into a TTextTable of doubles, header names, separator, preview lines and class
 * labels. SplitTextTable cuts that table into input and output matrices, and turns a last column
 * of text labels into one output per class. FormatTextDataset, WriteTextDataset and ReadTextTable
 * cover export and files. Failing calls are checked for exact messages and for leaving their
 * outputs as they were. Numbers are compared by bit pattern, so signed zeros and last-bit rounding
 * count.
 */
#include "files/TextDataset.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/files/TestFiles.h"

namespace {

// Turns each double into its raw 64 bits, so two vectors compare equal only when every value is
// identical to the last bit: -0 then differs from 0, and a value one step off fails.
std::vector<std::uint64_t> bitsOf(const std::vector<double>& values)
{
    std::vector<std::uint64_t> bits;
    for (double v : values)
        bits.push_back(std::bit_cast<std::uint64_t>(v));
    return bits;
}

TEST(TextDataset, ReadsTheCommonForms)
{
    // One reading of a text: the values are listed row by row, and the row count follows from them
    // and the column count.
    struct Case {
        const char* what;
        std::string text;
        int columns;
        std::vector<double> values;
        // Empty when the text has no header line; header fields that are empty are left out, as
        // the tab case shows.
        std::vector<std::string> names;
        // The tab and blank cases all expect ' ', so that value stands for any run of blanks and
        // tabs.
        char separator;
    };
    // In "decimal commas", ';' separates, so "10,102" reads as 10.102 and "3,25e1" as 32.5. In
    // "nearest double", 1e-400 underflows to 0 and is accepted, while 1e400 is refused further
    // down. "#c" has no separator, so the data lines choose ','.
    const Case cases[] = {
        {"commas", "1,2,3\n4,5,6\n", 3, {1, 2, 3, 4, 5, 6}, {}, ','},
        {"semicolons, CR LF, header, blank line", "x;y\r\n1.5;2\r\n\r\n  \r\n3;4\r\n", 2, {1.5, 2, 3, 4}, {"x", "y"}, ';'},
        {"byte-order mark and tabs", "\xEF\xBB\xBFin\tout\n1\t2\n", 2, {1, 2}, {"in", "out"}, ' '},
        {"runs of blanks and tabs, no final line end", "  1   2\t3 \n4\t 5 6", 3, {1, 2, 3, 4, 5, 6}, {}, ' '},
        {"tabs with an empty header field", "a\t\tc\n1\t2\t3\n", 3, {1, 2, 3}, {"a", "c"}, ' '},
        {"quoted fields and blanks around commas", "\"a\", \"b\"\n\"1\" , 2\n", 2, {1, 2}, {"a", "b"}, ','},
        {"quoted fields holding separators and quotes", "\"a,b\",\"say \"\"hi\"\"\"\n\"1.5\",\"2\"\n", 2, {1.5, 2},
         {"a,b", "say \"hi\""}, ','},
        {"commas in quotes do not choose the separator", "\"x,1\";\"y,2\"\n1;2\n", 2, {1, 2}, {"x,1", "y,2"}, ';'},
        {"quoted fields among blanks", "\"in put\"\t\"\" out\n\"1\" 2 3\n", 3, {1, 2, 3}, {"in put", "", "out"}, ' '},
        {"a quote inside a field is a character", "size 5\",w\n1,2\n", 2, {1, 2}, {"size 5\"", "w"}, ','},
        {"lone CR line ends", "1,2\r3,4\r", 2, {1, 2, 3, 4}, {}, ','},
        {"a header of one name leaves the separator to the data", "#c\n1,2\n3,4\n", 2, {1, 2, 3, 4}, {"#c"}, ','},
        {"decimal commas where semicolons separate", "x;y\n10,102;2\n-0,5;3,25e1\n", 2, {10.102, 2, -0.5, 32.5},
         {"x", "y"}, ';'},
        {"number forms", "+1,-.5,1e3,5.,2.5E-2\n", 5, {1, -0.5, 1000, 5, 0.025}, {}, ','},
        {"nearest double", "0.1,0.30000000000000004,4.9e-324,1e-400,1.7976931348623157e308\n", 5,
         {0.1, 0.30000000000000004, 4.9e-324, 0, 1.7976931348623157e308}, {}, ','},
    };
    for (const auto& c : cases) {
        TTextTable table;
        std::string reason;
        ASSERT_TRUE(ParseTextTable(c.text, table, reason)) << c.what << ": " << reason;
        EXPECT_EQ(table.ColumnCount, c.columns) << c.what;
        // For "commas": 6 values / 3 columns = 2 rows.
        EXPECT_EQ(table.RowCount, int(c.values.size()) / c.columns) << c.what;
        EXPECT_EQ(bitsOf(table.Values), bitsOf(c.values)) << c.what;
        EXPECT_EQ(table.ColumnNames, c.names) << c.what;
        EXPECT_EQ(table.Separator, c.separator) << c.what;
    }
}

TEST(TextDataset, SignOfZeroIsKept)
{
    TTextTable table;
    std::string reason;
    // -1e-400 underflows, and the result must be -0, not +0.
    ASSERT_TRUE(ParseTextTable("-0,-1e-400\n", table, reason)) << reason;
    EXPECT_TRUE(std::signbit(table.Values[0]));
    EXPECT_TRUE(std::signbit(table.Values[1]));
}

// The shared end of every message about text in a column that is not the last.
const std::string kLabelsOnlyLast =
    "only a target column can hold class labels; put it last and count it as one output column";

TEST(TextDataset, ErrorsNameTheLineAndColumnAndChangeNothing)
{
    const std::pair<std::string, std::string> cases[] = {
        {"1,2\n3,abc\n", "Line 2, column 2: 'abc' is not a valid floating point value"},
        {"x,y\n\n1,2\n\n1,2,3\n", "Line 5, column 3: line 3 has only 2 values"},
        {"1,2,3\n4,5\n", "Line 2, column 3: missing value; line 1 has 3 values"},
        {"1,2\n3,\n", "Line 2, column 2: the cell is empty"},
        {"1,2\n,3\nx,4\n5,6\n",
         "Line 2, column 1: the cell is empty\nLine 3, column 1: 'x' is not a valid floating point value"},
        {"1,2\n3,1e400\n", "Line 2, column 2: '1e400' is not a valid floating point value"},
        {"\"1,5\",\"2\"\n", "Column 1 holds text ('1,5' on line 1): " + kLabelsOnlyLast},
        {"1e309,2\n3,4\n", "Line 1, column 1: '1e309' is not a valid floating point value"},
        {"1;2;x\n3;4;5\n", "Line 1, column 3: 'x' is not a valid floating point value"},
        {"\"1,2\n", "Line 1, column 1: the quoted field has no closing quote"},
        {"1,2\n3,\"4\n", "Line 2, column 2: the quoted field has no closing quote"},
        {"1,2\n\"3\" 4,5\n", "Line 2, column 1: text follows the closing quote"},
        {"1 2\n\"3\"\"4\"x 5\n", "Line 2, column 1: text follows the closing quote"},
        {std::string("1,2\n3,a\0b\n", 10), "Line 2, column 2: 'a\\x00b' is not a valid floating point value"},
        {"1;2\n3;a\tb\x7f\x1b\n", "Line 2, column 2: 'a\\tb\\x7f\\x1b' is not a valid floating point value"},
        {"1,2\n3,inf\n", "Line 2, column 2: 'inf' is not a valid floating point value"},
        {"1,2\nnan,3\n", "Line 2, column 1: 'nan' is not a valid floating point value"},
        {"1,2\n0x10,3\n", "Line 2, column 1: '0x10' is not a valid floating point value"},
        {"1,2\n+-1,3\n", "Line 2, column 1: '+-1' is not a valid floating point value"},
        {"1;2\n1,5,0;2\n", "Line 2, column 1: '1,5,0' is not a valid floating point value"},
        {"x,y\nname,2\n", "Column 1 holds text ('name' on line 2): " + kLabelsOnlyLast},
        {"1 2\n3 4 \x01\n", "Line 2, column 3: line 1 has only 2 values"},
        {"", "The file holds no values"},
        {"\xEF\xBB\xBF\r\n  \n", "The file holds no values"},
        {"a,b\n\n", "The file holds no values"},
        {std::string("\xFF\xFE" "1\0,\0" "2\0", 8), "The file is UTF-16 text; save it as UTF-8 or plain text"},
        {"1\n2\n", "Every line holds one value; a dataset needs at least one input and one output column"},
        {"1,2\n3," + std::string(100, '7') + "x\n",
         "Line 2, column 2: '" + std::string(64, '7') + "...' is not a valid floating point value"},
    };
    // Every line with a problem is named, the first ten of them.
    std::string many = "1,2\n";
    // Thirteen bad lines (2 to 14), which is more than the ten the message will name.
    for (int line = 2; line <= 14; ++line)
        many += "x,2\n";
    std::string manyReason;
    for (int line = 2; line <= 11; ++line)
        manyReason += (line == 2 ? "" : "\n") + std::string("Line ") + std::to_string(line)
                      + ", column 1: 'x' is not a valid floating point value";
    // 13 bad lines - 10 named = 3.
    manyReason += "\n... and 3 more lines like these";
    std::vector<std::pair<std::string, std::string>> all(std::begin(cases), std::end(cases));
    all.emplace_back(many, manyReason);
    for (const auto& [text, expected] : all) {
        TTextTable table;
        // A marker value: if a failed parse wrote into the table, ColumnCount would change.
        table.ColumnCount = 9;
        std::string reason;
        EXPECT_FALSE(ParseTextTable(text, table, reason)) << text;
        EXPECT_EQ(reason, expected) << text;
        EXPECT_EQ(table.ColumnCount, 9) << text;
        // No values are kept from the lines that read well before the failure.
        EXPECT_TRUE(table.Values.empty()) << text;
    }
}

TEST(TextDataset, PreviewHoldsTheFirstLinesAsTheyAre)
{
    // One header line, one blank line and twenty data lines, with blanks after the commas and CR
    // LF line ends on the first two lines.
    std::string text = "x, y\r\n\r\n";
    for (int n = 0; n < 20; ++n)
        text += std::to_string(n) + ", " + std::to_string(n * n) + "\n";
    TTextTable table;
    std::string reason;
    ASSERT_TRUE(ParseTextTable(text, table, reason)) << reason;
    // Eight entries: the header, the empty line and data rows 0 to 5, with their line ends removed
    // and their blanks kept.
    EXPECT_EQ(table.FirstLines, (std::vector<std::string>{"x, y", "", "0, 0", "1, 1", "2, 4", "3, 9", "4, 16", "5, 25"}));
}

TEST(TextDataset, SplitTakesTheLastColumnsAsOutputs)
{
    TTextTable table;
    std::string reason;
    ASSERT_TRUE(ParseTextTable("1,2,3,4\n5,6,7,8\n", table, reason)) << reason;
    // Given a 1x1 shape on purpose, so the checks show that the split resizes them.
    TMatrix inputs(1, 1), outputs(1, 1);
    // Four columns with one output give three inputs: row 1 is 5,6,7,8, so input (1,2) is 7 and
    // output (1,0) is 8.
    ASSERT_TRUE(SplitTextTable(table, 1, inputs, outputs));
    EXPECT_EQ(inputs.Rows(), 2);
    EXPECT_EQ(inputs.Cols(), 3);
    EXPECT_EQ(outputs.Cols(), 1);
    EXPECT_EQ(inputs.GetItem(1, 2), 7);
    EXPECT_EQ(outputs.GetItem(1, 0), 8);

    // Three outputs leave one input: input (1,0) is 5, and output (0,0) is row 0's second value,
    // 2.
    ASSERT_TRUE(SplitTextTable(table, 3, inputs, outputs));
    EXPECT_EQ(inputs.Cols(), 1);
    EXPECT_EQ(outputs.Cols(), 3);
    EXPECT_EQ(inputs.GetItem(1, 0), 5);
    EXPECT_EQ(outputs.GetItem(0, 0), 2);

    // 0 outputs, 4 outputs (which leaves no input column) and -1 are all refused, and the matrices
    // keep the shape from the last split that worked.
    for (int refused : {0, 4, -1}) {
        EXPECT_FALSE(SplitTextTable(table, refused, inputs, outputs)) << refused;
        EXPECT_EQ(inputs.Cols(), 1) << refused;
        EXPECT_EQ(outputs.Cols(), 3) << refused;
    }
}

// Fills a matrix from values listed row by row, reading index r*cols+c: in a 3x2 matrix, item
// (1,0) comes from values[2]. values must hold at least rows*cols items.
TMatrix matrixOf(int rows, int cols, const std::vector<Extended>& values)
{
    TMatrix m(rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            m.SetItem(r, c, values[std::size_t(r) * cols + c]);
    return m;
}

TEST(TextDataset, ExportIsShortestAndReadsBackToTheSameDoubles)
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    // Extended values that export rounds to the nearest double. 1/3 is written with the 16 digits
    // that read back to that double, -0 keeps its sign, and the smallest subnormal is written as
    // 5e-324.
    const TMatrix inputs = matrixOf(3, 2, {0.1L, 1.0L / 3, -0.0L, tiny, 1e300L, -2.5L});
    // 123456789012345678 has no exact double; its nearest double is written in the shortest form
    // that reads back, 123456789012345680.
    const TMatrix outputs = matrixOf(3, 1, {std::numeric_limits<double>::max(), 100, 123456789012345678.0L});
    std::string text, reason;
    ASSERT_TRUE(FormatTextDataset(inputs, outputs, text, reason)) << reason;
    // The header is built as x1.., y1.., and each matrix row becomes one line, with the inputs
    // before the outputs.
    EXPECT_EQ(text,
              "x1,x2,y1\n"
              "0.1,0.3333333333333333,1.7976931348623157e+308\n"
              "-0,5e-324,100\n"
              "1e+300,-2.5,123456789012345680\n");

    // Random bit patterns: every finite double comes back exactly.
    std::mt19937_64 generator(7);
    // 500 rows of 3 inputs and 2 outputs, each cell a random double that is finite.
    TMatrix randomIn(500, 3), randomOut(500, 2);
    for (TMatrix* m : {&randomIn, &randomOut})
        for (int r = 0; r < m->Rows(); ++r)
            for (int c = 0; c < m->Cols(); ++c) {
                // Draws again until the value is finite, since export refuses NaN and infinities.
                double v;
                do
                    v = std::bit_cast<double>(generator());
                while (!std::isfinite(v));
                m->SetItem(r, c, v);
            }
    ASSERT_TRUE(FormatTextDataset(randomIn, randomOut, text, reason)) << reason;
    TTextTable table;
    ASSERT_TRUE(ParseTextTable(text, table, reason)) << reason;
    // The header written by the export is read back as the names of all five columns.
    EXPECT_EQ(table.ColumnNames, (std::vector<std::string>{"x1", "x2", "x3", "y1", "y2"}));
    TMatrix backIn, backOut;
    // Two outputs, so the split matches the 3 + 2 layout that was written.
    ASSERT_TRUE(SplitTextTable(table, 2, backIn, backOut));
    for (const auto& [original, back] : {std::pair{&randomIn, &backIn}, std::pair{&randomOut, &backOut}})
        for (int r = 0; r < original->Rows(); ++r)
            for (int c = 0; c < original->Cols(); ++c)
                ASSERT_EQ(std::bit_cast<std::uint64_t>(double(back->GetItem(r, c))),
                          std::bit_cast<std::uint64_t>(double(original->GetItem(r, c))))
                    << r << "," << c;
    // Exporting what was read back must give the same text byte for byte, so the format is stable
    // after one round trip.
    std::string again;
    ASSERT_TRUE(FormatTextDataset(backIn, backOut, again, reason));
    EXPECT_EQ(again, text);
}

TEST(TextDataset, ExportRefusesWhatNoDoubleHolds)
{
    struct Case {
        TMatrix inputs, outputs;
        std::string reason;
    };
    // Pairs and positions are counted from 1: 1e4000 sits at row 0, column 1, which is "Input 2 of
    // pair 1". A value too large for a double and an infinity get different messages, and matrices
    // with different row counts are refused.
    const Case cases[] = {
        {matrixOf(1, 2, {1, 1e4000L}), TMatrix(1, 1), "Input 2 of pair 1 lies outside the range of a double"},
        {TMatrix(2, 1), matrixOf(2, 1, {0, std::numeric_limits<Extended>::infinity()}),
         "Output 1 of pair 2 is not a finite number"},
        {TMatrix(2, 1), matrixOf(2, 1, {std::nanl(""), 0}), "Output 1 of pair 1 is not a finite number"},
        {TMatrix(2, 1), TMatrix(3, 1), "The inputs hold 2 pairs and the outputs 3"},
    };
    for (const auto& c : cases) {
        // Set beforehand so the test can see that a refused export does not write to text.
        std::string text = "unchanged", reason;
        EXPECT_FALSE(FormatTextDataset(c.inputs, c.outputs, text, reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(text, "unchanged");
    }
}

TEST(TextDataset, FilesRoundTripAndFailuresLoseNothing)
{
    TempDir dir;
    const std::string file = dir.file("data.csv");
    const TMatrix inputs = matrixOf(2, 2, {1, 2, 3, 4}), outputs = matrixOf(2, 1, {0.5L, -0.5L});
    std::string error;
    ASSERT_TRUE(WriteTextDataset(file, inputs, outputs, error)) << error;
    TTextTable table;
    ASSERT_TRUE(ReadTextTable(file, table, error)) << error;
    // Read back row by row, with the output column after the inputs.
    EXPECT_EQ(table.Values, (std::vector<double>{1, 2, 0.5, 3, 4, -0.5}));

    // A refused export leaves the old file; nothing else appears in the folder.
    const TMatrix bad = matrixOf(2, 1, {1, 1e4000L});
    // A refused write reports both the file error and the cause that export found.
    EXPECT_FALSE(WriteTextDataset(file, bad, outputs, error));
    EXPECT_NE(error.find("Cannot create file"), std::string::npos) << error;
    EXPECT_NE(error.find("Input 1 of pair 2 lies outside the range of a double"), std::string::npos) << error;
    // The folder still holds only the earlier file, so the refused write left no extra file
    // behind.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"data.csv"});
    ASSERT_TRUE(ReadTextTable(file, table, error)) << error;
    // The earlier file still reads as its two rows.
    EXPECT_EQ(table.RowCount, 2);

    EXPECT_FALSE(ReadTextTable(dir.file("missing.csv"), table, error));
    EXPECT_NE(error.find("Cannot open file"), std::string::npos) << error;
    // The message includes the system's own text for the missing file.
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

    writeBytes(dir.file("bad.csv"), {'1', ',', '2', '\n', 'z', ',', '2', '\n'});
    EXPECT_FALSE(ReadTextTable(dir.file("bad.csv"), table, error));
    EXPECT_NE(error.find("Cannot import file"), std::string::npos) << error;
    // The file's name is quoted in the message and followed by the parser's reason.
    EXPECT_NE(error.find("bad.csv\". Line 2, column 1: 'z' is not a valid floating point value"), std::string::npos)
        << error;
    // Still 2 from the last read that worked, so a failed read leaves the table as it was.
    EXPECT_EQ(table.RowCount, 2);
}

}  // namespace

namespace {

// Leaving bad lines out keeps the others, in order, and says which went.
TEST(TextDataset, BadLinesCanBeLeftOut)
{
    const std::string text = "a;b\n1;2\n3;\n5;6;7\nx;8\n9,5;10\n";
    TTextTable table;
    std::string reason;
    // Without Skip, any bad line refuses the whole text.
    ASSERT_FALSE(ParseTextTable(text, table, reason));
    ASSERT_TRUE(ParseTextTable(text, table, reason, TBadLines::Skip)) << reason;
    EXPECT_EQ(table.RowCount, 2);
    EXPECT_EQ(table.Values, (std::vector<double>{1, 2, 9.5, 10}));
    // Lines are counted in the text from 1, the header included.
    EXPECT_EQ(table.SkippedLines, (std::vector<long long>{3, 4, 5}));
    // A text of bad lines alone is refused either way; left out, it says so.
    EXPECT_FALSE(ParseTextTable("a,b\n1,\n,2\n", table, reason, TBadLines::Skip));
    // When every data line is bad, Skip still fails, and the message gives the count and the
    // reasons.
    EXPECT_EQ(reason, "Every line of values was left out (2 lines), so none is left:\n"
                      "Line 2, column 2: the cell is empty\nLine 3, column 1: the cell is empty");
    // Still the 2 rows from the read that worked above.
    EXPECT_EQ(table.RowCount, 2) << "the table is untouched";
}

// Labels read as numbers are ordered by value, so two texts of one value
// would be two classes to the network and one to the person who wrote them.
TEST(TextDataset, NumericLabelsOfOneValueAreRefusedNamingBoth)
{
    struct Case {
        std::string text;
        std::string reason;  // empty: read, the labels as given
        std::vector<std::string> labels;
    };
    // A label column that is all numbers is refused when two different texts have the same value,
    // and the two texts are named with the smaller in byte order first. Repeating the same text,
    // as in "1" twice, is accepted. Once any label is not a number, as with "a", "1" and "1.0"
    // become two separate text labels. The ';' case makes 1,5 a decimal comma.
    const Case cases[] = {
        {"1,1\n2,1.0\n3,2\n", "The labels '1' and '1.0' are the same number: write each class one way", {}},
        {"1,01\n2,1\n", "The labels '01' and '1' are the same number: write each class one way", {}},
        {"1,0\n2,-0\n", "The labels '-0' and '0' are the same number: write each class one way", {}},
        {"1,10\n2,1e1\n3,2\n", "The labels '10' and '1e1' are the same number: write each class one way", {}},
        {"1;1,5\n2;1.5\n", "The labels '1,5' and '1.5' are the same number: write each class one way", {}},
        {"1,1\n2,1\n3,10\n4,0.5\n", "", {"0.5", "1", "10"}},
        {"1,1\n2,1.0\n3,a\n", "", {"1", "1.0", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TTextTable table;
        std::string reason;
        // Refuses bad lines and reads the last column as class labels.
        const bool read = ParseTextTable(c.text, table, reason, TBadLines::Refuse, 2, TLastColumn::Labels);
        EXPECT_EQ(reason, c.reason);
        if (c.reason.empty()) {
            ASSERT_TRUE(read);
            ASSERT_EQ(table.ClassColumns.size(), 1u);
            EXPECT_EQ(table.ClassColumns[0].Labels, c.labels);
        } else {
            EXPECT_FALSE(read);
            // A refused parse leaves RowCount at its default of 0.
            EXPECT_EQ(table.RowCount, 0) << "the table is untouched";
        }
    }
}

// Lists a matrix's items row by row, so whole matrices can be compared with one check.
std::vector<Extended> valuesOf(const TMatrix& m)
{
    std::vector<Extended> values;
    for (int r = 0; r < m.Rows(); ++r)
        for (int c = 0; c < m.Cols(); ++c)
            values.push_back(m.GetItem(r, c));
    return values;
}

// A last column of text holds class labels: its different labels, sorted
// byte by byte, become one output each.
TEST(TextDataset, ALastColumnOfLabelsBecomesOneOutputPerClass)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> classes;
        std::vector<double> inputs;  // the first input of each row
        std::vector<int> hot;        // each row's class
    };
    // Classes are sorted by byte value, so "B" (0x42) comes before "a", and hot holds each row's
    // index into that sorted list. In the last column, NaN and inf in any case are just labels,
    // though input columns refuse them. Quoted labels keep their commas and doubled quotes, and
    // blanks outside the quotes are dropped.
    const Case cases[] = {
        {"unsorted and repeated, under a header", "a,b,species\n1,2,virginica\n3,4,setosa\n5,6,virginica\n7,8,versicolor\n",
         {"setosa", "versicolor", "virginica"}, {1, 3, 5, 7}, {2, 0, 2, 1}},
        {"quoted, with commas and blanks", "1,2,\"Iris, setosa\"\n2,3,  plain  \n3,4, \"Iris, setosa\" \n4,5,\"a \"\"b\"\"\"\n",
         {"Iris, setosa", "a \"b\"", "plain"}, {1, 2, 3, 4}, {0, 2, 0, 1}},
        {"decimal commas", "x;y;state\n1,5;2;good\n2,5;3;faulty\n", {"faulty", "good"}, {1.5, 2.5}, {1, 0}},
        {"blank-separated", "1 2 cat\n3 4 dog\n5 6 cat\n", {"cat", "dog"}, {1, 3, 5}, {0, 1, 0}},
        {"byte order, capitals first", "1,0,b\n2,0,B\n3,0,a\n", {"B", "a", "b"}, {1, 2, 3}, {2, 0, 1}},
        {"one class", "1,0,only\n2,0,only\n", {"only"}, {1, 2}, {0, 0}},
        {"nan and inf in any case", "1,0,NaN\n2,0,inf\n3,0,-INF\n4,0,nan\n", {"-INF", "NaN", "inf", "nan"},
         {1, 2, 3, 4}, {1, 2, 0, 3}},
    };
    for (const Case& c : cases) {
        TTextTable table;
        std::string reason;
        ASSERT_TRUE(ParseTextTable(c.text, table, reason)) << c.what << ": " << reason;
        EXPECT_EQ(table.ColumnCount, 3) << c.what;
        // A column of labels counts as a single column here, whatever the number of classes.
        EXPECT_EQ(NetworkOutputColumns(table, 7), 1) << c.what;
        TMatrix inputs, outputs;
        std::vector<std::string> classes;
        ASSERT_TRUE(SplitTextTable(table, 1, inputs, outputs, classes, reason)) << c.what << ": " << reason;
        EXPECT_EQ(classes, c.classes) << c.what;
        ASSERT_EQ(inputs.Rows(), int(c.hot.size())) << c.what;
        // Three columns less the labels column leave 2 inputs.
        EXPECT_EQ(inputs.Cols(), 2) << c.what;
        ASSERT_EQ(outputs.Cols(), int(c.classes.size())) << c.what;
        for (int p = 0; p < inputs.Rows(); ++p) {
            EXPECT_EQ(inputs.GetItem(p, 0), c.inputs[std::size_t(p)]) << c.what;
            for (int k = 0; k < outputs.Cols(); ++k)
                EXPECT_EQ(outputs.GetItem(p, k), k == c.hot[std::size_t(p)] ? 1 : 0) << c.what << " row " << p;
        }
        // The sizes fit with 2 inputs and exactly one output per class; one output more is a
        // problem.
        EXPECT_EQ(TextDatasetSizesProblem(table, 2, int(c.classes.size())), std::nullopt) << c.what;
        EXPECT_NE(TextDatasetSizesProblem(table, 2, int(c.classes.size()) + 1), std::nullopt) << c.what;
    }

    // Written back as text, the outputs are one column of labels again.
    TTextTable table;
    std::string reason, text;
    // Uses the quoted labels case, so the export has to quote commas and double quotes again.
    ASSERT_TRUE(ParseTextTable(cases[1].text, table, reason));
    TMatrix inputs, outputs;
    std::vector<std::string> classes;
    ASSERT_TRUE(SplitTextTable(table, 1, inputs, outputs, classes, reason));
    ASSERT_TRUE(FormatTextDataset(inputs, outputs, text, reason, {}, classes)) << reason;
    // The output columns are written back as a single "class" column. "plain" comes out without
    // the blanks that the read dropped.
    EXPECT_EQ(text, "x1,x2,class\n1,2,\"Iris, setosa\"\n2,3,plain\n3,4,\"Iris, setosa\"\n4,5,\"a \"\"b\"\"\"\n");
    TMatrix again, againOutputs;
    std::vector<std::string> againClasses;
    ASSERT_TRUE(ParseTextTable(text, table, reason));
    ASSERT_TRUE(SplitTextTable(table, 1, again, againOutputs, againClasses, reason));
    EXPECT_EQ(againClasses, classes);
    EXPECT_EQ(valuesOf(againOutputs), valuesOf(outputs));
}

TEST(TextDataset, LabelsOutsideTheLastColumnOrBesideOtherOutputsAreRefused)
{
    // Text in any column but the last is refused, even under a header. An empty label is an empty
    // cell. A last column that holds any number is read as numbers, so its text cells, "nan"
    // included, are reported as bad values.
    const std::pair<std::string, std::string> parseCases[] = {
        {"1,setosa,2\n3,virginica,4\n", "Column 2 holds text ('setosa' on line 1): " + kLabelsOnlyLast},
        {"a,b,c\nred,1,x\nblue,2,y\n", "Column 1 holds text ('red' on line 2): " + kLabelsOnlyLast},
        {"1,2,a\n3,4,\n5,6,b\n", "Line 2, column 3: the cell is empty"},
        {"nan,0,a\nNaN,1,b\n", "Line 1, column 1: 'nan' is not a valid floating point value\n"
                              "Line 2, column 1: 'NaN' is not a valid floating point value"},
        {"1,2,nan\n3,4,7\n", "Line 1, column 3: 'nan' is not a valid floating point value"},
        {"1,2,a\n3,4,7\n", "Line 1, column 3: 'a' is not a valid floating point value"},
    };
    for (const auto& [text, expected] : parseCases) {
        TTextTable table;
        std::string reason;
        EXPECT_FALSE(ParseTextTable(text, table, reason)) << text;
        EXPECT_EQ(reason, expected) << text;
    }

    TTextTable table;
    std::string reason;
    ASSERT_TRUE(ParseTextTable("1,2,setosa\n3,4,virginica\n", table, reason)) << reason;
    // Shapes and classes set beforehand, so the refused splits below can be seen to change
    // nothing.
    TMatrix inputs(1, 1), outputs(1, 1);
    std::vector<std::string> classes{"kept"};
    // Two outputs would put the labels beside another output column, so the split is refused.
    EXPECT_FALSE(SplitTextTable(table, 2, inputs, outputs, classes, reason));
    EXPECT_EQ(reason, "Column 3 holds class labels ('setosa'): it must be the only output column, counted as one");
    // With the network's classes given, a label outside them is refused.
    EXPECT_FALSE(SplitTextTable(table, 1, inputs, outputs, classes, reason, {"setosa", "versicolor"}));
    EXPECT_EQ(reason, "The class 'virginica' is not one of the network's classes: setosa, versicolor");
    EXPECT_EQ(inputs.Cols(), 1);
    EXPECT_EQ(classes, std::vector<std::string>{"kept"}) << "nothing changes";

    // A network's classes give the outputs their order, and may be more than the text's.
    ASSERT_TRUE(SplitTextTable(table, 1, inputs, outputs, classes, reason, {"virginica", "other", "setosa"}));
    EXPECT_EQ(classes, (std::vector<std::string>{"virginica", "other", "setosa"}));
    EXPECT_EQ(valuesOf(outputs), (std::vector<Extended>{0, 0, 1, 1, 0, 0}));

    // Lines left out give no class.
    ASSERT_TRUE(ParseTextTable("1,2,a\n3,4,\n5,6,b,9\n7,8,a\n", table, reason, TBadLines::Skip)) << reason;
    ASSERT_EQ(table.ClassColumns.size(), 1u);
    EXPECT_EQ(table.ClassColumns[0].Labels, std::vector<std::string>{"a"});
}

// A quoted cell may hold line ends, as spreadsheets write a title on two
// lines; every message still names the line where its record begins.
TEST(TextDataset, AQuotedCellMayHoldLineEnds)
{
    // Header names keep the line ends inside their quotes as written, CR LF included, and doubled
    // quotes become one quote.
    const std::pair<std::string, std::vector<std::string>> readable[] = {
        {"\"first\nname\",y\n1,2\n", {"first\nname", "y"}},
        {"\"a\r\nb\r\nc\",y\r\n1,2\r\n", {"a\r\nb\r\nc", "y"}},
        {"\"a \"\"b\"\"\n\";y\n1;2\n", {"a \"b\"\n", "y"}},
        {"\"x\"   \"y\n\"\n1 2\n", {"x", "y\n"}},
    };
    for (const auto& [text, names] : readable) {
        TTextTable table;
        std::string reason;
        ASSERT_TRUE(ParseTextTable(text, table, reason)) << text << ": " << reason;
        EXPECT_EQ(table.ColumnNames, names) << text;
        EXPECT_EQ(table.Values, (std::vector<double>{1, 2})) << text;
    }

    const std::pair<std::string, std::string> refused[] = {
        {"\"first\nname\",y\n1,2\n3,x\n", "Line 4, column 2: 'x' is not a valid floating point value"},
        {"\"a\r\nb\r\nc\",y\r\n1,2\r\n3,x\r\n", "Line 5, column 2: 'x' is not a valid floating point value"},
        {"x,y\n1,2\n3,\"4\n\"\nx,5\n", "Line 3, column 2: '4\\n' is not a valid floating point value\n"
                                          "Line 5, column 1: 'x' is not a valid floating point value"},
        // A quote inside an unquoted field is an ordinary character and spans nothing.
        {"x,y\n1,2\n3,4\"\n5\",6\n7,x\n", "Line 3, column 2: '4\"' is not a valid floating point value\n"
                                              "Line 4, column 1: '5\"' is not a valid floating point value\n"
                                              "Line 5, column 2: 'x' is not a valid floating point value"},
        {"x,y\n1,\"2\n3,4\n", "Line 2, column 2: the quoted field has no closing quote"},
    };
    for (const auto& [text, expected] : refused) {
        TTextTable table;
        std::string reason;
        EXPECT_FALSE(ParseTextTable(text, table, reason)) << text;
        EXPECT_EQ(reason, expected) << text;
    }
}

// Class names pass the same rules wherever they come from; from text, a
// label that breaks them is refused with its column.
TEST(TextDataset, ClassNamesAreUniqueNotEmptyShortAndPrintable)
{
    // 256 bytes is the longest label accepted and 257 is refused, with the label cut to 64
    // characters in the message. UTF-8 bytes and blanks pass. Tab, line end, NUL, ESC and DEL
    // count as control characters and are shown escaped. Classes are counted from 1, and an empty
    // list has no problem.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"setosa", "caf\xc3\xa9", " blank ", std::string(256, 'n')}, ""},
        {{}, ""},
        {{"a", ""}, "class 2 has an empty name"},
        {{std::string(257, 'n')},
         "the label '" + std::string(64, 'n') + "...' has 257 bytes; a class label has at most 256"},
        {{"a\tb"}, "the label 'a\\tb' holds a control character"},
        {{"a\nb"}, "the label 'a\\nb' holds a control character"},
        {{std::string("a\0b", 3)}, "the label 'a\\x00b' holds a control character"},
        {{"\x1b[2J"}, "the label '\\x1b[2J' holds a control character"},
        {{"del\x7f"}, "the label 'del\\x7f' holds a control character"},
        {{"a", "b", "a"}, "the label 'a' is given twice"},
    };
    for (const auto& [names, expected] : cases)
        EXPECT_EQ(ClassNamesProblem(names), expected) << (names.empty() ? "" : names.back());

    TTextTable table;
    std::string reason;
    // The parse keeps the quoted line end, and the split then refuses the label, adding its column
    // in front of the message.
    ASSERT_TRUE(ParseTextTable("1,2,\"a\nb\"\n3,4,c\n", table, reason)) << reason;
    TMatrix inputs, outputs;
    std::vector<std::string> classes;
    EXPECT_FALSE(SplitTextTable(table, 1, inputs, outputs, classes, reason));
    EXPECT_EQ(reason, "Column 3: the label 'a\\nb' holds a control character");
}

// Text cells that a spreadsheet would run as formulas go out as text, and
// no cell breaks a line.
TEST(TextDataset, CsvFieldsAreNeitherFormulasNorLineBreaks)
{
    // A field that starts with =, +, -, @, tab or CR gets a leading apostrophe and is quoted,
    // unless it reads as a number like -1.5 or +3. "-inf" and "--1" are not read as numbers.
    // Commas, line ends, quotes and the empty string are quoted, with inner quotes doubled.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"-1.5", "-1.5"},
        {"+3", "+3"},
        {"-2e-300", "-2e-300"},
        {"=1+2", "\"'=1+2\""},
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"+cmd|' /C calc'!A0", "\"'+cmd|' /C calc'!A0\""},
        {"-", "\"'-\""},
        {"-inf", "\"'-inf\""},
        {"--1", "\"'--1\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tx", "\"'\tx\""},
        {"\r=1", "\"'\r=1\""},
        {"a=1", "a=1"},
        {"a,b", "\"a,b\""},
        {"a\nb", "\"a\nb\""},
        {"a\rb", "\"a\rb\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"", "\"\""},
    };
    for (const auto& [text, field] : cases)
        EXPECT_EQ(CsvField(text), field) << text;

    // Export text: names and labels alike.
    TMatrix inputs(2, 1), outputs(2, 2);
    inputs.SetItem(0, 0, -1);
    inputs.SetItem(1, 0, 2);
    outputs.SetItem(0, 0, 1);
    outputs.SetItem(1, 1, 1);
    std::string text, reason;
    ASSERT_TRUE(FormatTextDataset(inputs, outputs, text, reason, {"=x"}, {"@evil", "line\nbreak"})) << reason;
    // The names and labels pass through the same field rules: "=x" and "@evil" get the apostrophe,
    // and the line end stays inside quotes.
    EXPECT_EQ(text, "\"'=x\",class\n-1,\"'@evil\"\n2,\"line\nbreak\"\n");
    // Without classes, the three names cover the one input and both outputs, in that order.
    ASSERT_TRUE(FormatTextDataset(inputs, outputs, text, reason, {"-a", "+b", "c"})) << reason;
    EXPECT_EQ(text.substr(0, text.find('\n')), "\"'-a\",\"'+b\",c");
}

}  // namespace
