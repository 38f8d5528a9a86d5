#pragma once

#include <QDialog>
#include <QString>

#include "engine/Algorithm.h"
#include "engine/InputEncoding.h"

class QAction;
class QSettings;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class PairSource;

// The training setup dialog: algorithm and its parameters, stop criteria,
// display window length and the dataset's source. Only the source is checked
// here; the training command converts the numbers. Every control keeps its
// value from one showing to the next.
class TTrainingSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit TTrainingSetupDialog(QWidget* parent = nullptr);

    // The editor whose matrices " Use data from the editor " means; it is
    // created after this dialog.
    void SetEditor(PairSource* editor) { editor_ = editor; }

    int NetInputs = 0;
    // The raw columns the network's inputs come from, if any: a text file
    // then holds those columns.
    TInputEncoding NetEncoding;
    int NetOutputs = 0;
    // The network or the editor's data names the classes a part's labels are matched to.
    bool ClassesNamed = false;
    bool FileChecked = false;

    QTabWidget* algorithmTabs;
    QWidget* backPropagationPage;  // "Error Back Propagation"
    QWidget* fastBackPropagationPage;  // "Fast Back Propagation"
    QWidget* resilientPage;  // "Resilient Back Propagation"
    QWidget* levenbergPage;  // "Levenberg-Marquardt"
    QWidget* lbfgsPage;      // "L-BFGS"
    QLineEdit* speedEdit;
    QLineEdit* fastSpeedEdit;
    QLineEdit* momentumEdit;
    // Resilient steps: factors and bounds of every weight's own step.
    QLineEdit* rpropIncreaseEdit;
    QLineEdit* rpropDecreaseEdit;
    QLineEdit* rpropInitialEdit;
    QLineEdit* rpropMinEdit;
    QLineEdit* rpropMaxEdit;
    QCheckBox* clipSlopeCheck;  // a saturated unit's slope taken a little inside its range
    // Levenberg-Marquardt: the damping and its factors.
    QLineEdit* dampingEdit;
    QLineEdit* dampingIncreaseEdit;
    QLineEdit* dampingDecreaseEdit;
    QLineEdit* levenbergMaxStepEdit;
    // L-BFGS: the pairs of changes kept.
    QLineEdit* lbfgsMemoryEdit;
    // "Weight decay" of each of the three pages; the run reads its own page's.
    QLineEdit* rpropDecayEdit;
    QLineEdit* levenbergDecayEdit;
    QLineEdit* lbfgsDecayEdit;
    QLabel* datasetLabel;
    QLineEdit* datasetFileEdit;
    QPushButton* browseButton;
    QCheckBox* useEditorCheck;
    QLineEdit* iterationsEdit;
    QLineEdit* acceptableErrorEdit;
    QLabel* bufferLabel;
    QSpinBox* bufferEdit;
    QSpinBox* threadsEdit;  // cores an epoch uses; 0: all of the machine's
    // Patterns held back: validation decides the stop and the network kept,
    // test is only measured. A file named for a part replaces its percent.
    QLineEdit* validationEdit;  // "Validation (%)"
    QLineEdit* testEdit;        // "Test (%)"
    QLineEdit* seedEdit;        // the split's seed
    QSpinBox* failuresEdit;     // "Stop after N validation failures"; 0: the algorithm's default
    QLineEdit* targetEdit;      // "Target unexplained (%)", of codes 3 to 5; 0: none
    QLineEdit* validationFileEdit;
    QLineEdit* testFileEdit;
    QPushButton* validationFileButton;
    QPushButton* testFileButton;
    QAction* startAction;
    QPushButton* okButton;  // its tool tip, and the status bar, say why it is disabled
    QStatusBar* statusBar;
    QPushButton* cancelButton;

    // The filter of the file-open dialog of "Browse".
    static const QString DatasetFileFilter;

    bool CanStart() const;
    // Why Start is disabled, in the person's words; empty when it is not.
    QString StartBlocker() const;
    void onBrowse();
    void onUseEditorClick();
    void updateStart();
    void onStart();
    // The algorithm of the page shown.
    TAlgorithm Algorithm() const;
    // Asks for a dataset file for the validation or test part; a cancel
    // clears it, so the part's percent counts again.
    void ChoosePartFile(QLineEdit* edit);

    // The page and every number of the last Start, kept between runs of the
    // program. A key that is missing, or holds nothing the control can show,
    // leaves the control as it is. The dataset and part files are not kept:
    // they belong to the day's data.
    void SaveSettings(QSettings& settings) const;
    void LoadSettings(const QSettings& settings);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createAlgorithmTabs();
    void createBackPropagationPages();
    void createResilientPage();
    void createLevenbergPage();
    void createLbfgsPage();
    void createDatasetControls();
    void createRunControls();
    void createPartControls();
    void createButtons();
    void layOutControls();
    void connectControls();

    PairSource* editor_ = nullptr;
};
