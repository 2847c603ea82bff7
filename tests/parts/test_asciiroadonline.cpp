// The road of a text write on-line: an ASCII input on a page whose Enter packs the text into one
// block write that goes through the device service and the real PLC link to a Modbus RTU slave
// (libmodbus) on a terminal pair. The slave's consecutive holding registers hold the text:
// wiped from the image, it comes back from the slave by polling.
#include "core/driverbinding.h"
#include "core/globals.h"
#include "core/historyhooks.h"
#include "core/memoryimages.h"
#include "core/plcaccess.h"
#include "core/plclink.h"
#include "core/plcreadthread.h"
#include "core/segments.h"
#include "core/simmode.h"
#include "core/stationscreen.h"
#include "parts/operating/hmi_asciidisplay.h"
#include "parts/operating/hmi_asciiinput.h"
#include "parts/operating/hmi_keypad.h"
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
#include "support/valuerecords.h"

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
constexpr int32_t kRegister = 0x10; // MW 0x10.., holding registers 0x10..0x13
constexpr int kWords = 4;
constexpr int32_t kWordOffset = 0; // where page 1's read of it lands in the station's area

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

QList<int> imageWords() {
    QList<int> words;
    for (int i = 0; i < kWords; ++i)
        words << loadField<uint16_t>(images::view(ConnCom1).data,
                                     std::size_t(kStation) * kAreaSize + kWordOffset + 2 * i);
    return words;
}

void clearImageWords() {
    for (int i = 0; i < 2 * kWords; ++i)
        storeField<uint8_t>(images::view(ConnCom1).data, std::size_t(kStation) * kAreaSize + kWordOffset + i,
                            0);
}

int textWrites = 0;
void countTextWrite(const DeviceTag &, const char *, uint16_t, const char *, const char *) {
    ++textWrites;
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

} // namespace

class AsciiRoadOnlineTest : public QObject {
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

    void enterWritesOneBlockIntoConsecutiveRegisters() {
        // The page: an input of eight characters on MW 0x10..0x13, and a display of them.
        fixture->project.page({1, 1, 0, 0, 0, 0});
        valuerec::AsciiInput in;
        in.tag = onlineWord();
        in.count = 8;
        valuerec::AsciiDisplay shown;
        shown.tag = onlineWord();
        shown.count = 8;
        QVERIFY(
            fixture->writePage(1, ScreenFileWriter().size(800, 600).add(in.record()).add(shown.record())));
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
        poll.count = kWords;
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
        QList<int> pattern;
        for (int i = 0; i < kWords; ++i)
            pattern << int(modbus_peer_holding(unsigned(kRegister + i)));
        QTRY_COMPARE_WITH_TIMEOUT(imageWords(), pattern, kWaitMs);

        setStationScreenField(0, StationScreenField::CurrentPage, 1);
        const QList<HMI_AsciiInput *> inputs = partsOf<HMI_AsciiInput>(currentPage);
        const QList<HMI_AsciiDisplay *> displays = partsOf<HMI_AsciiDisplay>(currentPage);
        QCOMPARE(inputs.size(), 1);
        QCOMPARE(displays.size(), 1);

        // Enter with eight characters: one text write, no single-word write.
        int valueWrites = 0;
        plcAccess.setWriteRecorder(
            [&valueWrites](const WriteRequest &, int32_t, QAnyStringView, QAnyStringView) { ++valueWrites; });
        textWrites = 0;
        opshistory::install({nullptr, countTextWrite, nullptr});
        inputs.first()->commitEdit("PANEL-01");
        opshistory::install({});
        QCOMPARE(textWrites, 1);
        QCOMPARE(valueWrites, 0);
        const QList<int> text{0x5041, 0x4E45, 0x4C2D, 0x3031};
        // A poll already under way may still bring the old registers once.
        QTRY_COMPARE_WITH_TIMEOUT(imageWords(), text, kWaitMs);

        // Wiped from the image, the text can only come back from the slave's registers.
        clearImageWords();
        QTRY_COMPARE_WITH_TIMEOUT(imageWords(), text, kWaitMs);
        QEvent refresh(PartRefreshEvent);
        QCoreApplication::sendEvent(displays.first(), &refresh);
        QCOMPARE(displays.first()->text(), QStringLiteral("PANEL-01"));
        QCOMPARE(loadField<uint8_t>(segmentData(SegmentId::ErrMsg), 0), uint8_t(0));
    }
};

QTEST_MAIN(AsciiRoadOnlineTest)
#include "test_asciiroadonline.moc"
