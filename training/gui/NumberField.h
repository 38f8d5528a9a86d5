#pragma once

#include <QLineEdit>

// A read-only field for one number that always shows the whole of it: when
// the text is wider than the field, the font shrinks until it fits, down to
// a size still legible; the full text is also the field's tooltip.
class TNumberField : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumberField(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitText();

    QFont base_;
};
