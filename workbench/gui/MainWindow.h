#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "data/Matrix.h"
#include "engine/Network.h"
#include "files/DatasetFile.h"
#include "training/RunRecord.h"
#include "platform/gui/Prompts.h"

class NetworkDiagram;
class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QSettings;
class QStatusBar;
class QToolBar;
class QToolButton;
class TAboutBox;
class TManualWindow;
class QUndoStack;
class TDataEditor;
class TProgressWindow;
class TGraphsWindow;
class TAddLayerDialog;
class TInputVectorDialog;
class TLayerDialog;
class TOutputsDialog;
class TTrainingSetupDialog;
class TProfilerDialog;
class TOutputChartsDialog;

// FileName while the network has not been saved or opened.
inline const QString kUntitledFileName = QStringLiteral("Untitled");

// The main window: owns the current network, shows it as a diagram and offers
// every command through the menu bar and the toolbar.
class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainWindow(QWidget* parent = nullptr);
    ~TMainWindow() override;

    std::unique_ptr<TNeuroNet> Net;
    QString FileName;
    bool Training = false;
    std::optional<TAlgorithm> TrainAlgorithm;  // of the last run
    // The error matrix of a training run (outputs x patterns) and the run's
    // dataset, held only while the run lasts.
    TMatrix TrainErrors;
    TDatasetRows TrainData;
    // What decided the last run and what came of it, for "Save run record ...".
    TRunRecord LastRunRecord;

    // Menu "&File".
    QAction* newAction;
    QAction* openAction;
    QAction* saveAction;
    QAction* saveAsAction;
    QAction* exportCAction;
    QAction* exportOnnxAction;
    QAction* openSweepSummaryAction;
    // "Save report ...": the last run as the HTML report corvalith-cli report
    // writes; disabled, its tip saying why, until a run has ended.
    QAction* saveReportAction;
    QAction* exitAction;
    // Menu "&Edit" with its "&View" submenu.
    QAction* addLayerAction;
    // "&Undo ..." (Ctrl+Z) and "&Redo ..." (Ctrl+Shift+Z) name the change they
    // take back or make again: every command that changed the network,
    // training runs included, until a network is made new or opened.
    QAction* undoAction;
    QAction* redoAction;
    QUndoStack* undoStack;
    QAction* layerParametersAction;
    QAction* inputVectorAction;
    // Checked: ranges set from data scale the inputs by mean and deviation.
    QAction* standardizedInputsAction;
    QMenu* viewMenu;
    QAction* toolBarAction;
    QAction* statusBarAction;
    QAction* numberLabelsAction;
    QAction* compactAction;
    QAction* trainingDataAction;
    // Menu "&Run".
    QAction* evaluateAction;
    QAction* graphsAction;
    QAction* profilerAction;
    QAction* outputChartsAction;
    QAction* trainingAction;
    // Menu "&Help".
    QAction* manualAction;  // "Manual", F1: the README in a window of its own
    QAction* aboutAction;

    QToolBar* mainToolBar;
    QToolButton* newButton;
    QToolButton* addLayerButton;
    QToolButton* openButton;
    QToolButton* saveButton;
    QToolButton* reloadButton;
    QToolButton* evaluateButton;
    QToolButton* randomizeButton;
    // The button's menu: the draw from each layer's own range, or from ranges
    // scaled to the layers' fans, which the layers then keep.
    QAction* randomizeAction;
    QAction* randomizeScaledAction;
    QToolButton* trainingButton;
    QToolButton* graphsButton;

    QStatusBar* mainStatusBar;
    QLabel* iterationPanel;  // 128 pixels: iteration count of a training run
    QLabel* errorPanel;  // 192 pixels: the run's error
    QLabel* sparePanel;  // 50 pixels: never written

    QScrollArea* diagramScroll;
    NetworkDiagram* diagram;

    // The dialogs, created after the window in the program's start-up order.
    TAddLayerDialog* addLayerDialog;
    TInputVectorDialog* inputVectorDialog;
    TLayerDialog* layerDialog;
    TOutputsDialog* outputsDialog;
    TTrainingSetupDialog* trainingSetupDialog;
    TProgressWindow* progressWindow;
    TAboutBox* aboutBox;
    TManualWindow* manualWindow = nullptr;  // made at its first showing
    TGraphsWindow* graphsWindow;
    TProfilerDialog* profilerDialog;
    TOutputChartsDialog* outputChartsDialog;
    TDataEditor* dataEditor;

    // Command handlers. Each runs inside the error wrapper when reached from
    // a menu item, a toolbar button or the diagram.
    void onNew();
    void onOpen();
    void onSave();
    void onSaveAs();
    void onExportC();
    void onExportOnnx();
    void onOpenSweepSummary();
    void onExit();
    void onAddLayer();
    void onUndo();
    void onRedo();
    void onSaveRunRecord();
    void onSaveReport();
    void onLayerParameters();
    void onInputVector();
    void onToggleToolBar();
    void onToggleStatusBar();
    void onToggleNumberLabels();
    void onToggleCompact();
    void onTrainingData();
    void onEvaluate();
    void onGraphs();
    void onProfiler();
    void onOutputCharts();
    void onTraining();
    void onManual();
    void onAbout();
    void onReload();
    void onRandomize();
    void onRandomizeScaled();
    void onToggleStandardizedInputs();
    void onDiagramClick();

    // The files named on the program's command line, in order: networks
    // replace the network, datasets go to the training data editor, which is
    // shown at the end when one did. A file that cannot be opened gets the
    // usual message and the rest still open.
    void OpenFiles(const QStringList& fileNames);

    // Where the setup dialog's settings are kept between runs of the program:
    // loaded now, saved at every Start. Without it (as in tests) every start
    // of the window shows the program's defaults.
    void UseSettings(QSettings* settings);

    // The network differs from what was last opened or saved (or made new).
    bool NetworkChanged() const;

    void EditLayer(int L);
    void EditInputVector();
    void ShowOutputs();

    // Reads the network file name; on success it replaces Net and becomes
    // FileName. A rejected file is reported and changes nothing.
    void ReadNetFile(const QString& name);
    // Writes Net to name; a failure is reported. True when written.
    bool WriteNetFile(const QString& name);

    // A click on the diagram while a training run is in progress.
    void requestTrainingStop();

    // One run from the confirmed setup dialog to the end of its last epoch.
    void RunTraining();
    // What every training command ends with, after a run, a cancel or an error.
    void CleanUpAfterTraining();

    // Hands the current network and view options to the diagram and redraws it.
    void RedrawDiagram();

    // Runs a command; a conversion, floating point or assertion error (or any
    // other exception) ends it with the error box instead of reaching Qt.
    template <class Command>
    void runCommand(Command&& command);

protected:
    QMenu* createPopupMenu() override;
    // During a training run closing waits for the end of the current epoch.
    void closeEvent(QCloseEvent* event) override;

private:
    void createMenus();
    void createFileMenu();
    void createEditMenu();
    void createUndoActions(QMenu* edit);
    void createRunMenu();
    void createHelpMenu();
    void createToolBar();
    void createStatusBar();
    void createDiagram();
    QAction* addCommand(QMenu* menu, const char* objectName, const QString& caption,
                        void (TMainWindow::*handler)());
    QToolButton* addToolButton(const char* objectName, const QString& caption,
                               const QString& hint, int icon, void (TMainWindow::*handler)());
    void connectCommand(QAction* action, void (TMainWindow::*handler)());
    void setCaption(const QString& fileName);
    bool saveAs();
    void open();
    // The end of a run that an error stopped; call it only from a catch block.
    void endTrainingAfterError();
    // During a run Network training is off, and its tip and status text say why.
    void showTrainingGoing(bool going);
    // What the progress window shows at a run's end.
    struct TRunEnd {
        int iterations = 0;
        double epochMaxError = 0;
        QString outcome;
    };
    bool loadTrainingData(TDatasetRows& validationFile, TDatasetRows& testFile);
    TRunEnd runLoadedTraining(TRunRecord started, const TTrainingSettings& settings, TDatasetRows validationFile,
                              TDatasetRows testFile);
    // True when the network may be set aside: it is as last opened or saved,
    // or the person saved it or chose not to.
    bool maySetNetworkAside();
    void noteNetworkSaved();
    // Runs a command; when it changed the network, the change goes on the
    // undo stack under name. A command that replaced the network (New, Open)
    // empties the stack instead.
    void recordChange(const QString& name, const std::function<void()>& command);
    void swapNetwork(std::unique_ptr<TNeuroNet>& other);
    // The encoding of the raw columns the editor holds, given to the network
    // when it takes as many inputs and has none (at the import or a run's
    // start); over its own only when the person took the import's columns
    // as new ones (replacing).
    void takeEditorEncoding(bool replacing);
    static QString changeName(void (TMainWindow::*handler)());
    // Keeps what a report of the run that just ended needs besides its record.
    void keepRunForReport();
    void offerReport(bool ready);

    // The last run's data, gaps filled, with their input columns' names and
    // where they came from: what a report measures the run's network on.
    struct TReportData {
        TDatasetRows Rows;
        std::vector<std::string> InputNames;
        std::string Source;
    };
    TReportData lastRunData_;

    bool closeAfterTraining_ = false;
    QSettings* settings_ = nullptr;  // not owned
    bool networkReplaced_ = false;  // set by New and Open, read by recordChange
    // The threads over which the window's network evaluates its wide layers,
    // handed to every network the window makes or opens.
    std::shared_ptr<TThreadPool> threadPool_ = MakeThreadPool(0);
    std::vector<std::uint8_t> savedBytes_;  // the network's file bytes when last opened, saved or made new
};

template <class Command>
void TMainWindow::runCommand(Command&& command)
{
    RunReporting(std::forward<Command>(command));
}
