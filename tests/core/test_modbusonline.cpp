// The Modbus drivers on-line through the real PLC link and polling thread, against independent
// slaves (libmodbus RTU, pymodbus ASCII, pymodbus in its shared-table mode for the DVP map):
// polled pages follow the slave, GUI writes reach it, its faults show in the error block and
// pass, a slave that dies and comes back is read again, and coils land on the right lamp bits.
#include "core/devicemonitormailbox.h"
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
#include "support/ptybridge.h"
#include "support/testenv.h"

#include <QtTest>
#include <cstring>
#include <memory>

namespace {

constexpr int kWaitMs = 15000;
constexpr uint8_t kStation = 1;
constexpr int kAreaSize = 1024;

// Where page 1's reads land in the station's area.
constexpr int32_t kWordOffset = 0;
constexpr int32_t kBitOffset = 64;
constexpr int32_t kFaultOffset = 128;
constexpr uint16_t kWordCount = 3;

// One driver as a project names it, the slave that plays its PLC, and its device map.
struct DriverCase {
    QByteArray plcType;
    QByteArray model;
    ModbusSlave::Transport transport;
    bool sharedTables;
    QByteArray wordDevice; // holding registers
    int32_t wordAddress;
    QByteArray bitDevice; // coils
    int32_t bitBase;      // Modbus address of bit device point 0
    int32_t modbusWordBase;
    bool knowsAddressError; // the driver tells exception 02 apart
};

const DriverCase kRtu{"MODBUS", "ModbusRtuM", ModbusSlave::Transport::Rtu, false, "MW", 0x10, "MB", 0,
                      0,        true};
const DriverCase kAsciiCase{
    "MODBUS", "ModbusAsciiM", ModbusSlave::Transport::Ascii, false, "MW", 0x10, "MB", 0, 0, true};
// The DVP map: D a at 0x1000 + a, M a at 0x0800 + a.
const DriverCase kDvp{"DeltaDVP", "DVP-14SS", ModbusSlave::Transport::Ascii, true, "D", 100, "M", 0x0800,
                      0x1000,     false};

// Pages 2 to 5 each poll one register the slave misbehaves on.
struct Fault {
    const char *name;
    int page;
    unsigned modbusAddress;
};
const Fault kFaults[] = {
    {"exception 02", 2, MODBUS_PEER_EXCEPTION_ADDRESS},
    {"wrong slave id", 3, MODBUS_PEER_WRONG_SLAVE_ADDRESS},
    {"no answer", 4, MODBUS_PEER_SILENT_ADDRESS},
    {"one register short", 5, MODBUS_PEER_SHORT_ADDRESS},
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

// A lamp on a bit device: one point of the byte address / 8, as the editor lays bit devices out.
DeviceTag lamp(const DriverCase &c, int32_t point) {
    return tag(c.bitDevice, point, kKindBit, kBitOffset + point / 8,
               deviceFlags(kWidthByte, kFormatUnsigned, 1));
}

int lampState(const DriverCase &c, int32_t point) {
    DeviceTag t = lamp(c, point);
    return ValueHelpers::readBit(t);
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

void showPage(uint16_t page) {
    setStationScreenField(0, StationScreenField::CurrentPage, page);
}

const QByteArray kCommError = "com1 station 1 : Communication error";
const QByteArray kAddressError = "com1 station 1 : Data address error";

} // namespace
Q_DECLARE_METATYPE(DriverCase)

class ModbusOnlineTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempCwd> cwd;
    // Torn down in reverse: the polling thread first, then the slave, then the cable.
    std::unique_ptr<PtyBridge> bridge;
    std::unique_ptr<ModbusSlave> slave;
    std::unique_ptr<PlcReadThread> thread;

    // Project information: COM1 with the driver's PLC type and model, eight stations.
    void projectInfo(const DriverCase &c) {
        BinWriter info(359);
        info.text(16, c.plcType, 32).text(48, c.model, 32).text(80, "NONE", 32).text(112, "", 32);
        info.text(144, "NONE", 32).text(208, "NONE", 32);
        info.i32(290, kAreaSize).u16(294, 8).i32(296, kAreaSize).u16(300, 8);
        std::memcpy(segmentData(SegmentId::ProjectInfo), info.data().constData(), 359);
        plcAccess.createImages({0, kAreaSize, kAreaSize, 0, 0}, {0, 8, 8, 0, 0});
    }

    // Page 1: three holding registers and two 16-point coil groups; pages 2-5: one faulty register each.
    bool pollTable(const DriverCase &c) {
        QList<devdat::Block> pages;
        pages.append({1,
                      {entry(c.wordDevice, c.wordAddress, kKindWord, kWordCount, kWordOffset),
                       entry(c.bitDevice, 0, kKindBit, 2, kBitOffset)},
                      {}});
        for (const Fault &f : kFaults) {
            setPageIndex(f.page, uint16_t(f.page));
            const int32_t address = int32_t(f.modbusAddress) - c.modbusWordBase;
            pages.append({uint16_t(f.page), {entry(c.wordDevice, address, kKindWord, 1, kFaultOffset)}, {}});
        }
        setPageIndex(1, 1);
        return devdat::write(projectFolder + "device.dat", pages, {});
    }

    static void setPageIndex(int page, uint16_t index) {
        storeField<uint16_t>(segmentData(SegmentId::BaseTable), 3 * std::size_t(page), index);
    }

    // The whole on-line road: parameter file, port map, project, drivers, slave, polling thread.
    void goOnline(const DriverCase &c) {
        bridge = std::make_unique<PtyBridge>();
        QVERIFY(bridge->ok());
        slave = std::make_unique<ModbusSlave>(c.transport, bridge->peerPath(), c.sharedTables);
        QVERIFY2(slave->start(), qPrintable(slave->errorString()));

        QVERIFY(cwd->write("system.ini", "7"));
        QVERIFY(cwd->write("systemInf/system7.ini",
                           "[di200]\r\nCOM1_BAUDRATE=9600\r\nCOM1_DATA_LENGTH=8\r\nCOM1_PARITY=None\r\n"
                           "COM1_STOP_BIT=1\r\nCOM1_RECEIVE_TIME=50\r\nCOM1_RETRY_COUNT=2\r\n"));
        QVERIFY(cwd->write("comports.map", "COM6=" + bridge->panelPath().toLocal8Bit() + "\n"));
        pcPortNames = {QStringLiteral("COM6"), QString(), QString()};
        projectInfo(c);
        QVERIFY(pollTable(c));
        setStationScreenState(0, {1, 0, 1, 0, 0, 0, 0});

        driverLibraryFolder = qEnvironmentVariable("PANELSIM_RUN_DIR");
        driverPortTestFlag = 1;
        plcAccess.loadDrivers();
        QCOMPARE(driverPortTestFlag, uint8_t(1));
        QCOMPARE(driverLibrariesLoadedFlag, uint8_t(1));

        thread = std::make_unique<PlcReadThread>();
        thread->start();
        QTRY_VERIFY_WITH_TIMEOUT(thread->plcLink(), kWaitMs);
        QVERIFY(thread->plcLink()->port(ConnCom1)->isOpen());
        simulationMode = SimOnline;
        setRunState(RunRunning);
    }

    void patternShown(const DriverCase &c) {
        for (int i = 0; i < kWordCount; ++i) {
            const unsigned modbus = unsigned(c.modbusWordBase + c.wordAddress + i);
            QTRY_COMPARE_WITH_TIMEOUT(imageWord(kWordOffset + 2 * i), uint16_t(modbus_peer_holding(modbus)),
                                      kWaitMs);
        }
    }

    // Polling still runs: page 1's first word, wiped here, comes back from the slave.
    void pollingRefills(uint16_t firstWord) {
        showPage(1);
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
        if (slave) slave->stop();
        slave.reset();
        bridge.reset();
        resetCoreGlobals();
        resetDriverBinding();
        cwd.reset();
    }

    // A holding register registered by hand (through the monitor's mailbox, as the device
    // monitor's free registration posts it) is read from the slave while monitoring is on.
    void registeredRegisterWhileMonitoring() {
        deviceMonitorMailbox().clear();
        goOnline(kRtu);
        if (QTest::currentTestFailed()) return;
        constexpr int32_t kAddress = 0x20, kImage = 512; // an area no page polls
        const DeviceTag first = tag(kRtu.wordDevice, kAddress, kKindWord, kImage - 2 * kAddress,
                                    deviceFlags(kWidthWord, kFormatUnsigned, 2, 1));
        deviceMonitorMailbox().post({first, MailboxAppend, 2});
        setDeviceMonitorWord(1);
        for (int i = 0; i < 2; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(imageWord(kImage + 2 * i),
                                      uint16_t(modbus_peer_holding(unsigned(kAddress + i))), kWaitMs);
        setDeviceMonitorWord(0);
        deviceMonitorMailbox().clear();
    }

    void drivers_data() {
        QTest::addColumn<DriverCase>("driver");
        QTest::newRow("ModbusRtuM, libmodbus") << kRtu;
        QTest::newRow("ModbusAsciiM, pymodbus") << kAsciiCase;
        QTest::newRow("DeltaDVP, pymodbus shared tables") << kDvp;
    }

    // The page follows the slave; a GUI write reaches the slave's register; the slave dies, the
    // station goes into error, and once the slave is back the same link and thread read it again.
    void followWriteAndRecover_data() { drivers_data(); }
    void followWriteAndRecover() {
        QFETCH(DriverCase, driver);
        goOnline(driver);
        if (QTest::currentTestFailed()) return;
        patternShown(driver);
        if (QTest::currentTestFailed()) return;

        const DeviceTag word = tag(driver.wordDevice, driver.wordAddress, kKindWord, kWordOffset,
                                   deviceFlags(kWidthWord, kFormatUnsigned));
        plcAccess.writeDevice(word, 0xBEEF);
        QCOMPARE(imageWord(kWordOffset), uint16_t(0xBEEF));
        // Wiped from the image, the value can only come back from the slave.
        pollingRefills(0xBEEF);
        if (QTest::currentTestFailed()) return;

        PlcLink *link = thread->plcLink();
        slave->stop();
        QTRY_COMPARE_WITH_TIMEOUT(errorFlag(), uint8_t(1), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(errorText(), kCommError, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(stationErrorWord(), 1u << kStation, kWaitMs);
        QCOMPARE(imageWord(kWordOffset), uint16_t(0xBEEF));

        // A fresh slave starts from its pattern, so the image shows that the reads are new.
        bridge->flushPeerSide();
        QVERIFY2(slave->start(), qPrintable(slave->errorString()));
        patternShown(driver);
        QTRY_COMPARE_WITH_TIMEOUT(errorFlag(), uint8_t(0), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(stationErrorWord(), 0u, kWaitMs);
        QCOMPARE(thread->plcLink(), link);
        QVERIFY(thread->isRunning());
    }

    // Each fault the slave can play puts the station in error with the driver's text once the
    // retries are used up; back on page 1 the station reads well again.
    void faults_data() { drivers_data(); }
    void faults() {
        QFETCH(DriverCase, driver);
        goOnline(driver);
        if (QTest::currentTestFailed()) return;
        patternShown(driver);
        const uint16_t first = modbus_peer_holding(unsigned(driver.modbusWordBase + driver.wordAddress));
        for (const Fault &f : kFaults) {
            const QByteArray expected =
                driver.knowsAddressError && f.modbusAddress == MODBUS_PEER_EXCEPTION_ADDRESS ? kAddressError
                                                                                             : kCommError;
            clearImage(kFaultOffset, 2);
            std::memset(segmentData(SegmentId::ErrMsg) + 513, 0, 64);
            showPage(uint16_t(f.page));
            QTRY_VERIFY2_WITH_TIMEOUT(errorFlag() == 1, f.name, kWaitMs);
            QTRY_VERIFY2_WITH_TIMEOUT(errorText() == expected,
                                      (QByteArray(f.name) + " gave: " + errorText()).constData(), kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(stationErrorWord(), 1u << kStation, kWaitMs);
            QCOMPARE(imageWord(kFaultOffset), uint16_t(0)); // a failed read stores nothing
            pollingRefills(first);
            if (QTest::currentTestFailed()) return;
        }
    }

    // A coil set alone on the slave lights the lamp of that coil and no other: the first data
    // byte of a coil reply is points 0-7, which the image keeps in the low byte of the word.
    // A whole-word write to 16 coils puts bit k of the value on coil k, as the lamps read it.
    void coilOrder_data() { drivers_data(); }
    void coilOrder() {
        QFETCH(DriverCase, driver);
        goOnline(driver);
        if (QTest::currentTestFailed()) return;
        patternShown(driver);

        // Single-coil writes set coil 0 and clear coils 1-15, whatever the slave held.
        for (int point = 0; point < 16; ++point)
            plcAccess.writeDevice(lamp(driver, point), point == 0 ? 1 : 0);
        clearImage(kBitOffset, 2);
        QTRY_VERIFY_WITH_TIMEOUT(imageWord(kBitOffset) != 0, kWaitMs);
        QCOMPARE(lampState(driver, 0), 1);
        QCOMPARE(lampState(driver, 8), 0); // coil 8 read into lamp 0's place would light this one
        QCOMPARE(imageWord(kBitOffset), uint16_t(0x0001));

        // Points 16 and 23 on, 24 off, by one whole-word write of the second group.
        const DeviceTag group =
            tag(driver.bitDevice, 16, kKindBit, kBitOffset + 2, deviceFlags(kWidthWord, kFormatUnsigned));
        plcAccess.writeDevice(group, 0x0081);
        clearImage(kBitOffset + 2, 2);
        QTRY_VERIFY_WITH_TIMEOUT(imageWord(kBitOffset + 2) != 0, kWaitMs);
        QCOMPARE(imageWord(kBitOffset + 2), uint16_t(0x0081));
        QCOMPARE(lampState(driver, 16), 1);
        QCOMPARE(lampState(driver, 23), 1);
        QCOMPARE(lampState(driver, 24), 0);
        QCOMPARE(imageWord(kBitOffset), uint16_t(0x0001));
    }
};

QTEST_GUILESS_MAIN(ModbusOnlineTest)
#include "test_modbusonline.moc"
