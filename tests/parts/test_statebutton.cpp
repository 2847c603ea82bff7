// The state button: the switch positions it writes (one bit of N, bits of one word, a word
// value), its counter, the lowest holding state shown, blinking against state 0, its touch
// function on press or release around the write, hiding mid-touch, and the minimum-interval
// interlock seen by both of its tests.
#include "core/clock.h"
#include "core/globals.h"
#include "core/params.h"
#include "core/securitystore.h"
#include "core/segments.h"
#include "parts/display/partframe.h"
#include "parts/operating/hmi_statebutton.h"
#include "parts/operating/presscontext.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "screen/recordwalk.h"
#include "screen/screenstate.h"
#include "support/actionlistrecords.h"
#include "support/partdevices.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QtTest>
#include <cstring>

using partdev::get;
using partdev::put;

namespace {

// This point lies inside every built button and is used both by touch() and by the direct presses.
const QPoint kInside(10, 10);

using Writes = QList<QPair<int, int>>; // address, value

// Encodes an 8 by 8 picture of one colour as PNG bytes, so a test can tell which state's picture
// is drawn from one pixel of the grabbed button.
QByteArray png(const QColor &colour) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Writes spec as the only record of a screen file and reads it back with RecordWalk, so the part
// goes through the same record parsing as a loaded screen. It returns null if the walk yields no
// record or the factory does not create the part. The new part is taken as the parent's last
// child.
HMI_StateButton *build(QWidget &parent, const actionrec::StateButton &spec) {
    const QByteArray file = screenfile::ScreenFileWriter().add(spec.record()).bytes();
    RecordWalk walk(file.constData(), file.size());
    PartRecord r;
    if (walk.next(r) != RecordWalk::Status::Record) return nullptr;
    FactoryLayer layer;
    layer.parent = &parent;
    if (PartFactory::build(r, layer) != PartFactory::Outcome::Created) return nullptr;
    auto *part = qobject_cast<HMI_StateButton *>(parent.children().last());
    // The part is shown so that mouse events reach it and grab() paints it.
    if (part) part->show();
    return part;
}

// Sends a bare event of the given type synchronously; the tests use it for the refresh and tick
// events.
void send(QWidget *part, QEvent::Type type) {
    QEvent e(type);
    QCoreApplication::sendEvent(part, &e);
}

// One full touch is a press and a release at the same inside point.
void touch(QWidget *part) {
    QTest::mousePress(part, Qt::LeftButton, {}, kInside);
    QTest::mouseRelease(part, Qt::LeftButton, {}, kInside);
}

// Bit mode over HM<address> devices.
actionrec::StateButton bitSwitch(const QList<int> &addresses, bool onValue = true) {
    // positions is set to the number of addresses, but only the first four fit into bits; a row
    // that wants a larger count sets positions afterwards.
    actionrec::StateButton s;
    s.onValue = onValue;
    s.positions = uint8_t(addresses.size());
    for (int i = 0; i < addresses.size() && i < 4; ++i)
        s.bits[i] = partdev::hm(addresses[i]);
    return s;
}

// Word mode writing the values into HD60 (format 0 signed, 3 float).
actionrec::StateButton wordSwitch(const QList<double> &values, int format = 0) {
    actionrec::StateButton s;
    s.wordMode = true;
    s.positions = uint8_t(values.size());
    // The word tag carries the format, so the value written for each position follows that format.
    s.word = partdev::hd(60, format);
    for (int i = 0; i < values.size() && i < 4; ++i)
        s.values[i] = values[i];
    return s;
}

// Builds a state whose watched device is the given bit; the tests leave state 0 without a watched
// device.
actionrec::ButtonState bitState(int address) {
    actionrec::ButtonState st;
    st.watched = partdev::hm(address);
    return st;
}

// Returns the float's bit pattern as int32_t, to match the int values the write recorder stores.
int32_t floatBits(float f) {
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Reads the value at the bit's tag, sets or clears bit address & 7 and writes the result back, so
// the other bits keep their values; address 2 uses mask 0x04.
void setBit(int address, int on) {
    const devrec::Tag t = partdev::hm(address);
    const int32_t bit = 1 << (address & 7);
    put(t, on ? (get(t) | bit) : (get(t) & ~bit));
}

} // namespace

Q_DECLARE_METATYPE(actionrec::StateButton)

class StateButtonTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> page;
    // Every write the recorder sees, as (address, value), in order.
    Writes writes;
    // Writes and page requests in the order they happen, so a test can check that the write comes
    // before the page change.
    QStringList events;

private slots:
    // Before each test the globals, segments, security store, press context and slot-origin source
    // are reset, and the touch sound is set to 0. The write recorder and the requestScreen hook
    // are then bound to this test's lists; a deferred page request is logged with " later".
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
        securityStore.resetAll();
        resetPressContext();
        partframe::resetSlotOriginSource();
        systemValues.touchSound = 0;
        page = std::make_unique<QWidget>();
        page->setObjectName("page1");
        page->resize(400, 300);
        page->show();
        writes.clear();
        events.clear();
        plcAccess.setWriteRecorder(
            [this](const WriteRequest &r, int32_t value, QAnyStringView, QAnyStringView source) {
                writes << qMakePair(int(r.tag.address), int(value));
                events << QStringLiteral("write %1 by %2").arg(r.tag.address).arg(source.toString());
            });
        screenControlLink().requestScreen = [this](uint16_t p, bool deferred) {
            events << QStringLiteral("page %1%2").arg(p).arg(deferred ? " later" : "");
        };
    }
    // The page and its buttons are destroyed first, while the hooks still refer to this object;
    // only then is requestScreen cleared and the globals reset.
    void cleanup() {
        page.reset();
        screenControlLink().requestScreen = {};
        resetPressContext();
        resetCoreGlobals(4242);
    }

    // Each row lists the writes of successive touches. A touch moves to the next position, writes
    // the ON value to that position's device and the other value to every other position's device,
    // and wraps to the first position after the last.
    void bitPositions_data() {
        QTest::addColumn<actionrec::StateButton>("spec");
        QTest::addColumn<QList<Writes>>("touches");
        QTest::newRow("three bits, ON value 1") << bitSwitch({40, 41, 42})
                                                << QList<Writes>{{{40, 1}, {41, 0}, {42, 0}},
                                                                 {{41, 1}, {40, 0}, {42, 0}},
                                                                 {{42, 1}, {40, 0}, {41, 0}},
                                                                 {{40, 1}, {41, 0}, {42, 0}}};
        // With ON value 0 every value is inverted: the chosen bit gets 0 and the others get 1.
        QTest::newRow("three bits, ON value 0")
            << bitSwitch({40, 41, 42}, false)
            << QList<Writes>{{{40, 0}, {41, 1}, {42, 1}}, {{41, 0}, {40, 1}, {42, 1}}};
        // When two positions share device 40, choosing either of them writes 40 once with 1 and
        // skips the other position as its own device. Choosing 42 writes 0 to 40 once for each of
        // the two positions.
        QTest::newRow("the position's own device is not written twice")
            << bitSwitch({40, 40, 42})
            << QList<Writes>{{{40, 1}, {42, 0}}, {{40, 1}, {42, 0}}, {{42, 1}, {40, 0}, {40, 0}}};
        QTest::newRow("one position") << bitSwitch({40}) << QList<Writes>{{{40, 1}}, {{40, 1}}};
        QTest::newRow("no position writes nothing") << bitSwitch({}) << QList<Writes>{{}, {}};
        actionrec::StateButton many = bitSwitch({40, 41, 42, 43});
        many.positions = 9; // only four are in the record
        QTest::newRow("a count above 4 counts as 4") << many
                                                     << QList<Writes>{{{40, 1}, {41, 0}, {42, 0}, {43, 0}},
                                                                      {{41, 1}, {40, 0}, {42, 0}, {43, 0}},
                                                                      {{42, 1}, {40, 0}, {41, 0}, {43, 0}},
                                                                      {{43, 1}, {40, 0}, {41, 0}, {42, 0}},
                                                                      {{40, 1}, {41, 0}, {42, 0}, {43, 0}}};
        // Both positions are bits of the one word at 50, and each write is the whole word. From
        // 0x8001, the first touch sets bit 3 (0x8009) and clears bit 5, which is already clear.
        // The second touch sets bit 5 (0x8029) and clears bit 3 (0x8021).
        actionrec::StateButton word = bitSwitch({});
        word.positions = 2;
        word.bits[0] = partdev::hd(50, 0, 2, 0, 3);
        word.bits[1] = partdev::hd(50, 0, 2, 0, 5);
        // HD50 holds 0x8001: its other bits stay.
        QTest::newRow("bits 3 and 5 of one word")
            << word << QList<Writes>{{{50, 0x8009}, {50, 0x8009}}, {{50, 0x8029}, {50, 0x8021}}};
    }
    void bitPositions() {
        QFETCH(actionrec::StateButton, spec);
        QFETCH(QList<Writes>, touches);
        // This value is put for every row, though only the word row reads it.
        put(partdev::hd(50), 0x8001);
        HMI_StateButton *b = build(*page, spec);
        QVERIFY(b);
        for (const Writes &expected : touches) {
            writes.clear();
            touch(b);
            QCOMPARE(writes, expected);
        }
    }

    // Each entry of written is one touch; a row with more entries than values shows the wrap back
    // to the first position.
    void wordPositions_data() {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("format");
        QTest::addColumn<QList<int>>("written");
        QTest::newRow("10, 20, 30") << QList<double>{10, 20, 30} << 0 << QList<int>{10, 20, 30, 10};
        QTest::newRow("float patterns") << QList<double>{1.5, -2.25} << 3
                                        << QList<int>{floatBits(1.5f), floatBits(-2.25f), floatBits(1.5f)};
        QTest::newRow("\"%.0f\" of fractions") << QList<double>{2.6, -2.6, 7.4} << 0 << QList<int>{3, -3, 7};
        // Past 32 bits the conversion goes through 64 and keeps the low 32 bits.
        QTest::newRow("past 32 bits") << QList<double>{4294967306.0} << 0 << QList<int>{10};
        // Ties go to the even neighbour, as "%.0f" prints them.
        QTest::newRow("\"%.0f\" of halves")
            << QList<double>{0.5, 1.5, 2.5, -2.5} << 0 << QList<int>{0, 2, 2, -2};
        // 1e10 is 0x2540BE400, so with format 1 the low 32 bits, 0x540BE400, are written.
        QTest::newRow("\"%.0f\" of 1e10") << QList<double>{1e10} << 1 << QList<int>{int(0x540BE400)};
        QTest::newRow("\"%.0f\" on a BCD target, unconverted") << QList<double>{2.5} << 2 << QList<int>{2};
    }
    void wordPositions() {
        QFETCH(QList<double>, values);
        QFETCH(int, format);
        QFETCH(QList<int>, written);
        put(partdev::hd(60, format), 30); // the device already at another position
        HMI_StateButton *b = build(*page, wordSwitch(values, format));
        QList<int> got;
        // Every touch must give exactly one write, and it must go to address 60.
        for (int i = 0; i < written.size(); ++i) {
            writes.clear();
            touch(b);
            QCOMPARE(writes.size(), 1);
            QCOMPARE(writes[0].first, 60);
            got << writes[0].second;
        }
        QCOMPARE(got, written);
        // The write carries the source name StateSwitch.
        QVERIFY(events.first().endsWith("by StateSwitch"));
    }

    // State 0 has no watched device and a red picture, while state 1 watches bit 1 and has a green
    // one. Pixel (2, 2) lies inside the 8 by 8 picture at the button's corner. It is red at first
    // and green after bit 1 is set and a refresh is sent.
    void factoryHandsOverStatesAndPictures() {
        actionrec::StateButton spec = bitSwitch({40});
        spec.x = 30;
        spec.y = 20;
        actionrec::ButtonState off;
        off.picture = png(Qt::red);
        actionrec::ButtonState on = bitState(1);
        on.picture = png(Qt::green);
        spec.states << off << on;
        HMI_StateButton *b = build(*page, spec);
        QVERIFY(b);
        QCOMPARE(b->objectName(), QStringLiteral("statebutton"));
        QCOMPARE(b->pos(), QPoint(30, 20));
        QCOMPARE(int(b->stateCount()), 2);
        QCOMPARE(b->grab().toImage().pixelColor(2, 2), QColor(Qt::red));
        setBit(1, 1);
        send(b, PartRefreshEvent);
        QCOMPARE(b->grab().toImage().pixelColor(2, 2), QColor(Qt::green));
    }

    // States 1 to 3 watch bits 1 to 3. With bits 2 and 3 on, the lowest of them, 2, is both the
    // current and the shown state. Setting bit 1 too moves it to 1, and with all three bits off
    // the button falls back to state 0.
    void lowestHoldingStateIsShown() {
        actionrec::StateButton spec = bitSwitch({40});
        spec.states << actionrec::ButtonState{} << bitState(1) << bitState(2) << bitState(3);
        HMI_StateButton *b = build(*page, spec);
        setBit(2, 1);
        setBit(3, 1);
        send(b, PartRefreshEvent);
        QCOMPARE(int(b->currentState()), 2);
        QCOMPARE(int(b->shownState()), 2);
        setBit(1, 1);
        send(b, PartRefreshEvent);
        QCOMPARE(int(b->shownState()), 1);
        for (int bit : {1, 2, 3})
            setBit(bit, 0);
        send(b, PartRefreshEvent);
        QCOMPARE(int(b->shownState()), 0);
    }

    // Blinking swaps the shown state between the holding state 2 and state 0. State 2 shows for
    // the first four ticks after the refresh, and each phase after that lasts five ticks. Once no
    // state holds, blinking stops and state 0 stays through twelve ticks, more than two phases.
    void blinksAgainstStateZero() {
        actionrec::StateButton spec = bitSwitch({40});
        spec.options = 2; // period 4
        spec.states << actionrec::ButtonState{} << bitState(1) << bitState(2);
        HMI_StateButton *b = build(*page, spec);
        setBit(2, 1);
        send(b, PartRefreshEvent);
        QList<int> shown;
        for (int t = 1; t <= 15; ++t) {
            send(b, PartTickEvent);
            shown << b->shownState();
        }
        QCOMPARE(shown, (QList<int>{2, 2, 2, 2, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 0}));
        setBit(2, 0);
        send(b, PartRefreshEvent);
        QVERIFY(!b->isBlinking());
        for (int t = 0; t < 12; ++t)
            send(b, PartTickEvent);
        QCOMPARE(int(b->shownState()), 0);
    }

    void lookFollowsTheWriteAtOnce_data() {
        QTest::addColumn<int>("states");
        QTest::addColumn<int>("shownAfterPress");
        QTest::newRow("two states: read again on press") << 2 << 1;
        QTest::newRow("one state: left to the next refresh") << 1 << 0;
        QTest::newRow("no state") << 0 << 0;
    }
    // The press writes 1 to 40. With two states the button reads its devices again during the
    // press and shows state 1, which watches 40. With one state or none the shown state stays 0,
    // and the final grab paints with no state picture in the last row.
    void lookFollowsTheWriteAtOnce() {
        QFETCH(int, states);
        QFETCH(int, shownAfterPress);
        actionrec::StateButton spec = bitSwitch({40, 41});
        for (int i = 0; i < states; ++i)
            spec.states << bitState(40);
        HMI_StateButton *b = build(*page, spec);
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(int(b->shownState()), shownAfterPress);
        QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
        b->grab(); // paints without a state to draw
    }

    void functionAroundTheWrite_data() {
        QTest::addColumn<bool>("onPress");
        QTest::addColumn<QStringList>("afterPress");
        QTest::addColumn<QStringList>("afterRelease");
        QTest::newRow("functions on release") << false << QStringList{"write 40 by StateSwitch"}
                                              << QStringList{"write 40 by StateSwitch", "page 7"};
        QTest::newRow("functions on press") << true << QStringList{"write 40 by StateSwitch", "page 7"}
                                            << QStringList{"write 40 by StateSwitch", "page 7"};
    }
    // Group 0, subcode 1 with target 7 requests page 7, and bit 8 of options moves the function to
    // the press. In both rows the write is logged before the page request, and the request is
    // never marked deferred.
    void functionAroundTheWrite() {
        QFETCH(bool, onPress);
        QFETCH(QStringList, afterPress);
        QFETCH(QStringList, afterRelease);
        actionrec::StateButton spec = bitSwitch({40});
        spec.group = 0;
        spec.subcode = 1;
        spec.target = 7;
        spec.options = onPress ? 1u << 8 : 0;
        HMI_StateButton *b = build(*page, spec);
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(events, afterPress); // a page change goes at once, on either side
        QTest::mouseRelease(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(events, afterRelease);
    }

    void alarmHistoryCommands_data() {
        QTest::addColumn<int>("subcode");
        QTest::addColumn<int>("event");
        QTest::newRow("1") << 1 << 11601;
        QTest::newRow("11") << 11 << 11611;
        QTest::newRow("12 sends the base command") << 12 << 11600;
        QTest::newRow("13 sends the base command") << 13 << 11600;
    }
    // For this button, subcodes 1 and 11 send 11600 plus the subcode, while 12 and 13 send 11600
    // itself. The sendCommand hook records the type of each event the touch sends.
    void alarmHistoryCommands() {
        QFETCH(int, subcode);
        QFETCH(int, event);
        QList<int> sent;
        pressContext.sendCommand = [&sent](QObject *, const QString &, QEvent &e) { sent << int(e.type()); };
        actionrec::StateButton spec = bitSwitch({40});
        spec.group = 1;
        spec.subcode = uint16_t(subcode);
        touch(build(*page, spec));
        QCOMPARE(sent, QList<int>{event});
    }

    // The press writes both positions' devices, giving two writes. Setting bit 0 and refreshing
    // hides the button, and no further write follows while the touch is still held.
    void hidingMidTouchRunsNothing() {
        actionrec::StateButton spec = bitSwitch({40, 41});
        spec.options = 1u << 7; // hidden while HM0 is ON
        spec.visibility = partdev::hm(0);
        HMI_StateButton *b = build(*page, spec);
        send(b, PartRefreshEvent);
        QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        QCOMPARE(writes.size(), 2);
        setBit(0, 1);
        send(b, PartRefreshEvent);
        QVERIFY(b->isHidden());
        QCOMPARE(writes.size(), 2);
    }

    // The interlock is a condition of mode 7 with delay 5. The manual clock moves only when
    // advanced. The first touch writes nothing and leaves the switch at position 0.
    void minimumIntervalSeenByBothTests() {
        clk::ManualClock clock(QDateTime(QDate(2024, 1, 1), QTime(8, 0, 0)));
        devrec::Condition interval;
        interval.mode = 7;
        interval.delay = 5;
        actionrec::StateButton spec = bitSwitch({40});
        spec.interlock = devrec::conditionBytes(interval);
        HMI_StateButton *b = build(*page, spec);
        touch(b);
        // The touch path's test recorded the time; the press side's right after it blocks.
        QVERIFY(writes.isEmpty());
        QCOMPARE(int(b->switchPosition()), 0);

        // The second button, built on the same page, also has its own delay of 5. After the clock
        // moves 10000 its touch still writes nothing within 40 ms of real waiting. Only after
        // another 5000 does the write of 1 to 40 arrive, which QTRY_COMPARE polls for.
        spec.delay = 5;
        b = build(*page, spec);
        clock.advance(10000);
        touch(b);
        QTest::qWait(40);
        QVERIFY(writes.isEmpty());
        clock.advance(5000);
        QTRY_COMPARE(writes, (Writes{{40, 1}}));
    }
};

QTEST_MAIN(StateButtonTest)
#include "test_statebutton.moc"
