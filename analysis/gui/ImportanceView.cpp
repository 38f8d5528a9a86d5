/*
 * Shows the permutation importance of a network's input columns as horizontal bars with error
 * whiskers. SetStudy stores the borrowed network and rows, greys out the measures the network
 * cannot be scored by, and clears any earlier bars. Compute runs from the Compute button or from
 * ComputeIfQuick: it checks the measure and seed, calls PermutationImportance, and passes the
 * figures to showBars. showBars rebuilds the chart each time, with one bar series and one line
 * series per column for its whisker. The Importance member links computing and drawing; clearBars
 * empties it, and ComputeIfQuick reads an empty result as not yet computed.
 */
#include "analysis/gui/ImportanceView.h"

#include <algorithm>
#include <stdexcept>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QValueAxis>

#include "engine/Network.h"
#include "platform/gui/Prompts.h"
#include "widgets/BusyPointer.h"
#include "widgets/ChartParts.h"

namespace {

// offerMeasures reads this array by combo-box row, so its order must match the order in which the
// constructor adds the items, which it does by looping over this same array.
constexpr TImportanceMeasure kMeasures[] = {TImportanceMeasure::Mse, TImportanceMeasure::Accuracy,
                                            TImportanceMeasure::LogLoss};

// Evaluations of the network (patterns times shuffles) done before the page
// appears without being asked: a few tenths of a second for a small network.
constexpr double kQuickEvaluations = 200000;

const QColor kBarColour(70, 110, 170);

QString measureText(TImportanceMeasure measure) { return QString::fromStdString(ImportanceMeasureName(measure)); }

// Half the height of a bar's slot: the caps of its error bar span that much.
constexpr double kCapHalfHeight = 0.12;

// The error bar of the bar at row: the mean's deviation either side, with caps.
QLineSeries* newErrorBar(double mean, double deviation, int row)
{
    // Six points trace one path: down the low cap, to the middle, across to high, then along the
    // high cap. For example, mean 0.3, deviation 0.1 and row 2 give x 0.2 from y 1.88 to 2.12, a
    // line at y 2 out to x 0.4, and a cap at 0.4.
    auto* bar = new QLineSeries;
    const double low = mean - deviation, high = mean + deviation;
    bar->append({{low, row - kCapHalfHeight}, {low, row + kCapHalfHeight}, {low, double(row)}, {high, double(row)},
                 {high, row + kCapHalfHeight}, {high, row - kCapHalfHeight}});
    QPen pen(QColor(20, 20, 20));
    pen.setWidthF(1.5);
    bar->setPen(pen);
    return bar;
}

}  // namespace

TImportanceView::TImportanceView(QWidget* parent) : QWidget(parent)
{
    measureBox = new QComboBox(this);
    measureBox->setObjectName(QStringLiteral("measureBox"));
    // Each item stores its measure's integer value as user data. Compute reads it back, and
    // offerMeasures looks it up with findData.
    for (TImportanceMeasure measure : kMeasures)
        measureBox->addItem(measureText(measure), int(measure));
    measureBox->setToolTip(QStringLiteral("How the network's answers are measured before and after a column is shuffled"));
    repeatsEdit = new QSpinBox(this);
    repeatsEdit->setObjectName(QStringLiteral("repeatsEdit"));
    repeatsEdit->setRange(1, 1000);
    repeatsEdit->setValue(5);
    repeatsEdit->setToolTip(QStringLiteral("How many times each column is shuffled: the bars are the mean drop, the "
                                           "whiskers its deviation"));
    seedEdit = new QLineEdit(QStringLiteral("0"), this);
    seedEdit->setObjectName(QStringLiteral("seedEdit"));
    // Ten digits still allow values above the 32-bit range, so seed() checks the bound again.
    seedEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,10}")), seedEdit));
    seedEdit->setMaximumWidth(90);
    seedEdit->setToolTip(QStringLiteral("The same seed gives the same shuffles, here and in corvalith-cli importance"));
    computeButton = new QPushButton(QStringLiteral("Compute"), this);
    computeButton->setObjectName(QStringLiteral("computeButton"));
    computeButton->setAutoDefault(false);
    // Compute can throw on a bad seed or an unusable measure, so the click runs it inside
    // RunReporting.
    connect(computeButton, &QPushButton::clicked, this, [this] { RunReporting([this] { Compute(); }); });

    captionLabel = new QLabel(this);
    captionLabel->setObjectName(QStringLiteral("captionLabel"));
    captionLabel->setWordWrap(true);

    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    importanceChart = new QChartView(chart, this);
    importanceChart->setObjectName(QStringLiteral("importanceChart"));
    importanceChart->setRenderHint(QPainter::Antialiasing);
    SetPlotGround(*chart);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Measure"), this));
    controls->addWidget(measureBox);
    controls->addSpacing(8);
    controls->addWidget(new QLabel(QStringLiteral("Shuffles"), this));
    controls->addWidget(repeatsEdit);
    controls->addSpacing(8);
    controls->addWidget(new QLabel(QStringLiteral("Seed"), this));
    controls->addWidget(seedEdit);
    controls->addStretch(1);
    controls->addWidget(computeButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(controls);
    layout->addWidget(captionLabel);
    layout->addWidget(importanceChart, 1);
    // Starts with the same no-data message that SetStudy shows for missing rows.
    clearBars(QStringLiteral("Load data with their targets to see which input columns the network leans on."));
}

void TImportanceView::SetStudy(const TNeuroNet* net, const TDatasetRows* rows, std::vector<std::string> inputNames)
{
    net_ = net;
    // Rows with no patterns count as absent, so Compute is enabled only when there is a network
    // and at least one pattern.
    rows_ = rows && rows->PatternCount() > 0 ? rows : nullptr;
    inputNames_ = std::move(inputNames);
    // Runs after net_ is set, because it queries the new network.
    offerMeasures();
    computeButton->setEnabled(net_ && rows_);
    computeButton->setToolTip(net_ && rows_ ? QString() : QStringLiteral("Load data first (Load or Learning)"));
    // Clearing also empties Importance, so ComputeIfQuick may run again for the new study.
    clearBars(rows_ ? QStringLiteral("Press Compute: each input column is shuffled among the patterns, and the bars "
                                     "show how much worse the network answers.")
                    : QStringLiteral("Load data with their targets to see which input columns the network leans on."));
}

// The command line's default is chosen; a measure the network cannot be
// taken by stays in the list, greyed, its tip saying why.
void TImportanceView::offerMeasures()
{
    // Disabling single items relies on the combo box's default model being a QStandardItemModel.
    auto* model = qobject_cast<QStandardItemModel*>(measureBox->model());
    for (int i = 0; i < measureBox->count(); ++i) {
        // With no network, every item stays enabled and has no tip.
        const std::string problem = net_ ? ImportanceMeasureProblem(*net_, kMeasures[i]) : std::string();
        model->item(i)->setEnabled(problem.empty());
        measureBox->setItemData(i, problem.empty() ? QVariant() : QVariant(QString::fromStdString(problem)),
                                Qt::ToolTipRole);
    }
    // The selection moves only when there is a network. If findData finds nothing it returns -1,
    // and that clears the selection.
    if (net_)
        measureBox->setCurrentIndex(measureBox->findData(int(DefaultImportanceMeasure(*net_))));
}

std::uint32_t TImportanceView::seed() const
{
    const QString text = seedEdit->text().trimmed();
    bool ok = false;
    // toULongLong fails on empty text, so an empty field throws rather than reading as 0. For
    // example, 4294967296 passes the ten-digit validator but is rejected by the bound here instead
    // of being cut down by the cast.
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || value > 0xFFFFFFFFull)
        throw std::invalid_argument("The seed must be a whole number from 0 to 4294967295");
    return std::uint32_t(value);
}

void TImportanceView::Compute()
{
    // Returns quietly without a study; the button is disabled in that case.
    if (!net_ || !rows_)
        return;
    const auto measure = TImportanceMeasure(measureBox->currentData().toInt());
    // Rejects a measure the network cannot be scored by before any work starts.
    if (const std::string problem = ImportanceMeasureProblem(*net_, measure); !problem.empty())
        throw std::invalid_argument(problem);
    // The seed is read before the long computation, so a bad seed fails at once.
    const std::uint32_t seeded = seed();
    // Held for the scope of the computation, and released on return or on a throw.
    const BusyPointer busy;
    // InputBlocks groups the network's inputs into columns, using inputNames_ where the network
    // names none.
    Importance = PermutationImportance(*net_, *rows_, InputBlocks(*net_, inputNames_), measure, repeatsEdit->value(), seeded);
    // Must come before the caption is set, because showBars calls clearBars, which blanks the
    // caption.
    showBars();
    // Base is the measure on the unshuffled data, shown to four significant digits.
    captionLabel->setText(QStringLiteral("The drop in %1 (%2 on the data as they are) when a column is shuffled, over %3 "
                                         "shuffles (seed %4), %5 patterns; the whiskers are one deviation either side.")
                              .arg(measureText(measure), QString::number(Importance.Base, 'g', 4))
                              .arg(repeatsEdit->value())
                              .arg(seeded)
                              .arg(rows_->PatternCount()));
}

void TImportanceView::ComputeIfQuick()
{
    // A non-empty result means bars are already shown for this study. Only clearBars, called from
    // SetStudy or showBars, empties it.
    if (!net_ || !rows_ || !Importance.Columns.empty())
        return;
    // Each column is shuffled repeats times and each shuffle evaluates every pattern, plus one
    // baseline pass. For example, 1000 patterns, 10 columns and 5 shuffles give 1000 × 51 = 51000
    // evaluations, which is under the limit, so it computes at once. With 5000 patterns the count
    // is 255000, and the page waits for the button.
    const double columns = double(InputBlocks(*net_).size());
    if (double(rows_->PatternCount()) * (columns * repeatsEdit->value() + 1) <= kQuickEvaluations)
        Compute();
}

void TImportanceView::clearBars(const QString& reason)
{
    // Resets the figures too, so a caller that wants only a fresh chart must save and restore
    // Importance, as showBars does.
    Importance = TImportance{};
    QChart& chart = *importanceChart->chart();
    // removeAllSeries deletes the series, but removeAxis only detaches an axis, hence the explicit
    // delete.
    chart.removeAllSeries();
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
    captionLabel->setText(reason);
}

// Horizontal bars, so that long column names read across; the strongest
// column is at the top.
void TImportanceView::showBars()
{
    // clearBars wipes Importance, so a copy is kept and put back.
    const TImportance figures = Importance;
    clearBars(QString());
    Importance = figures;
    QChart& chart = *importanceChart->chart();
    std::vector<int> order = ImportanceOrder(Importance);
    // ImportanceOrder lists columns strongest first, and category 0 is drawn at the bottom.
    // Reversing puts the strongest at the top.
    std::reverse(order.begin(), order.end());

    auto* set = new QBarSet(QStringLiteral("Mean drop"));
    set->setColor(kBarColour);
    set->setBorderColor(kBarColour.darker(140));
    std::vector<std::string> columnNames;
    for (int k : order)
        columnNames.push_back(Importance.Columns[std::size_t(k)].Column.Name);
    // The axis keeps one category of a name; each bar needs its own.
    QStringList names;
    for (const std::string& name : DistinctNames(columnNames))
        names << QString::fromStdString(name);
    // Both bounds start at 0, so the axis always includes zero. For example, 0.05±0.02 and 0.3±0.1
    // give 0 to 0.4.
    double low = 0, high = 0;
    for (int k : order) {
        const TColumnImportance& column = Importance.Columns[std::size_t(k)];
        set->append(column.Mean);
        low = std::min(low, column.Mean - column.Deviation);
        high = std::max(high, column.Mean + column.Deviation);
    }
    auto* bars = new QHorizontalBarSeries;
    bars->setObjectName(QStringLiteral("importanceBars"));
    bars->setBarWidth(0.6);
    // The figures themselves, at the foot of each bar, clear of its whisker.
    bars->setLabelsVisible(true);
    bars->setLabelsPosition(QAbstractBarSeries::LabelsInsideBase);
    bars->setLabelsFormat(QStringLiteral("@value"));
    bars->setLabelsPrecision(3);
    set->setLabelColor(Qt::white);
    bars->append(set);
    chart.addSeries(bars);

    // Parented to the chart and handed to it by addAxis; the next clearBars deletes them.
    auto* columns = new QBarCategoryAxis(&chart);
    columns->setObjectName(QStringLiteral("columnAxis"));
    columns->setCategories(names);
    auto* drops = new QValueAxis(&chart);
    drops->setObjectName(QStringLiteral("dropAxis"));
    drops->setLabelFormat(QStringLiteral("%g"));
    drops->setTitleText(QStringLiteral("Drop in %1 when the column is shuffled").arg(measureText(Importance.Measure)));
    chart.addAxis(columns, Qt::AlignLeft);
    chart.addAxis(drops, Qt::AlignBottom);
    bars->attachAxis(columns);
    bars->attachAxis(drops);
    // Row k is category k, the same order in which the bar set was filled, so each whisker sits on
    // its own bar.
    for (int row = 0; row < int(order.size()); ++row) {
        const TColumnImportance& column = Importance.Columns[std::size_t(order[std::size_t(row)])];
        QLineSeries* whisker = newErrorBar(column.Mean, column.Deviation, row);
        whisker->setObjectName(QStringLiteral("errorBar"));
        chart.addSeries(whisker);
        whisker->attachAxis(drops);
        whisker->attachAxis(columns);
    }
    // low ≤ 0 ≤ high, so this happens only when every mean and deviation is zero. Widening to 0..1
    // gives the scale a span.
    if (high <= low)
        high = low + 1;
    ApplyAxisScale(*drops, ScaleAxis(low, high, AxisFit::Padded));
}
