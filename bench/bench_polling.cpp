// Poll round trips through the PLC link and the real FX driver to a small FX PLC on a cable
// paced at the line's speed (each character delivered one character time after the one before
// it), beside the wire bound: the round trips a second the frames' characters alone allow.
// "ratio" is achieved round trips over that bound.
#include "core/globals.h"
#include "core/librarydriver.h"
#include "core/memoryimages.h"
#include "core/plcaccess.h"
#include "core/plclink.h"
#include "core/segments.h"
#include "support/fxpeer.h"
#include "support/pacedcable.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <unistd.h>

namespace {

// Characters of one exchange: request STX, command, 4 address and 2 count digits, ETX, 2 sum
// digits; reply STX, 4 digits per word, ETX, 2 sum digits.
int frameChars(int words) {
    return (1 + 1 + 4 + 2 + 1 + 2) + (1 + 4 * words + 1 + 2);
}

// 7 data bits, even parity, one stop bit: 10 bits a character.
double wireMicroseconds(int words, int baud) {
    return frameChars(words) * 10.0 * 1e6 / baud;
}

void BM_PollRoundTrip(benchmark::State &state) {
    const int words = static_cast<int>(state.range(0));
    const int baud = static_cast<int>(state.range(1));
    setInstanceIdentity(::getpid());
    createSharedSegments();
    createSegment(SegmentId::ErrMsg);
    uint8_t *info = segmentData(SegmentId::ProjectInfo);
    std::memset(info, 0, 359);
    std::memcpy(info + 16, "MelFX", 5);
    std::memcpy(info + 48, "FX2", 3);
    std::memcpy(info + 80, "NONE", 4);
    std::memcpy(info + 144, "NONE", 4);
    std::memcpy(info + 208, "NONE", 4);
    storeField<uint16_t>(info, 294, 1);
    plcAccess.createImages({0, 1024, 0, 0, 0}, {0, 1, 0, 0, 0});

    const char *runDir = std::getenv("PANELSIM_RUN_DIR");
    LibraryDriver driver(QStringLiteral("MelFX"), QString::fromLocal8Bit(runDir ? runDir : "build/run"));
    if (!driver.ok()) {
        state.SkipWithError("MelFX library not found (set PANELSIM_RUN_DIR)");
        return;
    }
    plcAccess.setDriver(ConnCom1, &driver);

    PacedCable cable(baud);
    FxPeer peer(cable.peerFd());
    for (int i = 0; i < words; ++i)
        peer.setWord(static_cast<uint16_t>(0x10C8 + 2 * i), static_cast<uint16_t>(i));
    pcPortNames = {cable.panelPath(), QString(), QString()};
    double seconds = 0;
    comPortRecords = {};
    {
        PlcLink link;
        // Settings as the parameter file would give them; no file is read here.
        link.openPorts();
        link.port(ConnCom1)->open(cable.panelPath(), {baud, 7, platform::LineSettings::Parity::Even, 1, 500});
        // The cable stands for a serial wire: requests are timed as on one.
        link.port(ConnCom1)->setTimedAsWire(true);
        setRunState(RunRunning);

        ReadRequest request{};
        request.connection = ConnCom1;
        std::memcpy(request.name, "D", 1);
        request.address = 100;
        request.kind = kKindWord;
        request.count = static_cast<uint16_t>(words);
        request.offset = 200;
        const auto started = std::chrono::steady_clock::now();
        for (auto _ : state) {
            link.readRequest(request);
            benchmark::DoNotOptimize(link.replyText());
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (std::strlen(link.replyText()) != std::size_t(4 * words)) state.SkipWithError("no reply");
    }
    state.counters["round_trips_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    const double bound = 1e6 / wireMicroseconds(words, baud);
    state.counters["wire_bound_per_s"] = bound;
    // Achieved over possible round trips a second: a plain ratio, not a rate.
    state.counters["ratio"] = double(state.iterations()) / seconds / bound;
    plcAccess.reset();
    detachAllSegments();
}

} // namespace

// Arguments: words per read, baud.
BENCHMARK(BM_PollRoundTrip)
    ->ArgNames({"words", "baud"})
    ->ArgsProduct({{1, 10}, {9600, 115200}})
    ->UseRealTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PollRoundTrip)
    ->Name("BM_PollRoundTrip_processCpu")
    ->ArgNames({"words", "baud"})
    ->ArgsProduct({{1, 10}, {115200}})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
