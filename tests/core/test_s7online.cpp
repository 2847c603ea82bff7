// The S7 drivers on-line through the real PLC link and polling thread: S7x300 through an MPI
// adapter, S7x200 on PPI, each against a peer written from the link's description. The polled
// words follow the PLC, a GUI write reaches it, a faulty line puts the station in error with
// the driver's text, and polling recovers once the line is sound again.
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
#include "support/modbusslave.h"
#include "support/projectreset.h"
#include "support/ptypair.h"
#include "support/s7peers.h"
#include "support/scriptedpeer.h"
#include "support/testenv.h"

#include <QtTest>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// Bounds every wait for polling and the thread stop, since each step waits on real serial traffic
// through the pty.
constexpr int kWaitMs = 20000;
// The same station number appears in kCommError's text.
constexpr uint8_t kStation = 2;
// Each station's area in the word image is this many bytes, so station 2 starts at byte 2048. The
// same size goes into the info block and createImages.
constexpr int kAreaSize = 1024;
constexpr uint16_t kWordCount = 3;
const QByteArray kCommError = "com1 station 2 : Communication error";

enum class Family { S7x300, S7x200 };

// One peer of the family, seen through what the test needs of it. Word n of the poll list is
// the word at byte address first + 2n.
struct Peer {
    // Reads and writes a word in the peer's memory by byte address, outside any link traffic.
    std::function<void(int byteAddress, quint16 value)> setWord;
    std::function<quint16(int byteAddress)> word;
    // The fault the line shows from now on (0: none).
    std::function<void(int fault)> setFault;
    // Turns one request frame from the line into the peer's reply.
    std::function<QByteArray(const QByteArray &)> answer;
    // Holds the peer object, type-erased, for as long as the Peer does.
    std::shared_ptr<void> keep;
};

// Both families expose the same four operations. Each binds to its own peer type and the memory
// area code that peer uses for words.
Peer makePeer(Family family) {
    Peer p;
    if (family == Family::S7x300) {
        auto adapter = std::make_shared<s7peers::MpiAdapter>();
        p.setWord = [adapter](int a, quint16 v) { adapter->setWord(0x83, a, v); };
        p.word = [adapter](int a) { return adapter->word(0x83, a); };
        p.setFault = [adapter](int f) { adapter->fault = s7peers::MpiAdapter::Fault(f); };
        p.answer = [adapter](const QByteArray &r) { return adapter->answer(r); };
        p.keep = adapter;
    } else {
        auto plc = std::make_shared<s7peers::PpiPlc>();
        p.setWord = [plc](int a, quint16 v) { plc->setWord(0x84, a, v); };
        p.word = [plc](int a) { return plc->word(0x84, a); };
        p.setFault = [plc](int f) { plc->fault = s7peers::PpiPlc::Fault(f); };
        p.answer = [plc](const QByteArray &r) { return plc->answer(r); };
        p.keep = plc;
    }
    return p;
}

struct DriverCase {
    Family family;
    QByteArray model;
    QByteArray wordDevice;
    int address;
    int fault; // a fault of the family's peer, as its enum value
};

// One device.dat entry: kWordCount words from c.address on station 2 of COM1, placed at offset 0
// of the station's image.
devdat::Entry entry(const DriverCase &c) {
    devdat::Entry e;
    e.connection = ConnCom1;
    e.device = c.wordDevice;
    e.address = c.address;
    e.station = kStation;
    e.kind = kKindWord;
    e.count = kWordCount;
    e.offset = 0;
    return e;
}

// The tag of poll word `index`: its byte address and its place in the station's image.
DeviceTag wordTag(const DriverCase &c, int index) {
    // Value-initialised so the unused bytes of the device name and other fields start at zero.
    DeviceTag t{};
    t.connection = ConnCom1;
    // Copies at most 4 bytes of the device name.
    std::memcpy(t.name, c.wordDevice.constData(), std::min<qsizetype>(c.wordDevice.size(), 4));
    t.address = c.address + 2 * index;
    t.station = kStation;
    t.kind = kKindWord;
    t.offset = 2 * index;
    t.flags = deviceFlags(kWidthWord, kFormatUnsigned);
    return t;
}

// Station 2, word 1 is at 2 * 1024 + 2 = 2050.
uint16_t imageWord(int index) {
    return loadField<uint16_t>(images::view(ConnCom1).data, std::size_t(kStation) * kAreaSize + 2 * index);
}

// The driver's error text starts at byte 513 of the ErrMsg segment and is read up to its first
// NUL.
QByteArray errorText() {
    return QByteArray(reinterpret_cast<const char *>(segmentData(SegmentId::ErrMsg)) + 513);
}

// Byte 0 of ErrMsg is the error flag: 1 while the station is in error.
uint8_t errorFlag() {
    return loadField<uint8_t>(segmentData(SegmentId::ErrMsg), 0);
}

} // namespace

// Lets DriverCase travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(DriverCase)

class S7OnlineTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempCwd> cwd;
    // Torn down in reverse: the polling thread first, then the peer, then the cable.
    std::unique_ptr<PtyPair> pty;
    Peer peerPlc;
    std::unique_ptr<ScriptedPeer> peer;
    std::unique_ptr<PlcReadThread> thread;

    // Order matters: the peer is seeded with 0x1100 + i before the scripted peer starts answering,
    // and the config, project block, images and device.dat exist before the drivers load. The
    // thread starts only after that. COM6 is mapped to the pty's slave side, so the driver's line
    // reaches the scripted peer.
    void goOnline(const DriverCase &c) {
        pty = std::make_unique<PtyPair>();
        QVERIFY(pty->ok());
        peerPlc = makePeer(c.family);
        for (int i = 0; i < kWordCount; ++i)
            peerPlc.setWord(c.address + 2 * i, uint16_t(0x1100 + i));
        peer = std::make_unique<ScriptedPeer>(pty->master(), peerPlc.answer);

        QVERIFY(cwd->write("system.ini", "7"));
        QVERIFY(cwd->write("systemInf/system7.ini",
                           "[di200]\r\nCOM1_BAUDRATE=9600\r\nCOM1_DATA_LENGTH=8\r\nCOM1_PARITY=None\r\n"
                           "COM1_STOP_BIT=1\r\nCOM1_RECEIVE_TIME=30\r\nCOM1_RETRY_COUNT=2\r\n"));
        QVERIFY(cwd->write("comports.map", "COM6=" + ptySlavePath(pty->master()).toLocal8Bit() + "\n"));
        pcPortNames = {QStringLiteral("COM6"), QString(), QString()};

        BinWriter info(359);
        info.text(16, "SIEMENS", 32).text(48, c.model, 32).text(80, "NONE", 32).text(112, "", 32);
        info.text(144, "NONE", 32).text(208, "NONE", 32);
        info.i32(290, kAreaSize).u16(294, 8).i32(296, kAreaSize).u16(300, 8);
        // Installs the hand-built 359-byte info block directly, in place of a di200.ifo load.
        std::memcpy(segmentData(SegmentId::ProjectInfo), info.data().constData(), 359);
        plcAccess.createImages({0, kAreaSize, kAreaSize, 0, 0}, {0, 8, 8, 0, 0});
        storeField<uint16_t>(segmentData(SegmentId::BaseTable), 3, 1);
        QVERIFY(devdat::write(projectFolder + "device.dat", {{1, {entry(c)}, {}}}, {}));
        // Station screen row 0 is active for station 0 on page 1.
        setStationScreenState(0, {1, 0, 1, 0, 0, 0, 0});

        // The driver libraries are loaded from the folder named by the environment.
        driverLibraryFolder = qEnvironmentVariable("PANELSIM_RUN_DIR");
        driverPortTestFlag = 1;
        plcAccess.loadDrivers();
        QCOMPARE(driverLibrariesLoadedFlag, uint8_t(1));

        thread = std::make_unique<PlcReadThread>();
        thread->start();
        // The link exists only once the thread has created it, so the port check must wait for it.
        QTRY_VERIFY_WITH_TIMEOUT(thread->plcLink(), kWaitMs);
        QVERIFY(thread->plcLink()->port(ConnCom1)->isOpen());
        simulationMode = SimOnline;
        setRunState(RunRunning);
    }

private slots:
    // The error segment must exist before the drivers report into it.
    void init() {
        resetProjectState();
        resetDriverBinding();
        cwd = std::make_unique<TempCwd>();
        QVERIFY(QDir().mkpath(projectFolder));
        createSegment(SegmentId::ErrMsg);
        createSegment(SegmentId::WinTable);
    }
    // Stops the polling thread before the peer and pty go away, so no poll runs against a closed
    // line.
    void cleanup() {
        if (thread) QVERIFY(thread->stop(kWaitMs));
        thread.reset();
        peer.reset();
        peerPlc = {};
        pty.reset();
        resetCoreGlobals();
        resetDriverBinding();
        cwd.reset();
    }

    void followWriteFailAndRecover_data() {
        using A = s7peers::MpiAdapter::Fault;
        using P = s7peers::PpiPlc::Fault;
        QTest::addColumn<DriverCase>("driver");
        QTest::newRow("S7x300 MW10, silent adapter")
            << DriverCase{Family::S7x300, "S7x300", "MW", 10, int(A::Silent)};
        QTest::newRow("S7x300 MW10, bad block check")
            << DriverCase{Family::S7x300, "S7x300", "MW", 10, int(A::BadCheck)};
        QTest::newRow("S7x200 VW100, silent PLC")
            << DriverCase{Family::S7x200, "S7x200", "VW", 100, int(P::Silent)};
        QTest::newRow("S7x200 VW100, frames not taken")
            << DriverCase{Family::S7x200, "S7x200", "VW", 100, int(P::NoAck)};
        QTest::newRow("S7x200 VW100, bad sum")
            << DriverCase{Family::S7x200, "S7x200", "VW", 100, int(P::BadSum)};
    }
    void followWriteFailAndRecover() {
        QFETCH(DriverCase, driver);
        goOnline(driver);
        // A failed QVERIFY in goOnline returns only from the helper, so the test must stop here
        // itself.
        if (QTest::currentTestFailed()) return;
        for (int i = 0; i < kWordCount; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(imageWord(i), uint16_t(0x1100 + i), kWaitMs);
        // Byte address + 4 is poll word 2.
        peerPlc.setWord(driver.address + 4, 0x2222);
        QTRY_COMPARE_WITH_TIMEOUT(imageWord(2), uint16_t(0x2222), kWaitMs);

        plcAccess.writeDevice(wordTag(driver, 1), 0xBEEF);
        // Checked without waiting: writeDevice has already reached the peer when it returns.
        QCOMPARE(peerPlc.word(driver.address + 2), uint16_t(0xBEEF));
        QTRY_COMPARE_WITH_TIMEOUT(imageWord(1), uint16_t(0xBEEF), kWaitMs);

        // Each row's fault must put the station in error with the driver's text.
        peerPlc.setFault(driver.fault);
        QTRY_COMPARE_WITH_TIMEOUT(errorFlag(), uint8_t(1), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(errorText(), kCommError, kWaitMs);
        // The new value is set while the line is faulty, so seeing it in the image proves polling
        // resumed after the fault cleared.
        peerPlc.setWord(driver.address, 0x3333);
        peerPlc.setFault(0);
        QTRY_COMPARE_WITH_TIMEOUT(imageWord(0), uint16_t(0x3333), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(errorFlag(), uint8_t(0), kWaitMs);
        QVERIFY(thread->isRunning());
    }
};

QTEST_GUILESS_MAIN(S7OnlineTest)
#include "test_s7online.moc"
