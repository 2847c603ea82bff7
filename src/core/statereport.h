#pragma once
// The screen-state report devices of system.alm: which screen changes are written back to the
// PLC, and the device each report goes to.
#include "core/devicetypes.h"

#include <cstdint>

#pragma pack(push, 1)
struct StateReportRecord {
    uint32_t flags; // bit 0 reporting on; bits 1..6 the reports below
    DeviceTag base; // the reports go to the words after it
};
#pragma pack(pop)
static_assert(sizeof(StateReportRecord) == 25);

enum class StateReport : int {
    Screen = 1,
    Keypad = 2,
    Popup1 = 3,
    Popup2 = 4,
    SupWin1 = 5,
    SupWin2 = 6,
};

// Takes the 25-byte record as the system.alm reader finds it (null clears it).
void setStateReportRecord(const uint8_t *record);
const StateReportRecord &stateReportRecord();
void resetStateReports();

// True when reporting and this report are both on.
bool stateReportEnabled(StateReport report);
// The report's device: the base advanced by k words (address + k, offset + 2k), k counting the
// selected reports in bit order from 1.
DeviceTag stateReportDevice(StateReport report);
// Writes value to the report's device when the report is on (whole-value write, flag byte 1).
void writeStateReport(StateReport report, uint16_t value);
