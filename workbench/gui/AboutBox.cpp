/*
 * Builds the about dialog: the program icon on the left, name, version and comment texts stacked
 * on the right, and a close button below. The layout fixes the dialog's size to its contents.
 */
#include "workbench/gui/AboutBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/gui/ScreenPlacement.h"
#include "widgets/DialogParts.h"
#include "widgets/ToolbarIcons.h"

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral(" About"));
    CentreOnScreen(this);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    // The 64-pixel request matches the largest pixmap ProgramIcon draws.
    icon->setPixmap(ProgramIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);

    auto* name = new QLabel(QStringLiteral("Corvalith"), this);
    name->setObjectName(QStringLiteral("ProductName"));
    QFont nameFont = name->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.6);
    nameFont.setBold(true);
    name->setFont(nameFont);
    // The version macro is joined to the literal at compile time, so it must expand to a string
    // literal.
    auto* version = new QLabel(QStringLiteral("Version " CORVALITH_VERSION), this);
    version->setObjectName(QStringLiteral("Version"));
    auto* comments = new QLabel(QStringLiteral("(Perceptrons)"), this);
    comments->setObjectName(QStringLiteral("Comments"));

    closeButton = NewOkButton(this, QStringLiteral("Close"));
    closeButton->setObjectName(QStringLiteral("closeButton"));

    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addSpacing(4);
    texts->addWidget(version);
    texts->addWidget(comments);
    texts->addStretch(1);
    auto* panel = new QHBoxLayout;
    panel->addWidget(icon);
    panel->addSpacing(12);
    panel->addLayout(texts, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 12);
    layout->addLayout(panel, 1);
    layout->addSpacing(12);
    layout->addLayout(NewButtonRow(closeButton));
    // SetFixedSize makes the dialog take the layout's size hint and not be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // A strut in a vertical layout sets a minimum width of 300 pixels.
    layout->addStrut(300);
}
