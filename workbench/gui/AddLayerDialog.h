#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TRadioGroup;

// The add-layer dialog. It keeps its controls from one showing to the next;
// the command reads them after OK.
class TAddLayerDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAddLayerDialog(QWidget* parent = nullptr);

    QSpinBox* neuronCountEdit;
    QComboBox* activationCombo;
    TRadioGroup* weightInitGroup;
    TRadioGroup* biasInitGroup;
    QGroupBox* weightRangeBox;
    QGroupBox* biasRangeBox;
    QLineEdit* weightFromEdit;
    QLineEdit* weightToEdit;
    QLineEdit* biasFromEdit;
    QLineEdit* biasToEdit;
    QPushButton* okButton;
    QPushButton* cancelButton;

public slots:
    void onWeightInitChoice();
    void onBiasInitChoice();
};
