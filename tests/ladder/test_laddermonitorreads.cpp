// The ladder view's monitor reads against a PLC on the cable: the batch request of the large
// families and the per-cell reads of the small ones, digit groups, 32-bit pairs, bits of words,
// index registers answered with NAK, the bounds of a batch request, and the monitor thread's
// reads from "Mon" to a failed link.
#include "core/params.h"
#include "ladder/instructiontables.h"
#include "ladder/ladderlink.h"
#include "ladder/laddermonitor.h"
#include "ladder/monitorthread.h"
#include "laddermonitorrig.h"
#include "screen/hmi_messagebox.h"
#include "support/testenv.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QtTest>

namespace {
using Family = FxProgramPeer::Family;

// Same polling as the other test file's helper, with an 8 s default.
bool waitFor(const std::function<bool()> &condition, int ms = 8000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return condition();
}

QByteArray bitItem(int address) {
    // A bit item is "0" followed by the low byte and then the high byte in hex, so 0x4001 gives
    // "00140", five characters per item.
    return "0" + ladder::hex(unsigned(address & 0xFF), 2) + ladder::hex(unsigned(address >> 8), 2);
}

// An applied instruction's box at column 11 of `row` with operands in columns 12 and 13.
void moveBox(Rig &rig, int row, const QString &mnemonic, const QString &first, const QString &second,
             int fnc = 12) {
    // Row r is made to start at step r with the given FNC on its line, and rowCount grows so the
    // row is scanned.
    rig.put(row, 11, BoxStart, mnemonic, {}, row);
    rig.put(row, 12, -1, {}, first, row);
    rig.put(row, 13, -1, {}, second, row);
    rig.view->lineFnc[std::size_t(row)] = fnc;
    rig.view->rowStep[std::size_t(row)] = row;
    rig.view->rowCount = std::max(rig.view->rowCount, row + 1);
}

int value(const Rig &rig, int shownRow, int column) {
    return rig.view->cellValue[std::size_t(shownRow)][std::size_t(column)];
}
bool showsNumber(const Rig &rig, int shownRow, int column) {
    return rig.view->cellShowsNumber[std::size_t(shownRow)][std::size_t(column)] != 0;
}

// Builds the requests of the family and makes one read, as the monitor thread would.
void readOnce(Rig &rig) {
    LadderMonitor &v = *rig.view;
    // Picks the builder by family: a batch where batchMonitor holds, per-device requests for FX1N
    // and FX2N, and the short form for the rest. One read then fills the cell values.
    if (ladder::batchMonitor(plcFamily))
        v.buildBatchMonitorRequest();
    else if (plcFamily == ladder::FX1N || plcFamily == ladder::FX2N)
        v.buildDeviceRequests();
    else
        v.buildDeviceRequestsShort();
    v.monitorReadOnce();
}
} // namespace

class LadderMonitorReadsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        ladder::tableFolder() =
            qEnvironmentVariable("PANELSIM_SOURCE_DIR") + QStringLiteral("/assets/sys_language/");
        ensureMonitorThread();
        globalMessageBox = new HMI_MessageBox(nullptr);
    }
    void cleanupTestCase() { delete globalMessageBox.data(); }
    // Sound is off: these tests count no beeps.
    void init() { systemValues.touchSound = 0; }

    void emptyRangeSendsNoItems() {
        Rig rig;
        rig.put(0, 1, NoContact, "LD", "X0", 0);
        rig.view->rowStep[0] = 0;
        rig.view->rowCount = 20;
        QVERIFY(rig.view->buildMonitorTable());
        // Only row 0 holds a device, so from row 5 on the request has no items. An 8-character
        // frame still goes out once, every shown value stays 0 and the link is kept.
        rig.view->topRow = 5;
        readOnce(rig);
        QCOMPARE(rig.view->ladderBatchFrame, ladder::frame("F500"));
        QCOMPARE(rig.view->ladderBatchLength, 8);
        QCOMPARE(rig.peer->frames(), QList<QByteArray>{ladder::frame("F500")});
        for (int r = 0; r < rig.view->screenRows; ++r)
            for (int c = 0; c < rig.view->screenColumns; ++c)
                QCOMPARE(value(rig, r, c), 0);
        QCOMPARE(int(plcFamily), int(ladder::FX3U));
    }

    void digitGroupsAndWords_data() {
        QTest::addColumn<int>("family");
        QTest::addColumn<QList<QByteArray>>("frames");
        QByteArray items;
        // Sixteen bit items for the group, followed in the same frame by the word item for D0.
        for (int j = 0; j < 16; ++j)
            items += bitItem(0x4000 + j);
        const QList<QByteArray> batch{ladder::frame("F511" + items + "104000")};
        QTest::newRow("FX3U") << int(Family::FX3U) << batch;
        QTest::newRow("FX3G") << int(Family::FX3G) << batch;
        // FX2N reads two word rows, first the M group's word and then D0, and FX1S sends two short
        // frames in the same order.
        QTest::newRow("FX2N") << int(Family::FX2N)
                              << QList<QByteArray>{ladder::rowReadFrame(ladder::FX2N, {0x0000, 2}),
                                                   ladder::rowReadFrame(ladder::FX2N, {0x4000, 2})};
        QTest::newRow("FX1S") << int(Family::FX1S)
                              << QList<QByteArray>{ladder::frame("0010002"), ladder::frame("0100002")};
    }
    void digitGroupsAndWords() {
        QFETCH(int, family);
        QFETCH(QList<QByteArray>, frames);
        Rig rig({800, 600}, Family(family));
        moveBox(rig, 2, "MOV", "K4M0", "D0");
        rig.view->topRow = 2;
        QVERIFY(rig.view->buildMonitorTable());
        QCOMPARE(int(rig.view->monitorTable[0].kind), 4);
        QCOMPARE(int(rig.view->monitorTable[1].kind), 11);
        // M0 to M15 hold 0x1234, D0 holds -3.
        const bool small = ladder::shortForm(family);
        for (int j = 0; j < 16; ++j)
            rig.peer->setBit(std::uint16_t(0x4000 + j), (0x1234 >> j) & 1);
        rig.peer->setWord(small ? 0x0100 : 0x0000, 0x1234);
        rig.peer->setWord(small ? 0x1000 : 0x4000, 0xFFFD);
        readOnce(rig);
        QCOMPARE(rig.peer->frames(), frames);
        // The box sits on row 2 and topRow is 2, so it shows as row 0. K4M0 reads 0x1234, and D0's
        // 0xFFFD reads -3 as a signed word.
        QCOMPARE(value(rig, 0, 12), 0x1234);
        QVERIFY(showsNumber(rig, 0, 12));
        QCOMPARE(value(rig, 0, 13), -3);
        QVERIFY(showsNumber(rig, 0, 13));
        QCOMPARE(int(plcFamily), family);
    }

    void doubleWordPairs_data() {
        QTest::addColumn<int>("family");
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::newRow("FX3U") << int(Family::FX3U)
                              << QList<QByteArray>{ladder::frame("F504104004104006104000104002")};
        QTest::newRow("FX2N") << int(Family::FX2N)
                              << QList<QByteArray>{ladder::frame("E00400404"), ladder::frame("E00400004")};
    }
    void doubleWordPairs() {
        QFETCH(int, family);
        QFETCH(QList<QByteArray>, frames);
        Rig rig({800, 600}, Family(family));
        moveBox(rig, 0, "DMOV", "D2", "D0");
        rig.view->cellDoubleWord[0][12] = 1;
        rig.view->cellDoubleWord[0][13] = 1;
        QVERIFY(rig.view->buildMonitorTable());
        rig.peer->setWord(0x4000, 0xFFFE);
        rig.peer->setWord(0x4002, 0xFFFF);
        rig.peer->setWord(0x4004, 0x0005);
        rig.peer->setWord(0x4006, 0x0001);
        // Each 32-bit value is low word then high word: D0 = 0xFFFFFFFE gives -2 and D2 =
        // 0x00010005 gives 0x10005.
        readOnce(rig);
        QCOMPARE(rig.peer->frames(), frames);
        QCOMPARE(value(rig, 0, 13), -2);
        QCOMPARE(value(rig, 0, 12), 0x10005);
    }

    void bitsOfAWord() {
        Rig rig;
        rig.put(0, 1, NoContact, "LD", "D0.5", 0);
        rig.put(1, 1, NoContact, "LD", "D0.F", 1);
        rig.view->rowStep[0] = 0;
        rig.view->rowStep[1] = 1;
        rig.view->rowCount = 2;
        QVERIFY(rig.view->buildMonitorTable());
        const struct {
            std::uint16_t word;
            int bit5, bit15;
        } cases[] = {{0x0020, 1, 0}, {0x8000, 0, 1}, {0x0000, 0, 0}};
        // One word read serves both cells: 0x0020 sets only bit 5, 0x8000 only bit 15 and 0
        // neither. Bit cells show a state, not a number.
        for (const auto &c : cases) {
            rig.peer->setWord(0x4000, c.word);
            readOnce(rig);
            QCOMPARE(value(rig, 0, 1), c.bit5);
            QCOMPARE(value(rig, 1, 1), c.bit15);
            QVERIFY(!showsNumber(rig, 0, 1));
        }
        // The last batch asks for the same word twice, one item per cell.
        QCOMPARE(rig.peer->frames().last(), ladder::frame("F502104000104000"));
    }

    void bitDevicePerCell() {
        Rig rig({320, 240}, Family::FX0N);
        rig.put(0, 1, NoContact, "LD", "X17", 0);
        rig.put(0, 5, Coil, "OUT", "M8002", 1);
        rig.view->rowStep[0] = 0;
        rig.view->rowCount = 1;
        QVERIFY(rig.view->buildMonitorTable());
        // X17 is bit 7 of the byte at 0x0081, as deviceBitIndex[0] shows, so 0x80 turns it on;
        // 0x04 does the same for M8002. Each bit cell gets its own one-byte read.
        rig.peer->setByte(0x0081, 0x80);
        rig.peer->setByte(0x01E0, 0x04);
        readOnce(rig);
        QCOMPARE(rig.peer->frames(), (QList<QByteArray>{ladder::rowReadFrame(ladder::FX0N, {0x0081, 1}),
                                                        ladder::rowReadFrame(ladder::FX0N, {0x01E0, 1})}));
        QCOMPARE(int(rig.view->deviceBitIndex[0]), 7);
        QCOMPARE(value(rig, 0, 1), 1);
        QCOMPARE(value(rig, 0, 5), 1);
        QVERIFY(!showsNumber(rig, 0, 1));
    }

    void indexRegisters_data() {
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("tries");
        QTest::addColumn<QByteArray>("indexFrame");
        QTest::addColumn<int>("indexAddress");
        QTest::addColumn<QByteArray>("resolved");
        QTest::newRow("FX3U") << int(Family::FX3U) << 3
                              << ladder::frame("F501108"
                                               "16C")
                              << 0x816C << QByteArray("10401E");
        QTest::newRow("FX2N") << int(Family::FX2N) << 6 << ladder::frame("E000F6C02") << 0x0F6C
                              << QByteArray("0401E");
    }
    void indexRegisters() {
        QFETCH(int, family);
        QFETCH(int, tries);
        QFETCH(QByteArray, indexFrame);
        QFETCH(int, indexAddress);
        QFETCH(QByteArray, resolved);
        Rig rig({800, 600}, Family(family));
        moveBox(rig, 0, "MOV", "K1", "D10Z1");
        rig.peer->setWord(std::uint16_t(indexAddress), 5);
        // Answered with NAK one time fewer than the tries: D10Z1 is D15.
        rig.peer->failNext(tries - 1, FxProgramPeer::Fault::Nak);
        // D10Z1 is resolved while the table is built, by reading Z1 and retrying on NAK up to the
        // family's count: 3 tries for FX3U, 6 for FX2N.
        QVERIFY(rig.view->buildMonitorTable());
        QCOMPARE(rig.peer->frames(), QList<QByteArray>(tries, indexFrame));
        QCOMPARE(rig.view->monitorTable[0].address, resolved);
        // Answered with NAK every time: the link has failed.
        rig.peer->clearFrames();
        rig.peer->failNext(tries, FxProgramPeer::Fault::Nak);
        // When every try fails, building the table fails and plcFamily drops to NoPlc.
        QVERIFY(!rig.view->buildMonitorTable());
        QCOMPARE(int(plcFamily), int(ladder::NoPlc));
        QCOMPARE(rig.peer->frames(), QList<QByteArray>(tries, indexFrame));
    }

    void batchStaysWithinItsBounds_data() {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("800") << QSize(800, 600);
        QTest::newRow("320") << QSize(320, 240);
    }
    void batchStaysWithinItsBounds() {
        QFETCH(QSize, screen);
        Rig rig(screen);
        LadderMonitor &v = *rig.view;
        // Every shown cell a K8 group, then a row of bit devices.
        for (int r = 0; r < v.screenRows; ++r) {
            // A K8 group spans 32 bits, and 32*(r*16+c) keeps the groups apart. The last shown row
            // holds single M bits instead.
            for (int c = 1; c < v.screenColumns; ++c)
                rig.put(r, c, -1, {},
                        r == v.screenRows - 1 ? QStringLiteral("M%1").arg(900 + c)
                                              : QStringLiteral("K8M%1").arg(32 * (r * 16 + c)));
            v.rowStep[std::size_t(r)] = r;
        }
        v.rowCount = v.screenRows;
        QVERIFY(v.buildMonitorTable());
        v.buildBatchMonitorRequest();
        const QByteArray frame = v.ladderBatchFrame;
        QVERIFY(frame.size() <= v.batchFrameSize);
        // Characters 3 and 4 hold the item count in hex. With 8 characters besides the
        // five-character items, count = (size-8)/5, which must stay between 1 and 255 while the
        // frame stays within batchFrameSize.
        const int count = frame.mid(3, 2).toInt(nullptr, 16);
        QCOMPARE(count, (frame.size() - 8) / 5);
        QVERIFY(count <= 255);
        QVERIFY(count > 0);
        // The PLC takes it: the count matches the items.
        v.readLadderBatch();
        QCOMPARE(int(plcFamily), int(ladder::FX3U));
        QCOMPARE(rig.peer->frames(), QList<QByteArray>{frame});
    }

    void monitorThroughTheThread_data() {
        QTest::addColumn<int>("family");
        QTest::newRow("FX3U") << int(Family::FX3U);
        QTest::newRow("FX2N") << int(Family::FX2N);
    }
    void monitorThroughTheThread() {
        QFETCH(int, family);
        Rig rig({800, 600}, Family(family));
        rig.simpleRungs(20, 0);
        // The stack is shown so that the page repaints while the thread reads.
        rig.stack.show();
        LadderMonitor &v = *rig.view;
        v.topRow = 1;
        // X1 on, Y1 on, X2 off.
        rig.peer->setBit(0x6501, true);
        rig.peer->setBit(0x5E01, true);
        // Each state is set both as a bit and as a byte, so either read form finds it.
        rig.peer->setByte(0x0240, 0x02);
        rig.peer->setByte(0x0180, 0x02);
        v.monButton->click();
        QVERIFY(v.monitoring);
        QVERIFY(globalMessageBox->isVisible());
        // Monitoring waits behind the box for the first read, and the box goes once that read is
        // in.
        QVERIFY(waitFor([&] { return !globalMessageBox->isVisible(); }));
        QVERIFY(!v.busy);
        // Each batch read clears the shown values before its reply is in, and the thread reads
        // on once the box has gone: the values a read stored are looked at together.
        QVERIFY(waitFor([&] {
            return value(rig, 0, 1) == 1 && value(rig, 0, v.screenColumns - 1) == 1 && value(rig, 1, 1) == 0;
        }));
        // Reads go on while the page repaints.
        const std::uint64_t before = monitorThread->readCount();
        QVERIFY(waitFor([&] { return monitorThread->readCount() > before + 1; }));
        // A PLC that stops answering: six tries, then the link has failed and monitoring ends.
        rig.peer->failNext(1000, FxProgramPeer::Fault::BadSum);
        QVERIFY(waitFor([&] { return !v.monitoring && !monitorThread->isRunning(); }));
        QCOMPARE(int(plcFamily), int(ladder::NoPlc));
        // monitorTimer may stop later than the thread, so the test waits for it before the final
        // stopMonitor on the stopped view.
        QVERIFY(waitFor([&] { return !v.monitorTimer->isActive(); }));
        v.stopMonitor();
    }
};

QTEST_MAIN(LadderMonitorReadsTest)
#include "test_laddermonitorreads.moc"
