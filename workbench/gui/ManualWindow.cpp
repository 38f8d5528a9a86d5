#include "workbench/gui/ManualWindow.h"

#include <QFile>
#include <QTextBrowser>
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
    // The manual is built into the program: it always matches this version.
    QFile manual(QStringLiteral(":/manual/README.md"));
    if (manual.open(QIODevice::ReadOnly))
        text->setMarkdown(QString::fromUtf8(manual.readAll()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    resize(760, 600);
}
