/*
 * Exercises the ONNX export action end to end. The network is first named by a Save As, then
 * exported through scripted file answers. The test checks the offered prompt, that the written
 * bytes equal OnnxModelBytes and that the outputs stay unchanged. It then checks that an
 * unwritable path gives one error and that a cancelled prompt adds none.
 */
#include <QAction>
#include <QFile>

#include "files/OnnxExport.h"
#include "workbench/gui/MainWindowFixture.h"

namespace {

using OnnxExportCommand = MainWindowFixture;

TEST_F(OnnxExportCommand, WritesTheModelUnderTheChosenNameAndSaysWhyAWriteFails)
{
    newNetwork(2);
    addLayer(3, 2);
    addLayer(1, 1);
    form->Net->Evaluate();
    const std::vector<double> outputs = form->Net->Outputs;

    const QString model = path("model.onnx");
    // Saving first names the network net.crv, which is why the export prompt, filesShown[1],
    // offers net.onnx.
    script.answerFile(path("net.crv"));
    form->saveAsAction->trigger();
    script.answerFile(model);
    form->exportOnnxAction->trigger();
    ASSERT_EQ(script.filesShown.size(), 2u);
    EXPECT_EQ(script.filesShown[1].fileName, path("net.onnx")) << "offered under the network's own name";
    EXPECT_EQ(script.filesShown[1].filter, "ONNX Model (*.onnx);;All Files (*)");
    EXPECT_EQ(script.filesShown[1].defaultExt, "onnx");
    EXPECT_TRUE(script.filesShown[1].confirmOverwrite);
    QFile written(model);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toStdString(), OnnxModelBytes(*form->Net));
    EXPECT_EQ(form->Net->Outputs, outputs) << "the network is left as it was";

    // A path inside a subfolder named missing is expected to fail to open for writing, giving the
    // single error.
    script.answerFile(path("missing/net.onnx"));
    form->exportOnnxAction->trigger();
    ASSERT_EQ(script.errors().size(), 1u);
    EXPECT_TRUE(script.errors()[0].startsWith("Cannot create file")) << script.errors()[0].toStdString();

    script.answerFile(QString());
    form->exportOnnxAction->trigger();
    EXPECT_EQ(script.errors().size(), 1u) << "a cancelled export writes nothing and says nothing";
}

}  // namespace
