/*
 * Checks the main window's fixed layout, its menus, toolbar and shortcuts, and each edit, run,
 * view and help command, using the same scripted-prompt fixture. Each test queues answers or
 * dialog fillers, triggers a QAction, a button click or a key, then inspects the window's network,
 * the state of its actions and what the script recorded. Several tests cover how typed text is
 * parsed and which error is reported, and how layers are rebuilt when a size changes. Others check
 * that a training run blocks commands and that every change goes through a named undo stack, with
 * networks compared by their encoded file bytes.
 */
#include <cmath>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTextBrowser>
#include <QToolButton>

#include "data/NumberText.h"
#include "analysis/gui/OutputChartsDialog.h"
#include "analysis/gui/ProfilerDialog.h"
#include "workbench/gui/ManualWindow.h"
#include "files/NetFile.h"
#include "analysis/gui/GraphsWindow.h"
#include "data/gui/DataEditor.h"
#include "training/gui/ProgressWindow.h"
#include "training/gui/TrainingSetupDialog.h"
#include "workbench/gui/AboutBox.h"
#include "workbench/gui/AddLayerDialog.h"
#include "workbench/gui/InputVectorDialog.h"
#include "workbench/gui/LayerDialog.h"
#include "workbench/gui/NetworkDiagram.h"
#include "workbench/gui/OutputsDialog.h"
#include "workbench/gui/MainWindowFixture.h"

namespace {

using Shell = MainWindowFixture;

// Flattens a menu into its item texts, with separators as "-", so a whole menu can be compared as
// one list in menu order.
QStringList actionTexts(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Matches the exact title, mnemonic ampersand included, such as "&File"; returns nullptr when no
// top-level menu has that title.
const QMenu* menuNamed(const TMainWindow& form, const QString& title)
{
    for (const QAction* a : form.menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

// The freshly built window, before any command: one input, no layers, an untitled name and a fixed
// size.
TEST_F(Shell, StartsWithAOneInputNetworkAndTheFixedLayout)
{
    EXPECT_EQ(form->objectName(), "mainWindow");
    EXPECT_EQ(form->windowTitle(), " Corvalith");
    EXPECT_EQ(form->FileName, "Untitled");
    EXPECT_FALSE(form->Training);
    EXPECT_FALSE(form->TrainAlgorithm);
    EXPECT_EQ(form->Net->InputCount(), 1);
    EXPECT_EQ(form->Net->LayerCount(), 0);
    EXPECT_FALSE(form->layerParametersAction->isEnabled());
    EXPECT_EQ(form->size(), QSize(914, 601));

    EXPECT_EQ(form->diagramScroll->viewport()->palette().color(QPalette::Window), QColor(127, 127, 127));
    EXPECT_EQ(form->diagram->objectName(), "diagram");
    EXPECT_EQ(form->diagram->pos(), QPoint(8, 8));
    EXPECT_EQ(form->diagram->LastBox, 1) << "the start-up network is drawn: inputs and outputs";

    // The dialogs come after the window, in the start-up order, and live with it.
    QList<QDialog*> dialogs = form->findChildren<QDialog*>(Qt::FindDirectChildrenOnly);
    const QList<QDialog*> startUpOrder = {form->addLayerDialog, form->inputVectorDialog, form->layerDialog,
                                          form->outputsDialog, form->trainingSetupDialog, form->progressWindow,
                                          form->aboutBox, form->graphsWindow, form->profilerDialog,
                                          form->outputChartsDialog, form->dataEditor};
    EXPECT_EQ(dialogs, startUpOrder);

    // Status panels are looked up by the object names StatusPanel0 to StatusPanel2; they must be
    // 128, 192 and 50 pixels wide and start empty.
    const int widths[] = {128, 192, 50};
    for (int i = 0; i < 3; ++i) {
        auto* panel = form->mainStatusBar->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->width(), widths[i]);
        EXPECT_TRUE(panel->text().isEmpty());
    }
}

TEST_F(Shell, MenusHoldTheCommandsInOrderWithTheirShortcuts)
{
    EXPECT_EQ(actionTexts(menuNamed(*form, "&File")),
              QStringList({"&New", "&Open ...", "&Save ... ", "Save &as ...", "Export as &C ...", "Export as ONN&X ...",
                           "Open s&weep summary ...", "Save &report ...",
                           "-", "&Exit"}));
    EXPECT_EQ(actionTexts(menuNamed(*form, "&Edit")),
              QStringList({"&Undo", "&Redo", "-", "&Add layer ...", "-", "&Layer parameters ...", "&Input vector ...",
                           "&Standardized inputs", "-", "&View", "-", "&Training data ..."}));
    EXPECT_EQ(actionTexts(form->viewMenu), QStringList({"&Toolbar", "&Status", "&Labels", "&Compact"}));
    EXPECT_EQ(actionTexts(menuNamed(*form, "&Run")),
              QStringList({"&Evaluate network", "-", "&Graphs ...", "&Profiler ...", "&Charts ...", "-",
                           "&Network training ..."}));
    EXPECT_EQ(actionTexts(menuNamed(*form, "&Help")), QStringList({"&Manual", "&About ..."}));

    struct Shortcut {
        const char* action;
        QKeySequence keys;
    };
    // Each action is found by its objectName; an empty QKeySequence asserts that the action has no
    // shortcut at all.
    for (const Shortcut& s : {Shortcut{"newAction", QKeySequence("Ctrl+N")}, Shortcut{"openAction", QKeySequence("Ctrl+L")},
                              Shortcut{"saveAction", QKeySequence("Ctrl+S")}, Shortcut{"exitAction", QKeySequence("F10")},
                              Shortcut{"addLayerAction", QKeySequence("F5")}, Shortcut{"evaluateAction", QKeySequence("F9")},
                              Shortcut{"saveAsAction", QKeySequence()}, Shortcut{"layerParametersAction", QKeySequence()}}) {
        auto* action = form->findChild<QAction*>(s.action);
        ASSERT_NE(action, nullptr) << s.action;
        EXPECT_EQ(action->shortcut(), s.keys) << s.action;
    }
    // These actions are enabled even on the empty start-up network, unlike Layer parameters.
    for (const char* name : {"inputVectorAction", "trainingDataAction", "graphsAction", "profilerAction", "outputChartsAction",
                             "trainingAction", "aboutAction", "toolBarAction", "statusBarAction", "numberLabelsAction", "compactAction"}) {
        auto* action = form->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_TRUE(action->isEnabled()) << name;
    }
    EXPECT_TRUE(form->toolBarAction->isChecked());
    EXPECT_TRUE(form->statusBarAction->isChecked());
    EXPECT_TRUE(form->numberLabelsAction->isChecked());
    EXPECT_FALSE(form->compactAction->isChecked());
}

TEST_F(Shell, ToolbarButtonsInOrderWithTheirHints)
{
    struct Button {
        const char* name;
        const char* hint;
    };
    // One entry per toolbar action, separators included as "-"; the size is asserted first so the
    // loop never reads past the table.
    const Button expected[] = {
        {"newButton", " Create new network "},   {"addLayerButton", " Add layer of neurons (F5)"},
        {"-", nullptr},                            {"openButton", " Load network from file "},
        {"saveButton", " Save network to file "}, {"reloadButton", " Reload network from file "},
        {"-", nullptr},                            {"evaluateButton", " Evaluate network (F9) "},
        {"-", nullptr},                            {"randomizeButton", " Randomize network "},
        {"trainingButton", " Network training "},     {"-", nullptr},
        {"graphsButton", " Plotting graphs "},     {"-", nullptr},
    };
    QList<QAction*> actions = form->mainToolBar->actions();
    ASSERT_EQ(actions.size(), int(std::size(expected)));
    for (int i = 0; i < actions.size(); ++i) {
        if (QString(expected[i].name) == "-") {
            EXPECT_TRUE(actions[i]->isSeparator()) << i;
            continue;
        }
        // The name and tooltip belong to the toolbar's widget, so they are reached through
        // widgetForAction; every button must also carry an icon.
        QWidget* widget = form->mainToolBar->widgetForAction(actions[i]);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->objectName(), expected[i].name);
        EXPECT_EQ(widget->toolTip(), expected[i].hint) << expected[i].name;
        EXPECT_FALSE(actions[i]->icon().isNull()) << expected[i].name;
    }
}

TEST_F(Shell, NewNetworkAsksForTheInputCountAndStartsOver)
{
    addLayer(2, 0);
    ASSERT_TRUE(form->layerParametersAction->isEnabled());

    newNetwork(3);
    ASSERT_EQ(script.queriesShown.size(), 1u);
    EXPECT_EQ(script.queriesShown[0].caption, " Nerual Network");
    EXPECT_EQ(script.queriesShown[0].prompt, "Number of inputs");
    // The default offered is the current input count, which is 1 from start-up.
    EXPECT_EQ(script.queriesShown[0].defaultText, "1");
    EXPECT_EQ(form->Net->InputCount(), 3);
    EXPECT_EQ(form->Net->LayerCount(), 0);
    EXPECT_FALSE(form->layerParametersAction->isEnabled());
    EXPECT_EQ(form->windowTitle(), " Corvalith");
    EXPECT_EQ(form->FileName, "Untitled");

    // Asking for 0 inputs still builds a network with one input, and the default offered this time
    // was 3, the previous count.
    newNetwork(0);
    EXPECT_EQ(script.queriesShown[1].defaultText, "3");
    EXPECT_EQ(form->Net->InputCount(), 1) << "the network brings the count into range";
}

TEST_F(Shell, NewNetworkWithBadTextOrCancelKeepsTheNetwork)
{
    newNetwork(3);
    const TNeuroNet* before = form->Net.get();

    // Non-numeric text is reported with the integer-parse message; a nullopt answer cancels the
    // query and reports nothing. Neither replaces the network object.
    script.answerQuery(QStringLiteral("three"));
    form->newAction->trigger();
    script.answerQuery(std::nullopt);
    form->newAction->trigger();

    EXPECT_EQ(form->Net.get(), before);
    EXPECT_EQ(script.errors(), std::vector<QString>{"'three' is not a valid integer value"});
}

TEST_F(Shell, AddLayerBuildsTheLayerFromTheDialog)
{
    newNetwork(3);
    // Index 2 of the activation combo gives Tanh; the weight range is typed from 0.5 down to 0.25,
    // and bias init index 1 gives zero biases.
    answerDialog<TAddLayerDialog>([](TAddLayerDialog& dlg) {
        dlg.neuronCountEdit->setValue(4);
        dlg.activationCombo->setCurrentIndex(2);
        dlg.weightInitGroup->setItemIndex(0);
        dlg.weightFromEdit->setText("0.5");
        dlg.weightToEdit->setText("0.25");
        dlg.biasInitGroup->setItemIndex(1);
        return true;
    });
    form->addLayerAction->trigger();

    ASSERT_EQ(form->Net->LayerCount(), 1);
    const TLayer& layer = form->Net->Layer(1);
    EXPECT_EQ(layer.NeuronCount(), 4);
    EXPECT_EQ(layer.InputCount(), 3);
    EXPECT_EQ(ActivationOf(layer.Params), TActivation::Tanh);
    EXPECT_EQ(layer.Params.WeightInit, 0);
    EXPECT_EQ(layer.Params.BiasInit, 1);
    EXPECT_EQ(layer.Params.WeightFrom, 0.5);
    EXPECT_EQ(layer.Params.WeightTo, 0.25);
    // Every drawn weight falls in (0.25, 0.5], even though From is larger than To.
    for (double w : layer.Weights) {
        EXPECT_GT(w, 0.25);
        EXPECT_LE(w, 0.5);
    }
    for (double b : layer.Bias)
        EXPECT_EQ(b, 0);
    EXPECT_TRUE(form->layerParametersAction->isEnabled());
    EXPECT_EQ(form->diagram->LastBox, 2);

    // The second layer takes its input count from the first layer's 4 neurons.
    addLayer(2, 1);
    EXPECT_EQ(form->Net->Layer(2).InputCount(), 4);
    EXPECT_EQ(form->Net->OutputCount(), 2);
}

TEST_F(Shell, AddLayerReportsTheFirstBadRangeTextEvenInADisabledGroup)
{
    struct Case {
        QString weightFrom, biasFrom, biasTo, error;
    };
    // Each case sets zero biases, which disables both bias range fields, yet their text is still
    // parsed in the order weight from, bias from, bias to, and only the first bad one is reported.
    // In case 1, "1,5" wins over the bad "z"; in case 2, "z" wins over "y"; in case 3, 1e400 lies
    // beyond the double range and gives the overflow message.
    const Case cases[] = {
        {"1,5", "z", "-1", "'1,5' is not a valid floating point value"},
        {"-1", "z", "y", "'z' is not a valid floating point value"},
        {"-1", "-1", "1e400", "Floating point overflow"},
    };
    for (const Case& c : cases) {
        answerDialog<TAddLayerDialog>([&](TAddLayerDialog& dlg) {
            dlg.biasInitGroup->setItemIndex(1);  // bias zeros: both range fields are disabled
            dlg.weightFromEdit->setText(c.weightFrom);
            dlg.biasFromEdit->setText(c.biasFrom);
            dlg.biasToEdit->setText(c.biasTo);
            return true;
        });
        form->addLayerAction->trigger();
        ASSERT_FALSE(script.errors().empty());
        EXPECT_EQ(script.errors().back(), c.error);
        EXPECT_EQ(form->Net->LayerCount(), 0);
        EXPECT_FALSE(form->layerParametersAction->isEnabled());
    }
}

TEST_F(Shell, AddLayerCancelledAddsNothing)
{
    answerDialog<TAddLayerDialog>([](TAddLayerDialog&) { return false; });
    form->addLayerAction->trigger();
    EXPECT_EQ(form->Net->LayerCount(), 0);
    EXPECT_FALSE(form->layerParametersAction->isEnabled());
}

// Biases set to 0.123456789 show as 1.2346E-001. OK writes every cell back, so each value becomes
// what its five-significant-digit text parses to.
TEST_F(Shell, LayerDialogShowsTheLayerAndOkCutsWeightsToFiveDigits)
{
    newNetwork(3);
    addLayer(2, 1);
    const TLayer& layer = form->Net->Layer(1);
    std::vector<double> weights = layer.Weights, biases = layer.Bias;
    for (double& b : biases)
        b = 0.123456789;
    form->Net->Layer(1).Bias = biases;
    form->Net->Evaluate();

    // The query answer picks layer 1 for the dialog.
    script.answerQuery(QStringLiteral("1"));
    answerDialog<TLayerDialog>([&](TLayerDialog& dlg) {
        EXPECT_EQ(dlg.windowTitle(), " Layer 1");
        EXPECT_EQ(dlg.neuronCountEdit->value(), 2);
        EXPECT_EQ(dlg.activationCombo->currentIndex(), 1);
        // Column 0 and row 0 of the weight grid are headers: 4 columns cover 3 inputs and 3 rows
        // cover 2 neurons. Cell (2,1), neuron 1's second weight, therefore holds weights[1], so
        // the weights are stored neuron by neuron.
        EXPECT_EQ(dlg.weightGrid->columnCount(), 4);
        EXPECT_EQ(dlg.weightGrid->rowCount(), 3);
        EXPECT_EQ(dlg.biasGrid->rowCount(), 2);
        EXPECT_EQ(cellText(*dlg.weightGrid, 0, 0), "");
        EXPECT_EQ(cellText(*dlg.weightGrid, 3, 0), "3");
        EXPECT_EQ(cellText(*dlg.weightGrid, 0, 2), "2");
        EXPECT_EQ(cellText(*dlg.weightGrid, 2, 1), QString::fromStdString(FormatShortScientific(weights[1])));
        EXPECT_EQ(cellText(*dlg.biasGrid, 0, 1), "2");
        EXPECT_EQ(cellText(*dlg.biasGrid, 1, 1), "1.2346E-001");
        return true;
    });
    form->layerParametersAction->trigger();
    EXPECT_EQ(script.queriesShown.back().caption, " Layer editing");
    EXPECT_EQ(script.queriesShown.back().prompt, "Input layer number");
    EXPECT_EQ(script.queriesShown.back().defaultText, "1");

    // Each weight must equal exactly the value parsed from its formatted text, and lie within 5e-5
    // of the original.
    for (std::size_t i = 0; i < weights.size(); ++i) {
        double cut = double(ParseFloat(FormatShortScientific(weights[i])));
        EXPECT_EQ(layer.Weights[i], cut);
        EXPECT_NEAR(layer.Weights[i], weights[i], 5e-5);
    }
    EXPECT_EQ(layer.Bias[0], 0.12346);
    EXPECT_FALSE(form->Net->Evaluated);
}

// Layer 1 grows from 1 to 3 neurons inside the dialog, and the new rows already show 0 before OK.
// Layer 2, added with zeros, must follow with 3 inputs.
TEST_F(Shell, EnlargingALayerGivesNewNeuronsZerosAndRebuildsTheNextLayer)
{
    newNetwork(2);
    addLayer(1, 0);
    addLayer(1, 0, /*zeros=*/true);
    double firstWeight = form->Net->Layer(1).Weight(0, 0);

    script.answerQuery(QStringLiteral("1"));
    answerDialog<TLayerDialog>([](TLayerDialog& dlg) {
        dlg.neuronCountEdit->setValue(3);
        EXPECT_EQ(cellText(*dlg.weightGrid, 1, 3), "0");
        EXPECT_EQ(cellText(*dlg.biasGrid, 1, 2), "0");
        return true;
    });
    form->layerParametersAction->trigger();

    const TLayer& layer = form->Net->Layer(1);
    ASSERT_EQ(layer.NeuronCount(), 3);
    EXPECT_EQ(layer.Weight(0, 0), double(ParseFloat(FormatShortScientific(firstWeight))))
        << "the typed cells win over the new initial values";
    for (int n = 1; n < 3; ++n) {
        EXPECT_EQ(layer.Bias[n], 0);
        EXPECT_EQ(layer.Weight(n, 0), 0);
        EXPECT_EQ(layer.Weight(n, 1), 0);
    }
    EXPECT_EQ(form->Net->Layer(2).InputCount(), 3);
    // Item 1 of the diagram layout shows the new neuron count in brackets.
    EXPECT_EQ(form->diagram->layout().Items[1].Caption, "Layer 1 (3)");
}

TEST_F(Shell, ABadCellEndsTheLayerTransferWithTheCellsBeforeItStored)
{
    newNetwork(2);
    addLayer(2, 0);
    form->Net->Evaluate();
    const TLayer& layer = form->Net->Layer(1);
    std::vector<double> weights = layer.Weights, biases = layer.Bias;

    // Weight rows from 1 and bias rows from 0 both name neurons here. Neuron 1's bias of 0.25 and
    // first weight of 0.5 are stored, the bad cell is neuron 1's second weight, and neuron 2's
    // bias of 0.125 and its weight of 0.75 are never read.
    editLayer(1, {{1, 1, "0.5"}, {2, 1, "abc"}, {1, 2, "0.75"}}, {{1, 0, "0.25"}, {1, 1, "0.125"}});

    EXPECT_EQ(script.errors(), std::vector<QString>{"'abc' is not a valid floating point value"});
    EXPECT_EQ(layer.Bias[0], 0.25);
    EXPECT_EQ(layer.Weight(0, 0), 0.5);
    // Neuron 2 comes after the bad cell: nothing of it is read.
    EXPECT_EQ(layer.Bias[1], biases[1]);
    EXPECT_EQ(layer.Weight(1, 0), weights[2]);
    EXPECT_EQ(layer.Weight(1, 1), weights[3]);
    EXPECT_FALSE(form->Net->Evaluated) << "the stored outputs belong to the old weights";
}

TEST_F(Shell, LayerNumberOutOfRangeIsIgnoredAndBadTextReported)
{
    // With one layer, 2 and 0 both fall outside 1..LayerCount and are dropped without a message,
    // while x1 is not an integer and is reported.
    addLayer(1, 0);
    script.answerQuery(QStringLiteral("2"));
    form->layerParametersAction->trigger();
    script.answerQuery(QStringLiteral("0"));
    form->layerParametersAction->trigger();
    script.answerQuery(QStringLiteral("x1"));
    form->layerParametersAction->trigger();
    EXPECT_EQ(script.dialogsShown.size(), 1u) << "only the add-layer dialog";
    EXPECT_EQ(script.errors(), std::vector<QString>{"'x1' is not a valid integer value"});
}

TEST_F(Shell, TypedInputVectorIsEvaluatedAtOnceAndShownAsOutputs)
{
    newNetwork(2);
    addLayer(1, 0);
    // Weights 3 and -2 with bias 1; activation index 0 passes the sum through, as the expected
    // output 3*2 - 2*0.00005 + 1 = 6.9999 shows.
    editLayer(1, {{1, 1, "3"}, {2, 1, "-2"}}, {{1, 0, "1"}});

    answerDialog<TInputVectorDialog>([](TInputVectorDialog& dlg) {
        EXPECT_EQ(dlg.sizeEdit->value(), 2);
        // Row headers are the 1-based input numbers with a leading space.
        EXPECT_EQ(cellText(*dlg.valueGrid, 0, 1), " 2");
        EXPECT_EQ(cellText(*dlg.valueGrid, 1, 1), "0");
        setCellText(*dlg.valueGrid, 1, 0, "2");
        setCellText(*dlg.valueGrid, 1, 1, "0.00005");
        return true;
    });
    form->inputVectorAction->trigger();

    EXPECT_EQ(form->Net->Inputs, (std::vector<double>{2, 0.00005}));
    EXPECT_TRUE(form->Net->Evaluated);
    EXPECT_DOUBLE_EQ(form->Net->Outputs[0], 3 * 2 - 2 * 0.00005 + 1);

    answerDialog<TInputVectorDialog>([](TInputVectorDialog& dlg) {
        EXPECT_EQ(cellText(*dlg.valueGrid, 1, 1), "5E-5") << "inputs in the general format";
        return true;
    });
    form->inputVectorAction->trigger();

    // The outputs dialog, reached by a click on the outputs box.
    form->show();
    // The click aims at the centre of the last box, the outputs box; onMouseMove is also called
    // directly with the same point before the click.
    const DiagramRect& box = form->diagram->Boxes[form->diagram->LastBox];
    QPoint centre((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
    answerDialog<TOutputsDialog>([](TOutputsDialog& dlg) {
        EXPECT_EQ(dlg.outputGrid->rowCount(), 1);
        EXPECT_EQ(cellText(*dlg.outputGrid, 0, 0), " 1");
        // The output 6.9999 appears in the second column of the outputs grid.
        EXPECT_EQ(cellText(*dlg.outputGrid, 1, 0), "6.9999");
        return true;
    });
    QTest::mouseMove(form->diagram, centre);
    form->diagram->onMouseMove(centre.x(), centre.y());
    QTest::mouseClick(form->diagram, Qt::LeftButton, {}, centre);
}

TEST_F(Shell, InputVectorResizeAndBadValue)
{
    newNetwork(1);
    addLayer(2, 0);
    form->Net->Evaluate();

    answerDialog<TInputVectorDialog>([](TInputVectorDialog& dlg) {
        // Growing from 1 to 3 inputs adds rows " 2" and " 3" holding 0; answerConfirm(true)
        // accepts the new size.
        dlg.sizeEdit->setValue(3);
        EXPECT_EQ(cellText(*dlg.valueGrid, 0, 2), " 3");
        EXPECT_EQ(cellText(*dlg.valueGrid, 1, 2), "0");
        setCellText(*dlg.valueGrid, 1, 0, "7");
        setCellText(*dlg.valueGrid, 1, 1, "seven");
        return true;
    });
    script.answerConfirm(true);
    form->inputVectorAction->trigger();

    // "seven" stops reading at input 2, yet the resize has already taken effect: the inputs are 7,
    // 0, 0, the layer has 3 inputs and the stored outputs are dropped.
    EXPECT_EQ(script.errors(), std::vector<QString>{"'seven' is not a valid floating point value"});
    EXPECT_EQ(form->Net->InputCount(), 3);
    EXPECT_EQ(form->Net->Layer(1).InputCount(), 3);
    EXPECT_EQ(form->Net->Inputs, (std::vector<double>{7, 0, 0}));
    EXPECT_FALSE(form->Net->Evaluated);

    // A new size is asked about first; No leaves the network as it was, so
    // an arrow key in the size field cannot reshape it unseen.
    const std::vector<double> weights = form->Net->Layer(1).Weights;
    answerDialog<TInputVectorDialog>([](TInputVectorDialog& dlg) {
        dlg.sizeEdit->setValue(2);
        return true;
    });
    // Refusing the new size of 2 keeps both the input count and layer 1's weights exactly as they
    // were.
    script.answerConfirm(false);
    form->inputVectorAction->trigger();
    EXPECT_EQ(form->Net->InputCount(), 3);
    EXPECT_EQ(form->Net->Layer(1).Weights, weights);
}

TEST_F(Shell, DiagramClicksOpenTheDialogOfTheBoxHit)
{
    newNetwork(2);
    addLayer(3, 0);
    NetworkDiagram& diagram = *form->diagram;
    // Moves the pointer one pixel inside a box's top-left corner, then emits clicked; box 0 is the
    // inputs, 1 the layer and 2 the outputs.
    auto clickBox = [&](int j) {
        const DiagramRect& b = diagram.Boxes[j];
        diagram.onMouseMove(b.Left + 1, b.Top + 1);
        emit diagram.clicked();
    };

    answerDialog<TInputVectorDialog>([](TInputVectorDialog&) { return false; });
    clickBox(0);
    answerDialog<TLayerDialog>([](TLayerDialog& dlg) {
        EXPECT_EQ(dlg.windowTitle(), " Layer 1");
        return false;
    });
    clickBox(1);
    answerDialog<TOutputsDialog>([](TOutputsDialog&) { return true; });
    clickBox(2);
    EXPECT_TRUE(form->Net->Evaluated) << "the outputs dialog evaluates";

    // On the outline itself: nothing.
    diagram.onMouseMove(diagram.Boxes[1].Left, diagram.Boxes[1].Top + 5);
    emit diagram.clicked();
    // Four dialogs: the add-layer dialog plus the three clicked boxes; the click on the outline
    // showed none.
    EXPECT_EQ(script.dialogsShown.size(), 4u);
}

TEST_F(Shell, EvaluateAndOverflowReportedByTheWrapper)
{
    newNetwork(1);
    addLayer(1, 0);
    EXPECT_FALSE(form->Net->Evaluated);
    form->evaluateAction->trigger();
    EXPECT_TRUE(form->Net->Evaluated);

    // The guard trips silently: no message, still not evaluated.
    editLayer(1, {{1, 1, "1"}}, {{1, 0, "1e60"}});
    form->evaluateAction->trigger();
    EXPECT_FALSE(form->Net->Evaluated);
    EXPECT_TRUE(script.errors().empty());

    // The logistic function's exponential overflows: the error box reports it.
    editLayer(1, {{1, 1, "-1e4"}}, {{1, 0, "0"}});
    // The sum is 2 × -1e4 = -2e4, and the logistic activation is set directly on the layer's
    // params rather than through the dialog.
    form->Net->Inputs[0] = 2;
    SetActivation(form->Net->Layer(1).Params, TActivation::Logistic);
    form->evaluateAction->trigger();
    EXPECT_EQ(script.errors(), std::vector<QString>{"Floating point overflow"});
}

TEST_F(Shell, RandomizeAsksFirstAndNoKeepsTheWeights)
{
    addLayer(3, 0);
    form->Net->Evaluate();
    std::vector<double> weights = form->Net->Layer(1).Weights;

    script.answerConfirm(false);
    form->randomizeButton->click();
    EXPECT_EQ(script.messages.back().text, "Are you sure you want to randomize the network?");
    EXPECT_EQ(form->Net->Layer(1).Weights, weights);
    EXPECT_TRUE(form->Net->Evaluated);

    // A seed other than the fixture's, so that the redraw does not repeat the first draw.
    platform::SetSeedClock([] { return 7u; });
    script.answerConfirm(true);
    form->randomizeButton->click();
    EXPECT_NE(form->Net->Layer(1).Weights, weights);
    EXPECT_FALSE(form->Net->Evaluated);
}

// Beside the draw from each layer's own range, the button's menu draws from
// ranges scaled to the layers, which the layers keep for the next draw.
TEST_F(Shell, RandomizeScaledDrawsFromEachLayersScaledRangeAndKeepsIt)
{
    EXPECT_EQ(actionTexts(form->randomizeButton->menu()), QStringList({"&Randomize network", "Randomize &scaled to the layers"}));
    newNetwork(100);
    addLayer(10, 2);
    addLayer(2, 6);
    const std::vector<double> weights = form->Net->Layer(1).Weights;

    script.answerConfirm(false);
    form->randomizeScaledAction->trigger();
    EXPECT_EQ(script.messages.back().text, "Are you sure you want to randomize the network?");
    EXPECT_EQ(form->Net->Layer(1).Weights, weights);
    // After the refusal, the stored range is untouched as well as the weights.
    EXPECT_EQ(form->Net->Layer(1).Params.WeightTo, 1);

    // √(6/110) ≈ 0.2335 for layer 1 (100 inputs, 10 neurons) and √(6/10) ≈ 0.7746 for layer 2. The
    // scaled action runs first, so the plain action then must reuse the ranges it stored.
    const double limits[] = {std::sqrt(6.0 / 110), std::sqrt(6.0 / 10)};
    for (QAction* action : {form->randomizeScaledAction, form->randomizeAction}) {
        SCOPED_TRACE(action->objectName().toStdString());
        script.answerConfirm(true);
        action->trigger();
        EXPECT_NE(form->Net->Layer(1).Weights, weights);
        for (int k = 1; k <= 2; ++k) {
            EXPECT_EQ(form->Net->Layer(k).Params.WeightTo, limits[k - 1]);
            EXPECT_EQ(form->Net->Layer(k).Params.WeightFrom, -limits[k - 1]);
            for (double w : form->Net->Layer(k).Weights)
                EXPECT_LE(std::fabs(w), limits[k - 1]);
        }
    }
    // The last step on the undo stack is named after the command.
    EXPECT_EQ(form->undoAction->text(), "&Undo Randomize");
}

// The choice belongs to the network: it shows in the Edit menu, travels with
// the network and is undone as other changes are.
TEST_F(Shell, StandardizedInputsIsTheNetworksChoiceShownInTheEditMenu)
{
    newNetwork(2);
    addLayer(1, 0);
    EXPECT_FALSE(form->standardizedInputsAction->isChecked());
    form->standardizedInputsAction->trigger();
    EXPECT_TRUE(form->Net->StandardizedInputs);
    EXPECT_TRUE(form->standardizedInputsAction->isChecked());
    EXPECT_EQ(form->undoAction->text(), "&Undo Input scaling");
    form->undoAction->trigger();
    EXPECT_FALSE(form->Net->StandardizedInputs);
    EXPECT_FALSE(form->standardizedInputsAction->isChecked());
    form->redoAction->trigger();
    EXPECT_TRUE(form->standardizedInputsAction->isChecked());

    // A network set another way shows its own choice when the menu opens.
    form->Net->StandardizedInputs = false;
    // Emitting aboutToShow stands in for opening the Edit menu; the check mark must follow the
    // network's own flag. The const_cast is needed because menuNamed returns a const menu.
    emit const_cast<QMenu*>(menuNamed(*form, "&Edit"))->aboutToShow();
    EXPECT_FALSE(form->standardizedInputsAction->isChecked());
}

TEST_F(Shell, AboutBoxIsShownModally)
{
    // The filler returns false, closing the box; the single dialog recorded must be the window's
    // own aboutBox.
    answerDialog<TAboutBox>([](TAboutBox&) { return false; });
    form->aboutAction->trigger();
    ASSERT_EQ(script.dialogsShown.size(), 1u);
    EXPECT_EQ(script.dialogsShown[0], form->aboutBox);
}

TEST_F(Shell, ViewOptions)
{
    form->show();
    // Compact turns labels off and disables their action; leaving compact enables the action again
    // but leaves labels off until they are switched back on.
    form->compactAction->trigger();
    EXPECT_TRUE(form->compactAction->isChecked());
    EXPECT_FALSE(form->numberLabelsAction->isChecked());
    EXPECT_FALSE(form->numberLabelsAction->isEnabled());
    EXPECT_TRUE(form->diagram->compact());
    EXPECT_FALSE(form->diagram->labels());

    form->compactAction->trigger();
    EXPECT_FALSE(form->compactAction->isChecked());
    EXPECT_FALSE(form->numberLabelsAction->isChecked());
    EXPECT_TRUE(form->numberLabelsAction->isEnabled());
    EXPECT_FALSE(form->diagram->compact());

    form->numberLabelsAction->trigger();
    EXPECT_TRUE(form->numberLabelsAction->isChecked());
    EXPECT_TRUE(form->diagram->labels());

    // Hiding the toolbar or the status bar also disables it, so a hidden bar takes no input.
    form->toolBarAction->trigger();
    EXPECT_FALSE(form->toolBarAction->isChecked());
    EXPECT_FALSE(form->mainToolBar->isVisible());
    EXPECT_FALSE(form->mainToolBar->isEnabled());
    form->toolBarAction->trigger();
    EXPECT_TRUE(form->mainToolBar->isVisible());
    EXPECT_TRUE(form->mainToolBar->isEnabled());

    form->statusBarAction->trigger();
    EXPECT_FALSE(form->mainStatusBar->isVisible());
    EXPECT_FALSE(form->mainStatusBar->isEnabled());
    form->statusBarAction->trigger();
    EXPECT_TRUE(form->mainStatusBar->isVisible());
}

TEST_F(Shell, TrainingRefusesEveryCommandButTheViewOptions)
{
    addLayer(1, 0);
    form->show();
    form->Training = true;
    const TNeuroNet* net = form->Net.get();

    // Nothing is scripted: any box, query or dialog would fail the test.
    for (QAction* a : {form->newAction, form->openAction, form->saveAction, form->saveAsAction, form->exitAction,
                       form->addLayerAction, form->layerParametersAction, form->inputVectorAction, form->trainingDataAction,
                       form->evaluateAction, form->graphsAction, form->profilerAction, form->outputChartsAction,
                       form->trainingAction, form->aboutAction})
        a->trigger();
    form->reloadButton->click();
    // Reading a missing file while training is refused silently as well, with no message.
    form->ReadNetFile(path("none.crv"));

    EXPECT_EQ(form->Net.get(), net);
    EXPECT_FALSE(form->Net->Evaluated);
    EXPECT_TRUE(form->isVisible()) << "Exit is refused";
    EXPECT_TRUE(script.messages.empty());

    // A click anywhere on the diagram asks the run to stop, and nothing else.
    form->diagram->onMouseMove(form->diagram->Boxes[0].Left + 2, form->diagram->Boxes[0].Top + 2);
    emit form->diagram->clicked();
    // The diagram click sets the progress window's StopState to 1.
    EXPECT_EQ(form->progressWindow->StopState, 1);

    form->compactAction->trigger();
    EXPECT_TRUE(form->diagram->compact());
}

TEST_F(Shell, ShortcutsReachTheirCommands)
{
    form->show();
    // The window must be active for key clicks to reach its shortcuts.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    script.answerQuery(QStringLiteral("2"));
    QTest::keyClick(form.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(form->Net->InputCount(), 2);

    answerDialog<TAddLayerDialog>([](TAddLayerDialog&) { return true; });
    QTest::keyClick(form.get(), Qt::Key_F5);
    EXPECT_EQ(form->Net->LayerCount(), 1);

    QTest::keyClick(form.get(), Qt::Key_F9);
    EXPECT_TRUE(form->Net->Evaluated);

    // Ctrl+L first asks about saving the changed network (No), then shows the open dialog, which
    // is cancelled; Ctrl+S on the untitled network shows the save dialog, also cancelled.
    script.answerChoice(Prompts::Choice::No);
    script.answerFile(QString());
    QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier);
    script.answerFile(QString());
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(script.filesShown.size(), 2u);
    EXPECT_EQ(script.filesShown[0].filter, "Corvalith File (*.crv);;All Files (*)");
    EXPECT_EQ(script.filesShown[1].filter, "Corvalith File (*.crv)");

    script.answerChoice(Prompts::Choice::No);
    // F10 asks about saving, No is answered, and the window closes.
    QTest::keyClick(form.get(), Qt::Key_F10);
    EXPECT_FALSE(form->isVisible());
}

}  // namespace

TEST_F(Shell, TrainingDataCommandShowsTheEditorWithItsDataset)
{
    form->dataEditor->InputMatrix().SetItem(0, 0, 4);
    // The dialog shown must be the window's own dataEditor, checked by address, and a value set
    // before the command must still be there.
    script.answerDialog([&](QDialog& dialog) {
        EXPECT_EQ(&dialog, form->dataEditor);
        auto& editor = static_cast<TDataEditor&>(dialog);
        EXPECT_EQ(editor.InputMatrix().GetItem(0, 0), 4.0L) << "the data live between showings";
        return false;
    });
    form->trainingDataAction->trigger();
    EXPECT_EQ(script.dialogsShown.size(), 1u);
}

// Help > Manual shows the README built into the program.
TEST_F(Shell, TheManualIsAtHandInAWindowOfItsOwn)
{
    EXPECT_EQ(form->manualAction->shortcut(), QKeySequence(QKeySequence::HelpContents));
    form->manualAction->trigger();
    auto* manual = form->findChild<TManualWindow*>("manualWindow");
    ASSERT_NE(manual, nullptr);
    EXPECT_TRUE(manual->isVisible());
    // The manual window shows the README text built into the program.
    EXPECT_TRUE(manual->text->toPlainText().contains("Training that needs no guessing"));
    manual->hide();
}

// Every change of the network goes on the undo stack under its command's
// name; Undo and Redo swap the networks bit for bit, and a new network
// starts a new history.
TEST_F(Shell, EveryChangeCanBeUndoneAndRedoneByName)
{
    newNetwork(2);
    EXPECT_FALSE(form->undoAction->isEnabled());
    // Networks are compared through EncodeNetFile bytes, so Undo and Redo must restore every field
    // that is written to a file.
    const std::vector<std::uint8_t> empty = EncodeNetFile(*form->Net);
    addLayer(3, 2);
    const std::vector<std::uint8_t> oneLayer = EncodeNetFile(*form->Net);
    addLayer(1, 0);
    EXPECT_EQ(form->undoAction->text(), "&Undo Add layer");
    EXPECT_EQ(form->undoAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(form->redoAction->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_FALSE(form->redoAction->isEnabled());

    form->undoAction->trigger();
    EXPECT_EQ(EncodeNetFile(*form->Net), oneLayer);
    form->undoAction->trigger();
    EXPECT_EQ(EncodeNetFile(*form->Net), empty);
    EXPECT_FALSE(form->undoAction->isEnabled());
    EXPECT_FALSE(form->layerParametersAction->isEnabled()) << "no layer to edit";
    EXPECT_EQ(form->redoAction->text(), "&Redo Add layer");
    form->redoAction->trigger();
    EXPECT_EQ(EncodeNetFile(*form->Net), oneLayer);
    EXPECT_TRUE(form->layerParametersAction->isEnabled());

    // A change after an undo drops what could be redone.
    addLayer(2, 0);
    EXPECT_FALSE(form->redoAction->isEnabled());
    // A command that changes nothing leaves no step behind.
    form->evaluateAction->trigger();
    EXPECT_EQ(form->undoAction->text(), "&Undo Add layer");

    // A new network clears both the undo and the redo history.
    newNetwork(1);
    EXPECT_FALSE(form->undoAction->isEnabled());
    EXPECT_FALSE(form->redoAction->isEnabled());
}
