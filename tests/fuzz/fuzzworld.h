#pragma once
// What the harnesses that run a reader inside the program share: a Qt application made once, a
// private run folder as the current folder with a fresh project state, message boxes and beeps
// recorded, the world's lifetime, the input's fixed header, files written whole and a page
// painted as the panel would.
#include "core/globals.h"
#include "support/projectreset.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

template <typename App> class FuzzWorld {
public:
    explicit FuzzWorld(const char *name) {
        if constexpr (std::is_base_of_v<QGuiApplication, App>)
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char *argv[] = {const_cast<char *>(name), nullptr};
        app = std::make_unique<App>(argc, argv);
        QDir::setCurrent(dir.path());
        resetProjectState(QCoreApplication::applicationPid());
        QDir().mkpath(projectFolder);
    }
    QTemporaryDir dir;
    std::unique_ptr<App> app;
    Recorder recorder;
};

// The harness's world, made by the first input. libFuzzer ends with exit(), after which Qt tears
// an application down badly, so there it is never destroyed; the replay program ends it through
// panelsimReplayDone() while main() still runs, so the font database goes down in order.
template <typename World> World *&worldSlot() {
    static World *world = nullptr;
    return world;
}
template <typename World> World &theWorld() {
    World *&world = worldSlot<World>();
    if (!world) world = new World;
    return *world;
}
template <typename World> void endWorld() {
    delete worldSlot<World>();
    worldSlot<World>() = nullptr;
}

// The input's fixed header; false when the input is shorter than it.
template <typename Header> bool takeHeader(const uint8_t *data, size_t size, Header &header) {
    if (size < sizeof header) return false;
    std::memcpy(&header, data, sizeof header);
    return true;
}

// Writes the bytes as the whole file, making its folder; a harness that cannot is broken.
inline void writeWhole(const QString &path, const char *bytes, qint64 size) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes, size) != size)
        std::abort();
}
inline void writeWhole(const QString &path, const QByteArray &bytes) {
    writeWhole(path, bytes.constData(), bytes.size());
}

inline void paintPage(QWidget &page) {
    QImage image(page.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    page.render(&painter);
}
