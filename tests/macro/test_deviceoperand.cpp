// Device operands of macros: internal devices by their fixed places, PLC devices through the
// per-connection name tables, flag words by access, and unplaced devices.
#include "core/globals.h"
#include "core/segments.h"
#include "macro/macrooperand.h"
#include "support/macrowriter.h"
#include "support/testenv.h"

#include <QtTest>
#include <cstring>

using macrowriter::Device;

namespace {
// Copies sizeof op bytes of the writer's encoding of d into a MacroDeviceOperand. The tests
// therefore feed makeDeviceTag an encoded operand rather than a struct filled in by hand.
MacroDeviceOperand operandOf(const Device &d) {
    MacroDeviceOperand op;
    std::memcpy(&op, macrowriter::operandBytes(d).constData(), sizeof op);
    return op;
}
} // namespace

class TestDeviceOperand : public QObject {
    Q_OBJECT

private slots:
    void places_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("access");
        QTest::addColumn<int>("connection");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<int>("outConnection");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("offset");
        // H devices come out on connection 0 at fixed offsets with no section; HDR 5 names
        // connection 2 yet comes out on 0. Access 0 gives write mode 1 and kind 1, and word access
        // gives write mode 2.
        QTest::addColumn<int>("writeMode");
        // name, address, access, connection → placed, connection, kind, offset, write mode
        QTest::newRow("HDR 5") << QByteArray("HDR") << 5 << 1 << 2 << true << 0 << 2 << 73800 << 2;
        QTest::newRow("HX 17 bit") << QByteArray("HX") << 17 << 0 << 0 << true << 0 << 1 << 2 << 1;
        QTest::newRow("HM 3 as word") << QByteArray("HM") << 3 << 1 << 0 << true << 0 << 1 << 64 << 2;
        QTest::newRow("HD 7") << QByteArray("HD") << 7 << 1 << 0 << true << 0 << 2 << 8270 << 2;
        QTest::newRow("HY 9 bit") << QByteArray("HY") << 9 << 0 << 0 << true << 0 << 1 << 33 << 1;
        QTest::newRow("HB 16 bit") << QByteArray("HB") << 16 << 0 << 0 << true << 0 << 1 << 74304 << 1;
        QTest::newRow("HW 1") << QByteArray("HW") << 1 << 1 << 0 << true << 0 << 2 << 82496 << 2;
        // COM2's section maps D from base 5000 and M from base 100. D 10 comes out at 5020 and M
        // 20 at 102, with kind 2 for D and 1 for M, as the entries' first fields give.
        QTest::newRow("COM2 D 10") << QByteArray("D") << 10 << 1 << 2 << true << 2 << 2 << 5020 << 2;
        QTest::newRow("COM2 M 20 bit") << QByteArray("M") << 20 << 0 << 2 << true << 2 << 1 << 102 << 1;
        // Unplaced rows carry zeros in the remaining columns; places returns before reading them.
        QTest::newRow("COM3 D 10 no section") << QByteArray("D") << 10 << 1 << 4 << false << 4 << 0 << 0 << 0;
        QTest::newRow("COM2 unknown name") << QByteArray("ZZ") << 1 << 1 << 2 << false << 2 << 0 << 0 << 0;
        QTest::newRow("COM1 name from COM2") << QByteArray("D") << 1 << 1 << 1 << false << 1 << 0 << 0 << 0;
        QTest::newRow("H without a known letter")
            << QByteArray("HQ") << 1 << 1 << 0 << false << 0 << 0 << 0 << 0;
    }
    void places() {
        QFETCH(QByteArray, name);
        QFETCH(int, address);
        QFETCH(int, access);
        QFETCH(int, connection);
        QFETCH(bool, placed);
        MacroDeviceTable table;
        // Sections for COM1 and COM2 only.
        const QByteArray file = macrowriter::deviceAddressSection({{2, "R", 40}}) +
                                macrowriter::deviceAddressSection({{2, "D", 5000}, {1, "M", 100}});
        // One flag per connection 1 to 4. The two sections are used in order by connections 1 and
        // 2, so COM1 knows only R, COM2 only D and M, and connection 4 has no table.
        table.loadBytes(file, {true, true, false, false});
        Device d;
        d.name = name;
        d.address = address;
        d.access = uint8_t(access);
        d.connection = uint8_t(connection);
        DeviceTag tag;
        // makeDeviceTag's result says whether the device was placed; for unplaced rows the tag is
        // not read further.
        QCOMPARE(table.makeDeviceTag(tag, operandOf(d)), placed);
        if (!placed) return;
        QTEST(int(tag.connection), "outConnection");
        QTEST(int(tag.kind), "kind");
        QTEST(int(tag.offset), "offset");
        QTEST(int(tag.writeMode()), "writeMode");
        // tag.name holds four bytes padded with NUL, so only the part before the first NUL is
        // compared.
        QCOMPARE(QByteArray(tag.name, 4).split('\0').first(), name);
        QCOMPARE(int(tag.address), address);
    }

    // deviceFlags takes width, format, mode, word count and bit. Type 2 gives format 0 and type 1
    // format 1. Bit access gives mode 1 and word access mode 2, and a bit of 255 comes out as 0.
    // Types 8 and 3 use width 3 with two words. Type 3 with access 2 still gets mode 1 and keeps
    // bit 5, while the float row drops its bit 7.
    void flagWords_data() {
        QTest::addColumn<int>("dataType");
        QTest::addColumn<int>("access");
        QTest::addColumn<int>("bit");
        QTest::addColumn<int>("flags");
        auto f = [](int width, int format, int mode, int words, int bit) {
            return int(
                deviceFlags(uint8_t(width), uint8_t(format), uint8_t(mode), uint8_t(words), uint8_t(bit)));
        };
        QTest::newRow("signed word") << 2 << 1 << 255 << f(2, 0, 2, 1, 0);
        QTest::newRow("unsigned word") << 1 << 1 << 255 << f(2, 1, 2, 1, 0);
        QTest::newRow("word bit 3, bit access") << 1 << 0 << 3 << f(2, 1, 1, 1, 3);
        QTest::newRow("word bit 3, word access") << 1 << 1 << 3 << f(2, 1, 2, 1, 3);
        QTest::newRow("signed double word type 8") << 8 << 2 << 255 << f(3, 0, 2, 2, 0);
        QTest::newRow("double word type 3 keeps the bit insert") << 3 << 2 << 5 << f(3, 1, 1, 2, 5);
        QTest::newRow("float") << 4 << 3 << 7 << f(3, 3, 2, 2, 0);
    }
    void flagWords() {
        QFETCH(int, dataType);
        QFETCH(int, access);
        QFETCH(int, bit);
        MacroDeviceTable table;
        Device d{"HD", 4, uint8_t(dataType), uint8_t(access), uint8_t(bit), 0, 0};
        DeviceTag tag;
        // makeDeviceTag must place HD4 in every row, so flags are checked in all of them.
        QVERIFY(table.makeDeviceTag(tag, operandOf(d)));
        QTEST(int(tag.flags), "flags");
    }

    // The file's sections follow the settings blocks of the project information.
    void sectionsFollowTheProject() {
        // This slot sets up its own globals and working directory. The names at offsets 48, 112
        // and 240 of the project information are COM1, COM2 and Ethernet. The barcode reader on
        // COM1 takes no section, COM2 gets the first (base 5000), Ethernet gets the second (700)
        // as table 3, and table 4 stays empty.
        resetCoreGlobals();
        createSharedSegments();
        TempCwd cwd;
        uint8_t *info = segmentData(SegmentId::ProjectInfo);
        std::memcpy(info + 48, "BARCODE", 7); // COM1: a barcode reader has no section
        std::memcpy(info + 112, "FX3U", 4);   // COM2
        std::memcpy(info + 240, "Q03", 3);    // Ethernet
        QVERIFY(cwd.write("DeviceAddress.dat", macrowriter::deviceAddressSection({{2, "D", 5000}}) +
                                                   macrowriter::deviceAddressSection({{2, "D", 700}})));
        MacroDeviceTable table;
        table.load(cwd.file("DeviceAddress.dat"));
        QCOMPARE(table.table(1).size(), std::size_t(0));
        QCOMPARE(table.table(2).size(), std::size_t(1));
        QCOMPARE(table.table(2)[0].base, 5000);
        QCOMPARE(table.table(3).size(), std::size_t(1));
        QCOMPARE(table.table(3)[0].base, 700);
        QCOMPARE(table.table(4).size(), std::size_t(0));

        // A file cut inside an entry keeps the entries before the cut.
        QVERIFY(cwd.write("DeviceAddress.dat",
                          macrowriter::deviceAddressSection({{2, "D", 1}, {2, "W", 2}}).left(17 + 9 + 4)));
        // Loading again replaces the earlier tables. Cut after 30 bytes, the file keeps its first
        // entry in table 2 and drops the partial second. Loading a missing file then leaves table
        // 2 empty.
        table.load(cwd.file("DeviceAddress.dat"));
        QCOMPARE(table.table(2).size(), std::size_t(1));
        table.load(cwd.file("missing.dat"));
        QCOMPARE(table.table(2).size(), std::size_t(0));
        // Globals are reset here because this class has no cleanup slot.
        resetCoreGlobals();
    }
};

QTEST_GUILESS_MAIN(TestDeviceOperand)
#include "test_deviceoperand.moc"
