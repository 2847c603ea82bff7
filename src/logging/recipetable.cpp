/*
 * Loads the recipe records from the project's Recipes.cmt and moves each record's item values
 * between the PLC devices, the in-memory table, the record's CSV file and the value area of
 * Recipes.cmt. Each tick first serves the optional control block, then visits one record in
 * round-robin order and acts on its write and read triggers. Every transfer calls prepareCsv,
 * which may set m_created, before computeItemSteps, which sets the address and byte steps that
 * itemTag uses. m_valueOffsets keeps where each record's values sit in the file, so writeBack can
 * overwrite them in place.
 */
#include "logging/recipetable.h"

#include "core/clock.h"
#include "core/coretables.h"
#include "core/globals.h"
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

constexpr qsizetype kRecordSize = qsizetype(sizeof(RecipeRecord));
constexpr qsizetype kControlSize = qsizetype(sizeof(RecipeControlBlock));
// File layout read by load: byte 2 is the present flag, bytes 3 and 4 the record count, and
// records start at byte 5. Each record's values follow its header, and the control block's present
// byte and the block itself follow the last record.
constexpr qsizetype kFirstRecord = 5;
// A handshake transfer waits this long after the command was accepted and echoed.
constexpr qint64 kHandshakeDelayMs = 1000;

// Bytes from the file from at, zero-filled where the file ends early.
void take(const QByteArray &data, qsizetype at, void *out, qsizetype size) {
    // Zeroing first makes a truncated file yield zero fields: reading 4 bytes at 10 from a 12-byte
    // file copies 2 bytes and leaves 2 zero.
    std::memset(out, 0, std::size_t(size));
    if (at >= data.size()) return;
    std::memcpy(out, data.constData() + at, std::size_t(std::min(size, data.size() - at)));
}

} // namespace

RecipeTable::RecipeTable() {
    load();
}

void RecipeTable::load() {
    QFile file(ScreenLoader::projectFilePath("/Recipes.cmt"));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray data = file.readAll();
    uint8_t present = 0;
    take(data, 2, &present, 1);
    if (present == 0) return;
    uint16_t count = 0;
    take(data, 3, &count, 2);
    // A count beyond one byte is no table this program can read in step.
    if (count > 0xFF) return;
    m_count = uint8_t(count);
    qsizetype at = kFirstRecord;
    for (int i = 0; i < m_count; ++i) {
        RecipeRecord record;
        take(data, at, &record, kRecordSize);
        at += kRecordSize;
        // The offset pushed is where this record's values begin, and at then moves past itemCount
        // doubles to the next header.
        m_valueOffsets.push_back(at);
        // itemCount comes from the file, and values past the file's end read as 0.
        std::vector<double> values(record.itemCount);
        for (double &v : values) {
            take(data, at, &v, sizeof v);
            at += qsizetype(sizeof v);
        }
        m_records.push_back(record);
        m_values.push_back(std::move(values));
    }
    // Triggers start disarmed, so a condition that already holds at load does not fire until it
    // has been seen false once.
    m_readArmed.assign(m_count, 0);
    m_writeArmed.assign(m_count, 0);
    take(data, at, &m_controlPresent, 1);
    // Without the present byte, m_control stays zero-initialised and serveControl does nothing.
    if (m_controlPresent) take(data, at + 1, &m_control, kControlSize);
    // A file with a zero count leaves recipeTablePresent clear, so recipeobjects::table() returns
    // null for it.
    if (m_count > 0) recipeTablePresent = 1;
}

QString RecipeTable::storageFolder(const RecipeRecord &record) {
    // The two storage bits index this table; value 3 uses the same nand folder as value 0.
    static const char *const kStorage[] = {"nand/", "sd/", "usb/", "nand/"};
    return projectFolder + QLatin1String(kStorage[record.storage()]) + QLatin1String("Recipe/");
}

QString RecipeTable::csvPath(const RecipeRecord &record) {
    const QString folder = utf16Field(record.folderName, 32);
    const QString file = utf16Field(record.fileName, 32);
    // A name with a separator, NUL, "." or ".." gives an empty path, which callers take as no file
    // step. Only the folder name may be empty.
    if (!recipecsv::safeComponent(folder, true) ||
        !recipecsv::safeComponent(file + QLatin1String(".CSV"), false))
        return {};
    return storageFolder(record) + folder + QLatin1Char('/') + file + QLatin1String(".CSV");
}

bool RecipeTable::triggerFired(int i, bool write) {
    RecipeRecord &r = m_records[std::size_t(i)];
    DeviceTag &tag1 = write ? r.writeCondition1 : r.readCondition1;
    DeviceTag &tag2 = write ? r.writeCondition2 : r.readCondition2;
    // Flag bits 8 and 9 hold the wanted levels of read conditions 1 and 2, and bits 10 and 11
    // those of the write conditions. Bit 12 (read) or 13 (write) makes the second condition
    // required too.
    const int levelBit = write ? 10 : 8;
    const int bothBit = write ? 13 : 12;
    bool holds = ValueHelpers::readBitAt(tag1, tag1.bitNumber()) == ((r.flags >> levelBit) & 1);
    if (r.flags & (1u << bothBit))
        holds = holds && ValueHelpers::readBitAt(tag2, tag2.bitNumber()) == ((r.flags >> (levelBit + 1)) & 1);
    uint8_t &armed = (write ? m_writeArmed : m_readArmed)[std::size_t(i)];
    // The trigger fires once per rise: a false condition arms it, the first visit that sees it
    // true fires and disarms it, and later true visits do nothing. Example: visits seeing false,
    // true, true fire only on the second.
    if (!holds) {
        armed = 1;
        return false;
    }
    if (!armed) return false;
    armed = 0;
    return true;
}

void RecipeTable::computeItemSteps(int record, int itemWidth) {
    const uint8_t kind = m_records[std::size_t(record)].baseItem.kind;
    // The steps are kept in members because itemTag reads them. An unsupported kind and width pair
    // gives {0,0}, so every item then resolves to the base device, except single bits.
    const recipevalues::Steps s = recipevalues::itemSteps(kind, itemWidth);
    m_addressStep = s.address;
    m_byteStep = s.bytes;
}

DeviceTag RecipeTable::itemTag(int record, int item) const {
    const RecipeRecord &r = m_records[std::size_t(record)];
    return recipevalues::stepTag(r.baseItem, r.itemWidth(), {m_addressStep, m_byteStep}, item);
}

QString RecipeTable::prepareCsv(int i) {
    const RecipeRecord &r = m_records[std::size_t(i)];
    // Mode 0 means no CSV at all. Any other mode builds the path, makes the folders and reports a
    // missing file.
    if (r.csvMode() == 0) return {};
    const QString path = csvPath(r);
    if (path.isEmpty()) return {};
    if (!QFile::exists(path)) {
        // Every missing level is made, so a control transfer before the first tick visit works too.
        if (!QDir().mkpath(QFileInfo(path).path())) return {};
        // The flag tells the caller to write a fresh file rather than read or rewrite one. The
        // file itself is written later by createCsv.
        m_created = true;
    }
    return path;
}

void RecipeTable::readItems(int i) {
    const RecipeRecord &r = m_records[std::size_t(i)];
    std::vector<double> &values = m_values[std::size_t(i)];
    // Each value comes from the PLC through its stepped tag, so computeItemSteps must have run for
    // the same record.
    for (int j = 0; j < int(values.size()); ++j) {
        DeviceTag tag = itemTag(i, j);
        values[std::size_t(j)] = recipevalues::readItem(tag, r.itemWidth(), r.dataFormat());
    }
}

void RecipeTable::createCsv(int i, const QString &path) const {
    // Item names are device labels, so a base named "D" at address 100 gives the line
    // "D100,<value>".
    QByteArray content = recipecsv::kTitle;
    for (int j = 0; j < int(m_values[std::size_t(i)].size()); ++j)
        content += recipecsv::tableLine(recipevalues::deviceLabel(itemTag(i, j)),
                                        m_values[std::size_t(i)][std::size_t(j)]);
    recipecsv::commit(path, content);
}

void RecipeTable::rewriteCsv(int i, const QString &path) const {
    QList<QByteArray> old;
    if (!recipecsv::readLines(path, old)) return;
    // The first line is copied as it stands; an empty file yields just CR LF here.
    QByteArray content = old.value(0) + "\r\n";
    const std::vector<double> &values = m_values[std::size_t(i)];
    for (int j = 0; j < int(values.size()); ++j) {
        // Names already in column one are kept, so renamed items survive. A missing line, or one
        // that starts with a comma, gets the device label because empty pieces are not dropped
        // here.
        const QList<QByteArray> pieces = recipecsv::split(old.value(j + 1), false);
        const QByteArray name = pieces.value(0);
        content += recipecsv::tableLine(name.isEmpty() ? recipevalues::deviceLabel(itemTag(i, j)) : name,
                                        values[std::size_t(j)]);
    }
    recipecsv::commit(path, content);
}

void RecipeTable::readCsv(int i, const QString &path) {
    QList<QByteArray> lines;
    if (!recipecsv::readLines(path, lines)) return;
    std::vector<double> &values = m_values[std::size_t(i)];
    for (int j = 0; j < int(values.size()); ++j) {
        // Empty pieces are dropped, so the value is the first non-empty field after the name. A
        // missing line or a missing value reads as 0.
        const QList<QByteArray> pieces = recipecsv::split(lines.value(j + 1), true);
        values[std::size_t(j)] = pieces.size() > 1 ? recipecsv::number(pieces[1]) : 0.0;
    }
}

bool RecipeTable::writeBack(int i, const QString &path) const {
    QFile file(path);
    // ExistingOnly stops a missing Recipes.cmt from being created. The write starts at the
    // record's remembered offset and covers exactly its itemCount doubles.
    if (path.isEmpty() || !file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) return false;
    const std::vector<double> &values = m_values[std::size_t(i)];
    if (!file.seek(m_valueOffsets[std::size_t(i)])) return false;
    const qint64 bytes = qint64(values.size() * sizeof(double));
    return file.write(reinterpret_cast<const char *>(values.data()), bytes) == bytes;
}

int32_t RecipeTable::encoded(int i, double value) const {
    const RecipeRecord &r = m_records[std::size_t(i)];
    // The format comes from the record's flags, and the width from the base item's tag.
    return recipevalues::encode(value, r.dataFormat(), r.baseItem.width());
}

void RecipeTable::writeItemsSingly(int i) {
    const std::vector<double> &values = m_values[std::size_t(i)];
    for (int j = 0; j < int(values.size()); ++j)
        plcAccess.writeDevice(itemTag(i, j), encoded(i, values[std::size_t(j)]), QString(),
                              QStringLiteral("Recipe"), 0);
}

void RecipeTable::writeItemsInBlocks(int i) {
    const RecipeRecord &r = m_records[std::size_t(i)];
    const uint8_t width = r.baseItem.width();
    // Only tag widths 2 and 3 use block writes; any other width falls back to one write per item.
    if (width != 2 && width != 3) {
        writeItemsSingly(i);
        return;
    }
    std::vector<int32_t> words;
    for (const double v : m_values[std::size_t(i)])
        words.push_back(encoded(i, v));
    recipevalues::writeBlocks(r.baseItem, width, {m_addressStep, m_byteStep}, words);
}

void RecipeTable::tick() {
    serveControl();
    // With no records a tick only serves control. The cursor moves before the work and wraps, so
    // with 3 records successive ticks visit 0, 1, 2, 0.
    if (m_cursor >= m_count) return;
    const int i = m_cursor++;
    if (m_cursor >= m_count) m_cursor = 0;
    const RecipeRecord &r = m_records[std::size_t(i)];
    // The storage folder is made on every visit, even when no trigger fires.
    QDir().mkpath(storageFolder(r));

    // Both triggers are checked on every visit, so each keeps its armed state current even when
    // the other fires.
    const bool write = triggerFired(i, true);
    const bool read = triggerFired(i, false);
    if (!write && !read) return;

    m_created = false;
    const QString path = prepareCsv(i);
    computeItemSteps(i, r.itemWidth());
    // A read, or a CSV file just found missing, updates the file side. Mode 1 creates or rewrites
    // the CSV, while other modes store freshly read values back into Recipes.cmt.
    if (read || m_created) {
        if (read) readItems(i);
        if (r.csvMode() == 1) {
            if (!path.isEmpty()) {
                if (m_created)
                    createCsv(i, path);
                else
                    rewriteCsv(i, path);
            }
        } else if (read) {
            // A write-back that fails loses no fired write below.
            writeBack(i, projectFolder + QLatin1String("Recipes.cmt"));
        }
    }
    // The write runs after the read, so when both fire the values just read go straight back out.
    // In mode 1 the CSV's values replace the table values first.
    if (write) {
        if (r.csvMode() == 1 && !path.isEmpty()) readCsv(i, path);
        writeItemsInBlocks(i);
    }
}

void RecipeTable::serveControl() {
    if (!m_controlPresent) return;
    // Clearing the flag here keeps a value left from an earlier tick visit from making a control
    // transfer create the CSV.
    m_created = false;
    if (!(m_control.flags & 0x01)) return;
    if (m_control.flags & 0x02)
        serveHandshakeControl();
    else
        serveSimpleControl();
}

void RecipeTable::serveSimpleControl() {
    // startedCommand reports a command only when not busy. After one runs, m_busy blocks new
    // commands until the PLC sets the command back to 0. Command 1 writes the recipe to the PLC, 2
    // reads it, and the recipe number is 1-based.
    plcAccess.readDevice(m_control.command);
    const int32_t command = recipevalues::startedCommand(m_control.command, m_busy);
    if (command == 0) return;
    plcAccess.readDevice(m_control.recipeNumber);
    const int32_t r = m_control.recipeNumber.value;
    // A number outside 1 to the record count is ignored and leaves m_busy clear, so the command is
    // checked again on the next tick.
    if (!recipeNumberValid(r)) return;
    if (command == 1)
        writeRecipeToPlc(r - 1);
    else
        readRecipeFromPlc(r - 1);
    m_busy = true;
}

void RecipeTable::serveHandshakeControl() {
    plcAccess.readDevice(m_control.command);
    // A pending transfer waits kHandshakeDelayMs after the echo, then runs, clears both echoes and
    // sets m_busy. Example: a command accepted at 5000 ms runs on the first tick at or after 6000
    // ms.
    if (m_pendingWrite || m_pendingRead) {
        if (clk::steadyMs() - m_triggerStamp < kHandshakeDelayMs) return;
        if (m_pendingWrite)
            writeRecipeToPlc(m_pendingNumber - 1);
        else
            readRecipeFromPlc(m_pendingNumber - 1);
        plcAccess.writeDevice(m_control.commandEcho, 0, QString(), QStringLiteral("Recipe"), 0);
        plcAccess.writeDevice(m_control.recipeNumberEcho, 0, QString(), QStringLiteral("Recipe"), 0);
        m_busy = true;
        m_pendingWrite = m_pendingRead = false;
        return;
    }
    const int32_t command = recipevalues::startedCommand(m_control.command, m_busy);
    if (command == 0) return;
    plcAccess.readDevice(m_control.recipeNumber);
    const int32_t r = m_control.recipeNumber.value;
    if (!recipeNumberValid(r)) return;
    // The command and number are echoed at once so the PLC sees the request was taken. m_busy
    // stays false while the transfer is pending, and the pending branch above keeps new commands
    // out until it finishes.
    plcAccess.writeDevice(m_control.commandEcho, command, QString(), QStringLiteral("Recipe"), 0);
    plcAccess.writeDevice(m_control.recipeNumberEcho, r, QString(), QStringLiteral("Recipe"), 0);
    m_triggerStamp = clk::steadyMs();
    m_pendingNumber = r;
    (command == 1 ? m_pendingWrite : m_pendingRead) = true;
}

// This path writes items one by one and uses the CSV only in mode 1: a new CSV is first filled
// with the table values, while an existing one supplies them.
void RecipeTable::writeRecipeToPlc(int i) {
    const RecipeRecord &r = m_records[std::size_t(i)];
    const QString path = prepareCsv(i);
    computeItemSteps(i, r.itemWidth());
    if (r.csvMode() == 1 && !path.isEmpty()) {
        if (m_created)
            createCsv(i, path);
        else
            readCsv(i, path);
    }
    writeItemsSingly(i);
}

// Values come from the PLC first. Mode 1 then creates or rewrites the CSV, and every other mode,
// including 0, stores them back into Recipes.cmt.
void RecipeTable::readRecipeFromPlc(int i) {
    const RecipeRecord &r = m_records[std::size_t(i)];
    const QString path = prepareCsv(i);
    computeItemSteps(i, r.itemWidth());
    readItems(i);
    if (r.csvMode() == 1) {
        if (path.isEmpty()) return;
        if (m_created)
            createCsv(i, path);
        else
            rewriteCsv(i, path);
    } else {
        writeBack(i, ScreenLoader::projectFilePath("/Recipes.cmt"));
    }
}
