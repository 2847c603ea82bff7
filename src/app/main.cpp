/*
 * Runs start-up, keeps its result alive, then enters the event loop.
 */
#include "shell/startup.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    auto startup = runStartup();
    return app.exec();
}
