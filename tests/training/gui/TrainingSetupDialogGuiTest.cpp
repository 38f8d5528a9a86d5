/*
 * Exercises the training setup dialog against a 3-input, 2-output network, with the data editor
 * attached and scripted prompts in place of real file dialogs and message boxes. The SetupDialog
 * fixture writes small dataset and text files in a temporary directory. Its script answers each
 * Browse or File button with a queued path and records every message shown. The tests check the
 * controls' defaults and tooltips, which files Browse accepts for training or for a held-back
 * part, why Start is disabled, how the editor as a data source gates Start, and that settings
 * saved at one Start come back in a new dialog while bad keys leave the defaults.
 */
#include <tuple>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "data/gui/DataEditor.h"
#include "files/DatasetFile.h"
#include "data/NumberText.h"
#include "training/gui/TrainingSetupDialog.h"
#include "platform/gui/ScriptedPrompts.h"

namespace {

QColor ground(const QLineEdit& edit) { return edit.palette().color(QPalette::Base); }

// Every test starts with a dialog sized for a net of 3 inputs and 2 outputs, reading the fixture's
// editor.
class SetupDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dlg.SetEditor(&editor);
        dlg.NetInputs = 3;
        dlg.NetOutputs = 2;
    }
    // Every queued file answer must have been used by the end of the test.
    void TearDown() override { EXPECT_TRUE(script.scriptUsedUp()); }

    // Writes a two-pattern dataset of the given widths and returns its path; a failed write fails
    // the test.
    QString datasetFile(const QString& name, int inputs, int outputs)
    {
        QString file = dir.filePath(name);
        std::string error;
        EXPECT_TRUE(WriteDatasetFile(file.toStdString(), TMatrix(2, inputs), TMatrix(2, outputs), error)) << error;
        return file;
    }

    // Queued answers are used in order, one per file prompt the dialog opens.
    ScriptedPrompts script;
    QTemporaryDir dir;
    TDataEditor editor;
    TTrainingSetupDialog dlg;
};

// The new pages start with the literature's defaults, none of which depends
// on the number of patterns, and every new control says what it does.
TEST_F(SetupDialog, TheResilientAndLevenbergPagesAndTheHeldBackPartsStartWithTheirDefaults)
{
    const std::pair<QLineEdit*, QString> fields[] = {
        {dlg.rpropIncreaseEdit, "1.2"}, {dlg.rpropDecreaseEdit, "0.5"}, {dlg.rpropInitialEdit, "0.1"},
        {dlg.rpropMaxEdit, "50"},       {dlg.dampingEdit, "0.001"},    {dlg.dampingIncreaseEdit, "10"},
        {dlg.dampingDecreaseEdit, "0.1"}, {dlg.validationEdit, "0"},   {dlg.testEdit, "0"},
        {dlg.seedEdit, "1"},        {dlg.rpropDecayEdit, "2"},     {dlg.levenbergDecayEdit, "2"},
        {dlg.lbfgsDecayEdit, "2"},
    };
    for (const auto& [edit, text] : fields) {
        EXPECT_EQ(edit->text(), text) << edit->objectName().toStdString();
        EXPECT_FALSE(edit->toolTip().isEmpty()) << edit->objectName().toStdString();
    }
    // Compared as a parsed number, so any written form of 1e−6 passes.
    EXPECT_EQ(ParseFloat(dlg.rpropMinEdit->text().toStdString()), 1e-6L);
    EXPECT_EQ(dlg.rpropIncreaseEdit->parentWidget(), dlg.resilientPage);
    EXPECT_EQ(dlg.dampingEdit->parentWidget(), dlg.levenbergPage);
    EXPECT_EQ(dlg.failuresEdit->value(), 0);
    // A failure count of 0 is shown as the word "Default".
    EXPECT_EQ(dlg.failuresEdit->text(), "Default");
    EXPECT_EQ(dlg.threadsEdit->text(), "All");
    for (QWidget* w : std::initializer_list<QWidget*>{dlg.threadsEdit, dlg.failuresEdit, dlg.validationFileEdit, dlg.testFileEdit,
                                                      dlg.validationFileButton, dlg.testFileButton})
        EXPECT_FALSE(w->toolTip().isEmpty()) << w->objectName().toStdString();
    // Tab index i maps to algorithm code i + 1.
    for (int page = 0; page < dlg.algorithmTabs->count(); ++page) {
        dlg.algorithmTabs->setCurrentIndex(page);
        EXPECT_EQ(AlgorithmCode(dlg.Algorithm()), page + 1);
    }
}

TEST_F(SetupDialog, StartsWithTheInitialValues)
{
    EXPECT_EQ(dlg.windowTitle(), " Network training");
    ASSERT_EQ(dlg.algorithmTabs->count(), 5);
    EXPECT_EQ(dlg.algorithmTabs->tabText(0), "Error Back Propagation");
    EXPECT_EQ(dlg.algorithmTabs->tabText(1), "Fast Back Propagation");
    EXPECT_EQ(dlg.algorithmTabs->tabText(2), "Resilient Back Propagation");
    EXPECT_EQ(dlg.algorithmTabs->tabText(3), "Levenberg-Marquardt");
    EXPECT_EQ(dlg.algorithmTabs->tabText(4), "L-BFGS");
    EXPECT_EQ(dlg.algorithmTabs->currentWidget(), dlg.backPropagationPage);
    EXPECT_EQ(dlg.speedEdit->parentWidget(), dlg.backPropagationPage);
    EXPECT_EQ(dlg.fastSpeedEdit->parentWidget(), dlg.fastBackPropagationPage);
    EXPECT_EQ(dlg.momentumEdit->parentWidget(), dlg.fastBackPropagationPage);
    for (QLineEdit* edit : {dlg.speedEdit, dlg.fastSpeedEdit, dlg.momentumEdit})
        EXPECT_EQ(edit->text(), "0.01");
    EXPECT_EQ(dlg.iterationsEdit->text(), "1000000");
    EXPECT_EQ(dlg.acceptableErrorEdit->text(), "1");
    EXPECT_TRUE(dlg.datasetFileEdit->text().isEmpty());
    EXPECT_FALSE(dlg.datasetFileEdit->isEnabled());
    EXPECT_EQ(dlg.datasetLabel->text(), "Training dataset");
    EXPECT_EQ(dlg.bufferLabel->text(), "Buffer");
    EXPECT_EQ(dlg.browseButton->text(), "Browse");
    EXPECT_EQ(dlg.useEditorCheck->text(), " Use data from the editor ");
    EXPECT_FALSE(dlg.useEditorCheck->isChecked());
    EXPECT_EQ(dlg.startAction->text(), "&Start");
    EXPECT_EQ(dlg.okButton->text(), "&Start");
    EXPECT_TRUE(dlg.okButton->isDefault());
    EXPECT_EQ(dlg.cancelButton->text(), "Cancel");
    EXPECT_FALSE(dlg.FileChecked);
    EXPECT_FALSE(dlg.okButton->isEnabled());
    EXPECT_EQ(TTrainingSetupDialog::DatasetFileFilter,
              "Learning Data Files (*.nld);;Text Data (*.csv *.txt *.tsv);;All Files (*)");

    // The buffer moves in steps of 50 within 50..1000 and cannot be typed into.
    EXPECT_EQ(dlg.bufferEdit->value(), 250);
    // The spin box's own line edit is read-only, so only the arrows change the value.
    EXPECT_TRUE(dlg.bufferEdit->findChild<QLineEdit*>()->isReadOnly());
    // At 50 a step down stays at 50. At 1000 a step up stays at 1000.
    dlg.bufferEdit->setValue(50);
    dlg.bufferEdit->stepDown();
    EXPECT_EQ(dlg.bufferEdit->value(), 50);
    dlg.bufferEdit->stepUp();
    EXPECT_EQ(dlg.bufferEdit->value(), 100);
    dlg.bufferEdit->setValue(1000);
    dlg.bufferEdit->stepUp();
    EXPECT_EQ(dlg.bufferEdit->value(), 1000);

    // Cancel and Escape close it without OK; Start alone accepts.
    dlg.show();
    // Escape rejects the dialog.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(SetupDialog, BrowseAcceptsOnlyAMatchingDatasetFile)
{
    // narrow has one output too few for the net.
    const QString good = datasetFile("good.nld", 3, 2);
    const QString narrow = datasetFile("narrow.nld", 3, 1);
    QString wrongMagic = dir.filePath("magic.nld");
    {
        QFile in(good), out(wrongMagic);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        QByteArray bytes = in.readAll();
        // A copy of the good file whose fourth byte is changed, so its header no longer reads as a
        // dataset.
        bytes[3] = 'X';
        out.write(bytes);
    }
    const QString missing = dir.filePath("missing.nld");
    // Text as the command line takes it: the network's outputs are the last columns.
    const QString text = dir.filePath("good.csv"), narrowText = dir.filePath("narrow.csv");
    {
        // "good.csv" has 5 columns, the 3 inputs followed by the 2 outputs. "narrow.csv" has only
        // 3.
        QFile a(text), b(narrowText);
        ASSERT_TRUE(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
        a.write("a,b,c,y1,y2\n1,2,3,4,5\n");
        b.write("a,b,y\n1,2,3\n");
    }
    struct Case {
        QString file;
        QString reason;  // empty: accepted
    };
    // The two good files come last, so the final state below is that of an accepted binary file.
    const Case cases[] = {
        {narrow, "Incompatible sizes of inputs and outputs"},
        {wrongMagic, "Incorrect dataset file"},
        {missing, "No such file or directory"},
        {narrowText, "(the text has 3 columns, the network 3 inputs and 2 outputs)"},
        {text, ""},
        {good, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        script.messages.clear();
        // Each click of Browse uses the next queued answer.
        script.answerFile(c.file);
        dlg.browseButton->click();
        // Every prompt offers the dataset filter.
        EXPECT_EQ(script.filesShown.back().filter, TTrainingSetupDialog::DatasetFileFilter);
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(script.messages.empty());
            EXPECT_TRUE(dlg.FileChecked);
            EXPECT_EQ(dlg.datasetFileEdit->text(), c.file);
            EXPECT_TRUE(dlg.okButton->isEnabled());
        } else {
            ASSERT_EQ(script.errors().size(), 1u);
            // An error names the file, then " - ", then the reason.
            EXPECT_TRUE(script.errors()[0].startsWith(c.file + " - ")) << script.errors()[0].toStdString();
            EXPECT_TRUE(script.errors()[0].contains(c.reason)) << script.errors()[0].toStdString();
            EXPECT_FALSE(dlg.FileChecked);
            EXPECT_FALSE(dlg.okButton->isEnabled());
        }
    }

    // Browsing again and cancelling: the old name stays, Start does not.
    script.answerFile(QString());
    // An empty answer is a cancel. The name stays in the box, but the file counts as unchecked, so
    // Start stays disabled.
    dlg.browseButton->click();
    EXPECT_EQ(dlg.datasetFileEdit->text(), good);
    EXPECT_FALSE(dlg.FileChecked);
    EXPECT_FALSE(dlg.okButton->isEnabled());
}

// "File ..." of a held-back part takes text too, with labels of some of the
// classes; a path typed into the box stands in for the percentage as well.
TEST_F(SetupDialog, APartFileMayBeTextOfSomeClassesChosenOrTyped)
{
    // "some.csv" ends in a column of class labels. "many.csv" holds three classes in its last
    // column, more than the net's 2 outputs. "wide.txt" has 6 columns where 5 would fit.
    const QString labels = dir.filePath("some.csv"), tooMany = dir.filePath("many.csv"), wide = dir.filePath("wide.txt");
    {
        QFile a(labels), b(tooMany), c(wide);
        ASSERT_TRUE(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly) && c.open(QIODevice::WriteOnly));
        a.write("a,b,c,class\n1,2,3,yes\n");
        b.write("1,2,3,x\n1,2,3,y\n1,2,3,z\n");
        c.write("1 2 3 4 5 6\n");
    }
    struct Case {
        QString file;
        QString reason;  // empty: accepted
    };
    const Case cases[] = {
        {labels, ""},
        {datasetFile("part.nld", 3, 2), ""},
        {tooMany, "(the last column's 3 classes are outputs)"},
        {wide, "(the text has 6 columns, the network 3 inputs and 2 outputs)"},
        {datasetFile("narrow.nld", 3, 1), "Incompatible sizes of inputs and outputs"},
    };
    // The validation and test parts each have a path box, a File button and a percentage field;
    // the same cases run on both.
    for (auto [box, button, percent] : {std::tuple{dlg.validationFileEdit, dlg.validationFileButton, dlg.validationEdit},
                                        std::tuple{dlg.testFileEdit, dlg.testFileButton, dlg.testEdit}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file.toStdString());
            script.messages.clear();
            // Clearing first makes an empty box after a rejection mean that the bad file was not
            // written into it.
            box->clear();
            script.answerFile(c.file);
            button->click();
            if (c.reason.isEmpty()) {
                EXPECT_TRUE(script.messages.empty());
                EXPECT_EQ(box->text(), c.file);
                EXPECT_FALSE(percent->isEnabled());
            } else {
                ASSERT_EQ(script.errors().size(), 1u);
                EXPECT_TRUE(script.errors()[0].contains(c.reason)) << script.errors()[0].toStdString();
                EXPECT_TRUE(box->text().isEmpty());
                EXPECT_TRUE(percent->isEnabled());
            }
        }
        box->clear();
        // Typing a path by hand disables the percentage just as an accepted file does.
        QTest::keyClicks(box, labels);
        EXPECT_EQ(box->text(), labels);
        EXPECT_FALSE(percent->isEnabled());
        // Deleting the path enables the percentage again.
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        EXPECT_TRUE(percent->isEnabled());
    }
}

// A disabled Start says why on the button and in the status bar; an enabled
// one leaves the status bar empty.
TEST_F(SetupDialog, ADisabledStartSaysWhy)
{
    struct Case {
        const char* what;
        int netInputs;
        bool fromEditor;
        int rows, inputs, outputs;
        QString reason;
    };
    // Each case breaks one condition, or none.
    const Case cases[] = {
        {"no layers", 0, true, 5, 3, 2, "The network has no layers to train: add one with Edit > Add layer"},
        {"no file", 3, false, 5, 3, 2,
         "No training data: choose a file with Browse, or tick \" Use data from the editor \""},
        {"empty editor", 3, true, 0, 3, 2,
         "The training data editor holds no patterns: open or type some with Edit > Training data"},
        {"inputs", 3, true, 5, 2, 2, "The editor's data have 2 inputs, the network 3"},
        {"outputs", 3, true, 5, 3, 1, "The editor's data have 1 outputs, the network 2"},
        {"fits", 3, true, 5, 3, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlg.NetInputs = c.netInputs;
        editor.InputMatrix().SetSize(c.rows, c.inputs);
        editor.OutputMatrix().SetSize(c.rows, c.outputs);
        dlg.useEditorCheck->setChecked(c.fromEditor);
        // updateStart is called directly, since changing the editor's matrices alone need not
        // refresh the button.
        dlg.updateStart();
        EXPECT_EQ(dlg.okButton->isEnabled(), c.reason.isEmpty());
        // StartBlocker, the status bar and the tooltip all carry the same reason. With no reason
        // the tooltip describes Start instead.
        EXPECT_EQ(dlg.StartBlocker(), c.reason);
        EXPECT_EQ(dlg.statusBar->currentMessage(), c.reason);
        EXPECT_EQ(dlg.okButton->toolTip(), c.reason.isEmpty() ? "Start training with these settings" : c.reason);
    }
}

TEST_F(SetupDialog, TheEditorAsSourceNeedsAPatternOfTheNetworksShape)
{
    // The ground of an enabled line edit, compared with the dataset box below.
    const QColor window = QApplication::palette().color(QPalette::Active, QPalette::Base);
    const QColor face = QApplication::palette().color(QPalette::Button);
    EXPECT_EQ(ground(*dlg.datasetFileEdit), window);
    EXPECT_TRUE(dlg.browseButton->isEnabled());

    struct Case {
        int rows, inputs, outputs;
        bool start;
    };
    // 0 patterns blocks Start and 1 pattern is enough. 2 inputs or 1 output blocks it.
    const Case cases[] = {{0, 3, 2, false}, {1, 3, 2, true}, {5, 3, 2, true}, {5, 2, 2, false}, {5, 3, 1, false}};
    for (const Case& c : cases) {
        editor.InputMatrix().SetSize(c.rows, c.inputs);
        editor.OutputMatrix().SetSize(c.rows, c.outputs);
        // Unchecking first makes the next setChecked(true) a real change, so the dialog reacts
        // even when the box was already ticked.
        dlg.useEditorCheck->setChecked(false);
        dlg.useEditorCheck->setChecked(true);
        EXPECT_EQ(dlg.okButton->isEnabled(), c.start) << c.rows << " x " << c.inputs << " -> " << c.outputs;
        EXPECT_EQ(dlg.CanStart(), c.start);
    }
    // With the editor as the source, Browse is disabled and the file box takes the button colour.
    EXPECT_FALSE(dlg.browseButton->isEnabled());
    EXPECT_EQ(ground(*dlg.datasetFileEdit), face);

    // A confirmed file counts again as soon as the editor is no longer the source.
    script.answerFile(datasetFile("good.nld", 3, 2));
    // Browse needs the editor unticked. The accepted file then stays confirmed while the editor is
    // ticked.
    dlg.useEditorCheck->setChecked(false);
    dlg.browseButton->click();
    dlg.useEditorCheck->setChecked(true);
    // An empty editor blocks Start while it is the source, even with a confirmed file present.
    editor.InputMatrix().SetSize(0, 3);
    dlg.updateStart();
    EXPECT_FALSE(dlg.okButton->isEnabled());
    dlg.useEditorCheck->setChecked(false);
    // Unticking makes the confirmed file count again, with no new Browse.
    EXPECT_TRUE(dlg.okButton->isEnabled());
    EXPECT_TRUE(dlg.browseButton->isEnabled());
    EXPECT_EQ(ground(*dlg.datasetFileEdit), window);

    // Start closes the dialog with OK.
    dlg.show();
    // Clicking Start accepts and hides the dialog.
    QTest::mouseClick(dlg.okButton, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
}

}  // namespace

namespace {

// What was set at the last Start comes back in a new dialog from the same
// settings; keys that are missing or hold nonsense leave the defaults.
TEST_F(SetupDialog, SettingsComeBackInTheNextProgram)
{
    // An INI file in the temporary directory, so the test leaves the user's own settings alone.
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    dlg.algorithmTabs->setCurrentIndex(2);
    dlg.rpropInitialEdit->setText("0.05");
    dlg.iterationsEdit->setText("300");
    dlg.validationEdit->setText("20");
    dlg.bufferEdit->setValue(100);
    dlg.useEditorCheck->setChecked(true);
    // SaveSettings writes the current page, the fields, the buffer and the editor tick.
    dlg.SaveSettings(settings);

    // A new dialog reads the same file, as a later run of the program would.
    TTrainingSetupDialog next;
    next.LoadSettings(settings);
    EXPECT_EQ(next.algorithmTabs->currentIndex(), 2);
    EXPECT_EQ(next.rpropInitialEdit->text(), "0.05");
    EXPECT_EQ(next.iterationsEdit->text(), "300");
    EXPECT_EQ(next.validationEdit->text(), "20");
    EXPECT_EQ(next.bufferEdit->value(), 100);
    EXPECT_TRUE(next.useEditorCheck->isChecked());
    EXPECT_EQ(next.speedEdit->text(), "0.01") << "what was not changed stays the default";

    QSettings odd(dir.filePath("odd.ini"), QSettings::IniFormat);
    // Page 9 is past the five tabs and "many" is not a number. Both keys are ignored.
    odd.setValue("training/page", 9);
    odd.setValue("training/buffer", "many");
    TTrainingSetupDialog fresh;
    fresh.LoadSettings(odd);
    EXPECT_EQ(fresh.algorithmTabs->currentIndex(), 0);
    // A third, untouched dialog supplies the default buffer size for comparison.
    EXPECT_EQ(fresh.bufferEdit->value(), TTrainingSetupDialog().bufferEdit->value());
}

}  // namespace
