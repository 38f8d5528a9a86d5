#pragma once

#include <string>
#include <vector>

#include <QWidget>

#include "analysis/Importance.h"
#include "files/DatasetFile.h"

class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TNeuroNet;

// The graphs window's answer to "which inputs matter": each input column's
// permutation importance on the loaded data as a bar with its deviation,
// the strongest at the top, for the measure, repeats and seed chosen.
class TImportanceView : public QWidget {
    Q_OBJECT
public:
    explicit TImportanceView(QWidget* parent = nullptr);

    QComboBox* measureBox;   // mse, accuracy, log-loss; those the network cannot be measured by disabled
    QSpinBox* repeatsEdit;   // shuffles of each column
    QLineEdit* seedEdit;
    QPushButton* computeButton;
    QLabel* captionLabel;    // what the bars measure, or why there are none
    QChartView* importanceChart;

    // The figures the bars show; empty before they are computed.
    TImportance Importance;

    // What the page measures: net on rows (with their targets), the columns
    // named by inputNames where the network does not name them itself. Null
    // rows: no data yet. Both must outlive the page's showing them; the bars
    // of an earlier study are cleared.
    void SetStudy(const TNeuroNet* net, const TDatasetRows* rows, std::vector<std::string> inputNames);
    // Throws what PermutationImportance throws, and std::invalid_argument for a seed that is not one.
    void Compute();
    // Computes when the page is shown and the work is small enough not to be noticed.
    void ComputeIfQuick();

private:
    void offerMeasures();
    void clearBars(const QString& reason);
    void showBars();
    std::uint32_t seed() const;

    const TNeuroNet* net_ = nullptr;
    const TDatasetRows* rows_ = nullptr;
    std::vector<std::string> inputNames_;
};
