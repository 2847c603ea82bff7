// Any bytes as the mouse messages a screen server's client sends, ten bytes each: read, brought
// onto the picture, placed on the title bar or not, and replayed on a main window of the input's
// size (a modal dialog open when the input says), as the server takes each whole message.
#include "core/screengeometry.h"
#include "fuzzworld.h"
#include "screenserverinput.h"
#include "shell/screenserver.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cstdio>

namespace {

// A main window whose client area holds a button and a panel with a check box, and a modal dialog
// of its own. The server reports every replayed press on the standard output; thousands of runs
// a second would only fill the log with it.
struct ServerWorld : FuzzWorld<QApplication> {
    ServerWorld() : FuzzWorld("fuzz_screenserver") {
        if (!std::freopen("/dev/null", "w", stdout)) std::abort();
        app->setQuitOnLastWindowClosed(false);
        auto *central = new QWidget;
        window.setCentralWidget(central);
        (new QPushButton(QStringLiteral("go"), central))->setGeometry(20, 20, 80, 30);
        auto *panel = new QWidget(central);
        panel->setGeometry(20, 60, 160, 60);
        (new QCheckBox(QStringLiteral("on"), panel))->setGeometry(10, 10, 100, 30);
        mainCentralWidget = central;
        dialog.setModal(true);
    }
    ~ServerWorld() { mainCentralWidget = nullptr; }
    QMainWindow window;
    QDialog dialog{&window};
};

// Where a dragged window may land: inside the screen's free area on each axis where it fits,
// else at the area's start.
bool onScreen(const QWidget &window) {
    const QRect area = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    const bool xFits = frame.width() <= area.width()
                           ? frame.left() >= area.left() && frame.right() <= area.right()
                           : frame.left() == area.left();
    const bool yFits = frame.height() <= area.height()
                           ? frame.top() >= area.top() && frame.bottom() <= area.bottom()
                           : frame.top() == area.top();
    return xFits && yFits;
}

void replayOne(ServerWorld &world, Server &server, QByteArrayView bytes) {
    const std::optional<screenserver::MouseMessage> message = screenserver::parseMouseMessage(bytes);
    if (message.has_value() != (bytes.size() >= screenserver::kMouseMessageSize)) std::abort();
    if (message) {
        const QSize picture = world.window.frameGeometry().size();
        const QPoint point = screenserver::clampToPicture(message->x, message->y, picture);
        if (point.x() < 0 || point.y() < 0 || point.x() > std::max(picture.width() - 1, 0) ||
            point.y() > std::max(picture.height() - 1, 0))
            std::abort();
        const bool onBar = screenserver::titleBarSpot(QPoint(message->x, message->y), world.window.width()) !=
                           screenserver::TitleBarSpot::None;
        if (onBar != (message->y < 0)) std::abort();
    }
    const QPoint before = world.window.pos();
    server.replayMessage(bytes);
    if (world.window.pos() != before && !onScreen(world.window)) std::abort();
}

} // namespace

extern "C" void panelsimReplayDone() {
    endWorld<ServerWorld>();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ServerWorld &world = theWorld<ServerWorld>();
    fuzzscreenserver::Header header;
    if (!takeHeader(data, size, header)) return 0;
    world.window.resize(header.width % (fuzzscreenserver::kMostSide + 1),
                        header.height % (fuzzscreenserver::kMostSide + 1));
    world.window.move(40, 50);
    world.window.show(); // the close strip may have closed it
    world.dialog.setVisible(header.options & fuzzscreenserver::kModalDialog);
    {
        // Switched off: it serves no socket, only the messages handed to it.
        Server server(screenserver::Settings{});
        if (server.isServing()) std::abort();
        const QByteArrayView bytes(data + sizeof header, qsizetype(size - sizeof header));
        for (const QByteArrayView message : arrivals(bytes, screenserver::kMouseMessageSize))
            replayOne(world, server, message);
    }
    world.dialog.hide();
    // The window system's answers to the moves, shows and hides wait in a queue of their own,
    // which only the event loop empties.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    world.recorder.clear();
    return 0;
}
