/*
 * Keeps a read-only line edit's whole text visible by shrinking its font from the size it was
 * built with, refitting whenever the text changes or the field is resized.
 */
#include "training/gui/NumberField.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

constexpr qreal kSmallestPoints = 5;

}  // namespace

TNumberField::TNumberField(QWidget* parent) : QLineEdit(parent), base_(font())
{
    setReadOnly(true);
    connect(this, &QLineEdit::textChanged, this, [this] {
        setToolTip(text().trimmed());
        setCursorPosition(0);
        fitText();
    });
}

void TNumberField::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    fitText();
}

void TNumberField::fitText()
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect room = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    // A little slack for the cursor and the text margins.
    const int width = room.width() - 4;
    QFont fitted = base_;
    qreal points = base_.pointSizeF();
    // Each fit starts again from the base size, so a shorter text or a wider field grows the font
    // back; half-point steps stop at 5 points even if the text still overflows.
    while (points > kSmallestPoints && QFontMetrics(fitted).horizontalAdvance(text()) > width) {
        points -= 0.5;
        fitted.setPointSizeF(points);
    }
    if (fitted != font())
        setFont(fitted);
    setCursorPosition(0);
}
