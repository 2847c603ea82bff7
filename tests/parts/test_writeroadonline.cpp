// The road of one write on-line: a numeric input on a page, its keypad window, and Enter going
// through the device service and the real PLC link to a Modbus RTU slave (libmodbus) on a
// terminal pair. The slave's register holds the value: wiped from the image, it comes back
// from the slave by polling.
#include "core/driverbinding.h"
#include "core/globals.h"
#include "core/memoryimages.h"
#include "core/plcaccess.h"
#include "core/plclink.h"
#include "core/plcreadthread.h"
#include "core/segments.h"
#include "core/simmode.h"
#include "core/stationscreen.h"
#include "parts/operating/hmi_keypad.h"
#include "parts/operating/hmi_keypadbutton.h"
#include "parts/operating/hmi_numinput.h"
#include "parts/operating/keypadglobals.h"
#include "screen/hmi_userpage.h"
#include "screen/partevents.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "support/devicedat.h"
#include "support/inputrecords.h"
#include "support/modbusslave.h"
#include "support/ptybridge.h"
#include "support/screenfixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <cstring>
#include <memory>

using namespace screenfile;

namespace {

constexpr int kWaitMs = 15000;
constexpr uint8_t kStation = 1;
constexpr int kAreaSize = 1024;
constexpr int32_t kRegister = 0x10; // MW 0x10, holding register 0x10
constexpr int32_t kWordOffset = 0;  // where page 1's read of it lands in the station's area

// The input's device: MW 0x10 of station 1 on COM1, a signed word written whole.
devrec::Tag onlineWord() {
    devrec::Tag t;
    t.connection = ConnCom1;
    t.name = "MW";
    t.address = kRegister;
    t.station = kStation;
    t.kind = kKindWord;
    t.offset = kWordOffset;
    t.flags = devrec::flags(2, 0, 2);
    return t;
}

uint16_t imageWord() {
    return loadField<uint16_t>(images::view(ConnCom1).data, std::size_t(kStation) * kAreaSize + kWordOffset);
}

void clearImageWord() {
    for (int i = 0; i < 2; ++i)
        storeField<uint8_t>(images::view(ConnCom1).data, std::size_t(kStation) * kAreaSize + kWordOffset + i,
                            0);
}

bool writeFile(const QString &relative, const QByteArray &content) {
    QDir().mkpath(QFileInfo(relative).path());
    QFile file(relative);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// COM1 runs the Modbus RTU master with eight stations of kAreaSize bytes.
void modbusProjectInfo() {
    uint8_t *info = segmentData(SegmentId::ProjectInfo);
    auto text = [info](int at, const char *value) {
        std::memset(info + at, 0, 32);
        std::memcpy(info + at, value, std::strlen(value));
    };
    text(16, "MODBUS");
    text(48, "ModbusRtuM");
    text(80, "NONE");
    text(112, "");
    text(144, "NONE");
    text(208, "NONE");
    const int32_t area = kAreaSize;
    const uint16_t stations = 8;
    std::memcpy(info + 290, &area, 4);
    std::memcpy(info + 294, &stations, 2);
    std::memcpy(info + 296, &area, 4);
    std::memcpy(info + 300, &stations, 2);
    plcAccess.createImages({0, kAreaSize, kAreaSize, 0, 0}, {0, 8, 8, 0, 0});
}

template <typename Part> QList<Part *> partsOf(QWidget *parent) {
    QList<Part *> found;
    if (!parent) return found;
    for (QObject *child : parent->children())
        if (auto *part = dynamic_cast<Part *>(child)) found << part;
    return found;
}

HMI_KeypadButton *key(char character, uint8_t function = 0) {
    for (HMI_KeypadButton *k : partsOf<HMI_KeypadButton>(keypadWindow))
        if (function ? k->functionCode() == function && k->kind() >= 4
                     : k->character() == character && k->kind() < 4)
            return k;
    return nullptr;
}

void tap(QWidget *w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
}

} // namespace

class WriteRoadOnlineTest : public QObject {
    Q_OBJECT

    // Torn down in reverse: the polling thread, the slave, the cable, then the panel.
    std::unique_ptr<ScreenFixture> fixture;
    std::unique_ptr<PtyBridge> bridge;
    std::unique_ptr<ModbusSlave> slave;
    std::unique_ptr<PlcReadThread> thread;

private slots:
    void init() {
        fixture = std::make_unique<ScreenFixture>();
        resetDriverBinding();
        createSegment(SegmentId::ErrMsg);
        createSegment(SegmentId::WinTable);
    }
    void cleanup() {
        if (thread) QVERIFY(thread->stop(kWaitMs));
        thread.reset();
        if (slave) slave->stop();
        slave.reset();
        bridge.reset();
        simulationMode = SimOffline;
        fixture.reset();
        resetCoreGlobals();
        resetDriverBinding();
    }

    void enterReachesTheSlave() {
        // The page: one decimal input on MW 0x10, range 0..30000.
        fixture->project.page({1, 1, 0, 0, 0, 0});
        inputrec::NumInput in;
        in.limit.tag = onlineWord();
        in.limit.firstCode = 2;
        in.limit.secondCode = 2;
        in.limit.lowerConstant = 0;
        in.limit.upperConstant = 30000;
        QVERIFY(fixture->writePage(1, ScreenFileWriter().size(800, 600).add(in.record())));
        for (const char *pad : {"number.pad", "number2.pad", "number8.pad", "number16.pad"})
            QVERIFY(inputrec::numberPad().writeTo(projectFolder + QLatin1String(pad)));
        QVERIFY(fixture->load());
        QVERIFY(screenLoader.loadDefaultKeypads());
        QVERIFY(screenLoader.changeScreen(1, 0));
        QVERIFY(currentPage);

        // On-line: the slave on one end of the cable, COM1 on the other, page 1 polls the register.
        bridge = std::make_unique<PtyBridge>();
        QVERIFY(bridge->ok());
        slave = std::make_unique<ModbusSlave>(ModbusSlave::Transport::Rtu, bridge->peerPath());
        QVERIFY2(slave->start(), qPrintable(slave->errorString()));
        QVERIFY(writeFile("system.ini", "7"));
        QVERIFY(writeFile("systemInf/system7.ini",
                          "[di200]\r\nCOM1_BAUDRATE=9600\r\nCOM1_DATA_LENGTH=8\r\nCOM1_PARITY=None\r\n"
                          "COM1_STOP_BIT=1\r\nCOM1_RECEIVE_TIME=50\r\nCOM1_RETRY_COUNT=2\r\n"));
        QVERIFY(writeFile("comports.map", "COM6=" + bridge->panelPath().toLocal8Bit() + "\n"));
        pcPortNames = {QStringLiteral("COM6"), QString(), QString()};
        modbusProjectInfo();
        devdat::Entry poll;
        poll.connection = ConnCom1;
        poll.device = "MW";
        poll.address = kRegister;
        poll.station = kStation;
        poll.kind = kKindWord;
        poll.count = 1;
        poll.offset = kWordOffset;
        QVERIFY(devdat::write(projectFolder + "device.dat", {{1, {poll}, {}}}, {}));
        storeField<uint16_t>(segmentData(SegmentId::BaseTable), 3, 1);
        setStationScreenState(0, {1, 0, 1, 0, 0, 0, 0});

        driverLibraryFolder = qEnvironmentVariable("PANELSIM_RUN_DIR");
        driverPortTestFlag = 1;
        plcAccess.loadDrivers();
        QCOMPARE(driverLibrariesLoadedFlag, uint8_t(1));
        thread = std::make_unique<PlcReadThread>();
        thread->start();
        QTRY_VERIFY_WITH_TIMEOUT(thread->plcLink(), kWaitMs);
        QVERIFY(thread->plcLink()->port(ConnCom1)->isOpen());
        simulationMode = SimOnline;
        setRunState(RunRunning);

        // The slave's pattern arrives first, so the image is known to be polled.
        const uint16_t pattern = uint16_t(modbus_peer_holding(kRegister));
        QVERIFY(pattern != 1234);
        QTRY_COMPARE_WITH_TIMEOUT(imageWord(), pattern, kWaitMs);

        setStationScreenField(0, StationScreenField::CurrentPage, 1);
        const QList<HMI_NumInput *> inputs = partsOf<HMI_NumInput>(currentPage);
        QCOMPARE(inputs.size(), 1);

        // Click, type 1 5 1 5 ... with the pad's keys, Enter.
        tap(inputs.first());
        QVERIFY(keypadWindow);
        for (char c : {'1', '5', '1', '5'}) {
            QVERIFY(key(c));
            tap(key(c));
        }
        tap(key(0, 1));
        QVERIFY(!isKeypadOpen());
        QCOMPARE(imageWord(), uint16_t(1515));

        // Wiped from the image, the value can only come back from the slave's register.
        clearImageWord();
        QTRY_COMPARE_WITH_TIMEOUT(imageWord(), uint16_t(1515), kWaitMs);
        QCOMPARE(loadField<uint8_t>(segmentData(SegmentId::ErrMsg), 0), uint8_t(0));
    }
};

QTEST_MAIN(WriteRoadOnlineTest)
#include "test_writeroadonline.moc"
