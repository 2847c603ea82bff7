// The XOR-checked ASCII drivers (host-link C-mode, FINS in host link, FP series) on-line through
// the real PLC link and polling thread, against PLCs written from the protocols' descriptions:
// the polled words follow the PLC, a GUI write reaches it (a running host-link PLC is switched to
// monitor mode first), a silent PLC puts the station in error with the driver's text, and
// polling recovers once it answers again.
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
#include "support/pacedcable.h"
#include "support/projectreset.h"
#include "support/scriptedpeer.h"
#include "support/testenv.h"
#include "support/xorplcs.h"

#include <QtTest>
#include <cstring>
#include <functional>
#include <memory>

using namespace xorplcs;

namespace {

// Upper bound for every polling wait here and for stopping the thread. Each check passes as soon
// as its condition holds, so the bound only matters when the link is stuck.
constexpr int kWaitMs = 15000;
constexpr uint8_t kStation = 1;
constexpr int kAreaSize = 1024;
constexpr int32_t kAddress = 100;
constexpr uint16_t kWordCount = 3;
// Exact text expected in the error segment once the PLC stays silent. "com1" and "station 1"
// correspond to ConnCom1 and kStation.
const QByteArray kCommError = "com1 station 1 : Communication error";

enum class Family { OmHost, OmCJ1, PanaFP };

// One test row: plcType and model go into the project info block, and wordDevice names the polled
// device both in device.dat and in the GUI write tag.
struct DriverCase {
    Family family;
    QByteArray plcType;
    QByteArray model;
    QByteArray wordDevice;
};

// One PLC of the family, seen through what the test needs of it.
struct Plc {
    // Each closure holds a shared_ptr to the family's PLC object, so the PLC lives until every
    // closure and keep are dropped, as cleanup does with plc = {}.
    std::function<void(int address, quint16 value)> setWord;
    std::function<quint16(int address)> word;
    std::function<void(bool silent)> setSilent;
    std::function<QByteArray(const QByteArray &)> answer;
    std::shared_ptr<void> keep;
};

// Each family addresses its word area its own way: the name "RD" for host link, area code 0x82 for
// FINS, 'D' for FP. The rest of the test sees only the four closures.
Plc makePlc(Family family) {
    Plc p;
    switch (family) {
    case Family::OmHost: {
        auto plc = std::make_shared<HostLinkPlc>(kStation);
        p.setWord = [plc](int a, quint16 v) { plc->setWord("RD", a, v); };
        p.word = [plc](int a) { return plc->word("RD", a); };
        p.setSilent = [plc](bool s) {
            plc->fault = s ? HostLinkPlc::Fault::Silent : HostLinkPlc::Fault::None;
        };
        p.answer = [plc](const QByteArray &r) { return plc->answer(r); };
        p.keep = plc;
        break;
    }
    case Family::OmCJ1: {
        auto plc = std::make_shared<FinsPlc>(kStation);
        p.setWord = [plc](int a, quint16 v) { plc->setWord(0x82, a, v); };
        p.word = [plc](int a) { return plc->word(0x82, a); };
        p.setSilent = [plc](bool s) { plc->fault = s ? FinsPlc::Fault::Silent : FinsPlc::Fault::None; };
        p.answer = [plc](const QByteArray &r) { return plc->answer(r); };
        p.keep = plc;
        break;
    }
    case Family::PanaFP: {
        auto plc = std::make_shared<FpPlc>(kStation);
        p.setWord = [plc](int a, quint16 v) { plc->setWord('D', a, v); };
        p.word = [plc](int a) { return plc->word('D', a); };
        p.setSilent = [plc](bool s) { plc->fault = s ? FpPlc::Fault::Silent : FpPlc::Fault::None; };
        p.answer = [plc](const QByteArray &r) { return plc->answer(r); };
        p.keep = plc;
        break;
    }
    }
    return p;
}

// One device.dat entry polling kWordCount words from kAddress on the station. Offset 0 puts the
// first word at the start of the station's image area, where imageWord(0) reads it.
devdat::Entry entry(const QByteArray &device) {
    devdat::Entry e;
    e.connection = ConnCom1;
    e.device = device;
    e.address = kAddress;
    e.station = kStation;
    e.kind = kKindWord;
    e.count = kWordCount;
    e.offset = 0;
    return e;
}

// The zero-initialised tag leaves unused name bytes at zero, and at most 4 name bytes are copied.
// The offset is in bytes: kAddress + 1 gives offset 2, the slot that imageWord(1) reads.
DeviceTag wordTag(const QByteArray &device, int32_t address) {
    DeviceTag t{};
    t.connection = ConnCom1;
    std::memcpy(t.name, device.constData(), std::min<qsizetype>(device.size(), 4));
    t.address = address;
    t.station = kStation;
    t.kind = kKindWord;
    t.offset = 2 * (address - kAddress);
    t.flags = deviceFlags(kWidthWord, kFormatUnsigned);
    return t;
}

// Each station owns kAreaSize bytes of the COM1 image, so station 1's word 2 is read at byte 1024
// + 4 = 1028.
uint16_t imageWord(int index) {
    return loadField<uint16_t>(images::view(ConnCom1).data, std::size_t(kStation) * kAreaSize + 2 * index);
}

// The message text starts at byte 513 of the error segment and runs to its first NUL. Byte 0 holds
// the flag that errorFlag reads.
QByteArray errorText() {
    return QByteArray(reinterpret_cast<const char *>(segmentData(SegmentId::ErrMsg)) + 513);
}

uint8_t errorFlag() {
    return loadField<uint8_t>(segmentData(SegmentId::ErrMsg), 0);
}

} // namespace

// Lets the QTest data columns and QFETCH carry a DriverCase by value.
Q_DECLARE_METATYPE(DriverCase)

class XorAsciiOnlineTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempCwd> cwd;
    // Torn down in reverse: the polling thread first, then the PLC, then the cable.
    std::unique_ptr<PacedCable> cable;
    Plc plc;
    std::unique_ptr<ScriptedPeer> peer;
    std::unique_ptr<PlcReadThread> thread;

    void goOnline(const DriverCase &c) {
        // The cable runs at 19200 baud, the same rate written as COM1_BAUDRATE below.
        cable = std::make_unique<PacedCable>(19200);
        QVERIFY(cable->ok());
        plc = makePlc(c.family);
        // Seeds 0x1100, 0x1101 and 0x1102, the values the first polls must deliver into the image.
        for (int i = 0; i < kWordCount; ++i)
            plc.setWord(kAddress + i, uint16_t(0x1100 + i));
        // The peer answers each request arriving on the cable's far end with the PLC's answer
        // closure.
        peer = std::make_unique<ScriptedPeer>(cable->peerFd(), plc.answer);

        QVERIFY(cwd->write("system.ini", "7"));
        QVERIFY(cwd->write("systemInf/system7.ini",
                           "[di200]\r\nCOM1_BAUDRATE=19200\r\nCOM1_DATA_LENGTH=7\r\nCOM1_PARITY=Even\r\n"
                           "COM1_STOP_BIT=2\r\nCOM1_RECEIVE_TIME=30\r\nCOM1_RETRY_COUNT=2\r\n"));
        // COM6 is mapped to the cable's panel end and listed first in pcPortNames. The port check
        // after start confirms that COM1 ends up on the cable.
        QVERIFY(cwd->write("comports.map", "COM6=" + cable->panelPath().toLocal8Bit() + "\n"));
        pcPortNames = {QStringLiteral("COM6"), QString(), QString()};

        BinWriter info(359);
        info.text(16, c.plcType, 32).text(48, c.model, 32).text(80, "NONE", 32).text(112, "", 32);
        info.text(144, "NONE", 32).text(208, "NONE", 32);
        info.i32(290, kAreaSize).u16(294, 8).i32(296, kAreaSize).u16(300, 8);
        std::memcpy(segmentData(SegmentId::ProjectInfo), info.data().constData(), 359);
        // Image areas of kAreaSize bytes for the second and third index, the same two sizes
        // written into the project info at 290 and 296.
        plcAccess.createImages({0, kAreaSize, kAreaSize, 0, 0}, {0, 8, 8, 0, 0});
        storeField<uint16_t>(segmentData(SegmentId::BaseTable), 3, 1);
        QVERIFY(devdat::write(projectFolder + "device.dat", {{1, {entry(c.wordDevice)}, {}}}, {}));
        setStationScreenState(0, {1, 0, 1, 0, 0, 0, 0});

        driverLibraryFolder = qEnvironmentVariable("PANELSIM_RUN_DIR");
        driverPortTestFlag = 1;
        // Driver libraries are looked up in the folder named by PANELSIM_RUN_DIR. The row fails
        // unless the loaded flag is 1.
        plcAccess.loadDrivers();
        QCOMPARE(driverLibrariesLoadedFlag, uint8_t(1));

        thread = std::make_unique<PlcReadThread>();
        thread->start();
        // The link exists only after the thread has started. The port check then confirms that
        // COM1 opened.
        QTRY_VERIFY_WITH_TIMEOUT(thread->plcLink(), kWaitMs);
        QVERIFY(thread->plcLink()->port(ConnCom1)->isOpen());
        simulationMode = SimOnline;
        // Online mode and the running state are set only after the thread is up. Everything
        // polling produces is awaited with QTRY below.
        setRunState(RunRunning);
    }

private slots:
    // Each data row starts from reset globals and bindings in its own temporary working folder,
    // with fresh error and window segments.
    void init() {
        resetProjectState();
        resetDriverBinding();
        cwd = std::make_unique<TempCwd>();
        QVERIFY(QDir().mkpath(projectFolder));
        createSegment(SegmentId::ErrMsg);
        createSegment(SegmentId::WinTable);
    }
    // The thread stops first, so no poll runs while the peer, the PLC and the cable are destroyed
    // in that order.
    void cleanup() {
        if (thread) QVERIFY(thread->stop(kWaitMs));
        thread.reset();
        peer.reset();
        plc = {};
        cable.reset();
        resetCoreGlobals();
        resetDriverBinding();
        cwd.reset();
    }

    void followWriteFailAndRecover_data() {
        QTest::addColumn<DriverCase>("driver");
        QTest::newRow("OmHost, C-mode DM") << DriverCase{Family::OmHost, "OmHost", "C200H", "DM"};
        // The FINS row keeps the host-link plcType and differs from the first row only in model
        // and device.
        QTest::newRow("OmCJ1, FINS D") << DriverCase{Family::OmCJ1, "OmHost", "OmCJ1", "D"};
        QTest::newRow("PanaFP, DT") << DriverCase{Family::PanaFP, "PanaFP", "FP0", "DT"};
    }
    void followWriteFailAndRecover() {
        QFETCH(DriverCase, driver);
        goOnline(driver);
        // A failed QVERIFY inside goOnline returns only from goOnline, so the row has to stop here
        // itself.
        if (QTest::currentTestFailed()) return;
        for (int i = 0; i < kWordCount; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(imageWord(i), uint16_t(0x1100 + i), kWaitMs);
        // A change made on the PLC side must reach the image through polling alone.
        plc.setWord(kAddress + 2, 0x2222);
        QTRY_COMPARE_WITH_TIMEOUT(imageWord(2), uint16_t(0x2222), kWaitMs);

        // A GUI write reaches the PLC (the host-link PLC starts out running and refuses writes then).
        plcAccess.writeDevice(wordTag(driver.wordDevice, kAddress + 1), 0xBEEF);
        // Compared at once rather than with QTRY, because the write has reached the PLC by the
        // time writeDevice returns.
        QCOMPARE(plc.word(kAddress + 1), uint16_t(0xBEEF));
        QTRY_COMPARE_WITH_TIMEOUT(imageWord(1), uint16_t(0xBEEF), kWaitMs);

        plc.setSilent(true);
        QTRY_COMPARE_WITH_TIMEOUT(errorFlag(), uint8_t(1), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(errorText(), kCommError, kWaitMs);
        // The word changes while the PLC is silent. Seeing the new value in the image therefore
        // proves that polling resumed, not that an old read was kept.
        plc.setWord(kAddress, 0x3333);
        plc.setSilent(false);
        QTRY_COMPARE_WITH_TIMEOUT(imageWord(0), uint16_t(0x3333), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(errorFlag(), uint8_t(0), kWaitMs);
        // The error must not have stopped the polling thread.
        QVERIFY(thread->isRunning());
    }
};

QTEST_GUILESS_MAIN(XorAsciiOnlineTest)
#include "test_xorasciionline.moc"
