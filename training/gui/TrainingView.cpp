#include "training/gui/TrainingView.h"

#include <algorithm>

#include <QChart>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QLogValueAxis>
#include <QValueAxis>

#include <cmath>

#include "analysis/AxisScale.h"
#include "data/NumberText.h"
#include "training/gui/ProgressWindow.h"
#include "widgets/ChartParts.h"

namespace {

QString general(double value)
{
    return QStringLiteral(" ") + QString::fromStdString(FormatGeneral(value));
}

// As many intervals as the chart has room for: a short chart's labels would
// crowd each other out and all be shown as "...".
int roomForIntervals(const QValueAxis& axis)
{
    QChart* chart = nullptr;
    for (QObject* up = axis.parent(); up && !chart; up = up->parent())
        chart = qobject_cast<QChart*>(up);
    if (!chart)
        for (QAbstractSeries* series : axis.findChildren<QAbstractSeries*>())
            chart = series->chart();
    if (!chart)
        return 5;
    const QFontMetrics metrics(axis.labelsFont());
    if (axis.orientation() == Qt::Horizontal)
        return std::clamp(int(chart->plotArea().width() / (metrics.horizontalAdvance(QStringLiteral("000000")) * 1.5)), 2, 5);
    return std::clamp(int(chart->plotArea().height() / (metrics.height() * 2.5)), 2, 5);
}

// Every change of an axis redraws each series on it, so the range changes
// only when its rounded ends do.
void setAxisRange(QValueAxis* axis, double low, double high, double minStep = 0)
{
    ApplyAxisScale(*axis, ScaleAxis(low, high, AxisFit::Round, minStep, roomForIntervals(*axis)));
}

// The legend draws names as rich text, which would run the blanks that line
// the figures up into one.
QString legendText(const std::string& title)
{
    QString text = QString::fromStdString(title);
    text.replace(QLatin1Char(' '), QChar(0x00A0));
    return text;
}

void setNumber(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    edit->setCursorPosition(0);  // the leading digits, when the edit is too narrow for all
}

// Appending a list adds its points one by one, each redrawing the whole
// line; replacing redraws it once.
void appendAll(QLineSeries* series, QList<QPointF>& points)
{
    QList<QPointF> all = series->points();
    all.append(points);
    series->replace(all);
    points.clear();
}

}  // namespace

TTrainingView::TTrainingView(TProgressWindow& window, QLabel* iterationsPanel, QLabel* errorPanel)
    : window_(window), iterationsPanel_(iterationsPanel), errorPanel_(errorPanel)
{
    // A run shorter than the interval draws its charts once, at its end.
    sinceFlush_.start();
    // The kept windows ended before the window was activated: their points
    // count as shown, and go with the rest.
    emptied_ = QObject::connect(&window_, &TProgressWindow::MaximumEmptied, [this] {
        maximum_.clear();
        maximumTop_ = keptMaximumTop_ = 0;
        setAxisRange(window_.errorAxis, 0, otherTop_);
    });
}

TTrainingView::~TTrainingView()
{
    QObject::disconnect(emptied_);
}

void TTrainingView::Pump()
{
    if (!pumpGate_.Due())
        return;
    if (sinceFlush_.elapsed() >= kDisplayIntervalMs)
        Flush();
    QCoreApplication::processEvents();
}

void TTrainingView::Display(const TWindowSummary& summary)
{
    maximum_.append(QPointF(summary.Iterations, summary.WindowMax));
    average_.append(QPointF(summary.Iterations, summary.Average));
    deviation_.append(QPointF(summary.Iterations, summary.Deviation));
    auto mse = [this, &summary](QList<QPointF>& points, double value) {
        if (!std::isfinite(value) || value <= 0)
            return;
        points.append(QPointF(summary.Iterations, value));
        mseLow_ = mseLow_ > 0 ? std::min(mseLow_, value) : value;
        mseHigh_ = std::max(mseHigh_, value);
    };
    mse(trainingMse_, summary.TrainingMse);
    mse(validationMse_, summary.ValidationMse);
    mse(testMse_, summary.TestMse);
    parts_ = {TPartMeasures{summary.TrainingMse, summary.TrainingUnexplained, summary.TrainingAccuracy,
                            summary.TrainingBalancedAccuracy, summary.TrainingLogLoss},
              TPartMeasures{summary.ValidationMse, summary.ValidationUnexplained, summary.ValidationAccuracy,
                            summary.ValidationBalancedAccuracy, summary.ValidationLogLoss},
              TPartMeasures{summary.TestMse, summary.TestUnexplained, summary.TestAccuracy,
                            summary.TestBalancedAccuracy, summary.TestLogLoss}};
    keptMaximumTop_ = std::max(keptMaximumTop_, summary.WindowMax);
    otherTop_ = std::max({otherTop_, summary.Average, summary.Deviation});
    last_.Iterations = summary.Iterations;
    last_.WindowMax = summary.WindowMax;
    last_.Average = summary.Average;
    last_.Deviation = summary.Deviation;
    last_.Titles = summary.Titles;
    last_.Percents.assign(summary.Percents.begin(), summary.Percents.end());
    last_.PercentMin = summary.PercentMin;
    last_.PercentMax = summary.PercentMax;
    shown_.assign(summary.Titles.size(), false);
    for (int s = 0; s < int(shown_.size()) && s < window_.outputList->count(); ++s)
        shown_[s] = window_.outputList->item(s)->checkState() == Qt::Checked;
    pending_ = true;
}

void TTrainingView::Flush()
{
    if (!pending_)
        return;
    pending_ = false;
    sinceFlush_.start();
    setNumber(window_.iterationsEdit, QStringLiteral(" %1").arg(last_.Iterations));
    setNumber(window_.maximumErrorEdit, general(last_.WindowMax));
    setNumber(window_.averageErrorEdit, general(last_.Average));
    setNumber(window_.deviationEdit, general(last_.Deviation));
    window_.ShowPartErrors(parts_[0], parts_[1], parts_[2]);

    maximumTop_ = std::max(maximumTop_, keptMaximumTop_);
    keptMaximumTop_ = 0;
    appendAll(window_.maximumSeries, maximum_);
    appendAll(window_.averageSeries, average_);
    appendAll(window_.deviationSeries, deviation_);
    setAxisRange(window_.epochAxis, 0, last_.Iterations, 1);
    appendAll(window_.trainingMseSeries, trainingMse_);
    appendAll(window_.validationMseSeries, validationMse_);
    appendAll(window_.testMseSeries, testMse_);
    // The legend reads each part's latest error, so a person reads the test
    // error without hovering over the line.
    const std::pair<QLineSeries*, const char*> parts[] = {{window_.trainingMseSeries, "Training"},
                                                          {window_.validationMseSeries, "Validation"},
                                                          {window_.testMseSeries, "Test"}};
    for (const auto& [series, name] : parts) {
        series->setVisible(series->count() > 0);
        if (series->count() > 0)
            series->setName(QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(series->points().back().y(), 0, 'g', 3));
    }
    setAxisRange(window_.mseEpochAxis, 0, last_.Iterations, 1);
    const LogAxisScale decades = ScaleLogAxis(mseLow_, mseHigh_);
    window_.mseAxis->setRange(decades.Min, decades.Max);
    setAxisRange(window_.errorAxis, 0, std::max(maximumTop_, otherTop_));

    if (iterationsPanel_)
        iterationsPanel_->setText(QStringLiteral(" %1").arg(last_.Iterations));
    if (errorPanel_)
        errorPanel_->setText(general(last_.WindowMax));

    const int patterns = last_.PatternCount();
    QList<QPointF> points(patterns);
    for (int s = 0; s < int(last_.Titles.size()); ++s) {
        QLineSeries* series = window_.OutputSeries(s);
        if (!series)
            continue;
        const double* percent = last_.Percents.data() + std::size_t(s) * patterns;
        for (int p = 0; p < patterns; ++p)
            points[p] = QPointF(p + 1, percent[p]);
        series->replace(points);
        const QString title = legendText(last_.Titles[s]);
        if (series->name() != title)
            series->setName(title);
        if (series->isVisible() != shown_[s])
            series->setVisible(shown_[s]);
    }
    setAxisRange(window_.patternAxis, 1, patterns, 1);
    setAxisRange(window_.relativeErrorAxis, last_.PercentMin, last_.PercentMax);
}
