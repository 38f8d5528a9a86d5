#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QWidget>

#include "files/DatasetFile.h"
#include "training/Predictions.h"

class QChartView;
class QComboBox;
class QLabel;
class QTableWidget;
class TNeuroNet;

// The graphs window's reading of a classifier: for a chosen part of the
// data, the confusion matrix as a coloured table (a row for each true class,
// a column for each predicted one, counts and row percentages), precision,
// recall and F1 of each class, and for two classes the ROC curve with its area.
class TClassesView : public QWidget {
    Q_OBJECT
public:
    explicit TClassesView(QWidget* parent = nullptr);

    QComboBox* partCombo;           // All patterns, Training part, Validation part, Test part
    QTableWidget* confusionTable;
    QTableWidget* measuresTable;    // precision, recall, F1 of each class
    QLabel* summaryLabel;           // accuracy, or why there is nothing to show
    QChartView* rocChart;

    // The split of the last run, so that a part can be chosen; percents of 0
    // leave only all patterns.
    void SetSplit(double validationPercent, double testPercent, std::uint32_t seed);
    // The validation and test files of the last run, each a part of its own;
    // empty rows for a part the run drew from its data or did not have.
    void SetPartFiles(TDatasetRows validationFile, TDatasetRows testFile);
    // Shows net on rows under the class names (numbers when names is not one
    // per output). net and rows must outlive the view's showing them. The
    // run's parts are offered only when rows are the data the run split:
    // another dataset's patterns would be cut where the run's were.
    void Show(const TNeuroNet& net, const TDatasetRows& rows, const std::vector<std::string>& names,
              bool runData = true);
    void Clear(const QString& reason);

private:
    void refresh();
    void offerParts();
    TDatasetRows partRows() const;
    void fillConfusion(const TPartOutputs& outputs, const TDatasetRows& rows);
    void fillRoc(const TPartOutputs& outputs, const TDatasetRows& rows);

    const TNeuroNet* net_ = nullptr;
    const TDatasetRows* rows_ = nullptr;
    std::vector<QString> names_;
    double validationPercent_ = 0, testPercent_ = 0;
    std::uint32_t seed_ = 1;
    TDatasetRows validationFile_, testFile_;
    bool runData_ = true;
};
