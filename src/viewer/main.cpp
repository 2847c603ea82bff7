// The remote screen viewer program. For now it is only its main window, so the simulator's
// Viewer action starts and ends a real program.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setObjectName(QStringLiteral("ZvSViewer"));
    window.setWindowTitle(QObject::tr("ZvSViewer"));
    window.resize(640, 480);
    window.show();
    return app.exec();
}
