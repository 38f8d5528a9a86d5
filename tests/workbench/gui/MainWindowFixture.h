#pragma once

#include <functional>
#include <memory>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "workbench/gui/AddLayerDialog.h"
#include "workbench/gui/InputVectorDialog.h"
#include "workbench/gui/LayerDialog.h"
#include "workbench/gui/OutputsDialog.h"
#include "widgets/RadioGroup.h"
#include "platform/gui/ScriptedPrompts.h"
#include "widgets/StringGrid.h"
#include "workbench/gui/MainWindow.h"

// A fresh main window per test, answered by a script; random weights repeat
// from test to test.
class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetSeedClock([] { return 20240601u; });
        form = std::make_unique<TMainWindow>();
        ASSERT_TRUE(dir.isValid());
    }

    void TearDown() override
    {
        form.reset();
        platform::SetSeedClock({});
        EXPECT_TRUE(script.scriptUsedUp()) << "a scripted answer was not asked for";
    }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // The dialog the next runModal shows, as its own class; the filler sets its
    // controls and returns true for OK.
    template <class Dialog>
    void answerDialog(std::function<bool(Dialog&)> filler)
    {
        script.answerDialog([filler](QDialog& d) {
            auto* dialog = dynamic_cast<Dialog*>(&d);
            EXPECT_NE(dialog, nullptr) << "another dialog was shown: " << d.objectName().toStdString();
            return dialog ? filler(*dialog) : false;
        });
    }

    void newNetwork(int inputs)
    {
        if (form->NetworkChanged())
            script.answerChoice(Prompts::Choice::No);
        script.answerQuery(QString::number(inputs));
        form->newAction->trigger();
    }

    // Adds a layer through the add-layer dialog; weights and biases random in
    // -1..1 unless zeros is set.
    void addLayer(int neurons, int activation, bool zeros = false)
    {
        answerDialog<TAddLayerDialog>([=](TAddLayerDialog& dlg) {
            dlg.neuronCountEdit->setValue(neurons);
            dlg.activationCombo->setCurrentIndex(activation);
            dlg.weightInitGroup->setItemIndex(zeros ? 1 : 0);
            dlg.biasInitGroup->setItemIndex(zeros ? 1 : 0);
            return true;
        });
        form->addLayerAction->trigger();
    }

    // Types values into the cells of layer L's dialog, (column, row, text).
    struct Cell {
        int col, row;
        QString text;
    };
    void editLayer(int L, std::vector<Cell> weights, std::vector<Cell> biases)
    {
        script.answerQuery(QString::number(L));
        answerDialog<TLayerDialog>([=](TLayerDialog& dlg) {
            for (const Cell& c : weights)
                setCellText(*dlg.weightGrid, c.col, c.row, c.text);
            for (const Cell& c : biases)
                setCellText(*dlg.biasGrid, c.col, c.row, c.text);
            return true;
        });
        form->layerParametersAction->trigger();
    }

    void typeInputs(std::vector<QString> values)
    {
        answerDialog<TInputVectorDialog>([=](TInputVectorDialog& dlg) {
            dlg.sizeEdit->setValue(int(values.size()));
            for (int r = 0; r < int(values.size()); ++r)
                setCellText(*dlg.valueGrid, 1, r, values[r]);
            return true;
        });
        form->inputVectorAction->trigger();
    }

    ScriptedPrompts script;  // outlives the window
    std::unique_ptr<TMainWindow> form;
    QTemporaryDir dir;
};
