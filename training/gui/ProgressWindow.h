#pragma once

#include <limits>

#include <QDialog>
#include <QString>

#include "training/Predictions.h"

class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QLineSeries;
class QListWidget;
class QLogValueAxis;
class QPushButton;
class QSplitter;
class QValueAxis;

// The training progress window: three error lines over the epochs, the
// per-pattern relative errors of every output, four numbers and one button
// that stops the run and afterwards closes the window. The training command
// writes everything in it; the window itself handles the button, activation
// and its smallest size.
class TProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit TProgressWindow(QWidget* parent = nullptr);

    // Outcome of the current or last run; 0 while it runs.
    int StopState = 0;

    QWidget* graphPanel;
    QChartView* errorChart;
    QLineSeries* maximumSeries;  // "Maximum"
    QLineSeries* averageSeries;  // "Average"
    QLineSeries* deviationSeries;  // "Deviation"
    // Mean squared error in the user's units of the training, validation and
    // test parts, on a logarithmic axis beside the relative errors.
    QChartView* mseChart;
    QLineSeries* trainingMseSeries;
    QLineSeries* validationMseSeries;
    QLineSeries* testMseSeries;
    QValueAxis* mseEpochAxis;
    QLogValueAxis* mseAxis;
    QSplitter* chartSplitter;
    QWidget* outputPanel;
    QListWidget* outputList;
    QSplitter* outputSplitter;
    QChartView* relativeErrorChart;
    QLineEdit* iterationsEdit;     // "Iterations"
    QLineEdit* maximumErrorEdit;     // "Maximum Error (%)"
    QLineEdit* averageErrorEdit;  // "Average Error (%)"
    QLineEdit* deviationEdit;   // "Standard Deviation (%)"
    // Each part's mean squared error in the data's units and, in brackets,
    // the share of its variance left unexplained; at the end of a run those
    // of the network kept. Empty for a part the run does not have.
    QLineEdit* trainingPartEdit;
    QLineEdit* validationPartEdit;
    QLineEdit* testPartEdit;
    QPushButton* stopButton;
    QPushButton* saveRecordButton;  // "Save run record ...": enabled once a run has ended
    QLabel* outcomeLabel;  // why the last run ended

    QValueAxis* epochAxis;
    QValueAxis* errorAxis;
    QValueAxis* patternAxis;
    QValueAxis* relativeErrorAxis;

    // The start of a run: caption, the three lines emptied, "Stop", shown.
    void BeginRun(const QString& caption);
    // One checked " Output k" item and one line series "Output k" per output.
    void SetOutputs(int count);
    QLineSeries* OutputSeries(int index) const;  // 0-based
    // The end of a run: the final iterations and largest error, "Close".
    void EndRun(int iterations, double epochMaxError, const QString& outcome);
    // Fills the fields of the parts; a NaN error leaves a part's field
    // empty. A classifier's accuracies (fractions) and a softmax
    // classifier's log-loss follow each part's errors where they are not NaN.
    void ShowPartErrors(const TPartMeasures& training, const TPartMeasures& validation, const TPartMeasures& test);

    void onStopOrClose();
    void onActivate();

signals:
    // onActivate has emptied the "Maximum" line.
    void MaximumEmptied();

protected:
    bool event(QEvent* e) override;

private:
    QChart* newChart(const QString& title);
    void createGraphPanel();
    QSplitter* createTopCharts();
    void createOutputPanel();
    void createButtons();
    void layOutControls();
};
