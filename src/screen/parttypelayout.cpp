/*
 * Builds the walk table once at compile time and answers lookups into it. Small constexpr helpers
 * each pack one TrailingStep with the kind and count-field width the walk expects, layout()
 * gathers a payload size and its steps, and buildTable() fills the slot of each known type. Slots
 * left untouched keep payloadSize 0, which partTypeLayout reports as null, so callers need no
 * state of their own.
 */
#include "screen/parttypelayout.h"

#include "screen/recordsizes.h"

#include <initializer_list>

namespace {

using namespace recsize;

// The two array helpers differ only in the count field: one byte at `at` here, two bytes in arr16;
// size is the bytes per entry.
constexpr TrailingStep arr8(uint16_t at, uint16_t size) {
    return {TrailingKind::Array, at, 1, size};
}
constexpr TrailingStep arr16(uint16_t at, uint16_t size) {
    return {TrailingKind::Array, at, 2, size};
}
// The u8 at `at` minus one gives the entry count; a stored 0 means no entries.
constexpr TrailingStep arr8LessOne(uint16_t at, uint16_t size) {
    return {TrailingKind::ArrayLessOne, at, 1, size};
}
// A picture carries its own u32 length where the walk stands, so offset, width and size stay 0.
constexpr TrailingStep picture() {
    return {TrailingKind::Picture, 0, 0, 0};
}
// The u16 at `at` gives how many bytes to pass over.
constexpr TrailingStep skip16(uint16_t at) {
    return {TrailingKind::SkipByField, at, 2, 0};
}
// Width 4 because both the column and row counts come from the u32 at `at`.
constexpr TrailingStep tableGrid(uint16_t at) {
    return {TrailingKind::TableGrid, at, 4, 0};
}
// The u8 at `at` gives the number of lines.
constexpr TrailingStep chartLines(uint16_t at) {
    return {TrailingKind::LineChartLines, at, 1, 0};
}
// The u16 at `at` gives one picture block per state.
constexpr TrailingStep statePictures(uint16_t at) {
    return {TrailingKind::StatePictures, at, 2, 0};
}
// Only size matters: a run of that many bytes.
constexpr TrailingStep fixedSkip(uint16_t size) {
    return {TrailingKind::FixedSkip, 0, 0, size};
}

// Steps are stored in the order given, which must be file order; the list must hold at most four,
// the size of steps.
constexpr PartTypeLayout layout(uint16_t payload, std::initializer_list<TrailingStep> steps = {}) {
    PartTypeLayout l;
    l.payloadSize = payload;
    for (const TrailingStep &s : steps)
        l.steps[l.stepCount++] = s;
    return l;
}

// Sized kHighestPartType + 1 (68) so a type indexes its own slot directly.
constexpr std::array<PartTypeLayout, kHighestPartType + 1> buildTable() {
    std::array<PartTypeLayout, kHighestPartType + 1> t{};
    t[1] = layout(37);                             // HMI_Draw marker
    t[2] = layout(46);                             // HMI_Draw line
    // The u16 at payload offset 7 counts the points, each kPoint bytes, that follow the 41-byte
    // payload.
    t[4] = layout(41, {arr16(7, kPoint)});         // HMI_Draw polyline
    t[5] = layout(51);                             // HMI_Draw arc
    t[6] = layout(62);                             // HMI_Draw sector
    t[7] = layout(51);                             // HMI_Draw tick scale
    t[8] = layout(43);                             // HMI_Draw line scale
    t[9] = layout(57);                             // HMI_Draw circular scale
    t[10] = layout(57);                            // HMI_Draw rectangle
    t[11] = layout(61);                            // HMI_Draw rounded rectangle
    t[12] = layout(57);                            // HMI_Draw ellipse
    t[13] = layout(52, {arr16(7, kPoint)});        // HMI_Draw polygon
    t[14] = layout(122, {skip16(120), picture()}); // HMI_Text
    t[15] = layout(89, {picture()});               // HMI_Draw picture
    t[16] = layout(99, {tableGrid(8)});            // HMI_Draw table
    t[17] = layout(1538, {picture(), picture()});  // HMI_Button
    t[18] = layout(1474, {arr16(1472, kButtonActionRecord), picture(), picture()}); // HMI_MultiButton
    t[19] = layout(1174, {picture(), picture()});                                   // HMI_Lamp
    t[20] = layout(803, {arr16(801, kColorRangeEntry), picture()});                 // HMI_NumInput
    t[21] = layout(417, {picture()});                                               // HMI_AsciiInput
    t[22] = layout(775, {arr16(773, kColorRangeEntry), picture()});                 // HMI_NumDisplay
    t[23] = layout(390, {picture()});                                               // HMI_AsciiDisplay
    // Four steps, the most a layout holds: a u8 of 4 at offset 70 gives 3 columns, then the u16 at
    // 71 counts rows.
    t[24] = layout(588, {arr8LessOne(70, kDataListColumn), arr16(71, kDataListRow),
                         arr16(586, kColorRangeEntry), picture()});      // HMI_DataList
    t[25] = layout(1760, {arr16(734, kWordCommentItem), picture()});     // HMI_WordComment
    t[26] = layout(459, {arr16(457, kAlarmEntry), picture()});           // HMI_AlarmList
    t[27] = layout(4044, {arr16(4042, kAlarmEntry), picture()});         // HMI_AlarmHistory
    t[28] = layout(805, {chartLines(804), picture()});                   // HMI_LineChart
    t[29] = layout(564, {arr8(563, kTrendPen), picture()});              // HMI_TrendChart
    t[30] = layout(798, {arr8(797, kChartChannel), picture()});          // HMI_BarChart
    t[31] = layout(622, {arr8(621, kXYLine), picture()});                // HMI_XYPlaneChart
    t[32] = layout(694, {arr8(693, kChartChannel), picture()});          // HMI_StatisticsPieChart
    t[33] = layout(684, {arr8(683, kChartChannel), picture()});          // HMI_StatisticsBarChart
    t[34] = layout(1298, {arr16(1296, kColorRangeEntry), picture()});    // HMI_PanelMeter
    t[35] = layout(776, {arr16(774, kLevelColorRangeEntry), picture()}); // HMI_LevelChart
    t[36] = layout(136, {picture()});                                    // HMI_Clock
    t[37] = layout(495);                                                 // HMI_BitPart
    t[38] = layout(805, {arr16(803, kWordPartCondition)});               // HMI_WordPart
    t[39] = layout(1364, {picture(), picture()});                        // HMI_KeypadButton
    t[40] = layout(103, {picture()});                                    // HMI_ValueDisplay
    t[41] = layout(103, {picture()});                                    // HMI_RangeDisplay
    t[49] = layout(412, {arr16(410, kHistoryTrendPen), picture()});      // HMI_HistoryTrendChart
    t[50] = layout(439, {arr16(437, kFloatingMessage), picture()});      // HMI_LocalFloating
    t[52] = layout(1407, {arr8(1406, kAdvanceAlarmColumn), picture()});  // HMI_AdvanceAlarmTable
    // The u16 at offset 3 is the value count that fileDataTable reads again and checks against the
    // array's count.
    t[53] = layout(5, {arr16(3, kDataTableValue)});                      // PartDataTable
    t[54] = layout(2479, {picture()});                                   // HMI_BitComment
    // The u16 at 48 is read twice: once for the state entries, then for the picture blocks, before
    // the fixed tail.
    t[55] = layout(50, {arr16(48, kStateEntry), statePictures(48), fixedSkip(kStateTail)}); // HMI_StateLamp
    t[56] =
        layout(495, {arr16(493, kStateEntry), statePictures(493), fixedSkip(kStateTail)}); // HMI_StateButton
    t[57] = layout(69);                                                                    // HMI_DynamicLine
    t[58] = layout(80);                                                                    // HMI_DynamicRect
    t[59] = layout(80);                                         // HMI_DynamicEllipse
    // No trailing data: the walk moves on straight after the 10-byte payload.
    t[60] = layout(10);                                         // PartDataAddress
    t[62] = layout(493, {picture()});                           // HMI_SliderSwitch
    t[65] = layout(431, {arr16(429, kComboItem), picture()});   // HMI_ComboBox
    t[67] = layout(110, {arr8(84, kLoggingColumn), picture()}); // HMI_LoggingDataList
    return t;
}

// Evaluated at compile time, so lookups never build the table at run time.
constexpr auto kLayouts = buildTable();

} // namespace

const PartTypeLayout *partTypeLayout(uint16_t type) {
    // Type 3, for example, was never assigned, so its payloadSize of 0 yields null just like a
    // type above 67.
    if (type > kHighestPartType || kLayouts[type].payloadSize == 0) return nullptr;
    return &kLayouts[type];
}
