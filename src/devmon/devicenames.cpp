/*
 * Holds the untranslated texts of the Object and Device Kind columns and the three functions that
 * turn a row's stored codes into entries of them. The texts are marked with QT_TRANSLATE_NOOP, so
 * translation tools collect them under the DevListBaseInf context while the arrays keep the plain
 * source strings; callers pass the returned pointer to QCoreApplication::translate with that same
 * context. objectNameIndex turns an entry's object type into the index objectName takes.
 * objectName and deviceKindName return null rather than read past their arrays, so callers test
 * the pointer before use.
 */
#include "devmon/devicenames.h"

#include <QtGlobal>
#include <array>

namespace devnames {

namespace {

// Indexed from 0 by the number objectNameIndex returns. The array's size is fixed by
// kObjectNameCount, so a longer initializer list fails to compile, while a shorter one leaves
// trailing null pointers. The last three entries, at indices 43 to 45, are also the targets of
// objectNameIndex's three explicit cases.
constexpr std::array<const char *, kObjectNameCount> kObjectNames = {
    QT_TRANSLATE_NOOP("DevListBaseInf", "Touch Switch"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "MultiSwitch"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Lamp"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Numerical Input"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Character Input"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Numerical Display"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Character Display"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "DataList"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Word Comment"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "AlarmList"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "AlarmHistory"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "LineChart"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "TrendChart"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "BarChart"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "XYPlaneChart"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "StatisticsPieChart"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "StatisticsBarChart"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "PanelMeter"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "LevelChart"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Clock"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Bit Part"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Word Part"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "KeySwitch"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "ValueDisplay"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "RangeDisplay"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "FloatingAlarm"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "IO_Module"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "AuxiliarySetup"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "SimpleMacro"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Recipe"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "FunctionKey"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "LoggingItem"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "HistoryTrendChart"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "LocalFloatingAlarm"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "AdvanceAlarmItemName"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "AdvanceAlarm"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Route"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Bit Comment"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "State Lamp"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "State Switch"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Advanced User Alarm Observation"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Advanced Alarm Popup Display"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Switching Screen/Switching Station No."),
    QT_TRANSLATE_NOOP("DevListBaseInf", "SlideSwitch"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "ComoBox"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "LoggingDataList"),
};

// Indexed by device kind code less one, so code 1 is the first entry and code 88 the last. The
// device list stores each row's kind already reduced by one and adds the one back before calling
// deviceKindName, so both ends use the same offset. A stored kind of 0 becomes 255 in its uint8_t,
// then 256 on the way back, and so finds no text.
constexpr std::array<const char *, kDeviceKindNameCount> kDeviceKindNames = {
    QT_TRANSLATE_NOOP("DevListBaseInf", "Write Device(Bit)"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Write Device(Word)"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Write Device(Basic)"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Display Switching Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Monitor Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Range Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Indirect Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Trigger Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Data Operation Device(Monitor)"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Data Operation Device(Write)"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Display Trigger Device(Bit)"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Display Range Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Trigger Range Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Write Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Read Trigger Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Write Trigger Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Recipe Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Upper Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Lower Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Deletion Trigger Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Reference Value Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Upper Device(X-Axis)"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Lower Device(X-Axis)"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Upper Device(Y-Axis)"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Lower Device(Y-Axis)"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "X-Axis Point Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Y-Axis Point Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Comment No.Offset Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Detailed No.Offset Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Group No.Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Detailed Group No.Offset Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "History Stored Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Standard Line Position Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Upper Line Position Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Lower Line Position Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Cursor Positional Date Output Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Graph Left End Date Output Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Graph Right End Date Output Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Logging Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Maximum Value Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Minimum Value Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Average Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Part Switching Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Hierarchy Switching Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Level Switching Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Group Switching Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Priority Level Attribute Switching Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Advanced User Alarm Observation Switching Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "General Comment Group Switching Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Middle Comment Group Switching Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Higher Comment Group Switching Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "External Output Trigger Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Alarm ID Storage Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Comment Group No. Storage Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Comment No. Storage Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Alarm Status Storage Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Occurred Date Storage Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Occurred Time Storage Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Restored Date Storage Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Restored Time Storage Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Checked Date Storage Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Checked Time Storage Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Level Storage Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Group Storage Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Occurred Frequency Storage Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Cumulative Time Storage Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Down Time Storage Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Full Notification Signal Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Comment Group Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Buffer Clear Completed Signal Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Log File Terminal Trigger Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Log File Terminal Processing Notification Signal Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Device Processing Counter Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Logging Trigger Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Store Trigger Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Logging Processing Notification Signal Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Writing Notification Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Writing Error Notification Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Storage Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Convert Trigger Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Converting Processing Notification Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Switching Base Screen"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Switching Keypad Window"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Switching Overlap Window1"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Switching Overlap Window2"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Switching Superimpose Window1"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Switching Superimpose Window2"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "X-Y Coordinate Device"),
};

} // namespace

// Bounds-checked read of the object table: any index below 0, or at 46 and above, yields null
// instead of indexing the array. objectNameIndex can produce such indices, for example -17 for a
// type code of 0, so callers must handle the null result.
const char *objectName(int index) {
    return index >= 0 && index < kObjectNameCount ? kObjectNames[size_t(index)] : nullptr;
}

// Kind codes start at 1, so code 1 reads element 0 and code 88 reads element 87. Code 0, negative
// codes and codes above 88 all return null.
const char *deviceKindName(int code) {
    return code >= 1 && code <= kDeviceKindNameCount ? kDeviceKindNames[size_t(code - 1)] : nullptr;
}

// Maps a 16-bit object type code onto the object table without checking the range. Codes 62, 65
// and 67 are placed by hand on indices 43, 44 and 45. Every other code is shifted down by 17, so
// code 17 gives 0 and code 59 gives 42. A code below 17 gives a negative index, and a code from 63
// up that is not 65 or 67 gives an index past 45; objectName turns both into null.
int objectNameIndex(uint16_t objectType) {
    switch (objectType) {
    case 62:
        return 43;
    case 65:
        return 44;
    case 67:
        return 45;
    default:
        // The cast keeps the subtraction in signed int, so code 5 yields -12 rather than a large
        // unsigned number.
        return int(objectType) - 17;
    }
}

} // namespace devnames
