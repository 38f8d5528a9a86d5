/*
 * Drives the training data editor window through Qt as a person would, using mouse clicks, key
 * presses, the clipboard, toolbar actions and count edits. A ScriptedPrompts object answers the
 * file pickers, dialogs and confirmations in place of a person, and records what was shown. A
 * TempDir holds the files. Each test then checks the input and output matrices, the grid text, the
 * shading and the recorded prompts. Grid coordinates are (column, row), with row 0 and column 0 as
 * the headers, so grid cell (c, r) shows matrix item (r − 1, c − 1).
 */
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include "widgets/CountEdit.h"
#include "data/gui/TextImportDialog.h"
#include "data/gui/DataEditor.h"
#include "data/gui/MatrixEditor.h"
#include "files/DatasetFile.h"
#include "files/TestFiles.h"
#include "platform/gui/ScriptedPrompts.h"

namespace {

// Reads the grid's display text through its model, column first, the opposite of TMatrix's (row,
// column) order.
QString cell(TMatrixEditor& editor, int col, int row)
{
    return editor.grid->model()->data(editor.grid->modelIndex(col, row)).toString();
}

// Presses and releases the left button on grid cell (col, row), headers included.
void clickCell(TMatrixEditor& editor, int col, int row, Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    // Headers and the corner are separate widgets, so the cell's centre is taken in grid
    // coordinates and mapped into whichever widget actually receives the click.
    TGridView& grid = *editor.grid;
    const QPoint centre = grid.cellRect(col, row).center();
    QWidget* target = grid.viewport();
    if (col == 0 && row == 0)
        target = grid.cornerCell();
    else if (row == 0)
        target = grid.columnHeader()->viewport();
    else if (col == 0)
        target = grid.rowHeader()->viewport();
    const QPoint local = target->mapFrom(&grid, centre);
    QTest::mouseClick(target, Qt::LeftButton, keys, local);
}

// The clipboard belongs to the whole system and lasts from one test into the next, so tests set it
// before each paste.
void setClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }

// Item (r, c) = base + 10 r + c, so with base 100 item (1, 2) holds 112.
void fill(TMatrix& m, int base)
{
    for (int r = 0; r < m.Rows(); ++r)
        for (int c = 0; c < m.Cols(); ++c)
            m.SetItem(r, c, base + 10 * r + c);
}

// script is declared before form, so it is constructed before the editor and destroyed after it.
class DataEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Painting, grabbing and scroll-bar tests need the window really on screen, so each test
        // waits until it is exposed.
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // Types text into spin edit as a person would, then leaves it.
    void typeCount(TCountEdit& edit, const QString& text, bool leave = true)
    {
        // Selecting first makes the typed text replace the old count instead of adding to it.
        // Emitting editingFinished stands in for leaving the edit, and leave = false lets a test
        // look at the state while the count is still being typed.
        edit.selectAll();
        QTest::keyClicks(&edit, text);
        if (leave)
            emit edit.editingFinished();
    }

    // setCount applies each count at once, so the matrices already have the new shape when the
    // next line runs.
    void setSizes(int pairs, int inputs, int outputs)
    {
        form.pairCountEdit->setCount(pairs);
        form.inputCountEdit->setCount(inputs);
        form.outputCountEdit->setCount(outputs);
    }

    ScriptedPrompts script;
    TDataEditor form;
    TempDir dir;
};

}  // namespace

// A 1×1 matrix shows as a 2×2 grid: one header row, one header column, and one data cell.
TEST_F(DataEditor, StartsWithOnePairOfZerosAndTheFixedLayout)
{
    EXPECT_EQ(form.windowTitle(), "Training data editor");
    EXPECT_EQ(form.size(), QSize(743, 520));
    EXPECT_EQ(form.InputMatrix().Rows(), 1);
    EXPECT_EQ(form.OutputMatrix().Cols(), 1);
    for (TCountEdit* edit : {form.pairCountEdit, form.inputCountEdit, form.outputCountEdit})
        EXPECT_EQ(edit->value(), 1);
    TMatrixEditor& in = *form.inputEditor;
    EXPECT_TRUE(in.objectName().startsWith("MatEdit"));
    EXPECT_NE(in.objectName(), form.outputEditor->objectName());
    EXPECT_EQ(in.grid->gridColumnCount(), 2);
    EXPECT_EQ(in.grid->gridRowCount(), 2);
    EXPECT_EQ(in.grid->fixedText(1, 0), "1");
    EXPECT_EQ(in.grid->fixedText(0, 1), "1");
    EXPECT_EQ(in.grid->fixedText(0, 0), "");
    EXPECT_EQ(cell(in, 1, 1), "0");
    EXPECT_EQ(in.grid->gridColumnWidth(1), 50);
    EXPECT_EQ(in.grid->gridRowHeight(), 20);
    EXPECT_EQ(QFontInfo(in.grid->font()).pixelSize(), 13);
    EXPECT_TRUE(QFontInfo(in.grid->font()).fixedPitch());

    EXPECT_EQ(form.outputPanel->width(), 367);
    EXPECT_EQ(form.splitter->handleWidth(), 6);
    EXPECT_EQ(form.findChild<QLabel*>("inputTitle")->text(), "Inputs");
    EXPECT_EQ(form.findChild<QLabel*>("outputTitle")->text(), "Outputs");
    EXPECT_EQ(form.findChild<QLabel*>("pairCountLabel")->text(), "Pairs number");

    struct Expected {
        QAction* action;
        const char* button;
        QString hint;
        QKeySequence shortcut;
    };
    // Tooltips are compared exactly, so their leading and trailing spaces are part of the
    // expectation.
    const Expected actions[] = {
        {form.newAction, "newButton", " New dataset ", {}},
        {form.openAction, "openButton", " Load dataset from file ", QKeySequence("Ctrl+O")},
        {form.saveAction, "saveButton", " Save dataset to file ", QKeySequence("Ctrl+S")},
        {form.pasteInputsAction, "pasteInputsButton", " Paste inputs from the clipboard ", {}},
        {form.pasteOutputsAction, "pasteOutputsButton", " Paste outputs from the clipboard ", {}},
        {form.importTextAction, "importTextButton", " Import dataset from a text file ", {}},
        {form.exportTextAction, "exportTextButton", " Export dataset to a text file ", {}},
        {form.closeAction, "closeButton", " Close data editor  ", {}},
    };
    for (const Expected& e : actions) {
        EXPECT_EQ(e.action->toolTip(), e.hint);
        EXPECT_EQ(e.action->shortcut(), e.shortcut);
        EXPECT_EQ(form.toolBar->widgetForAction(e.action)->objectName(), e.button);
        EXPECT_FALSE(e.action->icon().isNull());
    }
}

// Every key that leaves a parsable number stores it. In order, "1" stores 1; "1e" is not a number,
// so it turns red and 1 stays; "1ex" still keeps 1; Backspace then "3" makes "1e3", which stores
// 1000; "1e3x" keeps 1000. The grid text is rebuilt from the matrix only on Enter.
TEST_F(DataEditor, TypingStoresNumbersOnlyAndEnterRebuilds)
{
    TMatrixEditor& in = *form.inputEditor;
    form.InputMatrix().SetItem(0, 0, 7);
    in.UpdateGrid();
    in.grid->setFocus();
    in.grid->setCurrentIndex(in.grid->modelIndex(1, 1));
    QTest::keyClicks(in.grid, "1");  // opens the cell editor with the key typed
    QWidget* editor = in.grid->openEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "e");
    EXPECT_EQ(editor->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(form.InputMatrix().GetItem(0, 0), 1.0L) << "1 was a number on the way";

    QTest::keyClicks(editor, "x");
    EXPECT_EQ(form.InputMatrix().GetItem(0, 0), 1.0L);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, "3");
    EXPECT_EQ(form.InputMatrix().GetItem(0, 0), 1000.0L);
    EXPECT_NE(editor->palette().color(QPalette::Text), QColor(255, 0, 0));
    QTest::keyClicks(editor, "x");
    EXPECT_EQ(cell(in, 1, 1), "1e3x") << "kept until the next rebuild";
    EXPECT_EQ(form.InputMatrix().GetItem(0, 0), 1000.0L);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(cell(in, 1, 1), QString("1000"));
    EXPECT_FALSE(in.grid->isEditing());

    // Enter in the grid rebuilds it too, and opens the cell editor.
    form.InputMatrix().SetItem(0, 0, 0.5);
    // A value set behind the grid's back is shown only after the rebuild that Enter triggers.
    QTest::keyClick(in.grid, Qt::Key_Return);
    EXPECT_EQ(cell(in, 1, 1), "0.5");
    ASSERT_TRUE(in.grid->isEditing());

    // Escape gives back the value and the text from before the editing.
    editor = in.grid->openEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "7");
    EXPECT_EQ(form.InputMatrix().GetItem(0, 0), 7.0L) << "the editor opens with its text selected";
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(!in.grid->isEditing());
    EXPECT_EQ(form.InputMatrix().GetItem(0, 0), 0.5L);
    EXPECT_EQ(cell(in, 1, 1), "0.5");
}

// Selections read as left, top, right, bottom in grid coordinates. A column header takes rows 1–4
// of its column, a row header takes columns 1–3 of its row, and the corner takes every data cell.
TEST_F(DataEditor, HeadersSelectWholeRowsAndColumns)
{
    setSizes(4, 3, 1);
    TMatrixEditor& in = *form.inputEditor;
    clickCell(in, 2, 0);
    EXPECT_EQ(in.Selection(), (TGridRect{2, 1, 2, 4}));
    clickCell(in, 0, 3);
    EXPECT_EQ(in.Selection(), (TGridRect{1, 3, 3, 3}));
    clickCell(in, 0, 0);
    EXPECT_EQ(in.Selection(), (TGridRect{1, 1, 3, 4}));
    clickCell(in, 2, 2);
    EXPECT_EQ(in.Selection(), (TGridRect{2, 2, 2, 2}));
    EXPECT_EQ(in.grid->currentIndex(), in.grid->modelIndex(2, 2));

    // A drag from one row header to another selects the rows between.
    TGridView& grid = *in.grid;
    QWidget* rows = grid.rowHeader()->viewport();
    // The move event is built by hand so that it carries the held left button, which makes the
    // header see a drag from row 2 to row 4.
    QTest::mousePress(rows, Qt::LeftButton, {}, rows->mapFrom(&grid, grid.cellRect(0, 2).center()));
    QMouseEvent move(QEvent::MouseMove, rows->mapFrom(&grid, grid.cellRect(0, 4).center()), rows->mapToGlobal(QPoint()),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &move);
    QTest::mouseRelease(rows, Qt::LeftButton, {}, rows->mapFrom(&grid, grid.cellRect(0, 4).center()));
    EXPECT_EQ(in.Selection(), (TGridRect{1, 2, 3, 4}));
    EXPECT_EQ(grid.currentIndex(), grid.modelIndex(2, 2)) << "a header never becomes the current cell";

    // The keyboard: arrows move a single cell, Shift stretches from it, Ctrl+A takes all.
    grid.setFocus();
    // Moving down from the current cell (2, 2) selects (2, 3) alone. The two Shift keys then
    // stretch the selection from there to (3, 4).
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(in.Selection(), (TGridRect{2, 3, 2, 3}));
    QTest::keyClick(&grid, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(in.Selection(), (TGridRect{2, 3, 3, 4}));
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(in.Selection(), (TGridRect{1, 1, 3, 4}));
}

// With no selection the paste starts at the current cell, item (0, 0). "1 2 / 3 4" lands in the
// top-left 2×2, and item (2, 2) stays 0. The displayed text updates as well.
TEST_F(DataEditor, PasteFillsFromTheSelectedCellOrTheSelection)
{
    setSizes(3, 3, 1);
    setClipboard("1\t2\r\n3\t4\r\n");
    form.pasteInputsAction->trigger();
    EXPECT_EQ(form.InputMatrix().GetItem(0, 1), 2.0L);
    EXPECT_EQ(form.InputMatrix().GetItem(1, 0), 3.0L);
    EXPECT_EQ(form.InputMatrix().GetItem(2, 2), 0.0L);
    EXPECT_EQ(cell(*form.inputEditor, 2, 2), "4") << "shown at once";

    // Column 2 is selected. Line "7 8" is split on the space and cut to one column, so 7 goes to
    // item (0, 1) and 8 is dropped. Then 9 and 10 fill rows 1 and 2, and 11 has no row left.
    clickCell(*form.inputEditor, 2, 0);  // column 2, every row
    setClipboard("7 8\n9\n10\n11");
    form.pasteInputsAction->trigger();
    EXPECT_EQ(form.InputMatrix().GetItem(0, 1), 7.0L);
    EXPECT_EQ(form.InputMatrix().GetItem(0, 2), 0.0L) << "the line is cut at the selection";
    EXPECT_EQ(form.InputMatrix().GetItem(2, 1), 10.0L);
    EXPECT_EQ(form.InputMatrix().Rows(), 3) << "a paste never adds pairs";

    setClipboard("5\n6");
    form.pasteOutputsAction->trigger();
    EXPECT_EQ(form.OutputMatrix().GetItem(0, 0), 5.0L);
    EXPECT_EQ(form.OutputMatrix().GetItem(1, 0), 6.0L);

    // Ctrl+V in a grid pastes into that grid.
    clickCell(*form.outputEditor, 1, 3);
    setClipboard("8");
    QTest::keyClick(form.outputEditor->grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form.OutputMatrix().GetItem(2, 0), 8.0L);
    EXPECT_EQ(form.InputMatrix().GetItem(2, 0), 0.0L);
}

TEST_F(DataEditor, PasteButtonsFollowTheClipboard)
{
    // Clipboard changes are reported through the event loop, so each check waits with QTRY. An
    // image alone must leave pasting disabled.
    QGuiApplication::clipboard()->clear();
    QTRY_VERIFY(!form.pasteInputsAction->isEnabled());
    EXPECT_FALSE(form.pasteOutputsAction->isEnabled());
    // setMimeData gives the clipboard ownership of picture, so it is not deleted here.
    auto* picture = new QMimeData;
    picture->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(picture);
    QTRY_VERIFY(!form.pasteInputsAction->isEnabled());
    setClipboard("1");
    QTRY_VERIFY(form.pasteInputsAction->isEnabled());
    EXPECT_TRUE(form.pasteOutputsAction->isEnabled());
}

// Typing "45" passes through "4". The test expects that intermediate count not to cut 396 rows, so
// shrinking waits for the edit to end. At that point the first 45 rows must still match the
// original fill exactly.
TEST_F(DataEditor, TypingACountKeyByKeyLosesNothingUntilTheEditEnds)
{
    setSizes(400, 3, 2);
    fill(form.InputMatrix(), 100);
    fill(form.OutputMatrix(), 200);
    const double last = form.InputMatrix().GetItem(399, 2);
    form.pairCountEdit->selectAll();
    QTest::keyClicks(form.pairCountEdit, "4");
    QTest::keyClicks(form.pairCountEdit, "5");
    EXPECT_EQ(form.InputMatrix().Rows(), 400) << "no row dropped while the count is typed";
    EXPECT_EQ(form.InputMatrix().GetItem(399, 2), last);
    EXPECT_EQ(form.OutputMatrix().Rows(), 400);
    emit form.pairCountEdit->editingFinished();
    ASSERT_EQ(form.InputMatrix().Rows(), 45);
    ASSERT_EQ(form.OutputMatrix().Rows(), 45);
    TMatrix expected(400, 3);
    fill(expected, 100);
    for (int r = 0; r < 45; ++r)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(form.InputMatrix().GetItem(r, c), expected.GetItem(r, c)) << "pair " << r + 1;

    // Columns too: typing 1 over 3 inputs keeps them until the end.
    form.inputCountEdit->selectAll();
    QTest::keyClicks(form.inputCountEdit, "1");
    EXPECT_EQ(form.InputMatrix().Cols(), 3);
    emit form.inputCountEdit->editingFinished();
    EXPECT_EQ(form.InputMatrix().Cols(), 1);
}

// Shrinking to 2 pairs drops row 2. Growing back brings zeros there, not the old 120s, while row 1
// keeps 112. Dropping an input column leaves the output matrix as it was.
TEST_F(DataEditor, CountsResizeTheMatricesAndKeepValues)
{
    setSizes(3, 3, 2);
    fill(form.InputMatrix(), 100);
    fill(form.OutputMatrix(), 200);
    typeCount(*form.pairCountEdit, "2");
    EXPECT_EQ(form.InputMatrix().Rows(), 2);
    EXPECT_EQ(form.OutputMatrix().Rows(), 2);
    EXPECT_EQ(form.inputEditor->grid->gridRowCount(), 3);
    typeCount(*form.pairCountEdit, "3");
    EXPECT_EQ(form.InputMatrix().GetItem(1, 2), 112.0L);
    EXPECT_EQ(form.InputMatrix().GetItem(2, 0), 0.0L);
    EXPECT_EQ(form.OutputMatrix().GetItem(2, 1), 0.0L);

    typeCount(*form.inputCountEdit, "2");
    EXPECT_EQ(form.InputMatrix().Cols(), 2);
    EXPECT_EQ(form.InputMatrix().GetItem(1, 1), 111.0L);
    EXPECT_EQ(form.OutputMatrix().Cols(), 2) << "the outputs are untouched";
    EXPECT_EQ(form.OutputMatrix().GetItem(1, 1), 211.0L);

    // A larger count is applied while typing, to 1200 rows. Ending the edit then clamps both the
    // edit and the matrices to the maximum of 1000.
    typeCount(*form.pairCountEdit, "1200", false);
    EXPECT_EQ(form.InputMatrix().Rows(), 1200) << "applied while typing";
    emit form.pairCountEdit->editingFinished();
    EXPECT_EQ(form.pairCountEdit->value(), 1000);
    EXPECT_EQ(form.InputMatrix().Rows(), 1000);
    EXPECT_EQ(form.OutputMatrix().Rows(), 1000);

    // Steps clamp at both ends: 2 − 5 gives 1, and 999 + 5 gives 1000.
    form.outputCountEdit->stepBy(-5);
    EXPECT_EQ(form.outputCountEdit->value(), 1);
    form.outputCountEdit->setCount(999);
    form.outputCountEdit->stepBy(5);
    EXPECT_EQ(form.outputCountEdit->value(), 1000);
}

// The UpdateGrid call puts the filled values on screen first, so "0" in grid cell (2, 5), item (4,
// 1), shows that New rebuilt the grid too.
TEST_F(DataEditor, NewClearsValuesAndKeepsDimensions)
{
    setSizes(5, 2, 1);
    fill(form.InputMatrix(), 1);
    form.inputEditor->UpdateGrid();
    form.newAction->trigger();
    EXPECT_EQ(form.InputMatrix().Rows(), 5);
    EXPECT_EQ(form.InputMatrix().GetItem(4, 1), 0.0L);
    EXPECT_EQ(cell(*form.inputEditor, 2, 5), "0");
    EXPECT_EQ(form.pairCountEdit->value(), 5);
}

TEST_F(DataEditor, OpenTakesTheFilesCountsAndValues)
{
    TMatrix in(1200, 2), out(1200, 1);
    fill(in, 1);
    fill(out, 5);
    std::string error;
    ASSERT_TRUE(WriteDatasetFile(dir.file("big.nld"), in, out, error)) << error;

    // The file picker starts at the folder last used, and that folder is remembered even when the
    // chosen file then fails to read.
    const QString lastUsed = LastFolder();
    script.answerFile(QString::fromStdString(dir.file("big.nld")));
    form.openAction->trigger();
    ASSERT_EQ(script.filesShown.size(), 1u);
    EXPECT_EQ(script.filesShown[0].filter, "Learning Data Files (*.nld);;All Files (*)");
    EXPECT_EQ(script.filesShown[0].fileName, lastUsed) << "first in the folder last used";
    // The edit's maximum is 1000, but the matrices keep all 1200 pairs. Item (1199, 1) = 1 + 10 ×
    // 1199 + 1 = 11992, and the grid has 1200 rows plus its header row.
    EXPECT_EQ(form.pairCountEdit->value(), 1000);
    EXPECT_EQ(form.inputCountEdit->value(), 2);
    EXPECT_EQ(form.InputMatrix().Rows(), 1200);
    EXPECT_EQ(form.OutputMatrix().Rows(), 1200);
    EXPECT_EQ(form.InputMatrix().GetItem(1199, 1), 1.0L + 11990 + 1);
    EXPECT_EQ(form.inputEditor->grid->gridRowCount(), 1201);

    // Not a dataset: nothing changes, nothing is said; the folder is remembered.
    std::ofstream(dir.file("notes.txt")) << "just some text, longer than a header of thirty-two bytes";
    script.answerFile(QString::fromStdString(dir.file("notes.txt")));
    form.openAction->trigger();
    // Once a file has been picked, the next picker opens on that file's folder, here the TempDir.
    EXPECT_EQ(script.filesShown[1].fileName, QString::fromStdString(dir.path().string()));
    EXPECT_EQ(form.InputMatrix().Rows(), 1200);
    EXPECT_TRUE(script.messages.empty());

    // A file that cannot be read: the reader's message, and nothing changes.
    script.answerFile(QString::fromStdString(dir.file("missing.nld")));
    form.openAction->trigger();
    ASSERT_EQ(script.errors().size(), 1u);
    EXPECT_TRUE(script.errors()[0].startsWith("Cannot open file \"")) << script.errors()[0].toStdString();
    EXPECT_EQ(form.InputMatrix().Rows(), 1200);

    // Saving writes every pair, beyond what the spin edit shows.
    script.answerFile(QString::fromStdString(dir.file("again.nld")));
    form.saveAction->trigger();
    TMatrix readIn, readOut;
    ASSERT_EQ(ReadDatasetFile(dir.file("again.nld"), readIn, readOut, error), DatasetReadResult::Loaded);
    EXPECT_EQ(readIn.Rows(), 1200);
}

TEST_F(DataEditor, SaveWritesTheDatasetAndAsksBeforeReplacing)
{
    setSizes(2, 3, 1);
    fill(form.InputMatrix(), 1);
    script.answerFile(QString::fromStdString(dir.file("two.nld")));
    form.saveAction->trigger();
    ASSERT_EQ(script.filesShown.size(), 1u);
    EXPECT_EQ(script.filesShown[0].defaultExt, "nld");
    EXPECT_TRUE(script.filesShown[0].confirmOverwrite);
    // The exact size expected for 2 pairs of 3 inputs and 1 output in the dataset format.
    EXPECT_EQ(std::filesystem::file_size(dir.file("two.nld")), 96u);

    // An empty answer stands for a cancelled picker, which must write nothing and say nothing.
    script.answerFile(QString());  // cancelled
    form.saveAction->trigger();
    EXPECT_TRUE(script.messages.empty());

    script.answerFile(QString::fromStdString(dir.file("no-such-folder/x.nld")));
    form.saveAction->trigger();
    ASSERT_EQ(script.errors().size(), 1u);
    EXPECT_TRUE(script.errors()[0].startsWith("Cannot create file \"")) << script.errors()[0].toStdString();
}

TEST_F(DataEditor, TheGridsScrollTogether)
{
    setSizes(200, 2, 1);
    QScrollBar* outBar = form.outputEditor->grid->verticalScrollBar();
    // The grids share vertical scrolling: ten steps down from row 1 puts both top rows at 11.
    // Horizontal scrolling stays separate.
    outBar->setValue(outBar->value() + 10);
    EXPECT_EQ(form.inputEditor->grid->topRow(), 11);
    EXPECT_EQ(form.outputEditor->grid->topRow(), 11);
    form.inputEditor->grid->setTopRow(50);
    EXPECT_EQ(form.outputEditor->grid->topRow(), 50);
    form.inputEditor->grid->horizontalScrollBar()->setValue(5);
    EXPECT_EQ(form.outputEditor->grid->horizontalScrollBar()->value(), 0) << "sideways each on its own";

    // Inputs wide enough for a horizontal scroll bar show fewer rows; their
    // last row is still reachable, with the outputs as far down as they go.
    form.inputCountEdit->setCount(20);
    QScrollBar* inBar = form.inputEditor->grid->verticalScrollBar();
    QTRY_VERIFY(form.inputEditor->grid->horizontalScrollBar()->isVisible());
    ASSERT_GT(inBar->maximum(), outBar->maximum());
    inBar->setValue(inBar->maximum());
    EXPECT_EQ(inBar->value(), inBar->maximum());
    EXPECT_EQ(outBar->value(), outBar->maximum());
}

TEST_F(DataEditor, CellsAreShadedBySelectionValidityAndRow)
{
    setSizes(4, 3, 1);
    TMatrixEditor& in = *form.inputEditor;
    clickCell(in, 2, 3);
    // Non-numeric text put into grid cell (1, 2) marks that cell for the "not a number" shade.
    in.GridSetEditText(1, 2, "abc");
    // repaintAll and a zero-length wait let the paint happen before grab reads the pixels.
    in.grid->repaintAll();
    QTest::qWait(0);
    const QImage image = in.grid->grab().toImage();
    const auto at = [&](int col, int row, int dy) {
        const QRect r = in.grid->cellRect(col, row);
        return QColor(image.pixel(r.left() + 2, r.top() + dy));
    };
    EXPECT_EQ(at(1, 1, 1), in.grid->palette().color(QPalette::Base)) << "odd rows";
    // Even rows get (255, 238, 190), which is ScaleColor of (255, 251, 240) at 0.9 in the colour
    // tests. The selected cell's gradient runs from (166, 202, 240) toward that colour's own 0.9
    // shade, (131, 181, 234).
    EXPECT_EQ(at(1, 4, 1), QColor(255, 238, 190)) << "even rows";
    EXPECT_EQ(at(1, 2, 1), QColor(255, 192, 192)) << "not a number";
    EXPECT_EQ(at(2, 3, 0), QColor(166, 202, 240)) << "selected: gradient from the top";
    EXPECT_LT(at(2, 3, 17).red(), 166) << "towards (131, 181, 234)";
    EXPECT_EQ(at(2, 0, 0), QColor(255, 192, 64)) << "header of the selected column";
    EXPECT_EQ(at(0, 3, 0), QColor(255, 192, 64)) << "header of the selected row";
    EXPECT_EQ(at(1, 0, 0), in.grid->palette().color(QPalette::Button));
}

TEST_F(DataEditor, TooWideTextIsRightAlignedAndCutAtTheCellsLeftEdge)
{
    TMatrixEditor& in = *form.inputEditor;
    form.InputMatrix().SetItem(0, 0, 123456789012345.0L);
    in.UpdateGrid();
    // The rebuild sizes the column to its text. Narrowing it afterwards forces the text to be
    // clipped.
    EXPECT_GT(in.grid->gridColumnWidth(1), 50) << "the rebuild widens the column";
    in.grid->setGridColumnWidth(1, 50);  // narrowed by hand
    const QRect cell = in.grid->cellRect(1, 1);
    // Shades are light, so any pixel darker than lightness 80 counts as ink from the digits.
    const auto inkIn = [&](const QImage& image, int fromX, int toX) {
        for (int x = fromX; x <= toX; ++x)
            for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
                if (QColor(image.pixel(x, y)).lightness() < 80)  // text, not a shade
                    return true;
        return false;
    };
    QImage image = in.grid->grab().toImage();
    // The text is right-aligned with a 4-pixel margin. An over-long number therefore shows its end
    // and is clipped at the cell's left edge, and must not spill into the row header.
    EXPECT_TRUE(inkIn(image, cell.left() + 1, cell.left() + 3)) << "the beginning runs to the left edge";
    EXPECT_FALSE(inkIn(image, cell.right() - 3, cell.right())) << "the end stays 4 pixels from the right";
    EXPECT_TRUE(inkIn(image, cell.right() - 12, cell.right() - 4));
    const QRect header = in.grid->cellRect(0, 1);
    EXPECT_FALSE(inkIn(image, header.right() - 3, header.right())) << "nothing spills into the row header";
}

TEST_F(DataEditor, TextButtonsFollowThePasteButtons)
{
    const QList<QAction*> order = form.toolBar->actions();
    const qsizetype paste = order.indexOf(form.pasteOutputsAction);
    EXPECT_EQ(order.indexOf(form.importTextAction), paste + 1);
    EXPECT_EQ(order.indexOf(form.exportTextAction), paste + 2);
    EXPECT_EQ(form.importTextAction->text(), "Import text ...");
    EXPECT_EQ(form.exportTextAction->text(), "Export text ...");
}

TEST_F(DataEditor, ImportTextTakesTheFileAsTheDialogDividesIt)
{
    const QString lastUsed = LastFolder();
    setSizes(1, 1, 2);
    // 1200 lines of 5 semicolon-separated columns with CRLF endings. The last column of line p
    // holds p.5, so p and p.5 can be recognised after the split.
    std::string text = "t;a;b;c;d\r\n";
    for (int p = 0; p < 1200; ++p)
        text += std::to_string(p) + ";1;2;3;" + std::to_string(p) + ".5\r\n";
    std::ofstream(dir.file("logger.csv"), std::ios::binary) << text;

    // The dialog proposes the editor's output count; the person takes one.
    int proposed = 0;
    script.answerFile(QString::fromStdString(dir.file("logger.csv")));
    script.answerDialog([&](QDialog& d) {
        auto& dialog = dynamic_cast<TTextImportDialog&>(d);
        proposed = dialog.OutputColumns();
        dialog.outputsEdit->setValue(1);
        return true;
    });
    form.importTextAction->trigger();
    ASSERT_EQ(script.filesShown.size(), 1u);
    EXPECT_EQ(script.filesShown[0].filter, "Text Files (*.csv *.txt *.tsv *.dat);;All Files (*)");
    EXPECT_EQ(script.filesShown[0].fileName, lastUsed) << "first in the folder last used";
    // The dialog first proposes the editor's own output count, 2, from setSizes. Choosing 1 leaves
    // columns 1–4 as inputs and p.5 as the single output.
    EXPECT_EQ(proposed, 2);
    EXPECT_EQ(form.InputMatrix().Rows(), 1200);
    EXPECT_EQ(form.InputMatrix().Cols(), 4);
    EXPECT_EQ(form.OutputMatrix().Rows(), 1200);
    EXPECT_EQ(form.OutputMatrix().Cols(), 1);
    EXPECT_EQ(form.InputMatrix().GetItem(1199, 0), 1199.0L);
    EXPECT_EQ(form.OutputMatrix().GetItem(1199, 0), 1199.5L);
    EXPECT_EQ(form.pairCountEdit->value(), 1000);
    EXPECT_EQ(form.inputCountEdit->value(), 4);
    EXPECT_EQ(form.outputCountEdit->value(), 1);
    EXPECT_EQ(form.inputEditor->grid->gridRowCount(), 1201);
    EXPECT_TRUE(script.messages.empty());

    // Cancelled in the dialog: nothing changes.
    script.answerFile(QString::fromStdString(dir.file("logger.csv")));
    script.answerDialog([](QDialog&) { return false; });
    form.importTextAction->trigger();
    EXPECT_EQ(script.filesShown[1].fileName, QString::fromStdString(dir.path().string())) << "the folder is remembered";
    EXPECT_EQ(form.InputMatrix().Cols(), 4);

    // A line that cannot be read: its line and column, and the question
    // whether to leave it out; No changes nothing and shows no dialog.
    std::ofstream(dir.file("broken.csv"), std::ios::binary) << "1,2\n3,4\n5,x\n7,\n";
    script.answerFile(QString::fromStdString(dir.file("broken.csv")));
    script.answerConfirm(false);
    form.importTextAction->trigger();
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_TRUE(script.messages[0].text.contains("Line 3, column 2: 'x' is not a valid floating point value\n"
                                                 "Line 4, column 2: the cell is empty"))
        << script.messages[0].text.toStdString();
    EXPECT_TRUE(script.messages[0].text.endsWith("Leave out these 2 lines and import the other 2?"));
    EXPECT_EQ(script.dialogsShown.size(), 2u);
    EXPECT_EQ(form.InputMatrix().Rows(), 1200);

    // Yes: the dialog says which lines are left out, and the rest comes in.
    QString counts;
    script.answerFile(QString::fromStdString(dir.file("broken.csv")));
    script.answerConfirm(true);
    script.answerDialog([&](QDialog& d) {
        counts = dynamic_cast<TTextImportDialog&>(d).columnsLabel->text();
        return true;
    });
    form.importTextAction->trigger();
    EXPECT_TRUE(counts.endsWith("; 2 lines left out (3, 4)")) << counts.toStdString();
    EXPECT_EQ(form.InputMatrix().Rows(), 2);
    EXPECT_EQ(form.OutputMatrix().GetItem(1, 0), 4.0L);

    // Nothing left to import: the refusal alone.
    std::ofstream(dir.file("hopeless.csv"), std::ios::binary) << "a,b\n1,\n3,\n";
    script.answerFile(QString::fromStdString(dir.file("hopeless.csv")));
    form.importTextAction->trigger();
    ASSERT_EQ(script.errors().size(), 1u);
    EXPECT_TRUE(script.errors()[0].startsWith("Cannot import file \"")) << script.errors()[0].toStdString();
    EXPECT_EQ(form.InputMatrix().Rows(), 2);
}

TEST_F(DataEditor, ExportTextWritesEveryPairAndAsksBeforeReplacing)
{
    setSizes(2, 2, 1);
    fill(form.InputMatrix(), 1);
    form.OutputMatrix().SetItem(1, 0, 0.1L);
    script.answerFile(QString::fromStdString(dir.file("data.csv")));
    form.exportTextAction->trigger();
    ASSERT_EQ(script.filesShown.size(), 1u);
    EXPECT_EQ(script.filesShown[0].filter, "CSV Files (*.csv);;All Files (*)");
    EXPECT_EQ(script.filesShown[0].defaultExt, "csv");
    EXPECT_TRUE(script.filesShown[0].confirmOverwrite);
    std::ifstream in(dir.file("data.csv"), std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With no titles, the header becomes x1, x2 for the inputs and y1 for the output. 0.1L is
    // written as the short text "0.1".
    EXPECT_EQ(written, "x1,x2,y1\n1,2,0\n11,12,0.1\n");

    script.answerFile(QString::fromStdString(dir.file("no-such-folder/x.csv")));
    form.exportTextAction->trigger();
    ASSERT_EQ(script.errors().size(), 1u);
    EXPECT_TRUE(script.errors()[0].startsWith("Cannot create file \"")) << script.errors()[0].toStdString();
}

// The names of a text's columns head the grids and go out with an export;
// new counts of columns leave numbers alone.
TEST_F(DataEditor, ColumnNamesOfATextAreKeptAsTitles)
{
    // The second title contains a comma, so it is quoted. It must come in as one title, "load,
    // kg", and go out quoted again.
    std::ofstream(dir.file("named.csv"), std::ios::binary) << "speed,\"load, kg\",price\n1,2,3\n4,5,6\n";
    script.answerFile(QString::fromStdString(dir.file("named.csv")));
    script.answerDialog([](QDialog& d) {
        dynamic_cast<TTextImportDialog&>(d).outputsEdit->setValue(1);
        return true;
    });
    form.importTextAction->trigger();
    // Header text is the column's number followed by its title.
    EXPECT_EQ(form.inputEditor->grid->fixedText(2, 0), "2 load, kg");
    EXPECT_EQ(form.outputEditor->grid->fixedText(1, 0), "1 price");
    EXPECT_EQ(form.ColumnTitles(), (std::vector<std::string>{"speed", "load, kg", "price"}));

    script.answerFile(QString::fromStdString(dir.file("out.csv")));
    form.exportTextAction->trigger();
    std::ifstream in(dir.file("out.csv"), std::ios::binary);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "speed,\"load, kg\",price");

    // Changing the output count drops all the titles, and the headers fall back to plain numbers.
    form.outputCountEdit->setCount(2);
    EXPECT_EQ(form.outputEditor->grid->fixedText(1, 0), "1");
    EXPECT_TRUE(form.ColumnTitles().empty());
    EXPECT_TRUE(script.messages.empty());
}

namespace {

// A last column of labels comes in as one output per class, titled with the
// class names; saved as a dataset file and opened again, they stay, and an
// export writes the labels again.
TEST_F(DataEditor, ALabelColumnBecomesTitledClassOutputsThatSaveAndReopen)
{
    // The labels are found sorted, with quotes and surrounding spaces stripped, giving setosa,
    // versicolor, virginica. Row 0, virginica, sets output 2. Row 2, versicolor, sets output 1 and
    // leaves the others 0.
    std::ofstream(dir.file("flowers.csv"), std::ios::binary)
        << "length,width,species\n5.1,3.5,virginica\n4.9,3,\"setosa\"\n6.2,2.9, versicolor \n5,3.4,setosa\n";
    QString classes, split;
    int proposed = 0;
    script.answerFile(QString::fromStdString(dir.file("flowers.csv")));
    script.answerDialog([&](QDialog& d) {
        auto& dialog = dynamic_cast<TTextImportDialog&>(d);
        classes = dialog.classesLabel->text();
        split = dialog.splitLabel->text();
        proposed = dialog.OutputColumns();
        return true;
    });
    form.importTextAction->trigger();
    EXPECT_TRUE(script.messages.empty());
    EXPECT_EQ(classes, "column 3: 3 classes: setosa, versicolor, virginica");
    EXPECT_EQ(split, "Inputs: columns 1 to 2; outputs: column 3, one output for each of its 3 classes");
    EXPECT_EQ(proposed, 1) << "the label column alone, whatever the editor held";
    const std::vector<std::string> names{"setosa", "versicolor", "virginica"};
    EXPECT_EQ(form.ClassNames(), names);
    EXPECT_EQ(form.OutputTitles(), (QStringList{"setosa", "versicolor", "virginica"}));
    ASSERT_EQ(form.OutputMatrix().Cols(), 3);
    EXPECT_EQ(form.OutputMatrix().GetItem(0, 2), 1.0L);
    EXPECT_EQ(form.OutputMatrix().GetItem(2, 1), 1.0L);
    EXPECT_EQ(form.OutputMatrix().GetItem(2, 0), 0.0L);

    form.WriteDataset(QString::fromStdString(dir.file("flowers.nld")));
    // Resizing to other outputs clears the class names, so reading the file back must restore them
    // from the dataset file itself.
    setSizes(1, 1, 1);
    EXPECT_TRUE(form.ClassNames().empty()) << "other outputs leave the names behind";
    form.ReadDataset(QString::fromStdString(dir.file("flowers.nld")));
    EXPECT_EQ(form.ClassNames(), names);
    EXPECT_EQ(form.OutputTitles(), (QStringList{"setosa", "versicolor", "virginica"}));

    script.answerFile(QString::fromStdString(dir.file("back.csv")));
    form.exportTextAction->trigger();
    std::ifstream in(dir.file("back.csv"), std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The export turns each one-hot row back into its label, without the quotes and spaces the
    // source had.
    EXPECT_EQ(written, "x1,x2,class\n5.1,3.5,virginica\n4.9,3,setosa\n6.2,2.9,versicolor\n5,3.4,setosa\n");
}

// A text column among the inputs: the dialog says how to make it a target
// and takes no OK until it is one.
TEST_F(DataEditor, TheDialogRefusesClassLabelsAmongTheOutputsOfSeveral)
{
    std::ofstream(dir.file("two.csv"), std::ios::binary) << "1,2,3,good\n4,5,6,faulty\n";
    QString split;
    bool okEnabled = true;
    script.answerFile(QString::fromStdString(dir.file("two.csv")));
    script.answerDialog([&](QDialog& d) {
        auto& dialog = dynamic_cast<TTextImportDialog&>(d);
        // Two output columns would put the label column beside another output. The split label
        // explains this and OK stays disabled, and returning false cancels the import.
        dialog.outputsEdit->setValue(2);
        split = dialog.splitLabel->text();
        okEnabled = dialog.okButton->isEnabled();
        return false;
    });
    form.importTextAction->trigger();
    EXPECT_EQ(split, "Column 4 holds class labels ('faulty'): it must be the only output column, counted as one");
    EXPECT_FALSE(okEnabled);

    // Text among the inputs names categories.
    std::ofstream(dir.file("middle.csv"), std::ios::binary) << "1,good,3\n4,faulty,6\n";
    script.answerFile(QString::fromStdString(dir.file("middle.csv")));
    script.answerDialog([&](QDialog& d) {
        auto& dialog = dynamic_cast<TTextImportDialog&>(d);
        split = dialog.splitLabel->text();
        okEnabled = dialog.okButton->isEnabled();
        return false;
    });
    form.importTextAction->trigger();
    // The text column sits among the inputs here, so the split is allowed and OK stays enabled.
    EXPECT_EQ(split, "Inputs: columns 1 to 2; outputs: column 3; the input columns make 3 network inputs");
    EXPECT_TRUE(okEnabled);
    EXPECT_TRUE(script.errors().empty());
}

}  // namespace

namespace {

// colour has a gap in its last row and size has a gap in its second row. These gaps add a
// "missing" input for each of those columns.
const char* const kRawColumns = "colour,size,y\nred,1,0.5\nblue,,1.5\nred,4,2.5\n,2,3.5\n";

// Categories and gaps among the inputs come in as the encoded numbers, every
// gap filled, under titles that name each input; numbers alone afterwards
// come in as always.
TEST_F(DataEditor, RawColumnsComeInEncodedFilledAndTitled)
{
    int imported = 0;
    QObject::connect(&form, &TDataEditor::inputEncodingImported, [&] { ++imported; });
    std::ofstream(dir.file("raw.csv"), std::ios::binary) << kRawColumns;
    script.answerFile(QString::fromStdString(dir.file("raw.csv")));
    script.answerDialog([](QDialog& d) {
        // Choice 1 of the missing-value setting fills gaps, as the mean and the most frequent
        // values below bear out.
        dynamic_cast<TTextImportDialog&>(d).missingEdit->setCurrentIndex(1);
        return true;
    });
    form.importTextAction->trigger();
    EXPECT_TRUE(script.messages.empty());
    EXPECT_EQ(imported, 1);
    const QStringList inputs{"colour=blue", "colour=red", "colour missing", "size", "size missing"};
    EXPECT_EQ(form.InputTitles(), inputs);
    EXPECT_EQ(form.OutputTitles(), QStringList{"y"});
    EXPECT_EQ(EncodedInputNames(form.InputEncoding()),
              (std::vector<std::string>{"colour=blue", "colour=red", "colour missing", "size", "size missing"}));
    EXPECT_EQ(form.inputEditor->grid->fixedText(1, 0), "1 colour=blue");
    const QFontMetrics metrics(form.inputEditor->grid->font());
    for (int c = 1; c <= 5; ++c)
        EXPECT_GT(form.inputEditor->grid->gridColumnWidth(c), metrics.horizontalAdvance(form.inputEditor->grid->fixedText(c, 0)))
            << "the title " << form.inputEditor->grid->fixedText(c, 0).toStdString() << " shows whole";
    ASSERT_EQ(form.InputMatrix().Cols(), 5);
    ASSERT_EQ(form.InputMatrix().Rows(), 4);
    // The sizes given are 1, 4 and 2, with mean 7/3. The item equals double(7/3), so the filled
    // value was stored at double precision, not Extended.
    EXPECT_EQ(form.InputMatrix().GetItem(1, 3), double(7.0L / 3)) << "the mean of the sizes given";
    EXPECT_EQ(cell(*form.inputEditor, 4, 2), "2.33333333333333");
    // The empty colour in row 4 is filled as red, the most frequent colour, and its "colour
    // missing" input is set to 1.
    EXPECT_EQ(cell(*form.inputEditor, 2, 4), "1") << "the most frequent colour, red";
    EXPECT_EQ(cell(*form.inputEditor, 3, 4), "1") << "marked missing";
    EXPECT_EQ(form.OutputMatrix().GetItem(3, 0), 3.5L);

    std::ofstream(dir.file("plain.csv"), std::ios::binary) << "a,b\n1,2\n3,4\n";
    script.answerFile(QString::fromStdString(dir.file("plain.csv")));
    script.answerDialog([](QDialog&) { return true; });
    // A plain numeric import clears the encoding and does not emit inputEncodingImported again, so
    // the count stays at 1.
    form.importTextAction->trigger();
    EXPECT_TRUE(form.InputEncoding().Empty());
    EXPECT_EQ(form.InputTitles(), QStringList{"a"});
    EXPECT_EQ(imported, 1);
}

// The window's network's encoding, when it takes the same columns, encodes
// the import; a category it does not know is said. Inputs without names of
// their own that fit it are titled by it.
TEST_F(DataEditor, TheNetworksEncodingEncodesItsColumnsAndTitlesInputsThatFit)
{
    TInputEncoding network;
    network.Columns = {{"colour", TColumnKind::Category, {"blue", "green", "red"}, 1, false},
                       {"size", TColumnKind::Number, {}, 10, true}};
    // The lambda captures network by reference, so later changes to network are what the editor
    // sees the next time it asks.
    form.NetworkEncoding = [&network] { return network; };
    std::ofstream(dir.file("raw.csv"), std::ios::binary) << "colour,size,y\npurple,,1\nred,2,0\n";
    script.answerFile(QString::fromStdString(dir.file("raw.csv")));
    script.answerDialog([](QDialog&) { return true; });
    form.importTextAction->trigger();
    EXPECT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages.at(0).text, "Categories the network does not know, taken as none of its own: colour=purple");
    EXPECT_EQ(form.InputEncoding(), network);
    ASSERT_EQ(form.InputMatrix().Cols(), 5);
    // purple is not among the encoding's categories, so all three colour inputs are 0. The empty
    // size comes in as 10 with its missing input set to 1, the values the encoding's size column
    // carries.
    const double row1[5] = {0, 0, 0, 10, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(form.InputMatrix().GetItem(0, i), row1[i]) << i;

    // A code of numbers the network takes as categories is read as its categories.
    network.Columns[1] = {"size", TColumnKind::Category, {"1", "2", "3"}, 2, false};
    QString kind;
    std::ofstream(dir.file("coded.csv"), std::ios::binary) << "colour,size,y\nred,3,1\nblue,1,0\n";
    script.answerFile(QString::fromStdString(dir.file("coded.csv")));
    script.answerDialog([&](QDialog& d) {
        kind = dynamic_cast<TTextImportDialog&>(d).findChild<QComboBox*>("kindEdit2")->currentText();
        return true;
    });
    form.importTextAction->trigger();
    EXPECT_EQ(kind, "category");
    EXPECT_EQ(form.InputEncoding(), network);
    ASSERT_EQ(form.InputMatrix().Cols(), 6);
    EXPECT_EQ(form.InputMatrix().GetItem(0, 5), 1.0L) << "red's size, 3";
    network.Columns[1] = {"size", TColumnKind::Number, {}, 10, true};

    const QStringList names{"colour=blue", "colour=green", "colour=red", "size", "size missing"};
    // Four inputs no longer fit the encoding's five, so both the encoding and the titles are
    // dropped. Five inputs fit again, and the titles come back from the network's encoding.
    setSizes(2, 4, 1);
    EXPECT_TRUE(form.InputEncoding().Empty()) << "other inputs are no longer the encoding's";
    EXPECT_TRUE(form.InputTitles().isEmpty());
    setSizes(2, 5, 1);
    EXPECT_EQ(form.InputTitles(), names);
    EXPECT_EQ(form.inputEditor->grid->fixedText(3, 0), "3 colour=red");
    // network is emptied and the window shown again. The editor is expected to ask NetworkEncoding
    // afresh on showing and so lose the titles.
    network = {};
    form.hide();
    form.show();
    EXPECT_TRUE(form.InputTitles().isEmpty()) << "a network without one leaves numbers";
}

}  // namespace
