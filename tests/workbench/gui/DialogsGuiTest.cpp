/*
 * Drives the workbench dialogs and the TStringGrid they share through Qt's test tools. Each test
 * constructs a dialog, checks its initial titles, sizes, ranges, texts and enabled states, then
 * simulates clicks, keys, spin-box changes or column drags and checks how radio groups, range
 * fields and grids respond. Grids are filled through setGridSize, setCellText and cellText, which
 * take the column before the row and count the fixed header row and column; the grid's model holds
 * only the other cells. Shared helpers read palette colours, click radio items, test whether a
 * spin box accepts typing and check that no child widget is clipped.
 */
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "engine/Network.h"
#include "workbench/gui/AboutBox.h"
#include "workbench/gui/AddLayerDialog.h"
#include "workbench/gui/InputVectorDialog.h"
#include "workbench/gui/LayerDialog.h"
#include "workbench/gui/OutputsDialog.h"
#include "widgets/RadioGroup.h"
#include "widgets/StringGrid.h"

namespace {

// Compares a field's Base colour with the dialog's Window colour; a disabled range field is
// expected to take the dialog's background.
QColor fieldGround(const QLineEdit& edit) { return edit.palette().color(QPalette::Base); }
QColor dialogGround(const QDialog& dialog) { return dialog.palette().color(QPalette::Window); }

// Clicks the radio button at the given position among the group's QRadioButton children, failing
// the test if there are not that many.
void clickItem(TRadioGroup& group, int index)
{
    const auto buttons = group.findChildren<QRadioButton*>();
    ASSERT_GT(buttons.size(), index);
    QTest::mouseClick(buttons[index], Qt::LeftButton);
}

// A spin box accepts typed digits only when its inner line edit is not read-only; the spin box is
// expected to have one.
bool spinIsTypeable(QSpinBox& spin) { return !spin.findChild<QLineEdit*>()->isReadOnly(); }

// The activation combo must list exactly kActivationCount names in code order, start at code 0 and
// refuse free text.
void expectActivationItems(const QComboBox& combo)
{
    ASSERT_EQ(combo.count(), kActivationCount);
    for (int code = 0; code < kActivationCount; ++code)
        EXPECT_EQ(combo.itemText(code).toStdString(), ActivationNames[code]);
    // The names carry a leading space.
    EXPECT_EQ(combo.itemText(1), " Logarithmic Sigmoid");
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_FALSE(combo.isEditable());
}

// Nothing inside the dialog lies outside its parent or is squeezed below
// what its text needs.
void expectNothingClipped(QDialog& dialog)
{
    // Showing the dialog and processing events lets its layouts give every child its final
    // geometry before it is measured.
    dialog.show();
    QCoreApplication::processEvents();
    for (QWidget* child : dialog.findChildren<QWidget*>()) {
        // Hidden children and children that are windows of their own are skipped.
        if (!child->isVisibleTo(&dialog) || child->isWindow())
            continue;
        const QWidget* parent = child->parentWidget();
        EXPECT_TRUE(parent->rect().contains(child->geometry()))
            << child->metaObject()->className() << " " << child->objectName().toStdString();
        // Only labels, push buttons and radio buttons are checked against minimumSizeHint, whose
        // size comes from their text.
        if (qobject_cast<QLabel*>(child) || qobject_cast<QPushButton*>(child) || qobject_cast<QRadioButton*>(child)) {
            EXPECT_GE(child->width(), child->minimumSizeHint().width()) << child->objectName().toStdString();
            EXPECT_GE(child->height(), child->minimumSizeHint().height()) << child->objectName().toStdString();
        }
    }
    // Hiding again leaves the dialog as it was for the rest of the test.
    dialog.hide();
}

}  // namespace

TEST(AddLayerDialog, InitialState)
{
    TAddLayerDialog dlg;
    EXPECT_EQ(dlg.windowTitle(), " Add layer of neurons");
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());  // fixed size
    EXPECT_GE(dlg.width(), 399);
    EXPECT_GE(dlg.height(), 292);
    EXPECT_EQ(dlg.neuronCountEdit->minimum(), 1);
    EXPECT_EQ(dlg.neuronCountEdit->maximum(), 1024);
    EXPECT_EQ(dlg.neuronCountEdit->value(), 1);
    EXPECT_FALSE(spinIsTypeable(*dlg.neuronCountEdit));
    expectActivationItems(*dlg.activationCombo);
    EXPECT_EQ(dlg.weightInitGroup->title(), "Weights");
    EXPECT_EQ(dlg.biasInitGroup->title(), "Bias");
    EXPECT_EQ(dlg.weightInitGroup->findChildren<QRadioButton*>()[1]->text(), " Zeros");
    EXPECT_EQ(dlg.weightInitGroup->itemIndex(), 0);
    // Weights start on item 0, so their range is enabled; bias starts on item 1 (" Zeros"), so its
    // range is disabled.
    EXPECT_EQ(dlg.biasInitGroup->itemIndex(), 1);
    EXPECT_EQ(dlg.weightRangeBox->title(), "Random range");
    EXPECT_TRUE(dlg.weightRangeBox->isEnabled());
    EXPECT_FALSE(dlg.biasRangeBox->isEnabled());
    EXPECT_TRUE(dlg.weightFromEdit->isEnabled());
    EXPECT_FALSE(dlg.biasFromEdit->isEnabled());
    EXPECT_FALSE(dlg.biasToEdit->isEnabled());
    EXPECT_EQ(fieldGround(*dlg.biasFromEdit), dialogGround(dlg));
    EXPECT_NE(fieldGround(*dlg.weightFromEdit), dialogGround(dlg));
    EXPECT_EQ(dlg.weightFromEdit->text(), "-1");
    EXPECT_EQ(dlg.weightToEdit->text(), "1");
    EXPECT_EQ(dlg.biasFromEdit->text(), "-1");
    EXPECT_EQ(dlg.biasToEdit->text(), "1");
    EXPECT_TRUE(dlg.okButton->isDefault());
    EXPECT_EQ(dlg.okButton->text(), "OK");
    EXPECT_EQ(dlg.cancelButton->text(), "Cancel");
    // Object names match the member names, so the controls can also be found by name.
    EXPECT_EQ(dlg.findChild<QSpinBox*>("neuronCountEdit"), dlg.neuronCountEdit);
    EXPECT_EQ(dlg.findChild<QLineEdit*>("biasToEdit"), dlg.biasToEdit);
    expectNothingClipped(dlg);

    dlg.show();
    const QRect screen = dlg.screen()->availableGeometry();
    // Once shown, the frame is centred on the screen's available area within 2 pixels.
    EXPECT_LE((dlg.frameGeometry().center() - screen.center()).manhattanLength(), 2);
}

TEST(AddLayerDialog, RadioClicksEnableAndDisableTheRanges)
{
    TAddLayerDialog dlg;
    dlg.show();
    // The enabled field background is taken before any click so later checks can compare against
    // it.
    const QColor normal = fieldGround(*dlg.weightFromEdit);

    // Choosing item 1 for the weights disables the weight range box and both its edits.
    clickItem(*dlg.weightInitGroup, 1);
    EXPECT_EQ(dlg.weightInitGroup->itemIndex(), 1);
    EXPECT_FALSE(dlg.weightRangeBox->isEnabled());
    EXPECT_FALSE(dlg.weightFromEdit->isEnabled());
    EXPECT_FALSE(dlg.weightToEdit->isEnabled());
    EXPECT_EQ(fieldGround(*dlg.weightToEdit), dialogGround(dlg));

    clickItem(*dlg.biasInitGroup, 0);
    EXPECT_TRUE(dlg.biasRangeBox->isEnabled());
    EXPECT_TRUE(dlg.biasFromEdit->isEnabled());
    EXPECT_TRUE(dlg.biasToEdit->isEnabled());
    EXPECT_EQ(fieldGround(*dlg.biasToEdit), normal);

    clickItem(*dlg.weightInitGroup, 0);
    EXPECT_TRUE(dlg.weightRangeBox->isEnabled());
    EXPECT_TRUE(dlg.weightFromEdit->isEnabled());
    EXPECT_EQ(fieldGround(*dlg.weightFromEdit), normal);

    // The command sets the choice by index; the rules follow it.
    dlg.biasInitGroup->setItemIndex(1);
    EXPECT_FALSE(dlg.biasFromEdit->isEnabled());
    // A disabled field keeps its text.
    EXPECT_EQ(dlg.biasFromEdit->text(), "-1");
}

TEST(AddLayerDialog, EnterAcceptsAndEscapeCancels)
{
    TAddLayerDialog dlg;
    dlg.show();
    dlg.neuronCountEdit->setFocus();
    // The Up key steps the count from 1 to 2.
    QTest::keyClick(dlg.neuronCountEdit, Qt::Key_Up);
    EXPECT_EQ(dlg.neuronCountEdit->value(), 2);
    QTest::keyClick(dlg.neuronCountEdit, Qt::Key_5);  // no typing
    EXPECT_EQ(dlg.neuronCountEdit->value(), 2);
    // Return triggers the default OK button, which accepts and hides the dialog.
    QTest::keyClick(dlg.neuronCountEdit, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());

    dlg.show();
    // Escape rejects and hides the dialog.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.neuronCountEdit->value(), 2);  // the controls keep their values
}

TEST(LayerDialog, InitialState)
{
    TLayerDialog dlg;
    EXPECT_EQ(dlg.windowTitle(), " Layer");
    // Unlike the add-layer dialog, this one opens at 618 × 385 and can be resized.
    EXPECT_EQ(dlg.size(), QSize(618, 385));
    EXPECT_NE(dlg.minimumSize(), dlg.maximumSize());
    EXPECT_EQ(dlg.neuronCountEdit->maximum(), 1024);
    EXPECT_EQ(dlg.neuronCountEdit->value(), 1);
    EXPECT_FALSE(spinIsTypeable(*dlg.neuronCountEdit));
    expectActivationItems(*dlg.activationCombo);
    // The weight grid has a fixed row and column around one cell; the bias grid has two columns
    // and a single row.
    EXPECT_EQ(dlg.weightGrid->columnCount(), 2);
    EXPECT_EQ(dlg.weightGrid->rowCount(), 2);
    EXPECT_EQ(dlg.biasGrid->columnCount(), 2);
    EXPECT_EQ(dlg.biasGrid->rowCount(), 1);
    // Fixed columns are 32 wide and value columns 128.
    EXPECT_EQ(dlg.weightGrid->gridColumnWidth(0), 32);
    EXPECT_EQ(dlg.weightGrid->gridColumnWidth(1), 128);
    EXPECT_EQ(dlg.biasGrid->gridColumnWidth(0), 32);
    EXPECT_EQ(dlg.biasGrid->gridColumnWidth(1), 128);
    EXPECT_TRUE(dlg.okButton->isDefault());
    expectNothingClipped(dlg);
}

TEST(LayerDialog, NeuronCountChangeAddsNumberedZeroRowsAndDropsOthers)
{
    TLayerDialog dlg;
    // As the command fills it for 2 neurons of 3 inputs.
    dlg.neuronCountEdit->setValue(2);
    // Four columns (numbers plus three inputs) by three rows (numbers plus two neurons); the bias
    // grid has neuron numbers in column 0 and values in column 1.
    setGridSize(*dlg.weightGrid, 4, 3);
    setGridSize(*dlg.biasGrid, 2, 2);
    for (int n = 1; n <= 2; ++n) {
        setCellText(*dlg.weightGrid, 0, n, QString::number(n));
        setCellText(*dlg.biasGrid, 0, n - 1, QString::number(n));
        setCellText(*dlg.biasGrid, 1, n - 1, "b" + QString::number(n));
        for (int k = 1; k <= 3; ++k) {
            setCellText(*dlg.weightGrid, k, 0, QString::number(k));
            setCellText(*dlg.weightGrid, k, n, QString("w%1%2").arg(n).arg(k));
        }
    }

    // Raising the count to 4 adds numbered rows 3 and 4 filled with "0" and keeps the texts
    // already there.
    dlg.neuronCountEdit->setValue(4);
    ASSERT_EQ(dlg.weightGrid->rowCount(), 5);
    ASSERT_EQ(dlg.biasGrid->rowCount(), 4);
    EXPECT_EQ(dlg.weightGrid->columnCount(), 4);
    EXPECT_EQ(cellText(*dlg.weightGrid, 3, 2), "w23");  // kept
    EXPECT_EQ(cellText(*dlg.biasGrid, 1, 1), "b2");
    for (int m = 3; m <= 4; ++m) {
        EXPECT_EQ(cellText(*dlg.weightGrid, 0, m), QString::number(m));
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(cellText(*dlg.weightGrid, k, m), "0");
        EXPECT_EQ(cellText(*dlg.biasGrid, 0, m - 1), QString::number(m));
        EXPECT_EQ(cellText(*dlg.biasGrid, 1, m - 1), "0");
    }

    // Lowering the count to 1 drops the rows of neurons 2 to 4 from both grids.
    dlg.neuronCountEdit->setValue(1);
    EXPECT_EQ(dlg.weightGrid->rowCount(), 2);
    EXPECT_EQ(dlg.biasGrid->rowCount(), 1);
    EXPECT_EQ(cellText(*dlg.weightGrid, 2, 1), "w12");

    dlg.neuronCountEdit->setValue(2);  // a row that came back is new
    EXPECT_EQ(cellText(*dlg.weightGrid, 2, 2), "0");
    EXPECT_EQ(cellText(*dlg.biasGrid, 1, 1), "0");
}

TEST(StringGrid, FixedCellsAreHeadersAndTheRestEditableCells)
{
    TLayerDialog dlg;
    TStringGrid& grid = *dlg.weightGrid;
    // A 3 × 3 grid with one fixed row and column leaves a 2 × 2 model.
    setGridSize(grid, 3, 3);
    setCellText(grid, 2, 0, "k2");
    setCellText(grid, 0, 2, "m2");
    EXPECT_FALSE(grid.columnHeader()->isHidden());
    EXPECT_FALSE(grid.rowHeader()->isHidden());
    EXPECT_TRUE(dlg.biasGrid->columnHeader()->isHidden()) << "the bias grid has no fixed row";
    EXPECT_EQ(grid.model()->rowCount(), 2);
    EXPECT_EQ(grid.model()->columnCount(), 2);
    EXPECT_EQ(grid.fixedText(2, 0), "k2");
    EXPECT_EQ(grid.fixedText(0, 2), "m2");
    EXPECT_TRUE(grid.model()->flags(grid.modelIndex(1, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(cellText(grid, 1, 1), "");
    // Reading outside the grid gives an empty text.
    EXPECT_EQ(cellText(grid, 7, 7), "");
    setCellText(grid, 7, 7, "x");  // outside: ignored
    EXPECT_EQ(grid.rowCount(), 3);
    // Writing through the model at a grid index is what cellText reads back, as when a cell is
    // typed into.
    EXPECT_TRUE(grid.model()->setData(grid.modelIndex(2, 2), "typed"));
    EXPECT_EQ(cellText(grid, 2, 2), "typed");
    QSignalSpy headers(grid.model(), &QAbstractItemModel::headerDataChanged);
    // Writing a cell of the fixed row announces one horizontal header change.
    setCellText(grid, 1, 0, "k1");
    ASSERT_EQ(headers.count(), 1);
    EXPECT_EQ(headers[0][0].value<Qt::Orientation>(), Qt::Horizontal);
}

TEST(StringGrid, ResizingKeepsTextsAndColumnWidths)
{
    TLayerDialog dlg;
    TStringGrid& grid = *dlg.weightGrid;
    setGridSize(grid, 3, 3);
    setCellText(grid, 1, 1, "a");
    setCellText(grid, 2, 2, "b");
    grid.setGridColumnWidth(1, 77);
    grid.setCurrentIndex(grid.modelIndex(2, 1));
    // Growing the grid keeps the current cell, the texts and the widened column 1; new value
    // columns get the default 128 and every row stays 24 tall.
    setGridSize(grid, 5, 4);
    EXPECT_EQ(grid.currentIndex(), grid.modelIndex(2, 1));
    EXPECT_EQ(cellText(grid, 1, 1), "a");
    EXPECT_EQ(cellText(grid, 2, 2), "b");
    EXPECT_EQ(cellText(grid, 4, 3), "");
    EXPECT_EQ(grid.gridColumnWidth(0), 32);
    EXPECT_EQ(grid.gridColumnWidth(1), 77);
    EXPECT_EQ(grid.gridColumnWidth(4), 128);
    EXPECT_EQ(grid.rowHeight(2), 24);
    EXPECT_EQ(grid.gridRowHeight(), 24);
    // Shrinking to two columns drops column 2's text.
    setGridSize(grid, 2, 4);
    EXPECT_EQ(cellText(grid, 1, 1), "a");
    EXPECT_EQ(cellText(grid, 2, 2), "");
    setGridSize(grid, 3, 4);
    EXPECT_EQ(cellText(grid, 2, 2), "") << "a column that came back is new";
}

TEST(StringGrid, AFillIsAnnouncedOnceAtItsEnd)
{
    TLayerDialog dlg;
    TStringGrid& grid = *dlg.weightGrid;
    setGridSize(grid, 4, 4);
    QSignalSpy changes(grid.model(), &QAbstractItemModel::dataChanged);
    {
        // While a GridFill lives, cell writes announce nothing; when it goes out of scope one
        // dataChanged covers the changed cells, from (2, 1) to (3, 2).
        const GridFill fill(grid);
        for (int row = 1; row < 3; ++row)
            for (int col = 2; col < 4; ++col)
                setCellText(grid, col, row, QString::number(col * 10 + row));
        EXPECT_EQ(cellText(grid, 3, 2), "32");
        EXPECT_EQ(changes.count(), 0);
    }
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].value<QModelIndex>(), grid.modelIndex(2, 1));
    EXPECT_EQ(changes[0][1].value<QModelIndex>(), grid.modelIndex(3, 2));
    {
        // A cell written and then cut off by shrinking the grid leaves nothing to announce when
        // the fill ends.
        const GridFill fill(grid);  // cells set and then cut off
        setCellText(grid, 3, 3, "y");
        setGridSize(grid, 3, 3);
    }
    EXPECT_EQ(changes.count(), 1);
    // Without a fill each write is announced at once.
    setCellText(grid, 1, 1, "x");
    EXPECT_EQ(changes.count(), 2);
}

namespace {

// Drags the right edge of grid column col by dx, pressing just left of it in
// whichever part of the grid lies there.
void dragColumnEdge(TStringGrid& grid, int col, int dx)
{
    // Measures the edge on the first non-fixed row; its last pixel is the column's left plus its
    // width minus 1.
    const QRect cell = grid.cellRect(col, grid.fixedRows());
    const QPoint edge(cell.left() + grid.gridColumnWidth(col) - 1, cell.center().y());
    // Fixed columns are drawn in the row header's viewport, the others in the grid's own viewport.
    QWidget* part = col < grid.fixedCols() ? grid.rowHeader()->viewport() : grid.viewport();
    const QPoint from = part->mapFrom(&grid, edge);
    const QPoint to = from + QPoint(dx, 0);
    QTest::mousePress(part, Qt::LeftButton, {}, from);
    // The move carries the held left button so press, move and release form a drag.
    QMouseEvent drag(QEvent::MouseMove, QPointF(to), part->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(part, &drag);
    QTest::mouseRelease(part, Qt::LeftButton, {}, to);
}

}  // namespace

TEST(StringGrid, ColumnsAreResizedByDraggingTheirEdge)
{
    TInputVectorDialog dlg;
    dlg.show();
    TStringGrid& grid = *dlg.valueGrid;
    dragColumnEdge(grid, 0, 40);
    // Dragging the fixed column's edge 40 pixels widens it from 32 to 72 and leaves the next
    // column at 192.
    EXPECT_EQ(grid.gridColumnWidth(0), 72) << "the fixed column";
    EXPECT_EQ(grid.gridColumnWidth(1), 192);
    dragColumnEdge(grid, 1, -92);
    // Dragging column 1's edge 92 pixels left narrows it from 192 to 100.
    EXPECT_EQ(grid.gridColumnWidth(1), 100);
}

TEST(InputVectorDialog, InitialStateAndSizeChangeAddsRows)
{
    TInputVectorDialog dlg;
    EXPECT_EQ(dlg.windowTitle(), " Inputs vector");
    EXPECT_EQ(dlg.size(), QSize(263, 351));
    // Up to 2048 inputs; the count cannot be typed.
    EXPECT_EQ(dlg.sizeEdit->maximum(), 2048);
    EXPECT_EQ(dlg.sizeEdit->value(), 1);
    EXPECT_FALSE(spinIsTypeable(*dlg.sizeEdit));
    TStringGrid& grid = *dlg.valueGrid;
    EXPECT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.gridColumnWidth(0), 32);
    EXPECT_EQ(grid.gridColumnWidth(1), 192);
    // Values are shown in a 10-point monospaced font.
    EXPECT_EQ(grid.font().family(), "Liberation Mono");
    EXPECT_EQ(grid.font().pointSize(), 10);
    EXPECT_EQ(grid.model()->columnCount(), 1) << "the numbers are the fixed column";
    expectNothingClipped(dlg);

    // Column 0 holds the row numbers with a leading space, which the dialog continues when it adds
    // rows.
    setCellText(grid, 0, 0, " 1");
    setCellText(grid, 1, 0, "0.5");
    // Growing to three rows keeps the existing value and fills the new rows with " 2", " 3" and
    // "0".
    dlg.sizeEdit->setValue(3);
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(cellText(grid, 1, 0), "0.5");
    EXPECT_EQ(cellText(grid, 0, 1), " 2");
    EXPECT_EQ(cellText(grid, 1, 1), "0");
    EXPECT_EQ(cellText(grid, 0, 2), " 3");
    EXPECT_EQ(cellText(grid, 1, 2), "0");
    dlg.sizeEdit->setValue(1);
    EXPECT_EQ(grid.rowCount(), 1);
}

TEST(OutputsDialog, ReadOnlyGridAndCloseButton)
{
    TOutputsDialog dlg;
    EXPECT_EQ(dlg.windowTitle(), " Outputs");
    EXPECT_EQ(dlg.size(), QSize(249, 315));
    TStringGrid& grid = *dlg.outputGrid;
    // The outputs grid cannot be edited; its value column is 168 wide and rows are 24 tall.
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid.gridColumnWidth(0), 32);
    EXPECT_EQ(grid.gridColumnWidth(1), 168);
    setGridSize(grid, 2, 3);
    EXPECT_EQ(grid.rowHeight(2), 24);
    EXPECT_EQ(grid.font().family(), "Liberation Mono");
    EXPECT_EQ(dlg.closeButton->text(), "Close");
    EXPECT_TRUE(dlg.closeButton->isDefault());
    expectNothingClipped(dlg);
    dlg.show();
    // Clicking Close hides the dialog.
    QTest::mouseClick(dlg.closeButton, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(AboutBox, NameVersionAndClose)
{
    TAboutBox box;
    QStringList texts;
    for (const QLabel* label : box.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Corvalith"));
    // The version label joins "Version " with the build's version macro.
    EXPECT_TRUE(texts.contains("Version " CORVALITH_VERSION));
    EXPECT_TRUE(texts.contains("(Perceptrons)"));
    // The icon label is found by its object name and must hold a pixmap.
    const QLabel* icon = box.findChild<QLabel*>("ProgramIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(box.closeButton->text(), "Close");
    expectNothingClipped(box);
    box.show();
    // Return closes the box.
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_FALSE(box.isVisible());
}

TEST(LayerDialog, FixedRowAndColumnStayInViewAndEachShowingStartsAtTheFirstCell)
{
    TLayerDialog dlg;
    // A layer of 64 neurons with 64 inputs, as the command fills it.
    dlg.neuronCountEdit->setValue(64);
    // 65 × 65 holds the number row and column plus 64 × 64 weights.
    setGridSize(*dlg.weightGrid, 65, 65);
    for (int k = 1; k <= 64; ++k)
        setCellText(*dlg.weightGrid, k, 0, QString::number(k));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    TStringGrid& grid = *dlg.weightGrid;
    // Showing the dialog makes the first non-fixed cell current.
    EXPECT_EQ(grid.currentIndex(), grid.modelIndex(1, 1));

    // Scrolling to the far corner must move both scroll bars off zero.
    grid.scrollTo(grid.modelIndex(64, 64));
    grid.setCurrentIndex(grid.modelIndex(64, 64));
    ASSERT_GT(grid.horizontalScrollBar()->value(), 0);
    ASSERT_GT(grid.verticalScrollBar()->value(), 0);
    // The headers are still there, beside the cells now in view, and they
    // number what is in view.
    EXPECT_TRUE(grid.rowHeader()->isVisible());
    EXPECT_TRUE(grid.columnHeader()->isVisible());
    // The row header sits directly left of the viewport, one fixed column wide, and the column
    // header directly above it.
    EXPECT_EQ(grid.rowHeader()->geometry().left(), grid.viewport()->geometry().left() - grid.gridColumnWidth(0));
    EXPECT_EQ(grid.columnHeader()->geometry().bottom() + 1, grid.viewport()->geometry().top());
    const QRect corner = grid.cellRect(64, 64);
    ASSERT_TRUE(grid.viewport()->geometry().contains(corner.center()));
    // Points level with the corner cell but over a header resolve to the header cells (0, 64) and
    // (64, 0), which still show "64".
    EXPECT_EQ(grid.cellAt(QPoint(grid.cellRect(0, 0).center().x(), corner.center().y())), QPoint(0, 64));
    EXPECT_EQ(grid.cellAt(QPoint(corner.center().x(), grid.cellRect(0, 0).center().y())), QPoint(64, 0));
    EXPECT_EQ(grid.fixedText(64, 0), "64");
    EXPECT_EQ(grid.fixedText(0, 64), "64");
    const QImage image = grid.grab().toImage();
    // The pixel at the left edge of row 64 has the Button colour of a header, not the colour of a
    // cell.
    EXPECT_EQ(QColor(image.pixel(grid.cellRect(0, 64).left() + 2, corner.top() + 2)),
              grid.palette().color(QPalette::Button))
        << "a row header, not a cell, at the left edge";

    // Hiding and showing again scrolls back to the start and makes the first cell current again.
    dlg.hide();
    dlg.show();
    EXPECT_EQ(grid.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(grid.verticalScrollBar()->value(), 0);
    EXPECT_EQ(grid.currentIndex(), grid.modelIndex(1, 1));
}

TEST(LayerDialog, BiasGridShowsAScrollBarOnlyWhenRowsDoNotFit)
{
    TLayerDialog dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_FALSE(dlg.biasGrid->verticalScrollBar()->isVisible());
    dlg.neuronCountEdit->setValue(64);
    // QTRY_VERIFY keeps polling until the scroll bar shows, since visibility changes only after
    // the layout updates.
    QTRY_VERIFY(dlg.biasGrid->verticalScrollBar()->isVisible());
    const int width = dlg.biasGrid->width();
    dlg.neuronCountEdit->setValue(1);
    QTRY_VERIFY(!dlg.biasGrid->verticalScrollBar()->isVisible());
    // Showing and hiding the scroll bar must not change the grid's width.
    EXPECT_EQ(dlg.biasGrid->width(), width) << "the grid keeps its width";
}

TEST(OutputsDialog, NoCellLooksChosen)
{
    TOutputsDialog dlg;
    setGridSize(*dlg.outputGrid, 2, 3);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // The outputs grid shows no current cell, no selection and takes no focus.
    EXPECT_FALSE(dlg.outputGrid->currentIndex().isValid());
    EXPECT_FALSE(dlg.outputGrid->selectionModel()->hasSelection());
    EXPECT_EQ(dlg.outputGrid->focusPolicy(), Qt::NoFocus);
}
