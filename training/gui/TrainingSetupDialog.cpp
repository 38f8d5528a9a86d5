/*
 * Builds the training setup dialog, decides whether a run may start, and keeps its fields between
 * sessions. Five tab pages, one per algorithm, hold that algorithm's parameters; the tab index
 * plus one is the code Algorithm() converts. Below the tabs come the dataset choice, the run
 * limits, the held-back parts and Start/Cancel. StartBlocker reads NetInputs, NetOutputs,
 * FileChecked and the editor's matrices and returns the first reason a run cannot start.
 * updateStart puts that reason on the Start action, the button and the status bar, and runs on
 * show, after Browse and whenever the editor check changes. SaveSettings and LoadSettings walk the
 * same keyed field lists under "training/".
 */
#include "training/gui/TrainingSetupDialog.h"

#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/PairSource.h"
#include "data/NumberText.h"
#include "files/DatasetFile.h"
#include "files/EncodedTable.h"
#include "files/TextDataset.h"
#include "platform/gui/Prompts.h"
#include "platform/gui/ScreenPlacement.h"
#include "training/Levenberg.h"
#include "training/PartFile.h"
#include "training/RunSettings.h"
#include "training/Rprop.h"
#include "training/TrainingRun.h"

namespace {

// Turns the defaults of the settings structs into the edits' starting text.
QString number(double value) { return QString::fromStdString(FormatGeneral(value)); }

}  // namespace

// Three filters separated by ";;": dataset files first, then text tables, then any file. Both
// Browse and the part-file buttons use it.
const QString TTrainingSetupDialog::DatasetFileFilter = QStringLiteral("Learning Data Files (*.nld);;Text Data (*.csv *.txt *.tsv);;All Files (*)");

namespace {

QLineEdit* newEdit(const char* objectName, const QString& text, QWidget* parent)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(objectName));
    return edit;
}

// A caption above its edit, in one cell of a grid.
void addLabelled(QGridLayout* grid, int column, const QString& caption, QWidget* control, QWidget* parent)
{
    // Caption in row 0 and control in row 1 of the given column, so the pages read as captioned
    // columns.
    auto* label = new QLabel(caption, parent);
    label->setBuddy(control);
    grid->addWidget(label, 0, column);
    grid->addWidget(control, 1, column);
}

QLineEdit* newTipEdit(const char* objectName, const QString& text, const QString& tip, QWidget* parent)
{
    QLineEdit* edit = newEdit(objectName, text, parent);
    edit->setToolTip(tip);
    return edit;
}

// An edit of a setting with its tip, captioned in the given column of a page's grid.
QLineEdit* addSetting(QGridLayout* grid, int column, const char* objectName, const QString& caption, double value,
                      const QString& tip)
{
    // The grid was built on its page, so its parent widget is that page; the edit and caption are
    // created on it.
    QWidget* page = grid->parentWidget();
    QLineEdit* edit = newTipEdit(objectName, number(value), tip, page);
    addLabelled(grid, column, caption, edit, page);
    return edit;
}

// The weight decay of an algorithm page, in the given column of its grid.
QLineEdit* addDecaySetting(QGridLayout* grid, int column, const char* objectName)
{
    // All three adaptive pages start from the same default and tooltip; each keeps its own edit
    // and its own settings key.
    return addSetting(grid, column, objectName, QStringLiteral("Weight decay"), kDefaultWeightDecay,
                      QStringLiteral("Adds this / 2 times the sum of the squared weights (not the biases) to the "
                                     "error minimised, which keeps weights small; 0: none. The errors shown leave "
                                     "it out"));
}

QWidget* newPage(const char* objectName, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QString::fromLatin1(objectName));
    return page;
}

}  // namespace

TTrainingSetupDialog::TTrainingSetupDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("trainingSetupDialog"));
    setWindowTitle(QStringLiteral(" Network training"));
    CentreOnScreen(this);

    // The controls are made in the order the Tab key visits them.
    createAlgorithmTabs();
    createBackPropagationPages();
    createResilientPage();
    createLevenbergPage();
    createLbfgsPage();
    createDatasetControls();
    createRunControls();
    createPartControls();
    createButtons();
    layOutControls();
    connectControls();
    // Applies the unchecked editor box's state once: Browse enabled, the file field's colour, and
    // the first Start check.
    onUseEditorClick();
    // At least 400 pixels wide, otherwise as large as the layout needs, and not resizable.
    setFixedSize(sizeHint().expandedTo(QSize(400, 0)));
}

// One page an algorithm, each named in full on its tab.
void TTrainingSetupDialog::createAlgorithmTabs()
{
    // The tab order is load-bearing: Algorithm() maps index 0..4 to codes 1..5, the target field
    // is enabled from index 2, and the tooltips below address tabs 2..4 by index.
    algorithmTabs = new QTabWidget(this);
    algorithmTabs->setObjectName(QStringLiteral("algorithmTabs"));
    backPropagationPage = newPage("backPropagationPage", algorithmTabs);
    fastBackPropagationPage = newPage("fastBackPropagationPage", algorithmTabs);
    algorithmTabs->addTab(backPropagationPage, QStringLiteral("Error Back Propagation"));
    algorithmTabs->addTab(fastBackPropagationPage, QStringLiteral("Fast Back Propagation"));
    resilientPage = newPage("resilientPage", algorithmTabs);
    levenbergPage = newPage("levenbergPage", algorithmTabs);
    lbfgsPage = newPage("lbfgsPage", algorithmTabs);
    algorithmTabs->addTab(resilientPage, QString::fromStdString(AlgorithmName(TAlgorithm::Resilient)));
    algorithmTabs->addTab(levenbergPage, QString::fromStdString(AlgorithmName(TAlgorithm::LevenbergMarquardt)));
    algorithmTabs->addTab(lbfgsPage, QString::fromStdString(AlgorithmName(TAlgorithm::Lbfgs)));
    // Tabs 0 and 1 get no tooltip; 2, 3 and 4 are the resilient, Levenberg-Marquardt and L-BFGS
    // pages.
    algorithmTabs->setTabToolTip(2, QStringLiteral("Every weight takes steps of its own size; no training speed to guess"));
    algorithmTabs->setTabToolTip(3, QStringLiteral("Damped Gauss-Newton steps: few epochs, for networks of up to 2000 weights"));
    algorithmTabs->setTabToolTip(4, QStringLiteral("Quasi-Newton steps with a line search: networks of any size, "
                                                   "fewest epochs on small datasets"));
    algorithmTabs->setCurrentIndex(0);
    // Every page's name in sight: the dialog is as wide as its tabs.
    algorithmTabs->setUsesScrollButtons(false);
}

void TTrainingSetupDialog::createBackPropagationPages()
{
    // Both back-propagation pages start at a speed of 0.01; the momentum also starts at 0.01.
    speedEdit = newEdit("speedEdit", QStringLiteral("0.01"), backPropagationPage);
    auto* backPropagationGrid = new QGridLayout(backPropagationPage);
    addLabelled(backPropagationGrid, 0, QStringLiteral("Training speed"), speedEdit, backPropagationPage);
    // An empty stretching column and row keep the captioned edits packed at the top left.
    backPropagationGrid->setColumnStretch(1, 1);
    backPropagationGrid->setRowStretch(2, 1);

    fastSpeedEdit = newEdit("fastSpeedEdit", QStringLiteral("0.01"), fastBackPropagationPage);
    momentumEdit = newEdit("momentumEdit", QStringLiteral("0.01"), fastBackPropagationPage);
    auto* fastBackPropagationGrid = new QGridLayout(fastBackPropagationPage);
    addLabelled(fastBackPropagationGrid, 0, QStringLiteral("Training speed"), fastSpeedEdit, fastBackPropagationPage);
    addLabelled(fastBackPropagationGrid, 1, QStringLiteral("Momentum"), momentumEdit, fastBackPropagationPage);
    fastBackPropagationGrid->setColumnStretch(2, 1);
    fastBackPropagationGrid->setRowStretch(2, 1);
}

void TTrainingSetupDialog::createResilientPage()
{
    // A default-constructed settings struct supplies every starting value, so the page starts at
    // the defaults the algorithm itself uses.
    const TRpropSettings rprop;
    auto* grid = new QGridLayout(resilientPage);
    rpropIncreaseEdit = addSetting(grid, 0, "rpropIncreaseEdit", QStringLiteral("Increase"), rprop.IncreaseFactor,
                                   QStringLiteral("A step grows by this factor while its gradient keeps its sign"));
    rpropDecreaseEdit = addSetting(grid, 1, "rpropDecreaseEdit", QStringLiteral("Decrease"), rprop.DecreaseFactor,
                                   QStringLiteral("A step shrinks by this factor when its gradient changes sign"));
    rpropInitialEdit = addSetting(grid, 2, "rpropInitialEdit", QStringLiteral("First step"), rprop.InitialStep,
                                  QStringLiteral("Every weight's first step"));
    rpropMinEdit = addSetting(grid, 3, "rpropMinEdit", QStringLiteral("Smallest"), rprop.MinStep,
                              QStringLiteral("No step gets smaller than this"));
    rpropMaxEdit = addSetting(grid, 4, "rpropMaxEdit", QStringLiteral("Largest"), rprop.MaxStep,
                              QStringLiteral("No step gets larger than this"));
    rpropDecayEdit = addDecaySetting(grid, 5, "rpropDecayEdit");
    clipSlopeCheck = new QCheckBox(QStringLiteral("Saturated units keep learning"), resilientPage);
    clipSlopeCheck->setObjectName(QStringLiteral("clipSlopeCheck"));
    clipSlopeCheck->setChecked(rprop.ClipSlope);
    clipSlopeCheck->setToolTip(QStringLiteral("The slope of a logistic or tanh unit is taken as if its output were "
                                              "a little inside its range, so a unit stuck at its limit still moves"));
    // The check box goes in row 5, spanning two columns; the stretching row 2 pushes it to the
    // bottom of the page.
    grid->addWidget(clipSlopeCheck, 5, 0, 1, 2);
    grid->setRowStretch(2, 1);
}

void TTrainingSetupDialog::createLevenbergPage()
{
    // The page starts at the defaults of a default-constructed TLevenbergSettings.
    const TLevenbergSettings levenberg;
    auto* grid = new QGridLayout(levenbergPage);
    dampingEdit = addSetting(grid, 0, "dampingEdit", QStringLiteral("Initial damping"), levenberg.InitialDamping,
                             QStringLiteral("The first damping: small is a Gauss-Newton step, large a short gradient step"));
    dampingIncreaseEdit =
        addSetting(grid, 1, "dampingIncreaseEdit", QStringLiteral("Increase"), levenberg.DampingIncrease,
                   QStringLiteral("The damping grows by this factor after a step that did not lower the error"));
    dampingDecreaseEdit =
        addSetting(grid, 2, "dampingDecreaseEdit", QStringLiteral("Decrease"), levenberg.DampingDecrease,
                   QStringLiteral("The damping shrinks by this factor after a step that lowered the error"));
    levenbergMaxStepEdit = addSetting(grid, 3, "levenbergMaxStepEdit", QStringLiteral("Largest step"), levenberg.MaxStep,
                                      QStringLiteral("A step that would change a weight by more than this is tried "
                                                     "again with more damping"));
    levenbergDecayEdit = addDecaySetting(grid, 4, "levenbergDecayEdit");
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(2, 1);
}

void TTrainingSetupDialog::createLbfgsPage()
{
    // The memory starts at the default of a default-constructed TLbfgsSettings.
    const TLbfgsSettings lbfgs;
    auto* grid = new QGridLayout(lbfgsPage);
    lbfgsMemoryEdit = addSetting(grid, 0, "lbfgsMemoryEdit", QStringLiteral("Memory"), lbfgs.Memory,
                                 QStringLiteral("How many of the last changes of the weights and the gradient shape "
                                                "the next step"));
    lbfgsDecayEdit = addDecaySetting(grid, 1, "lbfgsDecayEdit");
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(2, 1);
}

void TTrainingSetupDialog::createDatasetControls()
{
    datasetLabel = new QLabel(QStringLiteral("Training dataset"), this);
    datasetLabel->setObjectName(QStringLiteral("datasetLabel"));
    datasetFileEdit = newEdit("datasetFileEdit", QString(), this);
    // Never typed into: only onBrowse fills it, and only with a file that passed its checks.
    datasetFileEdit->setEnabled(false);
    browseButton = new QPushButton(QStringLiteral("Browse"), this);
    browseButton->setObjectName(QStringLiteral("browseButton"));
    browseButton->setAutoDefault(false);
    // Starts unchecked; LoadSettings may check it.
    useEditorCheck = new QCheckBox(QStringLiteral(" Use data from the editor "), this);
    useEditorCheck->setObjectName(QStringLiteral("useEditorCheck"));
}

// The epochs, the acceptable error, the display buffer and the threads.
void TTrainingSetupDialog::createRunControls()
{
    iterationsEdit = newEdit("iterationsEdit", QStringLiteral("1000000"), this);
    acceptableErrorEdit = newEdit("acceptableErrorEdit", QStringLiteral("1"), this);
    bufferEdit = new QSpinBox(this);
    bufferEdit->setObjectName(QStringLiteral("bufferEdit"));
    // 50 to 1000 in steps of 50; with typing blocked, only the arrows, keys and wheel change it.
    bufferEdit->setRange(50, 1000);
    bufferEdit->setSingleStep(50);
    bufferEdit->setValue(250);
    if (auto* text = bufferEdit->findChild<QLineEdit*>())
        text->setReadOnly(true);
    threadsEdit = new QSpinBox(this);
    threadsEdit->setObjectName(QStringLiteral("threadsEdit"));
    // 0, the minimum, is shown as "All" instead of a number.
    threadsEdit->setRange(0, 256);
    threadsEdit->setValue(0);
    threadsEdit->setSpecialValueText(QStringLiteral("All"));
    threadsEdit->setToolTip(QStringLiteral("How many cores an epoch uses; every count gives the same network, bit for bit"));
    bufferLabel = new QLabel(QStringLiteral("Buffer"), this);
    bufferLabel->setObjectName(QStringLiteral("bufferLabel"));
    bufferLabel->setBuddy(bufferEdit);
}

// The patterns held back for validation and testing, by share or by file, and the stops they decide.
void TTrainingSetupDialog::createPartControls()
{
    validationEdit = newTipEdit("validationEdit", QStringLiteral("0"),
                                QStringLiteral("Patterns held back to decide when to stop; the network of their lowest error is kept"), this);
    testEdit = newTipEdit("testEdit", QStringLiteral("0"),
                          QStringLiteral("Patterns held back and only measured, to see how the network does on unseen data"), this);
    seedEdit = newTipEdit("seedEdit", QStringLiteral("1"),
                          QStringLiteral("The same seed and data give the same split on every machine"), this);
    failuresEdit = new QSpinBox(this);
    failuresEdit->setObjectName(QStringLiteral("failuresEdit"));
    // 0 is shown as "Default"; the tooltip lists the defaults per algorithm.
    failuresEdit->setRange(0, 1000000);
    failuresEdit->setSpecialValueText(QStringLiteral("Default"));
    failuresEdit->setToolTip(QStringLiteral(
        "Stop after this many epochs in a row whose validation error is not below the best; Default: 500 for back-propagation, 50 resilient, 6 Levenberg-Marquardt, 20 L-BFGS"));
    targetEdit = newTipEdit("targetEdit", QStringLiteral("0"),
                            QStringLiteral("Resilient, Levenberg-Marquardt and L-BFGS stop when the training part "
                                           "leaves at most this share of its targets' variance unexplained; 0: no "
                                           "such stop"),
                            this);
    // Empty by default; connectControls disables the matching percentage while one of these holds
    // text.
    validationFileEdit = newTipEdit("validationFileEdit", QString(),
                                    QStringLiteral("A dataset file of its own for validation, instead of a percentage"), this);
    testFileEdit = newTipEdit("testFileEdit", QString(),
                              QStringLiteral("A dataset file of its own for testing, instead of a percentage"), this);
    validationFileButton = new QPushButton(QStringLiteral("File ..."), this);
    validationFileButton->setObjectName(QStringLiteral("validationFileButton"));
    validationFileButton->setToolTip(QStringLiteral("Choose a validation file; cancel to use the percentage again"));
    testFileButton = new QPushButton(QStringLiteral("File ..."), this);
    testFileButton->setObjectName(QStringLiteral("testFileButton"));
    testFileButton->setToolTip(QStringLiteral("Choose a test file; cancel to use the percentage again"));
    for (QPushButton* button : {validationFileButton, testFileButton})
        button->setAutoDefault(false);
}

void TTrainingSetupDialog::createButtons()
{
    // The action decides: the button triggers it and mirrors its enabled state, so updateStart
    // only has to enable or disable the action.
    startAction = new QAction(QStringLiteral("&Start"), this);
    startAction->setObjectName(QStringLiteral("startAction"));
    okButton = new QPushButton(startAction->text(), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    // The default button, so Enter anywhere in the dialog triggers Start.
    okButton->setDefault(true);
    okButton->setAutoDefault(true);
    okButton->setMinimumWidth(80);
    statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    // No size grip, since the dialog has a fixed size.
    statusBar->setSizeGripEnabled(false);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    cancelButton->setMinimumWidth(80);
}

void TTrainingSetupDialog::layOutControls()
{
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(datasetFileEdit, 1);
    fileRow->addWidget(browseButton);
    auto* numbers = new QGridLayout;
    numbers->addWidget(new QLabel(QStringLiteral("Iterations"), this), 0, 0);
    numbers->addWidget(iterationsEdit, 1, 0);
    numbers->addWidget(new QLabel(QStringLiteral(" Acceptable error (%)"), this), 0, 1);
    numbers->addWidget(acceptableErrorEdit, 1, 1);
    numbers->addWidget(bufferLabel, 0, 2);
    numbers->addWidget(bufferEdit, 1, 2);
    numbers->addWidget(new QLabel(QStringLiteral("Threads"), this), 0, 3);
    numbers->addWidget(threadsEdit, 1, 3);
    auto* held = new QGridLayout;
    held->addWidget(new QLabel(QStringLiteral("Validation (%)"), this), 0, 0);
    held->addWidget(validationEdit, 1, 0);
    held->addWidget(new QLabel(QStringLiteral("Test (%)"), this), 0, 1);
    held->addWidget(testEdit, 1, 1);
    held->addWidget(new QLabel(QStringLiteral("Seed"), this), 0, 2);
    held->addWidget(seedEdit, 1, 2);
    // The failures caption spans the first three columns of row 2, with the target's caption
    // beside it in column 3.
    held->addWidget(new QLabel(QStringLiteral("Stop after N validation failures"), this), 2, 0, 1, 3);
    held->addWidget(failuresEdit, 3, 0);
    held->addWidget(new QLabel(QStringLiteral("Target unexplained (%)"), this), 2, 3);
    held->addWidget(targetEdit, 3, 3);
    auto* files = new QGridLayout;
    files->addWidget(new QLabel(QStringLiteral("Validation file"), this), 0, 0);
    files->addWidget(validationFileEdit, 0, 1);
    files->addWidget(validationFileButton, 0, 2);
    files->addWidget(new QLabel(QStringLiteral("Test file"), this), 1, 0);
    files->addWidget(testFileEdit, 1, 1);
    files->addWidget(testFileButton, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    buttons->addStretch(1);

    // From top to bottom: the algorithm tabs, the dataset, the run limits, the held-back parts,
    // the part files, the buttons and the status bar.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(algorithmTabs);
    layout->addWidget(datasetLabel);
    layout->addLayout(fileRow);
    layout->addWidget(useEditorCheck);
    layout->addSpacing(4);
    layout->addLayout(numbers);
    layout->addSpacing(4);
    layout->addLayout(held);
    layout->addLayout(files);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->addWidget(statusBar);
}

void TTrainingSetupDialog::connectControls()
{
    // The target is a stop of the algorithms beyond back-propagation.
    const auto enableTarget = [this](int page) { targetEdit->setEnabled(page >= 2); };
    connect(algorithmTabs, &QTabWidget::currentChanged, this, enableTarget);
    // currentChanged does not fire for the page already shown, so the rule is applied once by
    // hand: tabs 0 and 1 disable the target, tabs 2 to 4 enable it.
    enableTarget(algorithmTabs->currentIndex());
    connect(browseButton, &QPushButton::clicked, this, &TTrainingSetupDialog::onBrowse);
    connect(useEditorCheck, &QCheckBox::toggled, this, &TTrainingSetupDialog::onUseEditorClick);
    // Any change to the action, including its enabled state, is mirrored on the button.
    connect(startAction, &QAction::changed, this, [this] { okButton->setEnabled(startAction->isEnabled()); });
    connect(startAction, &QAction::triggered, this, &TTrainingSetupDialog::onStart);
    // A click triggers the action, which calls onStart.
    connect(okButton, &QPushButton::clicked, startAction, &QAction::trigger);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(validationFileButton, &QPushButton::clicked, this, [this] { ChoosePartFile(validationFileEdit); });
    connect(testFileButton, &QPushButton::clicked, this, [this] { ChoosePartFile(testFileEdit); });
    // A file named in the box, chosen or typed, takes the percentage's place.
    for (auto [edit, percent] : {std::pair{validationFileEdit, validationEdit}, std::pair{testFileEdit, testEdit}})
        connect(edit, &QLineEdit::textChanged, percent, [percent](const QString& name) { percent->setEnabled(name.isEmpty()); });
}

bool TTrainingSetupDialog::CanStart() const
{
    // Start is allowed exactly when StartBlocker finds no reason against it.
    return StartBlocker().isEmpty();
}

QString TTrainingSetupDialog::StartBlocker() const
{
    // The checks run in order and the first failure is the message. A network without inputs or
    // outputs blocks both the file and the editor route.
    if (NetInputs < 1 || NetOutputs < 1)
        return QStringLiteral("The network has no layers to train: add one with Edit > Add layer");
    // For a file, this flag is the only test: onBrowse has already matched its inputs and outputs
    // to the network.
    if (!useEditorCheck->isChecked())
        return FileChecked ? QString()
                           : QStringLiteral("No training data: choose a file with Browse, or tick \" Use data "
                                            "from the editor \"");
    // A missing editor counts the same as one without patterns.
    const TMatrix* inputs = editor_ ? &editor_->InputMatrix() : nullptr;
    if (!inputs || inputs->Rows() < 1)
        return QStringLiteral("The training data editor holds no patterns: open or type some with Edit > Training data");
    // E.g. editor data with 4 input columns and a network of 3 give "The editor's data have 4
    // inputs, the network 3".
    if (inputs->Cols() != NetInputs)
        return QStringLiteral("The editor's data have %1 inputs, the network %2").arg(inputs->Cols()).arg(NetInputs);
    if (editor_->OutputMatrix().Cols() != NetOutputs)
        return QStringLiteral("The editor's data have %1 outputs, the network %2")
            .arg(editor_->OutputMatrix().Cols())
            .arg(NetOutputs);
    return {};
}

// A disabled button gives no hint of its own, so the reason is where the
// person looks: on the button and in the status bar.
void TTrainingSetupDialog::updateStart()
{
    const QString blocker = StartBlocker();
    // An empty reason enables Start and shows the plain tooltip; otherwise the reason becomes the
    // tooltip and the status-bar message.
    startAction->setEnabled(blocker.isEmpty());
    const QString tip = blocker.isEmpty() ? QStringLiteral("Start training with these settings") : blocker;
    startAction->setToolTip(tip);
    okButton->setToolTip(tip);
    if (blocker.isEmpty())
        statusBar->clearMessage();
    else
        statusBar->showMessage(blocker);
}

void TTrainingSetupDialog::onStart()
{
    // Checks once more when Start is triggered; accept closes the dialog with the Accepted result.
    if (CanStart())
        accept();
}

void TTrainingSetupDialog::onBrowse()
{
    // Any earlier file stops counting as checked; only a new file that passes sets the flag again.
    FileChecked = false;
    const QString name = prompts().openFileName(DatasetFileFilter, LastFolder());
    if (!name.isEmpty()) {
        RememberFolder(name);
        std::string reason;
        const std::string file = name.toStdString();
        // A dataset file is checked in its own format. A text file is checked against the input
        // count when the network has no encoding, otherwise against the encoding.
        const bool fits = IsDatasetFile(file)     ? CheckDatasetFile(file, NetInputs, NetOutputs, reason)
                          : NetEncoding.Empty() ? CheckTextDataset(file, NetInputs, NetOutputs, reason)
                                                : CheckEncodedText(file, NetEncoding, NetOutputs, reason);
        if (fits) {
            datasetFileEdit->setText(name);
            FileChecked = true;
        } else {
            // The message is the file name, " - " and the checker's reason.
            prompts().error(name + QStringLiteral(" - ") + QString::fromStdString(reason));
        }
    }
    // Runs after a pass, a failure or a cancel, so Start always reflects the flag.
    updateStart();
}

TAlgorithm TTrainingSetupDialog::Algorithm() const
{
    // The code is the tab index plus one: tab 0 gives code 1, tab 4 code 5.
    return AlgorithmFromCode(algorithmTabs->currentIndex() + 1).value();
}

void TTrainingSetupDialog::ChoosePartFile(QLineEdit* edit)
{
    const QString name = prompts().openFileName(DatasetFileFilter, LastFolder());
    std::string reason;
    // A training file not yet read may name the classes.
    const bool classesNamed = ClassesNamed || !useEditorCheck->isChecked();
    // Cancelling gives an empty name, which skips the check and clears the field below, so the
    // percentage is used again. A file that fails is reported and the field keeps its old text.
    if (!name.isEmpty() && !CheckPartFile(name.toStdString(), NetInputs, NetOutputs, classesNamed, reason)) {
        prompts().error(name + QStringLiteral(" - ") + QString::fromStdString(reason));
        return;
    }
    if (!name.isEmpty())
        RememberFolder(name);
    edit->setText(name);
}

void TTrainingSetupDialog::onUseEditorClick()
{
    const bool fromEditor = useEditorCheck->isChecked();
    browseButton->setEnabled(!fromEditor);
    // The file name stays visible, on the button face while it is not used.
    QPalette palette = QApplication::palette(datasetFileEdit);
    const QColor ground = fromEditor ? palette.color(QPalette::Button) : palette.color(QPalette::Active, QPalette::Base);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, ground);
    datasetFileEdit->setPalette(palette);
    updateStart();
}

void TTrainingSetupDialog::showEvent(QShowEvent* event)
{
    // Rechecks each time the dialog is shown, since the network or the editor's data may have
    // changed since the last showing.
    updateStart();
    QDialog::showEvent(event);
}

namespace {

// The text fields kept, by their settings keys.
std::vector<std::pair<const char*, QLineEdit*>> keptFields(const TTrainingSetupDialog& d)
{
    // Each text field paired with its settings key; SaveSettings and LoadSettings walk this same
    // list, so a field added here is saved and restored alike.
    return {{"speed", d.speedEdit},
            {"fastSpeed", d.fastSpeedEdit},
            {"momentum", d.momentumEdit},
            {"rpropIncrease", d.rpropIncreaseEdit},
            {"rpropDecrease", d.rpropDecreaseEdit},
            {"rpropInitialStep", d.rpropInitialEdit},
            {"rpropMinStep", d.rpropMinEdit},
            {"rpropMaxStep", d.rpropMaxEdit},
            {"damping", d.dampingEdit},
            {"dampingIncrease", d.dampingIncreaseEdit},
            {"dampingDecrease", d.dampingDecreaseEdit},
            {"levenbergMaxStep", d.levenbergMaxStepEdit},
            {"lbfgsMemory", d.lbfgsMemoryEdit},
            {"rpropWeightDecay", d.rpropDecayEdit},
            {"levenbergWeightDecay", d.levenbergDecayEdit},
            {"lbfgsWeightDecay", d.lbfgsDecayEdit},
            {"iterations", d.iterationsEdit},
            {"acceptableError", d.acceptableErrorEdit},
            {"targetUnexplained", d.targetEdit},
            {"validationPercent", d.validationEdit},
            {"testPercent", d.testEdit},
            {"seed", d.seedEdit}};
}

std::vector<std::pair<const char*, QSpinBox*>> keptCounts(const TTrainingSetupDialog& d)
{
    // The spin boxes kept as integers, under their own keys.
    return {{"buffer", d.bufferEdit}, {"threads", d.threadsEdit}, {"validationFailures", d.failuresEdit}};
}

// Every key lives under "training/": "seed" becomes "training/seed".
QString keyOf(const char* name) { return QStringLiteral("training/") + QString::fromLatin1(name); }

}  // namespace

void TTrainingSetupDialog::SaveSettings(QSettings& settings) const
{
    // Fields are stored as typed, with no check of their values.
    settings.setValue(keyOf("page"), algorithmTabs->currentIndex());
    settings.setValue(keyOf("useEditor"), useEditorCheck->isChecked());
    settings.setValue(keyOf("clipSlope"), clipSlopeCheck->isChecked());
    for (const auto& [name, edit] : keptFields(*this))
        settings.setValue(keyOf(name), edit->text());
    for (const auto& [name, spin] : keptCounts(*this))
        settings.setValue(keyOf(name), spin->value());
}

void TTrainingSetupDialog::LoadSettings(const QSettings& settings)
{
    bool ok = false;
    const int page = settings.value(keyOf("page")).toInt(&ok);
    // A missing, non-numeric or out-of-range page index leaves the current tab; changing the tab
    // also updates the target field through currentChanged.
    if (ok && page >= 0 && page < algorithmTabs->count())
        algorithmTabs->setCurrentIndex(page);
    // A missing key leaves the check box as it is.
    if (const QVariant useEditor = settings.value(keyOf("useEditor")); useEditor.isValid())
        useEditorCheck->setChecked(useEditor.toBool());
    if (const QVariant clip = settings.value(keyOf("clipSlope")); clip.isValid())
        clipSlopeCheck->setChecked(clip.toBool());
    for (const auto& [name, edit] : keptFields(*this))
        if (const QVariant text = settings.value(keyOf(name)); text.isValid())
            edit->setText(text.toString());
    for (const auto& [name, spin] : keptCounts(*this)) {
        const int value = settings.value(keyOf(name)).toInt(&ok);
        // A stored count outside the box's range is ignored: a buffer of 2000 keeps the current
        // value, since the maximum is 1000.
        if (ok && value >= spin->minimum() && value <= spin->maximum())
            spin->setValue(value);
    }
    // setChecked only emits toggled when the state changes, so this call refreshes Browse, the
    // file field's colour and Start either way.
    onUseEditorClick();
}
