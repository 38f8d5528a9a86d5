#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class PairSource;

// The training setup dialog: algorithm and its parameters, stop criteria,
// display window length and the dataset's source. Only the source is checked
// here; the training command converts the numbers. Every control keeps its
// value from one showing to the next.
class TOKBottomDlg4 : public QDialog {
    Q_OBJECT
public:
    explicit TOKBottomDlg4(QWidget* parent = nullptr);

    // The editor whose matrices " Use data from the editor " means; it is
    // created after this dialog.
    void SetEditor(PairSource* editor) { editor_ = editor; }

    int NetInputs = 0;
    int NetOutputs = 0;
    bool FileChecked = false;

    QTabWidget* PageControl1;
    QWidget* TabSheet1;  // "Error Back Propagation"
    QWidget* TabSheet2;  // "Fast Back Propagation"
    QWidget* TabSheet3;  // "Resilient Back Propagation"
    QWidget* TabSheet4;  // "Levenberg-Marquardt"
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit4;
    // Resilient steps: factors and bounds of every weight's own step.
    QLineEdit* RpropIncreaseEdit;
    QLineEdit* RpropDecreaseEdit;
    QLineEdit* RpropInitialEdit;
    QLineEdit* RpropMinEdit;
    QLineEdit* RpropMaxEdit;
    // Levenberg-Marquardt: the damping and its factors.
    QLineEdit* DampingEdit;
    QLineEdit* DampingIncreaseEdit;
    QLineEdit* DampingDecreaseEdit;
    QLabel* Label1;
    QLineEdit* Edit3;
    QPushButton* Button1;
    QCheckBox* DataSrc;
    QLineEdit* Edit5;
    QLineEdit* Edit6;
    QLabel* Label2;
    QSpinBox* BufEdit;
    QSpinBox* ThreadsEdit;  // cores an epoch uses; 0: all of the machine's
    // Patterns held back: validation decides the stop and the network kept,
    // test is only measured. A file named for a part replaces its percent.
    QLineEdit* ValidationEdit;  // "Validation (%)"
    QLineEdit* TestEdit;        // "Test (%)"
    QLineEdit* SeedEdit;        // the split's seed
    QSpinBox* FailuresEdit;     // "Stop after N validation failures"; 0: the algorithm's default
    QLineEdit* ValidationFileEdit;
    QLineEdit* TestFileEdit;
    QPushButton* ValidationFileButton;
    QPushButton* TestFileButton;
    QAction* actStart;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // The filter of the file-open dialog of "Browse".
    static const QString OpenDialog1Filter;

    bool CanStart() const;
    void Button1Click();
    void DataSrcClick();
    void actStartUpdate();
    void actStartExecute();
    // The algorithm code of the page shown: 1 to 4.
    int Algorithm() const;
    // Asks for a dataset file for the validation or test part; a cancel
    // clears it, so the part's percent counts again.
    void ChoosePartFile(QLineEdit* edit);

protected:
    void showEvent(QShowEvent* event) override;

private:
    PairSource* editor_ = nullptr;
};
