#pragma once
// Byte sizes of the blocks and entries that part records embed or carry after their payload.
// The screen walk and the part factory use these; the owners of the blocks keep their layouts.
#include <cstdint>

namespace recsize {

// The file frame.
inline constexpr int kScreenHeader = 252;
// u32 (unread), u16 type, u16 name length; then the name, u32 and u8 (unread).
inline constexpr int kFrameLead = 8;
inline constexpr int kFrameTail = 5;
// u32 length in front of every picture block.
inline constexpr int kPictureLength = 4;

// Blocks embedded in payloads, handed to parts by address.
inline constexpr int kDeviceTag = 21;
inline constexpr int kConditionBlock = 265;
inline constexpr int kLimitBlock = 86;
inline constexpr int kValueOperationBlock = 316;
inline constexpr int kRangeBlock = 59;
inline constexpr int kScaleBlock = 46;      // line, trend, XY and history trend charts
inline constexpr int kShortScaleBlock = 25; // bar chart and panel meter
inline constexpr int kXYRangeBlock = 117;
inline constexpr int kAppearanceRecord = 437;
inline constexpr int kMeterStyleBlock = 36;
inline constexpr int kChartFrameBlock = 10;

// Entries of the trailing arrays.
inline constexpr int kPoint = 4;            // i16 x, i16 y (polyline and polygon)
inline constexpr int kTableSize = 2;        // one u16 column width or row height
inline constexpr int kTableCellPerLine = 5; // skipped cell bytes per column and per row
inline constexpr int kButtonActionRecord = 67;
inline constexpr int kColorRangeEntry = 76;
inline constexpr int kLevelColorRangeEntry = 80;
inline constexpr int kDataListColumn = 357;
inline constexpr int kDataListRow = 107;
inline constexpr int kWordCommentItem = 1098;
inline constexpr int kAlarmEntry = 103;
inline constexpr int kLineChartLine = 9;
inline constexpr int kTrendPen = 27;
inline constexpr int kChartChannel = 34;
inline constexpr int kXYLine = 48;
inline constexpr int kWordPartCondition = 93;
inline constexpr int kHistoryTrendPen = 353;
inline constexpr int kFloatingMessage = 95;
inline constexpr int kAdvanceAlarmColumn = 71;
inline constexpr int kDataTableValue = 4;
inline constexpr int kStateRecord = 566;
inline constexpr int kStateBlock = 40; // follows each StateRecord in the file
inline constexpr int kStateEntry = kStateRecord + kStateBlock;
inline constexpr int kStateTail = 4; // skipped after the last state picture
inline constexpr int kComboItem = 48;
inline constexpr int kLoggingColumn = 364;

} // namespace recsize
