/*
 * Builds the layer editor: a neuron count, an activation, a weight grid and a bias grid. The
 * weight grid has a number header in row 0 and column 0, one row per neuron and one column per
 * input. The bias grid has a number column and a value column, with one row per neuron. When the
 * count changes, onNeuronCountChange resizes both grids together. New neurons get their numbers
 * and zeros, while existing cells keep their text. EditLayer fills the grids before showing the
 * dialog and reads them back after OK.
 */
#include "workbench/gui/LayerDialog.h"

#include <algorithm>

#include <QComboBox>
#include <QGridLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include "widgets/StringGrid.h"
#include "platform/gui/ScreenPlacement.h"
#include "widgets/DialogParts.h"

TLayerDialog::TLayerDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("layerDialog"));
    setWindowTitle(QStringLiteral(" Layer"));
    CentreOnScreen(this);
    setSizeGripEnabled(true);

    neuronCountEdit = NewArrowSpinEdit(this, 1, 1024);
    activationCombo = NewActivationCombo(this);
    weightGrid = NewStringGrid(this, 1, 1);
    // The 2 x 2 size holds only until EditLayer sizes the grid to the layer.
    setGridSize(*weightGrid, 2, 2);
    setColumnWidths(*weightGrid, 32, 128);
    biasGrid = NewStringGrid(this, 1, 0);
    setGridSize(*biasGrid, 2, 1);
    setColumnWidths(*biasGrid, 32, 128);
    okButton = NewOkButton(this);
    cancelButton = NewCancelButton(this);

    neuronCountEdit->setObjectName(QStringLiteral("neuronCountEdit"));
    activationCombo->setObjectName(QStringLiteral("activationCombo"));
    weightGrid->setObjectName(QStringLiteral("weightGrid"));
    biasGrid->setObjectName(QStringLiteral("biasGrid"));
    okButton->setObjectName(QStringLiteral("okButton"));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));

    // The bias grid is as wide as its two columns and room for a scroll bar,
    // which shows only when the rows do not all fit.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, biasGrid);
    // The width is the two column widths, the frame on both sides, the scroll bar and 2 spare
    // pixels. For example, a 1-pixel frame and a 16-pixel scroll bar give 32 + 128 + 2 + 16 + 2 =
    // 180.
    biasGrid->setFixedWidth(32 + 128 + 2 * biasGrid->frameWidth() + scrollBar + 2);
    biasGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    biasGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* top = new QGridLayout;
    top->addWidget(NewCaption(QStringLiteral("Neurons"), neuronCountEdit, this), 0, 0);
    top->addWidget(NewCaption(QStringLiteral("Activation function"), activationCombo, this), 0, 1);
    top->addWidget(neuronCountEdit, 1, 0);
    top->addWidget(activationCombo, 1, 1);
    // The empty third column takes the spare width, which keeps the count and activation controls
    // at their own widths on the left.
    top->setColumnStretch(2, 1);
    top->setColumnMinimumWidth(1, 240);

    auto* grids = new QGridLayout;
    grids->addWidget(NewCaption(QStringLiteral("Weights"), weightGrid, this), 0, 0);
    grids->addWidget(NewCaption(QStringLiteral("Bias"), biasGrid, this), 0, 1);
    grids->addWidget(weightGrid, 1, 0);
    grids->addWidget(biasGrid, 1, 1);
    // The weight grid takes all the spare width, since the bias grid's width is fixed.
    grids->setColumnStretch(0, 1);
    grids->setRowStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grids, 1);
    layout->addLayout(NewButtonRow(okButton, cancelButton));

    connect(neuronCountEdit, &QSpinBox::valueChanged, this, &TLayerDialog::onNeuronCountChange);
    resize(618, 385);
}

void TLayerDialog::onNeuronCountChange()
{
    const int v = std::max(1, neuronCountEdit->value());
    // Row 0 is the header, so a weight grid of 4 rows means 3 neurons.
    const int old = weightGrid->rowCount() - 1;
    const int cols = weightGrid->columnCount();
    // The column count, and with it the number of inputs, is kept; only the rows follow the neuron
    // count.
    setGridSize(*weightGrid, cols, v + 1);
    setGridSize(*biasGrid, biasGrid->columnCount(), v);
    const GridFill weights(*weightGrid);
    const GridFill biases(*biasGrid);
    // Growing from 3 to 5 neurons fills weight rows 4 and 5 and bias rows 3 and 4, since the bias
    // grid counts from 0 with no header row. Shrinking fills nothing.
    for (int m = old + 1; m <= v; ++m) {
        setCellText(*weightGrid, 0, m, QString::number(m));
        // k starts at 1 to skip the header column, and each input gets a weight of "0".
        for (int k = 1; k < cols; ++k)
            setCellText(*weightGrid, k, m, QStringLiteral("0"));
        setCellText(*biasGrid, 0, m - 1, QString::number(m));
        setCellText(*biasGrid, 1, m - 1, QStringLiteral("0"));
    }
}
