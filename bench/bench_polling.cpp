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
#include "platform/serialline.h"
#include "support/driverlib.h"
#include "support/fxpeer.h"
#include "support/modbusslave.h"
#include "support/pacedcable.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>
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

// A poll list of five one-word devices, the middle three of which the PLC lacks and refuses,
// read in turn by the real driver through the panel's serial line on a cable paced at 9600 baud,
// with a read time-out of 200 ms. "over_wire" is a cycle's time over the wire time of its five
// exchanges. The FX programming port's NAK is one byte without a check, so the answer after a run
// of them waits one read time-out: "over_wire_and_timeout" holds its cycle against the wire time
// plus one time-out.
enum class RefusingPlc { ModbusRtu, Fx };
constexpr int kListBaud = 9600;
constexpr int kListTimeoutMs = 200;
constexpr int kListDevices = 5;

bool refusedAt(int i) {
    return i >= 1 && i <= 3;
}

void BM_RefusedDevices(benchmark::State &state) {
    const auto plcKind = static_cast<RefusingPlc>(state.range(0));
    const bool fx = plcKind == RefusingPlc::Fx;
    DriverLib driver(fx ? QStringLiteral("MelFX") : QStringLiteral("ModbusRtuM"));
    if (!driver.ok()) {
        state.SkipWithError("driver library not found (set PANELSIM_RUN_DIR)");
        return;
    }
    driver.initialSetting(kListBaud, kListTimeoutMs / 10, "");
    PacedCable cable(kListBaud);
    std::unique_ptr<FxPeer> fxPeer;
    std::unique_ptr<ModbusSlave> slave;
    if (fx) {
        fxPeer = std::make_unique<FxPeer>(cable.peerFd());
    } else {
        slave = std::make_unique<ModbusSlave>(ModbusSlave::Transport::Rtu, cable.peerPath());
        if (!slave->start()) {
            state.SkipWithError("the Modbus slave did not start");
            return;
        }
    }
    platform::SerialLine line;
    const auto parity = fx ? platform::LineSettings::Parity::Even : platform::LineSettings::Parity::None;
    if (!line.open(cable.panelPath(), {kListBaud, fx ? 7 : 8, parity, 1, kListTimeoutMs})) {
        state.SkipWithError("the line did not open");
        return;
    }
    line.setTimedAsWire(true);
    const char *device = fx ? "D" : "MW";
    const char *settings = fx ? "FX2" : "";
    auto readDevice = [&](int i) {
        int address = 100 + 10 * i;
        if (refusedAt(i)) {
            if (fx)
                fxPeer->setBehaviour(FxPeer::Behaviour::Nak);
            else
                address = MODBUS_PEER_EXCEPTION_ADDRESS;
        }
        const drv::ReadRequest request = readRequest(1, device, address, 1, 2, 1);
        const char *reply = driver.onReaddata(&line, &request, settings);
        if (fx) fxPeer->setBehaviour(FxPeer::Behaviour::Answer);
        return reply && std::strlen(reply) == 4;
    };
    // The list as the polling thread reads it: a good read first puts the line in step.
    readDevice(0);
    bool right = true;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (int i = 0; i < kListDevices; ++i)
            right = readDevice(i) != refusedAt(i) && right;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!right) state.SkipWithError("a good device failed or a refused one passed");
    // Characters on the wire: FX request 11, answer 8 for a word, NAK 1; Modbus RTU request 8,
    // answer 7 for a word, exception 5. Ten bits a character either way.
    const int goodChars = fx ? 11 + 8 : 8 + 7;
    const int refusedChars = fx ? 11 + 1 : 8 + 5;
    const double wireSeconds = (2 * goodChars + 3 * refusedChars) * 10.0 / kListBaud;
    const double cycleSeconds = seconds / double(state.iterations());
    state.counters["cycle_ms"] = cycleSeconds * 1e3;
    state.counters["wire_ms"] = wireSeconds * 1e3;
    state.counters["over_wire"] = cycleSeconds / wireSeconds;
    if (fx) state.counters["over_wire_and_timeout"] = cycleSeconds / (wireSeconds + kListTimeoutMs / 1e3);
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
// Argument: the refusing PLC, 0 a Modbus RTU slave, 1 an FX programming port.
BENCHMARK(BM_RefusedDevices)
    ->ArgNames({"fx"})
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond);
