// One read of one word through the read entries of MelA, FxModule, VigorV and FaconFB and the
// panel's serial line, each against its family's PLC (written from the protocol, answering once
// the request has been quiet for 15 ms) on a cable paced at the line's speed. Round trips per
// second are the items per second; the CPU time is the calling thread's, per request.
// "wire_ms" is the time the bytes of one request and its answer alone take at that speed (8N1,
// 10 bits a byte), with MelA's 30 ms selector pause; "ratio" is achieved round trips over that bound.
#include "platform/serialline.h"
#include "support/driverlib.h"
#include "support/pacedcable.h"
#include "support/sumpeers.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>

namespace {

constexpr int kReadTimeoutMs = 500;
constexpr int kStation = 1;

struct Family {
    const char *library;
    const char *settings;
    const char *device;
    int address;
    int wireBytes;  // request, answer (and the selector) of a one-word read
    double pauseMs; // fixed pauses inside the exchange
};

const Family kFamilies[] = {
    {"MelA", "MelA1SH", "D", 0, 1 + 9 + 7, 30.0},
    {"FxModule", "", "D", 100, 17 + 12, 0.0},
    {"VigorV", "", "D", 100, 14 + 14, 0.0},
    {"FaconFB", "", "D", 100, 16 + 13, 0.0},
};

QByteArray answerFor(int family, ACpu &a, FxModulePlc &fx, VPlc &v, FbPlc &fb, const QByteArray &request) {
    switch (family) {
    case 0:
        return a.answer(request);
    case 1:
        return fx.answer(request);
    case 2:
        return v.answer(request);
    default:
        return fb.answer(request);
    }
}

void BM_SumDriverRead(benchmark::State &state) {
    const int family = static_cast<int>(state.range(0));
    const int baud = static_cast<int>(state.range(1));
    const Family &f = kFamilies[family];
    DriverLib driver(f.library);
    if (!driver.ok()) {
        state.SkipWithError("the driver library was not found");
        return;
    }
    state.SetLabel(f.library);
    ACpu a(0xA3);
    FxModulePlc fx(kStation);
    VPlc v(kStation);
    FbPlc fb(kStation);
    PacedCable cable(baud);
    ScriptedPeer peer(cable.peerFd(),
                      [&](const QByteArray &r) { return answerFor(family, a, fx, v, fb, r); });
    platform::SerialLine port;
    if (!port.open(cable.panelPath(), {baud, 8, platform::LineSettings::Parity::None, 1, kReadTimeoutMs})) {
        state.SkipWithError("the line could not be opened");
        return;
    }
    const drv::ReadRequest request = readRequest(1, f.device, f.address, kStation, 2, 1);
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const char *reply = driver.onReaddata(&port, &request, f.settings);
        if (!reply || std::strlen(reply) != 4u) {
            state.SkipWithError("a read failed");
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double wireMs = 1000.0 * 10.0 * f.wireBytes / baud + f.pauseMs;
    state.SetItemsProcessed(state.iterations());
    state.counters["wire_ms"] = wireMs;
    state.counters["ratio"] = double(state.iterations()) / seconds / (1000.0 / wireMs);
}

// Arguments: family (0 MelA, 1 FxModule, 2 VigorV, 3 FaconFB), baud.
BENCHMARK(BM_SumDriverRead)
    ->ArgNames({"family", "baud"})
    ->ArgsProduct({{0, 1, 2, 3}, {9600, 115200}})
    ->UseRealTime()
    ->MinTime(1.0);

} // namespace
