/*
 * Training data dialog that shows the dataset's inputs and outputs as two matrix grids side by
 * side and serves them to other windows as their PairSource. The toolbar holds file commands,
 * paste buttons and three counts (pairs, inputs, outputs). Changing a count resizes the matrices,
 * and loading a file sets the counts first, then replaces both matrices. Column titles come from
 * the file or from the network's input encoding when its width matches the input columns, and
 * class names title the outputs while they match the output count. Scrolling either grid moves the
 * other one to the same top row.
 */
#include "data/gui/DataEditor.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "widgets/CountEdit.h"
#include "data/gui/DataIcons.h"
#include "data/NumberText.h"
#include "data/gui/MatrixEditor.h"
#include "files/DatasetFile.h"
#include "platform/gui/Prompts.h"
#include "platform/gui/ScreenPlacement.h"

namespace {

// The file type offered by both the open and save prompts; saving adds the "nld" suffix.
const QString kFilter = QStringLiteral("Learning Data Files (*.nld);;All Files (*)");
// Each side panel keeps at least this width; with collapsing turned off in the splitter, neither
// grid can be squeezed out of sight.
constexpr int kSideMinimum = 128;

// The count a spin edit's text asks for, or false while it is not an integer.
bool countOf(const QString& text, int& count)
{
    std::int32_t value = 0;
    if (!TryParseInteger(text.toStdString(), value))
        return false;
    // The spin edits accept any int32 text, so "0" or "-3" gives a count of 1, while text that is
    // not an integer applies nothing.
    count = std::max(value, std::int32_t{1});
    return true;
}

// The dataset file functions take byte strings, so names are converted to the file system's local
// encoding rather than to UTF-8.
std::string fileNameBytes(const QString& name) { return QFile::encodeName(name).toStdString(); }

}  // namespace

TDataEditor::TDataEditor(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dataEditor"));
    setWindowTitle(QStringLiteral("Training data editor"));
    setSizeGripEnabled(true);
    resize(743, 520);
    CentreOnScreen(this);

    // The toolbar has to exist before the layout below adds it; its count edits start changing
    // matrices only through signals, after the editors exist.
    buildToolBar();

    inputPanel = newSidePanel(QStringLiteral("inputPanel"), QStringLiteral("inputTitle"), QStringLiteral("Inputs"));
    outputPanel = newSidePanel(QStringLiteral("outputPanel"), QStringLiteral("outputTitle"), QStringLiteral("Outputs"));
    inputEditor = new TMatrixEditor(inputPanel);
    inputPanel->layout()->addWidget(inputEditor);
    outputEditor = new TMatrixEditor(outputPanel);
    outputPanel->layout()->addWidget(outputEditor);
    // Scrolling either grid moves the other to the same top row, so a pattern's inputs and outputs
    // stay side by side.
    connect(inputEditor->grid, &TGridView::topLeftChanged, this, &TDataEditor::SyncOutputRows);
    connect(outputEditor->grid, &TGridView::topLeftChanged, this, &TDataEditor::SyncInputRows);
    inputEditor->UpdateGrid();
    outputEditor->UpdateGrid();

    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setHandleWidth(6);
    splitter->setChildrenCollapsible(false);
    splitter->setOpaqueResize(true);
    splitter->addWidget(inputPanel);
    splitter->addWidget(outputPanel);
    // Only the input panel grows as the dialog widens; the output panel keeps its width.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // The three sizes add up to the initial width of 743: the output panel takes 367 and the
    // handle takes 6.
    splitter->setSizes({743 - 367 - 6, 367});

    statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    statusBar->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(splitter, 1);
    layout->addWidget(statusBar);

    // Clipboard changes re-check the paste buttons at once, and the call after it sets their
    // initial state.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TDataEditor::updatePaste);
    updatePaste();
}

// Closing the window ends an edit still open; the grids it would resize are
// gone by then.
TDataEditor::~TDataEditor()
{
    for (TCountEdit* edit : {pairCountEdit, inputCountEdit, outputCountEdit})
        edit->blockSignals(true);
}

// The matrices belong to the editors, so the references returned stay valid as long as the dialog
// does.
TMatrix& TDataEditor::InputMatrix() { return inputEditor->Matrix(); }

TMatrix& TDataEditor::OutputMatrix() { return outputEditor->Matrix(); }

void TDataEditor::buildToolBar()
{
    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);

    createActions();

    // The tool buttons get object names of their own, so each button can be found apart from its
    // action.
    const auto addButton = [this](QAction* action, const char* name) {
        toolBar->addAction(action);
        toolBar->widgetForAction(action)->setObjectName(QString::fromLatin1(name));
    };
    const auto addSeparator = [this](const char* name) {
        toolBar->addSeparator()->setObjectName(QString::fromLatin1(name));
    };
    addButton(newAction, "newButton");
    addButton(openAction, "openButton");
    addButton(saveAction, "saveButton");
    addSeparator("fileSeparator");
    addButton(pasteInputsAction, "pasteInputsButton");
    addButton(pasteOutputsAction, "pasteOutputsButton");
    addButton(importTextAction, "importTextButton");
    addButton(exportTextAction, "exportTextButton");

    addCountEdits();

    addSeparator("countSeparator");
    addButton(closeAction, "closeButton");
    addSeparator("endSeparator");
}

// The editor's commands, each with its shortcut where it has one.
void TDataEditor::createActions()
{
    // Each action is also added to the dialog, which lets its shortcut fire while any child widget
    // has focus; hint serves as both tooltip and status-bar text.
    const auto makeAction = [this](const char* name, const QString& caption, const QString& hint, int image,
                                   void (TDataEditor::*execute)()) {
        auto* action = new QAction(DataImage(image), caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(hint);
        action->setStatusTip(hint);
        connect(action, &QAction::triggered, this, execute);
        addAction(action);
        return action;
    };
    newAction = makeAction("newAction", QStringLiteral("Nicaaou"), QStringLiteral(" New dataset "), 5,
                        &TDataEditor::onNew);
    openAction = makeAction("openAction", QStringLiteral("&Open dataset ..."), QStringLiteral(" Load dataset from file "),
                         0, &TDataEditor::onOpen);
    openAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    saveAction = makeAction("saveAction", QStringLiteral("&Save dataset ..."), QStringLiteral(" Save dataset to file "), 1,
                         &TDataEditor::onSave);
    saveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    pasteInputsAction = makeAction("pasteInputsAction", QStringLiteral("Paste inputs"),
                            QStringLiteral(" Paste inputs from the clipboard "), 3, &TDataEditor::onPasteInputs);
    pasteOutputsAction = makeAction("pasteOutputsAction", QStringLiteral("Paste outputs"),
                             QStringLiteral(" Paste outputs from the clipboard "), 3, &TDataEditor::onPasteOutputs);
    importTextAction = makeAction("importTextAction", QStringLiteral("Import text ..."),
                               QStringLiteral(" Import dataset from a text file "), 6, &TDataEditor::onImportText);
    exportTextAction = makeAction("exportTextAction", QStringLiteral("Export text ..."),
                               QStringLiteral(" Export dataset to a text file "), 7, &TDataEditor::onExportText);
    closeAction = makeAction("closeAction", QStringLiteral("&Close"), QStringLiteral(" Close data editor  "), 2,
                          &TDataEditor::onClose);
}

// The pairs, inputs and outputs counts on the toolbar; a count applies as it
// is typed and again when the typing ends.
void TDataEditor::addCountEdits()
{
    // The edits are created with the dialog as parent; newCountPanel moves each one into its own
    // labelled panel.
    pairCountEdit = new TCountEdit(this);
    pairCountEdit->setObjectName(QStringLiteral("pairCountEdit"));
    inputCountEdit = new TCountEdit(this);
    inputCountEdit->setObjectName(QStringLiteral("inputCountEdit"));
    outputCountEdit = new TCountEdit(this);
    outputCountEdit->setObjectName(QStringLiteral("outputCountEdit"));
    toolBar->addWidget(newCountPanel(QStringLiteral("pairCountPanel"), QStringLiteral("pairCountLabel"),
                                      QStringLiteral("Pairs number"), pairCountEdit));
    toolBar->addWidget(newCountPanel(QStringLiteral("inputCountPanel"), QStringLiteral("inputCountLabel"), QStringLiteral("Inputs"),
                                      inputCountEdit));
    toolBar->addWidget(newCountPanel(QStringLiteral("outputCountPanel"), QStringLiteral("outputCountLabel"), QStringLiteral("Outputs"),
                                      outputCountEdit));
    // Every change of text, typed or set by setCount, reaches the handlers, which resize the
    // matrices.
    connect(pairCountEdit, &QSpinBox::textChanged, this, &TDataEditor::onPairCountChange);
    connect(inputCountEdit, &QSpinBox::textChanged, this, &TDataEditor::onInputCountChange);
    connect(outputCountEdit, &QSpinBox::textChanged, this, &TDataEditor::onOutputCountChange);
    // The end of editing applies the count as it stands, smaller or not.
    connect(pairCountEdit, &TCountEdit::typingFinished, this, [this] { onPairCountChange(pairCountEdit->text()); });
    connect(inputCountEdit, &TCountEdit::typingFinished, this, [this] { onInputCountChange(inputCountEdit->text()); });
    connect(outputCountEdit, &TCountEdit::typingFinished, this, [this] { onOutputCountChange(outputCountEdit->text()); });
}

QWidget* TDataEditor::newCountPanel(const QString& panelName, const QString& labelName, const QString& caption,
                                  TCountEdit* edit)
{
    auto* panel = new QWidget(this);
    panel->setObjectName(panelName);
    auto* label = new QLabel(caption, panel);
    label->setObjectName(labelName);
    label->setBuddy(edit);
    // Moving the edit into the panel lets the panel's layout place it beside its label, whose
    // buddy it is.
    edit->setParent(panel);
    edit->setFixedWidth(72);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(8, 0, 4, 0);
    layout->setSpacing(4);
    layout->addWidget(label);
    layout->addWidget(edit);
    return panel;
}

// A sunken frame with a raised title on top; the constructor adds the matrix editor below the
// title in the same vertical layout.
QFrame* TDataEditor::newSidePanel(const QString& panelName, const QString& titleName, const QString& title)
{
    auto* panel = new QFrame(this);
    panel->setObjectName(panelName);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setMinimumWidth(kSideMinimum);
    auto* caption = new QLabel(title, panel);
    caption->setObjectName(titleName);
    caption->setFixedHeight(20);
    caption->setAlignment(Qt::AlignCenter);
    caption->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(caption);
    return panel;
}

void TDataEditor::showEvent(QShowEvent* event)
{
    // The network's encoding may have changed while the dialog was hidden; titleByNetwork reports
    // a change only when the titles differ, and only then is the input grid redrawn.
    updatePaste();
    if (titleByNetwork())
        inputEditor->UpdateGrid();
    QDialog::showEvent(event);
}

// While a count is typed, a smaller one waits for the end of editing: the
// rows and columns beyond it stay until then.
void TDataEditor::onPairCountChange(const QString& text)
{
    int count = 0;
    // With 10 rows, typing "5" waits because 5 < 10 during typing; typing "50" applies at once.
    // Both matrices always get the same number of rows.
    if (!countOf(text, count) || (pairCountEdit->Typing() && count < InputMatrix().Rows()))
        return;
    InputMatrix().Resize(count, InputMatrix().Cols());
    inputEditor->UpdateGrid();
    OutputMatrix().Resize(count, OutputMatrix().Cols());
    outputEditor->UpdateGrid();
}

void TDataEditor::onInputCountChange(const QString& text)
{
    int count = 0;
    if (!countOf(text, count) || (inputCountEdit->Typing() && count < InputMatrix().Cols()))
        return;
    InputMatrix().Resize(InputMatrix().Rows(), count);
    // New input columns make the old titles and encoding meaningless; with the titles now empty,
    // titleByNetwork can title the columns from the network if its width fits the new count.
    inputEditor->SetColumnTitles({});
    encoding_ = {};
    titleByNetwork();
    inputEditor->UpdateGrid();
}

void TDataEditor::onOutputCountChange(const QString& text)
{
    int count = 0;
    if (!countOf(text, count) || (outputCountEdit->Typing() && count < OutputMatrix().Cols()))
        return;
    OutputMatrix().Resize(OutputMatrix().Rows(), count);
    outputEditor->SetColumnTitles({});
    // Class names can no longer match the resized outputs, so they are dropped.
    classNames_.clear();
    outputEditor->UpdateGrid();
}

// The grid that follows may not reach the row the other shows (a horizontal
// scroll bar leaves it fewer rows); its answer must not pull the first one back.
void TDataEditor::SyncOutputRows()
{
    // std::exchange raises the flag and returns its old value. Setting the other grid's top row
    // makes it emit topLeftChanged, and that nested call returns here instead of pulling the first
    // grid back.
    if (std::exchange(syncing_, true))
        return;
    outputEditor->grid->setTopRow(inputEditor->grid->topRow());
    syncing_ = false;
}

void TDataEditor::SyncInputRows()
{
    if (std::exchange(syncing_, true))
        return;
    inputEditor->grid->setTopRow(outputEditor->grid->topRow());
    syncing_ = false;
}

void TDataEditor::onNew()
{
    InputMatrix().Fill(0);
    OutputMatrix().Fill(0);
    updateGrids();
}

void TDataEditor::onOpen()
{
    // The first open starts in the folder the program remembers; later opens start in the folder
    // of the last file opened, which is kept apart from the save folder.
    if (openFolder_.isEmpty())
        openFolder_ = LastFolder();
    const QString name = prompts().openFileName(kFilter, openFolder_);
    if (name.isEmpty())
        return;
    openFolder_ = QFileInfo(name).absolutePath();
    RememberFolder(name);
    ReadDataset(name);
}

void TDataEditor::ReadDataset(const QString& fileName)
{
    TMatrix inputs, outputs;
    std::string error;
    std::vector<std::string> classNames;
    const DatasetReadResult result = ReadDatasetFile(fileNameBytes(fileName), inputs, outputs, error, &classNames);
    if (result == DatasetReadResult::Failed) {
        prompts().error(QString::fromStdString(error));
        return;
    }
    // Only Loaded replaces the dataset; any other result that is not Failed leaves the matrices
    // alone and just redraws the grids.
    if (result == DatasetReadResult::Loaded)
        takeDataset(std::move(inputs), std::move(outputs), {}, std::move(classNames));
    else
        updateGrids();
}

// The spin edits show the new counts (and resize the matrices on the way),
// then the matrices take the dataset's own dimensions, beyond 1000 as well.
void TDataEditor::takeDataset(TMatrix&& inputs, TMatrix&& outputs, const QStringList& titles,
                              std::vector<std::string> classNames, TInputEncoding encoding)
{
    // Each setCount emits textChanged, so the current matrices are resized to the new counts
    // before being replaced below.
    pairCountEdit->setCount(inputs.Rows());
    inputCountEdit->setCount(inputs.Cols());
    outputCountEdit->setCount(outputs.Cols());
    // The input column count is read before the move, because the titles are split at that column
    // afterwards.
    const int inputColumns = inputs.Cols();
    InputMatrix() = std::move(inputs);
    OutputMatrix() = std::move(outputs);
    classNames_ = std::move(classNames);
    inputEditor->SetColumnTitles(titles.mid(0, inputColumns));
    encoding_ = std::move(encoding);
    // Clearing the flag means titles given with the file stay as they are, while a file without
    // titles gets the network's titles if the width fits.
    titledByNetwork_ = false;
    titleByNetwork();
    QStringList outputTitles = titles.mid(inputColumns);
    // Class names take the output columns' titles in place of any titles that came from the file.
    if (!classNames_.empty()) {
        outputTitles.clear();
        for (const std::string& name : classNames_)
            outputTitles << QString::fromStdString(name);
    }
    outputEditor->SetColumnTitles(outputTitles);
    updateGrids();
}

bool TDataEditor::titleByNetwork()
{
    // Titles that came from elsewhere are left alone. Otherwise the input titles become the
    // network's input names when the encoded width equals the input column count, and become empty
    // when it does not. Returns true only when the titles actually changed.
    if (!titledByNetwork_ && !inputEditor->ColumnTitles().isEmpty())
        return false;
    // The encoding provider is a callable that may be unset; then no network titles apply.
    const TInputEncoding network = NetworkEncoding ? NetworkEncoding() : TInputEncoding{};
    QStringList titles;
    if (!network.Empty() && EncodedWidth(network) == InputMatrix().Cols())
        for (const std::string& name : EncodedInputNames(network))
            titles << QString::fromStdString(name);
    if (titles == inputEditor->ColumnTitles())
        return false;
    inputEditor->SetColumnTitles(titles);
    titledByNetwork_ = !titles.isEmpty();
    return true;
}

std::vector<std::string> TDataEditor::ClassNames() const
{
    // Outputs resized other than through their count edit are no classes either.
    if (classNames_.size() != std::size_t(outputEditor->Matrix().Cols()))
        return {};
    return classNames_;
}

QStringList TDataEditor::InputTitles() const
{
    return inputEditor->ColumnTitles();
}

QStringList TDataEditor::OutputTitles() const
{
    return outputEditor->ColumnTitles();
}

std::vector<std::string> TDataEditor::ColumnTitles() const
{
    const QStringList inputs = InputTitles(), outputs = OutputTitles();
    // Titles are given only when both sides have them, so a reader can split the list at the input
    // column count.
    if (inputs.isEmpty() || outputs.isEmpty())
        return {};
    std::vector<std::string> titles;
    for (const QString& title : inputs + outputs)
        titles.push_back(title.toStdString());
    return titles;
}

void TDataEditor::updateGrids()
{
    inputEditor->UpdateGrid();
    outputEditor->UpdateGrid();
}

void TDataEditor::onSave()
{
    if (saveFolder_.isEmpty())
        saveFolder_ = LastFolder();
    // Saving starts in its own folder, kept apart from the open folder and first taken from the
    // folder the program remembers.
    const QString name = prompts().saveFileName(saveFolder_, kFilter, QStringLiteral("nld"), true);
    if (name.isEmpty())
        return;
    saveFolder_ = QFileInfo(name).absolutePath();
    RememberFolder(name);
    WriteDataset(name);
}

void TDataEditor::WriteDataset(const QString& fileName)
{
    std::string error;
    // Class names are written only while they still match the output columns, as ClassNames
    // checks.
    if (!WriteDatasetFile(fileNameBytes(fileName), InputMatrix(), OutputMatrix(), error, ClassNames()))
        prompts().error(QString::fromStdString(error));
}

void TDataEditor::onPasteInputs() { inputEditor->Paste(); }

void TDataEditor::onPasteOutputs() { outputEditor->Paste(); }

void TDataEditor::updatePaste()
{
    // Both paste buttons are enabled together when either grid can take the clipboard's contents.
    const bool enabled = inputEditor->CanPaste() || outputEditor->CanPaste();
    pasteInputsAction->setEnabled(enabled);
    pasteOutputsAction->setEnabled(enabled);
}

// Closes the dialog with an accepted result.
void TDataEditor::onClose() { accept(); }
