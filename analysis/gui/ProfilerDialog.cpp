/*
 * A dialog that times repeated evaluations of a borrowed network and plots each test's time. Start
 * tests calls onStartTests, which turns the button into Stop and calls runTests. runTests gives
 * RunProfilerTests a callback that advances the progress bar, processes pending events at most
 * every 5 ms, and returns false once a stop is requested. Clicks, Esc and Close are handled inside
 * that event processing, so during a run reject and accept only set flags, and the dialog closes
 * after the run unwinds. showResults fills the chart and the mean and deviation fields.
 */
#include "analysis/gui/ProfilerDialog.h"

#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/ChartParts.h"
#include "data/NumberText.h"
#include "platform/Platform.h"
#include "platform/gui/QtPlatform.h"
#include "platform/gui/Prompts.h"
#include "platform/gui/ScreenPlacement.h"
#include "widgets/DialogParts.h"

namespace {

// Pending events are processed at most this often, so that the pauses
// between tests stay short beside a small network's tests.
constexpr double kPumpIntervalMs = 5;

// A read-only field painted in the window colour, so it reads as output rather than input.
QLineEdit* newResultField(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    QPalette grey = field->palette();
    grey.setColor(QPalette::Base, parent->palette().color(QPalette::Window));
    field->setPalette(grey);
    return field;
}

}  // namespace

TProfilerDialog::TProfilerDialog(QWidget* parent) : QDialog(parent), Clock(platform::PreciseMilliseconds)
{
    setObjectName(QStringLiteral("profilerDialog"));
    setWindowTitle(QStringLiteral(" Network perfromance profiler "));
    CentreOnScreen(this);
    setSizeGripEnabled(true);

    timeChart = NewChartView(this, QStringLiteral("timeChart"), QStringLiteral("Test"),
                          QStringLiteral("ms per evaluation"));
    timeChart->chart()->setTitle(QStringLiteral("Calculation Time (ms)"));
    timeChart->setRubberBand(QChartView::RectangleRubberBand);
    timeSeries = new QLineSeries(timeChart->chart());
    timeSeries->setObjectName(QStringLiteral("timeSeries"));
    timeSeries->setColor(Qt::red);
    AddToAxes(*timeChart->chart(), timeSeries);

    testCountEdit = new QLineEdit(QStringLiteral(" 1000"), this);
    testCountEdit->setObjectName(QStringLiteral("testCountEdit"));
    averageTimeEdit = newResultField(this);
    averageTimeEdit->setObjectName(QStringLiteral("averageTimeEdit"));
    deviationEdit = newResultField(this);
    deviationEdit->setObjectName(QStringLiteral("deviationEdit"));

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    // A reset bar stands one below its minimum of 1: at 0.
    progressBar->setRange(1, 100);
    progressBar->reset();
    progressBar->setTextVisible(false);

    startButton = new QPushButton(QStringLiteral("Start tests"), this);
    startButton->setObjectName(QStringLiteral("startButton"));
    startButton->setAutoDefault(false);
    startButton->setMinimumWidth(80);
    connect(startButton, &QPushButton::clicked, this, [this] { RunReporting([this] { onStartTests(); }); });
    closeButton = NewOkButton(this, QStringLiteral("Close"));
    closeButton->setObjectName(QStringLiteral("closeButton"));

    auto* fields = new QGridLayout;
    fields->addWidget(NewCaption(QStringLiteral("Number of tests"), testCountEdit, this), 0, 0);
    fields->addWidget(NewCaption(QStringLiteral("Average time [ms]"), averageTimeEdit, this), 0, 1);
    fields->addWidget(NewCaption(QStringLiteral("Standard deviation"), deviationEdit, this), 0, 2);
    fields->addWidget(testCountEdit, 1, 0);
    fields->addWidget(averageTimeEdit, 1, 1);
    fields->addWidget(deviationEdit, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(startButton);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(timeChart, 1);
    layout->addLayout(fields);
    layout->addWidget(progressBar);
    layout->addLayout(buttons);
    resize(457, 387);
}

void TProfilerDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focus lands on Start tests each time the dialog opens.
    startButton->setFocus();
}

void TProfilerDialog::reject()
{
    // Closing mid-run would leave the tests running behind a hidden dialog:
    // the run ends first.
    if (running_) {
        stopRequested_ = true;
        closeAfterRun_ = true;
        return;
    }
    QDialog::reject();
}

void TProfilerDialog::accept()
{
    // Goes through reject during a run, so stopping and closing share one path.
    if (running_) {
        reject();
        return;
    }
    QDialog::accept();
}

void TProfilerDialog::onStartTests()
{
    // A second click while running arrives through the event processing inside runTests, so it
    // only asks the run to stop.
    if (running_) {
        stopRequested_ = true;
        return;
    }
    startButton->setText(QStringLiteral("Stop"));
    running_ = true;
    // Resets a close request left over from an earlier run.
    stopRequested_ = closeAfterRun_ = false;
    // Clears running_ and restores the label even if runTests throws, so a failed run leaves the
    // dialog usable.
    struct Restore {
        TProfilerDialog* dialog;
        ~Restore()
        {
            dialog->running_ = false;
            dialog->startButton->setText(QStringLiteral("Start tests"));
        }
    } restore{this};
    runTests();
    if (closeAfterRun_)
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

void TProfilerDialog::runTests()
{
    std::string replacement;
    // ClampTestCount bounds the parsed count and, when it changes it, supplies the text to write
    // back to the field.
    const int count = ClampTestCount(ParseInteger(testCountEdit->text().toStdString()), replacement);
    if (!replacement.empty())
        testCountEdit->setText(QString::fromStdString(replacement));
    averageTimeEdit->clear();
    deviationEdit->clear();
    timeSeries->clear();
    // The range becomes 1..count, and reset leaves the bar at 0 until the first test reports.
    progressBar->setRange(1, count);
    progressBar->reset();
    // Without a network the fields are still cleared and nothing is timed.
    if (!Net)
        return;

    double lastPump = platform::PreciseMilliseconds();
    Times = RunProfilerTests(*Net, count, Clock, [&](int done) {
        progressBar->setValue(done);
        double now = platform::PreciseMilliseconds();
        // Also processes events on the last test, so the full bar is drawn.
        if (now - lastPump >= kPumpIntervalMs || done == count) {
            QCoreApplication::processEvents();
            lastPump = now;
        }
        // Returns false once Stop or a close has been pressed.
        return !stopRequested_;
    });
    progressBar->reset();
    showResults();
    // Beeps after every run, including a stopped one.
    platform::Beep();
}

void TProfilerDialog::showResults()
{
    PlotPoints points = TimeSeries(Times);
    timeSeries->replace(ToChartPoints(points));
    PlotBounds bounds;
    bounds.Include(points);
    // Including the origin makes the time axis start at 0.
    bounds.Include(PlotPoint{0, 0});
    FitAxes(*timeChart->chart(), bounds);

    ProfileSummary summary = SummarizeTimes(Times);
    averageTimeEdit->setText(QString::fromStdString(MeanTimeText(summary.Mean)));
    deviationEdit->setText(QString::fromStdString(DeviationText(summary.Deviation)));
}
