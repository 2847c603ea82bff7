// The viewer's picture path: 800 x 600 screens received from the fake panel on loopback, beside a
// plain copy of the same bytes and the conversion to a pixmap alone.
#include "support/fakepanel.h"
#include "viewer/newclient.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QTcpSocket>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// Each timed iteration asks for ten pictures, and the items and bytes processed are counted from
// this, at four bytes a pixel.
constexpr int kFramesPerRound = 10;

void BM_ViewerReceivesFrames(benchmark::State &state) {
    qputenv("PANELSIM_SOURCE_DIR", PANELSIM_BENCH_SOURCE_DIR);
    FakePanel panel;
    if (!panel.ok()) {
        state.SkipWithError("fake panel did not start");
        return;
    }
    viewer::NewClient client;
    client.setPorts(panel.imagePort, panel.probePort);
    QSignalSpy connected(&client, &viewer::NewClient::connectSuccessful);
    client.creatNewConnect(QStringLiteral("127.0.0.1"));
    // Waits up to ten seconds for connectSuccessful, since without a connection no picture can
    // arrive in the timed loop.
    if (!connected.wait(10000)) {
        state.SkipWithError("no connection");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        // The last picture of each round differs in height, so its arrival is seen cheaply.
        const int last = kHeight + 1 + (round++ % 2);
        panel.post(
            QStringLiteral("stream %1 %2 %3 %4").arg(kFramesPerRound).arg(kWidth).arg(kHeight).arg(last));
        QElapsedTimer limit;
        limit.start();
        // Spins the event loop in 5 ms slices until the label takes the last picture's height, or
        // 30 s pass.
        while (client.imageLabel()->height() != last && limit.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        panel.answer();
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerRound);
    // 800 × 600 × 4 is 1,920,000 bytes a picture, or 19,200,000 a round.
    state.SetBytesProcessed(state.iterations() * kFramesPerRound * qint64(kWidth) * kHeight * 4);
}
// Wall-clock time, since most of each round is spent waiting on the socket rather than on this
// thread's CPU.
BENCHMARK(BM_ViewerReceivesFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainCopyOfAFrame(benchmark::State &state) {
    QByteArray source(kWidth * kHeight * 4, '\x55');
    QByteArray target(source.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), source.constData(), size_t(source.size()));
        // Keeps the copy from being dropped, as its target is never read.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * source.size());
}
BENCHMARK(BM_PlainCopyOfAFrame)->Unit(benchmark::kMicrosecond);

void BM_PixmapFromFrame(benchmark::State &state) {
    QByteArray source(kWidth * kHeight * 4, '\x55');
    for (auto _ : state) {
        // The image wraps the source bytes, and copy() makes the deep copy that the pixmap is
        // built from, so both steps are timed.
        const QImage image(reinterpret_cast<const uchar *>(source.constData()), kWidth, kHeight, kWidth * 4,
                           QImage::Format_RGB32);
        QPixmap pixmap = QPixmap::fromImage(image.copy(), Qt::AutoColor);
        benchmark::DoNotOptimize(pixmap);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * source.size());
}
BENCHMARK(BM_PixmapFromFrame)->Unit(benchmark::kMicrosecond);

} // namespace
