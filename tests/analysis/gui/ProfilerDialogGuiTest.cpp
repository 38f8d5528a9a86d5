/*
 * Drives the profiler dialog through the main window with a fake clock in place of the dialog's
 * Clock, so every measured time is exact. Each handler passed to answerDialog sets the test count
 * and clicks Start, so a whole run happens while the dialog shows. The results are then read back
 * from form->profilerDialog. The tests cover a full run, ending a run with Stop or Close partway
 * through, clamping of the test count, and text that is not an integer, which runs nothing and
 * keeps the previous results.
 */
#include <QChart>
#include <QChartView>
#include <QLineEdit>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "analysis/gui/ProfilerDialog.h"
#include "workbench/gui/MainWindowFixture.h"

namespace {

using Profiler = MainWindowFixture;

// A clock that moves by one millisecond at every reading: each test of 1000
// passes measures 0.001 ms per evaluation.
struct SteppingClock {
    double now = 0;
    // Increments before returning, so the readings are 1, 2, 3 and so on, and any two successive
    // readings differ by exactly 1.
    double operator()() { return now += 1; }
};

TEST_F(Profiler, RunsTheTestsAndShowsTheTimesAndTheirSpread)
{
    addLayer(3, 2);
    bool stopOfferedDuringRun = true;
    answerDialog<TProfilerDialog>([&](TProfilerDialog& dlg) {
        EXPECT_EQ(dlg.windowTitle(), " Network perfromance profiler ");
        EXPECT_EQ(dlg.Net, form->Net.get());
        EXPECT_EQ(dlg.testCountEdit->text(), " 1000") << "the field's text at start-up";
        EXPECT_EQ(dlg.timeChart->chart()->title(), "Calculation Time (ms)");
        EXPECT_EQ(dlg.timeSeries->color(), QColor(Qt::red));
        SteppingClock steps;
        // The clock is read only during a run, so sampling the button here checks that it reads
        // Stop and stays enabled throughout; &= keeps any single failure.
        dlg.Clock = [&] {
            stopOfferedDuringRun &= dlg.startButton->isEnabled() && dlg.startButton->text() == "Stop";
            return steps();
        };
        dlg.testCountEdit->setText(QStringLiteral("4"));
        QTest::mouseClick(dlg.startButton, Qt::LeftButton);
        return true;
    });
    form->profilerAction->trigger();

    TProfilerDialog& dlg = *form->profilerDialog;
    EXPECT_TRUE(stopOfferedDuringRun);
    EXPECT_EQ(dlg.startButton->text(), "Start tests");
    EXPECT_TRUE(dlg.startButton->isEnabled());
    EXPECT_TRUE(dlg.closeButton->isEnabled());
    EXPECT_EQ(dlg.testCountEdit->text(), "4");
    // One millisecond over 1000 passes gives 0.001000. Equal times give a deviation of zero, shown
    // as 0.0000E+000.
    EXPECT_EQ(dlg.averageTimeEdit->text(), " 0.001000");
    EXPECT_EQ(dlg.deviationEdit->text(), " 0.0000E+000");
    // After the run the bar is back at 0, and its maximum is the 4 tests asked for.
    EXPECT_EQ(dlg.progressBar->value(), 0);
    EXPECT_EQ(dlg.progressBar->maximum(), 4);
    const QList<QPointF> points = dlg.timeSeries->points();
    ASSERT_EQ(points.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(points[i], QPointF(i, 0.001));
    EXPECT_TRUE(form->Net->Evaluated);
}

// A run on a big network can take hours: Stop ends it after the current test
// and keeps what was measured; Esc, Close or the title bar end it and close.
TEST_F(Profiler, StopOrCloseEndsTheRunAfterTheCurrentTest)
{
    addLayer(3, 2);
    // The false case ends the run with Start, which reads Stop while running; the true case ends
    // it with Close.
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "stop");
        answerDialog<TProfilerDialog>([&](TProfilerDialog& dlg) -> bool {
            SteppingClock steps;
            dlg.Clock = [&] {
                // The third reading finds now at 2. The click lands inside the run, from the clock
                // itself.
                if (steps.now == 2)  // test 2 starts
                    (close ? dlg.closeButton : dlg.startButton)->click();
                return steps();
            };
            dlg.testCountEdit->setText(QStringLiteral("1000"));
            dlg.startButton->click();
            // The click only asks the run to end: the test in progress completes, so two times are
            // kept out of 1000.
            EXPECT_EQ(dlg.Times.size(), 2u) << "the test running when asked is finished";
            EXPECT_EQ(dlg.timeSeries->count(), 2);
            EXPECT_EQ(dlg.averageTimeEdit->text(), " 0.001000");
            if (close) {
                // Close also hides the dialog; qWaitFor runs the event loop until it is hidden.
                EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }));
            }
            EXPECT_EQ(dlg.startButton->text(), "Start tests");
            return !close;
        });
        form->profilerAction->trigger();
    }
}

TEST_F(Profiler, TestCountsOutOfRangeAreBroughtIntoRangeAndBadTextRunsNothing)
{
    struct Case {
        const char* typed;
        const char* shown;
        int points;
    };
    // 0 and -3 become 1, 99999 becomes 5000, and " 2 " runs 2 tests while keeping its text with
    // the spaces as typed.
    const Case cases[] = {{"0", "1", 1}, {"-3", "1", 1}, {"99999", "5000", 5000}, {" 2 ", " 2 ", 2}};
    for (const Case& c : cases) {
        answerDialog<TProfilerDialog>([&](TProfilerDialog& dlg) {
            // Each case gets a fresh clock starting at 0.
            dlg.Clock = SteppingClock{};
            dlg.testCountEdit->setText(QString::fromLatin1(c.typed));
            dlg.startButton->click();
            return true;
        });
        form->profilerAction->trigger();
        EXPECT_EQ(form->profilerDialog->testCountEdit->text(), c.shown) << c.typed;
        EXPECT_EQ(form->profilerDialog->timeSeries->count(), c.points) << c.typed;
    }

    answerDialog<TProfilerDialog>([&](TProfilerDialog& dlg) {
        // "1e3" is refused as an integer, so an error prompt appears and no run starts.
        dlg.testCountEdit->setText(QStringLiteral("1e3"));
        dlg.startButton->click();
        return true;
    });
    form->profilerAction->trigger();
    TProfilerDialog& dlg = *form->profilerDialog;
    EXPECT_EQ(script.errors(), std::vector<QString>{"'1e3' is not a valid integer value"});
    EXPECT_TRUE(dlg.startButton->isEnabled());
    EXPECT_TRUE(dlg.closeButton->isEnabled());
    // The 2 points are from the " 2 " case, the run just before this one, on the same dialog held
    // by the form.
    EXPECT_EQ(dlg.timeSeries->count(), 2) << "the last run's results stay";
    EXPECT_EQ(dlg.averageTimeEdit->text(), " 0.001000");
}

}  // namespace
