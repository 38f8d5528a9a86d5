/*
 * Builds the main window's menus, toolbar, scrolling diagram and status bar around the one network
 * it owns, and connects every command to its handler. Each command passes through runCommand, so
 * an exception ends it with the error box. Commands that changeName lists also pass through
 * recordChange, which clones the network first and afterwards compares it with the result. When
 * they differ, the old copy goes on the undo stack as a TNetworkChange that swaps network contents
 * back and forth. While Training is set, most handlers return at once, and a click on the diagram
 * asks the run to stop instead.
 */
#include "workbench/gui/MainWindow.h"

#include <exception>

#include <QAction>
#include <QUndoStack>

#include <utility>
#include <QPushButton>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "analysis/gui/OutputChartsDialog.h"
#include "analysis/gui/ProfilerDialog.h"
#include "analysis/gui/GraphsWindow.h"
#include "workbench/gui/ManualWindow.h"
#include "workbench/gui/NetworkChange.h"
#include "engine/NetworkShape.h"
#include "files/NetFile.h"
#include "data/gui/DataEditor.h"
#include "platform/gui/Prompts.h"
#include "platform/gui/ScreenPlacement.h"
#include "training/gui/ProgressWindow.h"
#include "training/TrainingRun.h"
#include "training/gui/TrainingSetupDialog.h"
#include "workbench/gui/AboutBox.h"
#include "workbench/gui/AddLayerDialog.h"
#include "workbench/gui/InputVectorDialog.h"
#include "workbench/gui/LayerDialog.h"
#include "workbench/gui/NetworkDiagram.h"
#include "workbench/gui/OutputsDialog.h"
#include "widgets/ToolbarIcons.h"

namespace {

// Margin in pixels left of and above the diagram; both createDiagram's move and
// ScrollContents::fit use it, so they stay in step.
constexpr int kPaintBoxOffset = 8;

// Keeps the scrolled area as large as the paint surface plus its offset, so
// the scroll bars follow every change of the diagram's size.
class ScrollContents : public QWidget {
public:
    // The widget is sized only by fit, once follow has named the surface.
    ScrollContents(QWidget* parent) : QWidget(parent) {}
    // Call once, with the diagram already placed; the first fit sizes the contents at once, and
    // later resizes arrive through the event filter.
    void follow(QWidget* surface)
    {
        surface_ = surface;
        surface->installEventFilter(this);
        fit();
    }

protected:
    // Returning false lets the resize still reach the diagram itself; events from any other object
    // are ignored.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == surface_ && event->type() == QEvent::Resize)
            fit();
        return false;
    }

private:
    void fit()
    {
        // A diagram of 400 by 300 gives contents of 408 by 308, so the margin appears only on the
        // left and top, where the diagram was moved to.
        resize(kPaintBoxOffset + surface_->width(), kPaintBoxOffset + surface_->height());
    }

    QWidget* surface_ = nullptr;
};

}  // namespace

// The order matters: the menus create the actions that RedrawDiagram reads, so they must exist
// before its call at the end, and the dialogs come after the window is laid out.
TMainWindow::TMainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral(" Corvalith"));
    setWindowIcon(ProgramIcon());

    // The network gets the window's thread pool; later networks made or opened are handed the same
    // pool.
    Net = std::make_unique<TNeuroNet>(1);
    Net->SetThreadPool(threadPool_);
    FileName = kUntitledFileName;

    createMenus();
    createToolBar();
    createDiagram();
    createStatusBar();

    // Fixed starting size, then centred on the screen.
    resize(914, 601);
    CentreOnScreen(this);

    addLayerDialog = new TAddLayerDialog(this);
    inputVectorDialog = new TInputVectorDialog(this);
    layerDialog = new TLayerDialog(this);
    outputsDialog = new TOutputsDialog(this);
    trainingSetupDialog = new TTrainingSetupDialog(this);
    progressWindow = new TProgressWindow(this);
    // Saving the run record goes through the error wrapper but not through recordChange, since it
    // leaves the network as it is.
    connect(progressWindow->saveRecordButton, &QPushButton::clicked, this, [this] { runCommand([this] { onSaveRunRecord(); }); });
    aboutBox = new TAboutBox(this);
    graphsWindow = new TGraphsWindow(this);
    profilerDialog = new TProfilerDialog(this);
    outputChartsDialog = new TOutputChartsDialog(this);
    dataEditor = new TDataEditor(this);
    // The setup dialog and the graphs window share the one data editor, so data edited there is
    // what they use.
    trainingSetupDialog->SetEditor(dataEditor);
    graphsWindow->Editor = dataEditor;
    // A callback rather than a copy: the editor always reads the current network's encoding, even
    // after Open or an undo has changed it.
    dataEditor->NetworkEncoding = [this] { return Net->InputEncoding; };
    // An import is undoable as "Import text": recordChange clones the network before
    // takeEditorEncoding and pushes a step only if the encoding changed it.
    connect(dataEditor, &TDataEditor::inputEncodingImported, this, [this](bool newColumns) {
        recordChange(QStringLiteral("Import text"),
                     [this, newColumns] { runCommand([this, newColumns] { takeEditorEncoding(newColumns); }); });
    });

    // Takes the fresh untitled network as the one last saved, before the first drawing.
    noteNetworkSaved();
    RedrawDiagram();
}

// Members go before the base class deletes the child widgets, so the network
// is freed first; the diagram only borrows it and never reaches it on the way out.
TMainWindow::~TMainWindow() = default;

// Creates the menu item, names it so it can be found by object name, and routes its trigger
// through connectCommand.
QAction* TMainWindow::addCommand(QMenu* menu, const char* objectName, const QString& caption,
                            void (TMainWindow::*handler)())
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(objectName));
    connectCommand(action, handler);
    return action;
}

// The undo name is looked up once, when connecting; the same handler reached from the menu and the
// toolbar gets the same name.
void TMainWindow::connectCommand(QAction* action, void (TMainWindow::*handler)())
{
    const QString name = changeName(handler);
    connect(action, &QAction::triggered, this, [this, name, handler] {
        const auto command = [this, handler] { runCommand([this, handler] { (this->*handler)(); }); };
        // Unlisted commands run straight through the error wrapper, with no clone of the network
        // taken.
        if (name.isEmpty())
            command();
        else
            recordChange(name, command);
    });
}

// The commands that may change the network, by the name the undo menu gives
// their change, whether started from the menu or the toolbar; the others
// run without a look at the network.
QString TMainWindow::changeName(void (TMainWindow::*handler)())
{
    // Pairs a handler with its undo caption; handlers are compared as pointers to members.
    struct Named {
        void (TMainWindow::*handler)();
        const char* name;
    };
    // Two handlers may share a caption, as both Open commands and both Randomize commands do. A
    // new command that changes the network needs an entry here, or its change cannot be undone.
    static const Named named[] = {
        {&TMainWindow::onNew, "New"},
        {&TMainWindow::onOpen, "Open"},
        {&TMainWindow::onOpenSweepSummary, "Open"},
        {&TMainWindow::onReload, "Reload"},
        {&TMainWindow::onAddLayer, "Add layer"},
        {&TMainWindow::onLayerParameters, "Layer parameters"},
        {&TMainWindow::onInputVector, "Input vector"},
        {&TMainWindow::onRandomize, "Randomize"},
        {&TMainWindow::onRandomizeScaled, "Randomize"},
        {&TMainWindow::onToggleStandardizedInputs, "Input scaling"},
        {&TMainWindow::onTraining, "Network training"},
    };
    // Linear search; an unlisted handler yields an empty name, which connectCommand takes as "not
    // a change".
    for (const Named& n : named)
        if (n.handler == handler)
            return QString::fromLatin1(n.name);
    return {};
}

namespace {

// Equal only when learning rate, momentum and the whole file encoding all match; the cheap
// comparisons come first, so the two encodings are built only when both rates agree.
bool sameNetwork(const TNeuroNet& a, const TNeuroNet& b)
{
    return a.LearningRate == b.LearningRate && a.Momentum == b.Momentum && EncodeNetFile(a) == EncodeNetFile(b);
}

}  // namespace

// Flow: take a snapshot, run the command, then either clear the stack (network replaced), push the
// snapshot (network differs) or drop it (no difference). During a run the command goes straight
// through, with no snapshot.
void TMainWindow::recordChange(const QString& name, const std::function<void()>& command)
{
    if (Training) {
        command();
        return;
    }
    std::unique_ptr<TNeuroNet> before;
    // The clone runs in the error wrapper. If it throws, before stays empty and the command is not
    // run at all.
    runCommand([&] { before = Net->Clone(); });
    if (!before)
        return;
    // Reset before the command, because only New and Open set it, and a stale true value would
    // wrongly clear the stack.
    networkReplaced_ = false;
    command();
    // std::exchange reads the flag and resets it in one step. Snapshots of the previous network
    // mean nothing for a new or opened one, so the whole history goes.
    if (std::exchange(networkReplaced_, false))
        undoStack->clear();
    else if (!Training && !sameNetwork(*before, *Net))
        undoStack->push(new TNetworkChange(name, std::move(before),
                                           [this](std::unique_ptr<TNeuroNet>& other) { swapNetwork(other); }));
}

// The contents change places, not the networks: the windows that borrow Net
// keep a pointer that stays good.
void TMainWindow::swapNetwork(std::unique_ptr<TNeuroNet>& other)
{
    // After the swap, other holds the state just left, so the same change can swap it back again
    // for the opposite direction.
    std::swap(*Net, *other);
    // The layer count may differ after the swap, so Layer parameters follows it here as it does
    // elsewhere.
    layerParametersAction->setEnabled(Net->LayerCount() > 0);
    RedrawDiagram();
}

void TMainWindow::takeEditorEncoding(bool replacing)
{
    const TInputEncoding& encoding = dataEditor->InputEncoding();
    // Nothing happens when the editor has no encoding, or its encoded width differs from the
    // network's input count (for example, 5 encoded columns against 4 inputs).
    if (encoding.Empty() || EncodedWidth(encoding) != Net->InputCount())
        return;
    // Without replacing, an encoding the network already has is kept.
    if (replacing || Net->InputEncoding.Empty())
        Net->InputEncoding = encoding;
}

// Reached through the error wrapper only, never through recordChange, so an undo is never itself
// pushed as a change. During a run it is ignored.
void TMainWindow::onUndo()
{
    if (!Training)
        undoStack->undo();
}

void TMainWindow::onRedo()
{
    if (!Training)
        undoStack->redo();
}

// The call order is the order of the menus on the bar.
void TMainWindow::createMenus()
{
    createFileMenu();
    createEditMenu();
    createRunMenu();
    createHelpMenu();
}

void TMainWindow::createFileMenu()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    newAction = addCommand(file, "newAction", QStringLiteral("&New"), &TMainWindow::onNew);
    newAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    openAction = addCommand(file, "openAction", QStringLiteral("&Open ..."), &TMainWindow::onOpen);
    // Open is on Ctrl+L, not Ctrl+O.
    openAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    saveAction = addCommand(file, "saveAction", QStringLiteral("&Save ... "), &TMainWindow::onSave);
    saveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveAsAction = addCommand(file, "saveAsAction", QStringLiteral("Save &as ..."), &TMainWindow::onSaveAs);
    exportCAction = addCommand(file, "exportCAction", QStringLiteral("Export as &C ..."), &TMainWindow::onExportC);
    exportOnnxAction =
        addCommand(file, "exportOnnxAction", QStringLiteral("Export as ONN&X ..."), &TMainWindow::onExportOnnx);
    openSweepSummaryAction = addCommand(file, "openSweepSummaryAction", QStringLiteral("Open s&weep summary ..."),
                                        &TMainWindow::onOpenSweepSummary);
    saveReportAction = addCommand(file, "saveReportAction", QStringLiteral("Save &report ..."), &TMainWindow::onSaveReport);
    // Lets the tip that offerReport puts on the disabled Save report item show in the menu.
    file->setToolTipsVisible(true);
    // Starts disabled, and must follow the creation of saveReportAction, which it acts on.
    offerReport(false);
    file->addSeparator();
    exitAction = addCommand(file, "exitAction", QStringLiteral("&Exit"), &TMainWindow::onExit);
    exitAction->setShortcut(QKeySequence(Qt::Key_F10));
}

void TMainWindow::createEditMenu()
{
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    createUndoActions(edit);
    edit->addSeparator();
    addLayerAction = addCommand(edit, "addLayerAction", QStringLiteral("&Add layer ..."), &TMainWindow::onAddLayer);
    addLayerAction->setShortcut(QKeySequence(Qt::Key_F5));
    edit->addSeparator();
    layerParametersAction = addCommand(edit, "layerParametersAction", QStringLiteral("&Layer parameters ..."), &TMainWindow::onLayerParameters);
    // Off until the network has a layer; swapNetwork sets it again from the layer count.
    layerParametersAction->setEnabled(false);
    inputVectorAction = addCommand(edit, "inputVectorAction", QStringLiteral("&Input vector ..."), &TMainWindow::onInputVector);
    standardizedInputsAction = addCommand(edit, "standardizedInputsAction", QStringLiteral("&Standardized inputs"),
                                          &TMainWindow::onToggleStandardizedInputs);
    standardizedInputsAction->setCheckable(true);
    standardizedInputsAction->setStatusTip(
        QStringLiteral("Training scales each input by its mean and standard deviation instead of its range"));
    // The check mark is refreshed at each opening, since Open, undo or a run can change the flag
    // without going through this action.
    connect(edit, &QMenu::aboutToShow, this, [this] { standardizedInputsAction->setChecked(Net->StandardizedInputs); });
    edit->addSeparator();
    viewMenu = edit->addMenu(QStringLiteral("&View"));
    viewMenu->setObjectName(QStringLiteral("viewMenu"));
    toolBarAction = addCommand(viewMenu, "toolBarAction", QStringLiteral("&Toolbar"), &TMainWindow::onToggleToolBar);
    statusBarAction = addCommand(viewMenu, "statusBarAction", QStringLiteral("&Status"), &TMainWindow::onToggleStatusBar);
    numberLabelsAction = addCommand(viewMenu, "numberLabelsAction", QStringLiteral("&Labels"), &TMainWindow::onToggleNumberLabels);
    compactAction = addCommand(viewMenu, "compactAction", QStringLiteral("&Compact"), &TMainWindow::onToggleCompact);
    // Qt toggles the check mark before the handler runs.
    for (QAction* option : {toolBarAction, statusBarAction, numberLabelsAction, compactAction}) {
        option->setCheckable(true);
        // Toolbar, status bar and labels start shown; only Compact starts unchecked.
        option->setChecked(option != compactAction);
    }
    edit->addSeparator();
    trainingDataAction = addCommand(edit, "trainingDataAction", QStringLiteral("&Training data ..."), &TMainWindow::onTrainingData);
}

// Undo and Redo over the stack of edits, their captions naming the edit.
void TMainWindow::createUndoActions(QMenu* edit)
{
    // Parented to the window, so Qt deletes it with the window.
    undoStack = new QUndoStack(this);
    // Each step keeps a whole network; a few dozen are plenty to go back with.
    undoStack->setUndoLimit(30);
    undoAction = edit->addAction(QStringLiteral("&Undo"));
    undoAction->setObjectName(QStringLiteral("undoAction"));
    undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redoAction = edit->addAction(QStringLiteral("&Redo"));
    redoAction->setObjectName(QStringLiteral("redoAction"));
    redoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    // Both start disabled; the stack's canUndoChanged and canRedoChanged signals enable them from
    // then on.
    for (QAction* action : {undoAction, redoAction})
        action->setEnabled(false);
    // Undo and Redo use runCommand directly, not connectCommand, so they are never recorded as
    // changes of their own.
    connect(undoAction, &QAction::triggered, this, [this] { runCommand([this] { onUndo(); }); });
    connect(redoAction, &QAction::triggered, this, [this] { runCommand([this] { onRedo(); }); });
    connect(undoStack, &QUndoStack::canUndoChanged, undoAction, &QAction::setEnabled);
    connect(undoStack, &QUndoStack::canRedoChanged, redoAction, &QAction::setEnabled);
    // The actions are the context: the stack's last signals, as the window
    // goes, find them gone and go nowhere.
    connect(undoStack, &QUndoStack::undoTextChanged, undoAction, [this](const QString& text) {
        // An undo text of "Add layer" gives the caption "&Undo Add layer"; an empty text gives the
        // bare "&Undo".
        undoAction->setText(text.isEmpty() ? QStringLiteral("&Undo") : QStringLiteral("&Undo ") + text);
    });
    connect(undoStack, &QUndoStack::redoTextChanged, redoAction, [this](const QString& text) {
        redoAction->setText(text.isEmpty() ? QStringLiteral("&Redo") : QStringLiteral("&Redo ") + text);
    });
}

void TMainWindow::createRunMenu()
{
    QMenu* run = menuBar()->addMenu(QStringLiteral("&Run"));
    run->setObjectName(QStringLiteral("RunMenu"));
    evaluateAction = addCommand(run, "evaluateAction", QStringLiteral("&Evaluate network"), &TMainWindow::onEvaluate);
    evaluateAction->setShortcut(QKeySequence(Qt::Key_F9));
    run->addSeparator();
    graphsAction = addCommand(run, "graphsAction", QStringLiteral("&Graphs ..."), &TMainWindow::onGraphs);
    profilerAction = addCommand(run, "profilerAction", QStringLiteral("&Profiler ..."), &TMainWindow::onProfiler);
    outputChartsAction = addCommand(run, "outputChartsAction", QStringLiteral("&Charts ..."), &TMainWindow::onOutputCharts);
    run->addSeparator();
    trainingAction = addCommand(run, "trainingAction", QStringLiteral("&Network training ..."), &TMainWindow::onTraining);
}

void TMainWindow::createHelpMenu()
{
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    manualAction = addCommand(help, "manualAction", QStringLiteral("&Manual"), &TMainWindow::onManual);
    manualAction->setShortcut(QKeySequence::HelpContents);
    aboutAction = addCommand(help, "aboutAction", QStringLiteral("&About ..."), &TMainWindow::onAbout);
}

// The action is named objectName plus "Action" (for example "newButtonAction") and the button gets
// the bare name. The icon number indexes ToolbarIcon, and the trigger is routed like a menu
// item's.
QToolButton* TMainWindow::addToolButton(const char* objectName, const QString& caption,
                                   const QString& hint, int icon, void (TMainWindow::*handler)())
{
    QAction* action = mainToolBar->addAction(ToolbarIcon(icon), caption);
    action->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Action"));
    action->setToolTip(hint);
    connectCommand(action, handler);
    auto* button = qobject_cast<QToolButton*>(mainToolBar->widgetForAction(action));
    button->setObjectName(QString::fromLatin1(objectName));
    return button;
}

void TMainWindow::createToolBar()
{
    mainToolBar = addToolBar(QStringLiteral("mainToolBar"));
    mainToolBar->setObjectName(QStringLiteral("mainToolBar"));
    // The toolbar is fixed in place; createPopupMenu removes the context menu, so only the Toolbar
    // view item hides it.
    mainToolBar->setMovable(false);
    mainToolBar->setFloatable(false);
    mainToolBar->setIconSize(QSize(16, 16));
    mainToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);

    newButton = addToolButton("newButton", QStringLiteral("New Net"), QStringLiteral(" Create new network "), 0, &TMainWindow::onNew);
    addLayerButton = addToolButton("addLayerButton", QStringLiteral("Add Layer"), QStringLiteral(" Add layer of neurons (F5)"), 1, &TMainWindow::onAddLayer);
    mainToolBar->addSeparator();
    openButton = addToolButton("openButton", QStringLiteral("Load Network"), QStringLiteral(" Load network from file "), 2, &TMainWindow::onOpen);
    saveButton = addToolButton("saveButton", QStringLiteral("Save Network"), QStringLiteral(" Save network to file "), 3, &TMainWindow::onSave);
    reloadButton = addToolButton("reloadButton", QStringLiteral("Reload Net"), QStringLiteral(" Reload network from file "), 4, &TMainWindow::onReload);
    mainToolBar->addSeparator();
    evaluateButton = addToolButton("evaluateButton", QStringLiteral("Calculate"), QStringLiteral(" Evaluate network (F9) "), 5, &TMainWindow::onEvaluate);
    mainToolBar->addSeparator();
    // Icon only, with no caption. A click on the button runs a plain Randomize, while its arrow
    // opens the menu of both kinds.
    randomizeButton = addToolButton("randomizeButton", QString(), QStringLiteral(" Randomize network "), 9, &TMainWindow::onRandomize);
    auto* randomizeMenu = new QMenu(randomizeButton);
    randomizeMenu->setObjectName(QStringLiteral("randomizeMenu"));
    // The menu items also go through addCommand, so both are undoable as "Randomize".
    randomizeAction = addCommand(randomizeMenu, "randomizeAction", QStringLiteral("&Randomize network"), &TMainWindow::onRandomize);
    randomizeScaledAction = addCommand(randomizeMenu, "randomizeScaledAction", QStringLiteral("Randomize &scaled to the layers"),
                                       &TMainWindow::onRandomizeScaled);
    randomizeButton->setMenu(randomizeMenu);
    randomizeButton->setPopupMode(QToolButton::MenuButtonPopup);
    trainingButton = addToolButton("trainingButton", QStringLiteral("Learning"), QStringLiteral(" Network training "), 6, &TMainWindow::onTraining);
    mainToolBar->addSeparator();
    graphsButton = addToolButton("graphsButton", QStringLiteral("Grapher"), QStringLiteral(" Plotting graphs "), 7, &TMainWindow::onGraphs);
    mainToolBar->addSeparator();
}

void TMainWindow::createStatusBar()
{
    mainStatusBar = new QStatusBar(this);
    mainStatusBar->setObjectName(QStringLiteral("mainStatusBar"));
    setStatusBar(mainStatusBar);
    // Each panel is written back through these pointers into its member; the widths below follow
    // the same order.
    QLabel** panels[] = {&iterationPanel, &errorPanel, &sparePanel};
    const int widths[] = {128, 192, 50};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(mainStatusBar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFixedWidth(widths[i]);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        mainStatusBar->addWidget(panel);
        *panels[i] = panel;
    }
}

void TMainWindow::createDiagram()
{
    diagramScroll = new QScrollArea(this);
    diagramScroll->setObjectName(QStringLiteral("diagramScroll"));
    // Not resizable, so the contents keep the size ScrollContents gives them, and the scroll bars
    // appear once the diagram is larger than the view.
    diagramScroll->setWidgetResizable(false);
    QPalette grey = diagramScroll->palette();
    grey.setColor(QPalette::Window, kDiagramBackground);
    diagramScroll->setPalette(grey);
    diagramScroll->viewport()->setPalette(grey);
    diagramScroll->viewport()->setBackgroundRole(QPalette::Window);
    diagramScroll->viewport()->setAutoFillBackground(true);

    // setWidget later moves the contents into the scroll area's viewport.
    auto* contents = new ScrollContents(diagramScroll);
    contents->setObjectName(QStringLiteral("diagramContents"));
    diagram = new NetworkDiagram(contents);
    diagram->setObjectName(QStringLiteral("diagram"));
    diagram->move(kPaintBoxOffset, kPaintBoxOffset);
    // Follows after the move, so the first fit already includes the margin.
    contents->follow(diagram);
    diagramScroll->setWidget(contents);
    // setWidget turns on the contents' own fill; the grey must show through.
    contents->setAutoFillBackground(false);
    setCentralWidget(diagramScroll);

    // Any click on the diagram is recorded as "Layer editing". During a run recordChange passes it
    // straight on, and onDiagramClick then asks the run to stop.
    connect(diagram, &NetworkDiagram::clicked, this, [this] {
        recordChange(QStringLiteral("Layer editing"), [this] { runCommand([this] { onDiagramClick(); }); });
    });
}

QMenu* TMainWindow::createPopupMenu()
{
    // The toolbar is shown and hidden through "&Toolbar" only.
    return nullptr;
}



void TMainWindow::setCaption(const QString& fileName)
{
    // The leading space is kept in both forms: "net.nn" gives " Corvalith - net.nn", and an empty
    // name gives " Corvalith".
    setWindowTitle(fileName.isEmpty() ? QStringLiteral(" Corvalith")
                                      : QStringLiteral(" Corvalith - ") + fileName);
}

void TMainWindow::RedrawDiagram()
{
    // The diagram only borrows the raw pointer; it stays good across undo, which swaps contents
    // rather than networks.
    diagram->setView(Net.get(), numberLabelsAction->isChecked(), compactAction->isChecked());
    // Also brings the Standardized inputs check mark back in line with the network.
    standardizedInputsAction->setChecked(Net->StandardizedInputs);
}

void TMainWindow::onExit()
{
    // Exit is ignored during a run.
    if (Training)
        return;
    close();
}

void TMainWindow::onToggleToolBar()
{
    // The action has already toggled its check mark.
    bool show = toolBarAction->isChecked();
    mainToolBar->setVisible(show);
    // A training run keeps the toolbar disabled to its end.
    mainToolBar->setEnabled(show && !Training);
}

void TMainWindow::onToggleStatusBar()
{
    bool show = statusBarAction->isChecked();
    mainStatusBar->setVisible(show);
    // Hidden also means disabled; unlike the toolbar, a run does not affect it.
    mainStatusBar->setEnabled(show);
}

void TMainWindow::onToggleNumberLabels()
{
    RedrawDiagram();
}

void TMainWindow::onToggleCompact()
{
    // Compact forces labels off and locks them; unchecking Compact unlocks Labels but leaves them
    // unchecked.
    if (compactAction->isChecked())
        numberLabelsAction->setChecked(false);
    numberLabelsAction->setEnabled(!compactAction->isChecked());
    RedrawDiagram();
}

void TMainWindow::onEvaluate()
{
    if (Training)
        return;
    // A failed evaluation shows itself through the colour of the output labels.
    Net->Evaluate();
    RedrawDiagram();
}

void TMainWindow::onRandomize()
{
    // Declining changes nothing, so recordChange finds the same network and pushes no step.
    if (!prompts().confirm(QStringLiteral("Are you sure you want to randomize the network?")))
        return;
    Net->Randomize();
    RedrawDiagram();
}

void TMainWindow::onRandomizeScaled()
{
    if (!prompts().confirm(QStringLiteral("Are you sure you want to randomize the network?")))
        return;
    // The ranges are scaled before the draw, so Randomize draws from the new ranges.
    ScaleWeightRanges(*Net);
    Net->Randomize();
    RedrawDiagram();
}

// The ranges follow at the next run, which sets them from its data.
void TMainWindow::onToggleStandardizedInputs()
{
    // During a run the flag stays as it is, and the next line undoes the check mark Qt has already
    // toggled.
    if (!Training)
        Net->StandardizedInputs = !Net->StandardizedInputs;
    standardizedInputsAction->setChecked(Net->StandardizedInputs);
}

void TMainWindow::onManual()
{
    // Made at the first request and kept afterwards. It is not modal and runs even during
    // training; raise and activate bring an open manual to the front.
    if (!manualWindow)
        manualWindow = new TManualWindow(this);
    manualWindow->show();
    manualWindow->raise();
    manualWindow->activateWindow();
}

void TMainWindow::onAbout()
{
    if (Training)
        return;
    prompts().runModal(*aboutBox);
}

// The windows of these commands arrive with their own features.
void TMainWindow::onTrainingData()
{
    if (Training)
        return;
    prompts().runModal(*dataEditor);
}

void TMainWindow::onGraphs()
{
    if (Training)
        return;
    // The network is handed over again at each opening, so the window sees the current one.
    graphsWindow->SetNetwork(Net.get());
    prompts().runModal(*graphsWindow);
}

void TMainWindow::onProfiler()
{
    if (Training)
        return;
    profilerDialog->Net = Net.get();
    prompts().runModal(*profilerDialog);
}

void TMainWindow::onOutputCharts()
{
    if (Training)
        return;
    // With fewer than two outputs there is only the warning, and the network is not evaluated.
    if (Net->OutputCount() < 2) {
        prompts().warning(QStringLiteral("This could be run only for multiple outputs networks"));
        return;
    }
    // A failed evaluation leaves the outputs as they were; the diagram shows them dark red.
    Net->Evaluate();
    RedrawDiagram();
    outputChartsDialog->ShowBars(Net->Outputs);
    prompts().runModal(*outputChartsDialog);
}

void TMainWindow::requestTrainingStop()
{
    // Only marks the stop as the person's request; it does not end the run itself.
    progressWindow->StopState = kStoppedByUser;
}

void TMainWindow::onDiagramClick()
{
    if (Training) {
        requestTrainingStop();
        return;
    }
    // A negative value means a miss and 0 the input box. Values 1 to LastBox-1 are layers and
    // LastBox is the outputs; with LastBox 3, boxes 1 and 2 edit layers and 3 shows the outputs.
    // Anything higher is ignored.
    int j = diagram->HitTest();
    if (j < 0)
        return;
    if (j == 0)
        EditInputVector();
    else if (j < diagram->LastBox)
        EditLayer(j);
    else if (j == diagram->LastBox)
        ShowOutputs();
}
