/*
 * Holds one state-report record copied from project data. Bit 0 of its flags turns reporting on,
 * and one bit per report kind picks which reports are written. Each enabled report writes, through
 * plcAccess, to a device counted forward from the base by the enabled bits before it.
 */
#include "core/statereport.h"

#include "core/plcaccess.h"

#include <QString>
#include <cstring>

namespace {
StateReportRecord record{};

const char *sourceName(StateReport report) {
    switch (report) {
    case StateReport::Screen:
        return "ScreenState";
    case StateReport::Keypad:
        return "KeypadState";
    case StateReport::Popup1:
        return "OverlapWin1State";
    case StateReport::Popup2:
        return "OverlapWin2State";
    case StateReport::SupWin1:
    case StateReport::SupWin2:
        return "SupWin1State"; // both in-page slots report under one name
    }
    // Reached only for a value outside the listed cases.
    return "";
}
} // namespace

void setStateReportRecord(const uint8_t *bytes) {
    if (bytes)
        std::memcpy(&record, bytes, sizeof record);
    else
        record = {};
}

const StateReportRecord &stateReportRecord() {
    return record;
}

void resetStateReports() {
    record = {};
}

bool stateReportEnabled(StateReport report) {
    const int bit = int(report);
    // Bit 0 is the master switch, so a report needs both bit 0 and its own bit, whose number is
    // the enum value.
    return (record.flags & 1u) && (record.flags & (1u << bit));
}

DeviceTag stateReportDevice(StateReport report) {
    int k = 0;
    // Counting starts at bit 1, so bit 0 never adds. With flags bits 1 and 3 set, the report of
    // value 3 counts k = 2, giving address base + 2 and offset base + 4 bytes.
    for (int bit = 1; bit <= int(report); ++bit)
        if (record.flags & (1u << bit)) ++k;
    DeviceTag tag = record.base;
    tag.address += k;
    tag.offset += 2 * k;
    return tag;
}

void writeStateReport(StateReport report, uint16_t value) {
    if (!stateReportEnabled(report)) return;
    WriteRequest request{};
    request.writeMode = 2;
    request.reserved[1] = 1; // the request's byte 2
    request.tag = stateReportDevice(report);
    plcAccess.writeDeviceRecord(request, value, QString(), QString::fromLatin1(sourceName(report)));
}
