// MelA, FxModule, VigorV and FaconFB on-line through the real PLC link and polling thread, each
// against its family's PLC written from the protocol: the polled word follows the PLC, a GUI
// write reaches it, a PLC that falls silent puts the station in error with the driver's text,
// and polling recovers once it answers again.
#include "core/driverbinding.h"
#include "core/globals.h"
#include "core/memoryimages.h"
#include "core/plcaccess.h"
#include "core/plclink.h"
#include "core/plcreadthread.h"
#include "core/segments.h"
#include "core/simmode.h"
#include "core/stationscreen.h"
#include "support/binwriter.h"
#include "support/devicedat.h"
#include "support/modbusslave.h"
#include "support/projectreset.h"
#include "support/sumpeers.h"
#include "support/testenv.h"

#include <QtTest>
#include <cstring>
#include <memory>

namespace {

// One timeout serves every QTRY wait and the thread stop in cleanup.
constexpr int kWaitMs = 15000;
constexpr uint8_t kStation = 1;
// Each station owns kAreaSize bytes of the COM1 image, so station 1's word sits at 1 × 1024 + 0 =
// 1024.
constexpr int kAreaSize = 1024;
constexpr int32_t kWordOffset = 0;

enum class Family { MelA, FxModule, VigorV, FaconFB };

// The PLC of one family behind one face: its answer, the polled word and a silent fault.
class Plc {
public:
    // All four simulators are built, but answer, word and setWord use only the one matching
    // m_family; the A-series one takes 0xA3 where the others take the station number.
    explicit Plc(Family family)
        : m_family(family), m_a(0xA3), m_fx(kStation), m_v(kStation), m_fb(kStation) {}

    QByteArray answer(const QByteArray &request) {
        switch (m_family) {
        case Family::MelA:
            return m_a.answer(request);
        case Family::FxModule:
            return m_fx.answer(request);
        case Family::VigorV:
            return m_v.answer(request);
        case Family::FaconFB:
            return m_fb.answer(request);
        }
        // Reached only for a Family value outside the four cases.
        return {};
    }
    // The polled word: D100 (D0 on the A series).
    uint16_t word() {
        // On MelA and VigorV the word is two bytes of the simulator's memory, low byte first.
        switch (m_family) {
        case Family::MelA:
            return uint16_t(m_a.byte(0x8800) | m_a.byte(0x8801) << 8);
        case Family::FxModule:
            return m_fx.word("D", 100);
        case Family::VigorV:
            return uint16_t(m_v.byte(0x1CC8) | m_v.byte(0x1CC9) << 8);
        case Family::FaconFB:
            return uint16_t(m_fb.reg("D", 100));
        }
        return 0;
    }
    void setWord(uint16_t value) {
        // VigorV takes the word as hex text, low byte first: 0x1234 becomes "34" + "12" = "3412";
        // rightJustified keeps 0x05 as "05".
        const QByteArray lowFirst = QByteArray::number(value & 0xFF, 16).rightJustified(2, '0') +
                                    QByteArray::number(value >> 8, 16).rightJustified(2, '0');
        switch (m_family) {
        case Family::MelA:
            m_a.setByte(0x8800, uint8_t(value));
            m_a.setByte(0x8801, uint8_t(value >> 8));
            break;
        case Family::FxModule:
            m_fx.setWord("D", 100, value);
            break;
        case Family::VigorV:
            m_v.setBytes(0x1CC8, lowFirst);
            break;
        case Family::FaconFB:
            m_fb.setReg("D", 100, value);
            break;
        }
    }
    // All four fault fields are set, so the call needs no switch on the active family.
    void setSilent(bool silent) {
        m_a.fault = silent ? ACpu::Fault::Silent : ACpu::Fault::None;
        m_fx.fault = silent ? FxModulePlc::Fault::Silent : FxModulePlc::Fault::None;
        m_v.fault = silent ? VPlc::Fault::Silent : VPlc::Fault::None;
        m_fb.fault = silent ? FbPlc::Fault::Silent : FbPlc::Fault::None;
    }

private:
    Family m_family;
    ACpu m_a;
    FxModulePlc m_fx;
    VPlc m_v;
    FbPlc m_fb;
};

// One device.dat record: a single word of the given device on COM1 station 1, mapped to image
// offset 0.
devdat::Entry entry(const QByteArray &device, int32_t address) {
    devdat::Entry e;
    e.connection = ConnCom1;
    e.device = device;
    e.address = address;
    e.station = kStation;
    e.kind = kKindWord;
    e.count = 1;
    e.offset = kWordOffset;
    return e;
}

DeviceTag tag(const QByteArray &device, int32_t address) {
    DeviceTag t{};
    t.connection = ConnCom1;
    // At most 4 name bytes are copied; t{} zeroed the rest, so "D" is followed by zeros.
    std::memcpy(t.name, device.constData(), std::min<qsizetype>(device.size(), 4));
    t.address = address;
    t.station = kStation;
    t.kind = kKindWord;
    t.offset = kWordOffset;
    t.flags = deviceFlags(kWidthWord, kFormatUnsigned);
    return t;
}

uint16_t imageWord() {
    // Reads the polled word where the read thread stores it: COM1 image, station 1's area, offset
    // 0.
    return loadField<uint16_t>(images::view(ConnCom1).data, std::size_t(kStation) * kAreaSize + kWordOffset);
}

void clearImage() {
    // Zeroing the image word means only a later poll can make it non-zero again.
    storeField<uint16_t>(images::view(ConnCom1).data, std::size_t(kStation) * kAreaSize + kWordOffset, 0);
}

QByteArray errorText() {
    // The text starts at byte 513 of ErrMsg and runs to the first zero byte, since the QByteArray
    // constructor takes a C string.
    return QByteArray(reinterpret_cast<const char *>(segmentData(SegmentId::ErrMsg)) + 513);
}

uint8_t errorFlag() {
    return loadField<uint8_t>(segmentData(SegmentId::ErrMsg), 0);
}

} // namespace

// Needed so QTest::addColumn and QFETCH can carry Family values.
Q_DECLARE_METATYPE(Family)

class SumDriversOnlineTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempCwd> cwd;
    // cleanup resets these in the order thread, peer, pty, plc, because the peer's answer callback
    // holds a raw pointer into plc.
    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<Plc> plc;
    std::unique_ptr<ScriptedPeer> peer;
    std::unique_ptr<PlcReadThread> thread;

    // Builds the whole on-line setup before the read thread starts: serial link, port settings,
    // project info, images, device.dat and station screen. Only then does it switch to on-line and
    // running.
    void goOnline(const QByteArray &plcType, const QByteArray &model, const QByteArray &device,
                  int32_t address) {
        pty = std::make_unique<PtyPair>();
        QVERIFY(pty->ok());
        // The peer answers every request read from the pty master with the active simulator's
        // reply.
        peer = std::make_unique<ScriptedPeer>(pty->master(),
                                              [p = plc.get()](const QByteArray &r) { return p->answer(r); });

        // system.ini names configuration 7, matching the system7.ini written next. Its [di200]
        // section sets COM1 to 9600 baud, 8 data bits, no parity, 1 stop bit, receive time 30 and
        // 2 retries.
        QVERIFY(cwd->write("system.ini", "7"));
        QVERIFY(cwd->write("systemInf/system7.ini",
                           "[di200]\r\nCOM1_BAUDRATE=9600\r\nCOM1_DATA_LENGTH=8\r\nCOM1_PARITY=None\r\n"
                           "COM1_STOP_BIT=1\r\nCOM1_RECEIVE_TIME=30\r\nCOM1_RETRY_COUNT=2\r\n"));
        // COM6 is mapped to the pty's slave device and made the first PC port, so COM1 traffic
        // reaches the scripted peer.
        QVERIFY(cwd->write("comports.map", "COM6=" + ptySlavePath(pty->master()).toLocal8Bit() + "\n"));
        pcPortNames = {QStringLiteral("COM6"), QString(), QString()};

        // 359 bytes, the ProjectInfo segment's size. Type and model are 32-byte texts at 16 and
        // 48; the two i32/u16 pairs at 290 and 296 give each of the two areas 1024 bytes and 8.
        BinWriter info(359);
        info.text(16, plcType, 32).text(48, model, 32).text(80, "NONE", 32).text(112, "", 32);
        info.text(144, "NONE", 32).text(208, "NONE", 32);
        info.i32(290, kAreaSize).u16(294, 8).i32(296, kAreaSize).u16(300, 8);
        std::memcpy(segmentData(SegmentId::ProjectInfo), info.data().constData(), 359);
        // The image sizes match those in the project info, so station 1's 1024-byte area exists in
        // COM1's image.
        plcAccess.createImages({0, kAreaSize, kAreaSize, 0, 0}, {0, 8, 8, 0, 0});
        storeField<uint16_t>(segmentData(SegmentId::BaseTable), 3, 1);
        QVERIFY(devdat::write(projectFolder + "device.dat", {{1, {entry(device, address)}, {}}}, {}));
        setStationScreenState(0, {1, 0, 1, 0, 0, 0, 0});

        driverLibraryFolder = qEnvironmentVariable("PANELSIM_RUN_DIR");
        driverPortTestFlag = 1;
        plcAccess.loadDrivers();
        // The flag must be 1, or no driver answers and every wait below would only time out.
        QCOMPARE(driverLibrariesLoadedFlag, uint8_t(1));
        thread = std::make_unique<PlcReadThread>();
        thread->start();
        // The link must exist before the mode and run state change, otherwise the first poll could
        // run without it.
        QTRY_VERIFY_WITH_TIMEOUT(thread->plcLink(), kWaitMs);
        simulationMode = SimOnline;
        setRunState(RunRunning);
    }

private slots:
    void init() {
        resetProjectState();
        resetDriverBinding();
        cwd = std::make_unique<TempCwd>();
        QVERIFY(QDir().mkpath(projectFolder));
        // These project-load segments do not exist after a reset, and error reporting writes into
        // ErrMsg.
        createSegment(SegmentId::ErrMsg);
        createSegment(SegmentId::WinTable);
    }
    void cleanup() {
        // Stopping the thread first keeps it from touching the pty, peer or simulator after they
        // are freed.
        if (thread) QVERIFY(thread->stop(kWaitMs));
        thread.reset();
        peer.reset();
        pty.reset();
        plc.reset();
        resetCoreGlobals();
        resetDriverBinding();
        cwd.reset();
    }

    void followWriteFailRecover_data() {
        QTest::addColumn<Family>("family");
        QTest::addColumn<QByteArray>("plcType");
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        // MelA polls D0 and the other families poll D100, matching what Plc::word reads for each.
        QTest::newRow("MelA") << Family::MelA << QByteArray("MelA") << QByteArray("MelA1SH")
                              << QByteArray("D") << 0;
        QTest::newRow("FxModule") << Family::FxModule << QByteArray("FxModule") << QByteArray("FX2N")
                                  << QByteArray("D") << 100;
        QTest::newRow("VigorV") << Family::VigorV << QByteArray("VigorV") << QByteArray("VB")
                                << QByteArray("D") << 100;
        QTest::newRow("FaconFB") << Family::FaconFB << QByteArray("FaconFB") << QByteArray("FBs")
                                 << QByteArray("D") << 100;
    }
    void followWriteFailRecover() {
        QFETCH(Family, family);
        QFETCH(QByteArray, plcType);
        QFETCH(QByteArray, model);
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        plc = std::make_unique<Plc>(family);
        // Set before going on-line, so the first poll must already bring 0x1234.
        plc->setWord(0x1234);
        goOnline(plcType, model, device, address);
        // A failed QVERIFY inside goOnline returns only from goOnline, so the test stops here
        // itself.
        if (QTest::currentTestFailed()) return;
        QTRY_COMPARE_WITH_TIMEOUT(imageWord(), uint16_t(0x1234), kWaitMs);
        plc->setWord(0x2345);
        QTRY_COMPARE_WITH_TIMEOUT(imageWord(), uint16_t(0x2345), kWaitMs);

        plcAccess.writeDevice(tag(device, address), 0xBEEF);
        QTRY_COMPARE_WITH_TIMEOUT(plc->word(), uint16_t(0xBEEF), kWaitMs);
        // Clearing the image shows that the 0xBEEF seen next was polled back from the PLC.
        clearImage();
        QTRY_COMPARE_WITH_TIMEOUT(imageWord(), uint16_t(0xBEEF), kWaitMs);

        // While silent, the driver's error sets flag byte 0 to 1 and writes the station text at
        // 513.
        plc->setSilent(true);
        QTRY_COMPARE_WITH_TIMEOUT(errorFlag(), uint8_t(1), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(errorText(), QByteArray("com1 station 1 : Communication error"), kWaitMs);
        plc->setSilent(false);
        // A new value proves that polling has really resumed, not that the old image value
        // survived.
        plc->setWord(0x0BAD);
        QTRY_COMPARE_WITH_TIMEOUT(imageWord(), uint16_t(0x0BAD), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(errorFlag(), uint8_t(0), kWaitMs);
    }
};

QTEST_GUILESS_MAIN(SumDriversOnlineTest)
#include "test_sumdriversonline.moc"
