#pragma once

#include <vector>

#include <QDialog>

#include "training/RunSummary.h"

class QPushButton;
class QTableWidget;

// The runs of a sweep in one table, the best validation error first (else
// the best training error); Open network (or a double-click on a row) closes
// it with that row's trained network chosen.
class TSweepSummaryDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSweepSummaryDialog(std::vector<TRunRow> rows, QWidget* parent = nullptr);

    // The trained network of the chosen row; empty when none was chosen.
    QString ChosenNetwork() const { return chosen_; }

    QTableWidget* runTable;
    QPushButton* openButton;  // "Open network", for a row that left a network
    QPushButton* closeButton;

private:
    void openRow(int row);

    std::vector<TRunRow> rows_;
    QString chosen_;
};
