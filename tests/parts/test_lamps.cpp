// Lamp and state lamp: bit and word conditions, the read flag, blink periods against the
// refresh, the lowest holding state, state 0 when none holds, and whole-screen repaints.
#include "core/segments.h"
#include "parts/display/hmi_lamp.h"
#include "parts/display/hmi_statelamp.h"
#include "parts/display/screenholder.h"
#include "screen/partevents.h"
#include "support/partdevices.h"
#include "support/testenv.h"

#include <QtTest>

using partdev::put;

namespace {

// The limit is serialised first and its first three bytes are overwritten afterwards. Writing
// kind, wanted and read flag before limitBytes would lose them. Both codes are 2, so lower and
// upper bound the word rows.
QByteArray limitRecord(uint8_t kind, uint8_t wanted, uint8_t readFlag, const devrec::Tag &tag,
                       double lower = 0, double upper = 0) {
    devrec::Limit l;
    l.tag = tag;
    l.firstCode = 2;
    l.secondCode = 2;
    l.lowerConstant = lower;
    l.upperConstant = upper;
    QByteArray b = devrec::limitBytes(l);
    b[0] = char(kind);
    b[1] = char(wanted);
    b[2] = char(readFlag);
    return b;
}

// The payload is 1174 bytes: two 16-bit values of 10 at 960 and 962, two of 40 at 964 and 966, the
// blink byte at 977 and the limit record from 984 on.
QByteArray lampPayload(const QByteArray &limit, uint8_t blink = 0) {
    BinWriter p(1174);
    p.i16(960, 10).i16(962, 10).u16(964, 40).u16(966, 40).u8(977, blink).bytes(984, limit);
    return p.data();
}

// sendEvent is synchronous, so each part's state can be read on the line right after.
void send(QWidget *part, QEvent::Type type) {
    QEvent e(type);
    QCoreApplication::sendEvent(part, &e);
}

const devrec::Tag kBit = partdev::hm(12);
const devrec::Tag kWord = partdev::hd(80);

// The bit goes to position address & 7 of the written value. For HM12 that is 12 & 7 = 4, so on
// writes 0x10. The whole value is written, so any other bit in it is cleared.
void setBit(int on) {
    put(kBit, on << (kBit.address & 7));
}

// A screen that counts its repaints.
struct CountingScreen : QWidget {
    // Each paintEvent adds one, so a test can see that the widget was repainted without inspecting
    // pixels.
    int paints = 0;
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

class LampsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
        // The holder source is reset on both sides of every test, so a lambda installed by one
        // test cannot redirect repaints in another.
        screenholder::resetHolderSource();
    }
    void cleanup() {
        screenholder::resetHolderSource();
        resetCoreGlobals(4242);
    }

    void lampConditions_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("readFlag");
        QTest::addColumn<int>("bit");
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("state");
        // Kind 1 tests HM12 against the wanted bit. Kind 2 tests HD80 against 10..20 from the
        // limit constants, so 15 is inside and 21 above. The last row matches the third row except
        // for read flag 0, yet the state is 0.
        QTest::newRow("bit wanted 1, bit 1") << 1 << 1 << 1 << 1 << 0 << 1;
        QTest::newRow("bit wanted 1, bit 0") << 1 << 1 << 1 << 0 << 0 << 0;
        QTest::newRow("bit wanted 0, bit 0") << 1 << 0 << 1 << 0 << 0 << 1;
        QTest::newRow("word inside") << 2 << 0 << 1 << 0 << 15 << 1;
        QTest::newRow("word above") << 2 << 0 << 1 << 0 << 21 << 0;
        QTest::newRow("read flag 0") << 1 << 0 << 0 << 0 << 0 << 0;
    }
    void lampConditions() {
        QFETCH(int, kind);
        QFETCH(int, wanted);
        QFETCH(int, readFlag);
        QFETCH(int, bit);
        QFETCH(int, word);
        QFETCH(int, state);
        QWidget page;
        const devrec::Tag &tag = kind == 1 ? kBit : kWord;
        const QByteArray payload =
            lampPayload(limitRecord(uint8_t(kind), uint8_t(wanted), uint8_t(readFlag), tag, 10, 20));
        // The lamp is a child of the stack-allocated page, so it is deleted when the page goes out
        // of scope.
        auto *lamp = new HMI_Lamp(&page, payload.constData());
        setBit(bit);
        put(kWord, word);
        send(lamp, PartRefreshEvent);
        QCOMPARE(int(lamp->state()), state);
    }

    // With blink 1 and the bit held, each loop pass refreshes and then ticks. The lamp is off only
    // at ticks 9 and 18 of twenty. Clearing the bit then stops the blinking.
    void lampBlinkFlashesOffEveryPeriodPlusOne() {
        QWidget page;
        const QByteArray payload = lampPayload(limitRecord(1, 1, 1, kBit), 1);
        auto *lamp = new HMI_Lamp(&page, payload.constData());
        setBit(1);
        QList<int> offTicks;
        for (int tick = 1; tick <= 20; ++tick) {
            send(lamp, PartRefreshEvent);
            send(lamp, PartTickEvent);
            if (lamp->state() == 0) offTicks << tick;
        }
        QCOMPARE(offTicks, (QList<int>{9, 18}));
        setBit(0);
        send(lamp, PartRefreshEvent);
        QVERIFY(!lamp->blinking());
    }

    // The lamp's parent is a different widget from the counting screen. The holder source returns
    // the screen for any widget, so a repaint of the screen shows that the lamp's state change
    // went through the holder.
    void lampStateChangeRepaintsHolder() {
        CountingScreen screen;
        screen.resize(100, 100);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QWidget other;
        const QByteArray payload = lampPayload(limitRecord(1, 1, 1, kBit));
        auto *lamp = new HMI_Lamp(&other, payload.constData());
        screenholder::setHolderSource([&screen](const QWidget &) { return &screen; });
        // Pending paints from show() are flushed before the count is taken as the baseline.
        // QTRY_VERIFY then waits, because the repaint arrives through the event loop.
        QCoreApplication::processEvents();
        const int before = screen.paints;
        setBit(1);
        send(lamp, PartRefreshEvent);
        QTRY_VERIFY(screen.paints > before);
    }

    void stateLampLowestStateWins() {
        QWidget page;
        BinWriter p(50);
        p.u16(4, 40).u16(6, 40).u8(17, 2);
        auto *lamp = new HMI_StateLamp(&page, p.data().constData());
        lamp->allocateStates(4);
        const devrec::Tag bits[] = {partdev::hm(0), partdev::hm(1), partdev::hm(2), partdev::hm(3)};
        for (uint16_t i = 0; i < 4; ++i) {
            // Each state record is 566 bytes, with the limit record at offset 43 watching HM0 to
            // HM3 in turn.
            BinWriter record(566);
            record.bytes(43, limitRecord(1, 1, 0, bits[i]));
            lamp->setState(i, record.data().constData());
        }
        // HM2 and HM3 (states 2 and 3) hold: state 2 shows.
        put(bits[0], 0x0C);
        send(lamp, PartRefreshEvent);
        QCOMPARE(int(lamp->shownState()), 2);
        // Only state 3: it shows, and alternates with state 0 every fifth tick.
        put(bits[0], 0x08);
        send(lamp, PartRefreshEvent);
        QCOMPARE(int(lamp->shownState()), 3);
        QString shown;
        // Each character is recorded after a tick and a refresh, so the string shows the state as
        // it would be drawn after each of the 15 ticks.
        for (int tick = 0; tick < 15; ++tick) {
            send(lamp, PartTickEvent);
            send(lamp, PartRefreshEvent);
            shown += QString::number(lamp->shownState());
        }
        QCOMPARE(shown, QStringLiteral("333300000333330"));
        // None: state 0.
        put(bits[0], 0);
        send(lamp, PartRefreshEvent);
        QCOMPARE(int(lamp->shownState()), 0);
        // Both the shown state and the decided state fall back to 0 when no state's condition
        // holds.
        QCOMPARE(int(lamp->decidedState()), 0);
    }

    void stateLampWithoutStatesDrawsNothing() {
        QWidget page;
        BinWriter p(50);
        p.u16(4, 40).u16(6, 40);
        auto *lamp = new HMI_StateLamp(&page, p.data().constData());
        lamp->allocateStates(0);
        // The lamp was given zero states, so index 3 is out of range and the record is not
        // applied.
        lamp->setState(uint16_t(3), QByteArray(566, '\1').constData()); // refused: no such state
        send(lamp, PartRefreshEvent);
        QCOMPARE(int(lamp->shownState()), 0);
        // grab() makes the widget paint, so this checks that painting with no states still gives a
        // non-null image.
        QVERIFY(!lamp->grab().isNull());
    }
};

QTEST_MAIN(LampsTest)
#include "test_lamps.moc"
