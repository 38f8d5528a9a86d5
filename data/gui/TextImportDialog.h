#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "files/TextDataset.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

// Asks how a text file's columns divide into inputs and outputs: shows the
// file's first lines and its column count, and takes the number of output
// columns, the last ones of each line. Each column is listed with its kind
// (number, category, class labels), its categories and its missing cells;
// an input column's kind can be changed, which reads the file again, and
// missing cells among the inputs are filled, with or without an input that
// marks them.
class TTextImportDialog : public QDialog {
    Q_OBJECT
public:
    explicit TTextImportDialog(QWidget* parent = nullptr);

    // Reads the file again with the input columns' kinds as asked; false
    // with the reader's message.
    using TTableReader = std::function<bool(const TInputCells& cells, TTextTable& table, std::string& error)>;

    // Shows the table's first lines and counts; outputColumns is the
    // proposal, brought within 1 .. columns - 1. Without a reader the
    // columns' kinds stay as read.
    void SetTable(TTextTable table, int outputColumns, TTableReader reader = {});
    int OutputColumns() const;
    // The table as last read, with the kinds asked for.
    const TTextTable& Table() const { return table_; }
    // Missing input cells are to be marked by an input of their own.
    bool MissingIndicators() const;
    // Makes input column c (from 0) one of numbers or of categories and
    // reads the file again; without a reader, nothing.
    void SetColumnKind(int c, TColumnReading kind);
    // The same for the first columns at once, one reading.
    void SetColumnKinds(const std::vector<TColumnReading>& kinds);

    QPlainTextEdit* previewText;
    QLabel* columnsLabel;
    QLabel* classesLabel;
    QTableWidget* columnTable;
    QSpinBox* outputsEdit;
    QComboBox* missingEdit;
    QLabel* splitLabel;
    QPushButton* okButton;
    QPushButton* cancelButton;

private:
    void showColumns();
    void showKind(int c, bool categories);
    void showSplit();
    void readAgain();
    std::vector<TColumnReading> askedKinds() const;

    int columns_ = 2;
    TTextTable table_;
    TTableReader reader_;
    std::vector<TColumnReading> kinds_;     // by column, as the person chose them
    std::vector<TColumnReading> readWith_;  // the input columns' kinds table_ was read with
    QString readProblem_;                   // why the last reading failed
};
