#pragma once

#include <QDialog>

class QPushButton;
class QSpinBox;
class TStringGrid;

// The input vector dialog: the size and one value per row (fixed column 0).
class TInputVectorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TInputVectorDialog(QWidget* parent = nullptr);

    QSpinBox* sizeEdit;
    TStringGrid* valueGrid;
    QPushButton* okButton;
    QPushButton* cancelButton;

public slots:
    void onSizeChange();
};
