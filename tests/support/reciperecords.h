/*
 * Builds the bytes of "Recipes.cmt" and "AdvanceRecipes.dat" from structs with defaults, so a test
 * sets only the fields it cares about. Each writer places fields at fixed offsets in a zero-filled
 * BinWriter and appends the variable parts after them. RecipeRig writes such a file through its
 * TempCwd and builds a RecipeTable on it. A test calls load before ticks, and putBit changes bit
 * devices in the image between ticks.
 */
#pragma once
// Test-side writer of "Recipes.cmt" at the documented offsets, independently of the
// production structs, and a rig that loads it into a recipe table on a manual clock.
#include "core/clock.h"
#include "core/coretables.h"
#include "core/globals.h"
#include "core/segments.h"
#include "logging/recipetable.h"
#include "support/binwriter.h"
#include "support/devicerecords.h"
#include "support/partdevices.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <optional>
#include <vector>

namespace reciperec {

struct Record {
    // Bits 4 and 5 hold the item width (see width below), so this default equals width(1).
    uint16_t flags = 1 << 4; // word items, no CSV, nand
    QString name = QStringLiteral("r");
    QString folder = QStringLiteral("grp");
    QString file = QStringLiteral("rec");
    devrec::Tag base;
    devrec::Tag read1, read2, write1, write2;
    std::vector<double> values;
};

struct Control {
    uint8_t flags = 1;
    devrec::Tag command, number, commandEcho, numberEcho;
};

// A fixed 301-byte record: flags at 0; name, folder and file as 32 UTF-16 units each at 2, 66 and
// 130; five 21-byte tags from 194 to 298; the value count at 299. Each value then follows as an
// 8-byte float written at the current end, so three values make 325 bytes.
inline QByteArray recordBytes(const Record &r) {
    BinWriter w(301);
    w.u16(0, r.flags).utf16(2, r.name, 32).utf16(66, r.folder, 32).utf16(130, r.file, 32);
    w.bytes(194, devrec::tagBytes(r.base)).bytes(215, devrec::tagBytes(r.read1));
    w.bytes(236, devrec::tagBytes(r.read2)).bytes(257, devrec::tagBytes(r.write1));
    w.bytes(278, devrec::tagBytes(r.write2)).u16(299, uint16_t(r.values.size()));
    for (const double v : r.values) {
        const qsizetype at = w.size();
        partdev::f64(w, at, v);
    }
    return w.data();
}

// A five-byte header with byte 2 set only when records exist and the count at 3, then the records,
// then the control part. Without control that part is one zero byte; with control it is 86 bytes
// (marker 1, flags, and four tags at 2, 23, 44 and 65). Two records without values and no control
// make 5 + 602 + 1 = 608 bytes.
inline QByteArray recipesCmt(const QList<Record> &records, const std::optional<Control> &control = {}) {
    BinWriter w(5);
    w.u8(2, records.isEmpty() ? 0 : 1).u16(3, uint16_t(records.size()));
    for (const Record &r : records)
        w.append(recordBytes(r));
    BinWriter tail(1);
    if (control) {
        tail.u8(0, 1).u8(1, control->flags).bytes(2, devrec::tagBytes(control->command));
        tail.bytes(23, devrec::tagBytes(control->number)).bytes(44, devrec::tagBytes(control->commandEcho));
        tail.bytes(65, devrec::tagBytes(control->numberEcho));
    }
    w.append(tail.data());
    return w.data();
}

// Trigger flag bits: read on condition 1 rising to 1, write on condition 1 rising to 1.
inline constexpr uint16_t kReadOnHigh = 1 << 8;
inline constexpr uint16_t kWriteOnHigh = 1 << 10;
inline constexpr uint16_t kCsv = 1;
// Shifts a width into the flags from bit 4, so width(2) = 0x20; format does the same from bit 6.
inline uint16_t width(int w) {
    return uint16_t(w << 4);
}
inline uint16_t format(int f) {
    return uint16_t(f << 6);
}

} // namespace reciperec

class RecipeRig {
public:
    // The project folder is made in the body, after every member, including the TempCwd, is built.
    RecipeRig() : clock(QDateTime(QDate(2024, 3, 5), QTime(9, 30))) {
        resetCoreGlobals(4242);
        createSharedSegments();
        QDir().mkpath(projectFolder);
    }
    ~RecipeRig() { resetCoreGlobals(4242); }
    RecipeRig(const RecipeRig &) = delete;
    RecipeRig &operator=(const RecipeRig &) = delete;

    // Writes the file first; emplace then drops any earlier table and builds a new one with the
    // file in place.
    RecipeTable &load(const QList<reciperec::Record> &records,
                      const std::optional<reciperec::Control> &control = {}) {
        cmt = reciperec::recipesCmt(records, control);
        cwd.write(projectFolder + QStringLiteral("Recipes.cmt"), cmt);
        table.emplace();
        return *table;
    }
    // Needs a prior load, because before it the optional table is empty.
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            table->tick();
    }
    // Reads relative to the current directory and gives an empty array when the file cannot be
    // opened.
    QByteArray file(const QString &relative) const {
        QFile f(relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempCwd cwd;
    clk::ManualClock clock;
    QByteArray cmt;
    std::optional<RecipeTable> table;
};

// Sets or clears one bit device in its byte of the image.
inline void putBit(const devrec::Tag &bit, int on) {
    // The bit within the byte is the address's low three bits, so address 13 gives mask 0x20.
    const int32_t mask = 1 << (bit.address & 7);
    const int32_t byte = partdev::get(bit);
    partdev::put(bit, on ? byte | mask : byte & ~mask);
}

// Test-side writer of "AdvanceRecipes.dat".
namespace advrec {

struct Item {
    uint8_t mode = 1; // word items, signed
    devrec::Tag tag;
    uint16_t rows = 1;
    std::vector<double> values; // rows x columns, row by row
};

struct Group {
    uint16_t flags = 0x300 | (1 << 4) | (1 << 6); // both triggers enabled, on condition 1 high
    QString folder = QStringLiteral("grp");
    QString file = QStringLiteral("adv");
    devrec::Tag read1, read2, write1, write2, recipeNumber;
    uint16_t columns = 2;
    QList<Item> items;
};

struct Control {
    uint8_t flags = 1;
    devrec::Tag command, group, recipe, commandEcho, groupEcho, recipeEcho;
};

// Unlike recipesCmt, the control block comes first: byte 2 of the 3-byte start is 1 and a 127-byte
// block follows (flags, then six 21-byte tags). Next comes a 3-byte head (byte 0 set only when
// groups exist, count at 1). One group with one two-value item and no control makes 3 + 3 + 305 +
// 24 + 16 = 351 bytes.
inline QByteArray advanceRecipesDat(const QList<Group> &groups, const std::optional<Control> &control = {}) {
    BinWriter w(3);
    if (control) {
        w.u8(2, 1);
        BinWriter c(127);
        c.u8(0, control->flags).bytes(1, devrec::tagBytes(control->command));
        c.bytes(22, devrec::tagBytes(control->group)).bytes(43, devrec::tagBytes(control->recipe));
        c.bytes(64, devrec::tagBytes(control->commandEcho)).bytes(85, devrec::tagBytes(control->groupEcho));
        c.bytes(106, devrec::tagBytes(control->recipeEcho));
        w.append(c.data());
    }
    BinWriter head(3);
    head.u8(0, groups.isEmpty() ? 0 : 1).u16(1, uint16_t(groups.size()));
    w.append(head.data());
    for (const Group &g : groups) {
        BinWriter r(305);
        // Bytes 0 and 1 stay zero and the name is always "g"; the tags run from 196 to 300,
        // columns sit at 301 and the item count at 303.
        r.u16(2, g.flags).utf16(4, QStringLiteral("g"), 32).utf16(68, g.folder, 32).utf16(132, g.file, 32);
        r.bytes(196, devrec::tagBytes(g.read1)).bytes(217, devrec::tagBytes(g.read2));
        r.bytes(238, devrec::tagBytes(g.write1)).bytes(259, devrec::tagBytes(g.write2));
        r.bytes(280, devrec::tagBytes(g.recipeNumber)).u16(301, g.columns).u16(303, uint16_t(g.items.size()));
        w.append(r.data());
        for (const Item &item : g.items) {
            // A 24-byte head (mode at 0, rows at 1, tag at 3), then each value as an 8-byte float.
            BinWriter i(24);
            i.u8(0, item.mode).u16(1, item.rows).bytes(3, devrec::tagBytes(item.tag));
            for (const double v : item.values) {
                const qsizetype at = i.size();
                partdev::f64(i, at, v);
            }
            w.append(i.data());
        }
    }
    return w.data();
}

} // namespace advrec
