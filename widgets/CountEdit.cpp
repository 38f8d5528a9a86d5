#include "widgets/CountEdit.h"

#include <algorithm>
#include <climits>

#include <QLineEdit>

TCountEdit::TCountEdit(QWidget* parent) : QSpinBox(parent)
{
    // The range the person may type in; the arrows and the end of editing
    // keep the count within 1 .. kMost.
    setRange(0, INT_MAX);
    setValue(1);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { typing_ = true; });
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        const bool typed = typing_;
        setCount(value());
        if (typed)
            emit typingFinished();
    });
}

void TCountEdit::setCount(int count)
{
    typing_ = false;
    setValue(std::clamp(count, 1, kMost));
}

void TCountEdit::stepBy(int steps)
{
    const long long stepped = static_cast<long long>(std::clamp(value(), 1, kMost)) + steps;
    setCount(static_cast<int>(std::clamp<long long>(stepped, 1, kMost)));
}
