#pragma once
// The project tables the core reads at every load ("AsciiCommand.dat", "AdvanceAlarm.dat",
// "system.alm", "TimeAction.dat", "SoundSetup.dat"), kept record by record for the services
// that own their meaning, with the presence marks other parts of the runtime test.
//
// A file that ends before its counts do stops the read there: sections read whole before the
// cut stay, the section that was cut is dropped whole (its table empty, its mark untouched),
// so no owner ever sees a half-filled table or a record past the file's end.
#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tablesize {
inline constexpr int kAsciiCommandText = 256;
inline constexpr int kAdvanceAlarmGeneral = 65;
inline constexpr int kAdvanceAlarmPopup = 1332;
inline constexpr int kAdvanceAlarmGroup = 514;
inline constexpr int kAdvanceAlarmItem = 105;
inline constexpr int kBannerRecord = 87;
inline constexpr int kBannerMessage = 95;
inline constexpr int kBitTriggerEntry = 288;
inline constexpr int kButtonAction = 67;
inline constexpr int kScreenControlOptions = 135;
inline constexpr int kSimpleMacroHeader = 524;
inline constexpr int kSimpleMacroStep = 383;
inline constexpr int kStateReport = 25;
inline constexpr int kStandByRecord = 26;
inline constexpr int kTimeActionControl = 64;
inline constexpr int kTimeActionEntry = 139;
inline constexpr int kSoundEntry = 59;
} // namespace tablesize

#pragma pack(push, 1)
// One command of "AsciiCommand.dat": its length and up to 256 bytes of text.
struct AsciiCommandRecord {
    uint16_t length;
    char text[tablesize::kAsciiCommandText];
};
#pragma pack(pop)
static_assert(sizeof(AsciiCommandRecord) == 258);

// The ASCII command strings of the macro engine's preset-string built-in, in file order
// (the first is number 0); numbers of asciiCommandCount or more name nothing.
extern uint16_t asciiCommandCount;
extern std::vector<AsciiCommandRecord> asciiCommands;

// A record with the records that follow it (a group and its items, an entry and its actions).
struct RecordGroup {
    QByteArray record;
    std::vector<QByteArray> members;
};

struct AdvanceAlarmTables {
    QByteArray general;     // 65 bytes when the file has the section
    QByteArray popupRecord; // 1332 bytes when the popup is configured
    std::vector<RecordGroup> groups;
    uint8_t enabled = 0;
};
extern AdvanceAlarmTables advanceAlarmTables;

struct FloatingBannerTable {
    QByteArray record; // the 87-byte banner record
    std::vector<QByteArray> messages;
};
extern FloatingBannerTable floatingBannerTable;

struct TimedTable {
    QByteArray control; // TimeAction.dat's 64-byte PLC control block; unused by the sound table
    std::vector<QByteArray> entries;
    uint8_t enabled = 0;
};
extern TimedTable timeActionTable;
extern TimedTable soundTable;

extern std::vector<RecordGroup> bitTriggerEntries; // a 288-byte entry and its 67-byte actions
extern std::vector<RecordGroup> simpleMacros;      // a 524-byte header and its 383-byte steps
extern std::array<uint8_t, tablesize::kStandByRecord> standByRecord;

// Presence marks read by the page tick, screen changes and the macro scheduler.
extern uint8_t advanceAlarmPopupPresent;
extern uint8_t floatingBannerPresent;
extern uint8_t bitTriggerActionsPresent;
extern uint8_t simpleMacrosPresent;
extern uint8_t recipeTablePresent;

// Services the readers hand records to once their owners exist; unbound hooks do nothing.
struct CoreTableHooks {
    // Screen control's option record (135 bytes): first all zero, then the file's when it asks.
    std::function<void(const uint8_t *record)> setControlOptions;
    // Creates the recipe table and the advance recipe object, which read their own files.
    std::function<void()> createRecipeObjects;
};
CoreTableHooks &coreTableHooks();

void loadAsciiCommands();
void loadAdvanceAlarms();
void loadSystemAlarm();
void createRecipeObjects();
void loadTimeActions();
void loadSoundSetup();

// Every table and mark back to a fresh program's state (project reset); hooks stay bound.
void resetCoreTables();
