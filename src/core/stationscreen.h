#pragma once
// The per-station screen state table in "sharedZvPage2015": which page and windows each station shows.
#include <cstdint>

#pragma pack(push, 1)
struct StationScreenState {
    uint8_t active;
    uint8_t stationId;
    uint16_t currentPage;
    uint16_t popupWindow1; // 0 = none
    uint16_t popupWindow2;
    uint16_t inPageWindow1;
    uint16_t inPageWindow2;
};
#pragma pack(pop)
static_assert(sizeof(StationScreenState) == 12);

inline constexpr int kStationScreenRows = 9; // row index = station number 0 to 8

// The polling thread and the multi-station link read these rows without a lock, so every
// field moves as one relaxed atomic. Rows outside 0..8 read as zero and are never written.
StationScreenState stationScreenState(int row);
void setStationScreenState(int row, const StationScreenState &state);

enum class StationScreenField { CurrentPage, PopupWindow1, PopupWindow2, InPageWindow1, InPageWindow2 };
uint16_t stationScreenField(int row, StationScreenField field);
void setStationScreenField(int row, StationScreenField field, uint16_t value);

// At every project load: every row inactive, then the row of this station active with its id.
// Other fields keep their values. A station number above 8 names no row: none becomes active.
void activateStationRow(int stationId);
