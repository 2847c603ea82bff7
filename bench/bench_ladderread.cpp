// Reading one block of 256 program steps from a PLC on a cable paced at 9600 baud (each
// character one character time after the one before it), beside the wire time of the same eight
// exchanges: what their characters alone take on the line. "ratio" is measured over wire time.
#include "ladder/ladderlink.h"
#include "ladder/programlist.h"
#include "support/fxprogrampeer.h"
#include "support/pacedcable.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr int kBaud = 9600;
// 7 data bits, even parity, one stop bit and the start bit.
constexpr int kBitsPerChar = 10;

// Eight pieces: a 13-character request and a 132-character reply each.
double wireSeconds() {
    const int chars = 8 * (13 + 132);
    return chars * double(kBitsPerChar) / kBaud;
}

void BM_ReadProgramBlock(benchmark::State &state) {
    PacedCable cable(kBaud, kBitsPerChar);
    FxProgramPeer peer(cable.peerFd(), FxProgramPeer::FX3U);
    for (int s = 0; s < 256; s += 2)
        peer.setSteps(s, {0x2400, 0xC500});
    ladderPort.path = cable.panelPath();
    plcFamily = ladder::FX3U;
    ProgramList list;
    double seconds = 0;
    for (auto _ : state) {
        readStartStep = 0;
        const auto start = std::chrono::steady_clock::now();
        list.readProgram();
        const auto end = std::chrono::steady_clock::now();
        seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        if (list.lineCount != 255 || plcFamily != ladder::FX3U) state.SkipWithError("the block did not read");
    }
    state.counters["wire_s"] = wireSeconds();
    state.counters["ratio"] = seconds / wireSeconds();
}
BENCHMARK(BM_ReadProgramBlock)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
