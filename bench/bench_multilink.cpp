// The multi-station link's image mirror: a 64 KB COM1 image asked for by the client and sent by the
// server on loopback, through the link's own line handling, beside a plain socket copy of the same
// bytes with the same request-and-answer shape. The link's 200 ms and 400 ms cadence is left out:
// each round sends its status at once and the server handles the line as soon as it is there.
#include "core/multilink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kImageBytes = 64 * 1024;
constexpr int kLimitMs = 10000;

template <typename Done> bool spin(Done done) {
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > kLimitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QByteArray pattern() {
    QByteArray bytes(kImageBytes, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 31) ^ (i >> 8));
    return bytes;
}

multilink::LinkImage linkImage(QByteArray &bytes) {
    return {reinterpret_cast<uint8_t *>(bytes.data()), std::size_t(bytes.size())};
}

void BM_LinkMirrorsCom1(benchmark::State &state) {
    QByteArray served = pattern();
    QByteArray mirror(kImageBytes, '\0');
    multilink::Settings settings;
    settings.port = 0;
    MultiToOne_server server(nullptr, settings);
    if (!server.isListening()) {
        state.SkipWithError("the link server could not listen on loopback");
        return;
    }
    server.setImages(linkImage(served), {});
    settings.port = server.listenPort();
    MultiToOne_client client(nullptr, settings);
    client.setImages(linkImage(mirror), {});
    QTcpSocket *serverSide = nullptr;
    if (!spin([&] {
            const auto sockets = server.findChildren<QTcpSocket *>();
            serverSide = sockets.isEmpty() ? nullptr : sockets.first();
            return serverSide && server.clientCount() == 1 &&
                   client.socket()->state() == QAbstractSocket::ConnectedState;
        })) {
        state.SkipWithError("the client did not connect");
        return;
    }
    // The client's own 400 ms status would interleave with the measured rounds.
    client.unconnect();
    for (auto _ : state) {
        // Without COM2 every other status asks for nothing: send until one asks for COM1.
        while (!client.receiving())
            client.sendStatus();
        const bool arrived = spin([&] {
            server.managerClientData(serverSide, 0);
            return !client.receiving();
        });
        if (!arrived) {
            state.SkipWithError("the image did not arrive");
            return;
        }
    }
    if (mirror != served) state.SkipWithError("the mirror differs from the served image");
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}
BENCHMARK(BM_LinkMirrorsCom1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlainSocketCopy(benchmark::State &state) {
    const QByteArray served = pattern();
    QByteArray mirror;
    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost, 0)) {
        state.SkipWithError("could not listen on loopback");
        return;
    }
    QTcpSocket asker;
    asker.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    std::unique_ptr<QTcpSocket> sender;
    if (!spin([&] {
            if (!sender && listener.hasPendingConnections()) sender.reset(listener.nextPendingConnection());
            return sender && asker.state() == QAbstractSocket::ConnectedState;
        })) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        mirror.clear();
        asker.write("R\n");
        const bool arrived = spin([&] {
            if (sender->canReadLine()) {
                sender->readLine();
                sender->write(served);
            }
            mirror += asker.readAll();
            return mirror.size() >= kImageBytes;
        });
        if (!arrived) {
            state.SkipWithError("the bytes did not arrive");
            return;
        }
    }
    if (mirror != served) state.SkipWithError("the copy differs from the source");
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}
BENCHMARK(BM_PlainSocketCopy)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
