// The training command of the main window.

#include <optional>
#include <stdexcept>

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "data/NumberText.h"
#include "analysis/gui/GraphsWindow.h"
#include "data/gui/DataEditor.h"
#include "engine/Errors.h"
#include "engine/Extended.h"
#include "files/NetFile.h"
#include "platform/gui/QtPlatform.h"
#include "platform/gui/Prompts.h"
#include "training/gui/ProgressWindow.h"
#include "engine/NetworkShape.h"
#include "files/DatasetFile.h"
#include "files/EncodedTable.h"
#include "files/TextDataset.h"
#include "files/FileAccess.h"
#include "files/NetFile.h"
#include "files/Sha256.h"
#include "training/PartFile.h"
#include "training/RecordedRun.h"
#include "training/RunSettings.h"
#include "training/RunSetup.h"
#include "training/TrainingRun.h"
#include "training/gui/TrainingSetupDialog.h"
#include "training/gui/TrainingView.h"
#include "workbench/gui/MainWindow.h"

namespace {

// Parses the edit's text as a floating-point number and narrows it to double.
double parseDouble(const QLineEdit& edit)
{
    return NarrowToDouble(ParseFloat(edit.text().toStdString()));
}

}  // namespace

// A null pointer turns saving off. Otherwise the setup dialog loads its saved values at once, and
// onTraining saves them after each accepted setup.
void TMainWindow::UseSettings(QSettings* settings)
{
    settings_ = settings;
    if (settings_)
        trainingSetupDialog->LoadSettings(*settings_);
}

void TMainWindow::onTraining()
{
    // Training stays set for the whole run, so a second start while one goes on returns at once.
    if (Training)
        return;
    if (Net->LayerCount() < 1) {
        prompts().information(QStringLiteral("Network contains no neurons!"));
        return;
    }
    // The setup dialog is told the network's input and output counts, its encoding and whether
    // classes are named, before it decides whether Start can be used.
    trainingSetupDialog->NetInputs = Net->InputCount();
    trainingSetupDialog->NetEncoding = Net->InputEncoding;
    trainingSetupDialog->NetOutputs = Net->OutputCount();
    trainingSetupDialog->ClassesNamed = !Net->ClassNames.empty() || !dataEditor->ClassNames().empty();
    trainingSetupDialog->updateStart();
    progressWindow->hide();
    // The settings are saved before the run, so they are kept even if it fails. On an exception
    // the progress window is put into its error state and the window is cleaned up, then the error
    // is rethrown to the caller. Cleanup follows acceptance, cancel and failure alike.
    if (prompts().runModal(*trainingSetupDialog)) {
        if (settings_)
            trainingSetupDialog->SaveSettings(*settings_);
        try {
            RunTraining();
        } catch (...) {
            endTrainingAfterError();
            CleanUpAfterTraining();
            throw;
        }
        CleanUpAfterTraining();
        return;
    }
    CleanUpAfterTraining();
}

namespace {

// Fields that are not read here keep TTrainingSettings' defaults for the algorithm.
TTrainingSettings settingsOf(const TTrainingSetupDialog& dialog)
{
    TTrainingSettings settings(dialog.Algorithm());
    settings.Buffer = dialog.bufferEdit->value();
    settings.MaxIterations = ParseInteger(dialog.iterationsEdit->text().toStdString());
    settings.AcceptableError = parseDouble(*dialog.acceptableErrorEdit);
    // Only the page of the algorithm chosen is read.
    if (settings.Algorithm == TAlgorithm::Resilient) {
        settings.Rprop.IncreaseFactor = parseDouble(*dialog.rpropIncreaseEdit);
        settings.Rprop.DecreaseFactor = parseDouble(*dialog.rpropDecreaseEdit);
        settings.Rprop.InitialStep = parseDouble(*dialog.rpropInitialEdit);
        settings.Rprop.MinStep = parseDouble(*dialog.rpropMinEdit);
        settings.Rprop.MaxStep = parseDouble(*dialog.rpropMaxEdit);
        settings.Rprop.ClipSlope = dialog.clipSlopeCheck->isChecked();
        settings.WeightDecay = parseDouble(*dialog.rpropDecayEdit);
    } else if (settings.Algorithm == TAlgorithm::LevenbergMarquardt) {
        settings.Levenberg.InitialDamping = parseDouble(*dialog.dampingEdit);
        settings.Levenberg.DampingIncrease = parseDouble(*dialog.dampingIncreaseEdit);
        settings.Levenberg.DampingDecrease = parseDouble(*dialog.dampingDecreaseEdit);
        settings.Levenberg.MaxStep = parseDouble(*dialog.levenbergMaxStepEdit);
        settings.WeightDecay = parseDouble(*dialog.levenbergDecayEdit);
    } else if (settings.Algorithm == TAlgorithm::Lbfgs) {
        settings.Lbfgs.Memory = int(ParseInteger(dialog.lbfgsMemoryEdit->text().toStdString()));
        settings.WeightDecay = parseDouble(*dialog.lbfgsDecayEdit);
    }
    // A percentage is read only when no file supplies that part.
    if (dialog.validationFileEdit->text().isEmpty())
        settings.ValidationPercent = parseDouble(*dialog.validationEdit);
    if (dialog.testFileEdit->text().isEmpty())
        settings.TestPercent = parseDouble(*dialog.testEdit);
    settings.SplitSeed = std::uint32_t(ParseInteger(dialog.seedEdit->text().toStdString()));
    settings.MaxValidationFailures = dialog.failuresEdit->value();
    // The target is read only for algorithms that train in batches.
    if (TrainsInBatches(settings.Algorithm))
        settings.TargetUnexplained = parseDouble(*dialog.targetEdit);
    settings.Threads = dialog.threadsEdit->value();
    return settings;
}

// The validation or test file in the dialog's box, chosen or typed; one that
// cannot be read by Start is an error naming it, not a run without the part.
TDatasetRows partFile(const QLineEdit& edit, const TNeuroNet& net)
{
    return ReadPartFile(edit.text().toStdString(), net);
}

// A file that cannot be read is the run's to report (or, for the training
// set, not to): its record just holds no hash for it.
std::string fileHash(const QString& name)
{
    std::string hex, error;
    // An empty name gives an empty hash without touching the disk, as does a file that cannot be
    // hashed.
    if (name.isEmpty() || !FileSha256Hex(name.toStdString(), hex, error))
        return {};
    return hex;
}

// What identifies the run's inputs: the network as it is before the run and
// the dataset's bytes, the editor's as the dataset file it would save.
TRunRecord recordOf(const TTrainingSetupDialog& dialog, TDataEditor& editor, const TNeuroNet& net)
{
    TRunRecord record;
    record.Version = CORVALITH_VERSION;
    // The network is hashed in its file encoding, before loading the data changes its ranges.
    record.NetworkSha256 = Sha256Hex(EncodeNetFile(net));
    record.NetworkShape = ShapeText(net);
    if (dialog.useEditorCheck->isChecked()) {
        std::vector<std::uint8_t> bytes;
        std::string reason;
        // If the editor's data cannot be encoded, DataSha256 stays empty.
        if (EncodeDataset(editor.InputMatrix(), editor.OutputMatrix(), bytes, reason, editor.ClassNames()))
            record.DataSha256 = Sha256Hex(bytes);
    } else {
        record.DataSha256 = fileHash(dialog.datasetFileEdit->text());
        // Text is replayed with the columns that hold the network's outputs
        // as its last ones: one for a column of class labels.
        const std::string fileName = dialog.datasetFileEdit->text().toStdString();
        TTextTable table;
        std::string error;
        // Only a text file gets DataOutputs: the output columns the table holds, or the network's
        // output count when the table cannot be read.
        if (!IsDatasetFile(fileName))
            record.DataOutputs = ReadTextTable(fileName, table, error) ? NetworkOutputColumns(table, net.OutputCount())
                                                                       : net.OutputCount();
    }
    record.ValidationFileSha256 = fileHash(dialog.validationFileEdit->text());
    record.TestFileSha256 = fileHash(dialog.testFileEdit->text());
    return record;
}

}  // namespace

void TMainWindow::RunTraining()
{
    TTrainingSetupDialog& dialog = *trainingSetupDialog;
    // From here on the window counts as training, so a throw anywhere below reaches
    // endTrainingAfterError with Training set.
    Training = true;
    TrainAlgorithm = dialog.Algorithm();
    progressWindow->BeginRun(QStringLiteral(" Training - ") + QString::fromStdString(AlgorithmName(*TrainAlgorithm)));
    const TTrainingSettings settings = settingsOf(dialog);
    // Fast back propagation has its own speed box and the only momentum; every other algorithm
    // uses speedEdit with momentum 0.
    const double speed = parseDouble(TrainAlgorithm == TAlgorithm::FastBackPropagation ? *dialog.fastSpeedEdit : *dialog.speedEdit);
    const double momentum = TrainAlgorithm == TAlgorithm::FastBackPropagation ? parseDouble(*dialog.momentumEdit) : 0;
    mainToolBar->setEnabled(false);
    showTrainingGoing(true);

    TRunRecord started = recordOf(dialog, *dataEditor, *Net);
    started.Settings = settings;
    started.Speed = speed;
    started.Momentum = momentum;
    // The record is checked before any data is loaded; a bad setting throws, and onTraining's
    // handler reports it.
    if (const std::optional<TSettingProblem> problem = FindSettingProblem(started))
        throw std::invalid_argument(SettingProblemText(*problem));

    // Save record and the report stay off until a run completes.
    progressWindow->saveRecordButton->setEnabled(false);
    offerReport(false);
    TDatasetRows validationFile, testFile;
    const bool loaded = loadTrainingData(validationFile, testFile);
    TRunEnd end;
    // A refused dataset skips the run and takes its outcome from the stop state; both paths end
    // the progress window's run and beep, which a throw skips.
    if (loaded)
        end = runLoadedTraining(std::move(started), settings, std::move(validationFile), std::move(testFile));
    else
        end.outcome = QString::fromStdString(OutcomeText(progressWindow->StopState));
    progressWindow->EndRun(end.iterations, end.epochMaxError, end.outcome);
    platform::Beep();
}

// The training data, from the editor or its file, and the part files, read
// against the network; false when the dataset is refused. Loading the
// training data clears the scaling ranges and may name the classes (and the
// editor's raw columns), before the parts, whose labels need those names, can
// be read; a failure leaves the network as it was.
bool TMainWindow::loadTrainingData(TDatasetRows& validationFile, TDatasetRows& testFile)
{
    const TTrainingSetupDialog& dialog = *trainingSetupDialog;
    // The four network fields that loading may change are copied first; the catch below restores
    // them before rethrowing.
    const std::vector<TRange> inputRangesBefore = Net->InputRanges, outputRangesBefore = Net->OutputRanges;
    const std::vector<std::string> classNamesBefore = Net->ClassNames;
    const TInputEncoding encodingBefore = Net->InputEncoding;
    try {
        if (dialog.useEditorCheck->isChecked())
            takeEditorEncoding(false);
        const bool loaded = dialog.useEditorCheck->isChecked()
                                ? LoadTrainingSet(dataEditor->InputMatrix(), dataEditor->OutputMatrix(), *Net, TrainData)
                                : LoadTrainingSet(dialog.datasetFileEdit->text().toStdString(), *Net, TrainData);
        // Class names come from the editor only when its data is used, and are adopted into the
        // network only when the data loaded.
        if (loaded && dialog.useEditorCheck->isChecked())
            TrainData.ClassNames = dataEditor->ClassNames();
        if (loaded)
            AdoptClassNames(*Net, TrainData);
        // The part files are read after the class names are set, and are read even when loaded is
        // false.
        validationFile = partFile(*dialog.validationFileEdit, *Net);
        testFile = partFile(*dialog.testFileEdit, *Net);
        return loaded;
    } catch (...) {
        Net->InputRanges = inputRangesBefore;
        Net->OutputRanges = outputRangesBefore;
        Net->ClassNames = classNamesBefore;
        Net->InputEncoding = encodingBefore;
        throw;
    }
}

// The run over the loaded data, shown as it goes and recorded in LastRunRecord.
TMainWindow::TRunEnd TMainWindow::runLoadedTraining(TRunRecord started, const TTrainingSettings& settings,
                                                    TDatasetRows validationFile, TDatasetRows testFile)
{
    // The graphs window marks the parts the run drew from this dataset.
    graphsWindow->SetSplit(validationFile.PatternCount() ? 0 : settings.ValidationPercent,
                          testFile.PatternCount() ? 0 : settings.TestPercent, settings.SplitSeed);
    graphsWindow->SetRunData(TrainData, validationFile, testFile);
    // record refers to LastRunRecord, so RunAndRecord fills it in place. On a throw it is reset,
    // so no partial record stays, and the view is flushed on both paths.
    TRunRecord& record = LastRunRecord;
    record = std::move(started);
    progressWindow->SetOutputs(Net->OutputCount());
    TTrainingView view(*progressWindow, iterationPanel, errorPanel);
    bool overflowed = false;
    try {
        TRunListeners listeners;
        listeners.Pump = [&view] { view.Pump(); };
        listeners.Display = [&view](const TWindowSummary& summary) { view.Display(summary); };
        overflowed = RunAndRecord(*Net, TrainData, TrainErrors, record, progressWindow->StopState,
                                  std::move(validationFile), std::move(testFile), listeners);
    } catch (...) {
        view.Flush();
        LastRunRecord = TRunRecord{};
        throw;
    }
    view.Flush();
    keepRunForReport();
    // The last epoch's error, or 0 when no epoch error was recorded.
    const TRunEnd end{record.Epochs, record.EpochErrors.empty() ? 0 : record.EpochErrors.back(),
                      QString::fromStdString(record.Outcome)};
    if (overflowed)
        prompts().warning(QStringLiteral("Overflow while evaluating the outputs!"));
    // The run's data are freed only after keepRunForReport has copied them.
    FreeTrainingSet(*Net, TrainData);
    // The network kept, which may be an earlier one than the last window showed.
    progressWindow->ShowPartErrors({record.TrainingMse, record.TrainingUnexplained, record.TrainingAccuracy,
                                    record.TrainingBalancedAccuracy, record.TrainingLogLoss},
                                   {record.ValidationMse, record.ValidationUnexplained, record.ValidationAccuracy,
                                    record.ValidationBalancedAccuracy, record.ValidationLogLoss},
                                   {record.TestMse, record.TestUnexplained, record.TestAccuracy,
                                    record.TestBalancedAccuracy, record.TestLogLoss});
    progressWindow->saveRecordButton->setEnabled(true);
    offerReport(true);
    return end;
}

// The data are copied: the run's own are released as it ends. The names are
// those the command line reads from the same data: the editor's titles, or
// a text file's header.
void TMainWindow::keepRunForReport()
{
    const TTrainingSetupDialog& dialog = *trainingSetupDialog;
    // A copy, since TrainData is released once the run ends.
    lastRunData_.Rows = TrainData;
    FillGaps(Net->InputEncoding, lastRunData_.Rows);
    std::vector<std::string> names;
    if (dialog.useEditorCheck->isChecked()) {
        lastRunData_.Source = "the training data editor's data";
        names = dataEditor->ColumnTitles();
    } else {
        lastRunData_.Source = dialog.datasetFileEdit->text().toStdString();
        TTextTable table;
        std::string error;
        // Header names are used only when the network has no input encoding and the file is a text
        // table that can be read.
        if (Net->InputEncoding.Empty() && !IsDatasetFile(lastRunData_.Source)
            && ReadTextTable(lastRunData_.Source, table, error))
            names = table.ColumnNames;
    }
    // Names are cut to the input count and never lengthened: a header of 5 columns for 3 inputs
    // keeps the first 3.
    names.resize(std::min(names.size(), std::size_t(Net->InputCount())));
    lastRunData_.InputNames = std::move(names);
}

void TMainWindow::endTrainingAfterError()
{
    // The pattern count is taken before the set is freed, for the outcome text. This runs inside a
    // catch, so current_exception is the failure.
    const int patterns = TrainData.PatternCount();
    FreeTrainingSet(*Net, TrainData);
    // Without a run under way there is no progress window state to change.
    if (!Training)
        return;
    const bool overflow = ErrorKindOf(std::current_exception()) == TErrorKind::FloatingPoint;
    progressWindow->stopButton->setText(QStringLiteral("Close"));
    // When no algorithm was recorded, the text is written for error back propagation.
    progressWindow->outcomeLabel->setText(QString::fromStdString(
        ErrorOutcomeText(TrainAlgorithm.value_or(TAlgorithm::ErrorBackPropagation), patterns, overflow)));
}

void TMainWindow::showTrainingGoing(bool going)
{
    // While a run goes on, the menu action and the toolbar button both explain why they are off;
    // afterwards the button gets its plain hint back.
    const QString why = QStringLiteral("A training run is going on: stop it in the progress window first");
    trainingAction->setEnabled(!going);
    trainingAction->setToolTip(going ? why : QString());
    trainingAction->setStatusTip(going ? why : QString());
    QAction* button = trainingButton->defaultAction();
    button->setToolTip(going ? why : QStringLiteral(" Network training "));
    button->setStatusTip(going ? why : QString());
}

void TMainWindow::CleanUpAfterTraining()
{
    Training = false;
    mainToolBar->setEnabled(true);
    showTrainingGoing(false);
    RedrawDiagram();
    iterationPanel->clear();
    errorPanel->clear();
    // The dataset file box is cleared and FileChecked reset, so the next setup starts without a
    // file.
    trainingSetupDialog->datasetFileEdit->clear();
    trainingSetupDialog->FileChecked = false;
    // The close is queued so that it runs from the event loop after the command returns, after any
    // error box.
    if (closeAfterTraining_) {
        closeAfterTraining_ = false;
        // After any error box of the command.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void TMainWindow::closeEvent(QCloseEvent* event)
{
    // Closing during a run asks it to stop, if it is still running, and remembers the close for
    // CleanUpAfterTraining; the window stays open until then.
    if (Training) {
        if (progressWindow->StopState == kRunning)
            progressWindow->StopState = kStoppedByUser;
        closeAfterTraining_ = true;
        event->ignore();
        return;
    }
    // maySetNetworkAside can refuse, and the window then stays open.
    if (!maySetNetworkAside()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
