// The remote screen viewer program: one window with a sub-window per remote panel.
#include "viewer/viewerwindow.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    viewer::MainWindow window;
    window.show();
    return app.exec();
}
