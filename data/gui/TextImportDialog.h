#pragma once

#include <QDialog>

#include "files/TextDataset.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// Asks how a text file's columns divide into inputs and outputs: shows the
// file's first lines and its column count, and takes the number of output
// columns, the last ones of each line. Columns of class labels are listed
// with their classes.
class TTextImportDialog : public QDialog {
    Q_OBJECT
public:
    explicit TTextImportDialog(QWidget* parent = nullptr);

    // Shows the table's first lines and counts; outputColumns is the
    // proposal, brought within 1 .. columns - 1.
    void SetTable(const TTextTable& table, int outputColumns);
    int OutputColumns() const;

    QPlainTextEdit* previewText;
    QLabel* columnsLabel;
    QLabel* classesLabel;
    QSpinBox* outputsEdit;
    QLabel* splitLabel;
    QPushButton* okButton;
    QPushButton* cancelButton;

private:
    void showSplit();

    int columns_ = 2;
    TTextTable shape_;  // the column count and the class columns, no values
};
