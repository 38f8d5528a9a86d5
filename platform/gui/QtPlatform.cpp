/*
 * Thin wrappers over QApplication's beep and the clipboard; the clipboard text is empty when the
 * clipboard holds no data or no text.
 */
#include "platform/gui/QtPlatform.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace platform {

void Beep()
{
    QApplication::beep();
}

QString ClipboardText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return {};
    return data->text();
}

}  // namespace platform
