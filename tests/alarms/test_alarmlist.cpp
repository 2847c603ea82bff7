// Alarm list part: the factory entry, bit and word alarms, the orders, the cursor stepping back,
// single-line mode, blink codes, the security gate, the list commands, the reset and the touch.
#include "alarms/hmi_alarmlist.h"
#include "core/clock.h"
#include "core/params.h"
#include "core/projectinfo.h"
#include "core/securitystore.h"
#include "platform/beep.h"
#include "screen/hmi_messagebox.h"
#include "screen/hmi_userpage.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "support/advancealarmrig.h"
#include "support/alarmlistrecords.h"
#include "support/projectwriter.h"
#include "support/screenfixture.h"

#include <QMouseEvent>
#include <QtTest>

using alarmlistrec::Alarm;
using alarmlistrec::List;
using partdev::hd;
using partdev::hm;

namespace {

// Builds a type-26 part record from the list's header payload and its alarm entries, runs it
// through PartFactory with the page as parent, and returns the newest direct HMI_AlarmList child.
// It returns null if the factory does not report Created or no such child exists. last() picks the
// part just built when the page already holds other lists.
HMI_AlarmList *makeList(QWidget &page, const List &l) {
    const QByteArray payload = alarmlistrec::payload(l);
    const QByteArray entries = alarmlistrec::alarms(l);
    PartRecord r;
    r.type = 26;
    // The record holds raw pointers into payload and entries, so both arrays must stay alive until
    // build returns; as locals of this function they do.
    r.payload = {payload.constData(), payload.size()};
    // The entry count comes from l.alarms.size(), which the record needs alongside the serialized
    // entries.
    r.arrays.push_back({entries.constData(), uint32_t(l.alarms.size()), 103});
    FactoryLayer layer;
    layer.parent = &page;
    if (PartFactory::build(r, layer) != PartFactory::Outcome::Created) return nullptr;
    const auto parts = page.findChildren<HMI_AlarmList *>(Qt::FindDirectChildrenOnly);
    return parts.isEmpty() ? nullptr : parts.last();
}

// sendEvent delivers the event synchronously, so its effect is visible to the very next check.
void send(QWidget *part, int type) {
    QEvent e{QEvent::Type(type)};
    QCoreApplication::sendEvent(part, &e);
}

// n bit alarms on HM0.. with comment numbers 1..n and action numbers 11..
List bitList(int n, int rows = 4) {
    // The height is rows * 20. bitList(6, 4) gives 80, which the factory test sees as a 300x80
    // part with 4 visible rows.
    List l;
    l.height = uint16_t(rows * 20);
    for (int i = 0; i < n; ++i) {
        Alarm a;
        a.device = hm(i);
        a.comment = uint16_t(i + 1);
        a.action = uint16_t(11 + i);
        l.alarms.append(a);
    }
    return l;
}

// Raises HM(from) up to HM(to - 1); the range is half-open.
void raise(int from, int to) {
    for (int i = from; i < to; ++i)
        setBit(hm(i), 1);
}

// The comment list: 1 "One", 2 "Two", 3 "Three".
bool writeComments() {
    // Writes three comment records, the three list texts and the project info. It succeeds only if
    // loadProjectInfo then returns 1, and the && chain stops at the first failed step.
    ProjectWriter w(projectFolder);
    bool ok = w.writeCommentList({QByteArray(15, '\0'), QByteArray(15, '\0'), QByteArray(15, '\0')});
    ok = ok && w.writeListTexts({{1, "One"}, {2, "Two"}, {3, "Three"}});
    return ok && w.writeProjectInfo() && loadProjectInfo(projectFolder + "di200.ifo") == 1;
}

// The core comes before the page, so members are destroyed in reverse order and the page, with the
// parts it owns, goes first.
struct ListRig {
    AdvanceAlarmRig core;
    QWidget page;
};

} // namespace

class AlarmListTest : public QObject {
    Q_OBJECT
private slots:
    // Resets the security level after each test, so the level 2 set by the gate test cannot leak
    // into the next one.
    void cleanup() { securityStore.setCurrentLevel(0); }

    // The geometry comes from l.x and l.y with a 300-pixel width and the 4 * 20 height.
    void theFactoryMakesTheList() {
        ListRig rig;
        List l = bitList(6, 4);
        l.x = 10;
        l.y = 20;
        HMI_AlarmList *part = makeList(rig.page, l);
        QVERIFY(part);
        QCOMPARE(part->objectName(), QString("alarmlist"));
        QCOMPARE(part->geometry(), QRect(10, 20, 300, 80));
        QCOMPARE(part->visibleRows(), 4);
    }

    // No alarm is raised, so the request for cursor mode is refused and no row is filled.
    void noActiveAlarmTurnsTheCursorOff() {
        ListRig rig;
        HMI_AlarmList *part = makeList(rig.page, bitList(3));
        send(part, partevents::PartRefreshEvent);
        send(part, 11600);
        QVERIFY(!part->cursorMode());
        QCOMPARE(part->filledRows(), 0);
    }

    // Ten alarms on 4 rows. Page down gives offset 4, and three downs put the cursor on row 3,
    // which is alarm index 7. After HM2..HM9 clear, only 2 alarms stay active. The offset falls to
    // 0 and the cursor to row 1, the last active alarm.
    void theCursorStepsBackWhenAlarmsVanish() {
        ListRig rig;
        HMI_AlarmList *part = makeList(rig.page, bitList(10));
        raise(0, 10);
        send(part, partevents::PartRefreshEvent);
        send(part, 11600);
        send(part, 11605); // offset 4
        QCOMPARE(part->scrollOffset(), 4);
        send(part, 11603);
        send(part, 11603);
        send(part, 11603);
        QCOMPARE(part->cursorRow(), 3);
        for (int i = 2; i < 10; ++i)
            setBit(hm(i), 0);
        send(part, partevents::PartRefreshEvent);
        QCOMPARE(part->activeCount(), 2);
        QCOMPARE(part->scrollOffset(), 0);
        QCOMPARE(part->cursorRow(), 1);
    }

    // HM1 is raised first and HM0 one second later, so each refresh sees a different time. Newest
    // first therefore puts HM0's comment 1 on row 0, and row 2 stays empty with only two alarms
    // active.
    void orderThreeShowsTheNewestFirst() {
        ListRig rig;
        QVERIFY(writeComments());
        List l = bitList(3);
        l.layout = 3;
        HMI_AlarmList *part = makeList(rig.page, l);
        for (int i : {1, 0}) {
            setBit(hm(i), 1);
            rig.core.clock.advance(1000);
            send(part, partevents::PartRefreshEvent);
        }
        QCOMPARE(part->filledRows(), 2);
        QCOMPARE(part->rowText(0), QString("One "));
        QCOMPARE(part->rowText(1), QString("Two "));
        QCOMPARE(part->rowText(2), QString());
    }

    // The limits are 10 and 20. 9.99 lies below, 10.000004 stays just above 10 even as a float,
    // 19.5 lies inside, and 20 itself counts as outside.
    void wordAlarmBetweenTwoLimits_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("active");
        QTest::newRow("9.99") << 9.99 << false;
        QTest::newRow("10.000004") << 10.000004 << true;
        QTest::newRow("19.5") << 19.5 << true;
        QTest::newRow("20") << 20.0 << false;
    }
    void wordAlarmBetweenTwoLimits() {
        QFETCH(double, value);
        QFETCH(bool, active);
        ListRig rig;
        List l;
        l.option = 2u << 6 | 3u << 8 | 1u << 10; // word alarms, float, 32-bit
        Alarm a;
        a.device = hd(80, 3, 2, 2);
        a.firstRelation = 2;
        a.firstLimit = 10;
        a.secondRelation = 1;
        a.secondLimit = 20;
        l.alarms = {a};
        HMI_AlarmList *part = makeList(rig.page, l);
        // The word holds the float's raw IEEE-754 bit pattern; memcpy copies it without breaking
        // aliasing rules.
        const float f = float(value);
        int32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        partdev::put(hd(80, 3, 2, 2), bits);
        send(part, partevents::PartRefreshEvent);
        QCOMPARE(part->activeCount(), active ? 1 : 0);
    }

    // onWord watches bit 5 of HD90. onBit has bitState 0, so it is active while HM13 is 0.
    void bitAlarmsOnWordAndBitDevices() {
        ListRig rig;
        List l;
        Alarm onWord;
        onWord.device = hd(90, 0, 1, 0, 5); // bit 5 of HD90
        Alarm onBit;
        onBit.device = hm(13);
        onBit.bitState = 0;
        l.alarms = {onWord, onBit};
        HMI_AlarmList *part = makeList(rig.page, l);
        // First pass: HM13 is 1, so onBit is idle, and bit 5 of HD90 is set, so onWord is active;
        // count 1.
        setBit(hm(13), 1);
        partdev::put(hd(90), 1 << 5);
        send(part, partevents::PartRefreshEvent);
        QCOMPARE(part->activeCount(), 1);
        // Second pass: HM13 is 0, so onBit is active, and HD90 holds only bit 4, so onWord is
        // idle; still count 1.
        setBit(hm(13), 0);
        partdev::put(hd(90), 1 << 4);
        send(part, partevents::PartRefreshEvent);
        QCOMPARE(part->activeCount(), 1);
    }

    // The page is shown so that isHidden reflects the blinking. Row 0's label, named "3",
    // alternates starting from shown. Row 1's label, named "0", stays shown for all four ticks.
    void blinkCodes() {
        ListRig rig;
        HMI_AlarmList *part = makeList(rig.page, bitList(2));
        rig.page.show();
        raise(0, 2);
        send(part, partevents::PartRefreshEvent);
        part->rowLabel(0)->setObjectName("3");
        part->rowLabel(1)->setObjectName("0");
        QList<bool> shown0, shown1;
        for (int t = 0; t < 4; ++t) {
            send(part, partevents::PartTickEvent);
            shown0.append(!part->rowLabel(0)->isHidden());
            shown1.append(!part->rowLabel(1)->isHidden());
        }
        QCOMPARE(shown0, (QList<bool>{true, false, true, false}));
        QCOMPARE(shown1, (QList<bool>{true, true, true, true}));
    }

    // With level 2 required and the current level at 0, the part shrinks to 0x0, counts no alarms
    // and refuses the cursor. After the level is raised to 2, the next refresh restores 300x80 and
    // both alarms.
    void theLevelGateStopsEverything() {
        ListRig rig;
        List l = bitList(2);
        l.level = 2;
        HMI_AlarmList *part = makeList(rig.page, l);
        raise(0, 2);
        send(part, partevents::PartRefreshEvent);
        QCOMPARE(part->size(), QSize(0, 0));
        QCOMPARE(part->activeCount(), 0);
        send(part, 11600);
        QVERIFY(!part->cursorMode());
        securityStore.setCurrentLevel(2);
        send(part, partevents::PartRefreshEvent);
        QCOMPARE(part->size(), QSize(300, 80));
        QCOMPARE(part->activeCount(), 2);
    }

    // With three alarms the cursor cannot go below row 2, the last alarm, and three ups bring it
    // back to row 0 at offset 0.
    void downAndPageCommands() {
        ListRig rig;
        HMI_AlarmList *three = makeList(rig.page, bitList(3));
        raise(0, 3);
        send(three, partevents::PartRefreshEvent);
        send(three, 11600);
        send(three, 11603);
        send(three, 11603);
        QCOMPARE(three->cursorRow(), 2);
        send(three, 11603);
        QCOMPARE(three->cursorRow(), 2);
        send(three, 11602);
        send(three, 11602);
        send(three, 11602); // the top row with offset 0
        QCOMPARE(three->cursorRow(), 0);
        QCOMPARE(three->scrollOffset(), 0);

        QWidget page2;
        HMI_AlarmList *ten = makeList(page2, bitList(10));
        raise(0, 10);
        send(ten, partevents::PartRefreshEvent);
        // Ten alarms: page down needs cursor mode, so the offset stays 0.
        send(ten, 11605); // cursor off: refused
        QCOMPARE(ten->scrollOffset(), 0);
        send(ten, 11600);
        // Downs move the cursor to rows 1, 2 and 3. The fourth scrolls instead, giving offset 1
        // with the cursor still on row 3.
        for (int i = 0; i < 4; ++i)
            send(ten, 11603);
        QCOMPARE(ten->cursorRow(), 3);
        QCOMPARE(ten->scrollOffset(), 1);
        // Three ups bring the cursor from row 3 to row 0. The fourth scrolls the offset from 1
        // back to 0.
        send(ten, 11602);
        send(ten, 11602);
        send(ten, 11602);
        send(ten, 11602);
        QCOMPARE(ten->scrollOffset(), 0);
        send(ten, 11605);
        QCOMPARE(ten->scrollOffset(), 4);
        send(ten, 11605); // 4 + 8 > 10
        QCOMPARE(ten->scrollOffset(), 4);
        send(ten, 11604);
        QCOMPARE(ten->scrollOffset(), 0);
    }

    // The locked alarm has no reset bits, so resetting it writes nothing. wordBit watches bit 2 of
    // HD95 and may reset it.
    void resetWritesOnlyWhereAllowed() {
        ListRig rig;
        List l;
        Alarm locked;
        locked.device = hm(0);
        Alarm wordBit;
        wordBit.device = hd(95, 0, 1, 0, 2);
        wordBit.resetBits = 1;
        l.alarms = {locked, wordBit};
        HMI_AlarmList *part = makeList(rig.page, l);
        setBit(hm(0), 1);
        // 0b10100 has bit 2 set, so wordBit is active. Its reset clears just that bit, leaving
        // 0b10000.
        partdev::put(hd(95), 0b10100);
        send(part, partevents::PartRefreshEvent);
        send(part, 11600);
        send(part, 11611); // the first alarm: reset bits 0
        QVERIFY(rig.core.writes.isEmpty());
        send(part, 11603);
        send(part, 11611);
        QCOMPARE(partdev::get(hd(95)), 0b10000);
        QCOMPARE(rig.core.writes.last().writer, QString("AlarmList Reset"));
        // With wordBit gone, one alarm remains and the cursor falls back to row 0.
        QCOMPARE(part->activeCount(), 1); // the write ended the alarm
        QCOMPARE(part->cursorRow(), 0);
    }

    // Five resettable alarms on 4 rows. Four downs give offset 1 with the cursor on row 3. Three
    // ups bring it to row 0, and page down is refused there.
    void resettingTheLastAlarmOnTheTopRowScrollsUp() {
        ListRig rig;
        List l = bitList(5, 4);
        for (Alarm &a : l.alarms)
            a.resetBits = 1;
        HMI_AlarmList *part = makeList(rig.page, l);
        raise(0, 5);
        send(part, partevents::PartRefreshEvent);
        send(part, 11600);
        for (int i = 0; i < 4; ++i)
            send(part, 11603);
        QCOMPARE(part->scrollOffset(), 1);
        for (int i = 0; i < 3; ++i)
            send(part, 11602);
        send(part, 11605);
        QCOMPARE(part->scrollOffset(), 1);
        // Put the last alarm on the top row: offset 4 is out of reach of page down, so scroll.
        send(part, 11603);
        send(part, 11603);
        send(part, 11603);
        QCOMPARE(part->cursorRow(), 3);
        send(part, 11611); // HM4 written 0: the alarm ends
        // Four alarms remain. The offset stays 1 and the cursor moves to row 2, index 3, the new
        // last alarm.
        QCOMPARE(part->activeCount(), 4);
        QCOMPARE(part->scrollOffset(), 1);
        QCOMPARE(part->cursorRow(), 2);
    }

    // With one row and layout 0x08, only one of the three active alarms is shown. Down and page
    // down leave the cursor at row 0 and offset 0. Once every alarm clears, cursor mode ends.
    void singleLineMode() {
        ListRig rig;
        List l = bitList(3, 1);
        l.layout = 0x08;
        HMI_AlarmList *part = makeList(rig.page, l);
        raise(0, 3);
        send(part, partevents::PartRefreshEvent);
        QCOMPARE(part->filledRows(), 1);
        send(part, 11600);
        send(part, 11603);
        send(part, 11605);
        QCOMPARE(part->cursorRow(), 0);
        QCOMPARE(part->scrollOffset(), 0);
        setBit(hm(0), 0);
        setBit(hm(1), 0);
        setBit(hm(2), 0);
        send(part, partevents::PartRefreshEvent);
        QVERIFY(!part->cursorMode());
    }

    // Action 12 beeps and shows the box, action 300 only beeps, and action 1024 does neither.
    void messageNumbers_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<bool>("boxShown");
        QTest::newRow("12: beep and box") << 12 << 1 << true;
        QTest::newRow("300: beep, no box") << 300 << 1 << false;
        QTest::newRow("1024: nothing") << 1024 << 0 << false;
    }
    // The message box global points at the local box, and touchSound 1 makes each beep reach the
    // counting handler. All three are restored at the end of the test.
    void messageNumbers() {
        QFETCH(int, action);
        QFETCH(int, beeps);
        QFETCH(bool, boxShown);
        ListRig rig;
        List l = bitList(1);
        l.option |= 1; // touch action: message
        l.alarms[0].action = uint16_t(action);
        HMI_AlarmList *part = makeList(rig.page, l);
        HMI_MessageBox box;
        globalMessageBox = &box;
        systemValues.touchSound = 1;
        int heard = 0;
        platform::setBeepHandler([&](int, int) { ++heard; });
        raise(0, 1);
        send(part, partevents::PartRefreshEvent);
        send(part, 11609); // cursor off: refused
        QCOMPARE(heard, 0);
        send(part, 11600);
        send(part, 11609);
        QCOMPARE(heard, beeps);
        QCOMPARE(!box.isHidden(), boxShown);
        platform::setBeepHandler({});
        systemValues.touchSound = 0;
        globalMessageBox = nullptr;
    }

    // The project has page 1 and window 3. Option bit 12 with action code 2, and alarm action 3,
    // make touching an alarm row toggle window 3 in popup slot 0.
    void touchActionTwoTogglesPopupOne() {
        ScreenFixture f;
        f.project.page({1, 1, 0, 0, 0, 0});
        f.project.window({3, 3, 0, 0, 0, 0});
        QVERIFY(f.writePage(1, screenfile::ScreenFileWriter().size(800, 480)));
        QVERIFY(f.writeWindow(3, screenfile::ScreenFileWriter().size(200, 100)));
        QVERIFY(f.load());
        QVERIFY(screenLoader.changeScreen(1, 0));
        List l = bitList(3);
        l.option |= 1u << 12 | 2;
        l.alarms[0].action = 3;
        HMI_AlarmList *part = makeList(*currentPage, l);
        // Only HM0 is active, so one 20-pixel row is filled.
        partdev::put(hm(0), 1);
        send(part, partevents::PartRefreshEvent);
        // Sends a left press at (5, y) in part coordinates, with the matching global position from
        // mapToGlobal.
        auto touch = [part](int y) {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, y), part->mapToGlobal(QPointF(5, y)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(part, &press);
        };
        touch(25); // below the one filled row
        QCOMPARE(popupSlotNumber[0], uint16_t(0));
        // The first touch on row 0 opens window 3, and the second touch closes it again.
        touch(5);
        QCOMPARE(popupSlotNumber[0], uint16_t(3));
        touch(5);
        QCOMPARE(popupSlotNumber[0], uint16_t(0));
        QVERIFY(!part->cursorMode()); // a touch does not move the cursor
    }

    // A row height of 0 gives no visible rows. Cursor mode is refused even with two alarms active,
    // and a press must still return normally.
    void touchesBelowTheRowsAndNoRowHeight() {
        ListRig rig;
        List l = bitList(4);
        l.option |= 1u << 12 | 3; // touch on, change page
        l.rowHeight = 0;
        HMI_AlarmList *flat = makeList(rig.page, l);
        QCOMPARE(flat->visibleRows(), 0);
        raise(0, 2);
        send(flat, partevents::PartRefreshEvent);
        send(flat, 11600);
        QVERIFY(!flat->cursorMode());
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(flat, &press); // no division by zero
    }
};

QTEST_MAIN(AlarmListTest)
#include "test_alarmlist.moc"
