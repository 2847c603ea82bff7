/*
 * Reads the core's binary project tables into the globals defined here. The loaders open their
 * file through openTable and walk it with a TableCursor, whose takes move forward only when the
 * bytes exist. Counted lists go through readRecords, for fixed-size records, and readGroups, for
 * records whose own count field says how many member records follow. The lists and the sections of
 * system.alm are built in locals and stored, with their presence marks, only once read whole.
 * resetCoreTables has to run before a reload, since loadAsciiCommands appends to its list.
 */
#include "core/coretables.h"

#include "core/binreader.h"
#include "core/projectfiles.h"
#include "core/statereport.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <optional>

uint16_t asciiCommandCount = 0;
std::vector<AsciiCommandRecord> asciiCommands;
AdvanceAlarmTables advanceAlarmTables;
FloatingBannerTable floatingBannerTable;
TimedTable timeActionTable;
TimedTable soundTable;
std::vector<RecordGroup> bitTriggerEntries;
std::vector<RecordGroup> simpleMacros;
std::array<uint8_t, tablesize::kStandByRecord> standByRecord{};
uint8_t advanceAlarmPopupPresent = 0;
uint8_t floatingBannerPresent = 0;
uint8_t bitTriggerActionsPresent = 0;
uint8_t simpleMacrosPresent = 0;
uint8_t recipeTablePresent = 0;

// Built on first call, so startup code can bind a hook before any loader runs, whatever order
// global objects are created in.
CoreTableHooks &coreTableHooks() {
    static CoreTableHooks hooks;
    return hooks;
}

namespace {
using namespace tablesize;

// Reads a table front to back; every take fails once the file has no more for it.
class TableCursor {
public:
    // m_bytes is declared before m_reader, so the bytes are moved in before the reader is built
    // over them; swapping the two declarations would build the reader over a not yet constructed
    // array.
    explicit TableCursor(QByteArray bytes) : m_bytes(std::move(bytes)), m_reader(m_bytes) {}
    std::optional<uint8_t> u8() { return advance(m_reader.u8(m_at), 1); }
    std::optional<uint16_t> u16() { return advance(m_reader.u16(m_at), 2); }
    std::optional<QByteArray> take(qsizetype n) { return advance(m_reader.bytes(m_at, n), n); }
    bool skip(qsizetype n) { return take(n).has_value(); }

private:
    // The position moves by n only when the read succeeded, so a failed take consumes nothing.
    template <typename T> std::optional<T> advance(std::optional<T> value, qsizetype n) {
        if (value) m_at += n;
        return value;
    }
    QByteArray m_bytes;
    BinReader m_reader;
    qsizetype m_at = 0;
};

std::optional<TableCursor> openTable(const char *name) {
    QFile file(projectfiles::path(QString::fromUtf8(name)));
    // An absent or unreadable file gives nullopt, which every loader treats as a missing table.
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return TableCursor(file.readAll());
}

// `count` records of `size` bytes, each followed by as many members of `memberSize` bytes as
// the count at `countAt` of the record (a byte, or a u16 when `wideCount`).
std::optional<std::vector<RecordGroup>> readGroups(TableCursor &in, int count, qsizetype size,
                                                   qsizetype countAt, bool wideCount, qsizetype memberSize) {
    std::vector<RecordGroup> groups;
    for (int i = 0; i < count; ++i) {
        RecordGroup group;
        const auto record = in.take(size);
        // A short record or member drops the whole result, so callers never get a partial group
        // list.
        if (!record) return std::nullopt;
        group.record = *record;
        const BinReader fields(group.record);
        // The count sits inside the record just read; e.g. a 288-byte bit-trigger entry holds its
        // action count in its last byte, so a count of 3 consumes 288 + 3 × 67 = 489 bytes.
        const int members = wideCount ? *fields.u16(countAt) : *fields.u8(countAt);
        for (int m = 0; m < members; ++m) {
            const auto member = in.take(memberSize);
            if (!member) return std::nullopt;
            group.members.push_back(*member);
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

std::optional<std::vector<QByteArray>> readRecords(TableCursor &in, int count, qsizetype size) {
    std::vector<QByteArray> records;
    for (int i = 0; i < count; ++i) {
        const auto record = in.take(size);
        if (!record) return std::nullopt;
        records.push_back(*record);
    }
    return records;
}

// Section 1 of system.alm: the floating alarm banner. False when the file ended inside it.
bool readBannerSection(TableCursor &in) {
    // Each section opens with two skipped bytes and a presence byte; a presence of 0 is a success,
    // so the next section is still read.
    if (!in.skip(2)) return false;
    const auto present = in.u8();
    if (!present) return false;
    if (*present == 0) return true;
    const auto record = in.take(kBannerRecord);
    if (!record) return false;
    // The message count is the u16 at offset 85, the record's last two bytes; table and mark are
    // set only after every 95-byte message is read.
    const auto messages = readRecords(in, *BinReader(*record).u16(85), kBannerMessage);
    if (!messages) return false;
    floatingBannerPresent = 1;
    floatingBannerTable = {*record, *messages};
    return true;
}

// Section 2: the bit-triggered action lists.
bool readBitTriggerSection(TableCursor &in) {
    if (!in.skip(2)) return false;
    const auto present = in.u8();
    if (!present) return false;
    if (*present == 0) return true;
    // One byte before the entry count is skipped; the count is a single byte, so at most 255
    // entries.
    if (!in.skip(1)) return false;
    const auto count = in.u8();
    if (!count) return false;
    auto entries = readGroups(in, *count, kBitTriggerEntry, kBitTriggerEntry - 1, false, kButtonAction);
    if (!entries) return false;
    bitTriggerActionsPresent = 1;
    bitTriggerEntries = std::move(*entries);
    return true;
}

// Section 3: screen control options, simple macros and the screen-state report devices.
bool readScreenControlSection(TableCursor &in) {
    if (!in.skip(2)) return false;
    const auto present = in.u8();
    if (!present) return false;
    const std::array<uint8_t, kScreenControlOptions> cleared{};
    // The hook gets all-zero options before the presence byte is tested, so an absent or cut
    // section still clears options left from an earlier project.
    if (coreTableHooks().setControlOptions) coreTableHooks().setControlOptions(cleared.data());
    if (*present == 0) return true;
    const auto options = in.take(kScreenControlOptions);
    if (!options) return false;
    const auto *optionBytes = reinterpret_cast<const uint8_t *>(options->constData());
    // Only the first six option bytes decide whether the file's options are handed on; with all
    // six zero the hook keeps the zeros sent above.
    const bool controlOn = std::any_of(optionBytes, optionBytes + 6, [](uint8_t b) { return b != 0; });
    // The macro count is the u16 in the last two option bytes; when it is nonzero, two more bytes
    // precede the macro headers, each of which holds its step count in its last byte.
    const uint16_t macroCount = *BinReader(*options).u16(133);
    std::optional<std::vector<RecordGroup>> macros;
    if (macroCount > 0) {
        if (!in.skip(2)) return false;
        macros =
            readGroups(in, macroCount, kSimpleMacroHeader, kSimpleMacroHeader - 1, false, kSimpleMacroStep);
        if (!macros) return false;
    }
    const auto report = in.take(kStateReport);
    if (!report) return false;
    // Nothing from the file is applied until the 25-byte state report is also read, so a cut
    // anywhere here leaves macros and report as they were and the options cleared.
    if (controlOn && coreTableHooks().setControlOptions) coreTableHooks().setControlOptions(optionBytes);
    if (macros) {
        simpleMacrosPresent = 1;
        simpleMacros = std::move(*macros);
    }
    setStateReportRecord(reinterpret_cast<const uint8_t *>(report->constData()));
    return true;
}
} // namespace

void loadAsciiCommands() {
    auto in = openTable("/AsciiCommand.dat");
    if (!in) return;
    const auto count = in->u16();
    if (!count) return;
    for (int i = 0; i < *count; ++i) {
        const auto length = in->u16();
        // A command longer than its record holds, or cut by the file's end, ends the list there.
        if (!length || *length > kAsciiCommandText) break;
        const auto text = in->take(*length);
        if (!text) break;
        // Value-initialised, so the text bytes past length are zero.
        AsciiCommandRecord record{};
        record.length = *length;
        std::memcpy(record.text, text->constData(), size_t(text->size()));
        asciiCommands.push_back(record);
    }
    // The count follows the commands actually stored, not the file's header; e.g. a header of 10
    // whose fourth length is 300 gives 3.
    asciiCommandCount = uint16_t(asciiCommands.size());
}

void loadAdvanceAlarms() {
    auto in = openTable("/AdvanceAlarm.dat");
    const auto flags = in ? in->u8() : std::nullopt;
    // A missing file, a missing or zero flag byte, or fewer than two bytes after it disables the
    // table; bits 0x01, 0x02 and 0x04 then select the general record, the popup record and the
    // group list, in that file order.
    if (!flags || *flags == 0 || !in->skip(2)) {
        advanceAlarmTables.enabled = 0;
        return;
    }
    if (*flags & 0x01) {
        const auto general = in->take(kAdvanceAlarmGeneral);
        if (!general) return;
        advanceAlarmTables.general = *general;
    }
    if (*flags & 0x02) {
        const auto popup = in->take(kAdvanceAlarmPopup);
        if (!popup) return;
        advanceAlarmTables.popupRecord = *popup;
        advanceAlarmPopupPresent = 1;
    }
    // Only a full group list sets enabled; e.g. flags 0x05 read the 65-byte general record, then
    // the groups, and no popup.
    if (!(*flags & 0x04)) return;
    const auto groupCount = in->u16();
    if (!groupCount || *groupCount == 0) return;
    // Each 514-byte group carries a u16 item count at offset 512, its last two bytes; its items
    // are 105 bytes each.
    auto groups = readGroups(*in, *groupCount, kAdvanceAlarmGroup, 512, true, kAdvanceAlarmItem);
    if (!groups) return;
    advanceAlarmTables.groups = std::move(*groups);
    advanceAlarmTables.enabled = 1;
}

void loadSystemAlarm() {
    auto in = openTable("/system.alm");
    if (!in) return;
    // The sections share one cursor and must be read in this order; the first cut ends the read,
    // so later sections and the stand-by record are not touched.
    if (!readBannerSection(*in) || !readBitTriggerSection(*in) || !readScreenControlSection(*in)) return;
    const auto record = in->take(kStandByRecord);
    // Cleared even when the 26-byte record is missing, so a file that ends after section 3 leaves
    // an all-zero stand-by record.
    standByRecord.fill(0);
    if (record) std::memcpy(standByRecord.data(), record->constData(), standByRecord.size());
}

void createRecipeObjects() {
    if (coreTableHooks().createRecipeObjects) coreTableHooks().createRecipeObjects();
}

void loadTimeActions() {
    auto in = openTable("/TimeAction.dat");
    // Only a missing file clears enabled; the other early returns leave enabled and the tables as
    // they were.
    if (!in) {
        timeActionTable.enabled = 0;
        return;
    }
    // A control byte of 0 skips the 64-byte control block, but the action list is still read.
    const auto controlPresent = in->skip(2) ? in->u8() : std::nullopt;
    if (!controlPresent) return;
    if (*controlPresent) {
        const auto control = in->take(kTimeActionControl);
        if (!control) return;
        timeActionTable.control = *control;
    }
    const auto actionsPresent = in->u8();
    if (!actionsPresent || *actionsPresent == 0) return;
    const auto countBytes = in->take(2);
    if (!countBytes) return;
    // Only the first of the two count bytes is used, so at most 255 entries are read.
    const int count = uint8_t(countBytes->at(0));
    if (count == 0) return;
    auto entries = readRecords(*in, count, kTimeActionEntry);
    if (!entries) return;
    timeActionTable.entries = std::move(*entries);
    timeActionTable.enabled = 1;
}

void loadSoundSetup() {
    auto in = openTable("/SoundSetup.dat");
    if (!in) {
        soundTable.enabled = 0;
        return;
    }
    const auto present = in->skip(2) ? in->u8() : std::nullopt;
    if (!present || *present == 0) return;
    // The sound list has a u16 count of 59-byte entries and no control block.
    const auto count = in->u16();
    if (!count || *count == 0) return;
    auto entries = readRecords(*in, *count, kSoundEntry);
    if (!entries) return;
    soundTable.entries = std::move(*entries);
    soundTable.enabled = 1;
}

void resetCoreTables() {
    asciiCommandCount = 0;
    asciiCommands.clear();
    advanceAlarmTables = {};
    floatingBannerTable = {};
    timeActionTable = {};
    soundTable = {};
    bitTriggerEntries.clear();
    simpleMacros.clear();
    standByRecord.fill(0);
    advanceAlarmPopupPresent = 0;
    floatingBannerPresent = 0;
    bitTriggerActionsPresent = 0;
    simpleMacrosPresent = 0;
    recipeTablePresent = 0;
}
