// Device service word read and store, and formula evaluation, each beside a plain 4-byte
// copy as the reference for what a memory access costs at all.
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

void PlainCopy4(benchmark::State &state) {
    alignas(8) static uint8_t buffer[64] = {1, 2, 3, 4};
    uint32_t value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(buffer);
        std::memcpy(&value, buffer + 8, 4);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(PlainCopy4);

void PlcAccessReadWord(benchmark::State &state) {
    DeviceTag tag = wordTag();
    for (auto _ : state) {
        plcAccess.readDevice(tag);
        benchmark::DoNotOptimize(tag.value);
    }
}
BENCHMARK(PlcAccessReadWord);

void PlcAccessStoreWord(benchmark::State &state) {
    DeviceTag tag = wordTag();
    int32_t v = 0;
    for (auto _ : state) {
        tag.value = ++v;
        benchmark::DoNotOptimize(plcAccess.storeDevice(tag));
    }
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
