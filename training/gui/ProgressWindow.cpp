/*
 * Builds and drives the training progress dialog. A vertical splitter puts two epoch charts
 * (percentage errors, and mean squared errors on a log axis) above an output list beside a
 * per-pattern relative-error chart; read-only number fields, a Stop/Close button and an outcome
 * label sit below. The constructor builds the charts before the output panel, because that panel's
 * axis reset needs the top charts' axes, and lays out last. BeginRun empties every series, field
 * and axis and shows the window; SetOutputs rebuilds one relative-error series per output; EndRun
 * writes the final figures. The button's text decides whether a click sets StopState to 1 or hides
 * the window.
 */
#include "training/gui/ProgressWindow.h"

#include <cmath>

#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QLogValueAxis>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QValueAxis>
#include <QVBoxLayout>

#include "data/NumberText.h"
#include "platform/gui/ScreenPlacement.h"
#include "training/gui/NumberField.h"
#include "widgets/ChartParts.h"

namespace {

// The pale green every chart built by newChart is filled with.
const QColor kChartBackground(192, 220, 192);

QLineSeries* newSeries(const char* objectName, const QString& title, const QColor& colour)
{
    // A 2-pixel line in the given colour; the object name lets the series be found by name, and
    // the title is what the legend shows.
    auto* series = new QLineSeries;
    series->setObjectName(QString::fromLatin1(objectName));
    series->setName(title);
    QPen pen(colour);
    pen.setWidth(2);
    series->setPen(pen);
    // A run of a single display window still shows where it ended.
    series->setPointsVisible(true);
    return series;
}

// Counts tick on whole numbers.
QValueAxis* newAxis(const QString& title, const char* format, double minStep)
{
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setLabelFormat(QString::fromLatin1(format));
    // Kept as a dynamic property so that emptyAxis can read it back whenever the axis is reset;
    // the epoch and pattern axes pass 1, the error axes 0.
    axis->setProperty("minStep", minStep);
    return axis;
}

// An axis with nothing on it yet: clean round ticks over 0..1.
void emptyAxis(QValueAxis* axis)
{
    // Passes on the minStep that newAxis stored, so an empty epoch or pattern axis keeps its
    // whole-number step.
    ApplyAxisScale(*axis, ScaleAxis(0, 1, AxisFit::Round, axis->property("minStep").toDouble()));
}

// A read-only number on the button face, its caption above it.
QWidget* labelledReadOnly(const QString& caption, QLineEdit*& edit, const char* objectName, QWidget* parent)
{
    auto* box = new QWidget(parent);
    // edit is an out parameter: the caller's member pointer is set to the new field, which the box
    // owns.
    edit = new TNumberField(box);
    edit->setObjectName(QString::fromLatin1(objectName));
    // The field never takes keyboard focus, so Tab passes over it.
    edit->setFocusPolicy(Qt::NoFocus);
    QPalette palette = edit->palette();
    // The field's base takes the button colour, so it reads as a display on the dialog's face
    // rather than as an input.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    edit->setPalette(palette);
    // Room for a blank, a sign and 15 digits with their point; a longer number
    // shrinks its font to fit.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral(" -0.00000000000000")) + 12);
    auto* label = new QLabel(caption, box);
    label->setBuddy(edit);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(label);
    column->addWidget(edit);
    return box;
}

}  // namespace

TProgressWindow::TProgressWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("progressWindow"));
    setWindowTitle(QStringLiteral("Network training"));
    setModal(false);

    // createGraphPanel must come before layOutControls, which adds graphPanel; createButtons must
    // too, because the bottom row adds stopButton.
    createGraphPanel();
    createButtons();
    layOutControls();

    setMinimumSize(640, 480);
    resize(708, 499);
    // Centred once; where the person moves it, it stays from run to run.
    const QRect area = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect();
    // Without a primary screen the rectangle is invalid and the window keeps the size set above,
    // placed where the system puts it.
    if (area.isValid())
        setGeometry(PlaceInArea(size(), QMargins(), area));
    StopState = 0;
}

// The two charts of the epochs above the outputs' list and relative errors.
void TProgressWindow::createGraphPanel()
{
    graphPanel = new QWidget(this);
    graphPanel->setObjectName(QStringLiteral("graphPanel"));
    // The top splitter and the output panel are created without a parent; adding them to
    // chartSplitter below reparents them into graphPanel.
    QSplitter* top = createTopCharts();
    createOutputPanel();
    chartSplitter = new QSplitter(Qt::Vertical, graphPanel);
    chartSplitter->setObjectName(QStringLiteral("chartSplitter"));
    chartSplitter->setHandleWidth(6);
    chartSplitter->setChildrenCollapsible(false);
    chartSplitter->addWidget(top);
    chartSplitter->addWidget(outputPanel);
    // Extra height goes to the output panel; the top charts keep their size.
    chartSplitter->setStretchFactor(1, 1);
    // Starting heights in pixels: 161 for the epoch charts, 260 for the output panel.
    chartSplitter->setSizes({161, 260});
    auto* graphLayout = new QVBoxLayout(graphPanel);
    graphLayout->setContentsMargins(0, 0, 0, 0);
    graphLayout->addWidget(chartSplitter);
}

// The errors' chart beside the mean squared errors' chart.
QSplitter* TProgressWindow::createTopCharts()
{
    // Red, green and yellow lines for the largest, mean and deviation of the percentage errors per
    // epoch.
    maximumSeries = newSeries("maximumSeries", QStringLiteral("Maximum"), QColor(255, 0, 0));
    averageSeries = newSeries("averageSeries", QStringLiteral("Average"), QColor(0, 128, 0));
    deviationSeries = newSeries("deviationSeries", QStringLiteral("Deviation"), QColor(255, 255, 0));
    QChart* errors = newChart(QStringLiteral("Errors (%)"));
    // "%.0f" labels and a minimum step of 1, so epochs tick on whole numbers; the error axis takes
    // any step.
    epochAxis = newAxis(QStringLiteral("Epochs"), "%.0f", 1);
    errorAxis = newAxis(QString(), "%g", 0);
    errors->addAxis(epochAxis, Qt::AlignBottom);
    errors->addAxis(errorAxis, Qt::AlignLeft);
    for (QLineSeries* series : {maximumSeries, averageSeries, deviationSeries}) {
        errors->addSeries(series);
        series->attachAxis(epochAxis);
        series->attachAxis(errorAxis);
    }
    errors->legend()->setAlignment(Qt::AlignRight);
    errorChart = new QChartView(errors);
    errorChart->setObjectName(QStringLiteral("errorChart"));
    errorChart->setMinimumHeight(32);


    trainingMseSeries = newSeries("trainingMseSeries", QStringLiteral("Training"), QColor(0, 0, 192));
    validationMseSeries = newSeries("validationMseSeries", QStringLiteral("Validation"), QColor(0, 128, 0));
    testMseSeries = newSeries("testMseSeries", QStringLiteral("Test"), QColor(192, 0, 0));
    QChart* mse = newChart(QStringLiteral("Mean squared error"));
    mseEpochAxis = newAxis(QStringLiteral("Epochs"), "%.0f", 1);
    // A log axis cannot show zero or negative values, so 0.1..1 is only a starting range; BeginRun
    // sets it again for every run.
    mseAxis = new QLogValueAxis;
    mseAxis->setBase(10);
    mseAxis->setLabelFormat(QStringLiteral("%g"));
    mseAxis->setRange(0.1, 1);
    mse->addAxis(mseEpochAxis, Qt::AlignBottom);
    mse->addAxis(mseAxis, Qt::AlignLeft);
    for (QLineSeries* series : {trainingMseSeries, validationMseSeries, testMseSeries}) {
        mse->addSeries(series);
        series->attachAxis(mseEpochAxis);
        series->attachAxis(mseAxis);
    }
    mse->legend()->setAlignment(Qt::AlignRight);
    mseChart = new QChartView(mse);
    mseChart->setObjectName(QStringLiteral("mseChart"));
    mseChart->setToolTip(QStringLiteral("Mean squared error in your units: a validation line that turns up while "
                                      "the training line falls is overfitting"));
    // Both charts get equal shares of the width when the window grows.
    auto* top = new QSplitter(Qt::Horizontal);
    top->setObjectName(QStringLiteral("TopSplitter"));
    top->setChildrenCollapsible(false);
    top->addWidget(errorChart);
    top->addWidget(mseChart);
    top->setStretchFactor(0, 1);
    top->setStretchFactor(1, 1);
    return top;
}

void TProgressWindow::createOutputPanel()
{
    // Parentless until chartSplitter adopts it in createGraphPanel.
    outputPanel = new QWidget;
    outputPanel->setObjectName(QStringLiteral("outputPanel"));
    outputList = new QListWidget(outputPanel);
    outputList->setObjectName(QStringLiteral("outputList"));
    QChart* relative = newChart(QStringLiteral("Relative Errors (%)"));
    patternAxis = newAxis(QStringLiteral("Pattern"), "%.0f", 1);
    relativeErrorAxis = newAxis(QString(), "%g", 0);
    // Resets all five value axes here, after createTopCharts has made the first three; the log
    // axis is excluded because it is not a QValueAxis.
    for (QValueAxis* axis : {epochAxis, errorAxis, patternAxis, relativeErrorAxis, mseEpochAxis})
        emptyAxis(axis);
    // The chart starts with no series; SetOutputs attaches one per output to these two axes.
    relative->addAxis(patternAxis, Qt::AlignBottom);
    relative->addAxis(relativeErrorAxis, Qt::AlignLeft);
    relative->legend()->setAlignment(Qt::AlignRight);
    // Fixed pitch, so the padded figures of the titles line up.
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSize(9);
    relative->legend()->setFont(fixed);
    relativeErrorChart = new QChartView(relative, outputPanel);
    relativeErrorChart->setObjectName(QStringLiteral("relativeErrorChart"));

    outputSplitter = new QSplitter(Qt::Horizontal, outputPanel);
    outputSplitter->setObjectName(QStringLiteral("outputSplitter"));
    outputSplitter->setHandleWidth(7);
    outputSplitter->setChildrenCollapsible(false);
    outputSplitter->addWidget(outputList);
    outputSplitter->addWidget(relativeErrorChart);
    outputSplitter->setStretchFactor(1, 1);
    // Starting widths in pixels: a narrow output list and a wide chart, which takes any extra
    // width.
    outputSplitter->setSizes({96, 600});
    auto* lpanelLayout = new QHBoxLayout(outputPanel);
    lpanelLayout->setContentsMargins(0, 0, 0, 0);
    lpanelLayout->addWidget(outputSplitter);
}

void TProgressWindow::createButtons()
{
    // Starts as "Close", so a window shown before any run just hides; BeginRun turns it into
    // "Stop".
    stopButton = new QPushButton(QStringLiteral("Close"), this);
    stopButton->setObjectName(QStringLiteral("stopButton"));
    // Not auto-default, so focusing the button does not make Enter press it.
    stopButton->setAutoDefault(false);
    stopButton->setMinimumWidth(80);
    connect(stopButton, &QPushButton::clicked, this, &TProgressWindow::onStopOrClose);
    saveRecordButton = new QPushButton(QStringLiteral("Save run record ..."), this);
    saveRecordButton->setObjectName(QStringLiteral("saveRecordButton"));
    saveRecordButton->setAutoDefault(false);
    saveRecordButton->setEnabled(false);
    saveRecordButton->setToolTip(QStringLiteral("Save what decided this run and what came of it, to replay it with corvalith-cli"));
    outcomeLabel = new QLabel(this);
    outcomeLabel->setObjectName(QStringLiteral("outcomeLabel"));
    // A long outcome wraps onto several lines instead of widening the window.
    outcomeLabel->setWordWrap(true);
}

// The figures of the last epoch under the charts, the buttons and the outcome below them.
void TProgressWindow::layOutControls()
{
    auto* bottom = new QHBoxLayout;
    // The four figure fields share the width equally; AlignBottom lines their edits up with the
    // button.
    bottom->addWidget(labelledReadOnly(QStringLiteral("Iterations"), iterationsEdit, "iterationsEdit", this), 1, Qt::AlignBottom);
    bottom->addWidget(labelledReadOnly(QStringLiteral("Maximum Error (%)"), maximumErrorEdit, "maximumErrorEdit", this), 1, Qt::AlignBottom);
    bottom->addWidget(labelledReadOnly(QStringLiteral("Average Error (%)"), averageErrorEdit, "averageErrorEdit", this), 1, Qt::AlignBottom);
    bottom->addWidget(labelledReadOnly(QStringLiteral("Standard Deviation (%)"), deviationEdit, "deviationEdit", this), 1, Qt::AlignBottom);
    bottom->addSpacing(12);
    bottom->addWidget(stopButton, 0, Qt::AlignBottom);

    auto* parts = new QHBoxLayout;
    parts->addWidget(labelledReadOnly(QStringLiteral("Training MSE (unexplained)"), trainingPartEdit, "trainingPartEdit", this), 1);
    parts->addWidget(labelledReadOnly(QStringLiteral("Validation MSE (unexplained)"), validationPartEdit, "validationPartEdit", this), 1);
    parts->addWidget(labelledReadOnly(QStringLiteral("Test MSE (unexplained)"), testPartEdit, "testPartEdit", this), 1);
    for (QLineEdit* edit : {trainingPartEdit, validationPartEdit, testPartEdit})
        edit->setToolTip(QStringLiteral("The mean squared error in the data's units and, in brackets, the share of "
                                        "the targets' variance it leaves unexplained: 0 % a perfect fit, 100 % no "
                                        "better than the mean. For a classifier, then the share of the patterns "
                                        "whose largest output is their class"));

    // From top to bottom: the charts (which take all extra height), the three part fields, the
    // last epoch's figures with the button, then the outcome and the save button.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 8, 4);
    layout->addWidget(graphPanel, 1);
    layout->addLayout(parts);
    layout->addLayout(bottom);
    auto* outcomeRow = new QHBoxLayout;
    outcomeRow->addWidget(outcomeLabel, 1);
    outcomeRow->addWidget(saveRecordButton, 0, Qt::AlignTop);
    layout->addLayout(outcomeRow);
}

QChart* TProgressWindow::newChart(const QString& title)
{
    // Square corners and 4-pixel margins; the legend is on for every chart.
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setBackgroundBrush(kChartBackground);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setVisible(true);
    return chart;
}

void TProgressWindow::BeginRun(const QString& caption)
{
    setWindowTitle(caption);
    // Points of the last run are dropped from all six epoch lines; the per-output series are left
    // to SetOutputs.
    for (QLineSeries* series : {maximumSeries, averageSeries, deviationSeries, trainingMseSeries, validationMseSeries, testMseSeries})
        series->clear();
    // The three MSE lines get their plain part names back.
    trainingMseSeries->setName(QStringLiteral("Training"));
    validationMseSeries->setName(QStringLiteral("Validation"));
    testMseSeries->setName(QStringLiteral("Test"));
    mseAxis->setRange(0.1, 1);
    // Nothing of the last run stays beside this one's outcome.
    for (QLineEdit* edit : {iterationsEdit, maximumErrorEdit, averageErrorEdit, deviationEdit, trainingPartEdit,
                            validationPartEdit, testPartEdit})
        edit->clear();
    for (QValueAxis* axis : {epochAxis, errorAxis, patternAxis, relativeErrorAxis, mseEpochAxis})
        emptyAxis(axis);
    outcomeLabel->clear();
    // The button reads "Stop" before the window shows, so a click during the run requests a stop
    // instead of hiding.
    stopButton->setText(QStringLiteral("Stop"));
    show();
    // Back to 0, the value while a run goes on, so a stop requested in the last run does not carry
    // over.
    StopState = 0;
}

void TProgressWindow::SetOutputs(int count)
{
    // The list and the chart are rebuilt together, so list item k and series k stay in step.
    outputList->clear();
    QChart* chart = relativeErrorChart->chart();
    // Removes and deletes the last run's output series, so earlier pointers from OutputSeries are
    // no longer valid.
    chart->removeAllSeries();
    // Numbered from 1: count 3 gives " Output 1" to " Output 3", and OutputSeries(2) returns
    // "Output 3". A count of 0 or less leaves both empty.
    for (int k = 1; k <= count; ++k) {
        auto* item = new QListWidgetItem(QStringLiteral(" Output %1").arg(k), outputList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        auto* series = new QLineSeries;
        series->setName(QStringLiteral("Output %1").arg(k));
        chart->addSeries(series);
        series->attachAxis(patternAxis);
        series->attachAxis(relativeErrorAxis);
    }
}

QLineSeries* TProgressWindow::OutputSeries(int index) const
{
    const QList<QAbstractSeries*> all = relativeErrorChart->chart()->series();
    // An index outside 0..size-1 gives nullptr; the cast relies on SetOutputs adding only line
    // series to this chart.
    return index >= 0 && index < all.size() ? static_cast<QLineSeries*>(all[index]) : nullptr;
}

void TProgressWindow::EndRun(int iterations, double epochMaxError, const QString& outcome)
{
    // The leading blank matches the sample text that sets the fields' minimum width.
    iterationsEdit->setText(QStringLiteral(" %1").arg(iterations));
    // The error arrives as a fraction and is shown in percent in long double: 0.0123 is shown as
    // FormatGeneral's text for 1.23.
    maximumErrorEdit->setText(QStringLiteral(" ") + QString::fromStdString(FormatGeneral(100.0L * epochMaxError)));
    stopButton->setText(QStringLiteral("Close"));
    outcomeLabel->setText(outcome);
    // Paints at once rather than waiting for the event loop, so the final figures appear
    // immediately.
    repaint();
}

namespace {

// Four digits: enough to compare runs at a glance, short enough to read.
QString partText(const TPartMeasures& part)
{
    // A part the run does not have carries a NaN MSE and gets an empty field.
    if (std::isnan(part.Mse))
        return {};
    // An MSE of 0.0123456, Unexplained 3.21 and Accuracy 0.95 give " 0.01235 (3.21 %), 95 %
    // right": Unexplained is already a percentage, while the accuracies are fractions scaled by
    // 100.
    QString text = QStringLiteral(" ") + QString::number(part.Mse, 'g', 4);
    if (!std::isnan(part.Unexplained))
        text += QStringLiteral(" (%1 %)").arg(part.Unexplained, 0, 'g', 4);
    if (!std::isnan(part.Accuracy))
        text += QStringLiteral(", %1 % right").arg(100 * part.Accuracy, 0, 'g', 4);
    if (!std::isnan(part.BalancedAccuracy))
        text += QStringLiteral(" (balanced %1 %)").arg(100 * part.BalancedAccuracy, 0, 'g', 4);
    if (!std::isnan(part.LogLoss))
        text += QStringLiteral(", log-loss %1").arg(part.LogLoss, 0, 'g', 4);
    return text;
}

}  // namespace

void TProgressWindow::ShowPartErrors(const TPartMeasures& training, const TPartMeasures& validation,
                                     const TPartMeasures& test)
{
    // Pairs each field with its part, so all three are filled by the same steps.
    const std::pair<QLineEdit*, const TPartMeasures*> parts[] = {
        {trainingPartEdit, &training}, {validationPartEdit, &validation}, {testPartEdit, &test}};
    for (const auto& [edit, part] : parts) {
        edit->setText(partText(*part));
        // The whole text, in case the field is too narrow to show it.
        edit->setToolTip(edit->text().trimmed());
        // Shows the start of the text if it is longer than the field.
        edit->setCursorPosition(0);
    }
}

void TProgressWindow::onStopOrClose()
{
    // The text tells the states apart: "Stop" is set by BeginRun, "Close" by the constructor and
    // EndRun. During a run the click only sets StopState to 1 and the window stays open.
    if (stopButton->text() == QStringLiteral("Stop"))
        StopState = 1;
    else
        hide();
}

void TProgressWindow::onActivate()
{
    // Each activation, such as clicking back onto the window, drops the "Maximum" line's points;
    // the signal tells listeners it is empty.
    maximumSeries->clear();
    emit MaximumEmptied();
}

bool TProgressWindow::event(QEvent* e)
{
    // The event still goes on to QDialog, so activation is handled as usual.
    if (e->type() == QEvent::WindowActivate)
        onActivate();
    return QDialog::event(e);
}
