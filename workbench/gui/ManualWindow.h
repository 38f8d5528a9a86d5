#pragma once

#include <QDialog>

class QTextBrowser;

// Help > Manual: the README that ships with the program, in a window of its
// own, so the manual is at hand without a browser or a network.
class TManualWindow : public QDialog {
    Q_OBJECT
public:
    explicit TManualWindow(QWidget* parent = nullptr);

    QTextBrowser* text;
};
