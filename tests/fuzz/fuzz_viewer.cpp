// Any bytes as a remote panel's picture stream, arriving in chunks of the input's size: read by
// the viewer program's connection or by the system menu's remote screen page, each on its own
// connected socket, then painted as shown.
#include "fuzzworld.h"
#include "socketfeed.h"
#include "sysmenu/viewerclient.h"
#include "viewer/newclient.h"
#include "viewerinput.h"

#include <QApplication>
#include <QPushButton>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace {

struct ViewerWorld : FuzzWorld<QApplication> {
    ViewerWorld() : FuzzWorld("fuzz_viewer") {}
    LoopbackListener listener;
    SocketFeed feed;
};

// A socket given one end of a local pair never passes through connecting, so the harness reports
// the connection as the socket does when one is made, and the reader sets itself up for pictures.
// The probe of the panel's second port that it then starts is not under test.
void reportConnected(QAbstractSocket &socket, QTimer &probe) {
    emit socket.connected();
    probe.stop();
}

// Until the reader ends the connection.
void feedStream(ViewerWorld &world, const fuzzviewer::Header &header, QByteArrayView bytes,
                QAbstractSocket &socket) {
    for (const QByteArrayView piece : arrivals(bytes, header.chunk)) {
        if (socket.state() != QAbstractSocket::ConnectedState) return;
        world.feed.send(piece, socket);
    }
}

void viewerProgram(ViewerWorld &world, const fuzzviewer::Header &header, QByteArrayView bytes) {
    viewer::NewClient client;
    client.resize(320, 240);
    world.feed.attach(*client.imageSocket());
    reportConnected(*client.imageSocket(), *client.checkTimer());
    feedStream(world, header, bytes, *client.imageSocket());
    // It never waits for more than the largest picture.
    if (client.pendingByteCount() > viewer::kMaxPictureBytes) std::abort();
    paintPage(client);
}

void menuPage(ViewerWorld &world, const fuzzviewer::Header &header, QByteArrayView bytes) {
    ViewerClient page;
    page.resize(320, 240);
    // Connect makes the page's sockets; the image socket's first connection goes to the harness's
    // own listener and is dropped for the feed's.
    page.setPorts(world.listener.port(), world.listener.port());
    page.button(ViewerClient::Connect)->click();
    world.feed.attach(*page.imageSocket());
    world.listener.drain();
    reportConnected(*page.imageSocket(), *page.checkTimer());
    feedStream(world, header, bytes, *page.imageSocket());
    if (page.pendingByteCount() > viewerclient::kMaxPictureBytes) std::abort();
    paintPage(page);
}

} // namespace

extern "C" void panelsimReplayDone() {
    endWorld<ViewerWorld>();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ViewerWorld &world = theWorld<ViewerWorld>();
    fuzzviewer::Header header;
    if (!takeHeader(data, size, header)) return 0;
    const QByteArrayView bytes(data + sizeof header, qsizetype(size - sizeof header));
    if (header.target % fuzzviewer::kTargetCount == fuzzviewer::Viewer)
        viewerProgram(world, header, bytes);
    else
        menuPage(world, header, bytes);
    world.feed.closePeer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    world.recorder.clear();
    return 0;
}
