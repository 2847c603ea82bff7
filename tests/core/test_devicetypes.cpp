// Device records read from their byte layout, and the internal memory map.
#include "core/devicetypes.h"
#include "core/memoryimages.h"
#include "support/devicerecords.h"

#include <QtTest>

class DeviceTypesTest : public QObject {
    Q_OBJECT
private slots:
    void deviceTagFieldsSitAtTheirOffsets() {
        devrec::Tag t;
        t.connection = 4;
        t.name = "HDR";
        t.address = 0x01020304;
        t.station = 7;
        t.kind = 2;
        t.value = -5;
        t.offset = 0x0A0B0C0D;
        t.flags = 0xBEEF;
        // tagBytes lays the fields out as the record stores them, so reading them back through
        // as<DeviceTag> checks every field's offset and byte order at once.
        const auto tag = devrec::as<DeviceTag>(devrec::tagBytes(t));
        QCOMPARE(tag.connection, uint8_t(4));
        QCOMPARE(QByteArray(tag.name, 3), QByteArray("HDR"));
        // A three-letter name leaves the last byte of the 4-byte field zero.
        QCOMPARE(tag.name[3], '\0');
        // Unary + gives QCOMPARE a plain value of the field instead of a reference to the member.
        QCOMPARE(+tag.address, 0x01020304);
        QCOMPARE(tag.station, uint8_t(7));
        QCOMPARE(tag.kind, uint8_t(2));
        QCOMPARE(+tag.value, -5);
        QCOMPARE(+tag.offset, 0x0A0B0C0D);
        QCOMPARE(+tag.flags, 0xBEEF);
    }

    void flagWordFields_data() {
        QTest::addColumn<uint16_t>("flags");
        QTest::addColumn<int>("bit");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("grouping");
        QTest::addColumn<int>("writeMode");
        QTest::addColumn<int>("words");
        // Expected columns run bit, width, format, grouping, write mode, words per value.
        QTest::newRow("bit 9 of a word") << devrec::flags(2, 0, 1, 1, 9) << 9 << 2 << 0 << 0 << 1 << 1;
        QTest::newRow("float double word") << devrec::flags(3, 3, 2, 2) << 0 << 3 << 3 << 0 << 2 << 2;
        // The shift binds before |, so 0x200 is added on top of flags(1, 2, 3); it shows up only
        // as grouping 2.
        QTest::newRow("bcd byte, groups of 8")
            << uint16_t(devrec::flags(1, 2, 3) | 2 << 8) << 0 << 1 << 2 << 2 << 3 << 0;
        // With bits 14 and 15 alone, every field reads 0, so neither bit belongs to any field.
        QTest::newRow("top bits ignored") << uint16_t(0xC000) << 0 << 0 << 0 << 0 << 0 << 0;
    }
    void flagWordFields() {
        QFETCH(uint16_t, flags);
        devrec::Tag t;
        t.flags = flags;
        const auto tag = devrec::as<DeviceTag>(devrec::tagBytes(t));
        QFETCH(int, bit);
        QFETCH(int, width);
        QFETCH(int, format);
        QFETCH(int, grouping);
        QFETCH(int, writeMode);
        QFETCH(int, words);
        QCOMPARE(int(tag.bitNumber()), bit);
        QCOMPARE(int(tag.width()), width);
        QCOMPARE(int(tag.format()), format);
        QCOMPARE(int(tag.pointGrouping()), grouping);
        QCOMPARE(int(tag.writeMode()), writeMode);
        QCOMPARE(int(tag.wordsPerValue()), words);
    }

    void writeAndReadRequestLayouts() {
        devrec::Tag t;
        t.name = "D";
        t.address = 100;
        BinWriter w(24);
        // Write request: write mode at byte 0, two reserved bytes, then the 21-byte tag from byte
        // 3, 24 bytes in all.
        w.u8(0, 2).u8(1, 0x11).u8(2, 0x22).bytes(3, devrec::tagBytes(t));
        const auto req = devrec::as<WriteRequest>(w.data());
        QCOMPARE(req.writeMode, uint8_t(2));
        QCOMPARE(req.reserved[1], uint8_t(0x22));
        QCOMPARE(+req.tag.address, 100);

        BinWriter r(17);
        // Read request, 17 bytes: connection, a 4-byte name, address at 5, station, kind, a u16
        // count at 11 and the offset at 13.
        r.u8(0, 3).text(1, "DM", 4).i32(5, 1234).u8(9, 5).u8(10, 1).u16(11, 40).i32(13, 4096);
        const auto rr = devrec::as<ReadRequest>(r.data());
        QCOMPARE(rr.connection, uint8_t(3));
        QCOMPARE(QByteArray(rr.name), QByteArray("DM"));
        QCOMPARE(+rr.address, 1234);
        QCOMPARE(rr.station, uint8_t(5));
        QCOMPARE(rr.kind, uint8_t(1));
        QCOMPARE(+rr.count, 40);
        QCOMPARE(+rr.offset, 4096);
    }

    void internalMemoryMap_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("offset"); // -1: refused
        // Bases follow from the rows. HX starts at 0 with 8 points per byte (255/8 = 31) and HY at
        // 32. HM starts at 64 (64 + 65535/8 = 8255) and HD at 8256 with 2 bytes per word (8256 +
        // 32766*2 = 73788). HDR starts at 73790, HB at 74302 (74302 + 65000/8 = 82427) and HW at
        // 82494.
        QTest::newRow("HX255") << QByteArray("HX") << 255 << 31;
        QTest::newRow("HY0") << QByteArray("HY") << 0 << 32;
        QTest::newRow("HM65535") << QByteArray("HM") << 65535 << 8255;
        QTest::newRow("HD32766") << QByteArray("HD") << 32766 << 73788;
        QTest::newRow("HDR2 day") << QByteArray("HDR") << 2 << 73794;
        QTest::newRow("HDR61 language") << QByteArray("HDR") << 61 << 73912;
        QTest::newRow("HB65000 control byte") << QByteArray("HB") << 65000 << 82427;
        QTest::newRow("HW0") << QByteArray("HW") << 0 << 82494;
        QTest::newRow("HW8191 last word") << QByteArray("HW") << 8191 << 98876;
        // Each area is refused one point past its last one: HW8192, and HD32767 below.
        QTest::newRow("HW8192 beyond") << QByteArray("HW") << 8192 << -1;
        QTest::newRow("HD32767 beyond") << QByteArray("HD") << 32767 << -1;
        QTest::newRow("negative address") << QByteArray("HB") << -1 << -1;
        QTest::newRow("not internal") << QByteArray("D") << 0 << -1;
    }
    void internalMemoryMap() {
        QFETCH(QByteArray, name);
        QFETCH(int, address);
        QFETCH(int, offset);
        // A zeroed 4-byte field with at most 4 bytes copied in, so a three-letter name stays
        // zero-terminated, as in a tag.
        char field[4] = {};
        std::memcpy(field, name.constData(), std::min<qsizetype>(name.size(), 4));
        const auto got = imem::deviceOffset(field, address);
        if (offset < 0) {
            QVERIFY(!got);
        } else {
            QVERIFY(got);
            QCOMPARE(int(*got), offset);
        }
        // The image ends right after the last HW word: 82494 + 8191*2 + 2 = 98878.
        QCOMPARE(imem::kHW + 8191 * 2 + 2, kInternalImageSize);
        QCOMPARE(imem::kControlByte, imem::kHB + 65000 / 8);
    }
};

QTEST_GUILESS_MAIN(DeviceTypesTest)
#include "test_devicetypes.moc"
