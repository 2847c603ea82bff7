// The DLE binary drivers on-line through the real PLC link and polling thread, against a small
// CPU of each variant on a pseudo-terminal: the connection sequence runs on the panel's own
// line (the CPU sees the speed the line is set to), a polled page follows the CPU, GUI writes
// reach it, each fault it plays puts the station in error and passes, and a macro's raw send
// with a text sends nothing.
#include "core/driverbinding.h"
#include "core/globals.h"
#include "core/memoryimages.h"
#include "core/plcaccess.h"
#include "core/plclink.h"
#include "core/plcreadthread.h"
#include "core/segments.h"
#include "core/simmode.h"
#include "core/stationscreen.h"
#include "core/valuehelpers.h"
#include "support/binwriter.h"
#include "support/devicedat.h"
#include "support/dlepeer.h"
#include "support/projectreset.h"
#include "support/ptypair.h"
#include "support/testenv.h"

#include <QtTest>
#include <cstring>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 15000;
constexpr uint8_t kStation = 1;
constexpr int kAreaSize = 1024;
constexpr int32_t kWordOffset = 0;
constexpr int32_t kBitOffset = 64;
constexpr uint16_t kWordCount = 3;
constexpr std::uint8_t kD = 0xA8, kM = 0x90;

// One driver as a project names it and the CPU variant that plays its PLC.
struct DriverCase {
    QByteArray plcType;
    QByteArray model;
    DlePeer::Variant variant;
    QByteArray library;
};
const DriverCase kCases[] = {
    {"MelQnA", "Q2ACPU", DlePeer::Variant::QnA, "MelQnA"},
    {"MelQ", "Q02CPU", DlePeer::Variant::Q, "MelQ"},
    {"MelQ", "MelQ25H", DlePeer::Variant::Q25H, "MelQ25H"},
    {"MelQ", "MelQ01", DlePeer::Variant::Q01, "MelQ01"},
};

devdat::Entry entry(const QByteArray &device, int32_t address, uint8_t kind, uint16_t count, int32_t offset) {
    devdat::Entry e;
    e.connection = ConnCom1;
    e.device = device;
    e.address = address;
    e.station = kStation;
    e.kind = kind;
    e.count = count;
    e.offset = offset;
    return e;
}

DeviceTag tag(const QByteArray &device, int32_t address, uint8_t kind, int32_t offset, uint16_t flags) {
    DeviceTag t{};
    t.connection = ConnCom1;
    std::memcpy(t.name, device.constData(), std::min<qsizetype>(device.size(), 4));
    t.address = address;
    t.station = kStation;
    t.kind = kind;
    t.offset = offset;
    t.flags = flags;
    return t;
}

std::size_t imageByte(int32_t offset) {
    return std::size_t(kStation) * kAreaSize + std::size_t(offset);
}
uint16_t imageWord(int32_t offset) {
    return loadField<uint16_t>(images::view(ConnCom1).data, imageByte(offset));
}
void clearImage(int32_t offset, int bytes) {
    for (int i = 0; i < bytes; ++i)
        storeField<uint8_t>(images::view(ConnCom1).data, imageByte(offset + i), 0);
}
QByteArray errorText() {
    return QByteArray(reinterpret_cast<const char *>(segmentData(SegmentId::ErrMsg)) + 513);
}
uint8_t errorFlag() {
    return loadField<uint8_t>(segmentData(SegmentId::ErrMsg), 0);
}
// The link stores it back after it has set or cleared the error flag, so it is waited for.
uint32_t stationErrorWord() {
    return loadField<uint32_t>(segmentData(SegmentId::InternalImage), imem::kStationErrorBase);
}

// The speed the panel's end of the pseudo-terminal is set to, as the CPU's end sees it.
int lineRate(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return 0;
    switch (::cfgetospeed(&t)) {
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    default:
        return 0;
    }
}

// A write frame of the variant (command 0x1401).
bool isWrite(DlePeer::Variant v, const QByteArray &wire) {
    const QByteArray body = DlePeer::unwrap(wire);
    switch (v) {
    case DlePeer::Variant::QnA:
        return body.mid(18, 2) == QByteArray::fromHex("1401");
    case DlePeer::Variant::Q:
    case DlePeer::Variant::Q25H:
        return body.mid(30, 2) == QByteArray::fromHex("1401");
    case DlePeer::Variant::Q01:
        return body.mid(10, 2) == QByteArray::fromHex("0114");
    }
    return false;
}

const QByteArray kCommError = "com1 station 1 : Communication error";

} // namespace
Q_DECLARE_METATYPE(DriverCase)

class MelQOnlineTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempCwd> cwd;
    // Torn down in reverse: the polling thread first, then the CPU, then the line.
    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<DlePeer> cpu;
    std::unique_ptr<PlcReadThread> thread;

    void projectInfo(const DriverCase &c) {
        BinWriter info(359);
        info.text(16, c.plcType, 32).text(48, c.model, 32).text(80, "NONE", 32).text(112, "", 32);
        info.text(144, "NONE", 32).text(208, "NONE", 32);
        info.i32(290, kAreaSize).u16(294, 8).i32(296, kAreaSize).u16(300, 8);
        std::memcpy(segmentData(SegmentId::ProjectInfo), info.data().constData(), 359);
        plcAccess.createImages({0, kAreaSize, kAreaSize, 0, 0}, {0, 8, 8, 0, 0});
    }

    bool pollTable() {
        QList<devdat::Block> pages;
        pages.append(
            {1,
             {entry("D", 100, kKindWord, kWordCount, kWordOffset), entry("M", 0, kKindBit, 2, kBitOffset)},
             {}});
        storeField<uint16_t>(segmentData(SegmentId::BaseTable), 3, 1);
        return devdat::write(projectFolder + "device.dat", pages, {});
    }

    // The panel's line at 19200 and the CPU listening at 9600: the QnA and Q sequences must move
    // the CPU to the line's speed before anything reads.
    void goOnline(const DriverCase &c) {
        pty = std::make_unique<PtyPair>();
        QVERIFY(pty->ok());
        const int master = pty->master();
        cpu = std::make_unique<DlePeer>(master, c.variant, [master] { return lineRate(master); });
        if (c.variant == DlePeer::Variant::Q01) cpu->setListenRate(19200);
        for (int n = 0; n < 8; ++n)
            cpu->setWord(kD, std::uint32_t(100 + n), std::uint16_t(0x3100 + 0x11 * n));
        cpu->setBit(kM, 0, true);
        cpu->setBit(kM, 17, true);

        char name[128] = {};
        QCOMPARE(::ttyname_r(pty->slave(), name, sizeof name), 0);
        QVERIFY(cwd->write("system.ini", "7"));
        QVERIFY(cwd->write("systemInf/system7.ini",
                           "[di200]\r\nCOM1_BAUDRATE=19200\r\nCOM1_DATA_LENGTH=8\r\nCOM1_PARITY=None\r\n"
                           "COM1_STOP_BIT=1\r\nCOM1_RECEIVE_TIME=20\r\nCOM1_RETRY_COUNT=2\r\n"));
        QVERIFY(cwd->write("comports.map", "COM6=" + QByteArray(name) + "\n"));
        pcPortNames = {QStringLiteral("COM6"), QString(), QString()};
        projectInfo(c);
        QVERIFY(pollTable());
        setStationScreenState(0, {1, 0, 1, 0, 0, 0, 0});

        driverLibraryFolder = qEnvironmentVariable("PANELSIM_RUN_DIR");
        driverPortTestFlag = 1;
        plcAccess.loadDrivers();
        QCOMPARE(driverPortTestFlag, uint8_t(1));
        QCOMPARE(driverLibrariesLoadedFlag, uint8_t(1));
        QCOMPARE(driverLibraryNames(currentProjectInfo()).first(), QString::fromLatin1(c.library));

        thread = std::make_unique<PlcReadThread>();
        thread->start();
        QTRY_VERIFY_WITH_TIMEOUT(thread->plcLink(), kWaitMs);
        QVERIFY(thread->plcLink()->port(ConnCom1)->isOpen());
        simulationMode = SimOnline;
        setRunState(RunRunning);
    }

    void pageFollowsCpu() {
        for (int i = 0; i < kWordCount; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(imageWord(kWordOffset + 2 * i), uint16_t(0x3100 + 0x11 * i), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(imageWord(kBitOffset), uint16_t(0x0001), kWaitMs);
        QCOMPARE(imageWord(kBitOffset + 2), uint16_t(0x0002));
        QCOMPARE(cpu->listenRate(), 19200);
        QCOMPARE(cpu->badSums(), 0);
        QCOMPARE(cpu->malformed(), 0);
    }

    void pollingRefills(uint16_t firstWord) {
        clearImage(kWordOffset, 2);
        QTRY_COMPARE_WITH_TIMEOUT(imageWord(kWordOffset), firstWord, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(errorFlag(), uint8_t(0), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(stationErrorWord(), 0u, kWaitMs);
    }

private slots:
    void init() {
        resetProjectState();
        resetDriverBinding();
        cwd = std::make_unique<TempCwd>();
        QVERIFY(QDir().mkpath(projectFolder));
        createSegment(SegmentId::ErrMsg);
        createSegment(SegmentId::WinTable);
    }
    void cleanup() {
        if (thread) QVERIFY(thread->stop(kWaitMs));
        thread.reset();
        cpu.reset();
        pty.reset();
        resetCoreGlobals();
        resetDriverBinding();
        cwd.reset();
    }

    void drivers_data() {
        QTest::addColumn<DriverCase>("driver");
        for (const DriverCase &c : kCases)
            QTest::newRow(c.library.constData()) << c;
    }

    // The page follows the CPU, a GUI write reaches it, the CPU's own change shows; then each
    // fault puts the station in error with the driver's text and polling recovers from it.
    void followWriteAndFaults_data() { drivers_data(); }
    void followWriteAndFaults() {
        QFETCH(DriverCase, driver);
        goOnline(driver);
        if (QTest::currentTestFailed()) return;
        pageFollowsCpu();
        if (QTest::currentTestFailed()) return;

        plcAccess.writeDevice(
            tag("D", 101, kKindWord, kWordOffset + 2, deviceFlags(kWidthWord, kFormatUnsigned)), 0xBEEF);
        QTRY_COMPARE_WITH_TIMEOUT(cpu->word(kD, 101), std::uint16_t(0xBEEF), kWaitMs);
        plcAccess.writeDevice(tag("M", 5, kKindBit, kBitOffset, deviceFlags(kWidthByte, kFormatUnsigned, 1)),
                              1);
        QTRY_VERIFY_WITH_TIMEOUT(cpu->bit(kM, 5), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(imageWord(kBitOffset), uint16_t(0x0021), kWaitMs);
        cpu->setWord(kD, 100, 0x0A0B);
        QTRY_COMPARE_WITH_TIMEOUT(imageWord(kWordOffset), uint16_t(0x0A0B), kWaitMs);
        // A word of DLE bytes travels doubled and lands once.
        cpu->setWord(kD, 102, 0x1010);
        QTRY_COMPARE_WITH_TIMEOUT(imageWord(kWordOffset + 4), uint16_t(0x1010), kWaitMs);
        QCOMPARE(imageWord(kWordOffset + 2), uint16_t(0xBEEF));

        const std::pair<const char *, DlePeer::Fault> faults[] = {
            {"silence", DlePeer::Fault::Silent},
            {"short answers", DlePeer::Fault::Short},
            {"bad sums", DlePeer::Fault::BadSum},
            {"error codes", DlePeer::Fault::ErrorCode},
        };
        for (auto [name, fault] : faults) {
            std::memset(segmentData(SegmentId::ErrMsg) + 513, 0, 64);
            cpu->setFault(fault);
            QTRY_VERIFY2_WITH_TIMEOUT(errorFlag() == 1, name, kWaitMs);
            QTRY_VERIFY2_WITH_TIMEOUT(errorText() == kCommError,
                                      (QByteArray(name) + " gave: " + errorText()).constData(), kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(stationErrorWord(), 1u << kStation, kWaitMs);
            cpu->setFault(DlePeer::Fault::None);
            pollingRefills(0x0A0B);
            if (QTest::currentTestFailed()) return;
        }
        // Dribbled answers are slow but whole.
        cpu->setFault(DlePeer::Fault::Dribble);
        cpu->setWord(kD, 100, 0x1D1D);
        QTRY_COMPARE_WITH_TIMEOUT(imageWord(kWordOffset), uint16_t(0x1D1D), kWaitMs);
        QCOMPARE(errorFlag(), uint8_t(0));
        QCOMPARE(thread->plcLink()->port(ConnCom1)->isOpen(), true);
    }

    // The macro's raw send hands the driver a record of zeros and a text: nothing goes out.
    void rawSendSendsNothing_data() { drivers_data(); }
    void rawSendSendsNothing() {
        QFETCH(DriverCase, driver);
        goOnline(driver);
        if (QTest::currentTestFailed()) return;
        pageFollowsCpu();
        if (QTest::currentTestFailed()) return;
        const qsizetype before = cpu->frames().size();
        plcAccess.sendRaw(ConnCom1,
                          QByteArray("\x10\x02"
                                     "ABCD"
                                     "\x10\x03",
                                     8),
                          8);
        // Let several polls pass, then look at everything the CPU received since.
        QTRY_VERIFY_WITH_TIMEOUT(cpu->frames().size() > before + 3, kWaitMs);
        const QList<QByteArray> frames = cpu->frames().mid(before);
        for (const QByteArray &f : frames) {
            QVERIFY2(!isWrite(driver.variant, f), f.toHex(' ').constData());
            QVERIFY(!f.contains("ABCD"));
        }
        QCOMPARE(cpu->word(kD, 0), std::uint16_t(0));
        QCOMPARE(cpu->malformed(), 0);
    }
};

QTEST_GUILESS_MAIN(MelQOnlineTest)
#include "test_melqonline.moc"
