/*
 * Checks TableFromColumns, which turns columns of TRawCell values (numbers, texts or gaps) into a
 * TTextTable, against the table ParseTextTable makes of the same cells written as CSV. Each test
 * builds columns and converts them. It then compares values bit for bit, gap counts and class
 * columns, and sometimes the encoding LearnInputEncoding learns from the result. The refusal cases
 * also check the exact reason text, and check that a refused call leaves the table passed in as it
 * was.
 */
#include "files/ColumnTable.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "files/EncodedTable.h"

namespace {

// The one NaN these tests use, both as the form every NaN is compared in and as the mark of a
// category in case tables.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compares doubles by their bits so that -0.0 and 0.0 differ, while every NaN is first replaced by
// kNaN so gaps stored with different NaN bits still match.
std::vector<std::uint64_t> bitsOf(const std::vector<double>& values)
{
    std::vector<std::uint64_t> bits;
    for (double v : values)
        bits.push_back(std::bit_cast<std::uint64_t>(std::isnan(v) ? kNaN : v));
    return bits;
}

// EXPECT_TRUE, not ASSERT_TRUE, because gtest's fatal asserts cannot be used in a function
// returning a value; a failed parse is reported and the table is returned anyway.
TTextTable csvTable(const std::string& text)
{
    TTextTable table;
    std::string reason;
    EXPECT_TRUE(ParseTextTable(text, table, reason, TBadLines::Refuse, 1, TLastColumn::ByContent,
                               TInputCells{true, {TColumnReading::Auto, TColumnReading::Auto, TColumnReading::Auto}}))
        << reason;
    return table;
}

// The same cells as CSV text give the same table: categories sorted as the
// reader sorts labels (text by bytes), texts that read as numbers taken as the
// numbers the reader reads in them, gaps however they are written.
TEST(ColumnTable, MakesTheTableTheTextReaderMakesOfTheSameCells)
{
    // Row by row these match the CSV below: the NaN is written "nan", the gap in a as an empty
    // cell, the empty text in c as an empty cell and the gap in c as "null".
    const std::vector<std::vector<TRawCell>> columns{
        {TRawCell::Of(1.5), TRawCell::Gap(), TRawCell::Of(-2.0), TRawCell::Of(kNaN), TRawCell::Of(0.1)},
        {TRawCell::Of("red"), TRawCell::Of("Blue"), TRawCell::Of("NA"), TRawCell::Of("red"), TRawCell::Of("blue")},
        {TRawCell::Of("10"), TRawCell::Of("9"), TRawCell::Of(""), TRawCell::Of("-1.50"), TRawCell::Gap()},
    };
    const TTextTable csv = csvTable("a,b,c\n1.5,red,10\n,Blue,9\n-2,NA,\nnan,red,-1.50\n0.1,blue,null\n");
    TTextTable table;
    std::string reason;
    ASSERT_TRUE(TableFromColumns(columns, {"a", "b", "c"}, table, reason)) << reason;
    EXPECT_EQ(table.ColumnCount, 3);
    EXPECT_EQ(table.RowCount, 5);
    EXPECT_EQ(table.ColumnNames, csv.ColumnNames);
    EXPECT_EQ(bitsOf(table.Values), bitsOf(csv.Values));
    // a has the gap and the NaN, b only "NA", c the empty text and the gap: 2, 1, 2.
    EXPECT_EQ(table.GapCounts, (std::vector<int>{2, 1, 2}));
    EXPECT_EQ(table.GapCounts, csv.GapCounts);
    ASSERT_EQ(table.ClassColumns.size(), 1u);
    ASSERT_EQ(csv.ClassColumns.size(), 1u);
    EXPECT_EQ(table.ClassColumns[0].Column, csv.ClassColumns[0].Column);
    EXPECT_EQ(table.ClassColumns[0].Labels, csv.ClassColumns[0].Labels);
    // Byte order puts "Blue" before "blue"; "NA" is a gap and not a label.
    EXPECT_EQ(table.ClassColumns[0].Labels, (std::vector<std::string>{"Blue", "blue", "red"}));
    // Values are stored row by row, three per row: index 2 is row 0 of c ("10") and index 11 is
    // row 3 of c ("-1.50").
    EXPECT_EQ(table.Values[2], 10.0);
    EXPECT_EQ(table.Values[11], -1.5);

    // The two tables must also give equal input encodings, so any difference the encoder would see
    // shows here.
    TInputEncoding fromColumns, fromText;
    ASSERT_TRUE(LearnInputEncoding(table, 0, true, fromColumns, reason)) << reason;
    ASSERT_TRUE(LearnInputEncoding(csv, 0, true, fromText, reason)) << reason;
    EXPECT_EQ(fromColumns, fromText);
}

// Texts a CSV cell could hold as a number are numbers, one number however it
// is written, as the reader reads the same cell quoted; words that are no
// numbers are categories, and so is a number with blanks around it.
TEST(ColumnTable, TextsThatReadAsNumbersAreNumbers)
{
    struct Case {
        const char* text;
        double number;  // NaN: a category
    };
    // "-1e-400" underflows to -0.0, which the bit comparison tells apart from 0.0; "1e400"
    // overflows and stays a category; "5." is a number.
    const std::vector<Case> cases{
        {"1", 1.0},     {"1.0", 1.0},  {"+2.5e1", 25.0}, {"-.5", -0.5}, {"-1e-400", -0.0}, {"1e400", kNaN},
        {"0x10", kNaN}, {"1,5", kNaN}, {"1 5", kNaN},    {"--1", kNaN}, {"+-1", kNaN},     {" 2", kNaN},
        {"2 ", kNaN},   {"e5", kNaN},  {"1.2.3", kNaN},  {"5.", 5.0},
    };
    for (const Case& c : cases) {
        TTextTable table;
        std::string reason;
        // One text and one gap per case, so the column holds at most one category.
        ASSERT_TRUE(TableFromColumns({{TRawCell::Of(c.text), TRawCell::Gap()}}, {}, table, reason)) << c.text << reason;
        if (std::isnan(c.number)) {
            ASSERT_EQ(table.ClassColumns.size(), 1u) << c.text;
            EXPECT_EQ(table.ClassColumns[0].Labels, (std::vector<std::string>{c.text})) << c.text;
            // The single category is stored as its index, 0.
            EXPECT_EQ(table.Values[0], 0.0) << c.text;
        } else {
            EXPECT_TRUE(table.ClassColumns.empty()) << c.text;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(table.Values[0]), std::bit_cast<std::uint64_t>(c.number)) << c.text;
        }
        EXPECT_EQ(table.GapCounts, std::vector<int>{1}) << c.text;

        // Beside a column of ones, so that the comma separates.
        const TTextTable csv = csvTable(std::string("x,ones\n\"") + c.text + "\",1\nNA,1\n");
        // Column x is csv.Values[0] and [2], since each CSV row holds two values; the quotes keep
        // a comma in the text inside one cell.
        EXPECT_EQ(bitsOf(table.Values), bitsOf({csv.Values[0], csv.Values[2]})) << c.text;
        EXPECT_EQ(table.ClassColumns.size(), csv.ClassColumns.size()) << c.text;
    }
}

TEST(ColumnTable, UnnamedColumnsAndAColumnOfGapsAreNumbers)
{
    TTextTable table;
    std::string reason;
    // "n/a" counts as a gap: with the gap the first column has 2 gaps and no numbers, yet it makes
    // no class column.
    ASSERT_TRUE(TableFromColumns({{TRawCell::Gap(), TRawCell::Of("n/a")}, {TRawCell::Of(3.0), TRawCell::Of(4.0)}}, {},
                                 table, reason))
        << reason;
    EXPECT_TRUE(table.ClassColumns.empty());
    EXPECT_EQ(table.GapCounts, (std::vector<int>{2, 0}));
    TInputEncoding encoding;
    ASSERT_TRUE(LearnInputEncoding(table, 0, false, encoding, reason)) << reason;
    // With no names given the columns are called x1 and x2.
    EXPECT_EQ(EncodedInputNames(encoding), (std::vector<std::string>{"x1", "x2"}));
    // 3.5 lies midway between the second column's 3 and 4.
    EXPECT_EQ(encoding.Columns[1].Fill, 3.5);
}

// A name the network file could not hold is refused before a network is made.
TEST(ColumnTable, ANameWithAControlCharacterMakesNoEncoding)
{
    TTextTable table;
    std::string reason;
    // TableFromColumns takes the newline in the name; only learning the encoding refuses it.
    ASSERT_TRUE(TableFromColumns({{TRawCell::Of(1.0)}, {TRawCell::Of("red")}}, {"size", "colour\nname"}, table, reason))
        << reason;
    TInputEncoding encoding;
    EXPECT_FALSE(LearnInputEncoding(table, 0, false, encoding, reason));
    // The reason writes the newline escaped, as \n.
    EXPECT_EQ(reason, "Column 2 ('colour\\nname'): an input column's name holds a control character");
    EXPECT_TRUE(encoding.Empty());
}

TEST(ColumnTable, RefusesColumnsItCannotTake)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::vector<std::vector<TRawCell>> columns;
        std::string reason;
    };
    // Columns and rows count from 1 and unnamed columns are x1, x2. The mix reason names the first
    // text and the first number with their rows, and a gap is neither. "-Infinity" and "+nan" are
    // refused even in a text column.
    const std::vector<Case> cases{
        {"none", {}, "The table has no columns"},
        {"no rows", {{}}, "The table has no rows"},
        {"lengths", {{TRawCell::Of(1.0), TRawCell::Of(2.0)}, {TRawCell::Of(1.0)}},
         "Column 2 (x2) has 1 rows, column 1 2"},
        {"text and numbers", {{TRawCell::Of(2.5), TRawCell::Gap(), TRawCell::Of("red")}},
         "Column 1 (x1) holds both text ('red', row 3) and numbers (2.5, row 1): a column holds categories or "
         "numbers, not both"},
        {"infinite", {{TRawCell::Of(1.0), TRawCell::Of(2.0)}, {TRawCell::Of(2.0), TRawCell::Of(-inf)}},
         "Column 2 (x2) holds an infinite number (row 2)"},
        {"number texts and text", {{TRawCell::Of("1"), TRawCell::Of("1.0"), TRawCell::Of("one")}},
         "Column 1 (x1) holds both text ('one', row 3) and numbers (1, row 1): a column holds categories or "
         "numbers, not both"},
        {"a text naming infinity", {{TRawCell::Of("2"), TRawCell::Of("-Infinity")}},
         "Column 1 (x1) holds '-Infinity' (row 2), a number no dataset holds"},
        {"a text naming no number", {{TRawCell::Of("red"), TRawCell::Of("+nan")}},
         "Column 1 (x1) holds '+nan' (row 2), a number no dataset holds"},
    };
    for (const Case& c : cases) {
        TTextTable table;
        // RowCount is set beforehand so that a refusal that changed the table would show.
        table.RowCount = 7;
        std::string reason;
        EXPECT_FALSE(TableFromColumns(c.columns, {}, table, reason)) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
        EXPECT_EQ(table.RowCount, 7) << c.what << ": the table changed";
    }
}

}  // namespace
