// Any bytes as a page file, through the whole screen loader: the header, the record walk, the
// part factory building every part it can, and the page painted with all its parts.
#include "core/globals.h"
#include "screen/screenloader.h"
#include "support/projectreset.h"
#include "support/silentpage.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

namespace {

// The program around the loader, made once: a headless application, a private project folder
// as the current folder, the screen buffer, and message boxes recorded instead of shown.
struct ScreenWorld {
    ScreenWorld() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_screen";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        QDir::setCurrent(dir.path());
        resetProjectState(QCoreApplication::applicationPid());
        QDir().mkpath(projectFolder);
        screenLoader.allocateScreenBuffer(1 << 20);
        pagePath = ScreenLoader::projectFilePath("/image1.pag");
    }
    QTemporaryDir dir;
    std::unique_ptr<QApplication> app;
    Recorder recorder;
    QString pagePath;
};

ScreenWorld *worldMade = nullptr;

} // namespace

// The replay program ends the world before main() returns, so the application's font database
// is torn down in order (fontconfig keeps its own data behind offsets the leak check cannot follow).
extern "C" void panelsimReplayDone() {
    delete worldMade;
    worldMade = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Never destroyed under libFuzzer: Qt tears its application down badly after libFuzzer
    // calls exit(), and the harness needs it until the end anyway.
    if (!worldMade) worldMade = new ScreenWorld;
    ScreenWorld &world = *worldMade;
    QFile file(world.pagePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    {
        SilentPage page;
        page.resize(800, 600);
        screenLoader.loadScreen(&page, 1, "user");
        // The panel shows a page through a screen of the panel's size, whatever size the file
        // gives the page: that much is painted.
        QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        page.render(&painter, QPoint(), QRegion(0, 0, 800, 600));
    }
    // Parts that asked for their deletion or posted themselves events go now, run by run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    world.recorder.clear();
    return 0;
}
