/*
 * Keeps the program-wide Prompts and the folder that file dialogs open in. prompts() answers with
 * the installed object, or with a QtPrompts that is built on first use and kept for the rest of
 * the run. LastFolder pins the start folder on first use when no file has been remembered yet.
 */
#include "platform/gui/Prompts.h"

#include <exception>

#include <QDir>
#include <QFileInfo>

#include "engine/Errors.h"
#include "platform/gui/QtPrompts.h"

namespace {

Prompts* installed = nullptr;
QString lastFolder;

Prompts& defaultPrompts()
{
    static QtPrompts qtPrompts;
    return qtPrompts;
}

}  // namespace

Prompts& prompts()
{
    return installed ? *installed : defaultPrompts();
}

Prompts* installPrompts(Prompts* p)
{
    Prompts* previous = installed;
    installed = p;
    return previous;
}

QString LastFolder()
{
    if (lastFolder.isEmpty())
        NoteStartFolder();
    return lastFolder;
}

void RememberFolder(const QString& fileName)
{
    if (!fileName.isEmpty())
        lastFolder = QFileInfo(fileName).absolutePath();
}

void NoteStartFolder()
{
    if (lastFolder.isEmpty())
        lastFolder = QDir::currentPath();
}

void ReportCurrentException()
{
    prompts().error(QString::fromStdString(ErrorText(std::current_exception())));
}
