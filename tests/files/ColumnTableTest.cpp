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

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<std::uint64_t> bitsOf(const std::vector<double>& values)
{
    std::vector<std::uint64_t> bits;
    for (double v : values)
        bits.push_back(std::bit_cast<std::uint64_t>(std::isnan(v) ? kNaN : v));
    return bits;
}

TTextTable csvTable(const std::string& text)
{
    TTextTable table;
    std::string reason;
    EXPECT_TRUE(ParseTextTable(text, table, reason, TBadLines::Refuse, 1, TLastColumn::ByContent,
                               TInputCells{true, {TColumnReading::Auto, TColumnReading::Auto, TColumnReading::Category}}))
        << reason;
    return table;
}

// The same cells as CSV text, its third column read as categories, give the
// same table: categories sorted as the reader sorts labels (numbers by value,
// other text by bytes), gaps however they are written.
TEST(ColumnTable, MakesTheTableTheTextReaderMakesOfTheSameCells)
{
    const std::vector<std::vector<TRawCell>> columns{
        {TRawCell::Of(1.5), TRawCell::Gap(), TRawCell::Of(-2.0), TRawCell::Of(kNaN), TRawCell::Of(0.1)},
        {TRawCell::Of("red"), TRawCell::Of("Blue"), TRawCell::Of("NA"), TRawCell::Of("red"), TRawCell::Of("blue")},
        {TRawCell::Of("10"), TRawCell::Of("9"), TRawCell::Of(""), TRawCell::Of("-1"), TRawCell::Gap()},
    };
    const TTextTable csv = csvTable("a,b,c\n1.5,red,10\n,Blue,9\n-2,NA,\nnan,red,-1\n0.1,blue,null\n");
    TTextTable table;
    std::string reason;
    ASSERT_TRUE(TableFromColumns(columns, {"a", "b", "c"}, table, reason)) << reason;
    EXPECT_EQ(table.ColumnCount, 3);
    EXPECT_EQ(table.RowCount, 5);
    EXPECT_EQ(table.ColumnNames, csv.ColumnNames);
    EXPECT_EQ(bitsOf(table.Values), bitsOf(csv.Values));
    EXPECT_EQ(table.GapCounts, (std::vector<int>{2, 1, 2}));
    EXPECT_EQ(table.GapCounts, csv.GapCounts);
    ASSERT_EQ(table.ClassColumns.size(), 2u);
    ASSERT_EQ(csv.ClassColumns.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(table.ClassColumns[k].Column, csv.ClassColumns[k].Column);
        EXPECT_EQ(table.ClassColumns[k].Labels, csv.ClassColumns[k].Labels);
    }
    EXPECT_EQ(table.ClassColumns[0].Labels, (std::vector<std::string>{"Blue", "blue", "red"}));
    EXPECT_EQ(table.ClassColumns[1].Labels, (std::vector<std::string>{"-1", "9", "10"}));

    TInputEncoding fromColumns, fromText;
    ASSERT_TRUE(LearnInputEncoding(table, 0, true, fromColumns, reason)) << reason;
    ASSERT_TRUE(LearnInputEncoding(csv, 0, true, fromText, reason)) << reason;
    EXPECT_EQ(fromColumns, fromText);
}

TEST(ColumnTable, UnnamedColumnsAndAColumnOfGapsAreNumbers)
{
    TTextTable table;
    std::string reason;
    ASSERT_TRUE(TableFromColumns({{TRawCell::Gap(), TRawCell::Of("n/a")}, {TRawCell::Of(3.0), TRawCell::Of(4.0)}}, {},
                                 table, reason))
        << reason;
    EXPECT_TRUE(table.ClassColumns.empty());
    EXPECT_EQ(table.GapCounts, (std::vector<int>{2, 0}));
    TInputEncoding encoding;
    ASSERT_TRUE(LearnInputEncoding(table, 0, false, encoding, reason)) << reason;
    EXPECT_EQ(EncodedInputNames(encoding), (std::vector<std::string>{"x1", "x2"}));
    EXPECT_EQ(encoding.Columns[1].Fill, 3.5);
}

// A name the network file could not hold is refused before a network is made.
TEST(ColumnTable, ANameWithAControlCharacterMakesNoEncoding)
{
    TTextTable table;
    std::string reason;
    ASSERT_TRUE(TableFromColumns({{TRawCell::Of(1.0)}, {TRawCell::Of("red")}}, {"size", "colour\nname"}, table, reason))
        << reason;
    TInputEncoding encoding;
    EXPECT_FALSE(LearnInputEncoding(table, 0, false, encoding, reason));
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
        {"one number twice", {{TRawCell::Of("1"), TRawCell::Of("1.0")}},
         "Column 1 (x1): The labels '1' and '1.0' are the same number: write each class one way"},
    };
    for (const Case& c : cases) {
        TTextTable table;
        table.RowCount = 7;
        std::string reason;
        EXPECT_FALSE(TableFromColumns(c.columns, {}, table, reason)) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
        EXPECT_EQ(table.RowCount, 7) << c.what << ": the table changed";
    }
}

}  // namespace
