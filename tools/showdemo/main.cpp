// Starts the simulator as its own main() does, accepts the start-up options and opens a package
// through the shell's open road, so the project road can be watched on a screen (or a virtual
// one) without the file dialog. Run it in the run folder.
//
// Usage: showdemo [package.emu0]   (default: demo.emu0)
#include "shell/mainwindow.h"
#include "shell/optiondialog.h"
#include "shell/startup.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QString package =
        QFileInfo(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("demo.emu0"))
            .absoluteFilePath();
    auto startup = runStartup();
    // The options dialog shows after the splash; its OK creates the main window.
    QTimer::singleShot(kStartupDialogDelayMs + 300, [package] {
        if (optionDialog) optionDialog->showMainWindow();
        QTimer::singleShot(300, [package] {
            if (mainWindow) mainWindow->openPackage(package);
        });
    });
    return app.exec();
}
