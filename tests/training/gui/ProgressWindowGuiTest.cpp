/*
 * Drives the training progress window and the TTrainingView that feeds it through Qt widgets, with
 * no training run behind them. TProgressWindow is tested on its fixed layout, sizes and resizing,
 * on its button (Stop during a run, Close after EndRun), on how window activation clears the
 * Maximum line, and on the text of its part fields. TTrainingView takes TWindowSummary values
 * through Display and writes nothing until Flush or Pump. At that point it appends a point to each
 * error line, fills the fields and per-output series, and grows the axes. TickWatch listens to
 * every axis signal and records the worst tick count, so ranges and intervals changed in either
 * order are both caught.
 */
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QFontInfo>
#include <QGraphicsScene>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QLogValueAxis>
#include <QValueAxis>
#include <gtest/gtest.h>

#include "training/gui/ProgressWindow.h"
#include "training/gui/TrainingView.h"

namespace {

// The colour a line edit's text is drawn on.
QColor ground(const QLineEdit& edit) { return edit.palette().color(QPalette::Base); }

TEST(ProgressWindow, HasTheFixedLayout)
{
    TProgressWindow w;
    EXPECT_EQ(w.windowTitle(), "Network training");
    EXPECT_EQ(w.StopState, 0);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(w.isModal());

    QChart* errors = w.errorChart->chart();
    EXPECT_EQ(errors->title(), "Errors (%)");
    EXPECT_EQ(errors->backgroundBrush().color(), QColor(192, 220, 192));
    EXPECT_TRUE(errors->legend()->isVisible());
    // Each error line is paired with its legend name and pen colour, and must sit on the errors
    // chart.
    const std::pair<QLineSeries*, std::pair<QString, QColor>> lines[] = {
        {w.maximumSeries, {"Maximum", QColor(255, 0, 0)}},
        {w.averageSeries, {"Average", QColor(0, 128, 0)}},
        {w.deviationSeries, {"Deviation", QColor(255, 255, 0)}},
    };
    for (const auto& [series, look] : lines) {
        EXPECT_EQ(series->name(), look.first);
        EXPECT_EQ(series->pen().color(), look.second);
        EXPECT_EQ(series->chart(), errors);
    }
    QChart* relative = w.relativeErrorChart->chart();
    EXPECT_EQ(relative->title(), "Relative Errors (%)");
    EXPECT_EQ(relative->backgroundBrush().color(), QColor(192, 220, 192));
    // The per-output legend names are padded columns of figures, which only line up in a
    // fixed-pitch font.
    EXPECT_TRUE(QFontInfo(relative->legend()->font()).fixedPitch()) << "the padded titles line up";

    // Each read-only field takes the button colour as its ground and sits in a parent that also
    // holds its caption label.
    for (QLineEdit* edit : {w.iterationsEdit, w.maximumErrorEdit, w.averageErrorEdit, w.deviationEdit}) {
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_EQ(ground(*edit), edit->palette().color(QPalette::Button));
        ASSERT_NE(qobject_cast<QLabel*>(edit->parentWidget()->findChild<QLabel*>()), nullptr);
    }
    const std::pair<QLineEdit*, QString> captions[] = {{w.iterationsEdit, "Iterations"}, {w.maximumErrorEdit, "Maximum Error (%)"},
                                                       {w.averageErrorEdit, "Average Error (%)"}, {w.deviationEdit, "Standard Deviation (%)"}};
    for (const auto& [edit, caption] : captions)
        EXPECT_EQ(edit->parentWidget()->findChild<QLabel*>()->text(), caption);
    EXPECT_EQ(w.stopButton->text(), "Close");
    EXPECT_EQ(w.chartSplitter->handleWidth(), 6);
    EXPECT_EQ(w.outputSplitter->handleWidth(), 7);

    // The sizes below are checked only after show and processEvents, once the layout has run.
    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.size(), QSize(708, 499));
    EXPECT_EQ(w.errorChart->height(), 161);
    EXPECT_EQ(w.outputList->width(), 96);

    // Smaller than 640 x 480 is refused; the bottom row follows the edge.
    w.resize(500, 300);
    // The request for 500 × 300 ends at the 640 × 480 minimum size.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.size(), QSize(640, 480));
    EXPECT_GT(w.errorChart->minimumHeight(), 0);
    // Growing to 900 × 700 must carry the bottom row down with the edge, well past y = 650.
    w.resize(900, 700);
    QCoreApplication::processEvents();
    // The bottom row (and the outcome line below it) follow the bottom edge.
    EXPECT_GT(w.stopButton->geometry().bottom(), 650);
    EXPECT_GT(w.stopButton->geometry().right(), 880);
    EXPECT_GT(w.iterationsEdit->mapTo(&w, QPoint(0, w.iterationsEdit->height())).y(), 650);
    EXPECT_GT(w.outcomeLabel->geometry().top(), w.iterationsEdit->mapTo(&w, QPoint(0, w.iterationsEdit->height())).y());
}

TEST(ProgressWindow, ButtonStopsTheRunThenClosesTheWindow)
{
    TProgressWindow w;
    w.BeginRun(" Training - Error Back Propagation");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), " Training - Error Back Propagation");
    EXPECT_EQ(w.stopButton->text(), "Stop");

    // During a run the button only sets StopState to 1 and leaves the window open. Its text stays
    // "Stop" until EndRun.
    QTest::mouseClick(w.stopButton, Qt::LeftButton);
    EXPECT_EQ(w.StopState, 1);
    EXPECT_EQ(w.stopButton->text(), "Stop") << "until the loop has finished";
    EXPECT_TRUE(w.isVisible());

    // The title bar's close only hides the window; the run goes on.
    w.StopState = 0;
    // The title bar's close hides the window and leaves StopState untouched.
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.StopState, 0);

    w.BeginRun(" Training - Error Back Propagation");
    // EndRun shows the error as a percentage: 0.0123 becomes " 1.23". Every field text starts with
    // a blank.
    w.EndRun(1200, 0.0123, "Iteration limit achieved");
    EXPECT_EQ(w.stopButton->text(), "Close");
    EXPECT_EQ(w.iterationsEdit->text(), " 1200");
    EXPECT_EQ(w.maximumErrorEdit->text(), " 1.23");
    EXPECT_EQ(w.outcomeLabel->text(), "Iteration limit achieved");
    // After EndRun the button closes the window without touching the StopState that was already
    // there.
    w.StopState = 3;
    QTest::mouseClick(w.stopButton, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.StopState, 3);
}

TEST(ProgressWindow, ActivationEmptiesOnlyTheMaximumLine)
{
    TProgressWindow w;
    QWidget other;
    w.BeginRun(" Training - Error Back Propagation");
    // Waiting for BeginRun's own activation first keeps it from clearing the points appended
    // below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    other.show();
    for (QLineSeries* series : {w.maximumSeries, w.averageSeries, w.deviationSeries})
        series->append(250, 1);
    // Activating another window first makes the return to w a fresh activation.
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(w.maximumSeries->count(), 1) << "losing the focus changes nothing";
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(w.maximumSeries->count(), 0);
    EXPECT_EQ(w.averageSeries->count(), 1);
    EXPECT_EQ(w.deviationSeries->count(), 1);
}

// WindowMax is iterations / 100, so 500 iterations give a Maximum of 5. PercentMin and PercentMax
// are the extremes of Percents, for example −10 and 10 for {10, −10, 5, 0}.
TWindowSummary summaryOf(int iterations, std::vector<std::string> titles, std::vector<double> percents)
{
    TWindowSummary s;
    s.Iterations = iterations;
    s.WindowMax = iterations / 100.0;
    s.Average = 2.5;
    s.Deviation = 0.00005;
    s.Titles = std::move(titles);
    s.Percents = std::move(percents);
    s.PercentMin = *std::min_element(s.Percents.begin(), s.Percents.end());
    s.PercentMax = *std::max_element(s.Percents.begin(), s.Percents.end());
    return s;
}

TEST(TrainingView, KeepsTheWindowsUntilAFlushAndShowsTheOutputsCheckedWhenEachEnded)
{
    TProgressWindow w;
    QLabel iterations, error;
    w.BeginRun(" Training - Fast Back Propagation");
    // An activation after the points are written would clear the Maximum line and spoil the counts
    // below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w)) << "its activation would empty the Maximum line";
    w.SetOutputs(2);
    ASSERT_EQ(w.outputList->count(), 2);
    EXPECT_EQ(w.outputList->item(1)->text(), " Output 2");
    EXPECT_EQ(w.outputList->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(w.OutputSeries(1)->name(), "Output 2");
    EXPECT_EQ(w.relativeErrorChart->chart()->series().size(), 2);

    TTrainingView view(w, &iterations, &error);
    // Percents hold two values per output, in output order. {10, −10, 5, 0} gives output 1 the
    // points (1, 10) and (2, −10), and output 2 the points (1, 5) and (2, 0).
    view.Display(summaryOf(250, {"  1   10.00%    0.00%", "  2    5.00%    1.00%"}, {10, -10, 5, 0}));
    view.Display(summaryOf(500, {"  1    3.00%    0.00%", "  2    1.50%    0.50%"}, {3, -3, 1, 2}));
    EXPECT_EQ(w.maximumSeries->count(), 0) << "nothing is written before the flush";
    // Unchecked after both windows were displayed, so the second output's visibility still follows
    // the check state at Display time.
    w.outputList->item(1)->setCheckState(Qt::Unchecked);  // after the window ended
    view.Flush();

    for (QLineSeries* series : {w.maximumSeries, w.averageSeries, w.deviationSeries})
        ASSERT_EQ(series->count(), 2);
    // The second window: 500 iterations give a Maximum of 500 / 100 = 5.
    EXPECT_EQ(w.maximumSeries->at(1), QPointF(500, 5));
    EXPECT_EQ(w.averageSeries->at(0), QPointF(250, 2.5));
    EXPECT_EQ(w.iterationsEdit->text(), " 500");
    EXPECT_EQ(w.maximumErrorEdit->text(), " 5");
    EXPECT_EQ(w.averageErrorEdit->text(), " 2.5");
    // A deviation of 0.00005 is written in exponent form, " 5E-5".
    EXPECT_EQ(w.deviationEdit->text(), " 5E-5");
    // The two outside labels passed to the view show the same iterations and maximum error as the
    // window's fields.
    EXPECT_EQ(iterations.text(), " 500");
    EXPECT_EQ(error.text(), " 5");
    QLineSeries* first = w.OutputSeries(0);
    QLineSeries* second = w.OutputSeries(1);
    EXPECT_EQ(first->points(), QList<QPointF>({{1, 3}, {2, -3}}));
    EXPECT_EQ(second->points(), QList<QPointF>({{1, 1}, {2, 2}}));
    // Each blank of the title becomes U+00A0, so the legend keeps the column widths.
    EXPECT_EQ(first->name(), QString("  1    3.00%    0.00%").replace(' ', QChar(0xA0)))
        << "blanks that the legend's rich text would not run together";
    EXPECT_TRUE(second->isVisible()) << "it was checked when the window ended";
    EXPECT_LE(w.relativeErrorAxis->min(), -3);
    EXPECT_GE(w.relativeErrorAxis->max(), 3);
    EXPECT_GE(w.epochAxis->max(), 500);

    // The next window hides it; checked again, the one after shows it.
    view.Display(summaryOf(750, {"  1    3.00%    0.00%", "  2    1.50%    0.50%"}, {3, -3, 1, 2}));
    // Checked after the 750 window was displayed, so that window still hides the output. Only the
    // 1000 window shows it again.
    w.outputList->item(1)->setCheckState(Qt::Checked);
    view.Flush();
    EXPECT_FALSE(second->isVisible());
    view.Display(summaryOf(1000, {"  1    3.00%    0.00%", "  2    1.50%    0.50%"}, {3, -3, 1, 2}));
    // Pump, called until the fourth point arrives within 5 seconds, also writes the kept window
    // without an explicit Flush.
    QTRY_VERIFY_WITH_TIMEOUT((view.Pump(), w.maximumSeries->count() == 4), 5000);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(w.deviationSeries->at(3), QPointF(1000, 0.00005));

    // Activation empties "Maximum", kept windows included, and its axis
    // shrinks to the other lines.
    EXPECT_GE(w.errorAxis->max(), 10);
    // A kept window that has not yet been flushed when onActivate runs.
    view.Display(summaryOf(1250, {"  1    3.00%    0.00%", "  2    1.50%    0.50%"}, {3, -3, 1, 2}));
    // onActivate clears the Maximum line, including windows kept before it. The errors axis then
    // fits only Average and Deviation, whose values are at most 2.5.
    w.onActivate();
    view.Flush();
    EXPECT_EQ(w.maximumSeries->count(), 0);
    EXPECT_EQ(w.averageSeries->count(), 5);
    EXPECT_LT(w.errorAxis->max(), 10);
}

TEST(TrainingView, AnAxisThatGrowsAThousandfoldKeepsAFewTicks)
{
    // A long run's epoch axis goes from 0..250 in steps of 50 to millions;
    // the axis labels every tick, so the step must grow with the range.
    TProgressWindow w;
    w.BeginRun(" Training - Error Back Propagation");
    w.SetOutputs(1);
    TTrainingView view(w, nullptr, nullptr);
    // The epoch axis must keep at most 10 intervals at 250, at a million and at 250 million
    // iterations.
    for (int iterations : {250, 1000000, 250000000}) {
        view.Display(summaryOf(iterations, {"  1    1.00%    0.00%"}, {1, -1}));
        view.Flush();
        QCoreApplication::processEvents();
        EXPECT_GE(w.epochAxis->max(), iterations);
        EXPECT_LE(w.epochAxis->max() / w.epochAxis->tickInterval(), 10);
        // Fewer than 200 scene items shows that the chart does not draw thousands of ticks and
        // labels.
        EXPECT_LT(w.errorChart->scene()->items().size(), 200);
    }
}

// How many ticks each axis of the window asked for, at the worst moment.
class TickWatch {
public:
    // Each of the four value axes reports through three signals. A range and a tick interval may
    // change one after the other, so every signal recounts to catch the worst state in between.
    explicit TickWatch(TProgressWindow& w)
    {
        for (QValueAxis* axis : {w.epochAxis, w.errorAxis, w.patternAxis, w.relativeErrorAxis}) {
            auto count = [this, axis] {
                // A zero interval is skipped, which avoids dividing by it.
                if (axis->tickInterval() > 0)
                    most = std::max(most, (axis->max() - axis->min()) / axis->tickInterval());
            };
            QObject::connect(axis, &QValueAxis::rangeChanged, count);
            QObject::connect(axis, &QValueAxis::tickIntervalChanged, count);
            QObject::connect(axis, &QValueAxis::tickAnchorChanged, count);
        }
    }
    // The largest (max − min) / interval seen on any axis since construction.
    double most = 0;
};

TWindowSummary tinySummary(int iterations)
{
    TWindowSummary s = summaryOf(iterations, {"  1    0.00%    0.00%"}, {-8.5e-14, 2.6e-14});
    // A maximum error of about 1e−13, whose full digits the field must show.
    s.WindowMax = 8.51158938855148E-14;
    s.Average = 5e-14;
    s.Deviation = 3e-15;
    return s;
}

// Relative errors of −80 and 40 and a window maximum of a million, many orders above the tiny
// summary.
TWindowSummary wideSummary(int iterations)
{
    TWindowSummary s = summaryOf(iterations, {"  1   80.00%   10.00%"}, {-80, 40});
    s.WindowMax = 1e6;
    return s;
}

TEST(TrainingView, ErrorsNearZeroThenLargeOnesInEitherOrderKeepAFewTicks)
{
    // The same window carries two runs in each order, so an axis sized for one range is then
    // resized to the other.
    for (bool tinyFirst : {true, false}) {
        TProgressWindow w;
        TickWatch watch(w);
        for (int run = 0; run < 2; ++run) {
            w.BeginRun(" Training - Error Back Propagation");
            w.SetOutputs(1);
            TTrainingView view(w, nullptr, nullptr);
            // tiny is true in the first run when tinyFirst is set, and in the second run
            // otherwise.
            const bool tiny = (run == 0) == tinyFirst;
            view.Display(tiny ? tinySummary(250) : wideSummary(250));
            view.Flush();
            QCoreApplication::processEvents();
            if (tiny) {
                EXPECT_LE(w.relativeErrorAxis->min(), -8.5e-14);
                EXPECT_GE(w.relativeErrorAxis->max(), 2.6e-14);
                // A span under 1e−8 means the axis was fitted to the 1e−13 values and not padded
                // to a coarse range.
                EXPECT_LT(w.relativeErrorAxis->max() - w.relativeErrorAxis->min(), 1e-8) << "drawn where they are";
            }
        }
        // No axis asked for more than 50 ticks at any moment of either order.
        EXPECT_LE(watch.most, 50) << (tinyFirst ? "tiny first" : "wide first");
    }
}

TEST(TrainingView, TheFieldsShowTheWholeNumberAndARunStartsEmpty)
{
    TProgressWindow w;
    w.BeginRun(" Training - Error Back Propagation");
    w.SetOutputs(1);
    // An empty axis has clean round ticks: counts on whole numbers.
    EXPECT_EQ(w.epochAxis->tickInterval(), 1);
    EXPECT_EQ(w.patternAxis->tickInterval(), 1);
    {
        TTrainingView view(w, nullptr, nullptr);
        // The view is a local in the block, so it is destroyed right after its last Flush.
        view.Display(tinySummary(250));
        view.Flush();
    }
    QCoreApplication::processEvents();
    // The field shows WindowMax as given, with all its digits.
    EXPECT_EQ(w.maximumErrorEdit->text(), " 8.51158938855148E-14");
    // Each field must be wide enough for its whole text at its own font.
    for (QLineEdit* edit : {w.iterationsEdit, w.maximumErrorEdit, w.averageErrorEdit, w.deviationEdit})
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), edit->contentsRect().width())
            << edit->objectName().toStdString() << " shows " << edit->text().toStdString();

    // BeginRun after EndRun must clear the fields, the outcome line and the Maximum line.
    w.EndRun(250, 8.51158938855148E-16, "Ended by an error");
    w.BeginRun(" Training - Error Back Propagation");
    for (QLineEdit* edit : {w.iterationsEdit, w.maximumErrorEdit, w.averageErrorEdit, w.deviationEdit})
        EXPECT_TRUE(edit->text().isEmpty()) << "nothing of the last run beside the new one";
    EXPECT_TRUE(w.outcomeLabel->text().isEmpty());
    EXPECT_EQ(w.maximumSeries->count(), 0);
}

TEST(TrainingView, TheMeanSquaredErrorsOfEachPartGoOnALogarithmicAxis)
{
    TProgressWindow w;
    w.BeginRun(" Training - Resilient Back Propagation");
    w.SetOutputs(1);
    {
        TTrainingView view(w, nullptr, nullptr);
        // Mean squared errors from 0.04 to 3000 go to the training and test lines.
        TWindowSummary first = summaryOf(250, {"  1    1.00%    0.00%"}, {1, -1});
        first.TrainingMse = 2500;
        first.TestMse = 3000;
        TWindowSummary second = summaryOf(500, {"  1    1.00%    0.00%"}, {1, -1});
        second.TrainingMse = 0.04;
        second.TestMse = 12;
        view.Display(first);
        view.Display(second);
        view.Flush();
    }
    // Each line gets one point per window at its iteration count.
    EXPECT_EQ(w.trainingMseSeries->points(), (QList<QPointF>{{250, 2500}, {500, 0.04}}));
    EXPECT_EQ(w.testMseSeries->points(), (QList<QPointF>{{250, 3000}, {500, 12}}));
    // No summary set a validation error, so that line stays empty and hidden.
    EXPECT_EQ(w.validationMseSeries->count(), 0);
    EXPECT_FALSE(w.validationMseSeries->isVisible()) << "a run without a validation part shows no such line";
    // The log axis widens to whole powers of ten around the data: 0.04 goes down to 0.01 and 3000
    // up to 10000.
    EXPECT_DOUBLE_EQ(w.mseAxis->min(), 0.01);
    EXPECT_DOUBLE_EQ(w.mseAxis->max(), 10000);
    // The legend name carries the most recent test error, 12 from the second window.
    EXPECT_EQ(w.testMseSeries->name(), "Test 12") << "the legend reads the latest test error";

    w.BeginRun(" Training - Resilient Back Propagation");
    EXPECT_EQ(w.trainingMseSeries->count(), 0) << "each run starts empty";
}

// Each part's field reads its error and, for a classifier, how many it gets
// right, balanced over its classes, and a softmax classifier's log-loss.
TEST(ProgressWindow, ThePartFieldsShowAClassifiersBalancedAccuracyAndLogLoss)
{
    // TPartMeasures is filled in the order the expected text reads: mean squared error, percent
    // error, accuracy, balanced accuracy, log-loss. A NaN measure drops its phrase; a NaN error
    // leaves the whole field empty.
    const double none = std::numeric_limits<double>::quiet_NaN();
    const struct {
        TPartMeasures part;
        const char* text;
    } cases[] = {
        {{0.0123456, 4.5, 0.9, 0.85, 0.31234}, " 0.01235 (4.5 %), 90 % right (balanced 85 %), log-loss 0.3123"},
        {{0.5, none, 0.75, 0.5, none}, " 0.5, 75 % right (balanced 50 %)"},
        {{2.5, 12, none, none, none}, " 2.5 (12 %)"},
        {{none, none, 0.9, 0.9, 0.1}, ""},
    };
    TProgressWindow w;
    for (const auto& c : cases) {
        // The same measures go to the training and test fields, and a default part to the
        // validation field, which shows "".
        w.ShowPartErrors(c.part, {}, c.part);
        EXPECT_EQ(w.trainingPartEdit->text().toStdString(), c.text);
        EXPECT_EQ(w.testPartEdit->text().toStdString(), c.text);
        EXPECT_EQ(w.validationPartEdit->text().toStdString(), "");
        // The tooltip holds the text without its leading blank, or stays empty for an empty field.
        EXPECT_EQ(w.trainingPartEdit->toolTip().toStdString(), std::string(c.text).substr(c.text[0] ? 1 : 0));
        EXPECT_EQ(w.trainingPartEdit->cursorPosition(), 0) << "the start of a long text shows";
    }
}

}  // namespace
