// The program list's monitor on a PLC at the far end of a cable: which lines are monitored,
// the batch and per-row requests of the families, the ":ON" marks of the 11-row window, the
// end on a failing link, and the monitor thread's start, stop, prompt join and project reset,
// for the list and for a ladder-view client.
#include "core/globals.h"
#include "core/params.h"
#include "ladder/instructiontables.h"
#include "ladder/ladderlink.h"
#include "ladder/monitorthread.h"
#include "ladder/programlist.h"
#include "support/fxprogrampeer.h"
#include "support/pacedcable.h"
#include "support/testenv.h"
#include "sysmenu/menulinks.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QtTest>
#include <memory>

namespace {
enum Key { Op = 6, Down = 28, Go = 29 };

QString commError() {
    return QStringLiteral("PLC communication error,Please close!");
}

QString basic(int step, const QString &mnemonic, const QString &device) {
    return QString::number(step).leftJustified(6) + mnemonic.leftJustified(6) + device.rightJustified(4);
}

QString operand(const QString &text) {
    return QStringLiteral("      ") + text;
}

// A linked program list whose block is replaced by the lines a case needs.
struct Rig {
    explicit Rig(FxProgramPeer::Family family = FxProgramPeer::FX3U, QSize screen = {320, 240}) {
        for (int i = 0; i < 24; ++i)
            stack.addWidget(new QWidget);
        menuLinks().systemStack = [this] { return &stack; };
        menuLinks().screenSize = [screen] { return screen; };
        peer = std::make_unique<FxProgramPeer>(cable.peerFd(), family);
        peer->setSteps(0, std::vector<std::uint16_t>(FxProgramPeer::kSteps, 0x2400));
        pcPortNames[0] = cable.panelPath();
        list = std::make_unique<ProgramList>();
        list->openPort(1);
        QTest::qWait(5);
        QCoreApplication::processEvents();
        peer->clearFrames();
    }
    ~Rig() {
        if (list->monitorOn) list->stopListMonitor();
        menuLinks() = {};
    }
    void setLines(const QStringList &lines) {
        list->lineTexts = lines;
        list->lineCount = int(lines.size());
        list->lineSteps.clear();
        list->lineStepCounts.clear();
        for (int i = 0; i <= lines.size(); ++i)
            list->lineSteps << i;
        for (int i = 0; i < lines.size(); ++i)
            list->lineStepCounts << 1;
        list->topLine = 0;
        for (int r = 0; r < list->visibleRows; ++r)
            list->lineList->item(r)->setText(r < lines.size() ? lines[r] : QString());
    }
    // The list's own way in: OP, "List Monitor", GO.
    void startMonitor() {
        for (int key : {int(Op), int(Down), int(Go)})
            list->show_IL(key);
    }
    QString row(int r) const { return list->rowText(r); }
    bool marked(int r) const { return row(r) == ProgramList::markedText(list->lineTexts.value(r)); }
    // The first monitor request the PLC received after the start.
    QByteArray firstRequest() const {
        peer->waitForFrames(1, 2000);
        const QList<QByteArray> frames = peer->frames();
        return frames.isEmpty() ? QByteArray() : frames.first();
    }
    QStackedWidget stack;
    PacedCable cable;
    std::unique_ptr<FxProgramPeer> peer;
    std::unique_ptr<ProgramList> list;
};

// A stand-in for the ladder view, served when page 23 is current at the thread's start.
struct FakeLadderClient : MonitorClient {
    std::atomic<bool> run{false};
    std::atomic<bool> request{false};
    std::atomic<int> reads{0};
    std::atomic<bool> offThread{false};
    // Each read waits until it is told to give up (a read that takes long).
    std::atomic<bool> slowReads{false};
    bool resetSeen = false;
    // Whatever the test's outcome, the thread is done with this object before it goes.
    ~FakeLadderClient() {
        run = false;
        if (monitorThread && monitorThread->client() == static_cast<MonitorClient *>(this))
            joinMonitorThread();
        if (ladderMonitorClient() == static_cast<MonitorClient *>(this)) setLadderMonitorClient(nullptr);
    }

    bool monitorRunFlag() const override { return run; }
    bool monitorRequestFlag() const override { return request; }
    void monitorReadOnce() override {
        if (QThread::currentThread() != monitorThread) offThread = true;
        QElapsedTimer clock;
        clock.start();
        while (slowReads && !monitorReadCancelled() && clock.elapsed() < 5000)
            QThread::msleep(2);
        ++reads;
    }
    void clearMonitorRequest() override { request = false; }
    void stopMonitoringForReset() override {
        resetSeen = true;
        run = false;
        joinMonitorThread();
    }
};
} // namespace

class ListMonitorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        ladder::tableFolder() =
            qEnvironmentVariable("PANELSIM_SOURCE_DIR") + QStringLiteral("/assets/sys_language/");
        ensureMonitorThread();
    }
    void init() {
        systemValues.touchSound = 0;
        panelModelName = QStringLiteral("ZV-408-CT-00");
        readStartStep = 0;
    }

    // Lines with step, mnemonic and device take an entry; applied heads (FNC number third)
    // and their operand lines do not; OUT T and OUT C read the value.
    void entriesFromLines() {
        Rig rig;
        rig.setLines({basic(10, "MOV", "12"), operand("K10"), operand("D0"), basic(15, "LD", "X17"),
                      basic(16, "OUT", "T0"), operand("K10"), basic(19, "OUT", "C210"),
                      basic(24, "OUT", "Y0")});
        QVERIFY(rig.list->collectMonitorEntries());
        const auto &e = rig.list->monitorEntries;
        QCOMPARE(e[0].device, QStringLiteral("X17"));
        QCOMPARE(e[0].line, 3);
        QCOMPARE(int(e[0].kind), int(MonitorEntry::Bit));
        QCOMPARE(e[0].code, QByteArray("00F65")); // bit item 0x650F, low byte first
        QCOMPARE(e[1].line, 4);
        QCOMPARE(int(e[1].kind), int(MonitorEntry::Value));
        QCOMPARE(e[1].code, QByteArray("101000"));
        QCOMPARE(int(e[2].kind), int(MonitorEntry::Value32));
        QCOMPARE(e[2].code, QByteArray("100C14"));
        QCOMPARE(int(e[3].kind), int(MonitorEntry::Bit));
        QVERIFY(e[4].device.isEmpty());
        QCOMPARE(e[4].line, -1);

        // Nothing but an applied instruction: no entry, no monitoring.
        rig.setLines({basic(10, "MOV", "12"), operand("K10"), operand("D0")});
        QVERIFY(!rig.list->collectMonitorEntries());
        QVERIFY(rig.list->monitorEntries[0].device.isEmpty());
    }

    // The marks on the PLC's states, per family: the request sent, then on and off.
    void marksFollowThePlc_data() {
        QTest::addColumn<int>("family");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("onValue");
        QTest::addColumn<int>("offValue");

        const QStringList outT = {basic(12, "OUT", "T0"), operand("K10")};
        QTest::newRow("FX3U OUT T0: timer value")
            << int(FxProgramPeer::FX3U) << outT << 0 << ladder::batchFrame(1, "101000") << 0x1000 << 3 << 0;
        QTest::newRow("FX2N OUT T0: timer value")
            << int(FxProgramPeer::FX2N) << outT << 0 << ladder::frame("E00100002") << 0x1000 << 0x100 << 0;
        QTest::newRow("FX0N LD X17: bit 7 of 0x0081")
            << int(FxProgramPeer::FX0N) << QStringList{basic(5, "LD", "X17")} << 0 << ladder::frame("0008101")
            << 0x0081 << 0x80 << 0x7F;
        QTest::newRow("FX1N LD M8002: bit 2 of 0x01C0")
            << int(FxProgramPeer::FX1N) << QStringList{basic(0, "LD", "M8002")} << 0
            << ladder::frame("E0001C001") << 0x01C0 << 0x04 << 0xFB;
        QTest::newRow("FX3U LD D100.5: bit 5 of D100")
            << int(FxProgramPeer::FX3U) << QStringList{basic(0, "LD", "D100.5")} << 0
            << ladder::batchFrame(1, "1040C8") << 0x40C8 << 0x0020 << 0xFFDF;
        QTest::newRow("FX3U LD D100.F: bit 15 of D100")
            << int(FxProgramPeer::FX3U) << QStringList{basic(0, "LD", "D100.F")} << 0
            << ladder::batchFrame(1, "1040C8") << 0x40C8 << 0x8000 << 0x7FFF;
        QTest::newRow("FX3U OUT C210: two words, the high one set")
            << int(FxProgramPeer::FX3U) << QStringList{basic(3, "LD", "X0"), basic(4, "OUT", "C210")} << 1
            << ladder::batchFrame(3, "00065100C14100C16") << 0x0C16 << 1 << 0;
        QTest::newRow("FX2N OUT C210: four bytes")
            << int(FxProgramPeer::FX2N) << QStringList{basic(4, "OUT", "C210")} << 0
            << ladder::frame("E000C2804") << 0x0C2A << 1 << 0;
    }
    void marksFollowThePlc() {
        QFETCH(int, family);
        QFETCH(QStringList, lines);
        QFETCH(int, row);
        QFETCH(QByteArray, request);
        QFETCH(int, address);
        QFETCH(int, onValue);
        QFETCH(int, offValue);
        Rig rig{FxProgramPeer::Family(family)};
        QCOMPARE(int(plcFamily), family);
        rig.setLines(lines);
        rig.peer->setWord(std::uint16_t(address), std::uint16_t(onValue));
        rig.startMonitor();
        QVERIFY(rig.list->monitorOn);
        QCOMPARE(rig.firstRequest(), request);
        QTRY_VERIFY(rig.marked(row));
        QCOMPARE(rig.row(row), rig.list->lineTexts[row].leftJustified(21) + QStringLiteral(" :ON"));
        rig.peer->setWord(std::uint16_t(address), std::uint16_t(offValue));
        QTRY_COMPARE(rig.row(row), rig.list->lineTexts[row]);
        rig.list->stopListMonitor();
        QVERIFY(!monitorThread->isRunning());
    }

    // An index register's value moves the device by that many devices (X and Y in their octal
    // count); a register that cannot be read ends the start with the error.
    void indexedDevice_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("registerAddress");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("bit");
        QTest::addColumn<QByteArray>("item");
        QTest::newRow("M0Z1, Z1 = 5: M5") << "M0Z1" << 0x816C << 5 << 0x4005 << QByteArray("00540");
        QTest::newRow("X0V0, V0 = 10: X12") << "X0V0" << 0x803A << 10 << 0x650A << QByteArray("00A65");
        QTest::newRow("M10Z0, Z0 = -4: M6") << "M10Z0" << 0x8038 << 0xFFFC << 0x4006 << QByteArray("00640");
    }
    void indexedDevice() {
        QFETCH(QString, device);
        QFETCH(int, registerAddress);
        QFETCH(int, value);
        QFETCH(int, bit);
        QFETCH(QByteArray, item);
        Rig rig;
        rig.peer->setWord(std::uint16_t(registerAddress), std::uint16_t(value));
        rig.peer->setBit(std::uint16_t(bit), true);
        rig.setLines({basic(0, "LD", device)});
        rig.startMonitor();
        QTRY_VERIFY(rig.marked(0));
        const QList<QByteArray> frames = rig.peer->frames();
        QCOMPARE(frames.value(0), ladder::frame("F50110" + ladder::hex(unsigned(registerAddress), 4)));
        QCOMPARE(frames.value(1), ladder::batchFrame(1, item));
    }
    void unreadableIndexRegister() {
        Rig rig;
        rig.setLines({basic(0, "LD", "M0Z1"), basic(1, "LD", "M0Z2")});
        rig.peer->failNext(6, FxProgramPeer::Fault::Nak);
        rig.startMonitor();
        QCOMPARE(int(plcFamily), int(ladder::NoPlc));
        QCOMPARE(rig.list->statusLine(), commError());
        QCOMPARE(rig.peer->frames().size(), 6); // the second register is not asked for
        QVERIFY(!monitorThread->isRunning());
    }

    // Eleven 32-bit counters: 22 word items in one request, the 92-byte reply read whole.
    void elevenCounters() {
        Rig rig;
        QStringList lines;
        for (int i = 0; i < 11; ++i)
            lines << basic(5 * i, "OUT", QStringLiteral("C%1").arg(200 + i));
        // C200's low word and C210's high word, which no other counter's items reach.
        rig.peer->setWord(0x0C00, 1);
        rig.peer->setWord(0x0C16, 1);
        rig.setLines(lines);
        rig.startMonitor();
        const QByteArray request = rig.firstRequest();
        QCOMPARE(request.mid(1, 4), QByteArray("F516"));
        QCOMPARE(request.size(), 1 + 4 + 22 * 6 + 3);
        QCOMPARE(request.mid(5 + 20 * 6, 12), QByteArray("100C14100C16"));
        QTRY_VERIFY(rig.marked(0) && rig.marked(10));
        for (int r = 1; r < 10; ++r)
            QVERIFY(!rig.marked(r));
    }

    // With 30 rows shown only the first 11 are monitored; a view whose first device line lies
    // past them is not monitored at all.
    void elevenRowWindow() {
        Rig rig(FxProgramPeer::FX3U, {800, 480});
        QCOMPARE(rig.list->visibleRows, 30);
        QStringList lines;
        for (int i = 0; i < 30; ++i)
            lines << basic(i, "LD", "X0");
        rig.setLines(lines);
        rig.peer->setBit(0x6500, true);
        rig.startMonitor();
        QCOMPARE(rig.firstRequest().mid(1, 4), QByteArray("F50B"));
        QTRY_VERIFY(rig.marked(10));
        QTest::qWait(50);
        for (int r = 0; r < 30; ++r)
            QCOMPARE(rig.marked(r), r < 11);
        rig.list->stopListMonitor();

        QStringList late;
        late << basic(0, "MOV", "12");
        for (int i = 0; i < 11; ++i)
            late << operand(QStringLiteral("K%1").arg(i));
        late << basic(3, "LD", "X0");
        rig.setLines(late);
        rig.peer->clearFrames();
        rig.startMonitor();
        QVERIFY(!rig.list->monitorOn);
        QVERIFY(!monitorThread->isRunning());
        QTest::qWait(30);
        QVERIFY(rig.peer->frames().isEmpty());
    }

    // Browsing while monitoring: the window moves with the top line and the rows that the
    // browse rewrote get their marks again, also where the state did not change.
    void marksFollowTheWindow() {
        Rig rig;
        QStringList lines;
        for (int i = 0; i < 15; ++i) {
            lines << basic(i, "LD", QStringLiteral("X%1").arg(i, 0, 8));
            rig.peer->setBit(std::uint16_t(0x6500 + i), i != 11);
        }
        rig.setLines(lines);
        rig.startMonitor();
        QTRY_VERIFY(rig.marked(0) && rig.marked(10));
        QVERIFY(!rig.marked(11));
        // The cursor is on row 1 after the monitor menu: ten steps to the last row, one more
        // moves the window.
        QCOMPARE(rig.list->lineList->currentRow(), 1);
        for (int i = 0; i < 11; ++i)
            rig.list->show_IL(Down);
        QCOMPARE(rig.list->topLine, 1);
        QVERIFY(rig.list->monitorOn);
        QTRY_VERIFY(rig.row(0) == ProgramList::markedText(lines[1]) &&
                    rig.row(9) == ProgramList::markedText(lines[10]));
        QTRY_COMPARE(rig.row(10), lines[11]); // X13 is off
        QCOMPARE(rig.row(11), lines[12]);     // past the window
        const QByteArray last = rig.peer->frames().last();
        QCOMPARE(last.mid(5, 5), QByteArray("00165")); // X1 first
    }

    // Six failed tries end the thread; the next update restores the texts and shows the error.
    void failingLinkEndsTheMonitor_data() {
        QTest::addColumn<int>("family");
        QTest::newRow("batch") << int(FxProgramPeer::FX3U);
        QTest::newRow("per row") << int(FxProgramPeer::FX2N);
    }
    void failingLinkEndsTheMonitor() {
        QFETCH(int, family);
        Rig rig{FxProgramPeer::Family(family)};
        rig.setLines({basic(0, "LD", "X0"), basic(1, "LD", "X1")});
        rig.peer->setByte(0x0240, 0x03);
        rig.peer->setBit(0x6500, true);
        rig.peer->setBit(0x6501, true);
        rig.startMonitor();
        QTRY_VERIFY(rig.marked(0) && rig.marked(1));
        rig.peer->failNext(1000, FxProgramPeer::Fault::Nak);
        QTRY_VERIFY(!rig.list->monitorOn);
        QVERIFY(!monitorThread->isRunning());
        QCOMPARE(int(plcFamily), int(ladder::NoPlc));
        QCOMPARE(rig.list->statusLine(), commError());
        QCOMPARE(rig.row(0), rig.list->lineTexts[0]);
        QCOMPARE(rig.row(1), rig.list->lineTexts[1]);
        QCOMPARE(rig.list->keyCaption(Op), QStringLiteral("OP"));
    }

    // Stopping while a read waits on a silent PLC returns within one try, not after the
    // six tries of eleven rows.
    void stopIsPrompt() {
        Rig rig(FxProgramPeer::FX0N);
        QStringList lines;
        for (int i = 0; i < 11; ++i)
            lines << basic(i, "LD", QStringLiteral("X%1").arg(i));
        rig.setLines(lines);
        rig.peer->failNext(100000, FxProgramPeer::Fault::Silent);
        rig.startMonitor();
        QVERIFY(rig.peer->waitForFrames(2, 3000));
        QElapsedTimer clock;
        clock.start();
        rig.list->stopListMonitor();
        QVERIFY2(clock.elapsed() < 700, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!monitorThread->isRunning());
        QVERIFY(plcFamily != ladder::NoPlc);
    }

    // The thread serves the client chosen at its start: page 23 current means the ladder
    // view. It sleeps while nothing is asked, reads at once when woken, on its own thread.
    void ladderClientServed() {
        Rig rig;
        FakeLadderClient view;
        setLadderMonitorClient(&view);
        rig.stack.setCurrentIndex(23);
        view.run = true;
        view.request = true;
        startMonitorThread();
        QTRY_COMPARE(view.reads.load(), 1);
        QCOMPARE(monitorThread->client(), static_cast<MonitorClient *>(&view));
        QVERIFY(!view.request);
        QTest::qWait(100);
        QCOMPARE(view.reads.load(), 1); // no request, no read
        view.request = true;
        wakeMonitorThread();
        QElapsedTimer clock;
        clock.start();
        while (view.reads < 2 && clock.elapsed() < 2000)
            QThread::msleep(1);
        QCOMPARE(view.reads.load(), 2);
        QVERIFY(clock.elapsed() < 100); // woken, not found by the idle check
        QVERIFY(!view.offThread);

        // A read under way gives up when the run flag goes: the join is prompt.
        view.slowReads = true;
        view.request = true;
        wakeMonitorThread();
        QTRY_VERIFY(view.reads == 2 && monitorThread->isRunning());
        QTest::qWait(20);
        clock.restart();
        view.run = false;
        joinMonitorThread();
        QVERIFY(clock.elapsed() < 200);
        QVERIFY(!monitorThread->isRunning());
        setLadderMonitorClient(nullptr);
    }

    // Start and stop many times, then a project reset while monitoring: every client stopped,
    // the thread joined, the type check's port closed.
    void startStopAndReset() {
        Rig rig;
        rig.setLines({basic(0, "LD", "X0"), basic(1, "OUT", "Y0")});
        rig.peer->setBit(0x6500, true);
        for (int i = 0; i < 20; ++i) {
            rig.startMonitor();
            QVERIFY(rig.list->monitorOn);
            QTest::qWait(i % 3);
            rig.list->show_IL(Op);
            QVERIFY(!rig.list->monitorOn);
            QVERIFY(!monitorThread->isRunning());
        }
        rig.startMonitor();
        QTRY_VERIFY(rig.marked(0));
        FakeLadderClient view;
        setLadderMonitorClient(&view);
        stopLadderMonitoringForReset();
        QVERIFY(view.resetSeen);
        QVERIFY(!rig.list->monitorOn);
        QVERIFY(!monitorThread->isRunning());
        QVERIFY(!rig.list->monitorTimer->isActive());
        QCOMPARE(rig.row(0), rig.list->lineTexts[0]);
        QVERIFY(!rig.list->openSession());
        setLadderMonitorClient(nullptr);

        // Monitoring starts again afterwards (the interruption of the reset is not kept).
        rig.startMonitor();
        QVERIFY(rig.list->monitorOn);
        QTRY_VERIFY(rig.marked(0));
    }
};

QTEST_MAIN(ListMonitorTest)
#include "test_listmonitor.moc"
