#pragma once

#include <QSpinBox>

// A count edited with arrows or typed digits, kept within 1 .. 1000. A larger
// number typed in is taken as it is typed (the owner reads every text) and
// brought back to 1000 when editing ends. While digits are being typed the
// text passes through counts the person does not mean (typing 45 shows 4
// first), so an owner that would lose data on a smaller count waits for the
// end of editing: Typing() says whether that is still to come.
class TCountEdit : public QSpinBox {
    Q_OBJECT
public:
    static constexpr int kMost = 1000;

    explicit TCountEdit(QWidget* parent);

    // Shows the count limited to 1 .. kMost.
    void setCount(int count);
    void stepBy(int steps) override;

    bool Typing() const { return typing_; }

signals:
    // Editing that was typed has ended, with the count as it now stands.
    void typingFinished();

private:
    bool typing_ = false;
};
