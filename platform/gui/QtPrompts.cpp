/*
 * Shows each prompt as a real Qt box run modally with exec, so every call blocks until the person
 * answers. Each box is owned by a visible stay-on-top window when one is showing, and otherwise by
 * the active window. While such a window shows, the box also gets the stay-on-top flag itself, so
 * that it is not hidden behind that window. Cancel, closing a box and an empty selection come back
 * as false, Choice::Cancel or an empty text.
 */
#include "platform/gui/QtPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// A window that stays on top (the training progress window) would cover a
// box owned by any other window: the box then belongs to it.
QWidget* stayingOnTop()
{
    // Takes the first visible, unminimized top-level window that carries the stay-on-top flag.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized() && (w->windowFlags() & Qt::WindowStaysOnTopHint))
            return w;
    return nullptr;
}

QWidget* ownerWindow()
{
    if (QWidget* top = stayingOnTop())
        return top;
    // This can be null when no window of the program is active; the box is then a top-level window
    // of its own.
    return QApplication::activeWindow();
}

// Above every other window of the program, with the keyboard focus.
void bringForward(QWidget& box)
{
    if (stayingOnTop())
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void showMessage(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, ownerWindow());
    bringForward(box);
    box.exec();
}

}  // namespace

void QtPrompts::error(const QString& text)
{
    showMessage(QMessageBox::Critical, QStringLiteral("Error"), text);
}

void QtPrompts::warning(const QString& text)
{
    showMessage(QMessageBox::Warning, QStringLiteral("Warning"), text);
}

void QtPrompts::information(const QString& text)
{
    showMessage(QMessageBox::Information, QStringLiteral("Information"), text);
}

bool QtPrompts::confirm(const QString& text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text,
                    QMessageBox::Yes | QMessageBox::No, ownerWindow());
    bringForward(box);
    // Enter answers Yes.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

Prompts::Choice QtPrompts::yesNoCancel(const QString& text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, ownerWindow());
    bringForward(box);
    box.setDefaultButton(QMessageBox::Yes);
    // Escape and closing the window both give Cancel, and the default branch maps any other result
    // to Cancel as well.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes: return Choice::Yes;
    case QMessageBox::No: return Choice::No;
    default: return Choice::Cancel;
    }
}

bool QtPrompts::inputQuery(const QString& caption, const QString& prompt, QString& text)
{
    QInputDialog dialog(ownerWindow());
    bringForward(dialog);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(text);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = dialog.textValue();
    return true;
}

QString QtPrompts::openFileName(const QString& filter, const QString& folder)
{
    QFileDialog dialog(ownerWindow(), QStringLiteral("Open"));
    bringForward(dialog);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile lets the open dialog accept a name that does not exist yet; reading the file is left
    // to the caller.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtPrompts::saveFileName(const QString& fileName, const QString& filter, const QString& defaultExt,
                                bool confirmOverwrite)
{
    QFileDialog dialog(ownerWindow(), QStringLiteral("Save As"));
    bringForward(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt asks before overwriting unless this option is on, so the option is set to the opposite of
    // confirmOverwrite.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(defaultExt);
    // A folder opens the dialog inside it with no name filled in; anything else is preselected as
    // the file name.
    if (QFileInfo(fileName).isDir())
        dialog.setDirectory(fileName);
    else
        dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool QtPrompts::runModal(QDialog& dialog)
{
    // Unlike the boxes above, the dialog keeps its own parent and window flags.
    return dialog.exec() == QDialog::Accepted;
}
