/*
 * Builds the graphs dialog and drives its plotting. The constructor lays out a toolbar, three
 * chart tabs, a classes page and an importance page, and SetNetwork fills the lists and creates
 * every chart series in a fixed order that apply later reaches by index. LoadData replaces Data
 * from the editor's matrices or a file, names the columns and hands the study to the importance
 * page. Plot turns the lists' choices and the stored split into a PlotRequest, ComputePlot answers
 * with series fills, and apply copies them into the charts, keeping each series' bounds so the
 * axes fit only what is visible. SetNetwork must come before LoadData and Plot, which do nothing
 * while Net is null.
 */
#include "analysis/gui/GraphsWindow.h"

#include "analysis/gui/ClassesView.h"
#include "analysis/gui/ImportanceView.h"

#include <span>
#include <utility>

#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QValueAxis>

#include "widgets/BusyPointer.h"
#include "widgets/ChartParts.h"
#include "data/PairSource.h"
#include "engine/InputEncoding.h"
#include "files/Sha256.h"
#include "platform/gui/Prompts.h"
#include "platform/gui/ScreenPlacement.h"
#include "widgets/DialogParts.h"
#include "widgets/ToolbarIcons.h"

namespace {

// Diameter in pixels of each point, and also the side of the marker image drawn for it.
constexpr double kMarkerSize = 8;

// k counts from 1; the leading blank matches the list items' other texts, so " Output 2" lines up
// with " Input 2".
QString outputName(int k)
{
    return QStringLiteral(" Output %1").arg(k);
}

// Two overlapping pages.
QIcon copyIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // The picture is drawn in 16-unit coordinates doubled onto the 32-pixel image, so the
    // half-pixel offsets below land on whole pixels.
    p.scale(2, 2);
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(QColor(236, 238, 242));
    p.drawRect(QRectF(1.5, 1.5, 8, 10));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 4.5, 8, 10));
    p.setPen(QPen(QColor(120, 140, 170), 1));
    // Three short strokes across the front page, standing for its text.
    for (double y : {7.5, 9.5, 11.5})
        p.drawLine(QPointF(7.5, y), QPointF(11.5, y));
    return QIcon(pixmap);
}

// A point series: a line series without its line, each point drawn as one
// picture. A scatter series makes an item per point, which takes about a
// second for ten thousand points; this draws them in a few milliseconds.
QLineSeries* newPointSeries(QChart& chart, const QString& name, const QColor& colour = QColor())
{
    auto* points = new QLineSeries;
    points->setName(name);
    AddToAxes(chart, points);
    if (colour.isValid())
        points->setColor(colour);
    // Read after the optional setColor, so a series given no colour rings in whatever colour it
    // already has.
    const QColor ring = points->color();
    QPen pen = points->pen();
    // Hiding the pen hides the line between points; setPointsVisible keeps the points themselves
    // drawn.
    pen.setStyle(Qt::NoPen);
    points->setPen(pen);
    points->setPointsVisible(true);
    points->setMarkerSize(kMarkerSize);

    const int size = int(kMarkerSize);
    QImage marker(size, size, QImage::Format_ARGB32_Premultiplied);
    marker.fill(Qt::transparent);
    QPainter p(&marker);
    p.setRenderHint(QPainter::Antialiasing);
    // Rings, so that the response line shows through the targets it passes.
    p.setPen(QPen(ring.darker(130), 1.6));
    p.setBrush(Qt::NoBrush);
    // Inset by one pixel on each side, so the 1.6-wide pen is not cut off at the image's edge.
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    p.end();
    // The light marker replaces the series' own point drawing with this one image, stamped at
    // every point.
    points->setLightMarker(marker);
    // The legend entries get the ring's colour as a filled circle, because the series' pen is now
    // invisible.
    for (QLegendMarker* legend : chart.legend()->markers(points)) {
        legend->setShape(QLegend::MarkerShapeCircle);
        legend->setBrush(ring);
        legend->setPen(QPen(ring.darker(150)));
    }
    return points;
}

// The legend collapses runs of blanks, as HTML does; the error titles line
// up in columns only with every blank kept.
void keepBlanksInLegend(QChart& chart, QAbstractSeries* series)
{
    // Only the legend's label changes: name() returns a copy, so the series keeps its plain
    // blanks.
    for (QLegendMarker* marker : chart.legend()->markers(series))
        marker->setLabel(series->name().replace(QLatin1Char(' '), QChar(0x00A0)));
}

QFont legendFont()
{
    // A fixed-pitch font is needed for the error titles' columns; the TypeWriter hint lets another
    // monospaced face stand in when Courier New is not installed.
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(9);
    return font;
}

QListWidget* newList(QWidget* parent, const char* objectName)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(objectName));
    // One row at a time: a list either picks a single input or output, or carries check marks.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

void addItem(QListWidget& list, const QString& text, bool checkable)
{
    auto* item = new QListWidgetItem(text, &list);
    if (checkable) {
        // Checkable rows start checked, so every output is drawn until the user unticks it.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

// One mark per row in list order, so marks[k] belongs to output k+1.
std::vector<bool> checkMarks(const QListWidget& list)
{
    std::vector<bool> marks;
    for (int i = 0; i < list.count(); ++i)
        marks.push_back(list.item(i)->checkState() == Qt::Checked);
    return marks;
}

QSplitter* newSplitter(Qt::Orientation orientation, QWidget* parent)
{
    auto* splitter = new QSplitter(orientation, parent);
    // Neither side of a splitter can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    return splitter;
}

}  // namespace

TGraphsWindow::TGraphsWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("graphsWindow"));
    setWindowTitle(QStringLiteral("Graphs"));
    CentreOnScreen(this);

    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    loadAction = toolBar->addAction(ToolbarIcon(2), QStringLiteral("&Load ..."));
    loadAction->setObjectName(QStringLiteral("loadAction"));
    loadAction->setToolTip(QStringLiteral(" Plot using data from file "));
    editorDataAction = toolBar->addAction(ToolbarIcon(6), QStringLiteral("&Learning"));
    editorDataAction->setObjectName(QStringLiteral("editorDataAction"));
    editorDataAction->setToolTip(QStringLiteral(" Plot using training data "));
    toolBar->addSeparator();
    copyAction = toolBar->addAction(copyIcon(), QStringLiteral("&Copy"));
    copyAction->setObjectName(QStringLiteral("copyAction"));
    copyAction->setToolTip(QStringLiteral(" Copy plot to clipboard "));
    // Every action runs inside RunReporting, the same wrapper UpdateGraphs puts around Plot, whose
    // errors are rethrown after drawing.
    connect(loadAction, &QAction::triggered, this, [this] { RunReporting([this] { onLoad(); }); });
    connect(editorDataAction, &QAction::triggered, this, [this] { RunReporting([this] { onEditorData(); }); });
    connect(copyAction, &QAction::triggered, this, [this] { RunReporting([this] { onCopy(); }); });

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    errorsTab = createErrorsTab();
    lagsTab = createLagsTab();
    graphsTab = createGraphsTab();
    tabs->addTab(errorsTab, QStringLiteral(" Errors "));
    tabs->addTab(lagsTab, QStringLiteral(" Lags "));
    tabs->addTab(graphsTab, QStringLiteral(" Graphs  "));
    classesView = new TClassesView(this);
    classesView->setObjectName(QStringLiteral("classesView"));
    tabs->addTab(classesView, QStringLiteral(" Classes "));
    // The classes tab stays hidden until Plot finds a network that classifies.
    tabs->setTabVisible(tabs->indexOf(classesView), false);
    importanceView = new TImportanceView(this);
    importanceView->setObjectName(QStringLiteral("importanceView"));
    tabs->addTab(importanceView, QStringLiteral(" Importance "));
    tabs->setCurrentWidget(errorsTab);
    // The importance page computes only when its tab is reached, and only through ComputeIfQuick;
    // studyImportance does the same when that tab is already current.
    connect(tabs, &QTabWidget::currentChanged, this, [this] {
        if (tabs->currentWidget() == importanceView)
            RunReporting([this] { importanceView->ComputeIfQuick(); });
    });

    statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("statusBar"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(tabs, 1);
    layout->addWidget(statusBar);
    resize(690, 445);
}

QWidget* TGraphsWindow::createErrorsTab()
{
    auto* tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("errorsTab"));
    auto* splitter = newSplitter(Qt::Horizontal, tab);

    auto* left = new QWidget(splitter);
    left->setMinimumWidth(128);
    errorOutputList = newList(left, "errorOutputList");
    meanEdit = new QLineEdit(left);
    meanEdit->setObjectName(QStringLiteral("meanEdit"));
    deviationEdit = new QLineEdit(left);
    deviationEdit->setObjectName(QStringLiteral("deviationEdit"));
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(errorOutputList, 1);
    leftLayout->addWidget(NewCaption(QStringLiteral("Mean Error (%)"), meanEdit, left));
    leftLayout->addWidget(meanEdit);
    leftLayout->addWidget(NewCaption(QStringLiteral("Standard deviation (%)"), deviationEdit, left));
    leftLayout->addWidget(deviationEdit);

    errorChart = NewChartView(splitter, QStringLiteral("errorChart"), QStringLiteral("Pattern"),
                          QStringLiteral("Relative error (%)"));
    errorChart->chart()->setTitle(QStringLiteral("Relative errors (%)"));
    errorChart->chart()->legend()->setFont(legendFont());
    errorChart->chart()->legend()->setAlignment(Qt::AlignRight);
    SetPlotGround(*errorChart->chart());

    splitter->addWidget(left);
    splitter->addWidget(errorChart);
    // The chart takes any added width; the starting sizes 169 + 521 add up to the dialog's width
    // of 690.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({169, 521});
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter);
    // Output rows here are checked, so several outputs' errors can be drawn at once.
    connectList(errorOutputList, true);
    return tab;
}

QWidget* TGraphsWindow::createLagsTab()
{
    auto* tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("lagsTab"));
    auto* splitter = newSplitter(Qt::Horizontal, tab);
    lagOutputList = newList(splitter, "lagOutputList");
    lagChart = NewChartView(splitter, QStringLiteral("lagChart"), QStringLiteral("Target"), QStringLiteral("Output"));
    SetPlotGround(*lagChart->chart());
    splitter->addWidget(lagOutputList);
    splitter->addWidget(lagChart);
    splitter->setStretchFactor(1, 1);
    // Again 129 + 561 = 690, the dialog's starting width.
    splitter->setSizes({129, 561});
    fitLabel = new QLabel(tab);
    fitLabel->setObjectName(QStringLiteral("fitLabel"));
    fitLabel->setToolTip(QStringLiteral("R, the correlation of outputs and targets: 1 is a perfect fit"));
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter, 1);
    layout->addWidget(fitLabel);
    // Lags show one output at a time, chosen by selection rather than by check marks.
    connectList(lagOutputList, false);
    return tab;
}

QWidget* TGraphsWindow::createGraphsTab()
{
    auto* tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("graphsTab"));
    auto* splitter = newSplitter(Qt::Horizontal, tab);
    // Inputs above outputs, in a splitter of their own inside the horizontal one.
    auto* lists = newSplitter(Qt::Vertical, splitter);
    inputList = newList(lists, "inputList");
    outputList = newList(lists, "outputList");
    lists->addWidget(inputList);
    lists->addWidget(outputList);
    lists->setSizes({169, 200});
    graphChart = NewChartView(splitter, QStringLiteral("graphChart"), QStringLiteral("Input"),
                          QStringLiteral("Output and target"));
    graphChart->chart()->legend()->setAlignment(Qt::AlignRight);
    SetPlotGround(*graphChart->chart());
    splitter->addWidget(lists);
    splitter->addWidget(graphChart);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({129, 561});
    averagedCheck = new QCheckBox(QStringLiteral("averaged over the data"), tab);
    averagedCheck->setObjectName(QStringLiteral("averagedCheck"));
    averagedCheck->setToolTip(QStringLiteral(
        "The mean output over the loaded patterns as the selected input's column takes each value across its range,\n"
        "the other inputs as each pattern has them (partial dependence). Unchecked: the network's response itself."));
    // Toggling averaging replots at once, without waiting for a list change.
    connect(averagedCheck, &QCheckBox::toggled, this, [this] { UpdateGraphs(); });
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter, 1);
    layout->addWidget(averagedCheck);
    // The input list picks the one input on the horizontal axis; the output list checks which
    // outputs are drawn.
    connectList(inputList, false);
    connectList(outputList, true);
    return tab;
}

// Checkable lists replot on itemChanged, which fires for check marks and also for text changes, so
// code that renames rows must block signals.
void TGraphsWindow::connectList(QListWidget* list, bool checks)
{
    if (checks) {
        connect(list, &QListWidget::itemChanged, this, [this] { UpdateGraphs(); });
        return;
    }
    // A click redraws even on the item already selected; a move by the
    // keyboard redraws too, while a mouse press's change of row waits for
    // its click.
    connect(list, &QListWidget::itemClicked, this, [this] { UpdateGraphs(); });
    // During a mouse press the row change is ignored, as itemClicked follows on release; a click
    // then redraws once rather than twice.
    connect(list, &QListWidget::currentRowChanged, this, [this] {
        if (QApplication::mouseButtons() == Qt::NoButton)
            UpdateGraphs();
    });
}

void TGraphsWindow::SetNetwork(TNeuroNet* net)
{
    Net = net;
    // The blockers keep UpdateGraphs from firing on half-built lists; each releases its list when
    // SetNetwork returns.
    const QSignalBlocker blockers[] = {QSignalBlocker(inputList), QSignalBlocker(outputList), QSignalBlocker(errorOutputList),
                                       QSignalBlocker(lagOutputList)};
    for (QListWidget* list : {inputList, outputList, errorOutputList, lagOutputList})
        list->clear();
    // All series go, and are rebuilt below in the order apply and describeResponseChart rely on.
    for (QChartView* view : {graphChart, errorChart, lagChart})
        view->chart()->removeAllSeries();
    // Called before the null check, so the importance page also lets go of a network that has been
    // removed.
    studyImportance();
    if (!Net)
        return;

    for (int i = 1; i <= Net->InputCount(); ++i)
        addItem(*inputList, QStringLiteral(" Input %1").arg(i), false);
    inputList->setCurrentRow(0);
    QChart& fchart = *graphChart->chart();
    QChart& echart = *errorChart->chart();
    // For output k the graph chart gets a response line then a target point series, at indices
    // 2(k-1) and 2(k-1)+1; the error chart gets one line at index k-1.
    for (int k = 1; k <= Net->OutputCount(); ++k) {
        const QString name = outputName(k);
        addItem(*outputList, name, true);
        auto* line = new QLineSeries;
        line->setName(name);
        AddToAxes(fchart, line);
        newPointSeries(fchart, name);
        addItem(*errorOutputList, name, true);
        auto* errors = new QLineSeries;
        errors->setName(name);
        AddToAxes(echart, errors);
        addItem(*lagOutputList, name, false);
    }
    lagOutputList->setCurrentRow(0);
    // Lag chart series: 0 an unnamed line, 1 the unnamed points, 2 validation points, 3 test
    // points; apply hides series 0's legend entry.
    AddToAxes(*lagChart->chart(), new QLineSeries);
    newPointSeries(*lagChart->chart(), QString(), QColor(32, 64, 192));
    newPointSeries(*lagChart->chart(), QStringLiteral("Validation"), QColor(0, 128, 0));
    newPointSeries(*lagChart->chart(), QStringLiteral("Test"), QColor(192, 0, 0));
    fitLabel->clear();

    // A legend only with more than one output: two graph series or one error series means a single
    // output.
    fchart.legend()->setVisible(fchart.series().size() > 2);
    echart.legend()->setVisible(echart.series().size() > 1);
    // One empty bounds entry per series, so apply can store a fill's bounds at its series index.
    for (PlotChart chart : {PlotChart::Graphs, PlotChart::Errors, PlotChart::Lags})
        seriesBounds_[int(chart)].assign(chartOf(chart).series().size(), PlotBounds{});
}

bool TGraphsWindow::LoadData(const QString& fileName, bool fromEditor)
{
    const bool loaded = loadData(fileName, fromEditor);
    // Run after every load, whether it succeeds or not, since loadData clears Data first.
    studyImportance();
    return loaded;
}

void TGraphsWindow::studyImportance()
{
    importanceView->SetStudy(Net, HasData() ? &Data : nullptr, inputNames_);
    if (tabs->currentWidget() == importanceView)
        importanceView->ComputeIfQuick();
}

bool TGraphsWindow::loadData(const QString& fileName, bool fromEditor)
{
    // Cleared first, so any failure below leaves no old data behind, and the stale fingerprint
    // goes with it.
    Data = TDatasetRows{};
    DataLoaded = false;
    dataPrint_.clear();
    inputNames_.clear();
    if (!Net)
        return false;
    if (fromEditor) {
        if (!Editor)
            return false;
        const TMatrix& inputs = Editor->InputMatrix();
        const TMatrix& outputs = Editor->OutputMatrix();
        // The editor's columns must match the network's exactly, or nothing is loaded.
        if (outputs.Cols() != Net->OutputCount() || inputs.Cols() != Net->InputCount())
            return false;
        Data = RowsFromMatrices(inputs, outputs);
    } else {
        // A missing file fails quietly; only a file that cannot be read brings up an error.
        if (!QFileInfo::exists(fileName))
            return false;
        std::string error;
        if (!ReadDatasetRows(fileName.toStdString(), Data, error)) {
            prompts().error(QString::fromStdString(error));
            return false;
        }
    }
    // A single non-finite value rejects the whole dataset.
    if (const std::string message = NonFiniteValueMessage(Data); !message.empty()) {
        Data = TDatasetRows{};
        prompts().error(QString::fromStdString(message));
        return false;
    }
    DataLoaded = true;
    // Only the editor supplies titles; a file's data are named from the network alone.
    nameColumns(fromEditor ? Editor->ColumnTitles() : std::vector<std::string>{});
    return true;
}

// Columns that came with names (a text's header, through the editor) show
// them after their numbers, inputs the network makes of raw columns the
// names it gives them (colour=red), and a classifier's outputs their
// classes' names; others their numbers alone.
void TGraphsWindow::nameColumns(const std::vector<std::string>& titles)
{
    // Titles count only when there is exactly one for each input and output: with 3 inputs and 2
    // outputs, 5 titles give inputs titles[0..2] and outputs titles[3..4].
    const int inputs = Net->InputCount();
    const bool named = titles.size() == std::size_t(inputs + Net->OutputCount());
    if (named)
        inputNames_.assign(titles.begin(), titles.begin() + inputs);
    const bool classes = Net->ClassNames.size() == std::size_t(Net->OutputCount());
    const std::vector<std::string> encoded = named ? std::vector<std::string>{} : EncodedInputNames(Net->InputEncoding);
    const bool encodedNames = encoded.size() == std::size_t(inputs);
    const auto title = [&](int column) {
        std::string name = named                                 ? titles[std::size_t(column)]
                           : encodedNames && column < inputs ? encoded[std::size_t(column)]
                                                                 : std::string();
        // A class name is used for an output only when no title gave it one, and only when the
        // network has one name per output.
        if (name.empty() && classes && column >= inputs)
            name = Net->ClassNames[std::size_t(column - inputs)];
        // The leading blank sets the name off from the number: " Input 2" + " width".
        return name.empty() ? QString() : QStringLiteral(" ") + QString::fromStdString(name);
    };
    // setText fires itemChanged on the checkable lists, which would replot once for every row
    // renamed.
    const QSignalBlocker blockers[] = {QSignalBlocker(inputList), QSignalBlocker(outputList),
                                       QSignalBlocker(errorOutputList), QSignalBlocker(lagOutputList)};
    for (int i = 0; i < inputList->count(); ++i)
        inputList->item(i)->setText(QStringLiteral(" Input %1").arg(i + 1) + title(i));
    for (QListWidget* list : {outputList, errorOutputList, lagOutputList})
        for (int k = 0; k < list->count(); ++k)
            list->item(k)->setText(outputName(k + 1) + title(inputs + k));
}

bool TGraphsWindow::HasData() const
{
    // The counts are checked again because SetNetwork can bring a network of another shape without
    // clearing the loaded data.
    return DataLoaded && Net && Net->InputCount() == Data.Header.InputCount
        && Net->OutputCount() == Data.Header.OutputCount;
}

PlotRequest TGraphsWindow::request() const
{
    PlotRequest request;
    // Rows count from 0 and inputs and outputs from 1; with no current row, -1 becomes 0.
    request.Input = inputList->currentRow() + 1;
    request.GraphOutputs = checkMarks(*outputList);
    request.ErrorOutputs = checkMarks(*errorOutputList);
    request.LagOutput = lagOutputList->currentRow() + 1;
    // The parts are cut from this dataset's pattern count with the run's percents and seed.
    request.Parts = PatternParts(Data.PatternCount(), validationPercent_, testPercent_, splitSeed_);
    request.Averaged = averagedCheck->isChecked();
    return request;
}

namespace {

// Tells the run's own data from data loaded since: their shape and a hash of
// every value.
std::string fingerprintOf(const TDatasetRows& rows)
{
    // The hash covers the doubles' raw bytes, so values equal as numbers but stored differently,
    // such as 0.0 and -0.0, count as different data.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(rows.Values.data()),
                                              rows.Values.size() * sizeof(double));
    // The shape leads the hash, as in "3 2 100 " followed by the hex digest.
    return std::to_string(rows.Header.InputCount) + " " + std::to_string(rows.Header.OutputCount) + " "
           + std::to_string(rows.PatternCount()) + " " + Sha256Hex(bytes);
}

}  // namespace

void TGraphsWindow::SetRunData(const TDatasetRows& runData, TDatasetRows validationFile, TDatasetRows testFile)
{
    runDataPrint_ = fingerprintOf(runData);
    classesView->SetPartFiles(std::move(validationFile), std::move(testFile));
}

// Before any run there are no parts, and every dataset is as good as another.
bool TGraphsWindow::isRunData()
{
    // Before any run there are no parts to protect, so any data count as the run's.
    if (runDataPrint_.empty())
        return true;
    // Worked out at most once per load: loadData empties it whenever Data is replaced.
    if (dataPrint_.empty())
        dataPrint_ = fingerprintOf(Data);
    return dataPrint_ == runDataPrint_;
}

void TGraphsWindow::SetSplit(double validationPercent, double testPercent, std::uint32_t seed)
{
    validationPercent_ = validationPercent;
    testPercent_ = testPercent;
    splitSeed_ = seed;
    // The classes page keeps its own copy, since it picks its parts itself.
    classesView->SetSplit(validationPercent, testPercent, seed);
}

void TGraphsWindow::Plot()
{
    // Without matching data Plot does nothing, and reports nothing either.
    if (!HasData())
        return;
    const PlotRequest plotted = request();
    TWorkspace workspace(*Net);
    // Averaging evaluates every pattern at every point of the curve.
    const BusyPointer busy(plotted.Averaged);
    PlotResult result = ComputePlot(*Net, Data, plotted, workspace);
    // The network shows the last pattern plotted, as the other commands that
    // evaluate it show theirs.
    if (result.Evaluated)
        ShowEvaluation(*Net, workspace);
    // parted is true only when the stored percents left validation or test patterns.
    apply(result, !plotted.Parts.empty());
    // More than one output is required; a single output is never treated as classes.
    const bool classifies = Net->Classifies() && Data.Header.OutputCount == Net->OutputCount() && Net->OutputCount() > 1;
    tabs->setTabVisible(tabs->indexOf(classesView), classifies);
    if (classifies)
        classesView->Show(*Net, Data, Net->ClassNames, isRunData());
    // The error is rethrown only after the charts and the classes page show what was computed
    // before it.
    if (result.Error)
        std::rethrow_exception(result.Error);
}

QChart& TGraphsWindow::chartOf(PlotChart chart) const
{
    switch (chart) {
    case PlotChart::Errors: return *errorChart->chart();
    case PlotChart::Lags: return *lagChart->chart();
    // Graphs, and any other value, map to the response chart.
    default: return *graphChart->chart();
    }
}

void TGraphsWindow::apply(const PlotResult& result, bool parted)
{
    std::array<bool, 3> touched{};
    for (const SeriesFill& fill : result.Fills) {
        QChart& chart = chartOf(fill.Chart);
        // value() gives null for an index past the chart's series, and so does the cast for a
        // series that is not XY; such fills are skipped.
        auto* series = qobject_cast<QXYSeries*>(chart.series().value(fill.Series));
        if (!series)
            continue;
        series->replace(ToChartPoints(fill.Points));
        series->setVisible(fill.Visible);
        if (fill.Title) {
            series->setName(QString::fromStdString(*fill.Title));
            keepBlanksInLegend(chart, series);
        }
        PlotBounds bounds;
        bounds.Include(fill.Points);
        // Stored per series, so the axes below can also count visible series this result did not
        // refill.
        seriesBounds_[int(fill.Chart)][fill.Series] = bounds;
        touched[int(fill.Chart)] = true;
    }
    if (result.MeanText)
        meanEdit->setText(QString::fromStdString(*result.MeanText));
    if (result.RMSText)
        deviationEdit->setText(QString::fromStdString(*result.RMSText));
    if (result.FitText) {
        fitLabel->setText(QString::fromStdString(*result.FitText));
        // The legend shows only when there are parts; series 0's entry is hidden, as the line has
        // no name.
        lagChart->chart()->legend()->setVisible(parted);
        if (parted)
            lagChart->chart()->legend()->markers(lagChart->chart()->series().value(0)).value(0)->setVisible(false);
    }

    // Only charts that received a fill are rescaled, to the union of their visible series' stored
    // bounds.
    for (PlotChart c : {PlotChart::Graphs, PlotChart::Errors, PlotChart::Lags}) {
        if (!touched[int(c)])
            continue;
        QChart& chart = chartOf(c);
        PlotBounds shown;
        for (int s = 0; s < chart.series().size(); ++s)
            if (chart.series()[s]->isVisible())
                shown.Include(seriesBounds_[int(c)][s]);
        FitAxes(chart, shown);
    }
    if (!result.Fills.empty())
        describeResponseChart(result);
}

// The axes say what the lines are: an averaged category column is drawn at
// its categories' numbers, one tick and one marked point each, and the
// targets are named only where they are drawn.
void TGraphsWindow::describeResponseChart(const PlotResult& result)
{
    QChart& chart = *graphChart->chart();
    const bool averaged = averagedCheck->isChecked();
    // Targets are named when the raw response is drawn, or when any visible odd-indexed graph
    // series, a target series in SetNetwork's order, was filled.
    bool targets = !averaged;
    for (const SeriesFill& fill : result.Fills)
        targets = targets || (fill.Chart == PlotChart::Graphs && fill.Series % 2 == 1 && fill.Visible);
    const QString output = averaged ? QStringLiteral("Mean output") : QStringLiteral("Output");
    chart.axes(Qt::Vertical).value(0)->setTitleText(targets ? output + QStringLiteral(" and target") : output);
    const bool categories = result.InputTitle.has_value();
    // Even indices are the response lines; they mark their points only when the input is a
    // category column.
    for (int s = 0; s < chart.series().size(); s += 2)
        if (auto* line = qobject_cast<QXYSeries*>(chart.series()[s]))
            line->setPointsVisible(categories);
    auto* x = qobject_cast<QValueAxis*>(chart.axes(Qt::Horizontal).value(0));
    if (x && categories) {
        // With categories, ticks fall on 0, 1, 2 and so on, one per category number.
        x->setTickAnchor(0);
        x->setTickInterval(1);
    }
    if (x && inputList->currentItem())
        x->setTitleText(categories ? QString::fromStdString(*result.InputTitle) : inputList->currentItem()->text().trimmed());
}

void TGraphsWindow::UpdateGraphs()
{
    RunReporting([this] { Plot(); });
}

void TGraphsWindow::onLoad()
{
    // The folder is remembered even if the file then fails to load.
    QString fileName = prompts().openFileName(QStringLiteral("Data Files (*.nld);;All Files (*)"), LastFolder());
    if (!fileName.isEmpty())
        RememberFolder(fileName);
    if (!fileName.isEmpty() && LoadData(fileName, false))
        Plot();
}

void TGraphsWindow::onEditorData()
{
    // An empty file name with fromEditor set takes the data from the editor instead.
    if (LoadData(QString(), true))
        Plot();
}

void TGraphsWindow::onCopy()
{
    QWidget* tab = tabs->currentWidget();
    // The chart copied follows the current tab; any tab other than errors, lags or importance
    // copies the response chart.
    QChartView* view = tab == errorsTab        ? errorChart
                       : tab == lagsTab        ? lagChart
                       : tab == importanceView ? importanceView->importanceChart
                                               : graphChart;
    CopyChartToClipboard(*view);
}
