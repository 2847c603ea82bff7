// The PLC link: reply texts into the images, station error counting, the read guards,
// the serial settings of a channel and its port, and the barcode reader.
#include "core/driverapi.h"
#include "core/globals.h"
#include "core/memoryimages.h"
#include "core/plcaccess.h"
#include "core/plclink.h"
#include "core/projectinfo.h"
#include "core/segments.h"
#include "core/simmode.h"
#include "support/binwriter.h"
#include "support/projectreset.h"
#include "support/ptypair.h"
#include "support/testenv.h"

#include <QtTest>
#include <cstring>
#include <unistd.h>

namespace {

// Answers every read with the next scripted text (null stands for "no text at all").
class ScriptedDriver : public DriverApi {
public:
    // Each entry is served once, oldest first; once the list is empty every further read gets an
    // empty, non-null text.
    QList<QByteArray> replies; // "<null>" for a null result
    QList<ReadRequest> reads;
    QList<QByteArray> blockTexts;
    QList<uint16_t> blockCounts;
    QByteArray errorText = "com1 station 3 : Communication error";
    // Holds the last served reply so that the pointer returned by OnReaddata stays valid after the
    // call returns, until the next read replaces it.
    QByteArray current;

    void Initial_Setting(int32_t, uint32_t, const char *) override {}
    void Initial_Setting(const char *, int32_t) override {}
    const char *OnReaddata(drv::DriverPort *, ReadRequest *request, const char *) override {
        reads.append(*request);
        // An empty reply list yields an empty QByteArray, whose constData is an empty string
        // rather than null, so running out of replies reads as an empty text, not as a missing
        // one.
        current = replies.isEmpty() ? QByteArray() : replies.takeFirst();
        return current == "<null>" ? nullptr : current.constData();
    }
    int32_t OnWritedata(drv::DriverPort *, WriteRequest *, int32_t, int32_t, uint8_t, const char *) override {
        return 1;
    }
    int32_t cOnWritedata(drv::DriverPort *, WriteRequest *, const char *text, uint16_t count,
                         const char *) override {
        // The block text is taken as four characters per word, so a count of 2 captures 8
        // characters, matching the hex strings in the barcode rows.
        blockTexts.append(QByteArray(text, 4 * count));
        blockCounts.append(count);
        return 1;
    }
    // readRequest copies this text into the error block at byte 513 when a station goes into
    // error, which stationErrorAfterRetries checks.
    const char *Communication_String() override { return errorText.constData(); }
};

ReadRequest request(uint8_t connection, uint8_t station, uint8_t kind, int32_t address, uint16_t count,
                    int32_t offset) {
    // Value-initialising zeroes every field that is not set below.
    ReadRequest r{};
    r.connection = connection;
    // Only one byte is copied: "M" for bit reads and "D" for word reads; the rest of the name
    // keeps its zeroes.
    std::memcpy(r.name, kind == kKindBit ? "M" : "D", 1);
    r.address = address;
    r.station = station;
    r.kind = kind;
    r.count = count;
    r.offset = offset;
    return r;
}

// Bytes per station in the COM1 and COM2 images. init passes it to createImages, so station n's
// area starts at n * 64.
constexpr int kArea = 64;

uint8_t imageByte(uint8_t connection, uint8_t station, int offset) {
    const ImageView v = images::view(connection);
    // Station areas lie back to back, so station 2 at offset 10 is byte 2 * 64 + 10 = 138 of the
    // connection's image.
    return loadField<uint8_t>(v.data, station * v.areaSize + offset);
}

uint16_t imageWord(uint8_t connection, uint8_t station, int offset) {
    const ImageView v = images::view(connection);
    return loadField<uint16_t>(v.data, station * v.areaSize + offset);
}

uint8_t *errBlock() {
    return segmentData(SegmentId::ErrMsg);
}

uint32_t stationErrorWord(uint8_t connection, uint8_t station) {
    // One 32-bit word covers 32 stations, one block of words per connection counted from COM1.
    // Station 5 of COM2 is in the first word of the second block, and the test expects bit 5 (1u
    // << 5) in it.
    return loadField<uint32_t>(segmentData(SegmentId::InternalImage),
                               imem::kStationErrorBase + imem::kStationErrorStride * (connection - 1) +
                                   4 * (station / 32));
}

void writeParameterFile(TempCwd &cwd, const QByteArray &body) {
    // system.ini holds the number 7, and the settings go in systemInf/system7.ini under a [di200]
    // section with CRLF line ends, which is what readComSettings is fed in these tests.
    QVERIFY(cwd.write("system.ini", "7"));
    QVERIFY(cwd.write("systemInf/system7.ini", "[di200]\r\n" + body));
}

} // namespace

class PlcLinkTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempCwd> cwd;
    ScriptedDriver driver;
    std::unique_ptr<PlcLink> link;

    void setType(std::size_t offset, const QByteArray &type) {
        uint8_t *info = segmentData(SegmentId::ProjectInfo);
        // Clearing all 32 bytes first keeps a shorter type such as "NONE" from being followed by
        // leftovers of the longer one it replaces.
        std::memset(info + offset, 0, 32);
        std::memcpy(info + offset, type.constData(), type.size());
    }

private slots:
    void init() {
        resetProjectState();
        cwd = std::make_unique<TempCwd>();
        createSegment(SegmentId::ErrMsg);
        // The driver is a member of the test object, which lives across all test functions, so its
        // scripted replies and recorded calls are reset here.
        driver = ScriptedDriver{};
        BinWriter info(359);
        // COM1 and COM2 are given the type "MelFX" at 16 and 80; the fields at 144 and 208 are
        // "NONE", and settingsAndPortsFromFiles relies on 144 to give COM3 no PLC.
        info.text(16, "MelFX", 32).text(80, "MelFX", 32).text(144, "NONE", 32).text(208, "NONE", 32);
        // The value 8 at 294 and 300 matches the eight stations per connection given to
        // createImages below. The "station above count" guard row goes past it with station 9.
        info.u16(294, 8).u16(300, 8);
        std::memcpy(segmentData(SegmentId::ProjectInfo), info.data().constData(), 359);
        plcAccess.createImages({0, kArea, kArea, 0, 0}, {0, 8, 8, 0, 0});
        plcAccess.setDriver(ConnCom1, &driver);
        plcAccess.setDriver(ConnCom2, &driver);
        setRunState(RunRunning);
        // The link is built last, after the images, drivers and run state it uses are in place.
        link = std::make_unique<PlcLink>();
    }
    void cleanup() {
        // The link is destroyed while the core globals still exist, because destroying it clears
        // the port it registered in plcAccess, as the end of settingsAndPortsFromFiles shows.
        link.reset();
        cwd.reset();
        resetCoreGlobals();
    }

    void replyLandsInImage_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("address");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<uint8_t>("imageBefore");
        QTest::addColumn<QByteArray>("expected"); // bytes from offset 10 on
        // Each group of four hex characters becomes one word stored low byte first: "1234" gives
        // 0x1234 and the bytes 34 12.
        QTest::newRow("two words") << int(kKindWord) << 100 << QByteArray("12345678") << uint8_t(0)
                                   << QByteArray::fromHex("34127856");
        // "ABCD12" holds one full word and two spare characters; the spare characters are dropped,
        // so the second word keeps its 0.
        QTest::newRow("rest of a word ignored")
            << int(kKindWord) << 100 << QByteArray("ABCD12") << uint8_t(0) << QByteArray::fromHex("CDAB0000");
        // The bit reply sets only bit 5 (0x20) of the byte at offset 10.
        QTest::newRow("bit set") << int(kKindBit) << 13 << QByteArray("1") << uint8_t(0x00)
                                 << QByteArray::fromHex("20");
        // Starting from 0xFF, clearing that same bit leaves 0xFF & ~0x20 = 0xDF.
        QTest::newRow("bit cleared") << int(kKindBit) << 13 << QByteArray("0") << uint8_t(0xFF)
                                     << QByteArray::fromHex("DF");
        // A reply shorter than one word stores nothing, so the 0x77 fill stays, yet the error
        // count is still cleared.
        QTest::newRow("word with one character")
            << int(kKindWord) << 100 << QByteArray("1") << uint8_t(0x77) << QByteArray::fromHex("7777");
    }
    void replyLandsInImage() {
        QFETCH(int, kind);
        QFETCH(int, address);
        QFETCH(QByteArray, reply);
        QFETCH(uint8_t, imageBefore);
        QFETCH(QByteArray, expected);
        const ImageView v = images::view(ConnCom1);
        // All eight bytes from offset 10 are prefilled so that any byte a row does not expect to
        // change can be seen staying put.
        for (int i = 0; i < 8; ++i)
            storeField<uint8_t>(v.data, 2 * kArea + 10 + i, imageBefore);
        // A station with two earlier failures: a good read (even one storing nothing) clears the count.
        storeField<uint8_t>(errBlock(), 1 + 2, 2);
        driver.replies = {reply};
        ReadRequest r = request(ConnCom1, 2, uint8_t(kind), address, 2, 10);
        link->readRequest(r);
        QCOMPARE(driver.reads.size(), 1);
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(imageByte(ConnCom1, 2, 10 + i), uint8_t(expected[i]));
        // The failure counter of COM1 station 2 sits at byte 1 + 2 of the error block.
        QCOMPARE(loadField<uint8_t>(errBlock(), 1 + 2), uint8_t(0));
    }

    void replyOutsideTheAreaIsRefused() {
        driver.replies = {"11112222"};
        // Two words at offset 62 need bytes 62 to 65, but the area ends at 64. The read is refused
        // rather than split across the area's end.
        ReadRequest r = request(ConnCom1, 0, kKindWord, 0, 2, kArea - 2);
        link->readRequest(r);
        QCOMPARE(imageWord(ConnCom1, 0, kArea - 2), uint16_t(0));
        // This is the first word of station 1, which would catch the spill if the write were not
        // bounded.
        QCOMPARE(imageWord(ConnCom1, 1, 0), uint16_t(0));
    }

    void stationErrorAfterRetries() {
        link->readComSettings(); // no files: records untouched (zero)
        // Retry count 2 on COM2.
        writeParameterFile(*cwd, "COM2_RETRY_COUNT=2\r\n");
        link->readComSettings();
        QCOMPARE(link->comRecord(1).retryCount, uint8_t(2));
        driver.errorText = "com2 station 5 : Communication error";
        // COM2's counters start 128 bytes after COM1's, which start at byte 1, so station 5 of
        // COM2 is at 1 + 128 + 5.
        const std::size_t counter = 1 + 128 + 5;

        for (int failure = 1; failure <= 2; ++failure) {
            // Both an empty text and a null result count as a failed read.
            driver.replies = {failure == 1 ? "" : "<null>"};
            ReadRequest r = request(ConnCom2, 5, kKindWord, 100, 1, 0);
            link->readRequest(r);
            QCOMPARE(loadField<uint8_t>(errBlock(), counter), uint8_t(failure));
            // With a retry count of 2, the first two failures only raise the counter; the station
            // bit and the flag at byte 0 stay clear.
            QCOMPARE(stationErrorWord(ConnCom2, 5), 0u);
            QCOMPARE(loadField<uint8_t>(errBlock(), 0), uint8_t(0));
        }
        driver.replies = {""};
        ReadRequest r = request(ConnCom2, 5, kKindWord, 100, 1, 0);
        link->readRequest(r);
        // The third failure marks the station. The counter stays at 2 rather than going to 3.
        QCOMPARE(stationErrorWord(ConnCom2, 5), 1u << 5);
        QVERIFY(link->stationInError(ConnCom2, 5));
        QCOMPARE(loadField<uint8_t>(errBlock(), 0), uint8_t(1));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(errBlock()) + 513),
                 QByteArray("com2 station 5 : Communication error"));
        QCOMPARE(loadField<uint8_t>(errBlock(), counter), uint8_t(2));

        // A second station in error keeps the flag until it recovers too.
        driver.replies = {"", "", "", "0001", "0002"};
        // 40 % 8 is station 0 of COM1. The three empty replies are used up by these reads, leaving
        // "0001" and "0002" for the two good reads below.
        for (int i = 0; i < 3; ++i) {
            ReadRequest other = request(ConnCom1, 40 % 8, kKindWord, 0, 1, 0);
            link->readRequest(other);
        }
        QVERIFY(link->stationInError(ConnCom1, 0));
        ReadRequest good = request(ConnCom2, 5, kKindWord, 100, 1, 0);
        link->readRequest(good);
        QCOMPARE(stationErrorWord(ConnCom2, 5), 0u);
        QCOMPARE(loadField<uint8_t>(errBlock(), counter), uint8_t(0));
        // COM2 station 5 has recovered, but COM1 station 0 is still in error, so the shared flag
        // at byte 0 stays 1.
        QCOMPARE(loadField<uint8_t>(errBlock(), 0), uint8_t(1));
        ReadRequest goodToo = request(ConnCom1, 0, kKindWord, 0, 1, 0);
        link->readRequest(goodToo);
        QCOMPARE(loadField<uint8_t>(errBlock(), 0), uint8_t(0));
    }

    void guardsChangeNothing_data() {
        QTest::addColumn<int>("guard");
        QTest::newRow("disabled station") << 0;
        QTest::newRow("not running") << 1;
        QTest::newRow("station above count") << 2;
        QTest::newRow("station beyond the table") << 3;
    }
    void guardsChangeNothing() {
        QFETCH(int, guard);
        uint8_t station = 3;
        if (guard == 0) {
            uint8_t *stations = segmentData(SegmentId::FaStations);
            // Byte 0 and byte 1 + station of the FaStations segment are set to mark station 3 as
            // disabled.
            stations[0] = 1;
            stations[1 + station] = 1;
        } else if (guard == 1) {
            setRunState(RunStopped);
        } else if (guard == 2) {
            station = 9;
        } else {
            station = 200;
        }
        driver.replies = {"", ""};
        // Two calls are made, so that a guard which let the second read through, or counted a
        // failure, would show.
        for (int i = 0; i < 2; ++i) {
            ReadRequest r = request(ConnCom1, station, kKindWord, 0, 1, 0);
            link->readRequest(r);
        }
        QVERIFY(driver.reads.isEmpty());
        // The first 577 bytes of the error block are checked, which covers the flag, the counters
        // and the error text.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(errBlock()), 577), QByteArray(577, '\0'));
        // The semaphore is back at 1, so a guarded read must not leave the driver semaphore taken.
        QCOMPARE(driverSemaphore().available(), 1);
    }

    void lineSettings_data() {
        QTest::addColumn<int>("baud");
        QTest::addColumn<QByteArray>("parity");
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<int>("expectedBaud");
        QTest::addColumn<int>("expectedParity");
        QTest::addColumn<int>("expectedData");
        QTest::addColumn<int>("expectedStop");
        using P = platform::LineSettings::Parity;
        QTest::newRow("14400 opens at 9600")
            << 14400 << QByteArray("None") << 8 << 1 << 9600 << int(P::None) << 8 << 1;
        QTest::newRow("even, 7, two")
            << 19200 << QByteArray("Even") << 7 << 2 << 19200 << int(P::Even) << 7 << 2;
        // Parity text is compared case-sensitively: "none" is not "None" and falls through to odd.
        // Data bits 9 become 8 and stop bits 3 become 1.
        QTest::newRow("other parity text is odd")
            << 115200 << QByteArray("none") << 9 << 3 << 115200 << int(P::Odd) << 8 << 1;
        // Stop bits 0 become 1. 300 baud and 5 data bits pass unchanged.
        QTest::newRow("300 as given") << 300 << QByteArray("Odd") << 5 << 0 << 300 << int(P::Odd) << 5 << 1;
    }
    void lineSettings() {
        QFETCH(int, baud);
        QFETCH(QByteArray, parity);
        QFETCH(int, dataBits);
        QFETCH(int, stopBits);
        QFETCH(int, expectedBaud);
        QFETCH(int, expectedParity);
        QFETCH(int, expectedData);
        QFETCH(int, expectedStop);
        ComPortRecord record{};
        record.baudRate = baud;
        std::memcpy(record.parity, parity.constData(), parity.size());
        record.dataLength = uint8_t(dataBits);
        record.stopBits = uint8_t(stopBits);
        record.receiveTime = 25;
        const platform::LineSettings s = PlcLink::lineSettings(record);
        QCOMPARE(s.baudRate, expectedBaud);
        QCOMPARE(int(s.parity), expectedParity);
        QCOMPARE(s.dataBits, expectedData);
        QCOMPARE(s.stopBits, expectedStop);
        // The read timeout is ten times the receive time: 25 gives 250 ms.
        QCOMPARE(s.readTimeoutMs, 250);

        // The terminal really is set that way (a pseudo-terminal keeps speed and stop bits but
        // always reports 8 data bits without parity, so those two are not read back).
        PtyPair pty;
        QVERIFY(pty.ok());
        platform::SerialLine line;
        QVERIFY(line.open(QString::fromLocal8Bit(ttyname(pty.slave())), s));
        platform::LineSettings back;
        QVERIFY(line.currentSettings(back));
        QCOMPARE(back.baudRate, s.baudRate);
        QCOMPARE(back.stopBits, s.stopBits);
        QCOMPARE(back.readTimeoutMs, s.readTimeoutMs);
    }

    void settingsAndPortsFromFiles() {
        PtyPair pty;
        QVERIFY(pty.ok());
        writeParameterFile(*cwd, "MEMORY_LOAD=1\r\nCOM1_BAUDRATE=14400\r\nCOM1_PARITY=Even\r\n"
                                 "COM1_DATA_LENGTH=7\r\nCOM1_STOP_BIT=2\r\nCOM1_RECEIVE_TIME=30\r\n"
                                 "COM1_RETRY_COUNT=4\r\nCOM1_SELECT=RS232\r\nSTATION_ID=3\r\n"
                                 "COM2_BAUDRATE=19200\r\nCOM3_BAUDRATE=38400\r\n");
        // comports.map ties port names to device paths. COM4 is the pty, and COM5 points at a path
        // that does not exist.
        QVERIFY(cwd->write("comports.map",
                           "COM4=" + QByteArray(ttyname(pty.slave())) + "\nCOM5=/nonexistent/tty\n"));
        // COM1 uses COM4 and opens. COM2 uses COM5 and fails. COM3 is also named COM4, but its PLC
        // type is NONE.
        pcPortNames = {QStringLiteral("COM4"), QStringLiteral("COM5"), QStringLiteral("COM4")};
        link->readComSettings();
        // The record keeps 14400 as written, even though the line is opened at 9600 (checked
        // below).
        QCOMPARE(link->comRecord(0).baudRate, 14400);
        QCOMPARE(QByteArray(link->comRecord(0).parity), QByteArray("Even"));
        QCOMPARE(QByteArray(link->comRecord(0).select), QByteArray("RS232"));
        QCOMPARE(link->comRecord(0).receiveTime, uint8_t(30));
        QCOMPARE(link->comRecord(1).baudRate, 19200);
        QCOMPARE(link->comRecord(2).baudRate, 38400);
        QCOMPARE(link->memoryLoadSetting(), uint16_t(1));
        QCOMPARE(link->stationIdSetting(), uint8_t(3));

        // COM1 opens, COM2 fails, COM3 has no PLC: the last channel's state is left.
        link->openPorts();
        QCOMPARE(runState(), int32_t(RunPortNoPlcType));
        QVERIFY(link->port(ConnCom1)->isOpen());
        QVERIFY(!link->port(ConnCom2)->isOpen());
        QVERIFY(!link->port(ConnCom3));
        // The flag is 1 even though only one of the three channels opened.
        QCOMPARE(portOpenFlag.load(), uint8_t(1));
        // The link shares its open port with plcAccess, and destroying the link takes it back out
        // (checked at the end of this test).
        QCOMPARE(plcAccess.port(ConnCom1), link->port(ConnCom1));
        platform::LineSettings back;
        QVERIFY(link->port(ConnCom1)->currentSettings(back));
        QCOMPARE(back.baudRate, 9600);
        QCOMPARE(back.stopBits, 2);
        // A receive time of 30 gives a 300 ms timeout, by the same times-ten rule as in
        // lineSettings.
        QCOMPARE(back.readTimeoutMs, 300);

        link->setPortsOpen(false);
        QCOMPARE(runState(), int32_t(RunPortClosed));
        QVERIFY(!link->port(ConnCom1)->isOpen());
        setType(80, "NONE");
        link->setPortsOpen(true);
        QCOMPARE(runState(), int32_t(RunPortOpened));
        QVERIFY(link->port(ConnCom1)->isOpen());

        link.reset();
        QVERIFY(!plcAccess.port(ConnCom1));
    }

    void barcode_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("stx");
        QTest::addColumn<int>("terminator");
        QTest::addColumn<int>("words");
        QTest::addColumn<int>("swap");
        QTest::addColumn<int>("pad");
        QTest::addColumn<int>("padNul");
        QTest::addColumn<QByteArray>("text"); // empty: nothing written
        QTest::newRow("CR, padded with blanks")
            << QByteArray("AB\r") << 0 << 2 << 2 << 0 << 1 << 0 << QByteArray("41422020");
        // The literal is split in two because "\x02ABC" would be read as one hex escape taking in
        // A, B and C. Swap exchanges the two bytes of each word ("AB" becomes 4241), and NUL
        // padding fills the odd byte ("C" becomes 0043).
        QTest::newRow("STX ETX, NUL pad, swapped") << QByteArray("\x02"
                                                                 "ABC\x03")
                                                   << 1 << 0 << 2 << 1 << 1 << 1 << QByteArray("42410043");
        // Only two words fit, so "ABCDEF" is cut to "ABCD".
        QTest::newRow("cut to the target")
            << QByteArray("ABCDEF\r\n") << 0 << 3 << 2 << 0 << 0 << 0 << QByteArray("41424344");
        // Input with no terminator writes nothing.
        QTest::newRow("no terminator")
            << QByteArray("ABCDEFGHIJ") << 0 << 2 << 2 << 0 << 1 << 0 << QByteArray();
        // Input without the required STX writes nothing.
        QTest::newRow("missing STX") << QByteArray("AB\x03") << 1 << 0 << 2 << 0 << 1 << 0 << QByteArray();
    }
    void barcode() {
        QFETCH(QByteArray, input);
        QFETCH(int, stx);
        QFETCH(int, terminator);
        QFETCH(int, words);
        QFETCH(int, swap);
        QFETCH(int, pad);
        QFETCH(int, padNul);
        QFETCH(QByteArray, text);
        uint8_t *info = segmentData(SegmentId::ProjectInfo);
        // The words to write go at byte 350, and the STX, terminator, swap, pad and NUL-pad
        // choices follow at 352 to 356.
        storeField<uint16_t>(info, 350, uint16_t(words));
        info[352] = uint8_t(stx);
        info[353] = uint8_t(terminator);
        info[354] = uint8_t(swap);
        info[355] = uint8_t(pad);
        info[356] = uint8_t(padNul);

        PtyPair pty;
        QVERIFY(pty.ok());
        QVERIFY(cwd->write("comports.map", "COM1=" + QByteArray(ttyname(pty.slave())) + "\n"));
        // Only COM1 is mapped. COM9 has no entry in comports.map, and COM3 has no name.
        pcPortNames = {QStringLiteral("COM1"), QStringLiteral("COM9"), QString()};
        link->openPorts();
        QVERIFY(link->port(ConnCom1)->isOpen());
        // The run state is set to running again after openPorts, because openPorts sets its own
        // run state, as settingsAndPortsFromFiles shows.
        setRunState(RunRunning);
        QCOMPARE(::write(pty.master(), input.constData(), size_t(input.size())), ssize_t(input.size()));
        // The wait gives the bytes written to the master side time to reach the slave side before
        // readBarcode reads the port.
        QTest::qWait(50);

        WriteRequest target{};
        target.writeMode = 2;
        target.tag.connection = ConnCom1;
        std::memcpy(target.tag.name, "D", 1);
        target.tag.station = 1;
        target.tag.offset = 20;
        link->readBarcode(target);
        if (text.isEmpty()) {
            QVERIFY(driver.blockTexts.isEmpty());
            QCOMPARE(imageWord(ConnCom1, 1, 20), uint16_t(0));
            return;
        }
        QCOMPARE(driver.blockTexts, QList<QByteArray>{text});
        // Each written word is four characters of text, so "41422020" is sent as one block of 2
        // words.
        QCOMPARE(driver.blockCounts, QList<uint16_t>{uint16_t(text.size() / 4)});
        for (int i = 0; i < text.size() / 4; ++i)
            QCOMPARE(imageWord(ConnCom1, 1, 20 + 2 * i), uint16_t(text.mid(4 * i, 4).toUShort(nullptr, 16)));
    }
};

QTEST_GUILESS_MAIN(PlcLinkTest)
#include "test_plclink.moc"
