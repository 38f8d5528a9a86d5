/*
 * Builds a resizable dialog with a read-only two-column grid and a Close button. It only lays the
 * widgets out; whoever opens it fills outputGrid. Cells cannot be edited, selected or focused.
 */
#include "workbench/gui/OutputsDialog.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/StringGrid.h"
#include "platform/gui/ScreenPlacement.h"
#include "widgets/DialogParts.h"

TOutputsDialog::TOutputsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("outputsDialog"));
    setWindowTitle(QStringLiteral(" Outputs"));
    CentreOnScreen(this);
    setSizeGripEnabled(true);

    outputGrid = NewStringGrid(this, 1, 0);
    outputGrid->setFont(GridFont());
    outputGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Read only: no cell is current or selected, so none looks chosen.
    outputGrid->setSelectionMode(QAbstractItemView::NoSelection);
    outputGrid->setFocusPolicy(Qt::NoFocus);
    setGridSize(*outputGrid, 2, 1);
    // 32 and 168 pixels, which fit within the dialog's initial width of 249.
    setColumnWidths(*outputGrid, 32, 168);
    closeButton = NewOkButton(this, QStringLiteral("Close"));

    outputGrid->setObjectName(QStringLiteral("outputGrid"));
    closeButton->setObjectName(QStringLiteral("closeButton"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(outputGrid, 1);
    layout->addLayout(NewButtonRow(closeButton));
    resize(249, 315);
}
