#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include "data/NumberText.h"
#include "widgets/StringGrid.h"
#include "engine/Extended.h"
#include "platform/gui/Prompts.h"
#include "workbench/gui/AddLayerDialog.h"
#include "widgets/DialogParts.h"
#include "workbench/gui/InputVectorDialog.h"
#include "workbench/gui/LayerDialog.h"
#include "workbench/gui/OutputsDialog.h"
#include "widgets/RadioGroup.h"
#include "workbench/gui/MainWindow.h"

namespace {

std::int32_t parseInteger(const QString& text)
{
    return ParseInteger(text.toStdString());
}

// A real number typed into a field, as the double it is stored as.
double parseReal(const QString& text)
{
    return NarrowToDouble(ParseFloat(text.toStdString()));
}

QString shortScientific(double value)
{
    return QString::fromStdString(FormatShortScientific(value));
}

QString general(double value)
{
    return QString::fromStdString(FormatGeneral(value));
}

}  // namespace

void TMainWindow::onNew()
{
    if (Training)
        return;
    if (!maySetNetworkAside())
        return;
    QString text = QString::number(Net->InputCount());
    if (!prompts().inputQuery(QStringLiteral(" Nerual Network"), QStringLiteral("Number of inputs"), text))
        return;
    int inputs = parseInteger(text);
    Net = std::make_unique<TNeuroNet>(inputs);
    Net->SetThreadPool(threadPool_);
    networkReplaced_ = true;
    noteNetworkSaved();
    layerParametersAction->setEnabled(false);
    RedrawDiagram();
    FileName = kUntitledFileName;
    setCaption(QString());
}

void TMainWindow::onAddLayer()
{
    if (Training)
        return;
    TAddLayerDialog& dlg = *addLayerDialog;
    if (!prompts().runModal(dlg))
        return;
    // Every range is read, even one whose group is disabled.
    TLayerParams params;
    params.WeightFrom = parseReal(dlg.weightFromEdit->text());
    params.WeightTo = parseReal(dlg.weightToEdit->text());
    params.BiasFrom = parseReal(dlg.biasFromEdit->text());
    params.BiasTo = parseReal(dlg.biasToEdit->text());
    params.WeightInit = dlg.weightInitGroup->itemIndex();
    params.BiasInit = dlg.biasInitGroup->itemIndex();
    SetActivation(params, ActivationFromCode(dlg.activationCombo->currentIndex()));
    Net->AddLayer(dlg.neuronCountEdit->value(), params);
    layerParametersAction->setEnabled(true);
    RedrawDiagram();
}

void TMainWindow::onLayerParameters()
{
    if (Training)
        return;
    QString text = QString::number(Net->LayerCount());
    if (!prompts().inputQuery(QStringLiteral(" Layer editing"), QStringLiteral("Input layer number"), text))
        return;
    int L = parseInteger(text);
    if (L >= 1 && L <= Net->LayerCount())
        EditLayer(L);
}

void TMainWindow::onInputVector()
{
    if (Training)
        return;
    EditInputVector();
}

void TMainWindow::EditLayer(int L)
{
    TLayerDialog& dlg = *layerDialog;
    {
        const TLayer& layer = Net->Layer(L);
        dlg.neuronCountEdit->setValue(layer.NeuronCount());
        dlg.setWindowTitle(QStringLiteral(" Layer %1").arg(L));
        const TActivation activation = ActivationOf(layer.Params);
        dlg.activationCombo->setCurrentIndex(IsKnownActivation(activation) ? ActivationCode(activation) : -1);
        setGridSize(*dlg.weightGrid, layer.InputCount() + 1, layer.NeuronCount() + 1);
        setGridSize(*dlg.biasGrid, 2, layer.NeuronCount());
        const GridFill weights(*dlg.weightGrid);
        const GridFill biases(*dlg.biasGrid);
        for (int k = 1; k <= layer.InputCount(); ++k)
            setCellText(*dlg.weightGrid, k, 0, QString::number(k));
        for (int n = 1; n <= layer.NeuronCount(); ++n) {
            setCellText(*dlg.weightGrid, 0, n, QString::number(n));
            setCellText(*dlg.biasGrid, 0, n - 1, QString::number(n));
            setCellText(*dlg.biasGrid, 1, n - 1, shortScientific(layer.Bias[n - 1]));
            for (int k = 1; k <= layer.InputCount(); ++k)
                setCellText(*dlg.weightGrid, k, n, shortScientific(layer.Weight(n - 1, k - 1)));
        }
    }
    if (!prompts().runModal(dlg))
        return;

    TLayer& layer = Net->Layer(L);
    // An activation code the list does not hold (from a file) stays as it was.
    if (dlg.activationCombo->currentIndex() >= 0)
        SetActivation(layer.Params, ActivationFromCode(dlg.activationCombo->currentIndex()));
    if (dlg.neuronCountEdit->value() != layer.NeuronCount())
        Net->SetLayerSize(L, dlg.neuronCountEdit->value());
    // Cleared before the transfer: a bad cell ends it with some values already
    // written, and the cached outputs no longer belong to the weights.
    Net->Evaluated = false;
    for (int n = 1; n <= layer.NeuronCount(); ++n) {
        layer.Bias[n - 1] = parseReal(cellText(*dlg.biasGrid, 1, n - 1));
        for (int k = 1; k <= layer.InputCount(); ++k)
            layer.Weight(n - 1, k - 1) = parseReal(cellText(*dlg.weightGrid, k, n));
    }
    RedrawDiagram();
}

void TMainWindow::EditInputVector()
{
    TInputVectorDialog& dlg = *inputVectorDialog;
    int count = Net->InputCount();
    setGridSize(*dlg.valueGrid, 2, count);
    dlg.sizeEdit->setValue(count);
    // The person reads and types inputs in their own units; a trained
    // network keeps them scaled.
    QStringList shown;
    {
        const GridFill fill(*dlg.valueGrid);
        for (int r = 0; r < count; ++r) {
            shown << general(Net->InputValue(r + 1));
            setCellText(*dlg.valueGrid, 1, r, shown.back());
            setCellText(*dlg.valueGrid, 0, r, RowNumberText(r + 1));
        }
    }
    // The values are what the person came for; the size is a step away.
    dlg.valueGrid->setFocus();
    if (!prompts().runModal(dlg))
        return;

    const bool resized = dlg.sizeEdit->value() != Net->InputCount();
    // A new size remakes the first layer's weights: asked, not slipped in by
    // an arrow key.
    if (resized && Net->LayerCount() > 0
        && !prompts().confirm(QStringLiteral("Change the network from %1 to %2 inputs? The first layer's weights "
                                             "for the inputs are made anew.")
                                  .arg(Net->InputCount())
                                  .arg(dlg.sizeEdit->value())))
        return;
    if (resized)
        Net->SetInputCount(dlg.sizeEdit->value());
    Net->Evaluated = false;
    // A value left as shown keeps its stored bits: scaling it back could
    // move its last digit.
    for (int r = 0; r < Net->InputCount(); ++r) {
        const QString text = cellText(*dlg.valueGrid, 1, r);
        if (resized || r >= shown.size() || text != shown[r])
            Net->SetInput(r + 1, parseReal(text));
    }
    Net->Evaluate();
    RedrawDiagram();
}

void TMainWindow::ShowOutputs()
{
    // A failed evaluation is not reported here; the labels' colour shows it.
    Net->Evaluate();
    TOutputsDialog& dlg = *outputsDialog;
    setGridSize(*dlg.outputGrid, 2, Net->OutputCount());
    {
        const GridFill fill(*dlg.outputGrid);
        for (int r = 0; r < Net->OutputCount(); ++r) {
            setCellText(*dlg.outputGrid, 0, r, RowNumberText(r + 1));
            setCellText(*dlg.outputGrid, 1, r, general(Net->Outputs[r]));
        }
    }
    prompts().runModal(dlg);
    if (numberLabelsAction->isChecked())
        RedrawDiagram();
}
