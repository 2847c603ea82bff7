// Poll tables and the polling thread: "device.dat" filing, the order and guards of a poll
// cycle, the device monitor's merged reads, and the whole road over a pseudo-terminal to a
// small FX PLC with the real driver: polling, a GUI write, a silent PLC and its recovery.
#include "core/devicemonitormailbox.h"
#include "core/devicepolltable.h"
#include "core/driverapi.h"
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
#include "support/dvpplc.h"
#include "support/fxpeer.h"
#include "support/pacedcable.h"
#include "support/projectreset.h"
#include "support/ptypair.h"
#include "support/scriptedpeer.h"
#include "support/sumpeers.h"
#include "support/testenv.h"

#include <QElapsedTimer>
#include <QtTest>
#include <cstring>
#include <functional>
#include <unistd.h>

namespace {

// Answers every read with zero words and records it.
class RecordingDriver : public DriverApi {
public:
    QList<ReadRequest> reads;
    std::function<void(int)> onRead;

    void Initial_Setting(int32_t, uint32_t, const char *) override {}
    void Initial_Setting(const char *, int32_t) override {}
    const char *OnReaddata(drv::DriverPort *, ReadRequest *request, const char *) override {
        reads.append(*request);
        if (onRead) onRead(int(reads.size()));
        m_text = QByteArray(4 * std::min<int>(request->count, 41), '0');
        return m_text.constData();
    }
    int32_t OnWritedata(drv::DriverPort *, WriteRequest *, int32_t, int32_t, uint8_t, const char *) override {
        return 1;
    }
    int32_t cOnWritedata(drv::DriverPort *, WriteRequest *, const char *, uint16_t, const char *) override {
        return 1;
    }
    const char *Communication_String() override { return ""; }

private:
    QByteArray m_text;
};

devdat::Entry entry(uint8_t connection, int32_t address, uint16_t count = 1) {
    devdat::Entry e;
    e.connection = connection;
    e.address = address;
    e.count = count;
    e.offset = 2 * address;
    return e;
}

void setPageIndex(int page, uint16_t index) {
    storeField<uint16_t>(segmentData(SegmentId::BaseTable), 3 * std::size_t(page), index);
}

void setWindowIndex(int window, uint16_t index) {
    storeField<uint16_t>(segmentData(SegmentId::WinTable), 2 * std::size_t(window), index);
}

QList<int> addresses(const QList<ReadRequest> &reads) {
    QList<int> out;
    for (const ReadRequest &r : reads)
        out.append(r.address);
    return out;
}

DeviceTag monitorTag(const char *name, uint8_t kind, int32_t address, uint16_t flags, int32_t base) {
    DeviceTag t{};
    t.connection = ConnCom1;
    std::memcpy(t.name, name, std::strlen(name));
    t.address = address;
    t.station = 1;
    t.kind = kind;
    t.offset = base;
    t.flags = flags;
    return t;
}

// One registration of the free list: `points` consecutive points from `tag`.
struct Registration {
    DeviceTag tag;
    int points;
};

struct MonitorRead {
    int address;
    int count;
    int offset;
    uint8_t kind = 0; // 0: the kind of the first registration
};

} // namespace
Q_DECLARE_METATYPE(QList<Registration>)
Q_DECLARE_METATYPE(QList<MonitorRead>)

class PollingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempCwd> cwd;
    RecordingDriver driver;

    // Project information: COM1 and COM2 with PLC types (ports set per test), 8 stations each.
    void projectInfo(const QByteArray &com1, const QByteArray &com2, const QByteArray &settings = "FX2",
                     uint32_t areaBytes = 1024) {
        BinWriter info(359);
        info.text(16, com1, 32).text(48, settings, 32).text(80, com2, 32).text(112, settings, 32);
        info.text(144, "NONE", 32).text(208, "NONE", 32);
        info.i32(290, int32_t(areaBytes)).u16(294, 8).i32(296, int32_t(areaBytes)).u16(300, 8);
        std::memcpy(segmentData(SegmentId::ProjectInfo), info.data().constData(), 359);
        plcAccess.createImages({0, areaBytes, areaBytes, 0, 0}, {0, 8, 8, 0, 0});
    }

    // Writes the files that give COM1 a serial port at `path` with the line settings of a
    // programming port, retries off; the polling thread then opens it with the driver library.
    // A binary protocol gets 8 data bits without parity.
    void serialChannel(const QString &path, int receiveTime, bool binary = false) {
        const QByteArray bits = binary ? "COM1_DATA_LENGTH=8\r\nCOM1_PARITY=None\r\n"
                                       : "COM1_DATA_LENGTH=7\r\nCOM1_PARITY=Even\r\n";
        QVERIFY(cwd->write("system.ini", "7"));
        QVERIFY(cwd->write("systemInf/system7.ini",
                           "[di200]\r\nCOM1_BAUDRATE=9600\r\n" + bits +
                               "COM1_STOP_BIT=1\r\nCOM1_RECEIVE_TIME=" + QByteArray::number(receiveTime) +
                               "\r\nCOM1_RETRY_COUNT=0\r\n"));
        QVERIFY(cwd->write("comports.map", "COM5=" + path.toLocal8Bit() + "\n"));
        pcPortNames = {QStringLiteral("COM5"), QString(), QString()};
    }

    // A poll table whose link has no ports, reading through the recording driver.
    std::unique_ptr<DevicePollTable> fakeTable() {
        projectInfo("NONE", "NONE");
        plcAccess.setDriver(ConnCom1, &driver);
        plcAccess.setDriver(ConnCom2, &driver);
        plcAccess.setDriver(ConnCom3, &driver);
        auto table = std::make_unique<DevicePollTable>();
        table->init();
        setRunState(RunRunning);
        return table;
    }

private slots:
    void init() {
        resetProjectState();
        resetDriverBinding();
        deviceMonitorMailbox().clear();
        cwd = std::make_unique<TempCwd>();
        QVERIFY(QDir().mkpath(projectFolder));
        createSegment(SegmentId::ErrMsg);
        createSegment(SegmentId::WinTable);
        driver.reads.clear();
        driver.onRead = nullptr;
    }
    void cleanup() {
        resetCoreGlobals();
        resetDriverBinding();
        cwd.reset();
    }

    void loadFilesByPollIndex() {
        setPageIndex(1, 11);
        setPageIndex(2, 0);
        setWindowIndex(3, 5);
        const QList<devdat::Block> pages = {
            {1, {entry(1, 10), entry(2, 20), entry(7, 99), entry(4, 30), entry(1, 11), entry(3, 40)}, {}},
            {2, {entry(1, 50)}, {}}, // page-table entry 0: no list
        };
        const QList<devdat::Block> windows = {{3, {entry(2, 60)}, {}}};
        QVERIFY(devdat::write(projectFolder + "device.dat", pages, windows));
        DevicePollTable table;
        QVERIFY(table.load());
        const DevicePollTable::ScreenLists *lists = table.pageLists(11);
        QVERIFY(lists);
        QCOMPARE(addresses(QList<ReadRequest>((*lists)[0].begin(), (*lists)[0].end())), QList<int>({10, 11}));
        QCOMPARE((*lists)[1].size(), std::size_t(1));
        QCOMPARE((*lists)[2].front().address, 30);
        QCOMPARE((*lists)[3].front().address, 40);
        QVERIFY(!table.pageLists(0));
        QVERIFY(table.windowLists(5));
        QCOMPARE(table.windowLists(5)->at(1).front().address, 60);
    }

    void damagedFilesLeaveTablesEmpty_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good =
            devdat::fileBytes({{1, {entry(1, 10), entry(1, 12)}, {}}}, {{3, {entry(2, 60)}, {}}});
        QTest::newRow("cut in an entry") << good.left(good.size() - 5);
        QTest::newRow("no window section") << good.left(2 + 12 + 34);
        QTest::newRow("count beyond the file") << QByteArray::fromHex("0100"
                                                                      "0100"
                                                                      "0900"
                                                                      "0900000000000000");
    }
    void damagedFilesLeaveTablesEmpty() {
        QFETCH(QByteArray, bytes);
        setPageIndex(1, 1);
        setWindowIndex(3, 3);
        QVERIFY(cwd->write(projectFolder + "device.dat", bytes));
        DevicePollTable table;
        QVERIFY(!table.load());
        QVERIFY(!table.pageLists(1));
        QVERIFY(!table.windowLists(3));
    }

    void listHoldsNoMoreThanItsCount() {
        setPageIndex(1, 1);
        QVERIFY(devdat::write(
            projectFolder + "device.dat",
            {{1, {entry(1, 10), entry(1, 12), entry(1, 14)}, std::array<uint16_t, 4>{2, 0, 0, 0}}}, {}));
        DevicePollTable table;
        QVERIFY(table.load());
        QCOMPARE(table.pageLists(1)->at(0).size(), std::size_t(2));
    }

    // Entries from a damaged or hand-made file that name no device of their channel's family
    // never reach a driver; the rest of the list stays.
    void entriesOutsideTheFamilyAreRefused() {
        projectInfo("DeltaDVP", "ThermoCtl");
        setPageIndex(1, 1);
        auto at = [](uint8_t connection, const char *device, int32_t address, uint8_t kind, uint16_t count) {
            devdat::Entry e;
            e.connection = connection;
            e.device = device;
            e.address = address;
            e.kind = kind;
            e.count = count;
            return e;
        };
        auto dvp = [&](const char *device, int32_t address, uint8_t kind, uint16_t count) {
            return at(1, device, address, kind, count);
        };
        // The last entry is on Ethernet, for which no family is known.
        const QList<devdat::Entry> entries = {
            dvp("D", 0x7FFFFFFF, 2, 1),  dvp("D", 100, 2, 2), dvp("D", -1, 2, 1),    dvp("D", 12287, 2, 1),
            dvp("D", 12287, 2, 2),       dvp("X", 240, 1, 1), dvp("X", 248, 1, 1),   dvp("X", 248, 1, 2),
            dvp("Q", 0, 2, 1),           dvp("D", 0, 2, 0),   dvp("CN2", 510, 2, 4), dvp("CN2", 510, 2, 6),
            at(2, "", 0x7FFFFFFF, 2, 2), at(2, "", -5, 2, 1), at(3, "D", -5, 2, 1),
        };
        QVERIFY(devdat::write(projectFolder + "device.dat", {{1, entries, {}}}, {}));
        DevicePollTable table;
        QVERIFY(table.load());
        const DevicePollTable::ScreenLists *lists = table.pageLists(1);
        QVERIFY(lists);
        auto listAddresses = [&](int l) {
            return addresses(QList<ReadRequest>((*lists)[l].begin(), (*lists)[l].end()));
        };
        QCOMPARE(listAddresses(DevicePollTable::ListCom1), QList<int>({100, 12287, 240, 248, 510}));
        QCOMPARE(listAddresses(DevicePollTable::ListCom2), QList<int>({0x7FFFFFFF}));
        QCOMPARE(listAddresses(DevicePollTable::ListEthernet), QList<int>({-5}));
        QCOMPARE(table.refusedEntries(), 8);
    }

    void pollCycleOrder() {
        setPageIndex(1, 1);
        setPageIndex(5, 0);
        setWindowIndex(3, 3);
        setWindowIndex(4, 4);
        QVERIFY(devdat::write(
            projectFolder + "device.dat",
            {{1, {entry(4, 3), entry(2, 2), entry(1, 1), entry(3, 9)}, {}}, {5, {entry(1, 55)}, {}}},
            {{3, {entry(1, 30)}, {}}, {4, {entry(1, 40), entry(2, 41)}, {}}}));
        auto table = fakeTable();
        // Row 0: page 5 has no list; pop-up 3, in-page 3 (the same window: once), in-page 4.
        setStationScreenState(0, {1, 0, 5, 3, 0, 3, 4});
        setStationScreenState(1, {0, 1, 1, 0, 0, 0, 0}); // inactive
        // Row 2: page 1, its lists in the order COM1, COM2, COM3; Ethernet is never read.
        setStationScreenState(2, {1, 2, 1, 0, 0, 0, 0});
        table->poll();
        QCOMPARE(addresses(driver.reads), QList<int>({30, 40, 41, 1, 2, 3}));
    }

    void pageChangeStopsItsList() {
        setPageIndex(1, 1);
        setPageIndex(2, 2);
        QVERIFY(devdat::write(projectFolder + "device.dat",
                              {{1, {entry(1, 10), entry(1, 11), entry(2, 12)}, {}}, {2, {entry(1, 20)}, {}}},
                              {}));
        auto table = fakeTable();
        setStationScreenState(0, {1, 0, 1, 0, 0, 0, 0});
        driver.onRead = [](int n) {
            if (n == 1) setStationScreenField(0, StationScreenField::CurrentPage, 2);
        };
        table->poll();
        QCOMPARE(addresses(driver.reads), QList<int>({10}));
        table->poll();
        QCOMPARE(addresses(driver.reads), QList<int>({10, 20}));
    }

    void monitorMergesNeighbours_data() {
        QTest::addColumn<QList<Registration>>("registrations");
        QTest::addColumn<QList<MonitorRead>>("reads");
        const int base = 100;
        const uint16_t wordFlags = deviceFlags(kWidthWord, kFormatSigned, 2, 1);
        const uint16_t bitFlags = deviceFlags(kWidthByte, 0, 1, 0, 0, 1);
        const uint16_t octalFlags = deviceFlags(kWidthByte, 0, 1, 0, 0, 2);
        const uint16_t bitOfWordFlags = deviceFlags(kWidthWord, 0, 1, 0, 14);      // bit 14 of a word
        const uint16_t pointsAsWordFlags = deviceFlags(kWidthWord, 0, 2, 1, 0, 1); // 16 points as a word
        QTest::newRow("D100-D110: one read")
            << QList<Registration>{{monitorTag("D", kKindWord, 100, wordFlags, base), 11}}
            << QList<MonitorRead>{{100, 11, base + 200}, {100, 11, base + 200}};
        QTest::newRow("D100-D120: 16 and 5")
            << QList<Registration>{{monitorTag("D", kKindWord, 100, wordFlags, base), 21}}
            << QList<MonitorRead>{{100, 16, base + 200}, {116, 5, base + 232}, {100, 16, base + 200}};
        QTest::newRow("X0-X19 in 8-point groups")
            << QList<Registration>{{monitorTag("X", kKindBit, 0, octalFlags, base), 20}}
            << QList<MonitorRead>{{0, 3, base}};
        QTest::newRow("M0-M39 in 16-point groups")
            << QList<Registration>{{monitorTag("M", kKindBit, 0, bitFlags, base), 40}}
            << QList<MonitorRead>{{0, 3, base}};
        QTest::newRow("bits of D10 running into D11")
            << QList<Registration>{{monitorTag("D", kKindWord, 10, bitOfWordFlags, base), 4}}
            << QList<MonitorRead>{{10, 2, base + 20}};
        // Rows of one kind and one read unit still join: a word with bits of it and of the next
        // word, and a bit device's 16 points registered as a word with a single point after them.
        QTest::newRow("D100 and bits of D100-D101: one read")
            << QList<Registration>{{monitorTag("D", kKindWord, 100, wordFlags, base), 1},
                                   {monitorTag("D", kKindWord, 100, bitOfWordFlags, base), 4}}
            << QList<MonitorRead>{{100, 2, base + 200}, {100, 2, base + 200}};
        QTest::newRow("M0-M15 as a word and M20: one read")
            << QList<Registration>{{monitorTag("M", kKindBit, 0, pointsAsWordFlags, base), 1},
                                   {monitorTag("M", kKindBit, 20, bitFlags, base), 1}}
            << QList<MonitorRead>{{0, 2, base}, {0, 2, base}};
        // Rows of different kinds are read apart, each in its own kind at its own offset, and the
        // cursor comes to every row before it wraps. The word-kind rows of a bit device and the
        // bit-kind rows of a word device have image places of their own (other base offsets).
        const int otherBase = 3000;
        QTest::newRow("D96 bit-kind and D100 word-kind: two reads")
            << QList<Registration>{{monitorTag("D", kKindBit, 96, bitFlags, otherBase), 1},
                                   {monitorTag("D", kKindWord, 100, wordFlags, base), 1}}
            << QList<MonitorRead>{{96, 1, otherBase + 12, kKindBit},
                                  {100, 1, base + 200, kKindWord},
                                  {96, 1, otherBase + 12, kKindBit}};
        QTest::newRow("D100 word-kind and D100 bit-kind: two reads")
            << QList<Registration>{{monitorTag("D", kKindWord, 100, wordFlags, base), 1},
                                   {monitorTag("D", kKindBit, 100, bitFlags, otherBase), 1}}
            << QList<MonitorRead>{{100, 1, base + 200, kKindWord},
                                  {96, 1, otherBase + 12, kKindBit},
                                  {100, 1, base + 200, kKindWord}};
        // The FX keeps D and M from 8000 in areas of their own: no read runs from one into the other.
        QTest::newRow("FX D7998-D8001: two reads at 8000")
            << QList<Registration>{{monitorTag("D", kKindWord, 7998, wordFlags, base), 4}}
            << QList<MonitorRead>{{7998, 2, base + 15996}, {8000, 2, base + 16000}};
        // M of the FX2's map ends at 1536, where CS begins: the last groups join up to there.
        QTest::newRow("FX M1504-M1535: one read at M's end")
            << QList<Registration>{{monitorTag("M", kKindBit, 1504, bitFlags, base), 32}}
            << QList<MonitorRead>{{1504, 2, base + 188}};
        QTest::newRow("FX M1520-M1536: M1536 (CS0's byte) read apart")
            << QList<Registration>{{monitorTag("M", kKindBit, 1520, bitFlags, base), 17}}
            << QList<MonitorRead>{{1520, 1, base + 190}, {1536, 1, base + 192}};
        // A bit-kind M1504 and a word-kind M1520 span 17 points: as one bit read that is one
        // 16-point group, M1504-M1519, and M1520 would never be read.
        QTest::newRow("FX M1504 bit-kind and M1520 word-kind: two reads")
            << QList<Registration>{{monitorTag("M", kKindBit, 1504, bitFlags, base), 1},
                                   {monitorTag("M", kKindWord, 1520, wordFlags, otherBase), 1}}
            << QList<MonitorRead>{{1504, 1, base + 188, kKindBit},
                                  {1520, 1, otherBase + 3040, kKindWord},
                                  {1504, 1, base + 188, kKindBit}};
        QTest::newRow("FX M1520 word-kind and M1504 bit-kind: two reads")
            << QList<Registration>{{monitorTag("M", kKindWord, 1520, wordFlags, otherBase), 1},
                                   {monitorTag("M", kKindBit, 1504, bitFlags, base), 1}}
            << QList<MonitorRead>{{1520, 1, otherBase + 3040, kKindWord},
                                  {1504, 1, base + 188, kKindBit},
                                  {1520, 1, otherBase + 3040, kKindWord}};
    }
    void monitorMergesNeighbours() {
        QFETCH(QList<Registration>, registrations);
        QFETCH(QList<MonitorRead>, reads);
        // The rows that name FX devices read through a channel of the FX family.
        const bool fx = QByteArray(QTest::currentDataTag()).startsWith("FX");
        projectInfo(fx ? "MelFX" : "NONE", "NONE");
        plcAccess.setDriver(ConnCom1, &driver);
        PlcReadThread thread;
        thread.startLink();
        setRunState(RunRunning);
        // Registered while the monitor is off: every command is taken, nothing is read yet.
        std::size_t points = 0;
        for (const Registration &r : registrations) {
            deviceMonitorMailbox().post({r.tag, MailboxAppend, r.points});
            thread.serviceMonitorList();
            points += std::size_t(r.points);
        }
        QVERIFY(driver.reads.isEmpty());
        QCOMPARE(thread.monitorList().size(), points);
        setDeviceMonitorWord(1);
        for (int i = 0; i < reads.size(); ++i)
            thread.serviceMonitorList();
        QCOMPARE(driver.reads.size(), reads.size());
        for (int i = 0; i < reads.size(); ++i) {
            QCOMPARE(driver.reads[i].address, reads[i].address);
            QCOMPARE(int(driver.reads[i].count), reads[i].count);
            QCOMPARE(driver.reads[i].offset, reads[i].offset);
            QCOMPARE(driver.reads[i].kind, reads[i].kind ? reads[i].kind : registrations.front().tag.kind);
        }
    }

    // Two devices that are neighbours by number but not in the FX's memory, registered in the
    // device monitor and read through the polling thread and the driver from a small FX PLC:
    // each shows its own value, with each CPU model's map. So do rows of different kinds that
    // follow each other (a bit-kind and a word-kind M in the last groups of M's area, a
    // word-kind and a bit-kind D in one 16-point group), in both orders.
    void monitorReadsBothSidesOfABreak_data() {
        QTest::addColumn<QByteArray>("cpu");
        QTest::addColumn<int>("d7999");
        QTest::addColumn<int>("d8000");
        QTest::addColumn<int>("mBase"); // the byte of M0-M7
        QTest::addColumn<int>("mEnd");  // where M's area ends, and another device's bytes begin
        QTest::addColumn<int>("m8000"); // the byte of M8000-M8007
        QTest::newRow("FX2 (plain commands)")
            << QByteArray("FX2") << 0x4E7E << 0x0E00 << 0x0100 << 1536 << 0x01E0;
        QTest::newRow("FX2N") << QByteArray("FX2N") << 0x7E7E << 0x0E00 << 0x0000 << 3072 << 0x01C0;
        QTest::newRow("FX-3U") << QByteArray("FX-3U") << 0x7E7E << 0x8000 << 0x8800 << 7680 << 0x8C00;
    }
    void monitorReadsBothSidesOfABreak() {
        QFETCH(QByteArray, cpu);
        QFETCH(int, d7999);
        QFETCH(int, d8000);
        QFETCH(int, mBase);
        QFETCH(int, mEnd);
        QFETCH(int, m8000);
        auto dAddress = [&](int n) { return uint16_t(d7999 - 2 * (7999 - n)); };
        auto mByte = [&](int n) { return uint16_t(mBase + n / 8); };
        // A bit-kind row of M's last group but one, and a word-kind row of its last group.
        const int bitKindM = mEnd - 32, wordKindM = mEnd - 16;
        PtyPair pty;
        QVERIFY(pty.ok());
        FxPeer peer(pty.master());
        peer.setWord(uint16_t(d7999), 0x1111);
        peer.setWord(uint16_t(d8000), 0x2222);
        peer.setWord(uint16_t(d7999 + 2), 0xBAD0); // what follows D7999 in its own area
        peer.setWord(dAddress(96), 0x0960);
        peer.setWord(dAddress(100), 0x1234);
        peer.setByte(mByte(bitKindM), 0x01);     // the group's first point
        peer.setByte(mByte(bitKindM + 8), 0x80); // and its last
        peer.setByte(mByte(wordKindM), 0x01);    // the last group's first point
        peer.setByte(mByte(mEnd), 0xFF);         // the next device's first byte
        peer.setByte(uint16_t(m8000), 0x01);     // M8000

        serialChannel(QString::fromLocal8Bit(ttyname(pty.slave())), 20);
        constexpr uint32_t kStationBytes = 0x10000;
        projectInfo("MelFX", "NONE", cpu, kStationBytes);
        driverLibraryFolder = qEnvironmentVariable("PANELSIM_RUN_DIR");
        driverPortTestFlag = 1;
        plcAccess.loadDrivers();
        QCOMPARE(driverLibrariesLoadedFlag, uint8_t(1));

        // Base offsets 0: a word's image offset is twice its number, a 16-point group's twice
        // the group's number. A word-kind M and a bit-kind D (which the polling thread takes as
        // it takes any row) have places of their own.
        constexpr int kWordKindM = 0x8000;
        constexpr int kBitKindD = 0xC000;
        auto at = [](uint8_t station, DeviceTag tag) {
            tag.station = station;
            return tag;
        };
        const uint16_t wordFlags = deviceFlags(kWidthWord, kFormatSigned, 2, 1);
        const uint16_t bitFlags = deviceFlags(kWidthByte, 0, 1, 0, 0, 1);
        auto post = [](const DeviceTag &tag, int points) {
            deviceMonitorMailbox().post({tag, MailboxAppend, points});
        };
        post(at(0, monitorTag("D", kKindWord, 7999, wordFlags, 0)), 2);
        post(at(0, monitorTag("M", kKindBit, 8000, bitFlags, 0)), 1);
        // Station 0: bit-kind before word-kind; station 1 (the same PLC on this line): the reverse.
        post(at(0, monitorTag("M", kKindBit, bitKindM, bitFlags, 0)), 1);
        post(at(0, monitorTag("M", kKindWord, wordKindM, wordFlags, kWordKindM)), 1);
        post(at(0, monitorTag("D", kKindWord, 100, wordFlags, 0)), 1);
        post(at(0, monitorTag("D", kKindBit, 100, bitFlags, kBitKindD)), 1);
        post(at(1, monitorTag("M", kKindWord, wordKindM, wordFlags, kWordKindM)), 1);
        post(at(1, monitorTag("M", kKindBit, bitKindM, bitFlags, 0)), 1);
        post(at(1, monitorTag("D", kKindBit, 100, bitFlags, kBitKindD)), 1);
        post(at(1, monitorTag("D", kKindWord, 100, wordFlags, 0)), 1);
        setDeviceMonitorWord(1);

        PlcReadThread thread;
        thread.start();
        QTRY_VERIFY_WITH_TIMEOUT(thread.plcLink(), 5000);
        const int rows = int(deviceMonitorMailbox().registered().size());
        QCOMPARE(rows, 11);
        simulationMode = SimOnline;
        setRunState(RunRunning);
        auto word = [](int station, int offset) {
            return loadField<uint16_t>(images::view(ConnCom1).data,
                                       std::size_t(station) * kStationBytes + std::size_t(offset));
        };
        // What each row's place in the image must show: a bit-kind row its 16-point group (the
        // FX reads D in words whatever the kind: the group of D100 reads D96), a word-kind M
        // the word of the 16 points from its number.
        struct Shown {
            QString row;
            int station;
            int offset;
            uint16_t value;
        };
        const QString bitKindRow = QStringLiteral("M%1 (bit-kind)").arg(bitKindM);
        const QString wordKindRow = QStringLiteral("M%1 (word-kind)").arg(wordKindM);
        const QList<Shown> shown = {
            {"D7999", 0, 2 * 7999, 0x1111},
            {"D8000", 0, 2 * 8000, 0x2222},
            {"M8000 (bit-kind)", 0, 2 * (8000 / 16), 0x0001},
            {bitKindRow, 0, 2 * (bitKindM / 16), 0x8001},
            {wordKindRow, 0, kWordKindM + 2 * wordKindM, 0x0001},
            {"D100 (word-kind)", 0, 2 * 100, 0x1234},
            {"D100 (bit-kind)", 0, kBitKindD + 2 * (100 / 16), 0x0960},
            {wordKindRow + ", station 1", 1, kWordKindM + 2 * wordKindM, 0x0001},
            {bitKindRow + ", station 1", 1, 2 * (bitKindM / 16), 0x8001},
            {"D100 (bit-kind), station 1", 1, kBitKindD + 2 * (100 / 16), 0x0960},
            {"D100 (word-kind), station 1", 1, 2 * 100, 0x1234},
        };
        // The rows that do not show their own value, with what they show.
        auto wrongRows = [&] {
            QStringList wrong;
            for (const Shown &s : shown) {
                const uint16_t v = word(s.station, s.offset);
                if (v != s.value)
                    wrong << QStringLiteral("%1 shows %2").arg(s.row).arg(v, 4, 16, QLatin1Char('0'));
            }
            return wrong.join(QStringLiteral("; "));
        };
        QTRY_COMPARE_WITH_TIMEOUT(wrongRows(), QString(), 5000);
        // Once every row has been read a few times over, none shows another's area or value.
        const int framesNow = int(peer.frames().size());
        QVERIFY(peer.waitForFrames(framesNow + 3 * rows, 5000));
        QCOMPARE(wrongRows(), QString());
        QCOMPARE(loadField<uint8_t>(segmentData(SegmentId::ErrMsg), 0), uint8_t(0));
        QVERIFY(thread.stop(5000));
    }

    // A row on the last group of an area, registered alone, is read through the polling thread
    // and the driver from a small PLC of its family and shows its own points: F250 of an A1SH
    // (F240-F255, whose second byte lies just before the special relays'), X370 of a DVP and
    // X770 of an FX2N (the last 8 points of X, read in a word whose second byte, the next
    // device's and all ON, shows 0).
    void monitorReadsTheLastGroupOfAnArea_data() {
        QTest::addColumn<QByteArray>("library");
        QTest::addColumn<QByteArray>("cpu");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("grouping"); // 1: 16-point groups, 2: 8-point (octal) groups
        QTest::addColumn<int>("shown");
        QTest::newRow("A1SH F250") << QByteArray("MelA") << QByteArray("MelA1SH") << QByteArray("F") << 250
                                   << 1 << 0x0400;
        QTest::newRow("DVP X370") << QByteArray("DeltaDVP") << QByteArray() << QByteArray("X") << 0370 << 2
                                  << 0x005A;
        QTest::newRow("FX2N X770") << QByteArray("MelFX") << QByteArray("FX2N") << QByteArray("X") << 0770
                                   << 2 << 0x005A;
        // The V series' special relays start inside the image word of 8992 and end inside the
        // word of 9248: each point shows in its own bit of the word that holds it.
        for (const auto &[address, shown] : {std::pair{9000, 0x0100}, std::pair{9007, 0x8000},
                                             std::pair{9248, 0x0001}, std::pair{9255, 0x0080}})
            QTest::addRow("V M%d", address)
                << QByteArray("VigorV") << QByteArray() << QByteArray("M") << address << 1 << shown;
    }
    void monitorReadsTheLastGroupOfAnArea() {
        QFETCH(QByteArray, library);
        QFETCH(QByteArray, cpu);
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(int, grouping);
        QFETCH(int, shown);
        PtyPair pty;
        QVERIFY(pty.ok());
        // The PLC: the row's own points, and the points next to its area all ON.
        std::unique_ptr<FxPeer> fx;
        ACpu aCpu(0xA3);
        DvpPlc dvp([](int) { return 0; });
        VPlc vplc(1);
        std::unique_ptr<ScriptedPeer> scripted;
        if (library == "MelFX") {
            fx = std::make_unique<FxPeer>(pty.master());
            fx->setByte(0x027F, 0x5A); // X770-X777
            fx->setByte(0x0280, 0xFF); // S0-S7
        } else if (library == "MelA") {
            aCpu.setByte(0x873C, 0x00); // F240-F247
            aCpu.setByte(0x873E, 0x04); // F248-F255: F250
            aCpu.setByte(0x8740, 0xFF); // M9000-M9007
            scripted = std::make_unique<ScriptedPeer>(pty.master(),
                                                      [&](const QByteArray &r) { return aCpu.answer(r); });
        } else if (library == "VigorV") {
            // CS496-CS511 before M9000 and the 16 bytes after M9255 all ON; of M9000-M9255 only
            // the row's own point.
            vplc.setBytes(0x03D0, QByteArray("FF").repeated(16));
            vplc.setBytes(0x0400, QByteArray("FF").repeated(16));
            const int k = address - 9000;
            vplc.setBytes(0x03E0 + k / 8, QByteArray::number(1 << (k % 8), 16).rightJustified(2, '0'));
            scripted = std::make_unique<ScriptedPeer>(pty.master(),
                                                      [&](const QByteArray &r) { return vplc.answer(r); });
        } else {
            for (int k = 0; k < 8; ++k) {
                dvp.setCoil(0x04F8 + k, (0x5A >> k) & 1); // X370-X377
                dvp.setCoil(0x0500 + k, true);            // Y0-Y7
            }
            scripted = std::make_unique<ScriptedPeer>(pty.master(),
                                                      [&](const QByteArray &r) { return dvp.answer(r); });
        }

        serialChannel(QString::fromLocal8Bit(ttyname(pty.slave())), 20, library == "MelA");
        constexpr uint32_t kStationBytes = 0x10000;
        projectInfo(library, "NONE", cpu, kStationBytes);
        driverLibraryFolder = qEnvironmentVariable("PANELSIM_RUN_DIR");
        driverPortTestFlag = 1;
        plcAccess.loadDrivers();
        QCOMPARE(driverLibrariesLoadedFlag, uint8_t(1));

        const uint16_t flags = deviceFlags(kWidthByte, 0, 1, 0, 0, uint8_t(grouping));
        const MailboxCommand row{monitorTag(device.constData(), kKindBit, address, flags, 0), MailboxAppend,
                                 1};
        const int offset = monitorEntries(row).front().offset;
        deviceMonitorMailbox().post(row);
        setDeviceMonitorWord(1);

        PlcReadThread thread;
        thread.start();
        QTRY_VERIFY_WITH_TIMEOUT(thread.plcLink(), 5000);
        simulationMode = SimOnline;
        setRunState(RunRunning);
        auto image = [&] {
            return loadField<uint16_t>(images::view(ConnCom1).data, kStationBytes + std::size_t(offset));
        };
        QTRY_COMPARE_WITH_TIMEOUT(image(), uint16_t(shown), 5000);
        QCOMPARE(loadField<uint8_t>(segmentData(SegmentId::ErrMsg), 0), uint8_t(0));
        QVERIFY(thread.stop(5000));
    }

    void monitorListRebuiltFromTheRegistrations() {
        projectInfo("NONE", "NONE");
        const uint16_t flags = deviceFlags(kWidthWord, kFormatSigned, 2, 1);
        // No thread reads the mailbox: the second command replaces the first.
        deviceMonitorMailbox().post({monitorTag("D", kKindWord, 100, flags, 0), MailboxAppend, 2});
        deviceMonitorMailbox().post({monitorTag("D", kKindWord, 300, flags, 0), MailboxAppend, 1});
        deviceMonitorMailbox().post({DeviceTag{}, MailboxRemove, 1});
        PlcReadThread thread;
        thread.startLink();
        QList<int> listed;
        for (const DeviceTag &t : thread.monitorList())
            listed << t.address;
        QCOMPARE(listed, QList<int>({100, 300}));
        QCOMPARE(deviceMonitorMailbox().pending(), uint8_t(MailboxIdle));
        thread.serviceMonitorList();
        QCOMPARE(thread.monitorList().size(), std::size_t(2)); // the replaced command is not applied twice
        // A list made anew empties the thread's list at its next step, without a command.
        deviceMonitorMailbox().clear();
        thread.serviceMonitorList();
        QVERIFY(thread.monitorList().empty());
        // The on-line rule: a second command waits for the first to be taken.
        QVERIFY(deviceMonitorMailbox().postIfIdle({DeviceTag{}, MailboxClear, 0}));
        QVERIFY(!deviceMonitorMailbox().postIfIdle({DeviceTag{}, MailboxRemove, 0}));
        QCOMPARE(deviceMonitorMailbox().pending(), uint8_t(MailboxClear));
    }

    void monitorListCommands() {
        projectInfo("NONE", "NONE");
        plcAccess.setDriver(ConnCom1, &driver);
        PlcReadThread thread;
        thread.startLink();
        setRunState(RunRunning);
        const uint16_t flags = deviceFlags(kWidthWord, kFormatSigned, 2, 1);
        for (int a : {100, 200, 300}) {
            deviceMonitorMailbox().post({monitorTag("D", kKindWord, a, flags, 0), MailboxAppend, 1});
            thread.serviceMonitorList(); // monitor off: the list grows, nothing is read
        }
        QVERIFY(driver.reads.isEmpty());
        setDeviceMonitorWord(1);
        thread.serviceMonitorList();
        QCOMPARE(thread.monitorCursor(), std::size_t(1));
        // Removing the entry before the cursor keeps the cursor on D200.
        deviceMonitorMailbox().post({DeviceTag{}, MailboxRemove, 0});
        thread.serviceMonitorList();
        QCOMPARE(addresses(driver.reads), QList<int>({100, 200}));
        // An index outside the list is ignored; clear empties it.
        deviceMonitorMailbox().post({DeviceTag{}, MailboxRemove, 7});
        thread.serviceMonitorList();
        QCOMPARE(thread.monitorList().size(), std::size_t(2));
        deviceMonitorMailbox().post({DeviceTag{}, MailboxClear, 0});
        thread.serviceMonitorList();
        QVERIFY(thread.monitorList().empty());
        QCOMPARE(driver.reads.size(), 3);
    }

    void endToEndOverPty() {
        PtyPair pty;
        QVERIFY(pty.ok());
        FxPeer peer(pty.master());
        peer.setWord(0x10C8, 0x1234); // D100 of the plain FX map

        QVERIFY(cwd->write("system.ini", "7"));
        QVERIFY(cwd->write("systemInf/system7.ini",
                           "[di200]\r\nCOM2_BAUDRATE=115200\r\nCOM2_DATA_LENGTH=7\r\nCOM2_PARITY=Even\r\n"
                           "COM2_STOP_BIT=1\r\nCOM2_RECEIVE_TIME=5\r\nCOM2_RETRY_COUNT=2\r\n"));
        QVERIFY(cwd->write("comports.map", "COM6=" + QByteArray(ttyname(pty.slave())) + "\n"));
        pcPortNames = {QString(), QStringLiteral("COM6"), QString()};
        projectInfo("NONE", "MelFX");
        setPageIndex(1, 1);
        devdat::Entry d100 = entry(ConnCom2, 100);
        d100.station = 5;
        QVERIFY(devdat::write(projectFolder + "device.dat", {{1, {d100}, {}}}, {}));
        setStationScreenState(0, {1, 0, 1, 0, 0, 0, 0});

        driverLibraryFolder = qEnvironmentVariable("PANELSIM_RUN_DIR");
        driverPortTestFlag = 1;
        plcAccess.loadDrivers();
        QCOMPARE(driverPortTestFlag, uint8_t(1));
        QCOMPARE(driverLibrariesLoadedFlag, uint8_t(1));

        PlcReadThread thread;
        thread.start();
        QTRY_VERIFY_WITH_TIMEOUT(thread.plcLink(), 5000);
        QVERIFY(thread.plcLink()->port(ConnCom2)->isOpen());
        QCOMPARE(portOpenFlag.load(), uint8_t(1));
        simulationMode = SimOnline;
        setRunState(RunRunning);

        auto d100Image = [] { return loadField<uint16_t>(images::view(ConnCom2).data, 5 * 1024 + 200); };
        QTRY_COMPARE_WITH_TIMEOUT(d100Image(), uint16_t(0x1234), 5000);

        // A write from this (the GUI) thread goes out as one frame between two polls.
        DeviceTag tag{};
        tag.connection = ConnCom2;
        std::memcpy(tag.name, "D", 1);
        tag.address = 100;
        tag.station = 5;
        tag.kind = kKindWord;
        tag.offset = 200;
        tag.flags = deviceFlags(kWidthWord);
        plcAccess.writeDevice(tag, 0x0BEE);
        // On a loaded machine the 50 ms answer time can pass before the peer has taken the frame.
        QTRY_VERIFY_WITH_TIMEOUT(peer.frames().contains(FxPeer::frame("110C802EE0B")), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(peer.word(0x10C8), uint16_t(0x0BEE), 5000);
        QCOMPARE(d100Image(), uint16_t(0x0BEE));
        QTRY_VERIFY_WITH_TIMEOUT(peer.frames().count(FxPeer::frame("010C802")) >= 2, 5000);
        QCOMPARE(d100Image(), uint16_t(0x0BEE));

        // The PLC goes silent: two failures only count, the third marks station 5 in error.
        uint8_t *err = segmentData(SegmentId::ErrMsg);
        const std::size_t counter = 1 + 128 + 5;
        const std::size_t errorWord = imem::kStationErrorBase + imem::kStationErrorStride;
        peer.setBehaviour(FxPeer::Behaviour::Silent);
        QTRY_COMPARE_WITH_TIMEOUT(loadField<uint8_t>(err, 0), uint8_t(1), 5000);
        QCOMPARE(loadField<uint8_t>(err, counter), uint8_t(2));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(err) + 513),
                 QByteArray("com2 station 5 : Communication error"));
        // The link raises the flag before it stores the station's error word back.
        QTRY_COMPARE_WITH_TIMEOUT(loadField<uint32_t>(segmentData(SegmentId::InternalImage), errorWord),
                                  1u << 5, 5000);
        QCOMPARE(d100Image(), uint16_t(0x0BEE));

        // It answers again: the first good read clears the station and the flag.
        peer.setWord(0x10C8, 0x4321);
        peer.setBehaviour(FxPeer::Behaviour::Answer);
        QTRY_COMPARE_WITH_TIMEOUT(d100Image(), uint16_t(0x4321), 5000);
        // The read stores its words before it counts, and the error word goes back last.
        QTRY_COMPARE_WITH_TIMEOUT(loadField<uint32_t>(segmentData(SegmentId::InternalImage), errorWord), 0u,
                                  5000);
        QCOMPARE(loadField<uint8_t>(err, 0), uint8_t(0));
        QCOMPARE(loadField<uint8_t>(err, counter), uint8_t(0));

        // The shell stops the thread while it holds the driver semaphore.
        plcAccess.lock();
        QVERIFY(thread.stop(5000));
        plcAccess.unlock();
        QCOMPARE(driverSemaphore().available(), 1);
    }

    // A page of eight devices polled over a cable paced at 9600 baud while the PLC's answers come
    // late: no device of the image ever shows another device's value, the station turns to error
    // during the fault and leaves it once the PLC answers in time again.
    void lateAnswersThroughThePollingThread_data() {
        QTest::addColumn<int>("fault"); // 0 a stall, 1 one late answer, 2 every answer late
        QTest::addColumn<int>("lastsMs");
        // At the receive time of 200 ms.
        QTest::newRow("a 0.5 s stall") << 0 << 500;
        QTest::newRow("one answer 450 ms late") << 1 << 450;
        QTest::newRow("every answer 300 ms late for 1.5 s") << 2 << 1500;
    }
    void lateAnswersThroughThePollingThread() {
        QFETCH(int, fault);
        QFETCH(int, lastsMs);
        constexpr int kReceiveTimeMs = 200;
        constexpr int kDevices = 8;
        auto address = [](int i) { return 100 + 10 * i; };
        auto value = [](int i) { return uint16_t(0xC000 + 0x111 * i); };
        PacedCable cable(9600);
        QVERIFY(cable.ok());
        FxPeer peer(cable.peerFd());
        QList<devdat::Entry> entries;
        for (int i = 0; i < kDevices; ++i) {
            peer.setWord(uint16_t(0x1000 + 2 * address(i)), value(i)); // D of the plain FX map
            entries.append(entry(ConnCom1, address(i)));
        }

        // Retry count 0: the first failed read puts the station in error.
        serialChannel(cable.panelPath(), 20);
        projectInfo("MelFX", "NONE");
        setPageIndex(1, 1);
        QVERIFY(devdat::write(projectFolder + "device.dat", {{1, entries, {}}}, {}));
        setStationScreenState(0, {1, 0, 1, 0, 0, 0, 0});
        driverLibraryFolder = qEnvironmentVariable("PANELSIM_RUN_DIR");
        driverPortTestFlag = 1;
        plcAccess.loadDrivers();
        QCOMPARE(driverLibrariesLoadedFlag, uint8_t(1));

        PlcReadThread thread;
        thread.start();
        QTRY_VERIFY_WITH_TIMEOUT(thread.plcLink(), 5000);
        simulationMode = SimOnline;
        setRunState(RunRunning);
        // Which device of the image, if any, does not hold its own value.
        auto wrongDevice = [&]() -> int {
            const ImageView image = images::view(ConnCom1);
            for (int i = 0; i < kDevices; ++i)
                if (loadField<uint16_t>(image.data, std::size_t(2 * address(i))) != value(i)) return i;
            return -1;
        };
        QTRY_COMPARE_WITH_TIMEOUT(wrongDevice(), -1, 5000);
        const uint8_t *err = segmentData(SegmentId::ErrMsg);
        const uint8_t *internal = segmentData(SegmentId::InternalImage);
        auto stationBit = [&] { return loadField<uint32_t>(internal, imem::kStationErrorBase) & 1u; };
        QCOMPARE(loadField<uint8_t>(err, 0), uint8_t(0));

        switch (fault) {
        case 0:
            cable.delayNext(PacedCable::Direction::ToPeer, lastsMs);
            break;
        case 1:
            cable.delayNext(PacedCable::Direction::ToPanel, lastsMs);
            break;
        default:
            cable.setLatency(PacedCable::Direction::ToPanel, 3 * kReceiveTimeMs / 2);
            break;
        }
        // While the fault lasts and the line finds its step again, every device keeps its own
        // value; the station error goes up.
        bool wentUp = false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < lastsMs + 6 * kReceiveTimeMs) {
            if (fault == 2 && clock.elapsed() >= lastsMs) cable.setLatency(PacedCable::Direction::ToPanel, 0);
            const int wrong = wrongDevice();
            QVERIFY2(wrong < 0,
                     qPrintable(QStringLiteral("D%1 at %2 ms").arg(address(wrong)).arg(clock.elapsed())));
            if (loadField<uint8_t>(err, 0) == 1 && stationBit()) wentUp = true;
            QThread::msleep(1);
        }
        QVERIFY(wentUp);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(err) + 513),
                 QByteArray("com1 station 0 : Communication error"));
        // It clears with the first good read (the flag first, the station's error word after it).
        QTRY_VERIFY_WITH_TIMEOUT(loadField<uint8_t>(err, 0) == 0 && stationBit() == 0, 5000);
        QCOMPARE(wrongDevice(), -1);
        QVERIFY(thread.stop(5000));
    }

    void stopWhileIdleAndBeforeStart() {
        projectInfo("NONE", "NONE");
        PlcReadThread never;
        QVERIFY(never.stop(1000));
        PlcReadThread thread;
        thread.start();
        QTRY_VERIFY_WITH_TIMEOUT(thread.plcLink(), 5000);
        QVERIFY(thread.stop(5000));
        QVERIFY(thread.isFinished());
    }
};

QTEST_GUILESS_MAIN(PollingTest)
#include "test_polling.moc"
