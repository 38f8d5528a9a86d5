/*
 * Checks how `SplitIndices`, `SplitDataset` and `FoldSplitIndices` divide patterns by percentages
 * and a seed. The parts must be sorted, must not overlap, and must cover every pattern, with sizes
 * rounded half up and at least one pattern for any percent above zero. The same seed must give the
 * same parts, and splits that leave no training pattern must be refused with the messages shown.
 */
#include "training/DataSplit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "training/SmallNets.h"

namespace {

TEST(DataSplit, PartsAreDisjointCoverEveryPatternAndHaveTheDocumentedSizes)
{
    struct Case {
        int patterns;
        double validation, test;
        std::size_t training, validationSize, testSize;
    };
    // Columns: patterns, validation %, test %, then the expected training, validation and test
    // sizes. For example, 15% of 400 is 60 each, leaving 280 to train on.
    const Case cases[] = {
        {400, 15, 15, 280, 60, 60},
        {10, 25, 0, 7, 3, 0},    // 2.5 rounds half up
        {10, 24.9, 5, 7, 2, 1},  // 0.5 rounds up
        {4, 1, 1, 2, 1, 1},      // a percent above 0 holds at least one pattern
        {5, 0, 0, 5, 0, 0},
        {1, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.patterns << " " << c.validation << " " << c.test);
        const TSplitIndices s = SplitIndices(c.patterns, c.validation, c.test, 2024);
        EXPECT_EQ(s.Training.size(), c.training);
        EXPECT_EQ(s.Validation.size(), c.validationSize);
        EXPECT_EQ(s.Test.size(), c.testSize);
        std::vector<int> all;
        for (const auto* part : {&s.Training, &s.Validation, &s.Test}) {
            // Sorted parts whose concatenation, once sorted, equals 0..patterns-1 can hold no
            // duplicates and miss no pattern.
            EXPECT_TRUE(std::is_sorted(part->begin(), part->end()));
            all.insert(all.end(), part->begin(), part->end());
        }
        std::sort(all.begin(), all.end());
        std::vector<int> every(std::size_t(c.patterns));
        for (int p = 0; p < c.patterns; ++p)
            every[std::size_t(p)] = p;
        EXPECT_EQ(all, every);
    }
}

TEST(DataSplit, TheSeedAloneDecidesTheSplitOnEveryMachine)
{
    const TSplitIndices a = SplitIndices(20, 20, 10, 7), b = SplitIndices(20, 20, 10, 7);
    EXPECT_EQ(a.Validation, b.Validation);
    EXPECT_EQ(a.Test, b.Test);
    // The generator's own sequence, fixed: the same file and seed must give
    // the same parts wherever and whenever the run is repeated.
    EXPECT_EQ(a.Validation, (std::vector<int>{10, 14, 17, 18}));
    EXPECT_EQ(a.Test, (std::vector<int>{2, 5}));
    // A neighbouring seed must move the validation part.
    EXPECT_NE(SplitIndices(20, 20, 10, 8).Validation, a.Validation);
}

TEST(DataSplit, PercentsThatLeaveNothingToTrainOnAreRefused)
{
    struct Case {
        int patterns;
        double validation, test;
        const char* message;
    };
    // Two patterns at 1% each give one validation and one test pattern, leaving none to train on.
    // A NaN percent fails the validation-part range check.
    const Case cases[] = {
        {10, 50, 50, "The validation and test parts (5 and 5 of 10 patterns) leave no pattern to train on"},
        {2, 1, 1, "The validation and test parts (1 and 1 of 2 patterns) leave no pattern to train on"},
        {10, 100, 0, "The validation part must be at least 0% and less than 100% of the dataset"},
        {10, 0, -1, "The test part must be at least 0% and less than 100% of the dataset"},
        {10, std::nan(""), 0, "The validation part must be at least 0% and less than 100% of the dataset"},
    };
    for (const Case& c : cases) {
        try {
            SplitIndices(c.patterns, c.validation, c.test, 1);
            ADD_FAILURE() << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(DataSplit, RowsFollowTheIndicesAndNoSplitKeepsTheDataset)
{
    // Input p and target p + 10, so each row's values show which pattern it came from.
    const TDatasetRows rows = rowsOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    const TSplitIndices indices = SplitIndices(10, 30, 20, 5);
    // 30% and 20% of 10 give 3 validation and 2 test patterns, and 5 training patterns.
    const TDataSplit split = SplitDataset(rows, 30, 20, 5);
    ASSERT_EQ(split.Validation.PatternCount(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(split.Validation.Inputs(k)[0], indices.Validation[std::size_t(k)]);
        EXPECT_EQ(split.Validation.Targets(k)[0], indices.Validation[std::size_t(k)] + 10);
    }
    EXPECT_EQ(split.Test.PatternCount(), 2);
    EXPECT_EQ(split.Training.PatternCount(), 5);

    // With both percents zero, the training part must keep the dataset's values exactly.
    const TDataSplit none = SplitDataset(rows, 0, 0, 5);
    EXPECT_EQ(none.Training.Values, rows.Values);
    EXPECT_EQ(none.Validation.PatternCount(), 0);
    EXPECT_EQ(none.Test.PatternCount(), 0);
}

TEST(DataSplit, TheFoldsOfOneSeedTestEveryPatternOnceWithTheValidationPartFromTheRest)
{
    for (int folds : {2, 3, 7}) {
        SCOPED_TRACE(folds);
        std::vector<int> tested;
        for (int fold = 1; fold <= folds; ++fold) {
            const TSplitIndices s = FoldSplitIndices(23, 20, folds, fold, 11);
            EXPECT_EQ(s.Validation.size(), 5u);  // a fifth of all 23, rounded
            // Folds share 23 patterns as evenly as possible, with the first 23 % folds folds
            // taking one extra. For 7 folds, 23 / 7 = 3 with remainder 2, so folds 1 and 2 test 4
            // patterns and the other five test 3 (4 + 4 + 15 = 23).
            const std::size_t expected = std::size_t(23 / folds + (fold <= 23 % folds ? 1 : 0));
            EXPECT_EQ(s.Test.size(), expected);
            EXPECT_EQ(s.Training.size() + s.Validation.size() + s.Test.size(), 23u);
            // Each test pattern appears in neither the validation nor the training part of its
            // fold.
            for (int p : s.Test)
                EXPECT_EQ(std::count(s.Validation.begin(), s.Validation.end(), p)
                              + std::count(s.Training.begin(), s.Training.end(), p),
                          0);
            tested.insert(tested.end(), s.Test.begin(), s.Test.end());
            EXPECT_EQ(FoldSplitIndices(23, 20, folds, fold, 11).Test, s.Test);  // the seed decides
        }
        std::sort(tested.begin(), tested.end());
        std::vector<int> every(23);
        for (int p = 0; p < 23; ++p)
            every[std::size_t(p)] = p;
        // Across all folds the test parts together hold every pattern exactly once.
        EXPECT_EQ(tested, every);
    }
    // With no validation part, a different seed must still change the first fold's test part.
    EXPECT_NE(FoldSplitIndices(23, 0, 3, 1, 11).Test, FoldSplitIndices(23, 0, 3, 1, 12).Test);
}

TEST(DataSplit, FoldsThatLeaveNothingToTrainOnAreRefused)
{
    const struct {
        int patterns;
        double validation;
        int folds, fold;
    } cases[] = {{10, 0, 1, 1}, {10, 0, 3, 4}, {10, 0, 3, 0}, {2, 0, 3, 1}, {10, 60, 2, 1}};
    for (const auto& c : cases)
        EXPECT_THROW(FoldSplitIndices(c.patterns, c.validation, c.folds, c.fold, 1), std::runtime_error)
            << c.patterns << " " << c.validation << " " << c.folds << " " << c.fold;
}

}  // namespace
