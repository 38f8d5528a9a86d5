#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QToolButton;
class QWidget;

// Help > Manual: the README that ships with the program, with its pictures,
// in a window of its own, so the manual is at hand without a browser or a
// network. Ctrl+F opens a find bar under the text.
class TManualWindow : public QDialog {
    Q_OBJECT
public:
    explicit TManualWindow(QWidget* parent = nullptr);

    QTextBrowser* text;
    QWidget* findBar;           // hidden until Ctrl+F
    QLineEdit* findEdit;        // Return finds the next match, Shift+Return the one before
    QToolButton* previousButton;
    QToolButton* nextButton;
    QLabel* findStatusLabel;    // "Not found" when nothing matches

    // Finds the text of findEdit after the selection, or before it, and
    // goes round the end of the manual; false when it is nowhere.
    bool FindNext(bool backwards = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createFindBar();
    void openFindBar();
};
