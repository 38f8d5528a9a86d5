/*
 * Builds the dialog that collects the settings for a new layer: a neuron count from 1 to 1024, an
 * activation, and, for weights and for biases, a Random or Zeros choice beside a "from"/"to"
 * range. The constructor creates, names and lays out the controls, then presets weights to Random
 * and biases to Zeros. The two slots keep each range frame and its fields enabled only while its
 * group shows Random. They are connected to the groups' clicked signal and also called once at the
 * end of construction, so the frames start in step with the presets.
 */
#include "workbench/gui/AddLayerDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/gui/ScreenPlacement.h"
#include "widgets/DialogParts.h"
#include "widgets/RadioGroup.h"

namespace {

// A "Random range" frame holding the labelled "from" and "to" fields.
QGroupBox* newRangeBox(QWidget* parent, QLineEdit*& from, QLineEdit*& to)
{
    // The fields are children of the box, so disabling the box through setEnabled also disables
    // them; they start at -1 and 1.
    auto* box = new QGroupBox(QStringLiteral("Random range"), parent);
    // The fields are passed back through the reference parameters, so the caller keeps direct
    // pointers to them while the box owns them.
    from = new QLineEdit(QStringLiteral("-1"), box);
    to = new QLineEdit(QStringLiteral("1"), box);
    auto* grid = new QGridLayout(box);
    grid->addWidget(NewCaption(QStringLiteral("from"), from, box), 0, 0);
    grid->addWidget(NewCaption(QStringLiteral("to"), to, box), 0, 1);
    grid->addWidget(from, 1, 0);
    grid->addWidget(to, 1, 1);
    // The empty third row takes any extra height, which keeps the captions and fields at the top
    // of the frame.
    grid->setRowStretch(2, 1);
    return box;
}

// Index 0 is Random and index 1 is Zeros; the two slots test for index 0.
TRadioGroup* newInitChoice(const QString& caption, QWidget* parent)
{
    return new TRadioGroup(caption, {QStringLiteral(" Random"), QStringLiteral(" Zeros")}, parent);
}

}  // namespace

TAddLayerDialog::TAddLayerDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("addLayerDialog"));
    setWindowTitle(QStringLiteral(" Add layer of neurons"));
    CentreOnScreen(this);

    neuronCountEdit = NewArrowSpinEdit(this, 1, 1024);
    activationCombo = NewActivationCombo(this);
    weightInitGroup = newInitChoice(QStringLiteral("Weights"), this);
    biasInitGroup = newInitChoice(QStringLiteral("Bias"), this);
    weightRangeBox = newRangeBox(this, weightFromEdit, weightToEdit);
    biasRangeBox = newRangeBox(this, biasFromEdit, biasToEdit);
    okButton = NewOkButton(this);
    cancelButton = NewCancelButton(this);

    neuronCountEdit->setObjectName(QStringLiteral("neuronCountEdit"));
    activationCombo->setObjectName(QStringLiteral("activationCombo"));
    weightInitGroup->setObjectName(QStringLiteral("weightInitGroup"));
    biasInitGroup->setObjectName(QStringLiteral("biasInitGroup"));
    weightRangeBox->setObjectName(QStringLiteral("weightRangeBox"));
    biasRangeBox->setObjectName(QStringLiteral("biasRangeBox"));
    weightFromEdit->setObjectName(QStringLiteral("weightFromEdit"));
    weightToEdit->setObjectName(QStringLiteral("weightToEdit"));
    biasFromEdit->setObjectName(QStringLiteral("biasFromEdit"));
    biasToEdit->setObjectName(QStringLiteral("biasToEdit"));
    okButton->setObjectName(QStringLiteral("okButton"));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));

    auto* grid = new QGridLayout;
    grid->addWidget(NewCaption(QStringLiteral("Neurons"), neuronCountEdit, this), 0, 0);
    grid->addWidget(NewCaption(QStringLiteral("Activation function"), activationCombo, this), 0, 1);
    grid->addWidget(neuronCountEdit, 1, 0);
    grid->addWidget(activationCombo, 1, 1);
    // Row 2 is left empty as a gap of at least 6 pixels between the top controls and the
    // initialisation rows.
    grid->setRowMinimumHeight(2, 6);
    grid->addWidget(weightInitGroup, 3, 0);
    grid->addWidget(weightRangeBox, 3, 1);
    grid->addWidget(biasInitGroup, 4, 0);
    grid->addWidget(biasRangeBox, 4, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(0, 120);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(NewButtonRow(okButton, cancelButton));

    // Weights start on Random and biases on Zeros. The slots are then run by hand so that, from
    // the first showing, the weight range is enabled and the bias range is disabled.
    weightInitGroup->setItemIndex(0);
    biasInitGroup->setItemIndex(1);
    connect(weightInitGroup, &TRadioGroup::clicked, this, &TAddLayerDialog::onWeightInitChoice);
    connect(biasInitGroup, &TRadioGroup::clicked, this, &TAddLayerDialog::onBiasInitChoice);
    onWeightInitChoice();
    onBiasInitChoice();

    // The size is fixed at the larger of the layout's own need and 399 x 292 in each direction.
    setFixedSize(minimumSizeHint().expandedTo(QSize(399, 292)));
}

void TAddLayerDialog::onWeightInitChoice()
{
    // Any index other than 0, including Zeros, counts as not random.
    const bool random = weightInitGroup->itemIndex() == 0;
    weightRangeBox->setEnabled(random);
    // Each field is switched as well as the frame; the add-layer command reads these fields even
    // when they are disabled.
    SetFieldEnabled(*weightFromEdit, random);
    SetFieldEnabled(*weightToEdit, random);
}

void TAddLayerDialog::onBiasInitChoice()
{
    const bool random = biasInitGroup->itemIndex() == 0;
    biasRangeBox->setEnabled(random);
    SetFieldEnabled(*biasFromEdit, random);
    SetFieldEnabled(*biasToEdit, random);
}
