#include "training/Confusion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Ten patterns of three classes counted by hand.
TEST(Confusion, CountsAndMeasuresOfAHandMadeCase)
{
    const int pairs[][2] = {{0, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 0}, {2, 2}};
    TConfusion confusion(3);
    for (const auto& [t, p] : pairs)
        confusion.Add(t, p);
    EXPECT_EQ(confusion.Total(), 10);
    EXPECT_EQ(confusion.Count(0, 1), 1);
    EXPECT_EQ(confusion.Count(2, 0), 1);
    EXPECT_EQ(confusion.RowTotal(1), 4);
    EXPECT_EQ(confusion.ColumnTotal(0), 3);
    EXPECT_DOUBLE_EQ(confusion.Accuracy(), 0.7);
    EXPECT_DOUBLE_EQ(confusion.Precision(0), 2.0 / 3);  // 2 of the 3 called class 0
    EXPECT_DOUBLE_EQ(confusion.Recall(1), 0.75);        // 3 of the 4 of class 1
    EXPECT_DOUBLE_EQ(confusion.F1(2), 2.0 / 3);         // precision 2/3, recall 2/3

    // A class never predicted has no precision; one never present no recall.
    TConfusion lopsided(2);
    lopsided.Add(0, 0);
    EXPECT_TRUE(std::isnan(lopsided.Precision(1)));
    EXPECT_TRUE(std::isnan(lopsided.Recall(1)));
    EXPECT_TRUE(std::isnan(TConfusion(2).Accuracy()));
    EXPECT_EQ(LargestIndex(std::vector<double>{0.2, 0.5, 0.5}), 1);  // the first of equals
}

TEST(Confusion, RocCurveTakesTiesTogetherAndItsAreaIsTheRankChance)
{
    // Perfect ranking, reversed ranking, and ties across the classes.
    const std::vector<double> scores = {0.9, 0.8, 0.3, 0.1};
    std::vector<bool> ordered = {true, true, false, false};
    EXPECT_DOUBLE_EQ(AreaUnderCurve(RocCurve(scores, ordered)), 1.0);
    std::vector<bool> reversed = {false, false, true, true};
    EXPECT_DOUBLE_EQ(AreaUnderCurve(RocCurve(scores, reversed)), 0.0);
    const std::vector<double> tied = {0.5, 0.5, 0.5, 0.2};
    std::vector<bool> mixed = {true, false, true, false};
    const std::vector<TRocPoint> curve = RocCurve(tied, mixed);
    ASSERT_EQ(curve.size(), 3u);  // (0,0), the tie at once, (1,1)
    EXPECT_DOUBLE_EQ(curve[1].TruePositiveRate, 1.0);
    EXPECT_DOUBLE_EQ(curve[1].FalsePositiveRate, 0.5);
    EXPECT_DOUBLE_EQ(AreaUnderCurve(curve), 0.75);
    std::vector<bool> allPositive = {true, true, true, true};
    EXPECT_TRUE(RocCurve(scores, allPositive).empty());
}
