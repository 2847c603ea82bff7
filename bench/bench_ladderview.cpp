// The ladder view: painting a full 14 x 15 grid (contacts, lines, coils with their texts,
// boxes, step numbers and the monitor overlay) beside painting an empty grid; and one monitor
// refresh of 196 shown cells with the per-cell reads of families 0 to 3 against a PLC on a
// cable paced at 9600 baud, beside the wire time of the same frames and replies alone.
// "ratio" is measured over wire time.
#include "ladder/ladderlink.h"
#include "ladder/laddermonitor.h"
#include "support/fxprogrampeer.h"
#include "support/pacedcable.h"
#include "sysmenu/menulinks.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr int kBaud = 9600;
// 7 data bits, even parity, one stop bit and the start bit.
constexpr int kBitsPerChar = 10;

void useWideScreen() {
    menuLinks().screenSize = [] { return QSize(800, 600); };
}

// Every shown row a rung: contacts and lines, a box with two operands, a coil with a set value.
void fillGrid(LadderMonitor &view, bool monitored) {
    const int nc = view.screenColumns;
    for (int r = 0; r < view.screenRows; ++r) {
        const auto put = [&](int c, int kind, const QString &mnemonic, const QString &operand) {
            view.cellKind[r][c] = kind;
            view.cellMnemonic[r][c] = mnemonic;
            view.cellOperand[r][c] = operand;
            view.cellLine[r][c] = r;
        };
        for (int c = 1; c < nc - 4; ++c)
            put(c, c % 2 ? NoContact : NcContact, QStringLiteral("AND"),
                QStringLiteral("M%1").arg(r * 16 + c));
        put(nc - 4, BoxStart, QStringLiteral("MOV"), {});
        put(nc - 3, -1, {}, QStringLiteral("D%1").arg(r));
        put(nc - 2, -1, {}, QStringLiteral("D%1").arg(100 + r));
        put(nc - 1, Coil, QStringLiteral("OUT"), QStringLiteral("T%1  K100").arg(r));
        view.cellDown[r][1] = r % 3 == 0;
        view.rowStep[std::size_t(r)] = 10 * r;
        for (int c = 0; c < nc; ++c) {
            view.cellValue[std::size_t(r)][std::size_t(c)] = (r + c) % 2;
            view.cellShowsNumber[std::size_t(r)][std::size_t(c)] = c >= nc - 3;
        }
    }
    view.rowCount = view.screenRows;
    view.monitoring = monitored;
}

void paint(benchmark::State &state, bool full) {
    useWideScreen();
    LadderMonitor view;
    view.resize(800, 600);
    if (full) fillGrid(view, true);
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    plcFamily = ladder::FX3U;
    for (auto _ : state) {
        view.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    view.monitoring = false;
    view.readPending = false;
    menuLinks() = {};
}

void BM_PaintFullGrid(benchmark::State &state) {
    paint(state, true);
}
BENCHMARK(BM_PaintFullGrid)->Unit(benchmark::kMicrosecond);

void BM_PaintEmptyGrid(benchmark::State &state) {
    paint(state, false);
}
BENCHMARK(BM_PaintEmptyGrid)->Unit(benchmark::kMicrosecond);

// The characters of the requests and of their replies (STX, two digits per byte, ETX, sum).
double wireSeconds(const LadderMonitor &view) {
    long chars = 0;
    for (const QByteArray &frame : view.deviceFrames) {
        if (frame.isEmpty()) continue;
        const int bytes = QByteArray(1, frame.at(frame.size() - 4)).toInt(nullptr, 16);
        chars += frame.size() + 4 + 2 * bytes;
    }
    return double(chars) * kBitsPerChar / kBaud;
}

// One refresh of 196 shown cells: bit devices, words and timer values, one request each.
void BM_MonitorRefresh(benchmark::State &state) {
    const auto family = FxProgramPeer::Family(state.range(0));
    useWideScreen();
    PacedCable cable(kBaud, kBitsPerChar);
    FxProgramPeer peer(cable.peerFd(), family);
    ladderPort.path = cable.panelPath();
    plcFamily = std::uint8_t(family);
    LadderMonitor view;
    const int nc = view.screenColumns;
    for (int r = 0; r < view.screenRows; ++r) {
        for (int c = 1; c < nc; ++c) {
            const int n = r * 16 + c;
            const QString device = c % 3 == 0   ? QStringLiteral("D%1").arg(n)
                                   : c % 3 == 1 ? QStringLiteral("M%1").arg(n)
                                                : QStringLiteral("X%1").arg(n % 8);
            view.cellKind[r][c] = NoContact;
            view.cellMnemonic[r][c] = QStringLiteral("AND");
            view.cellOperand[r][c] = device;
            view.cellLine[r][c] = r;
        }
        view.rowStep[std::size_t(r)] = r;
    }
    view.rowCount = view.screenRows;
    view.buildMonitorTable();
    if (ladder::shortForm(family))
        view.buildDeviceRequestsShort();
    else
        view.buildDeviceRequests();
    int requests = 0;
    for (const QByteArray &frame : view.deviceFrames)
        requests += frame.isEmpty() ? 0 : 1;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        view.readLadderDevices();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (plcFamily != std::uint8_t(family)) state.SkipWithError("the monitor read failed");
    }
    const double wire = wireSeconds(view);
    state.counters["cells"] = requests;
    state.counters["wire_s"] = wire;
    state.counters["ratio"] = seconds / wire;
    menuLinks() = {};
}
BENCHMARK(BM_MonitorRefresh)
    ->ArgName("family")
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
