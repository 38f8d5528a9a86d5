#include <fstream>

#include <QAction>
#include <QCheckBox>
#include <QChart>
#include <QChartView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QXYSeries>
#include <QTest>

#include "analysis/gui/GraphsWindow.h"
#include "data/gui/DataEditor.h"
#include "data/gui/TextImportDialog.h"
#include "engine/InputEncoding.h"
#include "training/gui/ProgressWindow.h"
#include "training/gui/TrainingSetupDialog.h"
#include "workbench/gui/MainWindowFixture.h"

namespace {

// A category and a gap in each input column; the category "blue" and the
// size's gap make five inputs.
const char* const kMachines = "colour,size,load\nred,1,0.5\nblue,,1.5\nred,4,2.5\n,2,3.5\n";

class RawColumns : public MainWindowFixture {
protected:
    void importMachines()
    {
        const QString file = path("machines.csv");
        std::ofstream(file.toStdString(), std::ios::binary) << kMachines;
        script.answerFile(file);
        answerDialog<TTextImportDialog>([](TTextImportDialog& dialog) {
            dialog.missingEdit->setCurrentIndex(1);
            return true;
        });
        form->dataEditor->importTextAction->trigger();
    }

    // Imports text into the editor as the dialog proposes, missing cells
    // marked by inputs of their own when indicators is set.
    void importText(const QString& name, const std::string& text, bool indicators = false)
    {
        std::ofstream(path(name).toStdString(), std::ios::binary) << text;
        script.answerFile(path(name));
        answerDialog<TTextImportDialog>([indicators](TTextImportDialog& dialog) {
            dialog.missingEdit->setCurrentIndex(indicators ? 1 : 0);
            return true;
        });
        form->dataEditor->importTextAction->trigger();
    }

    // A network trained on a size and a colour: blue, green or red.
    void networkOfSizeAndColour()
    {
        newNetwork(4);
        addLayer(1, 0);
        importText("train.csv", "size,colour,y\n1,blue,0.5\n2,green,1.5\n3,red,2.5\n");
        ASSERT_EQ(EncodedInputNames(form->Net->InputEncoding),
                  (std::vector<std::string>{"size", "colour=blue", "colour=green", "colour=red"}));
    }

    std::vector<double> editorInputs(int row) const
    {
        std::vector<double> inputs;
        for (int i = 0; i < form->dataEditor->InputMatrix().Cols(); ++i)
            inputs.push_back(double(form->dataEditor->InputMatrix().GetItem(row, i)));
        return inputs;
    }

    // The machines' rows as the core encodes and evaluates them, one output each.
    std::vector<double> coreOutputs() const
    {
        const TRawCell rows[4][2] = {{TRawCell::Of("red"), TRawCell::Of(1.0)},
                                     {TRawCell::Of("blue"), TRawCell::Gap()},
                                     {TRawCell::Of("red"), TRawCell::Of(4.0)},
                                     {TRawCell::Gap(), TRawCell::Of(2.0)}};
        const std::unique_ptr<TNeuroNet> net = form->Net->Clone();
        std::vector<double> outputs;
        for (const auto& row : rows) {
            std::vector<double> inputs(std::size_t(EncodedWidth(net->InputEncoding)));
            std::vector<std::string> unseen;
            std::string reason;
            EXPECT_TRUE(EncodeRow(net->InputEncoding, row, inputs.data(), unseen, reason)) << reason;
            FillGaps(net->InputEncoding, inputs.data());
            net->SetInputs(int(inputs.size()), inputs.data());
            EXPECT_TRUE(net->Evaluate());
            outputs.push_back(net->Outputs[0]);
        }
        return outputs;
    }
};

TEST_F(RawColumns, TheNetworkTakesTheImportsEncodingWhenItFitsAndUndoGivesItBack)
{
    newNetwork(5);
    addLayer(1, 0);
    importMachines();
    EXPECT_TRUE(script.messages.empty());
    ASSERT_FALSE(form->dataEditor->InputEncoding().Empty());
    EXPECT_EQ(form->Net->InputEncoding, form->dataEditor->InputEncoding());
    EXPECT_TRUE(form->NetworkChanged());
    EXPECT_EQ(form->undoAction->text(), "&Undo Import text");
    form->undoAction->trigger();
    EXPECT_TRUE(form->Net->InputEncoding.Empty());
    EXPECT_TRUE(form->dataEditor->InputTitles().size() == 5) << "the data keep their own titles";

    // A network read from its file keeps its encoding, and numbers alone leave it as it is.
    form->redoAction->trigger();
    ASSERT_TRUE(form->WriteNetFile(path("machines.crv")));
    form->ReadNetFile(path("machines.crv"));
    EXPECT_EQ(form->Net->InputEncoding, form->dataEditor->InputEncoding());
    const QString plain = path("plain.csv");
    std::ofstream(plain.toStdString(), std::ios::binary) << "1,2,3,4,5,6\n";
    script.answerFile(plain);
    answerDialog<TTextImportDialog>([](TTextImportDialog&) { return true; });
    form->dataEditor->importTextAction->trigger();
    EXPECT_TRUE(form->dataEditor->InputEncoding().Empty());
    EXPECT_EQ(EncodedInputNames(form->Net->InputEncoding),
              (std::vector<std::string>{"colour=blue", "colour=red", "colour missing", "size", "size missing"}));
    EXPECT_EQ(form->dataEditor->InputTitles(),
              (QStringList{"colour=blue", "colour=red", "colour missing", "size", "size missing"}))
        << "inputs without names of their own are the network's";
}

// A network of other inputs is left as it is, as for any data that do not
// fit it; once its inputs fit, a run on the editor's data gives it the encoding.
TEST_F(RawColumns, ANetworkOfOtherInputsTakesTheEncodingAtARunsStart)
{
    newNetwork(2);
    addLayer(1, 0);
    importMachines();
    EXPECT_TRUE(form->Net->InputEncoding.Empty());
    EXPECT_EQ(form->undoAction->text(), "&Undo Add layer") << "nothing changed";

    form->Net->SetInputCount(5);
    answerDialog<TTrainingSetupDialog>([](TTrainingSetupDialog& dlg) {
        dlg.useEditorCheck->setChecked(true);
        dlg.algorithmTabs->setCurrentWidget(dlg.backPropagationPage);
        dlg.iterationsEdit->setText("3");
        EXPECT_TRUE(dlg.okButton->isEnabled());
        return true;
    });
    form->trainingAction->trigger();
    form->progressWindow->hide();
    EXPECT_EQ(EncodedInputNames(form->Net->InputEncoding),
              (std::vector<std::string>{"colour=blue", "colour=red", "colour missing", "size", "size missing"}));
    const TInputEncoding& data = form->dataEditor->InputEncoding();
    ASSERT_EQ(form->Net->InputEncoding.Columns.size(), data.Columns.size());
    for (std::size_t c = 0; c < data.Columns.size(); ++c)
        EXPECT_EQ(form->Net->InputEncoding.Columns[c].Categories, data.Columns[c].Categories);
}

// What the graphs window and the evaluation show for the editor's rows is
// what the core makes of the raw rows, to the last bit.
TEST_F(RawColumns, TheGraphsWindowsOutputsAreTheCoresOfTheRawRows)
{
    newNetwork(5);
    addLayer(3, 2);
    addLayer(1, 0);
    importMachines();
    ASSERT_FALSE(form->Net->InputEncoding.Empty());
    const std::vector<double> expected = coreOutputs();
    QList<QPointF> points;
    answerDialog<TGraphsWindow>([&](TGraphsWindow& g) {
        g.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&g));
        g.editorDataAction->trigger();
        EXPECT_TRUE(g.HasData());
        if (auto* series = qobject_cast<QXYSeries*>(g.lagChart->chart()->series().value(1)))
            points = series->points();
        g.hide();
        return false;
    });
    form->graphsAction->trigger();
    EXPECT_TRUE(script.messages.empty());
    const double targets[4] = {0.5, 1.5, 2.5, 3.5};
    ASSERT_EQ(points.size(), 4);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(points[p].x(), targets[p]);
        EXPECT_EQ(points[p].y(), expected[std::size_t(p)]) << "pattern " << p + 1;
    }

    // The same numbers as a dataset file, which has no names of its own:
    // the network's name its inputs.
    form->dataEditor->WriteDataset(path("machines.nld"));
    script.answerFile(path("machines.nld"));
    QStringList named;
    answerDialog<TGraphsWindow>([&](TGraphsWindow& g) {
        g.loadAction->trigger();
        for (int i = 0; i < g.inputList->count(); ++i)
            named << g.inputList->item(i)->text();
        return false;
    });
    form->graphsAction->trigger();
    EXPECT_EQ(named, (QStringList{" Input 1 colour=blue", " Input 2 colour=red", " Input 3 colour missing",
                                  " Input 4 size", " Input 5 size missing"}));

    // The fourth row, its colour missing, typed as the editor shows it and evaluated (F9).
    EXPECT_EQ(form->dataEditor->InputMatrix().GetItem(3, 2), 1.0L);
    typeInputs({"0", "1", "1", "2", "0"});
    form->evaluateAction->trigger();
    EXPECT_EQ(form->Net->Outputs.at(0), expected[3]);
}

}  // namespace

namespace {

// Weights of every layer, for comparing two runs.
std::vector<double> weightsOf(const TNeuroNet& net)
{
    std::vector<double> all;
    for (const auto& layer : net.Layers) {
        all.insert(all.end(), layer->Weights.begin(), layer->Weights.end());
        all.insert(all.end(), layer->Bias.begin(), layer->Bias.end());
    }
    return all;
}

// The same raw file chosen with Browse trains the network as its import
// into the editor does: its gaps are filled with the same fills.
TEST_F(RawColumns, ARawFileChosenForARunTrainsAsItsImportDoes)
{
    newNetwork(5);
    addLayer(1, 0);
    importMachines();
    ASSERT_FALSE(form->Net->InputEncoding.Empty());
    const std::unique_ptr<TNeuroNet> start = form->Net->Clone();
    std::vector<std::vector<double>> trained;
    for (const bool editor : {true, false}) {
        if (!editor)
            script.answerFile(path("machines.csv"));
        answerDialog<TTrainingSetupDialog>([editor](TTrainingSetupDialog& dlg) {
            dlg.useEditorCheck->setChecked(editor);
            if (!editor)
                dlg.browseButton->click();
            dlg.algorithmTabs->setCurrentWidget(dlg.backPropagationPage);
            dlg.iterationsEdit->setText("5");
            EXPECT_TRUE(dlg.okButton->isEnabled()) << (editor ? "the editor" : "the file");
            return true;
        });
        form->trainingAction->trigger();
        form->progressWindow->hide();
        EXPECT_TRUE(script.errors().empty()) << (script.errors().empty() ? "" : script.errors()[0].toStdString());
        trained.push_back(weightsOf(*form->Net));
        EXPECT_EQ(form->Net->InputEncoding, start->InputEncoding);
        form->undoAction->trigger();
    }
    EXPECT_EQ(trained[0], trained[1]);
    EXPECT_NE(trained[0], weightsOf(*start));
}

}  // namespace

namespace {

// A test file without a header is the network's columns by their place, as
// the command line takes it: its categories feed the network's inputs for
// them, a category the network does not know is said, and the network keeps
// its categories and fills.
TEST_F(RawColumns, AFileWithoutAHeaderIsTheNetworksColumnsByPlace)
{
    networkOfSizeAndColour();
    const TInputEncoding trained = form->Net->InputEncoding;
    importText("test.csv", "4,blue,0\n5,red,1\n,yellow,2\n");
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text, "Categories the network does not know, taken as none of its own: colour=yellow");
    EXPECT_TRUE(script.questionsShown.empty());
    EXPECT_EQ(form->Net->InputEncoding, trained);
    EXPECT_EQ(form->dataEditor->InputEncoding(), trained);
    EXPECT_EQ(editorInputs(1), (std::vector<double>{5, 0, 0, 1})) << "red at red's input";
    EXPECT_EQ(editorInputs(2), (std::vector<double>{2, 0, 0, 0})) << "the network's fill, no colour";
    form->undoAction->trigger();
    EXPECT_TRUE(form->Net->InputEncoding.Empty()) << "the test file's import changed nothing to undo";
}

// A header that names other columns: the person says whether they are the
// network's columns or new ones the network takes instead; Cancel imports
// nothing.
TEST_F(RawColumns, OtherNamesAskWhetherTheColumnsAreTheNetworksOrNew)
{
    struct Case {
        Prompts::Choice answer;
        std::vector<std::string> networkInputs;
        std::vector<double> firstRow;
    };
    const std::vector<std::string> trained{"size", "colour=blue", "colour=green", "colour=red"};
    const Case cases[] = {
        {Prompts::Choice::Yes, trained, {5, 0, 0, 1}},
        {Prompts::Choice::No, {"width", "shade=blue", "shade=red", "shade=yellow"}, {5, 0, 1, 0}},
        {Prompts::Choice::Cancel, trained, {1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        networkOfSizeAndColour();
        script.questionsShown.clear();
        script.answerChoice(c.answer);
        importText("other.csv", "width,shade,y\n5,red,1\n6,yellow,0\n7,blue,1\n");
        ASSERT_EQ(script.questionsShown.size(), 1u);
        EXPECT_TRUE(script.questionsShown[0].startsWith("Column 1 is named 'width' where the network's column 1 is 'size'."))
            << script.questionsShown[0].toStdString();
        EXPECT_EQ(EncodedInputNames(form->Net->InputEncoding), c.networkInputs);
        EXPECT_EQ(form->dataEditor->InputEncoding(), form->Net->InputEncoding);
        EXPECT_EQ(editorInputs(0), c.firstRow);
        if (c.answer == Prompts::Choice::No) {
            EXPECT_EQ(form->undoAction->text(), "&Undo Import text");
            form->undoAction->trigger();
            EXPECT_EQ(EncodedInputNames(form->Net->InputEncoding), trained);
        }
    }
}

// Columns the network does not take that make as many inputs as it takes:
// they replace its own columns only when the person says so.
TEST_F(RawColumns, OtherColumnsOfAsManyInputsReplaceTheNetworksOnlyWhenAsked)
{
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        networkOfSizeAndColour();
        const TInputEncoding trained = form->Net->InputEncoding;
        script.messages.clear();
        script.answerConfirm(yes);
        importText("four.csv", "a,b,c,d,y\n1,,3,4,5\n2,3,4,5,6\n");
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages[0].kind, ScriptedPrompts::Kind::Confirm);
        if (yes) {
            EXPECT_EQ(EncodedInputNames(form->Net->InputEncoding), (std::vector<std::string>{"a", "b", "c", "d"}));
            EXPECT_EQ(form->dataEditor->InputEncoding(), form->Net->InputEncoding);
        } else {
            EXPECT_EQ(form->Net->InputEncoding, trained);
            EXPECT_EQ(form->dataEditor->InputEncoding(), trained) << "the editor keeps its data";
        }
    }
}

// A file without gaps for a network that marks missing cells comes in with
// those inputs 0, and the network runs on it.
TEST_F(RawColumns, AFileWithoutGapsIsEncodedForANetworkWithMissingInputs)
{
    newNetwork(4);
    addLayer(1, 0);
    importText("gaps.csv", "size,load,y\n1,,0.5\n,2,1.5\n3,4,2.5\n", true);
    const TInputEncoding trained = form->Net->InputEncoding;
    ASSERT_EQ(EncodedInputNames(trained), (std::vector<std::string>{"size", "size missing", "load", "load missing"}));
    importText("full.csv", "size,load,y\n5,6,1\n7,8,0\n");
    EXPECT_TRUE(script.messages.empty());
    EXPECT_EQ(form->dataEditor->InputEncoding(), trained);
    EXPECT_EQ(form->Net->InputEncoding, trained);
    EXPECT_EQ(editorInputs(1), (std::vector<double>{7, 0, 8, 0}));

    answerDialog<TTrainingSetupDialog>([](TTrainingSetupDialog& dlg) {
        dlg.useEditorCheck->setChecked(true);
        dlg.algorithmTabs->setCurrentWidget(dlg.backPropagationPage);
        dlg.iterationsEdit->setText("2");
        EXPECT_TRUE(dlg.okButton->isEnabled());
        return true;
    });
    form->trainingAction->trigger();
    form->progressWindow->hide();
    EXPECT_TRUE(script.errors().empty()) << (script.errors().empty() ? "" : script.errors()[0].toStdString());
}

}  // namespace
