#pragma once

#include <QDialog>

class QPushButton;
class TStringGrid;

// The outputs dialog: a read-only grid of the network's outputs.
class TOutputsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TOutputsDialog(QWidget* parent = nullptr);

    TStringGrid* outputGrid;
    QPushButton* closeButton;  // "Close"
};
