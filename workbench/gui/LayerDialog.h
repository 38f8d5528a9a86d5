#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;
class QSpinBox;
class TStringGrid;

// The layer editing dialog: neuron count, activation, weights (fixed row 0
// and column 0) and biases (fixed column 0). Filled and read by the command.
class TLayerDialog : public QDialog {
    Q_OBJECT
public:
    explicit TLayerDialog(QWidget* parent = nullptr);

    QSpinBox* neuronCountEdit;
    QComboBox* activationCombo;
    TStringGrid* weightGrid;
    TStringGrid* biasGrid;
    QPushButton* okButton;
    QPushButton* cancelButton;

public slots:
    void onNeuronCountChange();
};
