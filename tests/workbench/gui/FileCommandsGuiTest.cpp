/*
 * Drives the main window's file commands through the fixture's scripted prompts and checks both
 * the window and what reaches disk: Save, Save as, Open, Reload, Export as C, the ask-to-save
 * question and files passed to OpenFiles. Each step queues its answers with answerFile,
 * answerChoice or answerQuery, triggers an action, then inspects what the script recorded
 * (filesShown, questionsShown, errors) along with the window's FileName, title and Net. Written
 * networks are read back with ReadNetFile and compared field by field, so a pass means the bytes
 * on disk decode to the network in the window. The fixture's TearDown fails a test if any queued
 * answer was never asked for, so every answer queued here must be consumed by some prompt.
 */
#include <QDir>
#include <cstring>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QToolButton>

#include "data/gui/DataEditor.h"
#include "files/CExport.h"
#include "files/NetFile.h"
#include "workbench/gui/NetworkDiagram.h"
#include "workbench/gui/MainWindowFixture.h"

namespace {

using FileCommands = MainWindowFixture;

// The one message that every refused open shows, whatever the cause; the rejection tests compare
// each reported error against it.
const QString kRejected = QStringLiteral("Wrong file type OR run application as Administrator");

// Compares two networks by content rather than by address, so a network decoded from a file can be
// matched against the one the window holds.
void expectSameNetwork(const TNeuroNet& a, const TNeuroNet& b)
{
    EXPECT_EQ(a.Inputs, b.Inputs);
    // ASSERT returns from this helper at once when the layer counts differ, so the loop never asks
    // the second network for a layer it lacks.
    ASSERT_EQ(a.LayerCount(), b.LayerCount());
    // Layers are numbered from 1 to LayerCount inclusive, not from 0.
    for (int k = 1; k <= a.LayerCount(); ++k) {
        const TLayer& x = a.Layer(k);
        const TLayer& y = b.Layer(k);
        // Streaming k adds the layer number to any failure message.
        EXPECT_EQ(x.NeuronCount(), y.NeuronCount()) << k;
        EXPECT_EQ(x.InputCount(), y.InputCount()) << k;
        // The parameter block is compared as raw bytes only up to the offset of Reserved, so
        // anything from Reserved onward is left out; every field before it must match bit for bit.
        EXPECT_EQ(std::memcmp(&x.Params, &y.Params, offsetof(TLayerParams, Reserved)), 0) << k;
        EXPECT_EQ(x.Bias, y.Bias) << k;
        EXPECT_EQ(x.Weights, y.Weights) << k;
    }
}

// The name passes through QFile::encodeName so that a path with non-ASCII characters reaches the
// reader in the local file-system encoding.
std::unique_ptr<TNeuroNet> readBack(const QString& name)
{
    std::unique_ptr<TNeuroNet> net;
    // A failed read is recorded as a test failure tagged with the name, and the pointer is
    // returned as ReadNetFile left it.
    EXPECT_TRUE(ReadNetFile(QFile::encodeName(name).toStdString(), net)) << name.toStdString();
    return net;
}

// Creates or truncates the file with exactly these bytes, so a test can craft the files that Open
// must refuse.
void writeBytes(const QString& name, const QByteArray& bytes)
{
    // QFile closes the file when f leaves scope, so the bytes are on disk before the caller
    // triggers Open.
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A three-input, two-layer network is saved, changed and saved again, then reloaded and finally
// opened into a new network; each step is checked against what is on disk.
TEST_F(FileCommands, SaveOpenAndReloadRoundTrip)
{
    newNetwork(3);
    addLayer(2, 2);
    addLayer(1, 1);
    typeInputs({"0.5", "-1", "2"});
    const QString file = path("net.crv");

    // The first Save asks for a name, the second writes at once.
    const QString offered = QDir(LastFolder()).filePath("Untitled");
    // The answer is queued before trigger because the save dialog is shown inside trigger and
    // consumes it there.
    script.answerFile(file);
    form->saveAction->trigger();
    // Exactly one dialog, because Save on an untitled network falls through to asking for a name.
    ASSERT_EQ(script.filesShown.size(), 1u);
    EXPECT_EQ(script.filesShown[0].fileName, offered) << "in the folder last used";
    EXPECT_EQ(script.filesShown[0].filter, "Corvalith File (*.crv)");
    EXPECT_EQ(script.filesShown[0].defaultExt, "crv");
    EXPECT_TRUE(script.filesShown[0].confirmOverwrite) << "an existing network is replaced only when the person agrees";
    EXPECT_EQ(form->FileName, file);
    EXPECT_EQ(form->windowTitle(), " Corvalith - " + file);
    // The file just written decodes to the very network still in the window.
    expectSameNetwork(*readBack(file), *form->Net);

    form->Net->Layer(1).Bias[0] = 42;
    // The count stays at 1: a named network is written at once, with no dialog, and the changed
    // bias of 42 is what gets read back.
    form->saveAction->trigger();
    EXPECT_EQ(script.filesShown.size(), 1u);
    EXPECT_EQ(readBack(file)->Layer(1).Bias[0], 42);

    // Reload discards the changes made since.
    auto saved = readBack(file);
    form->Net->Layer(1).Bias[0] = 7;
    // Evaluating first sets Evaluated, so the check after Reload shows that the reloaded network
    // starts out unevaluated.
    form->Net->Evaluate();
    form->reloadButton->click();
    expectSameNetwork(*form->Net, *saved);
    EXPECT_FALSE(form->Net->Evaluated);
    // Boxes are numbered from 0: the inputs box, the two layer boxes and the outputs box give
    // LastBox 3, so the diagram was rebuilt from the reloaded network.
    EXPECT_EQ(form->diagram->LastBox, 3);

    // Open into a fresh window's network.
    newNetwork(1);
    // A new network has no layers, so Layer parameters stays disabled until the opened file brings
    // some.
    EXPECT_FALSE(form->layerParametersAction->isEnabled());
    script.answerFile(file);
    form->openAction->trigger();
    // Open's filter also offers all files, unlike Save's filter, which lists only the network
    // type.
    EXPECT_EQ(script.filesShown.back().filter, "Corvalith File (*.crv);;All Files (*)");
    expectSameNetwork(*form->Net, *saved);
    EXPECT_TRUE(form->layerParametersAction->isEnabled());
    EXPECT_EQ(form->FileName, file);
    EXPECT_EQ(form->windowTitle(), " Corvalith - " + file);
    EXPECT_TRUE(script.errors().empty());
}

TEST_F(FileCommands, SaveAsAlwaysAsksAndCancelChangesNothing)
{
    const QString first = path("first.crv");
    script.answerFile(first);
    form->saveAsAction->trigger();
    EXPECT_EQ(form->FileName, first);

    // An empty answer cancels the dialog; the name and title must stay those of the first save.
    script.answerFile(QString());
    form->saveAsAction->trigger();
    EXPECT_EQ(script.filesShown.back().fileName, first) << "the dialog opens on the current name";
    EXPECT_EQ(form->FileName, first);
    EXPECT_EQ(form->windowTitle(), " Corvalith - " + first);
}

// With no file behind the network, Reload falls back to the Open dialog, recognised here by its
// two-entry filter; the empty answer then cancels it.
TEST_F(FileCommands, ReloadOfAnUntitledNetworkOpens)
{
    script.answerFile(QString());
    form->reloadButton->click();
    ASSERT_EQ(script.filesShown.size(), 1u);
    EXPECT_EQ(script.filesShown[0].filter, "Corvalith File (*.crv);;All Files (*)");
}

// A valid file is saved first so the window has a name and a network to keep; then four files of
// crafted bytes, plus one that is never written, are each offered to Open.
TEST_F(FileCommands, RejectedFilesChangeNothingAndSaveStillWritesTheOldFile)
{
    newNetwork(2);
    addLayer(2, 0);
    const QString good = path("good.crv");
    script.answerFile(good);
    form->saveAsAction->trigger();
    // The raw pointer is kept to show that a refused open leaves the very same network object in
    // place.
    const TNeuroNet* net = form->Net.get();

    QByteArray dataset("NLD ");
    dataset.append(QByteArray(40, '\1'));
    QByteArray version3("Corvalith File  ");
    version3.append(QByteArray("\3\0\0\0\1\0\0\0", 8)).append(QByteArray(12, '\0'));
    writeBytes(path("patterns.nld"), dataset);
    writeBytes(path("garbage.crv"), QByteArray("not a network at all"));
    writeBytes(path("future.crv"), version3);
    writeBytes(path("empty.crv"), QByteArray());

    // missing.crv is never created, so an unreadable file is covered as well; it gets the same
    // kRejected message as the crafted ones.
    for (const char* name : {"patterns.nld", "garbage.crv", "future.crv", "empty.crv", "missing.crv"}) {
        script.answerFile(path(name));
        form->openAction->trigger();
        ASSERT_FALSE(script.errors().empty()) << name;
        EXPECT_EQ(script.errors().back(), kRejected) << name;
        EXPECT_EQ(form->Net.get(), net) << name;
        EXPECT_EQ(form->FileName, good) << name;
        EXPECT_EQ(form->windowTitle(), " Corvalith - " + good) << name;
    }
    // Exactly five errors, one per name: no file produced a second message or none at all.
    EXPECT_EQ(script.errors().size(), 5u);

    form->Net->Layer(1).Bias[1] = 0.5;
    // The refused opens left FileName unchanged, so Save writes good.crv with no dialog and no
    // queued answer, and the bias of 0.5 is read back.
    form->saveAction->trigger();
    EXPECT_EQ(readBack(good)->Layer(1).Bias[1], 0.5);
    EXPECT_EQ(QFileInfo(path("patterns.nld")).size(), dataset.size()) << "the rejected file is never written";
}

// On an untitled network a refused open keeps the name Untitled, so Save still asks; its dialog
// starts in the folder of the refused file.
TEST_F(FileCommands, RejectedFileOnAnUntitledNetworkLeavesSaveAsking)
{
    writeBytes(path("patterns.nld"), QByteArray("NLD \2\0\0\0", 8));
    script.answerFile(path("patterns.nld"));
    form->openAction->trigger();
    EXPECT_EQ(script.errors(), std::vector<QString>{kRejected});

    script.answerFile(QString());
    form->saveAction->trigger();
    // Two dialogs: the Open, then the Save, which the empty answer cancels.
    ASSERT_EQ(script.filesShown.size(), 2u);
    EXPECT_EQ(script.filesShown[1].fileName, path("Untitled")) << "the folder of the file chosen last";
}

TEST_F(FileCommands, FailedSaveIsReportedAndKeepsTheName)
{
    // A directory cannot be written as a file.
    script.answerFile(dir.path());
    // Choosing the temporary directory itself makes the write fail; exactly one non-empty error is
    // reported and the name and title stay untitled.
    form->saveAsAction->trigger();
    ASSERT_EQ(script.errors().size(), 1u);
    EXPECT_FALSE(script.errors()[0].isEmpty());
    EXPECT_EQ(form->FileName, "Untitled");
    EXPECT_EQ(form->windowTitle(), " Corvalith");

    // A good save followed by a save into a folder that does not exist: the error count rises by
    // one and the good name and title survive.
    const QString good = path("good.crv");
    script.answerFile(good);
    form->saveAsAction->trigger();
    script.answerFile(path("no/such/folder/net.crv"));
    form->saveAsAction->trigger();
    EXPECT_EQ(script.errors().size(), 2u);
    EXPECT_EQ(form->FileName, good);
    EXPECT_EQ(form->windowTitle(), " Corvalith - " + good);
}

// The empty start-up network is saved, then a layer is added and the bare file is opened again;
// the opened network has no layers.
TEST_F(FileCommands, OpeningANetworkWithoutLayersKeepsLayerParametersEnabled)
{
    const QString bare = path("bare.crv");
    script.answerFile(bare);
    form->saveAsAction->trigger();

    addLayer(1, 0);
    ASSERT_TRUE(form->layerParametersAction->isEnabled());
    // The added layer makes the network changed, so Open first asks whether to save, and No drops
    // the change; TearDown would fail if this answer went unused.
    script.answerChoice(Prompts::Choice::No);
    script.answerFile(bare);
    form->openAction->trigger();
    EXPECT_EQ(form->Net->LayerCount(), 0);
    EXPECT_TRUE(form->layerParametersAction->isEnabled()) << "opening never disables it";
}

}  // namespace

namespace {

// Exports a two-input, two-layer network as a C header and checks the offered name, the filter,
// the function written under the prefix taken from the file name, and the error for a folder that
// cannot be written.
TEST_F(FileCommands, ExportAsCWritesTheHeaderNamedAfterTheFile)
{
    newNetwork(2);
    addLayer(3, 1);
    addLayer(1, 0);
    // The outputs are captured after an evaluation to show that exporting neither clears Evaluated
    // nor changes the outputs.
    form->Net->Evaluate();
    const std::vector<double> outputs = form->Net->Outputs;

    // An untitled network is offered as Untitled.h; the C names follow the chosen file.
    const QString header = path("my net.h");
    const QString offered = QDir(LastFolder()).filePath("Untitled.h");
    script.answerFile(header);
    form->exportCAction->trigger();
    ASSERT_EQ(script.filesShown.size(), 1u);
    EXPECT_EQ(script.filesShown[0].fileName, offered);
    EXPECT_EQ(script.filesShown[0].filter, "C Header (*.h);;All Files (*)");
    EXPECT_EQ(script.filesShown[0].defaultExt, "h");
    EXPECT_TRUE(script.filesShown[0].confirmOverwrite);
    QFile written(header);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file name contains a space; the test only requires the derived C prefix to begin with
    // my_net_, then looks for the evaluate function's signature under that prefix in the written
    // header.
    const std::string prefix = CIdentifierForFile("my net.h");
    EXPECT_EQ(prefix.rfind("my_net_", 0), 0u);
    EXPECT_TRUE(written.readAll().contains(
        QByteArray::fromStdString("static inline int " + prefix + "_evaluate(const double *inputs, double *outputs)")));
    EXPECT_TRUE(form->Net->Evaluated);
    EXPECT_EQ(form->Net->Outputs, outputs);

    // A saved network is offered under its own name; a failed write says why.
    const QString saved = path("xor.crv");
    script.answerFile(saved);
    form->saveAsAction->trigger();
    script.answerFile(path("missing/xor.h"));
    form->exportCAction->trigger();
    // Once the network is saved as xor.crv, the export dialog offers xor.h in the same folder.
    EXPECT_EQ(script.filesShown.back().fileName, path("xor.h"));
    ASSERT_EQ(script.errors().size(), 1u);
    EXPECT_TRUE(script.errors()[0].startsWith("Cannot create file")) << script.errors()[0].toStdString();

    // Cancelling the export dialog with an empty answer adds no error, so the count stays at 1.
    script.answerFile(QString());
    form->exportCAction->trigger();
    EXPECT_EQ(script.errors().size(), 1u);
}

// Walks one network through New, Open, Reload and Exit and counts the save questions: only a
// changed network is asked about, and Reload never asks.
TEST_F(FileCommands, NewOpenAndExitAskToSaveAChangedNetworkAndReloadDoesNot)
{
    newNetwork(2);
    EXPECT_TRUE(script.questionsShown.empty()) << "nothing to lose yet";
    addLayer(1, 0);

    // Cancel keeps the network; Yes saves it under a chosen name first.
    script.answerChoice(Prompts::Choice::Cancel);
    form->newAction->trigger();
    ASSERT_EQ(script.questionsShown, std::vector<QString>{"Save changes to Untitled?"});
    EXPECT_EQ(form->Net->LayerCount(), 1);
    const QString kept = path("kept.crv");
    // Yes on an untitled network asks for a file and writes the one-layer network there, then the
    // query sets 3 inputs for the new network; all three queued answers are consumed.
    script.answerChoice(Prompts::Choice::Yes);
    script.answerFile(kept);
    script.answerQuery("3");
    form->newAction->trigger();
    EXPECT_EQ(readBack(kept)->LayerCount(), 1);
    EXPECT_EQ(form->Net->InputCount(), 3);

    // A network as opened asks nothing; changed, Yes writes it back at once.
    script.answerFile(kept);
    form->openAction->trigger();
    // Still two questions, because the file just opened is unchanged, so Open asked nothing.
    EXPECT_EQ(script.questionsShown.size(), 2u);
    addLayer(2, 0);
    script.answerChoice(Prompts::Choice::Yes);
    // Yes on a named network writes back to kept.crv with no file dialog; the empty file answer is
    // therefore consumed by the Open dialog itself, which it cancels.
    script.answerFile(QString());
    form->openAction->trigger();
    EXPECT_EQ(script.questionsShown.back(), "Save changes to kept.crv?");
    EXPECT_EQ(readBack(kept)->LayerCount(), 2);

    // Reload discards changes without a question; Exit asks.
    addLayer(3, 0);
    form->reloadButton->click();
    // Reload restored the two-layer file without adding a question.
    EXPECT_EQ(form->Net->LayerCount(), 2);
    addLayer(3, 0);
    // The window is shown so that isVisible after Exit tells whether it was closed.
    form->show();
    script.answerChoice(Prompts::Choice::Cancel);
    form->exitAction->trigger();
    EXPECT_TRUE(form->isVisible()) << "Cancel keeps the program open";
    // Four questions in all: the two from New, one from Open and one from Exit.
    EXPECT_EQ(script.questionsShown.size(), 4u);
}

// What a double-click in a file manager hands the program: networks and
// datasets in order; one that cannot be opened is reported and the rest open.
TEST_F(FileCommands, FilesNamedOnTheCommandLineOpenInOrder)
{
    const QString net = path("net.crv");
    script.answerFile(net);
    form->saveAsAction->trigger();
    addLayer(2, 0);
    // The two-layer network is written straight to two.crv through WriteNetFile, without any
    // dialog.
    ASSERT_TRUE(form->WriteNetFile(path("two.crv")));
    const QString data = QString::fromStdString(CORVALITH_SOURCE_DIR) + "/examples/xor.nld";

    // The dataset should land in the data editor, which must hold its four rows when it is shown.
    answerDialog<TDataEditor>([](TDataEditor& editor) {
        EXPECT_EQ(editor.InputMatrix().Rows(), 4) << "the dataset is in the editor";
        return true;
    });
    // missing.crv fails with a single error, two.crv opens as the window's file with its one
    // layer, and the dataset still reaches the editor afterwards.
    form->OpenFiles({path("missing.crv"), path("two.crv"), data});
    ASSERT_EQ(script.errors().size(), 1u);
    EXPECT_TRUE(script.errors()[0].startsWith("Cannot open file")) << script.errors()[0].toStdString();
    EXPECT_EQ(form->FileName, path("two.crv"));
    EXPECT_EQ(form->Net->LayerCount(), 1);
}

}  // namespace
