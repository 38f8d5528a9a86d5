/*
 * Checks the classes view of a classifier, using a small network whose outputs equal its inputs so
 * that each test picks every pattern's answer directly. Show computes everything for one data set,
 * and the tests read it back from the confusion table, the measures table, the summary label, the
 * ROC chart and the part selector. SetSplit and SetPartFiles are called before Show, so the part
 * selector can list the run's training, validation and test parts. Show's last argument says
 * whether the data are the run's own. Picking another entry in the part selector recomputes the
 * tables and the summary for that part alone.
 */
#include "analysis/gui/ClassesView.h"

#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

#include "engine/Network.h"

namespace {

// Outputs equal to the inputs, so each pattern's inputs are its answers.
TNeuroNet echoNet()
{
    TNeuroNet net(2);
    TLayerParams params;
    params.WeightInit = params.BiasInit = 1;
    net.AddLayer(2, params);
    // Identity weights; the list is symmetric, so the storage order does not matter.
    net.Layer(1).Weights = {1, 0, 0, 1};
    // The class at position k goes with output k, and a pattern's answer is its largest output, as
    // every expectation below assumes.
    net.ClassNames = {"good", "faulty"};
    return net;
}

// Each array is one pattern: two inputs, then two one-hot targets. They are appended in order, so
// Values holds four values per pattern, row after row.
TDatasetRows rowsOf(const std::vector<std::array<double, 4>>& patterns)
{
    TDatasetRows rows;
    rows.Header.InputCount = 2;
    rows.Header.OutputCount = 2;
    rows.Header.PatternCount = int(patterns.size());
    for (const auto& p : patterns)
        rows.Values.insert(rows.Values.end(), p.begin(), p.end());
    return rows;
}

}  // namespace

TEST(ClassesView, ConfusionMeasuresAndRocOfTwoClasses)
{
    TNeuroNet net = echoNet();
    // One good part, three faulty ones of which one is called good.
    const TDatasetRows rows = rowsOf({{0.9, 0.1, 1, 0}, {0.2, 0.8, 0, 1}, {0.6, 0.4, 0, 1}, {0.3, 0.7, 0, 1}});
    TClassesView view;
    view.Show(net, rows, net.ClassNames);
    ASSERT_EQ(view.confusionTable->rowCount(), 2);
    EXPECT_EQ(view.confusionTable->horizontalHeaderItem(1)->text(), "faulty");
    EXPECT_EQ(view.confusionTable->verticalHeaderItem(0)->text(), "good");
    // Rows are the true class and columns the answer, and each cell gives a count and a percent of
    // its row. In the faulty row, (0.6, 0.4) is answered good: 1 of 3 = 33.3 %.
    EXPECT_EQ(view.confusionTable->item(0, 0)->text(), "1\n100.0 %");
    EXPECT_EQ(view.confusionTable->item(1, 0)->text(), "1\n33.3 %");
    EXPECT_EQ(view.confusionTable->item(1, 1)->text(), "2\n66.7 %");
    // Two patterns are answered good and one of them is good, so 1 / 2. Recall of faulty is 2 of
    // 3, and F1 of faulty is 2 · 1 · (2/3) / (1 + 2/3) = 0.8.
    EXPECT_EQ(view.measuresTable->item(0, 0)->text(), "50.0 %");  // precision of good
    EXPECT_EQ(view.measuresTable->item(1, 1)->text(), "66.7 %");  // recall of faulty
    EXPECT_EQ(view.measuresTable->item(1, 2)->text(), "80.0 %");  // F1 of faulty: 1 and 2/3
    // Three of the four patterns are answered rightly.
    EXPECT_EQ(view.summaryLabel->text(), "4 patterns, 75.0 % right (accuracy)");
    // Every faulty part scores above the good one: the ranking is perfect.
    EXPECT_EQ(view.rocChart->chart()->title(), "ROC of faulty, area 1.000");

    // 25 % of 4 patterns is one pattern, which is what the test part is expected to hold.
    view.SetSplit(25, 25, 3);
    EXPECT_EQ(view.partCombo->count(), 4);
    view.partCombo->setCurrentIndex(3);  // the test part: one pattern
    EXPECT_TRUE(view.summaryLabel->text().startsWith("1 patterns"));
}

// Lists the selector's entries in order, for comparison with a case's expected list.
QStringList partsOffered(const TClassesView& view)
{
    QStringList parts;
    for (int i = 0; i < view.partCombo->count(); ++i)
        parts << view.partCombo->itemText(i);
    return parts;
}

// The run's parts are offered for the data the run split and for no other;
// a validation or test file is a part of its own, whatever the percents.
TEST(ClassesView, TheRunsPartsAreOfferedOnlyForItsOwnDataAndItsFilesAreParts)
{
    TNeuroNet net = echoNet();
    const TDatasetRows rows = rowsOf({{0.9, 0.1, 1, 0}, {0.2, 0.8, 0, 1}, {0.6, 0.4, 0, 1}, {0.3, 0.7, 0, 1}});
    const TDatasetRows testFile = rowsOf({{0.9, 0.1, 1, 0}, {0.8, 0.2, 0, 1}});
    const TDatasetRows validationFile = rowsOf({{0.1, 0.9, 0, 1}, {0.7, 0.3, 1, 0}, {0.4, 0.6, 1, 0}});
    // One row per setup: the split percents, which part files are given, whether Show gets the
    // run's own data, and the entries the selector must offer.
    struct Case {
        const char* what;
        double validationPercent, testPercent;
        bool withValidationFile, withTestFile, runData;
        QStringList offered;
    };
    const QStringList all = {"All patterns"};
    const Case cases[] = {
        {"no parts", 0, 0, false, false, true, all},
        {"a test file", 0, 0, false, true, true, {"All patterns", "Training part", "Test part"}},
        {"a validation file", 0, 0, true, false, true, {"All patterns", "Training part", "Validation part"}},
        {"held back and a test file", 25, 0, false, true, true,
         {"All patterns", "Training part", "Validation part", "Test part"}},
        {"held back, other data", 25, 25, false, false, false, all},
        {"a test file, other data", 0, 0, false, true, false, all},
    };
    // A fresh view for each case, so nothing offered in one case carries into the next; SetSplit
    // and SetPartFiles come before Show, which builds the list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TClassesView view;
        view.SetSplit(c.validationPercent, c.testPercent, 3);
        // An empty TDatasetRows stands for no file of that kind.
        view.SetPartFiles(c.withValidationFile ? validationFile : TDatasetRows{},
                          c.withTestFile ? testFile : TDatasetRows{});
        view.Show(net, rows, net.ClassNames, c.runData);
        EXPECT_EQ(partsOffered(view), c.offered);
    }

    TClassesView view;
    // The validation share is held back from the rows, while the test part comes from a file.
    view.SetSplit(25, 0, 3);
    view.SetPartFiles({}, testFile);
    view.Show(net, rows, net.ClassNames);
    // The test file's two patterns: (0.9, 0.1) is rightly good, and (0.8, 0.2) is answered good
    // although its target is faulty, so 1 of 2.
    view.partCombo->setCurrentText("Test part");
    EXPECT_EQ(view.summaryLabel->text(), "2 patterns, 50.0 % right (accuracy)") << "the test file's";
    // Only the 25 % validation share, one pattern, leaves the rows; the test file takes nothing
    // from them, so 3 of 4 remain.
    view.partCombo->setCurrentText("Training part");
    EXPECT_TRUE(view.summaryLabel->text().startsWith("3 patterns")) << "all but the validation part";
    // Marked as other data, the same file offers the whole set alone.
    view.Show(net, testFile, net.ClassNames, false);
    EXPECT_EQ(partsOffered(view), all);
    EXPECT_EQ(view.summaryLabel->text(), "2 patterns, 50.0 % right (accuracy)") << "all of the other data";
}

TEST(ClassesView, ThreeClassesHaveNoRocAndNumbersStandForMissingNames)
{
    // Three inputs and a softmax layer with identity weights, so the largest input gives the
    // answer.
    TNeuroNet net(3);
    TLayerParams params;
    params.WeightInit = params.BiasInit = 1;
    SetActivation(params, TActivation::Softmax);
    net.AddLayer(3, params);
    net.Layer(1).Weights = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    TDatasetRows rows;
    rows.Header.InputCount = 3;
    rows.Header.OutputCount = 3;
    rows.Header.PatternCount = 1;
    // One pattern: inputs (0, 0, 5), target the third class.
    rows.Values = {0, 0, 5, 0, 0, 1};
    TClassesView view;
    // No class names are given, so the headers are numbers counted from 1.
    view.Show(net, rows, {});
    EXPECT_EQ(view.confusionTable->horizontalHeaderItem(2)->text(), "3");
    EXPECT_EQ(view.confusionTable->item(2, 2)->text(), "1\n100.0 %");
    // With three classes the ROC chart is hidden.
    EXPECT_TRUE(view.rocChart->isHidden());
}

// A pattern whose outputs overflow is a wrong answer, in a column of its own.
TEST(ClassesView, AnUnansweredPatternHasAColumnOfItsOwn)
{
    TNeuroNet net = echoNet();
    // The third pattern has an input of 1e300 and a faulty target.
    const TDatasetRows rows = rowsOf({{0.9, 0.1, 1, 0}, {0.2, 0.8, 0, 1}, {1e300, 0, 0, 1}});
    TClassesView view;
    view.Show(net, rows, net.ClassNames);
    ASSERT_EQ(view.confusionTable->columnCount(), 3);
    EXPECT_EQ(view.confusionTable->horizontalHeaderItem(2)->text(), "No answer");
    // The faulty row holds (0.2, 0.8), answered rightly, and the 1e300 pattern with no answer, so
    // each is 1 of 2; the good row shows zero in the extra column.
    EXPECT_EQ(view.confusionTable->item(1, 2)->text(), "1\n50.0 %");
    EXPECT_EQ(view.confusionTable->item(0, 2)->text(), "0\n0.0 %");
    // The unanswered pattern counts as wrong: 2 right of 3.
    EXPECT_EQ(view.summaryLabel->text(), "3 patterns, 66.7 % right (accuracy)");
}
