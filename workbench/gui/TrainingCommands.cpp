// The training command of the main window.

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>

#include "data/NumberText.h"
#include "analysis/gui/uGrapher.h"
#include "data/gui/uData.h"
#include "engine/Extended.h"
#include "files/NetFile.h"
#include "platform/gui/QtPlatform.h"
#include "platform/gui/Prompts.h"
#include "training/gui/ProgressWindow.h"
#include "files/DatasetFile.h"
#include "files/NetFile.h"
#include "files/Sha256.h"
#include "training/RecordedRun.h"
#include "training/RunSetup.h"
#include "training/TrainingRun.h"
#include "training/gui/TrainingSetupDialog.h"
#include "training/gui/TrainingView.h"
#include "workbench/gui/Unit1.h"

namespace {

double parseDouble(const QLineEdit& edit)
{
    return NarrowToDouble(ParseFloat(edit.text().toStdString()));
}

}  // namespace

void TForm1::LearningProcess1Click()
{
    if (Training)
        return;
    if (Net->LayerCount() < 1) {
        prompts().information(QStringLiteral("Network contains no neurons!"));
        return;
    }
    OKBottomDlg4->NetInputs = Net->InputCount();
    OKBottomDlg4->NetOutputs = Net->OutputCount();
    OKBottomDlg4->actStartUpdate();
    Form7->hide();
    if (prompts().runModal(*OKBottomDlg4)) {
        std::unique_ptr<TNeuroNet> before = Net->Clone();
        try {
            RunTraining();
        } catch (...) {
            endTrainingAfterError();
            CleanUpAfterTraining();
            keepUndo(std::move(before));
            throw;
        }
        CleanUpAfterTraining();
        keepUndo(std::move(before));
        return;
    }
    CleanUpAfterTraining();
}

// A run that changed nothing (its dataset was refused) leaves the undo of
// the run before it as it was.
void TForm1::keepUndo(std::unique_ptr<TNeuroNet> beforeRun)
{
    std::vector<std::uint8_t> now = EncodeNetFile(*Net);
    if (now == EncodeNetFile(*beforeRun) && Net->LearningRate == beforeRun->LearningRate
        && Net->Momentum == beforeRun->Momentum)
        return;
    beforeRun_ = std::move(beforeRun);
    afterRun_ = std::move(now);
    UndoTraining1->setEnabled(true);
}

// Any change of the network after a run ends its undo for good.
void TForm1::updateUndo()
{
    if (!beforeRun_ || Training || EncodeNetFile(*Net) == afterRun_)
        return;
    beforeRun_.reset();
    afterRun_.clear();
    UndoTraining1->setEnabled(false);
}

void TForm1::UndoTraining1Click()
{
    if (Training || !beforeRun_)
        return;
    *Net = std::move(*beforeRun_);
    beforeRun_.reset();
    afterRun_.clear();
    UndoTraining1->setEnabled(false);
    RedrawDiagram();
}

namespace {

TTrainingSettings settingsOf(const TOKBottomDlg4& dialog)
{
    TTrainingSettings settings(dialog.Algorithm());
    settings.Buffer = dialog.BufEdit->value();
    settings.MaxIterations = ParseInteger(dialog.Edit5->text().toStdString());
    settings.AcceptableError = parseDouble(*dialog.Edit6);
    // Only the page of the algorithm chosen is read.
    if (settings.Algorithm == kResilientBackPropagation) {
        settings.Rprop.IncreaseFactor = parseDouble(*dialog.RpropIncreaseEdit);
        settings.Rprop.DecreaseFactor = parseDouble(*dialog.RpropDecreaseEdit);
        settings.Rprop.InitialStep = parseDouble(*dialog.RpropInitialEdit);
        settings.Rprop.MinStep = parseDouble(*dialog.RpropMinEdit);
        settings.Rprop.MaxStep = parseDouble(*dialog.RpropMaxEdit);
    } else if (settings.Algorithm == kLevenbergMarquardt) {
        settings.Levenberg.InitialDamping = parseDouble(*dialog.DampingEdit);
        settings.Levenberg.DampingIncrease = parseDouble(*dialog.DampingIncreaseEdit);
        settings.Levenberg.DampingDecrease = parseDouble(*dialog.DampingDecreaseEdit);
    }
    if (dialog.ValidationFileEdit->text().isEmpty())
        settings.ValidationPercent = parseDouble(*dialog.ValidationEdit);
    if (dialog.TestFileEdit->text().isEmpty())
        settings.TestPercent = parseDouble(*dialog.TestEdit);
    settings.SplitSeed = std::uint32_t(ParseInteger(dialog.SeedEdit->text().toStdString()));
    settings.MaxValidationFailures = dialog.FailuresEdit->value();
    settings.Threads = dialog.ThreadsEdit->value();
    return settings;
}

TDatasetRows partFile(const QLineEdit& edit, const TNeuroNet& net)
{
    TDatasetRows rows;
    if (!edit.text().isEmpty())
        LoadValidationOrTestSet(edit.text().toStdString(), net, rows);
    return rows;
}

// A file that cannot be read is the run's to report (or, for the training
// set, not to): its record just holds no hash for it.
std::string fileHash(const QString& name)
{
    std::string hex, error;
    if (name.isEmpty() || !FileSha256Hex(name.toStdString(), hex, error))
        return {};
    return hex;
}

// What identifies the run's inputs: the network as it is before the run and
// the dataset's bytes, the editor's as the dataset file it would save.
TRunRecord recordOf(const TOKBottomDlg4& dialog, TDataForm& editor, const TNeuroNet& net)
{
    TRunRecord record;
    record.Version = CORVALITH_VERSION;
    record.NetworkSha256 = Sha256Hex(EncodeNetFile(net));
    if (dialog.DataSrc->isChecked()) {
        std::vector<std::uint8_t> bytes;
        std::string reason;
        if (EncodeDataset(editor.InputMatrix(), editor.OutputMatrix(), bytes, reason))
            record.DataSha256 = Sha256Hex(bytes);
    } else {
        record.DataSha256 = fileHash(dialog.Edit3->text());
    }
    record.ValidationFileSha256 = fileHash(dialog.ValidationFileEdit->text());
    record.TestFileSha256 = fileHash(dialog.TestFileEdit->text());
    return record;
}

}  // namespace

void TForm1::RunTraining()
{
    TOKBottomDlg4& dialog = *OKBottomDlg4;
    Training = true;
    TrainAlgorithm = dialog.Algorithm();
    Form7->BeginRun(QStringLiteral(" Training - ") + QString::fromStdString(AlgorithmName(TrainAlgorithm)));
    const TTrainingSettings settings = settingsOf(dialog);
    const double speed = parseDouble(TrainAlgorithm == kFastBackPropagation ? *dialog.Edit2 : *dialog.Edit1);
    const double momentum = TrainAlgorithm == kFastBackPropagation ? parseDouble(*dialog.Edit4) : 0;
    ToolBar1->setEnabled(false);

    TRunRecord started = recordOf(dialog, *DataForm, *Net);
    started.Settings = settings;
    started.Speed = speed;
    started.Momentum = momentum;

    // A dataset that is refused leaves the network as it was.
    Form7->SaveRecord->setEnabled(false);
    TDatasetRows validationFile = partFile(*dialog.ValidationFileEdit, *Net);
    TDatasetRows testFile = partFile(*dialog.TestFileEdit, *Net);
    const bool loaded = dialog.DataSrc->isChecked()
                            ? LoadTrainingSet(DataForm->InputMatrix(), DataForm->OutputMatrix(), *Net, TrainData)
                            : LoadTrainingSet(dialog.Edit3->text().toStdString(), *Net, TrainData);
    int iterations = 0;
    double epochMaxError = 0;
    QString outcome;
    if (loaded) {
        // The graphs window marks the parts the run drew from this dataset.
        GrapherForm->SetSplit(validationFile.PatternCount() ? 0 : settings.ValidationPercent,
                              testFile.PatternCount() ? 0 : settings.TestPercent, settings.SplitSeed);
        TRunRecord& record = LastRunRecord;
        record = std::move(started);
        Form7->SetOutputs(Net->OutputCount());
        TTrainingView view(*Form7, StatusPanel0, StatusPanel1);
        bool overflowed = false;
        try {
            overflowed = RunAndRecord(*Net, TrainData, TrainErrors, record, Form7->StopState, std::move(validationFile),
                                      std::move(testFile), [&view](const TTrainingRun&) { view.Pump(); },
                                      [&view](const TWindowSummary& summary) { view.Display(summary); });
        } catch (...) {
            view.Flush();
            LastRunRecord = TRunRecord{};
            throw;
        }
        view.Flush();
        outcome = QString::fromStdString(record.Outcome);
        if (overflowed)
            prompts().warning(QStringLiteral("Overflow while evaluating the outputs!"));
        FreeTrainingSet(*Net, TrainData);
        iterations = record.Epochs;
        epochMaxError = record.EpochErrors.empty() ? 0 : record.EpochErrors.back();
        Form7->SaveRecord->setEnabled(true);
    }
    if (!loaded)
        outcome = QString::fromStdString(OutcomeText(Form7->StopState));
    Form7->EndRun(iterations, epochMaxError, outcome);
    platform::Beep();
}

void TForm1::endTrainingAfterError()
{
    FreeTrainingSet(*Net, TrainData);
    if (Training) {
        Form7->Button1->setText(QStringLiteral("Close"));
        Form7->OutcomeLabel->setText(QStringLiteral("Ended by an error"));
    }
}

void TForm1::CleanUpAfterTraining()
{
    Training = false;
    ToolBar1->setEnabled(true);
    RedrawDiagram();
    StatusPanel0->clear();
    StatusPanel1->clear();
    OKBottomDlg4->Edit3->clear();
    OKBottomDlg4->FileChecked = false;
    if (closeAfterTraining_) {
        closeAfterTraining_ = false;
        // After any error box of the command.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (Training) {
        if (Form7->StopState == kRunning)
            Form7->StopState = kStoppedByUser;
        closeAfterTraining_ = true;
        event->ignore();
        return;
    }
    if (!maySetNetworkAside()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
