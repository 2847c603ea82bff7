// Advance alarm popup: the blink of one alarm, the step through the shown groups, restored
// alarms leaving, the level filter and the group selection, the touch modes and the touch write
// block, the security level, the list mode's touch ranges, the loader and the way to the menu.
#include "alarms/hmi_advancealarmpopup.h"
#include "core/coretables.h"
#include "core/globals.h"
#include "core/securitystore.h"
#include "core/stationscreen.h"
#include "screen/hmi_basewindow.h"
#include "screen/hmi_userpage.h"
#include "screen/panelscreen.h"
#include "screen/partevents.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "shell/mainwindow.h"
#include "support/advancealarmdisplayrecords.h"
#include "support/advancealarmrig.h"
#include "support/screenfixture.h"

#include <QFile>
#include <QMouseEvent>
#include <QtTest>

using partdev::hd;
using partdev::hm;

namespace {

// The option value that shownGroup uses by default; passing 0 instead, as
// alarmsOfTheShownGroupsTakeTurns and groupSelection do, leaves a group unmarked.
constexpr uint16_t kShown = 0x10;

// A shown history group of bit items HM<first>.. with the given levels.
aarec::Group shownGroup(QList<uint16_t> levels, int first, uint16_t options = kShown) {
    aarec::Group g = historyGroup(int(levels.size()), 10, first);
    g.options = options;
    for (int i = 0; i < levels.size(); ++i) {
        g.items[i].level = levels[i];
        // alarmGroup is 20 + first + i, so items of different groups carry different values.
        g.items[i].alarmGroup = uint16_t(20 + first + i);
    }
    return g;
}

// One time field as "HH:mm:ss" so each alarm's text tells it apart.
aadisp::Popup popupSetup(uint16_t refresh = 1) {
    aadisp::Popup p;
    p.option = 1u << 6;
    // refresh counts seconds between steps; with 2, oneAlarmBlinksOncePerRefresh sees a step only
    // on every second refresh(1).
    p.refresh = refresh;
    p.formats = {QByteArray("HH:mm:ss"), QByteArray("HH:mm:ss")};
    return p;
}

// Holds the alarm rig, an 800 by 480 base widget shown on screen and the popup under test; the
// rig's clock drives both the scans and the refresh timing.
struct PopupRig {
    AdvanceAlarmRig alarms;
    QWidget base;
    HMI_AdvanceAlarmPopup *popup = nullptr;
    bool exposed = false;

    PopupRig() {
        base.resize(800, 480);
        base.show();
        // Paints reach the popup only once the window is on the screen.
        exposed = QTest::qWaitForWindowExposed(&base);
        setStationScreenField(stationRow(), StationScreenField::CurrentPage, 1);
    }
    void make(const aadisp::Popup &setup, uint16_t groups) {
        // Each make builds a new child of base. A test that calls it twice leaves the first popup
        // under base, and Qt deletes both along with base.
        popup = new HMI_AdvanceAlarmPopup(&base);
        popup->hide();
        const QByteArray bytes = aadisp::popupBytes(setup);
        popup->setPopupRecord(reinterpret_cast<const uint8_t *>(bytes.constData()));
        popup->setGroupCount(groups);
    }
    // All groups scanned, then the refresh.
    void refresh(int seconds = 1) {
        alarms.clock.advance(qint64(seconds) * 1000);
        // One scan per group, because the manager scans one group per call, so every group is up
        // to date before the popup's refresh event arrives.
        for (int g = 0; g < advanceAlarmManager.groupCount(); ++g)
            advanceAlarmManager.scan();
        QEvent e(partevents::PartRefreshEvent);
        QCoreApplication::sendEvent(popup, &e);
    }
    QPair<int, int> shown() const { return {popup->shownGroup(), popup->shownPosition()}; }
    void touch(int x = 400) {
        // Sends a press only, with no release, at height 10, inside the 40-pixel strip the popup
        // occupies.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, 10), popup->mapToGlobal(QPointF(x, 10)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(popup, &press);
    }
};

} // namespace

class AdvanceAlarmPopupTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { securityStore.setCurrentLevel(0); }

    void oneAlarmBlinksOncePerRefresh() {
        PopupRig rig;
        rig.alarms.load({shownGroup({1, 1, 1}, 0)});
        setBit(hm(1), 1);
        rig.make(popupSetup(2), 1);
        QVERIFY(rig.exposed);
        rig.refresh();
        QVERIFY(rig.popup->isVisible());
        // The popup spans the full 800-pixel width in a 40-pixel strip at the bottom of the
        // 480-pixel base: 440 + 40 = 480.
        QCOMPARE(rig.popup->geometry(), QRect(0, 440, 800, 40));
        QCOMPARE(rig.shown(), qMakePair(0, 0));
        // The text is the occur time in the single HH:mm:ss field, followed by a space.
        QCOMPARE(rig.popup->alarmText(), rig.alarms.clock.current().toString("HH:mm:ss") + " ");
        rig.popup->repaint();
        QVERIFY(!rig.popup->textDrawn()); // the blank half
        // The first paint after a step is blank and starts a 1000 ms blink timer; the paint after
        // it draws the text.
        QVERIFY(rig.popup->blinkTimer().isActive());
        QCOMPARE(rig.popup->blinkTimer().interval(), 1000);
        rig.popup->repaint(); // what the timer brings
        QVERIFY(rig.popup->textDrawn());
        rig.refresh(1); // one second: not yet a refresh
        rig.popup->repaint();
        QVERIFY(rig.popup->textDrawn());
        // On the second refresh(1), two seconds reach the refresh of 2. With one alarm, the step
        // lands on that alarm again and the blink starts over blank.
        rig.refresh(1);
        QCOMPARE(rig.shown(), qMakePair(0, 0)); // the same alarm again
        rig.popup->repaint();
        QVERIFY(!rig.popup->textDrawn());
    }

    void alarmsOfTheShownGroupsTakeTurns() {
        PopupRig rig;
        // The middle group is not shown: its alarm never comes up.
        rig.alarms.load({shownGroup({1, 1}, 0), shownGroup({1}, 5, 0), shownGroup({1}, 10)});
        setBit(hm(0), 1);
        setBit(hm(1), 1);
        setBit(hm(5), 1);
        setBit(hm(10), 1);
        rig.make(popupSetup(), 3);
        QList<QPair<int, int>> order;
        for (int i = 0; i < 4; ++i) {
            rig.refresh();
            order.append(rig.shown());
        }
        // Group 0's two alarms, then group 2's, then back to group 0; HM5 of group 1 never
        // appears.
        QCOMPARE(order, (QList<QPair<int, int>>{{0, 0}, {0, 1}, {2, 0}, {0, 0}}));
    }

    void singleModeKeepsTheFirstAlarm() {
        PopupRig rig;
        rig.alarms.load({shownGroup({1, 1}, 0)});
        setBit(hm(0), 1);
        setBit(hm(1), 1);
        aadisp::Popup setup = popupSetup();
        // Bit 2 of option keeps the popup at position 0 across refreshes, although position 1 also
        // holds an alarm.
        setup.option |= 1u << 2;
        rig.make(setup, 1);
        rig.refresh();
        rig.refresh();
        QCOMPARE(rig.shown(), qMakePair(0, 0));
    }

    void restoredAlarmsLeaveAndTheLastHidesIt() {
        PopupRig rig;
        rig.alarms.load({shownGroup({1, 1}, 0)});
        setBit(hm(0), 1);
        setBit(hm(1), 1);
        rig.make(popupSetup(), 1);
        rig.refresh();
        QCOMPARE(rig.shown(), qMakePair(0, 0));
        setBit(hm(0), 0);
        rig.refresh();
        // Clearing HM0 moves the popup to the remaining alarm at position 1, where it stays;
        // clearing HM1 leaves nothing to show, and the popup hides.
        QCOMPARE(rig.shown(), qMakePair(0, 1));
        rig.refresh();
        QCOMPARE(rig.shown(), qMakePair(0, 1));
        QVERIFY(rig.popup->isVisible());
        setBit(hm(1), 0);
        rig.refresh();
        QVERIFY(rig.popup->isHidden());
    }

    void levelFilter_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QList<int>>("positions");
        QTest::newRow("0 shows every level") << 0 << QList<int>{0, 1, 2};
        // The levels are 1, 3 and 2 for positions 0 to 2: filter 3 leaves only position 1, so each
        // of the three refreshes shows it.
        QTest::newRow("3 shows level 3 only") << 3 << QList<int>{1, 1, 1};
    }
    void levelFilter() {
        QFETCH(int, value);
        QFETCH(QList<int>, positions);
        PopupRig rig;
        rig.alarms.load({shownGroup({1, 3, 2}, 0)});
        for (int i = 0; i < 3; ++i)
            setBit(hm(i), 1);
        aadisp::Popup setup = popupSetup();
        setup.deviceFlags = 1 << 1;
        // Device slot 1, enabled by bit 1 of deviceFlags, supplies the level filter from HD10.
        setup.devices[1] = hd(10);
        partdev::put(hd(10), value);
        rig.make(setup, 1);
        QList<int> seen;
        for (int i = 0; i < 3; ++i) {
            rig.refresh();
            seen.append(rig.popup->shownPosition());
        }
        QCOMPARE(seen, positions);
    }

    void groupSelection() {
        PopupRig rig;
        // Selection takes the group even when it is not marked as shown.
        rig.alarms.load({shownGroup({1}, 0), shownGroup({1}, 5, 0)});
        setBit(hm(0), 1);
        setBit(hm(5), 1);
        aadisp::Popup setup = popupSetup();
        setup.deviceFlags = 1 << 4;
        setup.devices[4] = hd(11);
        rig.make(setup, 2);
        // HD11 names a 1-based group: 2 selects group index 1, the unmarked one, and the popup
        // stays on its single alarm.
        partdev::put(hd(11), 2);
        rig.refresh();
        QVERIFY(rig.popup->isVisible());
        QCOMPARE(rig.shown(), qMakePair(1, 0));
        rig.refresh();
        QCOMPARE(rig.shown(), qMakePair(1, 0));
        partdev::put(hd(11), 0);
        rig.refresh();
        QVERIFY(rig.popup->isHidden());
        partdev::put(hd(11), 3); // above the group count
        rig.refresh();
        QVERIFY(rig.popup->isHidden());
    }

    void touchModeTwoSwitchesTheMessageAndWritesIt() {
        PopupRig rig;
        rig.alarms.load({shownGroup({1}, 0)});
        setBit(hm(0), 1);
        aadisp::Popup setup = popupSetup();
        setup.option |= 2u << 18;
        setup.deviceFlags = 1 << 0;
        setup.devices[0] = hd(12);
        partdev::put(hd(12), 1); // Middle
        rig.make(setup, 1);
        rig.refresh();
        rig.touch();
        // A touch moves the message from 1 to 2 and writes it to HD12; the next touch wraps to 0,
        // so touches cycle through 0, 1 and 2.
        QCOMPARE(partdev::get(hd(12)), 2);
        QCOMPARE(rig.popup->displayedMessage(), uint8_t(2));
        QCOMPARE(rig.alarms.writes.last().writer, QString("Advance Alarm Popup"));
        rig.touch();
        QCOMPARE(partdev::get(hd(12)), 0);
    }

    void touchWriteBlock() {
        PopupRig rig;
        rig.alarms.load({shownGroup({1}, 0), shownGroup({7}, 5)});
        setBit(hm(5), 1);
        aadisp::Popup setup = popupSetup();
        setup.option |= 1u << 18; // a screen action to a page that does not exist
        setup.writeOn = 1;
        setup.writeFlags = 1 << 1 | 1 << 5 | 1 << 11;
        // The write block starts at HD50; only HM5, in the second group, is in alarm.
        setup.writeFirst = hd(50);
        rig.make(setup, 2);
        partdev::put(hd(53), 99);
        partdev::put(hd(54), 98);
        rig.refresh();
        rig.touch();
        // HD50 gets 2, HD51 holds today's yyyyMMdd as one 32-bit value, HD53 gets the item's level
        // 7, and HD54 keeps its 98.
        QCOMPARE(partdev::get(hd(50)), 2);
        const uint32_t date = rig.alarms.clock.current().date().toString("yyyyMMdd").toUInt();
        QCOMPARE(uint32_t(partdev::get(hd(51, 1, 2, 2))), date);
        QCOMPARE(partdev::get(hd(53)), 7);
        QCOMPARE(partdev::get(hd(54)), 98);
        // Below the touch level nothing happens.
        rig.alarms.writes.clear();
        aadisp::Popup guarded = setup;
        // cleanup sets the security level to 0 after each test, so a touch level of 2 is above the
        // user's, and the new popup built over the first writes nothing.
        guarded.touchLevel = 2;
        rig.make(guarded, 2);
        rig.refresh();
        rig.touch();
        QVERIFY(rig.alarms.writes.isEmpty());
    }

    void aLevelAboveTheUsersHidesIt() {
        PopupRig rig;
        rig.alarms.load({shownGroup({1}, 0)});
        setBit(hm(0), 1);
        aadisp::Popup setup = popupSetup();
        setup.showLevel = 2;
        rig.make(setup, 1);
        rig.refresh();
        QVERIFY(rig.popup->isHidden());
        securityStore.setCurrentLevel(2);
        rig.refresh();
        QVERIFY(rig.popup->isVisible());
        // The level is checked at every refresh, so dropping to 1 hides the popup again.
        securityStore.setCurrentLevel(1);
        rig.refresh();
        QVERIFY(rig.popup->isHidden());
    }

    void listModeTouchesTheTextsAsPainted() {
        PopupRig rig;
        rig.alarms.load({shownGroup({1, 1}, 0)});
        setBit(hm(0), 1);
        // HM0 is raised three scans before HM1, so the two list entries have different times.
        rig.alarms.scans(3);
        setBit(hm(1), 1);
        aadisp::Popup setup = popupSetup();
        setup.option |= 1u << 3 | 3u << 4 | 2u << 18; // list, 80 pixels a paint, message switch
        setup.writeOn = 1;
        setup.writeFlags = 1 << 11 | 1 << 13;
        setup.writeFirst = hd(60);
        rig.make(setup, 1);
        partdev::put(hd(61), 55);
        rig.refresh();
        // Both alarms are in the list after one refresh.
        QCOMPARE(rig.popup->listEntries().size(), 2);
        rig.touch(790); // nothing painted yet
        QVERIFY(rig.alarms.writes.isEmpty());
        for (int i = 0; i < 4; ++i)
            rig.popup->repaint();
        const auto &entries = rig.popup->listEntries();
        // Four paints at 80 pixels each scroll by 320. A touch one pixel past the first entry's
        // start picks it as position 0 of group 0 and writes 1 to HD60.
        QCOMPARE(rig.popup->scrollOffset(), 320);
        QCOMPARE(entries[0].startX, 480 + 80);
        QVERIFY(entries[0].width > 0);
        rig.touch(entries[0].startX + 1);
        QCOMPARE(rig.shown(), qMakePair(0, 0));
        QCOMPARE(partdev::get(hd(60)), 1);
        QCOMPARE(partdev::get(hd(61)), 55); // no count in list mode, its word kept
    }

    void theLoaderMakesItAndTheMenuGivesItBack() {
        ScreenFixture f;
        f.project.page({1, 1, 0, 0, 0, 0});
        QVERIFY(f.writePage(1, screenfile::ScreenFileWriter().size(800, 480)));
        QVERIFY(f.load());
        aarec::Group g = shownGroup({1}, 0);
        QFile file(projectFolder + QStringLiteral("AdvanceAlarm.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(aadisp::advanceAlarmDatWithPopup(popupSetup(), {g}));
        file.close();
        // Each step reads what the step before produced: the dat file on disk, then the core
        // tables that loadAdvanceAlarms fills, then the manager and the popup built from those
        // tables.
        loadAdvanceAlarms();
        advanceAlarmManager.loadFromCoreTables();
        advancealarmpopup::createFromCoreTables();
        auto *popup = qobject_cast<HMI_AdvanceAlarmPopup *>(advanceAlarmPopup.data());
        QVERIFY(popup);
        QCOMPARE(popup->objectName(), QString("advalarmpopup"));
        QCOMPARE(popup->parentWidget(), static_cast<QWidget *>(baseWindow));
        QVERIFY(popup->isHidden());

        QVERIFY(screenLoader.changeScreen(1, 0));
        // The fixture keeps the panel's frame hidden; the menu hides only a popup that shows.
        for (QWidget *w = currentPage; w; w = w->parentWidget())
            w->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window()));
        partdev::put(hm(0), 1);
        advanceAlarmManager.scan();
        // showPopup moves the popup onto the current page before showing it.
        popup->showPopup();
        QCOMPARE(popup->parentWidget(), static_cast<QWidget *>(currentPage));
        QVERIFY(popup->isVisible());
        currentPage->enterSystemMenu();
        QVERIFY(popup->isHidden());
        // The system menu hides the popup and gives it back to baseWindow as a child widget, not
        // as a window of its own.
        QCOMPARE(popup->parentWidget(), static_cast<QWidget *>(baseWindow));
        QVERIFY(!popup->isWindow());
        // This test loaded the global manager directly, so it empties the manager before the next
        // test.
        advanceAlarmManager.clear();
    }
};

QTEST_MAIN(AdvanceAlarmPopupTest)
#include "test_advancealarmpopup.moc"
