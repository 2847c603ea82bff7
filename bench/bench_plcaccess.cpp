// Device service word read and store, and formula evaluation. The device service is held
// against the bare 4-byte moves it makes: the same tags, the same image, the same lookups
// (the image pointer as the service loads it, the offset from the tag), none of its checks.
#include "core/globals.h"
#include "core/memoryimages.h"
#include "core/plcaccess.h"
#include "core/segments.h"
#include "core/valuehelpers.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

DeviceTag wordTag() {
    DeviceTag tag{};
    std::memcpy(tag.name, "HD", 2);
    tag.address = 100;
    tag.kind = kKindWord;
    tag.offset = static_cast<int32_t>(imem::kHD + 200);
    tag.flags = deviceFlags(kWidthWord);
    return tag;
}

struct Setup {
    Setup() {
        setInstanceIdentity(1);
        createSharedSegments();
        plcAccess.createImages({0, 1000, 0, 0, 0}, {0, 4, 0, 0, 0});
    }
};
const Setup setup;

// Sixteen word tags (HD100 to HD115) side by side, as a part's records hold them. A tag is 21
// packed bytes, so across the sixteen its fields fall at every placement modulo 16: no single
// lucky or unlucky placement of one tag in a stack frame decides the figure (for one tag the
// same code measured twice as slow at one placement as at another). The row starts on a cache
// line so every run places it alike.
constexpr int kTags = 16;
struct alignas(64) TagRow {
    DeviceTag tags[kTags];
    TagRow() {
        for (int k = 0; k < kTags; ++k) {
            tags[k] = wordTag();
            tags[k].address += k;
            tags[k].offset += 2 * k;
        }
    }
};

// Every figure is per device: the benchmarks that walk the row say so with this counter, and
// bench/report.sh divides by it.
void perDevice(benchmark::State &state, int devices) {
    state.counters["devices"] = devices;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * devices);
}

// The reference of the reads: each tag's 4 bytes copied from the image into its value.
void CopyFromImage4(benchmark::State &state) {
    TagRow row;
    for (auto _ : state) {
        for (DeviceTag &tag : row.tags)
            std::memcpy(&tag.value, segmentData(SegmentId::InternalImage) + tag.offset, 4);
        benchmark::DoNotOptimize(row);
    }
    perDevice(state, kTags);
}
BENCHMARK(CopyFromImage4);

// The reference of the stores: each tag's value set, then copied into the image.
void CopyToImage4(benchmark::State &state) {
    TagRow row;
    int32_t v = 0;
    for (auto _ : state) {
        ++v;
        for (DeviceTag &tag : row.tags) {
            tag.value = v;
            std::memcpy(segmentData(SegmentId::InternalImage) + tag.offset, &tag.value, 4);
        }
        benchmark::DoNotOptimize(row);
    }
    perDevice(state, kTags);
}
BENCHMARK(CopyToImage4);

// Keeps a value as a register input of an empty statement that also clobbers memory. GCC 12
// drops a load whose only use is benchmark::DoNotOptimize(value) on a small value (its "+m,r"
// operand): the copy this file used to measure as its reference compiled to an empty loop.
template <typename T> inline void keep(T value) {
    asm volatile("" : : "r"(value) : "memory");
}

// A 4-byte copy from a fixed address, with no lookup at all: the floor of any memory access.
void PlainCopy4(benchmark::State &state) {
    alignas(8) static uint8_t buffer[64] = {1, 2, 3, 4};
    uint8_t *source = buffer;
    benchmark::DoNotOptimize(source);
    for (auto _ : state) {
        uint32_t value;
        std::memcpy(&value, source + 8, 4);
        keep(value);
    }
    perDevice(state, 1);
}
BENCHMARK(PlainCopy4);

void PlcAccessReadWord(benchmark::State &state) {
    TagRow row;
    for (auto _ : state) {
        for (DeviceTag &tag : row.tags)
            plcAccess.readDevice(tag);
        benchmark::DoNotOptimize(row);
    }
    perDevice(state, kTags);
}
BENCHMARK(PlcAccessReadWord);

void PlcAccessStoreWord(benchmark::State &state) {
    TagRow row;
    int32_t v = 0;
    for (auto _ : state) {
        ++v;
        bool stored = true;
        for (DeviceTag &tag : row.tags) {
            tag.value = v;
            stored &= plcAccess.storeDevice(tag);
        }
        keep(stored);
        benchmark::DoNotOptimize(row);
    }
    perDevice(state, kTags);
}
BENCHMARK(PlcAccessStoreWord);

void PlcAccessReadConnectionWord(benchmark::State &state) {
    DeviceTag tag = wordTag();
    tag.connection = ConnCom1;
    tag.station = 3;
    tag.offset = 10;
    for (auto _ : state) {
        plcAccess.readDevice(tag);
        benchmark::DoNotOptimize(tag.value);
    }
}
BENCHMARK(PlcAccessReadConnectionWord);

void EvalFormula(benchmark::State &state) {
    // ((x0 + x1) x x2) - (x3 / x4), 16-bit signed
    ValueOperationBlock block{};
    block.modeWord = 6u << 20;
    const uint8_t ops[4] = {0, 2, 1, 3};
    std::memcpy(block.operators, ops, 4);
    const double x[5] = {12, 30, 4, 100, 7};
    for (int k = 0; k < 5; ++k)
        block.operands[k].value = x[k];
    for (auto _ : state) {
        benchmark::DoNotOptimize(block);
        benchmark::DoNotOptimize(ValueHelpers::evalFormula(block));
    }
}
BENCHMARK(EvalFormula);

} // namespace

BENCHMARK_MAIN();
