// The macro interpreter against plain C++ doing the same work, in one run: an arithmetic loop
// (stack work, a device word as the loop counter) and a device-heavy loop (reads and writes of
// internal words). Items per second are interpreted opcodes per second; the plain loops count
// the same opcodes, so the ratio of the two rates is the interpreter's cost.
#include "core/memoryimages.h"
#include "core/segments.h"
#include "macro/macrooperand.h"
#include "macro/macrovm.h"
#include "support/macrowriter.h"
#include "support/testenv.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>

using namespace macrowriter;

namespace {
constexpr int kRounds = 10000;
constexpr int kBodyRepeats = 4;
// Per round: 4 bodies of 18 stack opcodes, then 5 loop-control opcodes.
constexpr int kArithmeticOps = kBodyRepeats * 18 + 5;
// Per round: 13 body opcodes (8 of them touching devices), then 5 loop-control opcodes.
constexpr int kDeviceOps = 13 + 5;

constexpr int kHd = 8256; // byte offset of HD0 in the internal image

Device hd(int address) {
    return Device{"HD", address, 1, 1, 255, 0, 0};
}

// counter = 0 ... body ... counter += 1; if counter < rounds: again.
void loopControl(Assembler &m, int top) {
    m.device(Inc, hd(0));
    m.device(PushDevice, hd(0));
    m.push(kRounds);
    m.op(Lt);
    m.op(JumpIfTrue, top);
    m.end();
}

QByteArray arithmeticProgram() {
    Assembler m;
    m.push(0);
    m.device(Store, hd(0));
    const int top = m.here();
    for (int r = 0; r < kBodyRepeats; ++r) {
        m.push(3.5);
        m.push(2);
        m.op(Mul);
        m.push(1.25);
        m.op(Add);
        m.push(0.5);
        m.op(Div);
        m.push(7);
        m.op(Mod);
        m.push(3);
        m.op(Shl);
        m.push(5);
        m.op(BitXor);
        m.push(2);
        m.op(Sub);
        m.push(0);
        m.op(Gt);
        m.op(Drop);
    }
    loopControl(m, top);
    return m.bytes();
}

QByteArray deviceProgram() {
    Assembler m;
    m.push(0);
    m.device(Store, hd(0));
    const int top = m.here();
    m.device(PushDevice, hd(2)); // HD4 = HD2 + HD3
    m.device(PushDevice, hd(3));
    m.op(Add);
    m.device(Store, hd(4));
    m.device(Inc, hd(2));        // HD2 += 1
    m.device(PushDevice, hd(4)); // HD3 = HD4 * 3 % 1000
    m.push(3);
    m.op(Mul);
    m.push(1000);
    m.op(Mod);
    m.device(Store, hd(3));
    m.push(2); // HD4 -= 2
    m.device(SubFrom, hd(4));
    loopControl(m, top);
    return m.bytes();
}

uint16_t load16(const uint8_t *image, int address) {
    uint16_t v;
    std::memcpy(&v, image + kHd + 2 * address, 2);
    return v;
}
void store16(uint8_t *image, int address, uint16_t v) {
    std::memcpy(image + kHd + 2 * address, &v, 2);
}

struct Setup {
    TempCwd cwd;
    MacroDeviceTable table;
    Setup() {
        resetCoreGlobals();
        createSharedSegments();
    }
};

void runVm(benchmark::State &state, const QByteArray &program, int opsPerRound) {
    static Setup setup;
    MacroVm vm;
    vm.setDeviceTable(&setup.table);
    vm.setProgram(1, false, program);
    for (auto _ : state) {
        int failMacro = -1, failIndex = 0;
        const int result = vm.runMacro(1, failMacro, failIndex);
        if (result != 0) {
            state.SkipWithError("the macro failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kRounds) * opsPerRound);
}

void BM_MacroArithmeticLoop(benchmark::State &state) {
    runVm(state, arithmeticProgram(), kArithmeticOps);
}

void BM_PlainArithmeticLoop(benchmark::State &state) {
    static Setup setup;
    uint8_t *image = segmentData(SegmentId::InternalImage);
    volatile double in[9] = {3.5, 2, 1.25, 0.5, 7, 3, 5, 2, 0};
    for (auto _ : state) {
        store16(image, 0, 0);
        do {
            for (int r = 0; r < kBodyRepeats; ++r) {
                double v = in[0] * in[1] + in[2];
                v = v / in[3];
                v = MacroVm::roundToInt(v) % MacroVm::roundToInt(in[4]);
                v = int32_t(uint32_t(MacroVm::roundToInt(v)) << (MacroVm::truncToInt(in[5]) & 31));
                v = MacroVm::roundToInt(v) ^ MacroVm::truncToInt(in[6]);
                v = v - in[7];
                benchmark::DoNotOptimize(v > in[8] ? 1.0 : 0.0);
            }
            store16(image, 0, uint16_t(load16(image, 0) + 1));
        } while (load16(image, 0) < kRounds);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kRounds) * kArithmeticOps);
}

void BM_MacroDeviceLoop(benchmark::State &state) {
    runVm(state, deviceProgram(), kDeviceOps);
}

void BM_PlainDeviceLoop(benchmark::State &state) {
    static Setup setup;
    uint8_t *image = segmentData(SegmentId::InternalImage);
    for (auto _ : state) {
        store16(image, 0, 0);
        do {
            store16(image, 4, uint16_t(load16(image, 2) + load16(image, 3)));
            store16(image, 2, uint16_t(load16(image, 2) + 1));
            store16(image, 3, uint16_t(load16(image, 4) * 3 % 1000));
            store16(image, 4, uint16_t(load16(image, 4) - 2));
            store16(image, 0, uint16_t(load16(image, 0) + 1));
            benchmark::ClobberMemory();
        } while (load16(image, 0) < kRounds);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kRounds) * kDeviceOps);
}
} // namespace

BENCHMARK(BM_MacroArithmeticLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainArithmeticLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MacroDeviceLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainDeviceLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
