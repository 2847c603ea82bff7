/*
 * Loads advance recipe groups from the project's AdvanceRecipes.dat. Each group holds items whose
 * rows are PLC devices and whose columns are recipes, with values stored row-major at row *
 * columnCount + column. An optional per-group CSV under project/AdvanceRecipe/ overrides the
 * stored values at load, supplies them before a write to the PLC and receives them after a read
 * from it. tick() is called repeatedly: each call serves the control block and then checks the
 * write and read triggers of one group, cycling round-robin. Triggers fire on the edge into their
 * condition, tracked per group in the armed arrays, and m_created passes from prepareCsv to the
 * transfer that follows it.
 */
#include "logging/advancerecipemanager.h"

#include "core/plcaccess.h"
#include "core/valuehelpers.h"
#include "logging/recipecsv.h"
#include "logging/recipevalues.h"
#include "logging/utf16field.h"
#include "screen/screenloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace {

// A bounded reader over the file's bytes: a field that runs past the end is refused.
struct Reader {
    // Refers to the caller's buffer, which must outlive the reader.
    const QByteArray &data;
    qsizetype at = 0;
    bool take(void *out, qsizetype size) {
        // A negative size, or one larger than the bytes left, fails without moving at or touching
        // out; comparing against the remainder avoids computing at + size.
        if (size < 0 || data.size() - at < size) return false;
        // An item without values has no storage to copy into, and takes nothing.
        if (size == 0) return true;
        std::memcpy(out, data.constData() + at, std::size_t(size));
        at += size;
        return true;
    }
};

// Passed as the writer argument of each writeDevice call in this file.
const QString kWriter = QStringLiteral("Recipe");

} // namespace

// Reads the recipe file at construction, so groups, the control block and armed state exist before
// the first tick().
AdvanceRecipeManager::AdvanceRecipeManager() {
    load();
}

QString AdvanceRecipeManager::baseFolder() {
    return QStringLiteral("project/AdvanceRecipe/");
}

QString AdvanceRecipeManager::csvPath(const AdvanceRecipeGroupRecord &record) {
    const QString folder = utf16Field(record.folderName, 32);
    const QString file = utf16Field(record.fileName, 32) + QLatin1String(".CSV");
    if (!recipecsv::safeComponent(folder, true) || !recipecsv::safeComponent(file, false)) return {};
    return baseFolder() + folder + QLatin1Char('/') + file;
}

// csvMode 0 means the group has no CSV; otherwise the path is returned only when it passed the
// name checks and names an existing regular file.
QString AdvanceRecipeManager::existingCsvPath(const AdvanceRecipeGroupRecord &record) {
    if (record.csvMode() == 0) return {};
    const QString path = csvPath(record);
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

// After the two skipped bytes the layout is: a control-present byte, the control block if that
// byte is nonzero, a groups-present byte, a 16-bit group count, then per group its record and, per
// item, the item record followed by rowCount * columnCount doubles. Reading stops at the first
// truncated group, which is dropped while earlier groups stay; a missing file leaves no groups.
void AdvanceRecipeManager::load() {
    QFile file(ScreenLoader::projectFilePath("/AdvanceRecipes.dat"));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray data = file.readAll();
    Reader in{data, 2};
    if (!in.take(&m_controlPresent, 1)) return;
    // A truncated control block clears the present flag so serveControl() does nothing.
    if (m_controlPresent && !in.take(&m_control, sizeof m_control)) {
        m_controlPresent = 0;
        return;
    }
    uint8_t groupsPresent = 0;
    uint16_t count = 0;
    // A zero groups-present byte or a missing count returns early, before the armed arrays are
    // sized.
    if (!in.take(&groupsPresent, 1) || groupsPresent == 0 || !in.take(&count, 2)) return;
    for (int g = 0; g < count; ++g) {
        Group group;
        if (!in.take(&group.record, sizeof group.record)) break;
        bool whole = true;
        for (int k = 0; k < group.record.itemCount && whole; ++k) {
            Item item;
            whole = in.take(&item.record, sizeof item.record);
            // Example: rowCount 4 and columnCount 3 give 12 cells, needing 96 bytes; the count is
            // widened to qsizetype before multiplying.
            const qsizetype cells = qsizetype(item.record.rowCount) * group.record.columnCount;
            // Values are only taken when the file holds them all.
            if (whole && cells * qsizetype(sizeof(double)) > data.size() - in.at) whole = false;
            if (!whole) break;
            item.values.resize(std::size_t(cells));
            // The length check above guarantees this take succeeds, so its result is not tested.
            in.take(item.values.data(), cells * qsizetype(sizeof(double)));
            group.items.push_back(std::move(item));
        }
        if (!whole) break;
        // A CSV present at load replaces stored values row by row, once the group's items are
        // complete.
        const QString csv = existingCsvPath(group.record);
        if (!csv.isEmpty()) overrideFromCsv(group, csv);
        m_groups.push_back(std::move(group));
    }
    // Both armed flags start at 0, so a trigger condition already holding at startup does not fire
    // until it has been seen false once.
    m_readArmed.assign(m_groups.size(), 0);
    m_writeArmed.assign(m_groups.size(), 0);
}

// The first CSV line is a header; each following line maps to the rows of each item in turn, with
// field 0 a name and fields 1..columns the recipe values. lines.value() yields an empty line past
// the end, so missing lines are skipped like short ones.
void AdvanceRecipeManager::overrideFromCsv(Group &group, const QString &path) {
    QList<QByteArray> lines;
    if (!recipecsv::readLines(path, lines)) return;
    const int columns = group.record.columnCount;
    int line = 1;
    for (Item &item : group.items)
        for (int row = 0; row < item.record.rowCount; ++row, ++line) {
            const QList<QByteArray> pieces = recipecsv::split(lines.value(line), true);
            // A short line keeps the stored values; the user's file is left as it is.
            if (pieces.size() < columns + 2) continue;
            for (int c = 0; c < columns; ++c)
                item.values[std::size_t(row * columns + c)] = recipecsv::number(pieces[1 + c]);
        }
}

// No bounds checks: group, item, row and column must be in range for the loaded data.
double AdvanceRecipeManager::value(int group, int item, int row, int column) const {
    const Group &g = m_groups[std::size_t(group)];
    return g.items[std::size_t(item)].values[std::size_t(row * g.record.columnCount + column)];
}

// Serves the control block on every call but checks only the group at m_cursor, so with N groups
// each group's triggers are examined once every N calls.
void AdvanceRecipeManager::tick() {
    serveControl();
    if (m_cursor >= m_groups.size()) return;
    checkWriteTrigger(m_cursor);
    checkReadTrigger(m_cursor);
    if (++m_cursor >= m_groups.size()) m_cursor = 0;
}

bool AdvanceRecipeManager::triggerFired(int g, bool write) {
    AdvanceRecipeGroupRecord &r = m_groups[std::size_t(g)].record;
    // Flag 0x200 enables the write trigger and 0x100 the read trigger; a disabled trigger leaves
    // its armed flag unchanged.
    if (!(r.flags & (write ? 0x200 : 0x100))) return false;
    DeviceTag &tag1 = write ? r.writeCondition1 : r.readCondition1;
    DeviceTag &tag2 = write ? r.writeCondition2 : r.readCondition2;
    const int levelBit = write ? 6 : 4;
    const int bothBit = write ? 11 : 10;
    // The first condition bit must equal the expected level in flags bit 6 (write) or 4 (read);
    // bit 11 or 10 additionally requires the second condition to match bit 7 or 5.
    bool holds = ValueHelpers::readBitAt(tag1, tag1.bitNumber()) == ((r.flags >> levelBit) & 1);
    if (r.flags & (1u << bothBit))
        holds = holds && ValueHelpers::readBitAt(tag2, tag2.bitNumber()) == ((r.flags >> (levelBit + 1)) & 1);
    uint8_t &armed = (write ? m_writeArmed : m_readArmed)[std::size_t(g)];
    // Fires once on entry into the condition: not holding arms, holding while armed fires and
    // disarms, holding while disarmed waits.
    if (!holds) {
        armed = 1;
        return false;
    }
    if (!armed) return false;
    armed = 0;
    return true;
}

void AdvanceRecipeManager::checkWriteTrigger(int g) {
    if (triggerFired(g, true)) runWriteTrigger(g);
}

void AdvanceRecipeManager::checkReadTrigger(int g) {
    if (triggerFired(g, false)) runReadTrigger(g);
}

void AdvanceRecipeManager::runWriteTrigger(int g) {
    // The recipe number device is 1-based; recipeValid takes the 1-based group g + 1 and accepts
    // 1..columnCount, then the column is passed 0-based. Example: value 3 in a 5-column group
    // transfers column 2.
    DeviceTag &tag = m_groups[std::size_t(g)].record.recipeNumber;
    plcAccess.readDevice(tag);
    if (recipeValid(g + 1, tag.value)) writeRecipeToPlc(g, tag.value - 1);
}

void AdvanceRecipeManager::runReadTrigger(int g) {
    DeviceTag &tag = m_groups[std::size_t(g)].record.recipeNumber;
    plcAccess.readDevice(tag);
    if (recipeValid(g + 1, tag.value)) readRecipeFromPlc(g, tag.value - 1);
}

// q is 1-based and checked by groupValid before indexing; r counts recipes, which are the group's
// columns.
bool AdvanceRecipeManager::recipeValid(int32_t q, int32_t r) const {
    return groupValid(q) && r >= 1 && r <= m_groups[std::size_t(q - 1)].record.columnCount;
}

// Stores the steps in members, which the transfer loops read after calling this once per item to
// step each row's tag.
void AdvanceRecipeManager::computeItemSteps(const DeviceTag &tag, int itemWidth) {
    const recipevalues::Steps s = recipevalues::itemSteps(tag.kind, itemWidth);
    m_addressStep = s.address;
    m_byteStep = s.bytes;
}

// Resets m_created, then sets it only when the CSV is missing and its folder could be made; the
// file itself is written later by createCsv. An empty return means no CSV for this transfer.
QString AdvanceRecipeManager::prepareCsv(int g) {
    QDir().mkpath(baseFolder());
    m_created = false;
    const AdvanceRecipeGroupRecord &r = m_groups[std::size_t(g)].record;
    if (r.csvMode() == 0) return {};
    const QString path = csvPath(r);
    if (path.isEmpty()) return {};
    if (!QFile::exists(path)) {
        if (!QDir().mkpath(QFileInfo(path).path())) return {};
        m_created = true;
    }
    return path;
}

// Writes a new CSV: the title, then one line per item row labelled with its stepped device address
// and holding all column values at the given decimals.
void AdvanceRecipeManager::createCsv(int g, const QString &path, int decimals) const {
    const Group &group = m_groups[std::size_t(g)];
    const std::size_t columns = group.record.columnCount;
    QByteArray content = recipecsv::kTitle;
    for (const Item &item : group.items) {
        const recipevalues::Steps s = recipevalues::itemSteps(item.record.tag.kind, item.record.itemWidth());
        for (int row = 0; row < item.record.rowCount; ++row) {
            const DeviceTag tag = recipevalues::stepTag(item.record.tag, item.record.itemWidth(), s, row);
            const auto first = item.values.begin() + std::ptrdiff_t(std::size_t(row) * columns);
            content +=
                recipecsv::advanceLine(recipevalues::deviceLabel(tag),
                                       std::vector<double>(first, first + std::ptrdiff_t(columns)), decimals);
        }
    }
    recipecsv::commit(path, content);
}

// Keeps the existing header line and each row's name field, falling back to the device label when
// a name is empty, and rewrites the values at 2 decimals; an unreadable file is left unchanged.
void AdvanceRecipeManager::rewriteCsv(int g, const QString &path) const {
    QList<QByteArray> old;
    if (!recipecsv::readLines(path, old)) return;
    const Group &group = m_groups[std::size_t(g)];
    const std::size_t columns = group.record.columnCount;
    QByteArray content = old.value(0) + "\r\n";
    int line = 1;
    for (const Item &item : group.items) {
        const recipevalues::Steps s = recipevalues::itemSteps(item.record.tag.kind, item.record.itemWidth());
        for (int row = 0; row < item.record.rowCount; ++row, ++line) {
            const QByteArray name = recipecsv::split(old.value(line), false).value(0);
            const DeviceTag tag = recipevalues::stepTag(item.record.tag, item.record.itemWidth(), s, row);
            const auto first = item.values.begin() + std::ptrdiff_t(std::size_t(row) * columns);
            content +=
                recipecsv::advanceLine(name.isEmpty() ? recipevalues::deviceLabel(tag) : name,
                                       std::vector<double>(first, first + std::ptrdiff_t(columns)), 2);
        }
    }
    recipecsv::commit(path, content);
}

// Unlike overrideFromCsv, a short or missing line sets the absent values to 0.0 instead of keeping
// them.
void AdvanceRecipeManager::readCsv(int g, const QString &path) {
    QList<QByteArray> lines;
    if (!recipecsv::readLines(path, lines)) return;
    Group &group = m_groups[std::size_t(g)];
    const int columns = group.record.columnCount;
    int line = 1;
    for (Item &item : group.items)
        for (int row = 0; row < item.record.rowCount; ++row, ++line) {
            const QList<QByteArray> pieces = recipecsv::split(lines.value(line), true);
            for (int c = 0; c < columns; ++c)
                item.values[std::size_t(row * columns + c)] =
                    1 + c < pieces.size() ? recipecsv::number(pieces[1 + c]) : 0.0;
        }
}

void AdvanceRecipeManager::writeRecipeToPlc(int g, int c) {
    const QString path = prepareCsv(g);
    Group &group = m_groups[std::size_t(g)];
    // In mode 1 the CSV is the source before writing: a newly placed file is first seeded from
    // memory at 6 decimals, while an existing one overwrites the values in memory.
    if (group.record.csvMode() == 1 && !path.isEmpty()) {
        if (m_created)
            createCsv(g, path, 6);
        else
            readCsv(g, path);
    }
    const std::size_t columns = group.record.columnCount;
    for (const Item &item : group.items) {
        const AdvanceRecipeItemRecord &rec = item.record;
        computeItemSteps(rec.tag, rec.itemWidth());
        const recipevalues::Steps steps{m_addressStep, m_byteStep};
        std::vector<int32_t> words;
        for (int row = 0; row < rec.rowCount; ++row)
            words.push_back(recipevalues::encode(item.values[std::size_t(row) * columns + std::size_t(c)],
                                                 rec.dataFormat(), rec.tag.width()));
        const uint8_t width = rec.tag.width();
        // Word and double-word items go out as block writes; other widths are written one stepped
        // device per row.
        if (width == kWidthWord || width == kWidthDword) {
            recipevalues::writeBlocks(rec.tag, width, steps, words);
            continue;
        }
        for (int row = 0; row < rec.rowCount; ++row)
            plcAccess.writeDevice(recipevalues::stepTag(rec.tag, rec.itemWidth(), steps, row),
                                  words[std::size_t(row)], QString(), kWriter, 0);
    }
}

void AdvanceRecipeManager::readRecipeFromPlc(int g, int c) {
    const QString path = prepareCsv(g);
    Group &group = m_groups[std::size_t(g)];
    const std::size_t columns = group.record.columnCount;
    for (Item &item : group.items) {
        const AdvanceRecipeItemRecord &rec = item.record;
        computeItemSteps(rec.tag, rec.itemWidth());
        for (int row = 0; row < rec.rowCount; ++row) {
            DeviceTag tag = recipevalues::stepTag(rec.tag, rec.itemWidth(), {m_addressStep, m_byteStep}, row);
            // Each row's device value lands in column c; the other columns keep their values.
            item.values[std::size_t(row) * columns + std::size_t(c)] =
                recipevalues::readItem(tag, rec.itemWidth(), rec.dataFormat());
        }
    }
    // The PLC values then flow into the CSV: a new file at 2 decimals, or an existing one
    // rewritten with its names kept.
    if (group.record.csvMode() != 1 || path.isEmpty()) return;
    if (m_created)
        createCsv(g, path, 2);
    else
        rewriteCsv(g, path);
}

void AdvanceRecipeManager::serveControl() {
    if (!m_controlPresent) return;
    // Cleared on every tick, whether or not the control block is enabled.
    m_created = false;
    // Bit 0x01 enables the control block; bit 0x02 selects the two-phase handshake instead of the
    // single-step command.
    if (!(m_control.flags & 0x01)) return;
    if (m_control.flags & 0x02)
        serveHandshakeControl();
    else
        serveSimpleControl();
}

void AdvanceRecipeManager::serveSimpleControl() {
    plcAccess.readDevice(m_control.command);
    // startedCommand is given m_busy and returns 0 when no command is to start; 1 means write to
    // the PLC, and any other nonzero value reads from it.
    const int32_t command = recipevalues::startedCommand(m_control.command, m_busy);
    if (command == 0) return;
    plcAccess.readDevice(m_control.groupNumber);
    const int32_t q = m_control.groupNumber.value;
    if (!groupValid(q)) return;
    plcAccess.readDevice(m_control.recipeNumber);
    const int32_t r = m_control.recipeNumber.value;
    if (!recipeValid(q, r)) return;
    if (command == 1)
        writeRecipeToPlc(q - 1, r - 1);
    else
        readRecipeFromPlc(q - 1, r - 1);
    // Set only after a transfer ran; an invalid group or recipe returns earlier and leaves m_busy
    // as it was.
    m_busy = true;
}

void AdvanceRecipeManager::writeEchoes(int32_t command, int32_t group, int32_t recipe) {
    plcAccess.writeDevice(m_control.commandEcho, command, QString(), kWriter, 0);
    plcAccess.writeDevice(m_control.groupNumberEcho, group, QString(), kWriter, 0);
    plcAccess.writeDevice(m_control.recipeNumberEcho, recipe, QString(), kWriter, 0);
}

// Works in two phases over successive ticks. First a started command is echoed back with its group
// and recipe numbers and remembered as pending. Later the recipe number is reread and, once it is
// valid for the pending group, the transfer runs, the echoes are zeroed and the pending state is
// cleared. An invalid recipe keeps the command pending and retries on the next tick.
void AdvanceRecipeManager::serveHandshakeControl() {
    plcAccess.readDevice(m_control.command);
    if (m_pendingWrite || m_pendingRead) {
        plcAccess.readDevice(m_control.recipeNumber);
        const int32_t r = m_control.recipeNumber.value;
        if (!recipeValid(m_pendingGroup, r)) return;
        if (m_pendingWrite)
            writeRecipeToPlc(m_pendingGroup - 1, r - 1);
        else
            readRecipeFromPlc(m_pendingGroup - 1, r - 1);
        writeEchoes(0, 0, 0);
        m_busy = true;
        m_pendingWrite = m_pendingRead = false;
        return;
    }
    const int32_t command = recipevalues::startedCommand(m_control.command, m_busy);
    if (command == 0) return;
    plcAccess.readDevice(m_control.groupNumber);
    plcAccess.readDevice(m_control.recipeNumber);
    const int32_t q = m_control.groupNumber.value;
    // Only the group is checked here; the recipe number is echoed as read and validated in the
    // second phase.
    if (!groupValid(q)) return;
    writeEchoes(command, q, m_control.recipeNumber.value);
    m_pendingGroup = q;
    (command == 1 ? m_pendingWrite : m_pendingRead) = true;
}
