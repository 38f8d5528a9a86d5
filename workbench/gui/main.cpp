#include <QApplication>
#include <QStringList>
#include <QTimer>

#include "platform/gui/Prompts.h"
#include "platform/gui/QtPrompts.h"
#include "workbench/gui/StartUp.h"
#include "workbench/gui/MainWindow.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ConfigureApplication(app);

    QtPrompts qtPrompts;
    installPrompts(&qtPrompts);

    // The main window creates the dialogs after itself; all of them live
    // until the program ends, which is when the main window closes.
    TMainWindow form;
    form.show();
    // Files named on the command line (a double-click in a file manager)
    // open once the window is up, so their messages have a window to sit on.
    const QStringList files = QApplication::arguments().mid(1);
    if (!files.isEmpty())
        QTimer::singleShot(0, &form, [&form, files] { form.OpenFiles(files); });
    int result = app.exec();
    installPrompts(nullptr);
    return result;
}
