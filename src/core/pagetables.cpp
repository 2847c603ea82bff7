/*
 * Rebuilds the page, window and keypad tables, the screen-macro flags and the six macro maps from
 * "Pages.sys". The file's layout comes from the current project information's counts: 2 bytes, the
 * page records, 2 bytes, the window records, 2 bytes, then the keypad records. readPagesSys first
 * checks that the file holds every announced record, and only then clears the old state. It then
 * writes file numbers into the BaseTable and WinTable segments and loads a macro file for each
 * screen whose flag has bit 0 set. The accessors read those segments within bounds, and
 * resetPageTables clears it all.
 */
#include "core/pagetables.h"

#include "core/binreader.h"
#include "core/commentstore.h"
#include "core/globals.h"
#include "core/projectinfo.h"
#include "core/segments.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

std::array<ScreenMacroFlags, kScreenMacroEntries> pageMacroFlags{};
std::array<ScreenMacroFlags, kScreenMacroEntries> windowMacroFlags{};
MacroMap pageOpenMacros;
MacroMap pageCloseMacros;
MacroMap pageCycleMacros;
MacroMap windowOpenMacros;
MacroMap windowCloseMacros;
MacroMap windowCycleMacros;
std::vector<uint16_t> keypadTable;
std::vector<std::array<uint8_t, 10>> pageInPageWindowState;

namespace {
// Offsets inside a page or window record.
constexpr qsizetype kRecNumber = 0;
constexpr qsizetype kRecFileNumber = 2;
constexpr qsizetype kRecOpenFlags = 4;
// The open, close and cyclic flag bytes sit 65 bytes apart. The u16 cyclic interval at 199 ends
// exactly at the 201-byte record size.
constexpr qsizetype kRecCloseFlags = 69;
constexpr qsizetype kRecCyclicFlags = 134;
constexpr qsizetype kRecCyclicInterval = 199;

// One set of file-name patterns, with %1 for the screen number, plus the three maps the loaded
// macros go into: one set for pages, one for windows.
struct MacroFiles {
    const char *open;
    const char *close;
    const char *cycle;
    MacroMap *openMap;
    MacroMap *closeMap;
    MacroMap *cycleMap;
};

// The pattern is appended directly to projectFolder; window 7's open macro, for example, comes
// from projectFolder + "pagemacro/byte_openw_7.mco". A missing or unreadable file gives an empty
// array, which the caller still stores in its map.
QByteArray readMacroFile(const char *pattern, uint16_t number) {
    QFile file(projectFolder + QString::fromLatin1(pattern).arg(number));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Screen files are named by the record's position in "Pages.sys", not by its screen number:
// position 0 with ".pag" is "/image1.pag". A missing file counts as 0 bytes.
qint64 screenFileSize(int position, const char *suffix) {
    const QFileInfo info(projectFolder + QStringLiteral("/image") + QString::number(position + 1) +
                         QLatin1String(suffix));
    return info.exists() ? info.size() : 0;
}

// One page or window record: file number into its table, comment set, flags and macros.
void applyScreenRecord(const BinReader &rec, uint16_t number, const MacroFiles &files,
                       std::array<ScreenMacroFlags, kScreenMacroEntries> &flags,
                       std::array<uint16_t, 1025> &commentSets) {
    // Callers only pass numbers below 1024 for pages and 1025 for windows, so both this 1025-entry
    // array and the flag array are indexed within bounds.
    commentSets[number] = 0;
    ScreenMacroFlags &f = flags[number];
    f.openFlags = *rec.u8(kRecOpenFlags);
    // The whole flag byte is kept, but only bit 0 decides whether the macro file is read; the
    // cyclic interval is stored even when there is no cyclic macro.
    if (f.openFlags & 1) (*files.openMap)[number] = readMacroFile(files.open, number);
    f.closeFlags = *rec.u8(kRecCloseFlags);
    if (f.closeFlags & 1) (*files.closeMap)[number] = readMacroFile(files.close, number);
    f.cyclicFlags = *rec.u8(kRecCyclicFlags);
    f.cyclicInterval = *rec.u16(kRecCyclicInterval);
    if (f.cyclicFlags & 1) (*files.cycleMap)[number] = readMacroFile(files.cycle, number);
}

// Empties the flag arrays, the maps and the keypad and in-page state; the page and window table
// segments are left as they are here.
void clearTables() {
    pageMacroFlags.fill({});
    windowMacroFlags.fill({});
    for (MacroMap *m : {&pageOpenMacros, &pageCloseMacros, &pageCycleMacros, &windowOpenMacros,
                        &windowCloseMacros, &windowCycleMacros})
        m->clear();
    keypadTable.clear();
    pageInPageWindowState.clear();
}
} // namespace

// Page entries are 3 bytes, a u16 file number followed by the created mark, so page 5's file
// number is read at offset 15. A missing segment or a page outside 0..1023 gives 0.
uint16_t pageFileNumber(int page) {
    const uint8_t *t = segmentData(SegmentId::BaseTable);
    if (!t || page < 0 || page >= kPageTableEntries) return 0;
    return loadField<uint16_t>(t, static_cast<std::size_t>(page) * kPageTableEntrySize);
}

bool pageCreated(int page) {
    const uint8_t *t = segmentData(SegmentId::BaseTable);
    if (!t || page < 0 || page >= kPageTableEntries) return false;
    // The created mark is the third byte of the entry, byte 17 for page 5; any nonzero value
    // counts as created.
    return loadField<uint8_t>(t, static_cast<std::size_t>(page) * kPageTableEntrySize + 2) != 0;
}

void setPageCreated(int page, bool created) {
    uint8_t *t = segmentData(SegmentId::BaseTable);
    // Out-of-range pages, or a missing segment, are silently ignored; the mark is stored as
    // exactly 1 or 0.
    if (t && page >= 0 && page < kPageTableEntries)
        storeField<uint8_t>(t, static_cast<std::size_t>(page) * kPageTableEntrySize + 2, created ? 1 : 0);
}

uint16_t windowFileNumber(int window) {
    const uint8_t *t = segmentData(SegmentId::WinTable);
    if (!t || window < 0 || window >= kWindowTableEntries) return 0;
    // Window entries are just a u16 file number, so window 1024 sits at offset 2048.
    return loadField<uint16_t>(t, static_cast<std::size_t>(window) * 2);
}

int keypadFileIndex(uint16_t keypadNumber) {
    // This is a linear search; if a number appears twice, the lower file index is returned.
    const auto it = std::find(keypadTable.begin(), keypadTable.end(), keypadNumber);
    return it == keypadTable.end() ? -1 : static_cast<int>(it - keypadTable.begin());
}

PagesSysResult readPagesSys(const QString &path) {
    PagesSysResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return result;
    const ProjectInfo info = currentProjectInfo();
    const qsizetype pagesAt = 2;
    // With 3 pages, 2 windows and 1 keypad: windowsAt = 2 + 603 + 2 = 607, keypadsAt = 607 + 402 +
    // 2 = 1011, end = 1011 + 4 = 1015.
    const qsizetype windowsAt = pagesAt + qsizetype(info.pageCount) * kScreenRecordSize + 2;
    const qsizetype keypadsAt = windowsAt + qsizetype(info.windowCount) * kScreenRecordSize + 2;
    const qsizetype end = keypadsAt + qsizetype(info.keypadCount) * kKeypadRecordSize;
    // Only what the counts announce is read; a file that cannot hold it all fails before
    // anything is changed, so no table is ever half rebuilt.
    const QByteArray data = file.read(end);
    file.close();
    if (data.size() < end) return result;
    const BinReader reader(data);

    clearTables();
    // One zeroed record per page plus one, rebuilt on every successful read.
    pageInPageWindowState.assign(std::size_t(info.pageCount) + 1, {});
    uint8_t *pageTable = segmentData(SegmentId::BaseTable);
    // An existing page table is reused without zeroing, so pages absent from this file keep their
    // earlier file numbers and created marks.
    if (!pageTable) pageTable = createSegment(SegmentId::BaseTable);
    uint8_t *windowTable = createSegment(SegmentId::WinTable); // zeroed on creation

    const MacroFiles pageFiles{"pagemacro/byte_openp_%1.mco",
                               "pagemacro/byte_closep_%1.mco",
                               "pagemacro/byte_cyclep_%1.mco",
                               &pageOpenMacros,
                               &pageCloseMacros,
                               &pageCycleMacros};
    const MacroFiles windowFiles{"pagemacro/byte_openw_%1.mco",
                                 "pagemacro/byte_closew_%1.mco",
                                 "pagemacro/byte_cyclew_%1.mco",
                                 &windowOpenMacros,
                                 &windowCloseMacros,
                                 &windowCycleMacros};
    qint64 largest = 0;

    for (int i = 0; i < info.pageCount; ++i) {
        // Each record is a 201-byte view at position i inside the page section.
        const BinReader rec(data.constData() + pagesAt + qsizetype(i) * kScreenRecordSize, kScreenRecordSize);
        const uint16_t number = *rec.u16(kRecNumber);
        // A record whose number falls outside the table changes no table or macro, but its screen
        // file still counts toward the largest size.
        if (number < kPageTableEntries) {
            storeField<uint16_t>(pageTable, std::size_t(number) * kPageTableEntrySize,
                                 *rec.u16(kRecFileNumber));
            applyScreenRecord(rec, number, pageFiles, pageMacroFlags, pageCommentSet);
        }
        largest = std::max(largest, screenFileSize(i, ".pag"));
    }
    for (int i = 0; i < info.windowCount; ++i) {
        const BinReader rec(data.constData() + windowsAt + qsizetype(i) * kScreenRecordSize,
                            kScreenRecordSize);
        const uint16_t number = *rec.u16(kRecNumber);
        if (number < kWindowTableEntries) {
            storeField<uint16_t>(windowTable, std::size_t(number) * 2, *rec.u16(kRecFileNumber));
            applyScreenRecord(rec, number, windowFiles, windowMacroFlags, windowCommentSet);
        }
        largest = std::max(largest, screenFileSize(i, ".win"));
    }
    if (info.keypadCount != 0) {
        // There are count + 1 entries because indices run 0..count. With 2 keypads, entries 0..2
        // exist and index 3 is skipped; entries no record names stay 0.
        keypadTable.assign(std::size_t(info.keypadCount) + 1, 0);
        for (int i = 0; i < info.keypadCount; ++i) {
            const qsizetype at = keypadsAt + qsizetype(i) * kKeypadRecordSize;
            // Keypad records are read through the reader over the whole data, at their absolute
            // offset: a u16 number, then a u16 index.
            const uint16_t number = *reader.u16(at);
            const uint16_t index = *reader.u16(at + 2);
            if (index <= info.keypadCount) keypadTable[index] = number;
            largest = std::max(largest, screenFileSize(i, ".pad"));
        }
    }
    // largestScreenFile covers page, window and keypad files alike, taken by position across all
    // three sections.
    result.ok = true;
    result.largestScreenFile = largest;
    return result;
}

// Both segments are zeroed byte by byte over their full spec size when they exist; neither is
// created here.
void resetPageTables() {
    clearTables();
    if (uint8_t *t = segmentData(SegmentId::BaseTable))
        for (std::size_t i = 0; i < segmentSpec(SegmentId::BaseTable).size; ++i)
            storeField<uint8_t>(t, i, 0);
    if (uint8_t *t = segmentData(SegmentId::WinTable))
        for (std::size_t i = 0; i < segmentSpec(SegmentId::WinTable).size; ++i)
            storeField<uint8_t>(t, i, 0);
}
