#pragma once
// The project information block of "di200.ifo", kept in "sharedProjectIfo4010", and what its load sets up.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>

#pragma pack(push, 1)
struct ProjectInfo {
    char panelModelName[16]; // model the project was made for
    char com1PlcType[32];    // "NONE" when unused, "BARCODE" for a barcode reader
    char com1Settings[32];   // begins with the PLC model text; handed to every driver call
    char com2PlcType[32];
    char com2Settings[32];
    char com3PlcType[32];
    char com3Settings[32];
    char ethernetPlcType[32];
    char ethernetSettings[32];
    char ethernetSetup[18]; // names the Ethernet driver library
    int32_t com1AreaSize;   // memory-area bytes per station
    uint16_t com1StationCount;
    int32_t com2AreaSize;
    uint16_t com2StationCount;
    int32_t com3AreaSize;
    uint16_t com3StationCount;
    int32_t ethernetAreaSize;
    uint16_t ethernetStationCount;
    uint16_t direction; // 0 landscape, 1 portrait
    uint16_t startPage;
    uint16_t pageCount;
    uint16_t windowCount;
    uint16_t keypadCount;
    uint16_t commentGroupCount;
    uint8_t reserved[2];
    uint8_t barcodeEnabled; // barcode reader on COM1
    uint8_t barcodeTag[21]; // the device the reader's text goes to
    uint16_t barcodeLengthWords;
    uint8_t barcodeStartMode;
    uint8_t barcodeTerminator; // 0 ETX, 1 LF, 2 CR, 3 CR LF
    uint8_t barcodeByteSwap;
    uint8_t barcodePadding1;
    uint8_t barcodePadding2;
    uint16_t version; // editor version of the project
};
#pragma pack(pop)
static_assert(sizeof(ProjectInfo) == 359);
static_assert(offsetof(ProjectInfo, ethernetSetup) == 272);
static_assert(offsetof(ProjectInfo, com1AreaSize) == 290);
static_assert(offsetof(ProjectInfo, ethernetStationCount) == 312);
static_assert(offsetof(ProjectInfo, direction) == 314);
static_assert(offsetof(ProjectInfo, commentGroupCount) == 324);
static_assert(offsetof(ProjectInfo, barcodeEnabled) == 328);
static_assert(offsetof(ProjectInfo, barcodeLengthWords) == 350);
static_assert(offsetof(ProjectInfo, version) == 357);

// A copy of the block as it stands in its segment (all zero before any load).
ProjectInfo currentProjectInfo();

// One field of the block, read as the polling thread reads it: e.g.
// projectInfoField<uint16_t>(offsetof(ProjectInfo, pageCount)). 0 when there is no segment.
template <typename T> T projectInfoField(std::size_t offset);

// Milliseconds between the page tick's refresh blocks: 100, or 160 for projects of editor version 8 on.
extern uint32_t refreshPeriod;

// The steps of the load that belong to other services. Unset hooks do nothing, except `quit`,
// which by default asks the application's event loop to end with the given code.
struct ProjectInfoHooks {
    std::function<void()> createImages;
    std::function<void()> loadStationFlags;
    std::function<void(int exitCode)> quit;
};
ProjectInfoHooks &projectInfoHooks();

// Reads the project information file into its segment and sets up what depends on it.
// Returns 1 when the file could be opened, else 0 (nothing changed then).
int loadProjectInfo(const QString &path);

// Zeroes the segment and puts refreshPeriod back to its start value.
void resetProjectInfo();

extern template uint8_t projectInfoField<uint8_t>(std::size_t);
extern template uint16_t projectInfoField<uint16_t>(std::size_t);
extern template int32_t projectInfoField<int32_t>(std::size_t);
