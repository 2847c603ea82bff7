#pragma once
// The simulation mode byte and the port-open flag, read by every writer on any thread.
#include <atomic>
#include <cstdint>

enum SimulationMode : uint8_t {
    SimOffline = 0,
    SimOfflineStopped = 1,
    SimOnline = 2,
    SimOnlineStopped = 3,
};

// Device writes reach a PLC only in SimOnline.
extern std::atomic<uint8_t> simulationMode;
// 1 while the PLC link has the ports open; cleared by the project reset.
extern std::atomic<uint8_t> portOpenFlag;
