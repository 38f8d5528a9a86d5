/*
 * Builds the input vector dialog: a size spin box from 1 to 2048 and a grid with row numbers in
 * column 0 and values in column 1. onSizeChange keeps the grid's row count equal to the size. It
 * fills only the newly added rows, with their number and "0", so values already typed survive a
 * resize. EditInputVector fills the grid before showing the dialog.
 */
#include "workbench/gui/InputVectorDialog.h"

#include <algorithm>

#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "widgets/StringGrid.h"
#include "platform/gui/ScreenPlacement.h"
#include "widgets/DialogParts.h"

TInputVectorDialog::TInputVectorDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("inputVectorDialog"));
    setWindowTitle(QStringLiteral(" Inputs vector"));
    CentreOnScreen(this);
    setSizeGripEnabled(true);

    sizeEdit = NewArrowSpinEdit(this, 1, 2048);
    valueGrid = NewStringGrid(this, 1, 0);
    valueGrid->setFont(GridFont());
    // The grid starts with two columns and one row, and EditInputVector resizes it to the input
    // count.
    setGridSize(*valueGrid, 2, 1);
    setColumnWidths(*valueGrid, 32, 192);
    okButton = NewOkButton(this);
    cancelButton = NewCancelButton(this);

    sizeEdit->setObjectName(QStringLiteral("sizeEdit"));
    valueGrid->setObjectName(QStringLiteral("valueGrid"));
    okButton->setObjectName(QStringLiteral("okButton"));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NewCaption(QStringLiteral("Size"), sizeEdit, this));
    layout->addWidget(sizeEdit, 0, Qt::AlignLeft);
    layout->addWidget(NewCaption(QStringLiteral("Values"), valueGrid, this));
    layout->addWidget(valueGrid, 1);
    layout->addLayout(NewButtonRow(okButton, cancelButton));

    connect(sizeEdit, &QSpinBox::valueChanged, this, &TInputVectorDialog::onSizeChange);
    resize(263, 351);
}

void TInputVectorDialog::onSizeChange()
{
    // The result is never below 1, so the grid always keeps at least one row.
    const int v = std::max(1, sizeEdit->value());
    const int old = valueGrid->rowCount();
    setGridSize(*valueGrid, valueGrid->columnCount(), v);
    const GridFill fill(*valueGrid);
    // Only the rows past the old count are filled. Growing from 3 to 5 fills rows 3 and 4 with "4"
    // and "5" and a value of "0", while shrinking runs no iterations and drops the last rows.
    for (int r = old; r < v; ++r) {
        setCellText(*valueGrid, 0, r, RowNumberText(r + 1));
        setCellText(*valueGrid, 1, r, QStringLiteral("0"));
    }
}
