/*
 * Factory functions for the controls of the network dialogs. Each new widget is parented to the
 * widget or dialog passed in, except the button row, a layout the caller must place itself. The
 * other helpers colour a field as enabled or disabled, choose the grid font and format row
 * numbers.
 */
#include "widgets/DialogParts.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "engine/Network.h"


QSpinBox* NewArrowSpinEdit(QWidget* parent, int minimum, int maximum)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    spin->setValue(minimum);
    // A read-only text part leaves the arrows stepping within minimum .. maximum. If no line edit
    // is found, the spin edit can still be typed into.
    if (auto* text = spin->findChild<QLineEdit*>())
        text->setReadOnly(true);
    spin->setMinimumWidth(72);
    return spin;
}

QComboBox* NewActivationCombo(QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    // Items go in the order of ActivationNames, so each index is that name's position. The
    // explicit length is needed because a string_view need not end in a null.
    for (std::string_view name : ActivationNames)
        combo->addItem(QString::fromLatin1(name.data(), qsizetype(name.size())));
    combo->setCurrentIndex(0);
    return combo;
}

QLabel* NewCaption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

QBoxLayout* NewButtonRow(QPushButton* first, QPushButton* second)
{
    auto* row = new QHBoxLayout;
    // The leading stretch pushes the buttons to the right.
    row->addStretch(1);
    row->addWidget(first);
    if (second)
        row->addWidget(second);
    return row;
}

QPushButton* NewOkButton(QDialog* dialog, const QString& text)
{
    auto* button = new QPushButton(text, dialog);
    button->setDefault(true);
    button->setAutoDefault(true);
    button->setMinimumWidth(80);
    QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
    return button;
}

QPushButton* NewCancelButton(QDialog* dialog)
{
    // Esc reaches QDialog::reject by itself.
    auto* button = new QPushButton(QStringLiteral("Cancel"), dialog);
    // Not auto-default, so focus on Cancel does not take Enter away from the default OK button.
    button->setAutoDefault(false);
    button->setMinimumWidth(80);
    QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::reject);
    return button;
}

void SetFieldEnabled(QLineEdit& field, bool enabled)
{
    field.setEnabled(enabled);
    // Starting from the application's palette for the field undoes an earlier disabled colouring
    // when the field is enabled again.
    QPalette palette = QApplication::palette(&field);
    if (!enabled) {
        const QColor dialogColour = field.window()->palette().color(QPalette::Window);
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::Base, dialogColour);
    }
    field.setPalette(palette);
}

QFont GridFont()
{
    QFont font(QStringLiteral("Liberation Mono"));
    // Where the named font is missing, the hint asks for another fixed-pitch one.
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(10);
    return font;
}

// For example, 7 gives " 7".
QString RowNumberText(int number) { return QStringLiteral(" %1").arg(number); }
