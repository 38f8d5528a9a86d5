#pragma once

#include <vector>

#include <QDialog>

#include "analysis/ProfilerRun.h"

class QChartView;
class QLineEdit;
class QLineSeries;
class QProgressBar;
class QPushButton;
class TNeuroNet;

// The performance profiler: times the evaluation of the network lent to it.
class TProfilerDialog : public QDialog {
    Q_OBJECT
public:
    explicit TProfilerDialog(QWidget* parent = nullptr);

    TNeuroNet* Net = nullptr;  // borrowed; set before every showing
    std::vector<double> Times;  // of the last run, milliseconds per evaluation

    // What the tests are timed with; tests of the dialog replace it.
    ProfilerClock Clock;

    QChartView* timeChart;
    QLineSeries* timeSeries;
    QLineEdit* testCountEdit;  // "Number of tests"
    QLineEdit* averageTimeEdit;  // "Average time [ms]"
    QLineEdit* deviationEdit;  // "Standard deviation"
    QProgressBar* progressBar;
    QPushButton* startButton;  // "Start tests"
    QPushButton* closeButton;    // "Close"

    void onStartTests();

protected:
    void showEvent(QShowEvent* event) override;
    // During a run, Esc, Close and the title bar's close end it after the
    // current test and close the dialog then.
    void reject() override;
    void accept() override;

private:
    void runTests();
    void showResults();

    bool running_ = false;
    bool stopRequested_ = false;
    bool closeAfterRun_ = false;
};
