/*
 * Drives the graphs window end to end through the main window fixture. Each test builds a small
 * network with the fixture's helpers, fills the data editor or writes a dataset file for the
 * scripted file dialog, opens the window through its menu action and inspects chart series, fields
 * and lists. Grapher adds helpers to read series, click or check list rows, write datasets and
 * show the window around a callback. GrapherStudy adds a three-input linear rule with named
 * columns for the importance and averaged-response pages. File answers are used in the order they
 * are queued, and the errors the script collects are checked after the window closes.
 */
#include <cmath>
#include <QLabel>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QClipboard>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QValueAxis>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCheckBox>
#include <QAbstractBarSeries>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>

#include "analysis/RelativeError.h"
#include "analysis/gui/ClassesView.h"
#include "analysis/gui/GraphsWindow.h"
#include "analysis/gui/ImportanceView.h"
#include "data/gui/DataEditor.h"
#include "data/gui/MatrixEditor.h"
#include "files/DatasetFile.h"
#include "workbench/gui/MainWindowFixture.h"

namespace {

// Helpers that read the graphs window and drive it the way a user would.
class Grapher : public MainWindowFixture {
protected:
    // Takes a series by its position in the chart and casts it to an XY series; the result is null
    // when the index is past the end or the series is of another kind.
    static QXYSeries* series(QChartView* view, int index)
    {
        return qobject_cast<QXYSeries*>(view->chart()->series().value(index));
    }

    // Clicks the centre of the row's rectangle in the viewport, so the selection changes as with a
    // mouse, with the same signals.
    static void click(QListWidget* list, int row)
    {
        QRect item = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    }

    // Flips the row's check state directly, without any click.
    static void toggle(QListWidget* list, int row)
    {
        QListWidgetItem* item = list->item(row);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }

    // Output 2x + 0.5 of one input.
    void lineNetwork()
    {
        // One output on the single input; in editLayer the first list sets the weight and the
        // second sets the bias.
        addLayer(1, 0, true);
        editLayer(1, {{1, 1, "2"}}, {{1, 0, "0.5"}});
    }

    // Shows the graphs window through the menu; inside runs while it is up.
    void showGrapher(std::function<void(TGraphsWindow&)> inside)
    {
        // The answer is registered before the menu action fires, so it is ready when the action
        // opens the window; the window is hidden again before the handler returns.
        answerDialog<TGraphsWindow>([inside](TGraphsWindow& g) {
            g.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&g));
            inside(g);
            g.hide();
            return false;
        });
        form->graphsAction->trigger();
    }

    static void fillMatrix(TMatrix& m, const std::vector<std::vector<double>>& rows)
    {
        // The size comes from the row count and the first row's length, and every row is expected
        // to be that long.
        m.SetSize(int(rows.size()), int(rows.front().size()));
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                m.SetItem(int(r), int(c), rows[r][c]);
    }

    QString writeDataset(const QString& name, const std::vector<std::vector<double>>& inputs,
                         const std::vector<std::vector<double>>& targets)
    {
        TMatrix in, out;
        fillMatrix(in, inputs);
        fillMatrix(out, targets);
        std::string error;
        // A failed write fails the test with the writer's message, but the path is still returned.
        EXPECT_TRUE(WriteDatasetFile(path(name).toStdString(), in, out, error)) << error;
        return path(name);
    }
};

TEST_F(Grapher, LoadingAFileDrawsTheThreeTabs)
{
    lineNetwork();
    // Errors 0, 0.25 and 0 of the outputs 0.5, 1.5 and 2.5.
    script.answerFile(writeDataset("line.nld", {{0}, {0.5}, {1}}, {{0.5}, {2}, {2.5}}));
    showGrapher([&](TGraphsWindow& g) {
        EXPECT_EQ(g.windowTitle(), "Graphs");
        EXPECT_EQ(g.tabs->currentWidget(), g.errorsTab);
        EXPECT_EQ((QStringList{g.tabs->tabText(0), g.tabs->tabText(1), g.tabs->tabText(2)}),
                  (QStringList{" Errors ", " Lags ", " Graphs  "}));
        EXPECT_EQ(g.errorChart->chart()->title(), "Relative errors (%)");
        EXPECT_EQ(g.inputList->item(0)->text(), " Input 1");
        EXPECT_EQ(g.outputList->item(0)->checkState(), Qt::Checked);
        EXPECT_EQ(series(g.graphChart, 0)->count(), 0) << "empty until data are loaded";

        g.loadAction->trigger();
        EXPECT_TRUE(g.HasData());
        ASSERT_EQ(g.graphChart->chart()->series().size(), 2);
        // The network's curve has 101 points, and its last one lies on y = 2x + 0.5.
        EXPECT_EQ(series(g.graphChart, 0)->count(), 101);
        EXPECT_EQ(series(g.graphChart, 0)->at(100).y(), 2 * series(g.graphChart, 0)->at(100).x() + 0.5);
        // Series 1 holds the targets, one point per pattern at (input, target).
        EXPECT_EQ(series(g.graphChart, 1)->points(), (QList<QPointF>{{0, 0.5}, {0.5, 2}, {1, 2.5}}));
        EXPECT_FALSE(g.graphChart->chart()->legend()->isVisible()) << "one output";

        // Error points are (pattern number counted from 1, relative error in percent).
        EXPECT_EQ(series(g.errorChart, 0)->points(), (QList<QPointF>{{1, 0}, {2, 25}, {3, 0}}));
        // The mean of 0, 25 and 0 is 8.333. The deviation divides by the count: the squared
        // distances 69.44 + 277.78 + 69.44 = 416.67, over 3 is 138.89, whose root is 11.785.
        EXPECT_EQ(g.meanEdit->text(), "8.33333333333333");
        EXPECT_EQ(g.deviationEdit->text(), "11.7851130197758");
        // The series title is built from the mean and deviation as fractions, not as percents.
        EXPECT_EQ(series(g.errorChart, 0)->name(), QString::fromStdString(ErrorSeriesTitle(1, 0.25 / 3, 0.117851130197758)));
        EXPECT_FALSE(g.errorChart->chart()->legend()->isVisible());

        EXPECT_TRUE(series(g.lagChart, 0)->isVisible());
        EXPECT_EQ(series(g.lagChart, 0)->count(), 101);
        // Lag points are (target, output), so pattern 2 sits at (2, 1.5).
        EXPECT_EQ(series(g.lagChart, 1)->points(), (QList<QPointF>{{0.5, 0.5}, {2, 1.5}, {2.5, 2.5}}));

        // Unchecking the only error output clears both fields; checking it redraws.
        toggle(g.errorOutputList, 0);
        EXPECT_FALSE(series(g.errorChart, 0)->isVisible());
        EXPECT_EQ(series(g.errorChart, 0)->count(), 0);
        EXPECT_EQ(g.meanEdit->text(), "");
        EXPECT_EQ(g.deviationEdit->text(), "");
        toggle(g.errorOutputList, 0);
        EXPECT_EQ(g.meanEdit->text(), "8.33333333333333");
        EXPECT_EQ(series(g.errorChart, 0)->count(), 3);

        // Unchecking an output hides both its network curve and its targets.
        toggle(g.outputList, 0);
        EXPECT_FALSE(series(g.graphChart, 0)->isVisible());
        EXPECT_FALSE(series(g.graphChart, 1)->isVisible());

        g.copyAction->trigger();
        EXPECT_FALSE(QApplication::clipboard()->image().isNull()) << "the shown chart as a picture";
    });
    EXPECT_TRUE(script.errors().empty());
}

TEST_F(Grapher, TrainingDataFromTheEditorAndListClicksRedraw)
{
    newNetwork(2);
    addLayer(2, 0, true);
    editLayer(1, {{1, 1, "1"}, {2, 2, "1"}}, {});  // outputs = inputs
    // Three patterns out of input order, so the sorting shows; the first target column equals
    // input 1, and the second differs.
    fillMatrix(form->dataEditor->InputMatrix(), {{3, 10}, {1, 30}, {2, 20}});
    fillMatrix(form->dataEditor->OutputMatrix(), {{3, 5}, {1, 6}, {2, 4}});
    showGrapher([&](TGraphsWindow& g) {
        g.editorDataAction->trigger();
        ASSERT_TRUE(g.HasData());
        EXPECT_TRUE(g.graphChart->chart()->legend()->isVisible()) << "two outputs";
        EXPECT_TRUE(g.errorChart->chart()->legend()->isVisible());
        // With two outputs the series come in pairs: 2k is output k+1's network values and 2k + 1
        // its targets, so series 2 is output 2.
        EXPECT_EQ(series(g.graphChart, 0)->points(), (QList<QPointF>{{1, 1}, {2, 2}, {3, 3}}));
        EXPECT_EQ(series(g.graphChart, 2)->points(), (QList<QPointF>{{1, 30}, {2, 20}, {3, 10}}))
            << "one point per pattern, ordered by input 1";

        click(g.inputList, 1);
        // Clicking input 2 puts it on the x axis; output 1 against input 2, sorted, is (10, 3),
        // (20, 2), (30, 1).
        EXPECT_EQ(series(g.graphChart, 0)->points(), (QList<QPointF>{{10, 3}, {20, 2}, {30, 1}}));
        EXPECT_EQ(g.graphChart->chart()->axes(Qt::Horizontal).value(0)->titleText(), "Input 2");

        click(g.lagOutputList, 1);
        // Output 2 in the lag chart: targets 5, 6 and 4 against outputs 10, 30 and 20, sorted by
        // target.
        EXPECT_EQ(series(g.lagChart, 1)->points(), (QList<QPointF>{{4, 20}, {5, 10}, {6, 30}}));
        g.lagOutputList->setCurrentRow(0);  // as the arrow keys do
        EXPECT_EQ(series(g.lagChart, 1)->points(), (QList<QPointF>{{1, 1}, {2, 2}, {3, 3}}));

        // Columns that do not match the network: the data go, the charts stay.
        fillMatrix(form->dataEditor->InputMatrix(), {{1, 2, 3}});
        fillMatrix(form->dataEditor->OutputMatrix(), {{1, 2}});
        g.editorDataAction->trigger();
        // Three input columns for a two-input network: HasData turns false, but the old series
        // keep their three points.
        EXPECT_FALSE(g.HasData());
        EXPECT_EQ(series(g.lagChart, 1)->count(), 3);
    });
    EXPECT_TRUE(script.messages.empty());
}

TEST_F(Grapher, DataWithAValueThatIsNotANumberAreRefusedByName)
{
    lineNetwork();
    // -HUGE_VAL is minus infinity, placed in the second pattern's only target.
    script.answerFile(writeDataset("inf.nld", {{0}, {1}}, {{1}, {-HUGE_VAL}}));
    showGrapher([](TGraphsWindow& g) {
        g.loadAction->trigger();
        EXPECT_FALSE(g.HasData());
    });
    // Both the pattern and the output are counted from 1.
    EXPECT_EQ(script.errors(), std::vector<QString>{"Pattern 2, output 1 is not a finite number"});
}

TEST_F(Grapher, OutputsAgainstTargetsMarkTheLastRunsPartsAndGiveTheirCorrelations)
{
    lineNetwork();
    std::vector<std::vector<double>> in, out;
    for (int p = 0; p < 20; ++p) {
        in.push_back({double(p)});
        // Targets sit 0, 0.1 or 0.2 above the network's 2p + 0.5, so the correlation is near 1
        // without the values being equal.
        out.push_back({2.0 * p + 0.5 + (p % 3) * 0.1});
    }
    fillMatrix(form->dataEditor->InputMatrix(), in);
    fillMatrix(form->dataEditor->OutputMatrix(), out);
    showGrapher([&](TGraphsWindow& g) {
        g.editorDataAction->trigger();
        EXPECT_TRUE(g.fitLabel->text().startsWith("R = 0.99")) << g.fitLabel->text().toStdString();
        EXPECT_FALSE(g.fitLabel->text().contains("Validation"));
        // 20 % and 15 % of 20 patterns give 4 validation, 3 test and 13 training patterns, held by
        // lag series 2, 3 and 1.
        g.SetSplit(20, 15, 3);
        // The data are fetched again after SetSplit, before the parts are checked.
        g.editorDataAction->trigger();
        EXPECT_TRUE(g.fitLabel->text().contains("Training 0.99")) << g.fitLabel->text().toStdString();
        EXPECT_TRUE(g.fitLabel->text().contains("Validation 0.99"));
        EXPECT_TRUE(g.fitLabel->text().contains("Test ")) << g.fitLabel->text().toStdString();
        EXPECT_EQ(series(g.lagChart, 2)->count(), 4) << "a fifth of 20 patterns validate";
        EXPECT_EQ(series(g.lagChart, 3)->count(), 3);
        EXPECT_EQ(series(g.lagChart, 1)->count(), 13);
        EXPECT_TRUE(g.lagChart->chart()->legend()->isVisible());
    });
}

// After a run the classes page offers its parts, its test file among them,
// for the run's own data only: other data loaded later are all one set.
TEST_F(Grapher, TheClassesPageOffersTheRunsPartsOnlyForTheRunsOwnData)
{
    newNetwork(2);
    addLayer(2, 0);
    form->Net->ClassNames = {"good", "faulty"};
    std::vector<std::vector<double>> inputs, targets;
    for (int p = 0; p < 10; ++p) {
        // Ten patterns of alternating class; the second input is p / 10, so no two patterns are
        // equal.
        inputs.push_back({double(p % 2), double(p) / 10});
        targets.push_back({double(p % 2), double(1 - p % 2)});
    }
    const QString runFile = writeDataset("run.nld", inputs, targets);
    // The other file matches the run file except for this one input value.
    inputs[0][1] = 0.05;
    const QString otherFile = writeDataset("other.nld", inputs, targets);
    TDatasetRows runRows, testRows;
    std::string error;
    ASSERT_TRUE(ReadDatasetRows(runFile.toStdString(), runRows, error)) << error;
    // Three test patterns, handed to the window as the run's test file.
    ASSERT_TRUE(ReadDatasetRows(writeDataset("test.nld", {{1, 0}, {0, 1}, {1, 1}}, {{1, 0}, {0, 1}, {1, 0}})
                                    .toStdString(),
                                testRows, error))
        << error;
    const auto offered = [](const TGraphsWindow& g) {
        QStringList parts;
        for (int i = 0; i < g.classesView->partCombo->count(); ++i)
            parts << g.classesView->partCombo->itemText(i);
        return parts;
    };
    // Two file answers, used by the two loads in that order.
    script.answerFile(runFile);
    script.answerFile(otherFile);
    showGrapher([&](TGraphsWindow& g) {
        // A 20 % validation share and no test share, with the test rows given separately, all set
        // before the run file loads.
        g.SetSplit(20, 0, 3);
        g.SetRunData(runRows, {}, testRows);
        g.loadAction->trigger();
        EXPECT_EQ(offered(g), QStringList({"All patterns", "Training part", "Validation part", "Test part"}));
        g.classesView->partCombo->setCurrentText("Test part");
        // The test part is the three-pattern test file, not a share of the ten rows.
        EXPECT_TRUE(g.classesView->summaryLabel->text().startsWith("3 patterns"))
            << g.classesView->summaryLabel->text().toStdString();
        g.loadAction->trigger();
        EXPECT_EQ(offered(g), QStringList({"All patterns"})) << "a value differs from the run's data";
        EXPECT_TRUE(g.classesView->summaryLabel->text().startsWith("10 patterns"));
    });
}

TEST_F(Grapher, DataStayForTheNextShowingAndAClickRedrawsWithThem)
{
    lineNetwork();
    script.answerFile(writeDataset("line.nld", {{0}, {1}}, {{1}, {2}}));
    // The first showing only loads data, which stay with the window for the next showing.
    showGrapher([](TGraphsWindow& g) { g.loadAction->trigger(); });
    showGrapher([&](TGraphsWindow& g) {
        EXPECT_EQ(series(g.errorChart, 0)->count(), 0) << "the series are made anew";
        // A click on the input list redraws with the two patterns that were kept.
        click(g.inputList, 0);
        EXPECT_EQ(series(g.errorChart, 0)->count(), 2);
    });

    // A file of another shape loads, but nothing is drawn with it.
    script.answerFile(writeDataset("wide.nld", {{0, 1}}, {{1}}));
    showGrapher([&](TGraphsWindow& g) {
        g.loadAction->trigger();
        // The file counts as loaded, but HasData is false for data that do not fit the network.
        EXPECT_TRUE(g.DataLoaded);
        EXPECT_FALSE(g.HasData());
        EXPECT_EQ(series(g.errorChart, 0)->count(), 0);
    });
}

TEST_F(Grapher, AFloatingPointErrorEndsTheDrawingWithTheSystemsMessage)
{
    // Without layers the output is the input; a target of 1e-310 puts the
    // second pattern's relative error beyond the double range.
    script.answerFile(writeDataset("tiny.nld", {{1}, {1e10}, {1}}, {{2}, {1e-310}, {1}}));
    showGrapher([&](TGraphsWindow& g) {
        g.loadAction->trigger();
        // Pattern 1 gives output 1 against target 2, so |1 − 2| / 2 = 50 %. Pattern 2 overflows
        // before its point is added.
        EXPECT_EQ(series(g.errorChart, 0)->points(), (QList<QPointF>{{1, 50}})) << "drawn up to the error";
        EXPECT_EQ(g.meanEdit->text(), "");
        EXPECT_EQ(series(g.lagChart, 1)->count(), 0) << "the lags were not reached";
    });
    EXPECT_EQ(script.errors(), std::vector<QString>{"Floating point overflow"});
}

}  // namespace

// The editor's column names follow its data into the lists; a file's data
// show numbers alone.
TEST_F(Grapher, TheEditorsColumnNamesNameTheLists)
{
    lineNetwork();
    fillMatrix(form->dataEditor->InputMatrix(), {{0}, {1}});
    fillMatrix(form->dataEditor->OutputMatrix(), {{0.5}, {2.5}});
    // Column titles set in the editor are appended after the numbers of the list entries.
    form->dataEditor->inputEditor->SetColumnTitles({"speed"});
    form->dataEditor->outputEditor->SetColumnTitles({"price"});
    const QString file = writeDataset("line.nld", {{0}, {1}}, {{1}, {2}});
    showGrapher([&](TGraphsWindow& g) {
        g.editorDataAction->trigger();
        EXPECT_EQ(g.inputList->item(0)->text(), " Input 1 speed");
        EXPECT_EQ(g.lagOutputList->item(0)->text(), " Output 1 price");
        script.answerFile(file);
        // Loading a file replaces the editor's data, and the names go with them.
        g.loadAction->trigger();
        EXPECT_EQ(g.inputList->item(0)->text(), " Input 1");
    });
    EXPECT_TRUE(script.messages.empty());
}

// y = 0 a + 0.5 b + 3 c: c matters most, a not at all, against the order of the columns.
class GrapherStudy : public Grapher {
protected:
    // The network follows the rule exactly. The targets add a 0.01 cos term, so they are near the
    // outputs but not equal to them.
    void ruleNetwork()
    {
        newNetwork(3);
        addLayer(1, 0, true);
        const double weights[] = {0, 0.5, 3};
        for (int i = 0; i < 3; ++i)
            form->Net->Layer(1).Weight(0, i) = weights[i];
        std::vector<std::vector<double>> inputs, targets;
        for (int p = 0; p < 24; ++p) {
            // Sines and cosines at different rates give 24 varied, repeatable patterns.
            inputs.push_back({std::sin(p * 2.9 + 1), std::cos(p * 0.7), std::sin(p * 1.3)});
            targets.push_back({0.5 * inputs.back()[1] + 3 * inputs.back()[2] + 0.01 * std::cos(p * 5.1)});
        }
        fillMatrix(form->dataEditor->InputMatrix(), inputs);
        fillMatrix(form->dataEditor->OutputMatrix(), targets);
        form->dataEditor->inputEditor->SetColumnTitles({"a", "b", "c"});
        form->dataEditor->outputEditor->SetColumnTitles({"y"});
    }

    // The first bar set of the chart's first series, or null when that series is not a bar series
    // or has no sets.
    static QBarSet* barSet(TGraphsWindow& g)
    {
        auto* bars = qobject_cast<QAbstractBarSeries*>(g.importanceView->importanceChart->chart()->series().value(0));
        return bars && bars->count() ? bars->barSets().front() : nullptr;
    }

    // The categories of the vertical bar-category axis: the bars lie horizontally and are named
    // along the vertical axis.
    static QStringList barNames(TGraphsWindow& g)
    {
        QStringList names;
        for (QAbstractAxis* axis : g.importanceView->importanceChart->chart()->axes(Qt::Vertical))
            if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis))
                names = categories->categories();
        return names;
    }
};

TEST_F(GrapherStudy, TheImportancePageShowsTheCoresFiguresStrongestAtTheTop)
{
    ruleNetwork();
    showGrapher([&](TGraphsWindow& g) {
        g.editorDataAction->trigger();
        ASSERT_TRUE(g.HasData());
        TImportanceView& page = *g.importanceView;
        EXPECT_EQ(page.measureBox->currentText(), "mse") << "the command line's default";
        EXPECT_FALSE(qobject_cast<QStandardItemModel*>(page.measureBox->model())->item(1)->isEnabled())
            << "accuracy needs a classifier";
        EXPECT_TRUE(page.Importance.Columns.empty()) << "nothing is computed before the page is shown";

        g.tabs->setCurrentWidget(&page);
        EXPECT_EQ(page.Importance.Columns.size(), 3u) << "a small study is computed when the page is shown";

        page.repeatsEdit->setValue(4);
        page.seedEdit->setText("7");
        QTest::mouseClick(page.computeButton, Qt::LeftButton);
        // Four shuffles with seed 7. The same call made directly must give the same drops, so the
        // page's study can be repeated from its seed.
        const TImportance expected = PermutationImportance(*form->Net, g.Data, InputBlocks(*form->Net, {"a", "b", "c"}),
                                                           TImportanceMeasure::Mse, 4, 7);
        ASSERT_EQ(page.Importance.Columns.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(page.Importance.Columns[k].Drops, expected.Columns[k].Drops);

        // Bottom to top: the weakest first, so the strongest stands at the top.
        EXPECT_EQ(barNames(g), (QStringList{"a", "b", "c"}));
        QBarSet* bars = barSet(g);
        ASSERT_NE(bars, nullptr);
        ASSERT_EQ(bars->count(), 3);
        // Strongest first: c, then b, then a.
        const std::vector<int> order = ImportanceOrder(expected);
        EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
        std::vector<QXYSeries*> whiskers;
        for (QAbstractSeries* series : page.importanceChart->chart()->series())
            if (auto* line = qobject_cast<QXYSeries*>(series))
                whiskers.push_back(line);
        ASSERT_EQ(whiskers.size(), 3u);
        for (int row = 0; row < 3; ++row) {
            // Chart row 0 is the bottom, so it takes the last of the order: row 0 is a and row 2
            // is c.
            const TColumnImportance& column = expected.Columns[std::size_t(order[std::size_t(2 - row)])];
            EXPECT_EQ(bars->at(row), column.Mean) << column.Column.Name;
            double low = HUGE_VAL, high = -HUGE_VAL;
            for (const QPointF& point : whiskers[std::size_t(row)]->points()) {
                low = std::min(low, point.x());
                high = std::max(high, point.x());
                // Each whisker is a line at its bar's row height, spanning mean ± deviation.
                EXPECT_NEAR(point.y(), row, 0.2);
            }
            EXPECT_EQ(low, column.Mean - column.Deviation);
            EXPECT_EQ(high, column.Mean + column.Deviation);
        }
        EXPECT_EQ(expected.Columns[0].Mean, 0) << "a weight of 0: shuffling a changes nothing";
        EXPECT_TRUE(page.captionLabel->text().contains("over 4 shuffles (seed 7)")) << page.captionLabel->text().toStdString();

        // Data of another shape: the bars of the old data go, and nothing is offered to compute.
        fillMatrix(form->dataEditor->InputMatrix(), {{1, 2}});
        g.editorDataAction->trigger();
        EXPECT_TRUE(page.Importance.Columns.empty());
        EXPECT_TRUE(page.importanceChart->chart()->series().isEmpty());
        EXPECT_FALSE(page.computeButton->isEnabled());
    });
    EXPECT_TRUE(script.messages.empty());
}

TEST_F(GrapherStudy, AWrongSeedIsSaidAndTheBarsStay)
{
    ruleNetwork();
    showGrapher([&](TGraphsWindow& g) {
        g.editorDataAction->trigger();
        g.tabs->setCurrentWidget(g.importanceView);
        const TImportance before = g.importanceView->Importance;
        // 4294967296 is one past the largest allowed seed, so the study is refused and the
        // previous one stays.
        g.importanceView->seedEdit->setText("4294967296");
        QTest::mouseClick(g.importanceView->computeButton, Qt::LeftButton);
        EXPECT_EQ(g.importanceView->Importance.Columns.size(), before.Columns.size());
    });
    EXPECT_EQ(script.errors(), std::vector<QString>{"The seed must be a whole number from 0 to 4294967295"});
}

TEST_F(GrapherStudy, AveragedOverTheDataDrawsTheCoresAveragedResponseAndUncheckedThePatternsAgain)
{
    ruleNetwork();
    showGrapher([&](TGraphsWindow& g) {
        g.editorDataAction->trigger();
        click(g.inputList, 2);
        const QList<QPointF> perPattern = series(g.graphChart, 0)->points();
        ASSERT_EQ(perPattern.size(), 24);

        g.averagedCheck->setChecked(true);
        // The averaged curve has 51 values of column c, each paired with the mean of output 1 over
        // all patterns.
        const TResponse expected = AveragedResponse(*form->Net, g.Data, InputBlocks(*form->Net)[2], 51);
        QList<QPointF> curve;
        for (std::size_t v = 0; v < expected.Values.size(); ++v)
            curve.append({expected.Values[v], expected.Means[v][0]});
        ASSERT_EQ(curve.size(), 51);
        EXPECT_EQ(series(g.graphChart, 0)->points(), curve);
        EXPECT_EQ(series(g.graphChart, 1)->count(), 24) << "the targets stay, on the same axis";
        EXPECT_EQ(g.graphChart->chart()->axes(Qt::Vertical).value(0)->titleText(), "Mean output and target");

        click(g.inputList, 0);
        // Column a has weight 0, so its averaged curve has the same height at its first and last
        // values.
        const TResponse flat = AveragedResponse(*form->Net, g.Data, InputBlocks(*form->Net)[0], 51);
        EXPECT_EQ(series(g.graphChart, 0)->at(0).y(), flat.Means[0][0]);
        EXPECT_EQ(series(g.graphChart, 0)->at(0).y(), series(g.graphChart, 0)->at(50).y()) << "a does not matter";

        // After unchecking, choosing an input again brings back the per-pattern points.
        g.averagedCheck->setChecked(false);
        click(g.inputList, 2);
        EXPECT_EQ(series(g.graphChart, 0)->points(), perPattern);
        EXPECT_EQ(g.graphChart->chart()->axes(Qt::Vertical).value(0)->titleText(), "Output and target");
    });
    EXPECT_TRUE(script.messages.empty());
}

TEST_F(GrapherStudy, AnAveragedCategoryColumnIsDrawnAtItsCategoriesWithoutTargets)
{
    ruleNetwork();
    // The first encoded column is a category with two levels, east and north; the second is the
    // number column c.
    form->Net->InputEncoding.Columns = {{"site", TColumnKind::Category, {"east", "north"}, 0, false},
                                        {"c", TColumnKind::Number, {}, 0, false}};
    showGrapher([&](TGraphsWindow& g) {
        g.editorDataAction->trigger();
        // Here row 1 of the input list is expected to draw the category column.
        click(g.inputList, 1);
        g.averagedCheck->setChecked(true);
        QChart& chart = *g.graphChart->chart();
        auto* x = qobject_cast<QValueAxis*>(chart.axes(Qt::Horizontal).value(0));
        ASSERT_NE(x, nullptr);
        // The axis lists each level's code with its name, with a tick at every whole code.
        EXPECT_EQ(x->titleText(), "site: 0 east, 1 north");
        EXPECT_EQ(x->tickInterval(), 1);
        EXPECT_EQ(chart.axes(Qt::Vertical).value(0)->titleText(), "Mean output") << "no targets are drawn";
        // Two points, one per level, drawn as markers rather than a curve, while the targets are
        // hidden.
        EXPECT_EQ(series(g.graphChart, 0)->count(), 2);
        EXPECT_TRUE(series(g.graphChart, 0)->pointsVisible());
        EXPECT_FALSE(series(g.graphChart, 1)->isVisible());

        // Choosing the number column c brings back the curve and the targets.
        click(g.inputList, 2);
        EXPECT_FALSE(series(g.graphChart, 0)->pointsVisible()) << "a number column is a curve";
        EXPECT_EQ(chart.axes(Qt::Vertical).value(0)->titleText(), "Mean output and target");
    });
    EXPECT_TRUE(script.messages.empty());
}
