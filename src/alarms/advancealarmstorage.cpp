// The advance alarm records beyond the running scan: the retained region of the sram file,
// the dump file and the CSV export of the saving groups.
#include "alarms/advancealarmmanager.h"

#include "core/clock.h"
#include "core/commentstore.h"
#include "core/globals.h"
#include "core/plcaccess.h"
#include "core/sramfile.h"
#include "core/valuehelpers.h"
#include "logging/utf16field.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <cstring>

namespace {

// The writer name passed with every device write of the storage code.
constexpr const char16_t *kWriter = u"Advance Alarm";

// Where the fields of a record sit in its 40-byte retained slot.
constexpr int kSlotItem = 0;
// The item takes 2 bytes at 0. The four 8-byte times sit at 2, 10, 18 and 26, the 4-byte count at
// 34 and the active byte at 38, and byte 39 stays zero.
constexpr int kSlotOccur = 2;
constexpr int kSlotCheck = 10;
constexpr int kSlotRestore = 18;
constexpr int kSlotAccumulated = 26;
constexpr int kSlotCount = 34;
constexpr int kSlotActive = 38;

bool readBit(const DeviceTag &tag) {
    DeviceTag t = tag;
    plcAccess.readDevice(t);
    return ValueHelpers::bitStateEquals(t, 1);
}

void write(const DeviceTag &tag, int32_t value) {
    plcAccess.writeDevice(tag, value, {}, kWriter);
}

// A folder or file name from the project must stay one path component inside its folder.
bool safeName(const QString &name) {
    // The check rejects separators and dot names. An empty name passes it.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

// Byte copies let the packed slot hold values at unaligned offsets.
template <typename T> void put(uint8_t *slot, int at, T value) {
    std::memcpy(slot + at, &value, sizeof value);
}

template <typename T> T take(const uint8_t *slot, int at) {
    T value;
    std::memcpy(&value, slot + at, sizeof value);
    return value;
}

QString csvField(const QString &text) {
    // Only text with a comma, quote or line break is quoted, so a"b,c becomes "a""b,c".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString deviceText(const DeviceTag &tag) {
    const QString name = QString::fromLatin1(tag.name, int(qstrnlen(tag.name, sizeof tag.name)));
    // Point grouping 2 prints the address in octal and any other grouping in decimal. For example,
    // a name X with address 10 gives X12 in octal.
    QString text = name + QString::number(tag.address, tag.pointGrouping() == 2 ? 8 : 10);
    // A word device in write mode 1 gets "-" and its bit number appended.
    if (tag.kind == kKindWord && tag.writeMode() == 1)
        text += QLatin1Char('-') + QString::number(tag.bitNumber());
    return text;
}

} // namespace

QString AdvanceAlarmManager::basePath(uint8_t storage) {
    static const char *const names[] = {"nand/", "sd/", "usb/"};
    // Storage 0, 1 and 2 pick nand, sd and usb. 3 and above give an empty path, and the file
    // writes then fail.
    if (storage > 2) return {};
    return QLatin1String("project/") + QLatin1String(names[storage]) + QString::number(processId) +
           QLatin1String("/AdvanceAlarm/");
}

QString AdvanceAlarmManager::timeText(int64_t seconds) {
    // A zero or negative time prints "0" instead of a local date.
    if (seconds <= 0) return QStringLiteral("0");
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// The accumulated seconds counted from 1970-01-01 00:00:00 UTC.
QString AdvanceAlarmManager::accumulatedText(int64_t seconds) {
    if (seconds <= 0) return QStringLiteral("0");
    // For example, 90061 seconds is 1970/01/2 01:01:01.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy/MM/d HH:mm:ss"));
}

int64_t AdvanceAlarmManager::retainedBlock(uint16_t g) const {
    // Blocks lie back to back from kRetainedRegion, each a 2-byte count followed by one 40-byte
    // slot per record, spare included. Two groups of 11 records put group 1 at 0x13800 + 442.
    // Resizing any group moves every later block.
    int64_t offset = kRetainedRegion;
    for (uint16_t k = 0; k < g && k < m_groupCount; ++k)
        offset += 2 + int64_t(m_state[k].records.size()) * kRetainedSlot;
    return offset;
}

// --- load ----------------------------------------------------------------------------------

void AdvanceAlarmManager::prepareStorage() {
    for (uint16_t g = 0; g < m_groupCount; ++g) {
        Group &group = m_state[g];
        // Save latches and minute counters restart at every load.
        group.saveLatch = 0;
        group.minuteCounter = 0;
        const AdvanceAlarmGroupRecord &gr = m_groups[g];
        if (!gr.savingOn()) continue;
        const QString base = basePath(gr.storage());
        const QString folder = utf16Field(gr.folderName, 32);
        // Folders are made only for saving groups, on both storages, when the base resolves and
        // the name passes safeName.
        if (!base.isEmpty() && safeName(folder)) QDir().mkpath(base + folder);
        const QString secondBase = basePath(gr.secondStorage());
        const QString second = utf16Field(gr.secondFolderName, 32);
        if (!secondBase.isEmpty() && safeName(second)) QDir().mkpath(secondBase + second);
    }
}

void AdvanceAlarmManager::restoreFromSram() {
    for (uint16_t g = 0; g < m_groupCount; ++g) {
        const AdvanceAlarmGroupRecord &gr = m_groups[g];
        Group &group = m_state[g];
        const int64_t block = retainedBlock(g);
        uint16_t count = 0;
        // A failed read counts as no records.
        if (!sram::readAt(block, &count, sizeof count)) count = 0;
        const uint16_t capacity = uint16_t(group.records.size() - 1);
        // A stored count of 300 for a group of capacity 100 restores 100 records.
        group.storedCount = std::min(count, capacity);
        uint16_t n = uint16_t(group.items.size());
        // A history group restores its stored records in order. A fixed group restores one slot
        // per item.
        if (gr.isHistory()) {
            n = group.storedCount;
            group.recordCount = n;
        }
        for (uint16_t j = 0; j < n; ++j) {
            AdvanceAlarmRecord &r = group.records[j];
            // Each record is rebuilt from zero, so a failed read or an unknown item leaves only
            // its group and display number.
            r = AdvanceAlarmRecord{};
            r.group = g;
            r.displayNumber = gr.isHistory() ? j : 0;
            uint8_t slot[kRetainedSlot];
            if (!sram::readAt(block + 2 + int64_t(j) * kRetainedSlot, slot, sizeof slot)) continue;
            const uint16_t item = take<uint16_t>(slot, kSlotItem);
            // A slot naming an item the group does not have restores as an empty record.
            if (item >= group.items.size()) continue;
            r.item = item;
            if (!gr.isHistory()) r.displayNumber = item;
            r.occurTime = take<int64_t>(slot, kSlotOccur);
            r.checkTime = take<int64_t>(slot, kSlotCheck);
            r.restoreTime = take<int64_t>(slot, kSlotRestore);
            r.accumulated = take<int64_t>(slot, kSlotAccumulated);
            r.count = take<uint32_t>(slot, kSlotCount);
            r.active = take<uint8_t>(slot, kSlotActive);
            // The slot holds no level, alarm group, last duration or text set. Level and group are
            // taken from the item.
            r.level = group.items[item].level;
            r.alarmGroup = group.items[item].alarmGroup;
        }
    }
}

// --- retain operations ------------------------------------------------------------------------

void AdvanceAlarmManager::writeRetainedCount(uint16_t g, uint16_t count) {
    sram::writeAt(retainedBlock(g), &count, sizeof count);
}

void AdvanceAlarmManager::writeSlot(uint16_t g, uint16_t position, const AdvanceAlarmRecord *record) {
    // A null record writes a slot of zeros.
    uint8_t slot[kRetainedSlot] = {};
    if (record) {
        put(slot, kSlotItem, record->item);
        put(slot, kSlotOccur, record->occurTime);
        put(slot, kSlotCheck, record->checkTime);
        put(slot, kSlotRestore, record->restoreTime);
        put(slot, kSlotAccumulated, record->accumulated);
        put(slot, kSlotCount, record->count);
        put(slot, kSlotActive, record->active);
    }
    sram::writeAt(retainedBlock(g) + 2 + int64_t(position) * kRetainedSlot, slot, sizeof slot);
}

void AdvanceAlarmManager::retainNewRecord(uint16_t g) {
    if (g >= m_groupCount) return;
    const Group &group = m_state[g];
    if (group.storedCount >= group.records.size()) return;
    // The count written is storedCount + 1 because the caller increments storedCount only after
    // this call.
    writeRetainedCount(g, uint16_t(group.storedCount + 1));
    writeSlot(g, group.storedCount, &group.records[group.storedCount]);
}

void AdvanceAlarmManager::retainRecord(uint16_t g, uint16_t position) {
    if (g >= m_groupCount || position >= m_state[g].records.size()) return;
    writeSlot(g, position, &m_state[g].records[position]);
}

void AdvanceAlarmManager::clearRetainedGroup(uint16_t g) {
    if (g >= m_groupCount) return;
    const Group &group = m_state[g];
    writeRetainedCount(g, 0);
    // The count is zeroed first. A history group zeroes only its stored slots, a fixed group every
    // slot.
    const std::size_t slotCount = m_groups[g].isHistory()
                                      ? std::min<std::size_t>(group.storedCount, group.records.size())
                                      : group.records.size();
    if (slotCount == 0) return;
    // One write of zeros, so 5 stored records write 200 bytes after the count.
    const QByteArray zeros(qsizetype(slotCount * kRetainedSlot), '\0');
    sram::writeAt(retainedBlock(g) + 2, zeros.constData(), std::size_t(zeros.size()));
}

void AdvanceAlarmManager::retainFrom(uint16_t g, uint16_t position) {
    if (g >= m_groupCount) return;
    const Group &group = m_state[g];
    // For a history group, every slot from position on is rewritten, because a delete has shifted
    // those records down.
    writeRetainedCount(g, group.storedCount);
    if (m_groups[g].isHistory()) {
        for (uint16_t k = position; k < group.storedCount; ++k)
            writeSlot(g, k, &group.records[k]);
    } else if (position < group.records.size()) {
        writeSlot(g, position, nullptr);
    }
}

// --- save step -------------------------------------------------------------------------------

void AdvanceAlarmManager::saveStep() {
    for (uint16_t g = 0; g < m_groupCount; ++g) {
        const AdvanceAlarmGroupRecord &gr = m_groups[g];
        // Groups that are not saving and groups of kind 2 are skipped in both passes.
        if (!gr.savingOn() || gr.kind() == 2) continue;
        Group &group = m_state[g];
        const uint8_t mode = gr.csvTrigger();
        // Mode 0 exports on the save trigger's rising edge and mode 1 on its falling edge. This is
        // checked on every scan, with saveLatch holding the trigger's last state.
        if (mode != 0 && mode != 1) continue;
        const bool bit = readBit(gr.saveTrigger);
        if (mode == 0 && bit && !group.saveLatch) exportCsv(g);
        if (mode == 1 && !bit && group.saveLatch) exportCsv(g);
        group.saveLatch = bit ? 1 : 0;
    }
    const int64_t t = now();
    // The rest runs at most once per 60 clock seconds. A clock set back by a minute or more also
    // runs it.
    if (std::llabs(t - m_lastMinuteStep) < 60) return;
    m_lastMinuteStep = t;
    for (uint16_t g = 0; g < m_groupCount; ++g) {
        const AdvanceAlarmGroupRecord &gr = m_groups[g];
        if (!gr.savingOn() || gr.kind() == 2) continue;
        // Each saving group rewrites its dump file at every minute step, whatever its CSV mode.
        writeDumpFile(g, basePath(gr.storage()));
        switch (gr.csvTrigger()) {
        case 2: {
            // Every group counts its own minute steps; an interval of 0 never exports.
            Group &group = m_state[g];
            ++group.minuteCounter;
            if (gr.saveInterval != 0 && group.minuteCounter % gr.saveInterval == 0) {
                group.minuteCounter = 0;
                exportCsv(g);
            }
            break;
        }
        // Modes 3 and 4 export at each minute step while the trigger is on or off.
        case 3:
            if (readBit(gr.saveTrigger)) exportCsv(g);
            break;
        case 4:
            if (!readBit(gr.saveTrigger)) exportCsv(g);
            break;
        default:
            break;
        }
    }
}

bool AdvanceAlarmManager::writeFile(uint16_t g, const QString &path,
                                    const std::function<QByteArray()> &content) {
    const AdvanceAlarmGroupRecord &gr = m_groups[g];
    const uint16_t options = gr.saveOptions;
    // With saveOptions 0x2 the saving bit is on while the write runs. With 0x4 the error bit
    // follows the result, written only when it changes.
    if (options & 0x2) write(gr.savingBit, 1);
    const bool errorBit = readBit(gr.saveErrorBit);
    bool ok = false;
    // An empty path fails like a failed write and sets the error bit.
    if (!path.isEmpty()) {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            // The content is built only once the file is open. QSaveFile replaces the old file
            // only on commit, so a failed write keeps the previous file.
            const QByteArray bytes = content();
            ok = file.write(bytes) == bytes.size() && file.commit();
        }
    }
    if (!ok) {
        if ((options & 0x4) && !errorBit) write(gr.saveErrorBit, 1);
        if (options & 0x2) write(gr.savingBit, 0);
        return false;
    }
    if ((options & 0x4) && errorBit) write(gr.saveErrorBit, 0);
    if (options & 0x2) write(gr.savingBit, 0);
    return true;
}

bool AdvanceAlarmManager::writeDumpFile(uint16_t g, const QString &base) {
    if (g >= m_groupCount) return false;
    const AdvanceAlarmGroupRecord &gr = m_groups[g];
    const QString folder = utf16Field(gr.folderName, 32);
    const QString name = utf16Field(gr.fileName, 32);
    QString path;
    if (!base.isEmpty() && safeName(folder) && safeName(name))
        path = base + folder + QLatin1Char('/') + name + QLatin1String(".ZVA");
    return writeFile(g, path, [this, g] {
        QByteArray bytes;
        const AdvanceAlarmRecord *list = m_state[g].records.data();
        // Only listed records with a nonzero occur time are dumped, each as its packed 57-byte
        // record.
        for (uint16_t k = 0, n = listedCount(g); k < n; ++k)
            if (list[k].occurTime != 0)
                bytes.append(reinterpret_cast<const char *>(&list[k]), sizeof(AdvanceAlarmRecord));
        return bytes;
    });
}

bool AdvanceAlarmManager::exportCsv(uint16_t g) {
    if (g >= m_groupCount) return false;
    return writeCsvFile(g, basePath(m_groups[g].storage()));
}

QString AdvanceAlarmManager::csvLine(uint16_t g, const AdvanceAlarmRecord &r) const {
    const AdvanceAlarmGroupRecord &gr = m_groups[g];
    const Group &group = m_state[g];
    QStringList fields;
    if (r.item < group.items.size()) {
        const AdvanceAlarmItem &item = group.items[r.item];
        fields << deviceText(item.observed);
        // General option 0x1000 picks texts by the language number in the low four bits of the
        // general options. Otherwise texts are looked up with no language number.
        const bool perLanguage = m_general.options & 0x1000;
        for (int k = 0; k < 4; ++k) {
            fields << (perLanguage ? commentStore.groupText(gr.commentGroups[k], item.messages[k],
                                                            m_general.options & 0xF)
                                   : commentStore.text(QString(), gr.commentGroups[k], item.messages[k]));
        }
    } else {
        // A record naming an unknown item gets five empty fields, so every line still has twelve
        // fields.
        fields << QString() << QString() << QString() << QString() << QString();
    }
    fields << timeText(r.occurTime) << timeText(r.checkTime) << timeText(r.restoreTime)
           << accumulatedText(r.accumulated) << QString::number(r.count) << QString::number(r.level)
           << QString::number(r.alarmGroup);
    QString line;
    for (qsizetype k = 0; k < fields.size(); ++k) {
        line += csvField(fields[k]);
        // Fields are joined by commas, with a newline after the last.
        line += k + 1 < fields.size() ? QLatin1Char(',') : QLatin1Char('\n');
    }
    return line;
}

bool AdvanceAlarmManager::writeCsvFile(uint16_t g, const QString &base) {
    if (g >= m_groupCount) return false;
    const AdvanceAlarmGroupRecord &gr = m_groups[g];
    if (!gr.savingOn()) return false;
    const QString folder = utf16Field(gr.folderName, 32);
    const QString name = utf16Field(gr.fileName, 32);
    const QString prefix = utf16Field(gr.csvPrefix, 32);
    QString path;
    if (!base.isEmpty() && safeName(folder)) {
        QDir().mkpath(base + folder);
        // saveOptions 0x100 names each export from the prefix followed by yyyyMMdd_HHmmss, a new
        // file each time. Otherwise the named file is overwritten.
        if (gr.saveOptions & 0x100) {
            if (safeName(prefix))
                path = base + folder + QLatin1Char('/') + prefix +
                       clk::now().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QLatin1String(".csv");
        } else if (safeName(name)) {
            path = base + folder + QLatin1Char('/') + name + QLatin1String(".csv");
        }
    }
    return writeFile(g, path, [this, g] {
        // The text starts with a byte order mark and is written as UTF-16 little endian, low byte
        // first for each code unit.
        QString text(QChar(0xFEFF));
        text += QLatin1String("DEVICE,General MESSAGE,Middle Message,Higer Message,Detail Message,Occur Time,"
                              "Check Time,Reset Time,Acccumulate Time,Freqeucies,Level,Group\n");
        const AdvanceAlarmRecord *list = m_state[g].records.data();
        for (uint16_t k = 0, n = listedCount(g); k < n; ++k)
            if (list[k].occurTime != 0) text += csvLine(g, list[k]);
        QByteArray bytes;
        bytes.reserve(text.size() * 2);
        for (const QChar c : std::as_const(text)) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        return bytes;
    });
}
