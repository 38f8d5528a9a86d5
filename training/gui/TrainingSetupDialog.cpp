#include "training/gui/TrainingSetupDialog.h"

#include <string>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/PairSource.h"
#include "data/NumberText.h"
#include "files/DatasetFile.h"
#include "platform/gui/Prompts.h"
#include "platform/gui/ScreenPlacement.h"
#include "training/Levenberg.h"
#include "training/Rprop.h"
#include "training/TrainingRun.h"

namespace {

QString number(double value) { return QString::fromStdString(FormatGeneral(value)); }

}  // namespace

const QString TOKBottomDlg4::OpenDialog1Filter = QStringLiteral("Learning Data Files (*.nld);;All Files (*)");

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

QWidget* newPage(const char* objectName, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QString::fromLatin1(objectName));
    return page;
}

}  // namespace

TOKBottomDlg4::TOKBottomDlg4(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OKBottomDlg4"));
    setWindowTitle(QStringLiteral(" Network training"));
    CentreOnScreen(this);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = newPage("TabSheet1", PageControl1);
    TabSheet2 = newPage("TabSheet2", PageControl1);
    PageControl1->addTab(TabSheet1, QStringLiteral("Error Back Propagation"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Fast Back Propagation"));
    TabSheet3 = newPage("TabSheet3", PageControl1);
    TabSheet4 = newPage("TabSheet4", PageControl1);
    PageControl1->addTab(TabSheet3, QString::fromStdString(AlgorithmName(kResilientBackPropagation)));
    PageControl1->addTab(TabSheet4, QString::fromStdString(AlgorithmName(kLevenbergMarquardt)));
    PageControl1->setTabToolTip(2, QStringLiteral("Every weight takes steps of its own size; no training speed to guess"));
    PageControl1->setTabToolTip(3, QStringLiteral("Damped Gauss-Newton steps: few epochs, for networks of up to 2000 weights"));
    PageControl1->setCurrentIndex(0);

    Edit1 = newEdit("Edit1", QStringLiteral("0.01"), TabSheet1);
    auto* page1 = new QGridLayout(TabSheet1);
    addLabelled(page1, 0, QStringLiteral("Training speed"), Edit1, TabSheet1);
    page1->setColumnStretch(1, 1);
    page1->setRowStretch(2, 1);

    Edit2 = newEdit("Edit2", QStringLiteral("0.01"), TabSheet2);
    Edit4 = newEdit("Edit4", QStringLiteral("0.01"), TabSheet2);
    auto* page2 = new QGridLayout(TabSheet2);
    addLabelled(page2, 0, QStringLiteral("Training speed"), Edit2, TabSheet2);
    addLabelled(page2, 1, QStringLiteral("Momentum"), Edit4, TabSheet2);
    page2->setColumnStretch(2, 1);
    page2->setRowStretch(2, 1);

    const TRpropSettings rprop;
    RpropIncreaseEdit = newTipEdit("RpropIncreaseEdit", number(rprop.IncreaseFactor),
                                   QStringLiteral("A step grows by this factor while its gradient keeps its sign"), TabSheet3);
    RpropDecreaseEdit = newTipEdit("RpropDecreaseEdit", number(rprop.DecreaseFactor),
                                   QStringLiteral("A step shrinks by this factor when its gradient changes sign"), TabSheet3);
    RpropInitialEdit = newTipEdit("RpropInitialEdit", number(rprop.InitialStep),
                                  QStringLiteral("Every weight's first step"), TabSheet3);
    RpropMinEdit = newTipEdit("RpropMinEdit", number(rprop.MinStep), QStringLiteral("No step gets smaller than this"),
                              TabSheet3);
    RpropMaxEdit = newTipEdit("RpropMaxEdit", number(rprop.MaxStep), QStringLiteral("No step gets larger than this"),
                              TabSheet3);
    auto* page3 = new QGridLayout(TabSheet3);
    addLabelled(page3, 0, QStringLiteral("Increase"), RpropIncreaseEdit, TabSheet3);
    addLabelled(page3, 1, QStringLiteral("Decrease"), RpropDecreaseEdit, TabSheet3);
    addLabelled(page3, 2, QStringLiteral("First step"), RpropInitialEdit, TabSheet3);
    addLabelled(page3, 3, QStringLiteral("Smallest"), RpropMinEdit, TabSheet3);
    addLabelled(page3, 4, QStringLiteral("Largest"), RpropMaxEdit, TabSheet3);
    page3->setRowStretch(2, 1);

    const TLevenbergSettings levenberg;
    DampingEdit = newTipEdit("DampingEdit", number(levenberg.InitialDamping),
                             QStringLiteral("The first damping: small is a Gauss-Newton step, large a short gradient step"),
                             TabSheet4);
    DampingIncreaseEdit = newTipEdit("DampingIncreaseEdit", number(levenberg.DampingIncrease),
                                     QStringLiteral("The damping grows by this factor after a step that did not lower the error"),
                                     TabSheet4);
    DampingDecreaseEdit = newTipEdit("DampingDecreaseEdit", number(levenberg.DampingDecrease),
                                     QStringLiteral("The damping shrinks by this factor after a step that lowered the error"),
                                     TabSheet4);
    auto* page4 = new QGridLayout(TabSheet4);
    addLabelled(page4, 0, QStringLiteral("Initial damping"), DampingEdit, TabSheet4);
    addLabelled(page4, 1, QStringLiteral("Increase"), DampingIncreaseEdit, TabSheet4);
    addLabelled(page4, 2, QStringLiteral("Decrease"), DampingDecreaseEdit, TabSheet4);
    page4->setColumnStretch(3, 1);
    page4->setRowStretch(2, 1);

    Label1 = new QLabel(QStringLiteral("Training dataset"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit3 = newEdit("Edit3", QString(), this);
    Edit3->setEnabled(false);
    Button1 = new QPushButton(QStringLiteral("Browse"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    DataSrc = new QCheckBox(QStringLiteral(" Use data from the editor "), this);
    DataSrc->setObjectName(QStringLiteral("DataSrc"));

    Edit5 = newEdit("Edit5", QStringLiteral("1000000"), this);
    Edit6 = newEdit("Edit6", QStringLiteral("1"), this);
    BufEdit = new QSpinBox(this);
    BufEdit->setObjectName(QStringLiteral("BufEdit"));
    BufEdit->setRange(50, 1000);
    BufEdit->setSingleStep(50);
    BufEdit->setValue(250);
    if (auto* text = BufEdit->findChild<QLineEdit*>())
        text->setReadOnly(true);
    ThreadsEdit = new QSpinBox(this);
    ThreadsEdit->setObjectName(QStringLiteral("ThreadsEdit"));
    ThreadsEdit->setRange(0, 256);
    ThreadsEdit->setValue(0);
    ThreadsEdit->setSpecialValueText(QStringLiteral("All"));
    ThreadsEdit->setToolTip(QStringLiteral("How many cores an epoch uses; every count gives the same network, bit for bit"));
    Label2 = new QLabel(QStringLiteral("Buffer"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setBuddy(BufEdit);

    ValidationEdit = newTipEdit("ValidationEdit", QStringLiteral("0"),
                                QStringLiteral("Patterns held back to decide when to stop; the network of their lowest error is kept"), this);
    TestEdit = newTipEdit("TestEdit", QStringLiteral("0"),
                          QStringLiteral("Patterns held back and only measured, to see how the network does on unseen data"), this);
    SeedEdit = newTipEdit("SeedEdit", QStringLiteral("1"),
                          QStringLiteral("The same seed and data give the same split on every machine"), this);
    FailuresEdit = new QSpinBox(this);
    FailuresEdit->setObjectName(QStringLiteral("FailuresEdit"));
    FailuresEdit->setRange(0, 1000000);
    FailuresEdit->setSpecialValueText(QStringLiteral("Default"));
    FailuresEdit->setToolTip(QStringLiteral(
        "Stop after this many epochs in a row whose validation error is not below the best; Default: 500, 50 or 6 by algorithm"));
    ValidationFileEdit = newTipEdit("ValidationFileEdit", QString(),
                                    QStringLiteral("A dataset file of its own for validation, instead of a percentage"), this);
    TestFileEdit = newTipEdit("TestFileEdit", QString(),
                              QStringLiteral("A dataset file of its own for testing, instead of a percentage"), this);
    for (QLineEdit* edit : {ValidationFileEdit, TestFileEdit})
        edit->setReadOnly(true);
    ValidationFileButton = new QPushButton(QStringLiteral("File ..."), this);
    ValidationFileButton->setObjectName(QStringLiteral("ValidationFileButton"));
    ValidationFileButton->setToolTip(QStringLiteral("Choose a validation file; cancel to use the percentage again"));
    TestFileButton = new QPushButton(QStringLiteral("File ..."), this);
    TestFileButton->setObjectName(QStringLiteral("TestFileButton"));
    TestFileButton->setToolTip(QStringLiteral("Choose a test file; cancel to use the percentage again"));
    for (QPushButton* button : {ValidationFileButton, TestFileButton})
        button->setAutoDefault(false);

    actStart = new QAction(QStringLiteral("&Start"), this);
    actStart->setObjectName(QStringLiteral("actStart"));
    OKBtn = new QPushButton(actStart->text(), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    OKBtn->setAutoDefault(true);
    OKBtn->setMinimumWidth(80);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    CancelBtn->setMinimumWidth(80);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(Edit3, 1);
    fileRow->addWidget(Button1);
    auto* numbers = new QGridLayout;
    numbers->addWidget(new QLabel(QStringLiteral("Iterations"), this), 0, 0);
    numbers->addWidget(Edit5, 1, 0);
    numbers->addWidget(new QLabel(QStringLiteral(" Acceptable error (%)"), this), 0, 1);
    numbers->addWidget(Edit6, 1, 1);
    numbers->addWidget(Label2, 0, 2);
    numbers->addWidget(BufEdit, 1, 2);
    numbers->addWidget(new QLabel(QStringLiteral("Threads"), this), 0, 3);
    numbers->addWidget(ThreadsEdit, 1, 3);
    auto* held = new QGridLayout;
    held->addWidget(new QLabel(QStringLiteral("Validation (%)"), this), 0, 0);
    held->addWidget(ValidationEdit, 1, 0);
    held->addWidget(new QLabel(QStringLiteral("Test (%)"), this), 0, 1);
    held->addWidget(TestEdit, 1, 1);
    held->addWidget(new QLabel(QStringLiteral("Seed"), this), 0, 2);
    held->addWidget(SeedEdit, 1, 2);
    held->addWidget(new QLabel(QStringLiteral("Stop after N validation failures"), this), 2, 0, 1, 3);
    held->addWidget(FailuresEdit, 3, 0);
    auto* files = new QGridLayout;
    files->addWidget(new QLabel(QStringLiteral("Validation file"), this), 0, 0);
    files->addWidget(ValidationFileEdit, 0, 1);
    files->addWidget(ValidationFileButton, 0, 2);
    files->addWidget(new QLabel(QStringLiteral("Test file"), this), 1, 0);
    files->addWidget(TestFileEdit, 1, 1);
    files->addWidget(TestFileButton, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addWidget(Label1);
    layout->addLayout(fileRow);
    layout->addWidget(DataSrc);
    layout->addSpacing(4);
    layout->addLayout(numbers);
    layout->addSpacing(4);
    layout->addLayout(held);
    layout->addLayout(files);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TOKBottomDlg4::Button1Click);
    connect(DataSrc, &QCheckBox::toggled, this, &TOKBottomDlg4::DataSrcClick);
    connect(actStart, &QAction::changed, this, [this] { OKBtn->setEnabled(actStart->isEnabled()); });
    connect(actStart, &QAction::triggered, this, &TOKBottomDlg4::actStartExecute);
    connect(OKBtn, &QPushButton::clicked, actStart, &QAction::trigger);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ValidationFileButton, &QPushButton::clicked, this, [this] { ChoosePartFile(ValidationFileEdit); });
    connect(TestFileButton, &QPushButton::clicked, this, [this] { ChoosePartFile(TestFileEdit); });

    DataSrcClick();
    setFixedSize(sizeHint().expandedTo(QSize(400, 0)));
}

bool TOKBottomDlg4::CanStart() const
{
    if (!DataSrc->isChecked())
        return FileChecked;
    if (!editor_)
        return false;
    const TMatrix& inputs = editor_->InputMatrix();
    return inputs.Rows() >= 1 && inputs.Cols() == NetInputs && editor_->OutputMatrix().Cols() == NetOutputs;
}

void TOKBottomDlg4::actStartUpdate()
{
    actStart->setEnabled(CanStart());
}

void TOKBottomDlg4::actStartExecute()
{
    if (CanStart())
        accept();
}

void TOKBottomDlg4::Button1Click()
{
    FileChecked = false;
    const QString name = prompts().openFileName(OpenDialog1Filter, LastFolder());
    if (!name.isEmpty()) {
        RememberFolder(name);
        std::string reason;
        if (CheckDatasetFile(name.toStdString(), NetInputs, NetOutputs, reason)) {
            Edit3->setText(name);
            FileChecked = true;
        } else {
            prompts().error(name + QStringLiteral(" - ") + QString::fromStdString(reason));
        }
    }
    actStartUpdate();
}

int TOKBottomDlg4::Algorithm() const
{
    return PageControl1->currentIndex() + 1;
}

void TOKBottomDlg4::ChoosePartFile(QLineEdit* edit)
{
    QLineEdit* percent = edit == ValidationFileEdit ? ValidationEdit : TestEdit;
    const QString name = prompts().openFileName(OpenDialog1Filter, LastFolder());
    std::string reason;
    if (!name.isEmpty() && !CheckDatasetFile(name.toStdString(), NetInputs, NetOutputs, reason)) {
        prompts().error(name + QStringLiteral(" - ") + QString::fromStdString(reason));
        return;
    }
    if (!name.isEmpty())
        RememberFolder(name);
    edit->setText(name);
    percent->setEnabled(name.isEmpty());
}

void TOKBottomDlg4::DataSrcClick()
{
    const bool fromEditor = DataSrc->isChecked();
    Button1->setEnabled(!fromEditor);
    // The file name stays visible, on the button face while it is not used.
    QPalette palette = QApplication::palette(Edit3);
    const QColor ground = fromEditor ? palette.color(QPalette::Button) : palette.color(QPalette::Active, QPalette::Base);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, ground);
    Edit3->setPalette(palette);
    actStartUpdate();
}

void TOKBottomDlg4::showEvent(QShowEvent* event)
{
    actStartUpdate();
    QDialog::showEvent(event);
}
