#pragma once
// The page, window and keypad tables, the screen-macro settings and the six macro maps read from "Pages.sys".
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

inline constexpr int kPageTableEntries = 1024;   // page numbers 0..1023
inline constexpr int kWindowTableEntries = 1025; // window numbers 0..1024
inline constexpr int kScreenMacroEntries = 1025;
inline constexpr int kScreenRecordSize = 201;
inline constexpr int kKeypadRecordSize = 4;
inline constexpr int kPageTableEntrySize = 3; // u16 file number, u8 page-created mark

#pragma pack(push, 1)
struct ScreenMacroFlags {
    uint8_t openFlags;   // bit 0: the screen has an open macro
    uint8_t closeFlags;  // bit 0: close macro
    uint8_t cyclicFlags; // bit 0: cyclic macro
    uint16_t cyclicInterval;
};
#pragma pack(pop)
static_assert(sizeof(ScreenMacroFlags) == 5);

// Indexed by page or window number; all zero for screens not in the file.
extern std::array<ScreenMacroFlags, kScreenMacroEntries> pageMacroFlags;
extern std::array<ScreenMacroFlags, kScreenMacroEntries> windowMacroFlags;

// Screen number to the macro's byte code (the whole file; empty when the file could not be read).
using MacroMap = std::map<uint16_t, QByteArray>;
extern MacroMap pageOpenMacros;
extern MacroMap pageCloseMacros;
extern MacroMap pageCycleMacros;
extern MacroMap windowOpenMacros;
extern MacroMap windowCloseMacros;
extern MacroMap windowCycleMacros;

// Entry i (keypad file index, 0..keypad count) holds the keypad number; empty without keypads.
extern std::vector<uint16_t> keypadTable;
// Per page the in-page window state of the page widget: page count + 1 zeroed records.
extern std::vector<std::array<uint8_t, 10>> pageInPageWindowState;

// The page table ("sharedBaseTable4005") and the window table ("sharedWinTable4006").
// Numbers outside a table read as 0 and are never written.
uint16_t pageFileNumber(int page);
bool pageCreated(int page);
void setPageCreated(int page, bool created);
uint16_t windowFileNumber(int window);
// The keypad file index whose entry holds the number, or -1.
int keypadFileIndex(uint16_t keypadNumber);

struct PagesSysResult {
    bool ok = false;
    qint64 largestScreenFile = 0; // bytes of the largest page, window or keypad screen file
};

// Reads "Pages.sys" with the counts of the project information block. A file too short for
// the records the counts announce changes nothing and fails; bytes beyond them are not read.
// Records naming a screen outside its table, or a keypad index above the keypad count, are
// skipped. Creates the window-table segment.
PagesSysResult readPagesSys(const QString &path);

// Frees the tables and maps and zeroes the page and window tables (project reset).
void resetPageTables();
