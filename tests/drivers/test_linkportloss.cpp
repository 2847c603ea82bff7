// A channel whose port dies under the PLC link, with the real FX driver on two paced cables: the
// dead channel's station error names the station, the other channel keeps being polled, and a
// Stop and Start opens the port anew.
#include "core/globals.h"
#include "core/librarydriver.h"
#include "core/memoryimages.h"
#include "core/plcaccess.h"
#include "core/plclink.h"
#include "core/segments.h"
#include "core/simmode.h"
#include "support/binwriter.h"
#include "support/fxpeer.h"
#include "support/pacedcable.h"
#include "support/projectreset.h"
#include "support/testenv.h"

#include <QtTest>
#include <cstring>
#include <memory>

namespace {

constexpr int kArea = 64;
constexpr uint8_t kStation = 0;

ReadRequest wordRead(uint8_t connection, int32_t address) {
    ReadRequest r{};
    r.connection = connection;
    std::memcpy(r.name, "D", 1);
    r.address = address;
    r.station = kStation;
    r.kind = kKindWord;
    r.count = 1;
    r.offset = 0;
    return r;
}

uint16_t imageWord(uint8_t connection) {
    const ImageView v = images::view(connection);
    return loadField<uint16_t>(v.data, kStation * v.areaSize);
}

QByteArray errorLine() {
    return QByteArray(reinterpret_cast<const char *>(segmentData(SegmentId::ErrMsg)) + 513);
}

// One FX PLC on its own cable, D100 holding a value of its own.
struct Plc {
    explicit Plc(uint16_t value) { plc.setWord(0x1000 + 2 * 100, value); }
    PacedCable cable{9600};
    FxPeer plc{cable.peerFd()};
};

} // namespace

class LinkPortLossTest : public QObject {
    Q_OBJECT

private slots:
    void deadPortNamesItsStation() {
        resetProjectState();
        TempCwd cwd;
        createSegment(SegmentId::ErrMsg);
        BinWriter info(359);
        info.text(16, "MelFX", 32).text(48, "FX2", 32).text(80, "MelFX", 32).text(112, "FX2", 32);
        info.text(144, "NONE", 32).text(208, "NONE", 32).u16(294, 1).u16(300, 1);
        std::memcpy(segmentData(SegmentId::ProjectInfo), info.data().constData(), 359);
        plcAccess.createImages({0, kArea, kArea, 0, 0}, {0, 1, 1, 0, 0});
        LibraryDriver driver(QStringLiteral("MelFX"), qEnvironmentVariable("PANELSIM_RUN_DIR"));
        QVERIFY2(driver.ok(), qPrintable(driver.errorString()));
        plcAccess.setDriver(ConnCom1, &driver);
        plcAccess.setDriver(ConnCom2, &driver);
        QVERIFY(cwd.write("system.ini", "7"));
        QVERIFY(cwd.write("systemInf/system7.ini", "[di200]\r\nCOM1_BAUDRATE=9600\r\nCOM1_RECEIVE_TIME=20\r\n"
                                                   "COM2_BAUDRATE=9600\r\nCOM2_RECEIVE_TIME=20\r\n"));

        auto first = std::make_unique<Plc>(0x1111);
        Plc second(0x2222);
        QVERIFY(first->cable.ok() && second.cable.ok());
        pcPortNames = {first->cable.panelPath(), second.cable.panelPath(), QString()};
        {
            PlcLink link;
            link.readComSettings();
            link.openPorts();
            setRunState(RunRunning);
            auto poll = [&link](uint8_t connection) {
                ReadRequest r = wordRead(connection, 100);
                link.readRequest(r);
            };

            poll(ConnCom1);
            poll(ConnCom2);
            QCOMPARE(imageWord(ConnCom1), uint16_t(0x1111));
            QCOMPARE(imageWord(ConnCom2), uint16_t(0x2222));

            // COM1's device goes away: its station is in error with a text that names it.
            first->cable.unplug();
            second.plc.setWord(0x1000 + 2 * 100, 0x2223);
            poll(ConnCom1);
            QVERIFY(link.stationInError(ConnCom1, kStation));
            QCOMPARE(errorLine(), QByteArray("com1 station 0 : Communication error"));
            // COM2 is still polled.
            poll(ConnCom2);
            QCOMPARE(imageWord(ConnCom2), uint16_t(0x2223));
            QVERIFY(!link.stationInError(ConnCom2, kStation));

            // The device is back (on a new terminal); Stop and Start open the port again.
            first = std::make_unique<Plc>(0x1112);
            QVERIFY(first->cable.ok());
            pcPortNames[0] = first->cable.panelPath();
            link.setPortsOpen(false);
            link.setPortsOpen(true);
            setRunState(RunRunning);
            poll(ConnCom1);
            QCOMPARE(imageWord(ConnCom1), uint16_t(0x1112));
            QVERIFY(!link.stationInError(ConnCom1, kStation));
        }
        plcAccess.reset();
        resetCoreGlobals();
    }
};

QTEST_GUILESS_MAIN(LinkPortLossTest)
#include "test_linkportloss.moc"
