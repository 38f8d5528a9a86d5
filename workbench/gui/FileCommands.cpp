/*
 * Carries out the main window's file commands: new network files are saved, opened and reloaded as
 * .crv files, datasets and sweep summaries are opened, run records and HTML reports are written,
 * and networks are exported to C or ONNX. Unsaved changes are found by comparing the network's
 * current encoding with savedBytes_, the snapshot that noteNetworkSaved takes after each
 * successful write or read. maySetNetworkAside uses this to ask before a network is replaced.
 * FileName holds kUntitledFileName until the network has a file. Most commands do nothing while
 * Training is set. Paths go through localPath before they reach the file functions.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "analysis/Report.h"
#include "analysis/ReportRows.h"
#include "data/gui/DataEditor.h"
#include "files/CExport.h"
#include "files/FileAccess.h"
#include "files/NetFile.h"
#include "files/OnnxExport.h"
#include "platform/gui/Prompts.h"
#include "files/Sha256.h"
#include "training/RunSummary.h"
#include "widgets/BusyPointer.h"
#include "workbench/gui/MainWindow.h"
#include "workbench/gui/SweepSummaryDialog.h"

namespace {

// QFile::encodeName gives the name in the file system's 8-bit encoding, which the std::string file
// functions expect.
std::string localPath(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

// A name without a folder (a new network's) is offered in the folder last used.
QString inLastFolder(const QString& name)
{
    // For example, with LastFolder() returning "/data", the name "net.crv" becomes
    // "/data/net.crv", while an absolute name is returned unchanged.
    return QFileInfo(name).isRelative() ? QDir(LastFolder()).filePath(name) : name;
}

// An export is offered under the network's own name with the export's extension.
QString exportName(QString networkName, const QString& extension)
{
    // The extension match ignores case, so "/data/Iris.CRV" with ".h" gives "/data/Iris.h". Any
    // other ending is kept, so "iris.net" gives "iris.net.h".
    if (networkName.endsWith(QStringLiteral(".crv"), Qt::CaseInsensitive))
        networkName.chop(4);
    return inLastFolder(networkName + extension);
}

}  // namespace

bool TMainWindow::WriteNetFile(const QString& name)
{
    std::string error;
    // After a good write the snapshot is retaken, so NetworkChanged reports false until the next
    // edit.
    if (::WriteNetFile(*Net, localPath(name), error)) {
        noteNetworkSaved();
        return true;
    }
    prompts().error(QString::fromStdString(error));
    return false;
}

void TMainWindow::ReadNetFile(const QString& name)
{
    if (Training)
        return;
    // The read may replace the network Net holds, so the thread pool is set again on whichever
    // network Net holds now.
    bool accepted = ::ReadNetFile(localPath(name), Net);
    Net->SetThreadPool(threadPool_);
    // Once networkReplaced_ is set it stays set; a failed read never clears it.
    networkReplaced_ = networkReplaced_ || accepted;
    // This only enables the action: a network with no layers leaves it as it was.
    if (Net->LayerCount() >= 1)
        layerParametersAction->setEnabled(true);
    // The old network may be gone: the diagram must not hold it a moment longer.
    RedrawDiagram();
    if (accepted) {
        noteNetworkSaved();
        FileName = name;
        setCaption(FileName);
    } else {
        prompts().error(QStringLiteral("Wrong file type OR run application as Administrator"));
    }
}

// The new name is taken only once the network is on disk, so a failed save
// leaves the title naming the file that really holds the network.
bool TMainWindow::saveAs()
{
    QString name = prompts().saveFileName(inLastFolder(FileName), QStringLiteral("Corvalith File (*.crv)"),
                                          QStringLiteral("crv"), true);
    if (name.isEmpty())
        return false;
    // The folder is remembered even if the write that follows fails.
    RememberFolder(name);
    if (!WriteNetFile(name))
        return false;
    FileName = name;
    setCaption(FileName);
    return true;
}

void TMainWindow::noteNetworkSaved()
{
    // The whole encoding is kept, and the comparison with it is byte for byte.
    savedBytes_ = EncodeNetFile(*Net);
}

bool TMainWindow::NetworkChanged() const
{
    // The network is encoded again on every call, so the cost grows with the network's size.
    return EncodeNetFile(*Net) != savedBytes_;
}

bool TMainWindow::maySetNetworkAside()
{
    if (!NetworkChanged())
        return true;
    const QString name = QFileInfo(FileName).fileName();
    // Yes saves to the current file, or asks for a name when the network is untitled. No lets the
    // network go unsaved. Cancel, or any other answer, keeps it.
    switch (prompts().yesNoCancel(QStringLiteral("Save changes to %1?").arg(name))) {
    case Prompts::Choice::Yes:
        // A failed or cancelled save returns false, so the caller leaves the current network in
        // place.
        return FileName != kUntitledFileName ? WriteNetFile(FileName) : saveAs();
    case Prompts::Choice::No:
        return true;
    default:
        return false;
    }
}

void TMainWindow::open()
{
    if (!maySetNetworkAside())
        return;
    QString name = prompts().openFileName(QStringLiteral("Corvalith File (*.crv);;All Files (*)"), LastFolder());
    if (name.isEmpty())
        return;
    RememberFolder(name);
    ReadNetFile(name);
}

void TMainWindow::OpenFiles(const QStringList& fileNames)
{
    // The flag is set by any .nld file in the list, and the training-data view is opened only
    // once, after all the files have been handled.
    bool dataset = false;
    for (const QString& name : fileNames) {
        runCommand([&] {
            const QFileInfo file(name);
            // Folders and missing paths are both refused. The message is chosen by whether the
            // path exists.
            if (!file.isFile()) {
                prompts().error(QString::fromStdString(
                    FileErrorMessage("open", localPath(file.absoluteFilePath()),
                                     file.exists() ? "Not a regular file" : "No such file or directory")));
                return;
            }
            RememberFolder(file.absoluteFilePath());
            // Only the suffix decides: .nld, in any case, is a dataset, and every other file is
            // read as a network.
            if (file.suffix().compare(QStringLiteral("nld"), Qt::CaseInsensitive) == 0) {
                dataEditor->ReadDataset(file.absoluteFilePath());
                dataset = true;
            } else {
                ReadNetFile(file.absoluteFilePath());
            }
        });
    }
    if (dataset)
        runCommand([this] { onTrainingData(); });
}

void TMainWindow::onSaveRunRecord()
{
    const QString name = prompts().saveFileName(inLastFolder(QStringLiteral("run.json")),
                                                QStringLiteral("Run records (*.json);;All Files (*)"),
                                                QStringLiteral("json"), true);
    if (name.isEmpty())
        return;
    RememberFolder(name);
    // The record's JSON text is written as raw bytes, through a uint8_t view of the string's own
    // buffer.
    const std::string text = RunRecordJson(LastRunRecord);
    std::string error;
    if (!WriteFileAtomically(localPath(name), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                             error))
        prompts().error(QString::fromStdString(error));
}

void TMainWindow::offerReport(bool ready)
{
    // While the action is disabled, the tooltip and status tip give the reason; once a run exists,
    // the tooltip describes the file instead.
    saveReportAction->setEnabled(ready);
    const QString why = QStringLiteral("No run yet: train the network (Run > Network training ...) and its report can be saved");
    saveReportAction->setToolTip(ready ? QStringLiteral("The last run as one HTML file a browser opens") : why);
    saveReportAction->setStatusTip(ready ? QString() : why);
}

// The report measures the network only while it is the one the run left: a
// network changed since would be reported under the run's name.
void TMainWindow::onSaveReport()
{
    // The enabled check means the command does nothing before a run has been offered, however it
    // is triggered.
    if (Training || !saveReportAction->isEnabled())
        return;
    const QString name = prompts().saveFileName(inLastFolder(QStringLiteral("report.html")),
                                                QStringLiteral("Reports (*.html);;All Files (*)"), QStringLiteral("html"), true);
    if (name.isEmpty())
        return;
    RememberFolder(name);
    const std::string vega = VegaScript();
    TRunReport report;
    report.Title = QFileInfo(FileName).fileName().toStdString();
    report.Record = LastRunRecord;
    report.Sources.push_back("Record: the last run in the window");
    TReportRows part;
    // The network is measured only when the SHA-256 of its current encoding equals the run's
    // result hash and the last run's data holds at least one pattern. Otherwise the report carries
    // no network or rows, and it names the network as not measured.
    if (Sha256Hex(EncodeNetFile(*Net)) == LastRunRecord.ResultSha256 && lastRunData_.Rows.PatternCount() > 0) {
        // part is declared outside the branch because report.Rows points into it and must stay
        // valid until RunReportHtml has finished.
        part = DefaultReportRows(lastRunData_.Rows, LastRunRecord);
        report.Net = Net.get();
        report.Rows = &part.Rows;
        report.RowsName = part.Name;
        report.InputNames = lastRunData_.InputNames;
        report.Sources.push_back("Network: " + localPath(FileName) + ", the one the run left");
        report.Sources.push_back("Data: " + lastRunData_.Source + ", " + part.Name);
    } else {
        report.Sources.push_back("Network: " + localPath(FileName) + ", changed since the run: not measured");
    }
    std::string html;
    {
        // The busy pointer lasts only while the HTML is built, and it ends before the file is
        // written.
        const BusyPointer busy;
        html = RunReportHtml(report, vega);
    }
    std::string error;
    if (!WriteFileAtomically(localPath(name), std::span(reinterpret_cast<const std::uint8_t*>(html.data()), html.size()),
                             error))
        prompts().error(QString::fromStdString(error));
}

void TMainWindow::onSaveAs()
{
    if (Training)
        return;
    saveAs();
}

void TMainWindow::onSave()
{
    if (Training)
        return;
    // An untitled network has no file to write to, so Save falls back to Save As.
    if (FileName != kUntitledFileName)
        WriteNetFile(FileName);
    else
        saveAs();
}

void TMainWindow::onOpen()
{
    if (Training)
        return;
    open();
}

void TMainWindow::onReload()
{
    if (Training)
        return;
    // A named file is read again directly, without the unsaved-changes question. An empty or
    // untitled name goes through open, which does ask.
    if (FileName != kUntitledFileName && !FileName.isEmpty())
        ReadNetFile(FileName);
    else
        open();
}

// A sweep is opened by its manifest, runs.txt, whose folder holds the runs; a
// run record alone is a table of one row.
void TMainWindow::onOpenSweepSummary()
{
    if (Training)
        return;
    const QString name = prompts().openFileName(
        QStringLiteral("Sweep manifest (runs.txt);;Run records (*.json);;All Files (*)"), LastFolder());
    if (name.isEmpty())
        return;
    RememberFolder(name);
    const QFileInfo file(name);
    std::vector<TRunRow> rows;
    // A .json file in any case is read as one record row. Any other choice reads the folder that
    // holds it as a sweep.
    if (file.suffix().compare(QStringLiteral("json"), Qt::CaseInsensitive) == 0)
        rows.push_back(ReadRecordRow(localPath(file.absoluteFilePath())));
    else
        rows = ReadSweepRows(localPath(file.absolutePath()));
    if (rows.empty()) {
        prompts().information(QStringLiteral("%1 holds no runs yet").arg(file.absolutePath()));
        return;
    }
    TSweepSummaryDialog dialog(std::move(rows), this);
    // Nothing is loaded if the dialog is cancelled or no network was chosen. Because the
    // unsaved-changes question comes last, it is asked only when a load would really follow.
    if (!prompts().runModal(dialog) || dialog.ChosenNetwork().isEmpty() || !maySetNetworkAside())
        return;
    ReadNetFile(dialog.ChosenNetwork());
}

// The save dialog offers the network's own name with the header's extension
// and asks before replacing a file; the C names inside the header come from
// the name chosen.
void TMainWindow::onExportC()
{
    if (Training)
        return;
    QString name = prompts().saveFileName(exportName(FileName, QStringLiteral(".h")),
                                          QStringLiteral("C Header (*.h);;All Files (*)"), QStringLiteral("h"), true);
    if (name.isEmpty())
        return;
    RememberFolder(name);
    std::string error;
    // Any failure is reported with the error text the export wrote back.
    if (!ExportNetworkAsC(*Net, localPath(name), error))
        prompts().error(QString::fromStdString(error));
}

// Offered under the network's own name with the model's extension, asking
// before replacing a file, like the C export.
void TMainWindow::onExportOnnx()
{
    if (Training)
        return;
    QString name = prompts().saveFileName(exportName(FileName, QStringLiteral(".onnx")),
                                          QStringLiteral("ONNX Model (*.onnx);;All Files (*)"), QStringLiteral("onnx"), true);
    if (name.isEmpty())
        return;
    RememberFolder(name);
    std::string error;
    if (!ExportNetworkAsOnnx(*Net, localPath(name), error))
        prompts().error(QString::fromStdString(error));
}
