// One read of D words through each DLE binary driver's read entry and the panel's serial line,
// against a small CPU of the driver's variant on a cable paced at the line's speed (each byte
// delivered one character time after the one before it). Round trips per second are the items
// per second; the CPU time is the calling thread's, per request. "wire_ms" is the time the
// request frame and its answer alone take on the wire at that speed (8N1: 10 bits a byte), and
// "wire_ms_9600" and "wire_ms_115200" the same frames at the two reference speeds; "ratio" is
// achieved round trips over the wire bound. The connection sequence runs once before timing.
#include "platform/serialline.h"
#include "support/dlepeer.h"
#include "support/driverlib.h"
#include "support/pacedcable.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>

namespace {

constexpr int kReadTimeoutMs = 500;
constexpr std::uint8_t kD = 0xA8;

struct Variant {
    const char *library;
    DlePeer::Variant peer;
    int requestBytes; // DLE STX to the last sum digit
    int replyHeader;  // answer bytes before its data
};
const Variant kVariants[] = {
    {"MelQnA", DlePeer::Variant::QnA, 38, 28},
    {"MelQ", DlePeer::Variant::Q, 50, 40},
    {"MelQ25H", DlePeer::Variant::Q25H, 50, 40},
    {"MelQ01", DlePeer::Variant::Q01, 26, 16},
};

double wireSeconds(const Variant &v, int words, int baud) {
    return (v.requestBytes + v.replyHeader + 2 * words + 4) * 10.0 / baud;
}

void BM_DleRead(benchmark::State &state) {
    const Variant &v = kVariants[state.range(0)];
    const int words = static_cast<int>(state.range(1));
    const int baud = static_cast<int>(state.range(2));
    state.SetLabel(v.library);
    DriverLib driver(v.library);
    if (!driver.ok()) {
        state.SkipWithError("the driver library was not found");
        return;
    }
    PacedCable cable(baud);
    DlePeer cpu(cable.peerFd(), v.peer);
    // Values without DLE bytes, so the frames are as long as the wire bound counts them.
    for (int n = 0; n < words; ++n)
        cpu.setWord(kD, std::uint32_t(100 + n), std::uint16_t(0x2000 + n));
    platform::SerialLine port;
    if (!port.open(cable.panelPath(), {baud, 8, platform::LineSettings::Parity::None, 1, kReadTimeoutMs})) {
        state.SkipWithError("the line could not be opened");
        return;
    }
    driver.initialSetting(baud, kReadTimeoutMs / 10, "");
    const drv::ReadRequest request = readRequest(1, "D", 100, 1, 2, words);
    const char *first = driver.onReaddata(&port, &request, "");
    if (!first || std::strlen(first) != 4u * words) {
        state.SkipWithError("the first read failed");
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const char *reply = driver.onReaddata(&port, &request, "");
        if (!reply || std::strlen(reply) != 4u * words) {
            state.SkipWithError("a read failed");
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double wire = wireSeconds(v, words, baud);
    state.SetItemsProcessed(state.iterations());
    state.counters["wire_ms"] = 1000.0 * wire;
    state.counters["wire_ms_9600"] = 1000.0 * wireSeconds(v, words, 9600);
    state.counters["wire_ms_115200"] = 1000.0 * wireSeconds(v, words, 115200);
    state.counters["ratio"] = double(state.iterations()) / seconds * wire;
}

// A MelQ poll list of words read one at a time at 9600 baud, as the polling thread reads a screen's
// separate devices: words that hold 0x10 bytes (one or two of them, high or low) against the same
// number of plain words, the two lists interleaved in each iteration. Each list's time is set
// against its own wire time, the doubled DLEs counted, and "ratio" is the 0x10 list's share over
// the plain list's: a read that waits for a byte the frame does not have costs a whole read
// time-out and shows far above 1.
void BM_DleDoubledPoll(benchmark::State &state) {
    const Variant &v = kVariants[1];
    constexpr int kBaud = 9600;
    state.SetLabel(v.library);
    DriverLib driver(v.library);
    if (!driver.ok()) {
        state.SkipWithError("the driver library was not found");
        return;
    }
    PacedCable cable(kBaud);
    DlePeer cpu(cable.peerFd(), v.peer);
    const std::uint16_t dleWords[] = {0x0010, 0x1000, 0x1002, 0x1003, 0x1041, 0x4110, 0x1010};
    constexpr int kWords = int(sizeof dleWords / sizeof dleWords[0]);
    int doubled = 0;
    for (int n = 0; n < kWords; ++n) {
        cpu.setWord(kD, std::uint32_t(100 + n), std::uint16_t(0x4142 + n));
        cpu.setWord(kD, std::uint32_t(200 + n), dleWords[n]);
        doubled += (dleWords[n] >> 8 == 0x10) + ((dleWords[n] & 0xFF) == 0x10);
    }
    platform::SerialLine port;
    if (!port.open(cable.panelPath(), {kBaud, 8, platform::LineSettings::Parity::None, 1, kReadTimeoutMs})) {
        state.SkipWithError("the line could not be opened");
        return;
    }
    port.setTimedAsWire(true);
    driver.initialSetting(kBaud, kReadTimeoutMs / 10, "");
    auto poll = [&](int first) {
        bool right = true;
        for (int n = 0; n < kWords; ++n) {
            const drv::ReadRequest request = readRequest(1, "D", first + n, 1, 2, 1);
            const char *reply = driver.onReaddata(&port, &request, "");
            right = right && reply && std::strlen(reply) == 4;
        }
        return right;
    };
    // The connection sequence runs on the first read.
    if (!poll(100)) {
        state.SkipWithError("the first poll failed");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration plain{}, withDle{};
    bool right = true;
    for (auto _ : state) {
        auto started = Clock::now();
        right = poll(100) && right;
        plain += Clock::now() - started;
        started = Clock::now();
        right = poll(200) && right;
        withDle += Clock::now() - started;
    }
    if (!right) state.SkipWithError("a read failed");
    const double iterations = double(state.iterations());
    const double plainWire = kWords * wireSeconds(v, 1, kBaud);
    const double dleWire = plainWire + doubled * 10.0 / kBaud;
    const double plainShare = std::chrono::duration<double>(plain).count() / iterations / plainWire;
    const double dleShare = std::chrono::duration<double>(withDle).count() / iterations / dleWire;
    state.counters["plain_ms"] = std::chrono::duration<double, std::milli>(plain).count() / iterations;
    state.counters["dle_ms"] = std::chrono::duration<double, std::milli>(withDle).count() / iterations;
    state.counters["plain_over_wire"] = plainShare;
    state.counters["dle_over_wire"] = dleShare;
    state.counters["ratio"] = dleShare / plainShare;
}

BENCHMARK(BM_DleDoubledPoll)->UseRealTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);

// Arguments: variant (0 MelQnA, 1 MelQ, 2 MelQ25H, 3 MelQ01), words per read, baud.
BENCHMARK(BM_DleRead)
    ->ArgNames({"variant", "words", "baud"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 32}, {9600, 115200}})
    ->UseRealTime()
    ->MinTime(1.0);

} // namespace
