/*
 * Reads and writes rows of the per-station screen table in the ZvPage segment, with one packed
 * StationScreenState per row laid end to end. Every access first checks the row range and that the
 * segment exists, so a bad row or a missing segment reads as a zeroed state or field and writes
 * nothing. Fields are moved one at a time through loadField and storeField at their offsetof
 * positions, not by copying the struct. activateStationRow is the only entry that touches every
 * row.
 */
#include "core/stationscreen.h"

#include "core/segments.h"

#include <cstddef>

namespace {
// Row stride in bytes (12), so row 3 starts at byte 36.
constexpr std::size_t kRowSize = sizeof(StationScreenState);

uint8_t *table() {
    return segmentData(SegmentId::ZvPage);
}

// Also false when the segment is absent, so no caller needs its own null check.
bool validRow(int row) {
    return row >= 0 && row < kStationScreenRows && table();
}

// Maps a field to its byte offset within a row. Only the five 16-bit fields are reachable, so the
// 16-bit accesses never overlap active or stationId.
std::size_t fieldOffset(StationScreenField field) {
    switch (field) {
    case StationScreenField::CurrentPage:
        return offsetof(StationScreenState, currentPage);
    case StationScreenField::PopupWindow1:
        return offsetof(StationScreenState, popupWindow1);
    case StationScreenField::PopupWindow2:
        return offsetof(StationScreenState, popupWindow2);
    case StationScreenField::InPageWindow1:
        return offsetof(StationScreenState, inPageWindow1);
    case StationScreenField::InPageWindow2:
        return offsetof(StationScreenState, inPageWindow2);
    }
    // Reached only for a value outside the enum, which falls back to the current page.
    return offsetof(StationScreenState, currentPage);
}
} // namespace

// Builds the state field by field. An invalid row returns the zero-initialised state.
StationScreenState stationScreenState(int row) {
    StationScreenState s{};
    if (!validRow(row)) return s;
    const uint8_t *base = table() + row * kRowSize;
    s.active = loadField<uint8_t>(base, offsetof(StationScreenState, active));
    s.stationId = loadField<uint8_t>(base, offsetof(StationScreenState, stationId));
    s.currentPage = loadField<uint16_t>(base, offsetof(StationScreenState, currentPage));
    s.popupWindow1 = loadField<uint16_t>(base, offsetof(StationScreenState, popupWindow1));
    s.popupWindow2 = loadField<uint16_t>(base, offsetof(StationScreenState, popupWindow2));
    s.inPageWindow1 = loadField<uint16_t>(base, offsetof(StationScreenState, inPageWindow1));
    s.inPageWindow2 = loadField<uint16_t>(base, offsetof(StationScreenState, inPageWindow2));
    return s;
}

// Stores every field, active and stationId included, so a caller changing only pages should start
// from stationScreenState of the same row.
void setStationScreenState(int row, const StationScreenState &s) {
    if (!validRow(row)) return;
    uint8_t *base = table() + row * kRowSize;
    storeField<uint8_t>(base, offsetof(StationScreenState, active), s.active);
    storeField<uint8_t>(base, offsetof(StationScreenState, stationId), s.stationId);
    storeField<uint16_t>(base, offsetof(StationScreenState, currentPage), s.currentPage);
    storeField<uint16_t>(base, offsetof(StationScreenState, popupWindow1), s.popupWindow1);
    storeField<uint16_t>(base, offsetof(StationScreenState, popupWindow2), s.popupWindow2);
    storeField<uint16_t>(base, offsetof(StationScreenState, inPageWindow1), s.inPageWindow1);
    storeField<uint16_t>(base, offsetof(StationScreenState, inPageWindow2), s.inPageWindow2);
}

uint16_t stationScreenField(int row, StationScreenField field) {
    return validRow(row) ? loadField<uint16_t>(table() + row * kRowSize, fieldOffset(field)) : 0;
}

void setStationScreenField(int row, StationScreenField field, uint16_t value) {
    if (validRow(row)) storeField<uint16_t>(table() + row * kRowSize, fieldOffset(field), value);
}

// Clears active in every row before range-checking stationId, so an out-of-range id leaves no row
// active.
void activateStationRow(int stationId) {
    uint8_t *t = table();
    if (!t) return;
    for (int row = 0; row < kStationScreenRows; ++row)
        storeField<uint8_t>(t + row * kRowSize, offsetof(StationScreenState, active), 0);
    if (stationId < 0 || stationId >= kStationScreenRows) return;
    uint8_t *base = t + stationId * kRowSize;
    storeField<uint8_t>(base, offsetof(StationScreenState, active), 1);
    // The id written equals the row index, so the active row's stationId always matches its
    // position.
    storeField<uint8_t>(base, offsetof(StationScreenState, stationId), static_cast<uint8_t>(stationId));
}
