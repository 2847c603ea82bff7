// Devices listed from the part records of screen files: the examples of every part type, whole
// files that end exactly at their last record, damaged files, and the per-screen lists of a
// project's pages and windows.
#include "core/globals.h"
#include "core/params.h"
#include "core/projectinfo.h"
#include "devmon/devicenames.h"
#include "devmon/screendevices.h"
#include "support/devmonrecords.h"
#include "support/projectwriter.h"
#include "support/screenwriter.h"
#include "support/testenv.h"

#include <QDir>
#include <QtTest>
#include <cstring>
#include <memory>

using namespace devmonrec;
using screenfile::ScreenFileWriter;

namespace {

// An exactly sized heap copy, so a read one byte past the data trips the address sanitizer.
struct ExactBuffer {
    // A negative size copies the whole array; a smaller size copies only that prefix, as
    // everyCutPoint relies on. At least one byte is allocated, so a zero size still gets a buffer.
    explicit ExactBuffer(const QByteArray &bytes, qsizetype size = -1)
        : size(size < 0 ? bytes.size() : size), data(new char[std::max<qsizetype>(this->size, 1)]) {
        std::memcpy(data.get(), bytes.constData(), this->size);
    }
    qsizetype size;
    std::unique_ptr<char[]> data;
};

// One line per entry, with the tag in spaced hex, so a failed QCOMPARE shows which field differs.
QString describe(uint8_t kind, uint16_t type, uint16_t x, uint16_t y, const QByteArray &tag) {
    return QStringLiteral("kind %1 type %2 at %3,%4 tag %5")
        .arg(kind)
        .arg(type)
        .arg(x)
        .arg(y)
        .arg(QString::fromLatin1(tag.toHex(' ')));
}

// Lines for the walk's entries, each tag taken as its raw bytes so it can be compared with the
// expected bytes.
QStringList describe(const ScreenDevList &entries) {
    QStringList out;
    for (const DeviceListEntry &e : entries)
        out << describe(e.deviceKind, e.objectType, e.posX, e.posY,
                        QByteArray(reinterpret_cast<const char *>(&e.tag), sizeof e.tag));
    return out;
}

// Lines for what a sample part expects, each with the part's own type and position.
QStringList describe(const DevicePart &part) {
    QStringList out;
    for (const Expected &e : part.expected())
        out << describe(e.kind, part.type(), part.posX(), part.posY(), e.tag);
    return out;
}

// Walks a copy of the file held in an exactly sized buffer.
ScreenDevWalk walkOf(const QByteArray &file) {
    ExactBuffer buffer(file);
    return listScreenDevices(buffer.data.get(), buffer.size);
}

// A record appended after each example. The examples expect only the part's entries, so this
// record must add none. Reaching End at the file's size shows the part record's length was
// consumed exactly.
QByteArray marker() {
    return screenfile::dataAddressRecord(0xBEEF, 1, 2, 3, 4);
}

// The no-device types of the walk table, each with non-trivial trailing data.
QList<uint16_t> quietTypes() {
    return {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 36, 40, 41, 53, 57, 58, 59, 60};
}

// A word device tag on connection 2; an empty name stands for a slot with no device.
devrec::Tag wordTag(int32_t address, int32_t offset, const QByteArray &name = "D") {
    devrec::Tag t;
    t.connection = 2;
    t.name = name;
    t.address = address;
    t.kind = 2;
    t.offset = offset;
    t.flags = devrec::flags(2);
    return t;
}

// The same tag with bit device M, kind 1 and bit flags.
devrec::Tag bitTag(int32_t address, int32_t offset) {
    devrec::Tag t = wordTag(address, offset, "M");
    t.kind = 1;
    t.flags = devrec::flags(1, 0, 1);
    return t;
}

// Copies a tag to another address and offset. A flag word of -1 keeps the original flags.
devrec::Tag moved(devrec::Tag t, int32_t address, int32_t offset, int flagWord = -1) {
    t.address = address;
    t.offset = offset;
    if (flagWord >= 0) t.flags = uint16_t(flagWord);
    return t;
}

} // namespace

class ScreenDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void init() { resetCoreGlobals(); }

    // The examples of the part types, each as a quiet record with only its fields set.
    void examples_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QStringList>("expected");

        {
            // Character input: one tag at 78 expands into three write-device entries (kind 14) at
            // consecutive words, with offsets stepping by 2.
            DevicePart d(21);
            d.quiet().position(43, 45);
            d.payload().u8(71, 5);
            const devrec::Tag t = wordTag(100, 8456);
            d.place(78, t);
            d.expect(14, t);
            d.expect(14, moved(t, 101, 8458));
            d.expect(14, moved(t, 102, 8460));
            d.picture();
            QTest::newRow("character input on a word device") << d.bytes() << describe(d);
        }
        {
            DevicePart d(21);
            d.quiet().position(43, 45);
            d.payload().u8(71, 5);
            // On a bit device each step is 16 addresses but still 2 bytes: addresses 0, 16 and 32
            // at offsets 64, 66 and 68.
            const devrec::Tag t = bitTag(0, 64);
            d.place(78, t);
            d.expect(14, t);
            d.expect(14, moved(t, 16, 66));
            d.expect(14, moved(t, 32, 68));
            d.picture();
            QTest::newRow("character input on a bit device") << d.bytes() << describe(d);
        }
        {
            DevicePart d(21);
            d.quiet().position(43, 45);
            d.payload().u8(71, 5);
            // An unnamed tag lists nothing for character input.
            d.place(78, wordTag(100, 0, QByteArray()));
            d.picture();
            QTest::newRow("character input without a device") << d.bytes() << describe(d);
        }
        {
            DevicePart d(22);
            d.quiet().position(43, 45);
            // With bit 27 of the word at 425 set, every operand is listed whether named or not.
            // The five at 425 + 167 come first as kind 9, then the five at 425 + 13 as kind 10,
            // although the latter lie earlier in the record.
            d.payload().u32(425, 1u << 27);
            // Operands whatever they hold: named, unnamed, constants.
            for (int i = 0; i < 5; ++i) {
                const devrec::Tag t = wordTag(500 + i, 0, i % 2 ? QByteArray() : QByteArray("D"));
                d.place(425 + 167 + 30 * i, t);
                d.expect(9, t);
            }
            for (int i = 0; i < 5; ++i) {
                const devrec::Tag t = wordTag(600 + i, 0, i == 4 ? QByteArray() : QByteArray("D"));
                d.place(425 + 13 + 30 * i, t);
                d.expect(10, t);
            }
            d.picture();
            QTest::newRow("numerical display with value operations") << d.bytes() << describe(d);
        }
        {
            DevicePart d(22);
            d.quiet().position(43, 45);
            // With that bit clear, the same named operands list nothing.
            d.payload().u32(425, ~(1u << 27));
            for (int i = 0; i < 5; ++i) {
                d.place(425 + 167 + 30 * i, wordTag(500 + i, 0));
                d.place(425 + 13 + 30 * i, wordTag(600 + i, 0));
            }
            d.picture();
            QTest::newRow("numerical display without value operations") << d.bytes() << describe(d);
        }
        {
            DevicePart d(17);
            d.quiet().position(968, 970);
            d.payload().u16(960, 11).u16(962, 12); // placement words are not the position
            // The unnamed tags at 999 and 1020 are not listed.
            d.place(999, wordTag(1, 0, QByteArray()));
            d.place(1020, wordTag(2, 0, QByteArray()));
            const devrec::Tag display = wordTag(3, 6);
            d.place(1053, display);
            d.expect(4, display);
            d.payload().u16(1053 + 21, 0x0004); // only the upper limit from a device
            const devrec::Tag upper = wordTag(4, 8);
            // With only the upper limit taken from a device, the tag at 1053 + 23 is skipped. The
            // one at 1053 + 44 is listed as kind 12.
            d.place(1053 + 23, wordTag(5, 10));
            d.place(1053 + 44, upper);
            d.expect(12, upper);
            d.picture();
            d.picture();
            QTest::newRow("touch switch without a write device") << d.bytes() << describe(d);
        }
        {
            DevicePart d(18);
            d.quiet().position(960, 962);
            const devrec::Tag display = wordTag(7, 14);
            d.place(999, display);
            d.expect(4, display);
            // Two actions follow the record, each a 67-byte block with a target at 16 and a source
            // at 37. Entries come action by action: the target's kind follows its tag (1 for the
            // bit, 2 for the word), and each source is kind 7.
            d.payload().u16(1472, 2);
            const devrec::Tag bitTarget = bitTag(12, 65), wordTarget = wordTag(13, 26);
            const devrec::Tag source1 = wordTag(14, 28), source2 = wordTag(15, 30);
            BinWriter a1(67), a2(67);
            DevicePart::place(a1, 16, bitTarget);
            DevicePart::place(a1, 37, source1);
            DevicePart::place(a2, 16, wordTarget);
            DevicePart::place(a2, 37, source2);
            d.trail(a1.data());
            d.trail(a2.data());
            d.expect(1, bitTarget);
            d.expect(7, source1);
            d.expect(2, wordTarget);
            d.expect(7, source2);
            d.picture();
            d.picture();
            QTest::newRow("multi switch with a bit and a word action") << d.bytes() << describe(d);
        }
        {
            DevicePart d(28);
            d.quiet().position(43, 45);
            d.payload().u8(118, 0x10);
            const devrec::Tag lower = wordTag(20, 40), deletion = wordTag(0, 0, QByteArray());
            // The lower limit tag at 118 + 17 is listed as kind 19 and the one at 118 + 38 is not.
            // The deletion tag at 177 is listed as kind 20 though unnamed.
            d.place(118 + 17, lower);
            d.place(118 + 38, wordTag(21, 42));
            d.place(177, deletion);
            d.expect(19, lower);
            d.expect(20, deletion);
            d.picture();
            QTest::newRow("line chart with a lower limit device") << d.bytes() << describe(d);
        }
        {
            DevicePart d(52);
            d.quiet().position(43, 45);
            // Trigger and output are listed as kinds 8 and 52. The word at 1327 picks the storage
            // items, and the base tag at 1329 expands into one entry per chosen item, each with
            // its own flag word in place of the base's.
            const devrec::Tag trigger = wordTag(30, 60), output = wordTag(31, 62);
            d.place(1135, trigger);
            d.place(1351, output);
            d.expect(8, trigger);
            d.expect(52, output);
            d.payload().u16(1327, 0x0011);
            const devrec::Tag base = wordTag(200, 400);
            d.place(1329, base);
            d.expect(53, moved(base, 200, 400, devrec::flags(2) | 0x2000));
            // The next item takes the next word: address 201 at offset 402.
            d.expect(57, moved(base, 201, 402, devrec::flags(3) | 0x3000));
            d.picture();
            QTest::newRow("advance alarm with storage items 0 and 4") << d.bytes() << describe(d);
        }
        {
            DevicePart d(52);
            d.quiet().position(43, 45);
            d.place(1135, wordTag(0, 0, QByteArray()));
            d.place(1351, wordTag(0, 0, QByteArray()));
            d.expect(8, wordTag(0, 0, QByteArray()));
            d.expect(52, wordTag(0, 0, QByteArray()));
            // The unnamed trigger and output are still listed. On bit devices the items step 32
            // addresses and 4 bytes: 64 at offset 72, then 96 at offset 76.
            d.payload().u16(1327, 0x0030);
            const devrec::Tag base = bitTag(64, 72);
            d.place(1329, base);
            d.expect(57, moved(base, 64, 72, devrec::flags(3, 0, 1) | 0x3000));
            d.expect(58, moved(base, 96, 76, devrec::flags(3, 0, 1) | 0x3000));
            d.picture();
            QTest::newRow("advance alarm date and time on bit devices") << d.bytes() << describe(d);
        }
        {
            DevicePart d(65);
            d.quiet().position(43, 45);
            const devrec::Tag empty = wordTag(0, 0, QByteArray());
            // The monitor slot is listed as kind 5 even when it holds no device.
            d.place(111, empty);
            d.expect(5, empty);
            d.picture();
            QTest::newRow("combo box with an empty monitor device") << d.bytes() << describe(d);
        }
        {
            DevicePart d(56);
            d.quiet().position(8, 10);
            // The bit tag at 34 is not listed; only the word at 118 is, as kind 2. This record
            // ends in four zero bytes rather than a picture.
            d.payload().u8(32, 0x10).u8(33, 3);
            d.place(34, bitTag(1, 1));
            const devrec::Tag word = wordTag(40, 80);
            d.place(118, word);
            d.expect(2, word);
            d.trail(QByteArray(4, '\0'));
            QTest::newRow("state switch on a word device") << d.bytes() << describe(d);
        }
        {
            DevicePart d(37);
            d.quiet().position(1, 3);
            d.payload().u8(181, 0x08); // two-word coordinates: no second entry
            const devrec::Tag part = wordTag(0, 0, QByteArray()), xy = wordTag(50, 100);
            // The unnamed tag at 143 is still listed as kind 43, and the coordinates at 182 give a
            // single kind-88 entry.
            d.place(143, part);
            d.place(182, xy);
            d.expect(43, part);
            d.expect(88, xy);
            QTest::newRow("bit part with two-word coordinates") << d.bytes() << describe(d);
        }
        {
            DevicePart d(65);
            d.quiet().position(43, 45);
            const devrec::Tag monitor = wordTag(1, 2);
            d.place(111, monitor);
            d.expect(5, monitor);
            d.payload().u16(132 + 8, 0x0700 | 3); // mode 7 lists nothing
            // The tag at 132 + 13 lists nothing in this mode, so only the monitor appears.
            d.place(132 + 13, wordTag(2, 4));
            d.picture();
            QTest::newRow("condition mode 7") << d.bytes() << describe(d);
        }
    }
    void examples() {
        QFETCH(QByteArray, record);
        QFETCH(QStringList, expected);
        // A part record, then the marker. The walk must list exactly the expected entries, stop
        // with End and report the full file size as its end.
        const QByteArray file = ScreenFileWriter().add(record).add(marker()).bytes();
        const ScreenDevWalk walk = walkOf(file);
        QCOMPARE(describe(walk.entries), expected);
        QCOMPARE(walk.status, RecordWalk::Status::End);
        QCOMPARE(walk.endPosition, file.size());
    }

    // Every type that lists devices, each slot filled and every array holding two entries.
    void everyType_data() {
        QTest::addColumn<int>("type");
        // One row per type that lists devices.
        for (uint16_t type : deviceTypes())
            QTest::addRow("type %d", type) << int(type);
    }
    void everyType() {
        QFETCH(int, type);
        const DevicePart part = deviceSample(uint16_t(type));
        // A sample must expect something; otherwise the comparison below would pass on an empty
        // walk.
        QVERIFY(!part.expected().isEmpty());
        const QByteArray file = ScreenFileWriter().add(part.bytes()).add(marker()).bytes();
        const ScreenDevWalk walk = walkOf(file);
        QCOMPARE(describe(walk.entries), describe(part));
        QCOMPARE(walk.status, RecordWalk::Status::End);
        // Two records are read: the part and the marker.
        QCOMPARE(walk.recordsRead, 2u);
        QCOMPARE(walk.endPosition, file.size());
        // Every listed part type has an object name of its own.
        QVERIFY(devnames::objectName(devnames::objectNameIndex(uint16_t(type))) != nullptr);
    }

    void oneFileOfEveryType() {
        ScreenFileWriter writer;
        QStringList expected;
        int records = 0;
        for (uint16_t type : deviceTypes()) {
            const DevicePart part = deviceSample(type);
            writer.add(part.bytes());
            expected += describe(part);
            // A no-device record between the parts keeps the walk honest about its own bytes.
            writer.add(screenfile::sampleRecord(quietTypes().at(records % quietTypes().size()), true).bytes);
            // records counts both records of each pass, so it is also the number the walk must
            // report.
            records += 2;
        }
        const QByteArray file = writer.bytes();
        const ScreenDevWalk walk = walkOf(file);
        QCOMPARE(describe(walk.entries), expected);
        QCOMPARE(walk.status, RecordWalk::Status::End);
        QCOMPARE(walk.recordsRead, uint32_t(records));
        QCOMPARE(walk.endPosition, file.size());
    }

    void typesThatListNothing() {
        ScreenFileWriter writer;
        for (uint16_t type : quietTypes())
            writer.add(screenfile::sampleRecord(type, true).bytes);
        const QByteArray file = writer.bytes();
        const ScreenDevWalk walk = walkOf(file);
        QVERIFY(walk.entries.empty());
        QCOMPARE(walk.status, RecordWalk::Status::End);
        QCOMPARE(walk.recordsRead, uint32_t(quietTypes().size()));
        QCOMPARE(walk.endPosition, file.size());

        // A file holding only the header ends cleanly with no entries.
        const ScreenDevWalk empty = walkOf(ScreenFileWriter().bytes());
        QVERIFY(empty.entries.empty());
        QCOMPARE(empty.status, RecordWalk::Status::End);
    }

    // Cut anywhere, a file keeps the entries of the records before the cut and reads nothing past it.
    void everyCutPoint() {
        const QList<uint16_t> types = {21, 18, 56, 28};
        ScreenFileWriter writer;
        QList<qsizetype> ends;
        QList<QStringList> listed;
        // The header takes 252 bytes. ends holds the position where each record finishes, and
        // listed holds the entries expected up to that point.
        qsizetype end = 252;
        QStringList sofar;
        for (uint16_t type : types) {
            const DevicePart part = deviceSample(type);
            writer.add(part.bytes());
            end += part.bytes().size();
            sofar += describe(part);
            ends << end;
            listed << sofar;
        }
        const QByteArray file = writer.bytes();
        // The file is the header plus the records, with nothing more.
        QCOMPARE(file.size(), end);
        for (qsizetype cut = 0; cut < file.size(); ++cut) {
            ExactBuffer buffer(file, cut);
            const ScreenDevWalk walk = listScreenDevices(buffer.data.get(), buffer.size);
            int complete = 0;
            // complete counts the records ending at or before the cut; only their entries may be
            // listed.
            while (complete < ends.size() && ends[complete] <= cut)
                ++complete;
            const QStringList expected = complete ? listed[complete - 1] : QStringList();
            // QFAIL with the cut in its message names the failing cut, which a plain QCOMPARE
            // inside the loop would not.
            if (describe(walk.entries) != expected) QFAIL(qPrintable(QStringLiteral("cut at %1").arg(cut)));
            // Below 252 bytes the header itself is cut. From there on every cut is Truncated,
            // record boundaries included, because the file promises records it no longer holds.
            const auto status = cut < 252 ? RecordWalk::Status::BadHeader : RecordWalk::Status::Truncated;
            if (walk.status != status) QFAIL(qPrintable(QStringLiteral("status at cut %1").arg(cut)));
        }
    }

    void countsAreBoundedByTheirSlots() {
        // A condition block's pattern count of 200: eight pattern slots.
        DevicePart combo(65);
        combo.quiet().position(43, 45);
        // Nine pattern tags are written from 132 + 96, 21 bytes apart; only eight can be listed.
        combo.payload().u16(132 + 8, 0x0400 | 200);
        for (int i = 0; i < 9; ++i)
            combo.payload().bytes(132 + 96 + 21 * i, devrec::tagBytes(wordTag(i, 2 * i)));
        combo.picture();
        // A state switch's bit device count of 255: four slots.
        DevicePart states(56);
        states.quiet().position(8, 10);
        // Five tags are written and four are listed.
        states.payload().u8(33, 255);
        for (int i = 0; i < 5; ++i)
            states.payload().bytes(34 + 21 * i, devrec::tagBytes(wordTag(10 + i, 0)));
        states.trail(QByteArray(4, '\0'));
        // A data list of 9 columns: five device slots per row item.
        DevicePart list(24);
        list.quiet().position(43, 45);
        // Nine columns and one row item. Eight zeroed 357-byte column blocks come before the
        // 107-byte row, whose five tags start at byte 2.
        list.payload().u8(70, 9).u16(71, 1);
        list.trail(QByteArray(8 * 357, '\0'));
        BinWriter row(107);
        for (int i = 0; i < 5; ++i)
            row.bytes(2 + 21 * i, devrec::tagBytes(wordTag(20 + i, 0)));
        list.trail(row.data());
        list.picture();

        const QByteArray file =
            ScreenFileWriter().add(combo.bytes()).add(states.bytes()).add(list.bytes()).bytes();
        const ScreenDevWalk walk = walkOf(file);
        QList<int> kinds;
        QList<int> addresses;
        for (const DeviceListEntry &e : walk.entries) {
            kinds << e.deviceKind;
            addresses << e.tag.address;
        }
        // The order checked: the combo's empty monitor (kind 5), its eight patterns (kind 11), the
        // state switch's four bits (kind 1), then the list's 40 zeroed column operands (kind 9)
        // and its row's five devices (kind 5).
        QList<int> expectedKinds = {5};
        QList<int> expectedAddresses = {0};
        for (int i = 0; i < 8; ++i) {
            expectedKinds << 11;
            expectedAddresses << i;
        }
        for (int i = 0; i < 4; ++i) {
            expectedKinds << 1;
            expectedAddresses << 10 + i;
        }
        for (int i = 0; i < 8 * 5; ++i) { // every column's operands, whatever they hold
            expectedKinds << 9;
            expectedAddresses << 0;
        }
        for (int i = 0; i < 5; ++i) {
            expectedKinds << 5;
            expectedAddresses << 20 + i;
        }
        QCOMPARE(kinds, expectedKinds);
        QCOMPARE(addresses, expectedAddresses);
        QCOMPARE(walk.status, RecordWalk::Status::End);
    }

    void damagedFilesStopCleanly() {
        const DevicePart first = deviceSample(21);
        const QStringList firstEntries = describe(first);

        // An unknown type ends the walk; the parts before it keep their entries.
        for (uint16_t unknown : {0, 3, 42, 51, 61, 66, 68, 0xFFFF}) {
            const QByteArray file = ScreenFileWriter()
                                        .add(first.bytes())
                                        .add(screenfile::PartRecordWriter(unknown, 40).bytes())
                                        .add(deviceSample(65).bytes())
                                        .bytes();
            const ScreenDevWalk walk = walkOf(file);
            QCOMPARE(describe(walk.entries), firstEntries);
            QCOMPARE(walk.status, RecordWalk::Status::UnknownType);
        }

        // Counts past the end of the file: the record that claims them lists nothing.
        DevicePart lying(26);
        lying.quiet().position(43, 45);
        // A count of 60000 at 457 claims far more data than the 103 trailing bytes hold. The walk
        // ends Truncated, and this record contributes nothing.
        lying.payload().u16(457, 60000);
        lying.trail(QByteArray(103, '\0'));
        {
            const ScreenDevWalk walk =
                walkOf(ScreenFileWriter().add(first.bytes()).add(lying.bytes()).bytes());
            QCOMPARE(describe(walk.entries), firstEntries);
            QCOMPARE(walk.status, RecordWalk::Status::Truncated);
        }
        // A part count beyond the records present, and one beyond what a screen can hold.
        {
            // A header promising five parts with only one present keeps that part's entries and
            // ends Truncated.
            const ScreenDevWalk walk = walkOf(ScreenFileWriter().partCount(5).add(first.bytes()).bytes());
            QCOMPARE(describe(walk.entries), firstEntries);
            QCOMPARE(walk.status, RecordWalk::Status::Truncated);
        }
        {
            const ScreenDevWalk walk =
                walkOf(ScreenFileWriter().partCount(0x10000).add(first.bytes()).bytes());
            QVERIFY(walk.entries.empty());
            QCOMPARE(walk.status, RecordWalk::Status::BadHeader);
        }
        // A picture length past the end.
        {
            DevicePart cut(62);
            cut.quiet().position(43, 45);
            // The four trailing bytes give a picture length far past the end of the file.
            cut.trail(QByteArray::fromHex("ffffff7f"));
            const ScreenDevWalk walk = walkOf(ScreenFileWriter().add(first.bytes()).add(cut.bytes()).bytes());
            QCOMPARE(describe(walk.entries), firstEntries);
            QCOMPARE(walk.status, RecordWalk::Status::Truncated);
        }
    }

    void namesOfObjectsAndKinds() {
        QCOMPARE(devnames::objectName(0), "Touch Switch");
        QCOMPARE(devnames::objectName(19), "Clock");
        QCOMPARE(devnames::objectName(42), "Switching Screen/Switching Station No.");
        QCOMPARE(devnames::objectName(45), "LoggingDataList");
        // 46 and -1 fall outside the object names, and kinds 0 and 89 fall outside the kind names;
        // each of those lookups returns null.
        QVERIFY(devnames::objectName(46) == nullptr);
        QVERIFY(devnames::objectName(-1) == nullptr);
        QCOMPARE(devnames::deviceKindName(1), "Write Device(Bit)");
        QCOMPARE(devnames::deviceKindName(14), "Write Device");
        QCOMPARE(devnames::deviceKindName(53), "Alarm ID Storage Device");
        QCOMPARE(devnames::deviceKindName(67), "Down Time Storage Device");
        QCOMPARE(devnames::deviceKindName(69), "Comment Group Device");
        QCOMPARE(devnames::deviceKindName(88), "X-Y Coordinate Device");
        QVERIFY(devnames::deviceKindName(0) == nullptr);
        QVERIFY(devnames::deviceKindName(89) == nullptr);
        const QList<QPair<int, const char *>> objects = {
            {17, "Touch Switch"}, {38, "Word Part"},   {49, "HistoryTrendChart"}, {52, "AdvanceAlarm"},
            {56, "State Switch"}, {62, "SlideSwitch"}, {65, "ComoBox"},           {67, "LoggingDataList"}};
        // Part types map to object name indexes, and several types share a name. Type 17 gives the
        // name at index 0, and type 67 shares LoggingDataList with index 45.
        for (const auto &[type, name] : objects)
            QCOMPARE(devnames::objectName(devnames::objectNameIndex(uint16_t(type))), name);
    }

    // The per-screen lists of a project's page and window files.
    void projectScreens() {
        // Runs in a temporary working directory, so the project folder is created fresh there.
        TempCwd cwd;
        resetCoreGlobals();
        QDir().mkpath(projectFolder);
        ProjectWriter project(projectFolder);
        project.announceCounts(5, 0, 0);
        QVERIFY(project.writeProjectInfo());
        // loadProjectInfo returns 1 once the written info file has been read.
        QCOMPARE(loadProjectInfo(projectFolder + "di200.ifo"), 1);

        const DevicePart lamp = deviceSample(19);
        QVERIFY(ScreenFileWriter().add(lamp.bytes()).writeTo(projectFolder + "image1.pag"));
        // Page 2 holds only the header.
        QVERIFY(ScreenFileWriter().writeTo(projectFolder + "image2.pag"));
        // Screen 3 is missing; 4 and 5 are there but never read.
        QVERIFY(ScreenFileWriter().add(lamp.bytes()).writeTo(projectFolder + "image4.pag"));
        QVERIFY(ScreenFileWriter().add(lamp.bytes()).writeTo(projectFolder + "image5.pag"));
        QVERIFY(ScreenFileWriter().add(lamp.bytes()).writeTo(projectFolder + "image1.win"));

        std::vector<ScreenDevList> lists(7); // refilled, not appended to
        // Reading pages stops at the first missing file. Five pages are announced but screen 3 is
        // absent, so two lists come back, replacing the vector's earlier seven.
        readScreenDevInf(kScreenKindPages, lists);
        QCOMPARE(lists.size(), size_t(2));
        QCOMPARE(describe(lists[0]), describe(lamp));
        // A header-only page gives an empty list, not a missing one.
        QVERIFY(lists[1].empty());

        // No windows: nothing read, whatever files lie there.
        for (uint8_t kind : {2, 3}) {
            lists.resize(3);
            readScreenDevInf(kind, lists);
            QVERIFY(lists.empty());
        }
        // Other kinds read nothing.
        for (uint8_t kind : {0, 4, 255}) {
            lists.resize(3);
            readScreenDevInf(kind, lists);
            QVERIFY(lists.empty());
        }

        // Windows 1 and 2 of a project with two windows.
        project.announceCounts(5, 2, 0);
        QVERIFY(project.writeProjectInfo());
        QCOMPARE(loadProjectInfo(projectFolder + "di200.ifo"), 1);
        const DevicePart meter = deviceSample(34);
        QVERIFY(
            ScreenFileWriter().add(meter.bytes()).add(lamp.bytes()).writeTo(projectFolder + "image2.win"));
        // Kind 3 reads the window files: window 1 gives the lamp, and window 2 gives the meter's
        // entries followed by the lamp's, in record order.
        readScreenDevInf(3, lists);
        QCOMPARE(lists.size(), size_t(2));
        QCOMPARE(describe(lists[0]), describe(lamp));
        QCOMPARE(describe(lists[1]), describe(meter) + describe(lamp));

        // A memory-load setting that gives no project path leaves every list absent.
        systemValues.memoryLoadMode = 3;
        // The vector still holds the two window lists, and this read leaves it empty.
        readScreenDevInf(kScreenKindPages, lists);
        QVERIFY(lists.empty());
    }
};

QTEST_GUILESS_MAIN(ScreenDevicesTest)
#include "test_screendevices.moc"
