#include <cstdio>
#include <string_view>

#include <QApplication>
#include <QSettings>
#include <QStringList>
#include <QTimer>

#include "platform/gui/Prompts.h"
#include "platform/gui/QtPrompts.h"
#include "workbench/gui/StartUp.h"
#include "workbench/gui/MainWindow.h"

namespace {

constexpr char kUsage[] =
    "Usage: corvalith [FILE...]\n"
    "A workbench for multilayer perceptrons: build a network layer by layer, train it on a\n"
    "dataset, and study it. The networks (.crv) and datasets (.nld) named open at the start.\n"
    "The same runs without a display: corvalith-cli --help. More: man corvalith.\n"
    "\n"
    "  -h, --help     this text\n"
    "  -v, --version  the program's version\n";

}  // namespace

int main(int argc, char** argv)
{
    // Answered before the toolkit starts, so that they need no display.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argument == "--version" || argument == "-v") {
            std::printf("corvalith %s\n", CORVALITH_VERSION);
            return 0;
        }
    }
    QApplication app(argc, argv);
    ConfigureApplication(app);

    QtPrompts qtPrompts;
    installPrompts(&qtPrompts);

    // The main window creates the dialogs after itself; all of them live
    // until the program ends, which is when the main window closes.
    TMainWindow form;
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Corvalith"), QStringLiteral("Corvalith"));
    form.UseSettings(&settings);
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
