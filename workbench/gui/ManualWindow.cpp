#include "workbench/gui/ManualWindow.h"

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

// The resource lives in a static library, whose initialiser the linker drops
// unless something calls it; the macro declares it, so it stays outside any
// namespace.
static void loadManualResource()
{
    Q_INIT_RESOURCE(Manual);
}

TManualWindow::TManualWindow(QWidget* parent) : QDialog(parent)
{
    loadManualResource();
    setObjectName(QStringLiteral("manualWindow"));
    setWindowTitle(QStringLiteral("Corvalith manual"));
    text = new QTextBrowser(this);
    text->setObjectName(QStringLiteral("text"));
    text->setOpenExternalLinks(true);
    // The README names its pictures and the developers' notes relative to
    // itself, and they are built in beside it.
    text->setSearchPaths({QStringLiteral(":/manual")});
    // The manual is built into the program: it always matches this version.
    QFile manual(QStringLiteral(":/manual/README.md"));
    if (manual.open(QIODevice::ReadOnly))
        text->setMarkdown(QString::fromUtf8(manual.readAll()));
    createFindBar();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(text, 1);
    layout->addWidget(findBar);
    // Wide enough for the widest picture, the main window's, and the indent of a list.
    resize(980, 700);
}

void TManualWindow::createFindBar()
{
    findBar = new QWidget(this);
    findBar->setObjectName(QStringLiteral("findBar"));
    auto* label = new QLabel(QStringLiteral("&Find:"), findBar);
    findEdit = new QLineEdit(findBar);
    findEdit->setObjectName(QStringLiteral("findEdit"));
    findEdit->setClearButtonEnabled(true);
    label->setBuddy(findEdit);
    previousButton = new QToolButton(findBar);
    previousButton->setObjectName(QStringLiteral("previousButton"));
    previousButton->setText(QStringLiteral("Previous"));
    previousButton->setToolTip(QStringLiteral("The match before this one (Shift+Return)"));
    nextButton = new QToolButton(findBar);
    nextButton->setObjectName(QStringLiteral("nextButton"));
    nextButton->setText(QStringLiteral("Next"));
    nextButton->setToolTip(QStringLiteral("The next match (Return)"));
    findStatusLabel = new QLabel(findBar);
    findStatusLabel->setObjectName(QStringLiteral("findStatusLabel"));
    auto* row = new QHBoxLayout(findBar);
    row->setContentsMargins(6, 4, 6, 4);
    row->addWidget(label);
    row->addWidget(findEdit, 1);
    row->addWidget(previousButton);
    row->addWidget(nextButton);
    row->addWidget(findStatusLabel);
    findBar->hide();

    auto* findAction = new QAction(QStringLiteral("Find"), this);
    findAction->setObjectName(QStringLiteral("findAction"));
    findAction->setShortcut(QKeySequence::Find);
    findAction->setShortcutContext(Qt::WindowShortcut);
    addAction(findAction);
    connect(findAction, &QAction::triggered, this, &TManualWindow::openFindBar);
    findEdit->installEventFilter(this);
    // Typing finds from where the last match began, so the match grows in place.
    connect(findEdit, &QLineEdit::textEdited, this, [this] {
        QTextCursor cursor = text->textCursor();
        cursor.setPosition(cursor.selectionStart());
        text->setTextCursor(cursor);
        FindNext();
    });
    connect(nextButton, &QToolButton::clicked, this, [this] { FindNext(); });
    connect(previousButton, &QToolButton::clicked, this, [this] { FindNext(true); });
}

void TManualWindow::openFindBar()
{
    findBar->show();
    findEdit->setFocus();
    findEdit->selectAll();
}

bool TManualWindow::FindNext(bool backwards)
{
    const QString wanted = findEdit->text();
    findStatusLabel->clear();
    if (wanted.isEmpty())
        return false;
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (text->find(wanted, flags))
        return true;
    // Round the end: from the other end of the manual, the selection kept if
    // the text is nowhere.
    const QTextCursor before = text->textCursor();
    QTextCursor from(text->document());
    from.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
    text->setTextCursor(from);
    if (text->find(wanted, flags))
        return true;
    text->setTextCursor(before);
    findStatusLabel->setText(QStringLiteral("Not found"));
    return false;
}

// Return in the find box finds the next match, Shift+Return the one before;
// neither reaches the dialog, whose default would close it.
bool TManualWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == findEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            FindNext(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TManualWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the find bar first, and the window only when it is closed.
    if (event->key() == Qt::Key_Escape && findBar->isVisible()) {
        findBar->hide();
        text->setFocus();
        return;
    }
    QDialog::keyPressEvent(event);
}
