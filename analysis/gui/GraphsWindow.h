#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>

#include "analysis/GraphPlot.h"
#include "analysis/PlotPoints.h"
#include "files/DatasetFile.h"

class QAction;
class QChart;
class QChartView;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QStatusBar;
class QTabWidget;
class QLabel;
class QToolBar;
class QWidget;
class PairSource;
class TNeuroNet;
class TClassesView;
class TImportanceView;

// The graphs window: compares the network lent to it with a dataset from a
// file or from the training data editor, in three charts, and for a
// classifier in a table of the classes it confuses.
class TGraphsWindow : public QDialog {
    Q_OBJECT
public:
    explicit TGraphsWindow(QWidget* parent = nullptr);

    TNeuroNet* Net = nullptr;          // borrowed; attached by SetNetwork before every showing
    PairSource* Editor = nullptr;     // the editor, the source of "&Learning"; created after this window
    TDatasetRows Data;                 // Data.Header is the dataset's header
    bool DataLoaded = false;

    QToolBar* toolBar;
    QAction* loadAction;
    QAction* editorDataAction;
    QAction* copyAction;
    QStatusBar* statusBar;
    QTabWidget* tabs;
    QWidget* errorsTab;  // " Errors "
    QWidget* lagsTab;  // " Lags "
    QWidget* graphsTab;  // " Graphs  "
    QListWidget* errorOutputList;
    QLineEdit* meanEdit;
    QLineEdit* deviationEdit;
    QChartView* errorChart;
    QListWidget* lagOutputList;
    QChartView* lagChart;
    QLabel* fitLabel;  // R of the lag chart: over all patterns, and per part after a run with parts
    QListWidget* inputList;
    QListWidget* outputList;
    QChartView* graphChart;
    // "averaged over the data": the response lines become the mean output
    // over the loaded patterns as the selected input's column moves.
    QCheckBox* averagedCheck;
    TClassesView* classesView;  // " Classes ", shown for a network that classifies
    TImportanceView* importanceView;  // " Importance "

    void SetNetwork(TNeuroNet* net);
    // The held-back parts of the last run, so outputs against targets can
    // mark its training, validation and test patterns apart; percents of 0
    // make the patterns one set again.
    void SetSplit(double validationPercent, double testPercent, std::uint32_t seed);
    // The data the last run split, and the validation and test files it had
    // (empty rows for none): the classes page offers the run's parts only
    // while the data loaded are the run's own.
    void SetRunData(const TDatasetRows& runData, TDatasetRows validationFile, TDatasetRows testFile);
    // Replaces the loaded data; false when there is nothing to plot with.
    bool LoadData(const QString& fileName, bool fromEditor);
    bool HasData() const;
    void Plot();

    void onLoad();
    void onEditorData();
    void onCopy();
    void UpdateGraphs();

private:
    bool loadData(const QString& fileName, bool fromEditor);
    // Hands the importance page the network and data it measures.
    void studyImportance();
    void nameColumns(const std::vector<std::string>& titles);
    QWidget* createErrorsTab();
    QWidget* createLagsTab();
    QWidget* createGraphsTab();
    PlotRequest request() const;
    // parted: the patterns were drawn in the last run's parts.
    void apply(const PlotResult& result, bool parted);
    void describeResponseChart(const PlotResult& result);
    QChart& chartOf(PlotChart chart) const;
    void connectList(QListWidget* list, bool checks);

    double validationPercent_ = 0, testPercent_ = 0;
    std::uint32_t splitSeed_ = 1;
    std::string runDataPrint_;  // of the last run's data; empty before a run
    std::string dataPrint_;     // of Data, worked out when first needed
    std::vector<std::string> inputNames_;  // the inputs' titles from the editor; empty for a file
    bool isRunData();
    // What each series shows, for scaling the axes to the visible ones.
    std::array<std::vector<PlotBounds>, 3> seriesBounds_;
};
