#pragma once
// What a program that builds the A-series driver in (a fuzzer, a benchmark) may change about it.
#include <chrono>

namespace drv::mela {

// How long the CPU is given to take its selector byte before RTS and DTR rise again;
// 30 ms unless changed. The pause runs inside every exchange.
void setSelectorPause(std::chrono::milliseconds pause);

} // namespace drv::mela
