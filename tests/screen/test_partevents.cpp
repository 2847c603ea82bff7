// Part events: the event numbers, and the six forwarders that pick their receivers among the
// host's direct children by objectName.
#include "screen/hmi_overlaywindow.h"
#include "screen/hmi_userpage.h"
#include "screen/partevents.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "support/screenfixture.h"

#include <QtTest>

using namespace screenfile;

class PartEventsTest : public QObject {
    Q_OBJECT
private slots:
    void eventNumbers() {
        // The refresh and tick event numbers are fixed values that the parts match on.
        QCOMPARE(int(partevents::PartRefreshEvent), 11508);
        QCOMPARE(int(partevents::PartTickEvent), 11509);
        // Each command range check is probed at its last accepted number and at the first number
        // past it.
        QVERIFY(partevents::isListCommand(11613) && !partevents::isListCommand(11614));
        QVERIFY(partevents::isAdvanceAlarmTableCommand(11711) &&
                !partevents::isAdvanceAlarmTableCommand(11712));
        QVERIFY(partevents::isHistoryTrendCommand(11810) && !partevents::isHistoryTrendCommand(11811));
        QVERIFY(partevents::isLoggingListCommand(11901) && !partevents::isLoggingListCommand(11902));
    }

    void forwardersReachTheirPartsOnly_data() {
        // Each row gives a forwarder's index in the table below and the two part names it must
        // reach: its own name and that name with "2".
        QTest::addColumn<int>("forwarder");
        QTest::addColumn<QStringList>("reached");
        const QStringList all = {"alarmhistory",      "alarmlist",         "datalist",
                                 "advancealarmtable", "historytrendchart", "LoggingDataList"};
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(qPrintable(all[i])) << i << QStringList{all[i], all[i] + "2"};
    }
    void forwardersReachTheirPartsOnly() {
        QFETCH(int, forwarder);
        QFETCH(QStringList, reached);
        ScreenFixture f;
        f.project.page({1, 1, 0, 0, 0, 0}).window({3, 3, 0, 0, 0, 0});
        ScreenFileWriter page;
        // The page carries eleven parts: the six base names and five of their "2" variants.
        // "datalist2" is left out here and placed in window 3.
        page.size(800, 600).options(2u << 6).slot1(0, 0);
        for (const char *name : {"alarmhistory", "alarmlist", "datalist", "advancealarmtable",
                                 "historytrendchart", "LoggingDataList", "alarmhistory2", "alarmlist2",
                                 "advancealarmtable2", "historytrendchart2", "LoggingDataList2"})
            page.add(ScreenFixture::testPart(0, 0, name));
        QVERIFY(f.writePage(1, page));
        // An in-page window holds the second data list: a page button reaches it too.
        QVERIFY(f.writeWindow(
            3, ScreenFileWriter().size(10, 10).add(ScreenFixture::testPart(0, 0, "datalist2"))));
        QVERIFY(f.load());
        QVERIFY(screenLoader.changeScreen(1, 0));
        // Opens window 3 inside the page. Its "datalist2" part becomes a descendant of the page,
        // and the data list forwarder must reach it there.
        currentPage->openSupWin(1, 3);
        QEvent command(QEvent::Type(partevents::kListPageDown));
        using Forwarder = void (HMI_UserPage::*)(QEvent *);
        const Forwarder forwarders[] = {
            &HMI_UserPage::sendAlarmHistoryEvent,      &HMI_UserPage::sendAlarmListEvent,
            &HMI_UserPage::sendDataListEvent,          &HMI_UserPage::sendAdvanceAlarmTableEvent,
            &HMI_UserPage::sendHistoryTrendChartEvent, &HMI_UserPage::sendLoggingDataListEvent};
        (currentPage->*forwarders[forwarder])(&command);
        QStringList got;
        // findChildren is recursive, so this also inspects the parts inside the in-page window.
        for (TestPart *part : currentPage->findChildren<TestPart *>())
            if (!part->commands.isEmpty()) {
                QCOMPARE(part->commands, QList<int>{partevents::kListPageDown});
                // The in-page window's parts carry the prefix "sp1_3_", which is stripped so they
                // compare with the plain names.
                got << part->objectName().remove(QStringLiteral("sp1_3_"));
            }
        // Besides its two own parts, each forwarder must leave the other nine parts untouched,
        // including those whose names share a word such as "alarm".
        QCOMPARE(got, reached);
    }

    void popupCommandsStayInThePopup() {
        ScreenFixture f;
        f.project.page({1, 1, 0, 0, 0, 0}).window({3, 3, 0, 0, 0, 0});
        QVERIFY(f.writePage(
            1, ScreenFileWriter().size(800, 600).add(ScreenFixture::testPart(0, 0, "historytrendchart"))));
        QVERIFY(f.writeWindow(
            3, ScreenFileWriter().size(100, 100).add(ScreenFixture::testPart(0, 0, "historytrendchart"))));
        QVERIFY(f.load());
        QVERIFY(screenLoader.changeScreen(1, 0));
        // The popup in slot 1 holds a part with the same name as one on the current page.
        QCOMPARE(screenLoader.openOverlapWin(1, 3), 1);
        QEvent command(QEvent::Type(partevents::kHistoryTrendCommandFirst));
        popupSlotWindow[1]->sendHistoryTrendChartEvent(&command);
        QCOMPARE(popupSlotWindow[1]->findChild<TestPart *>()->commands.size(), 1);
        // The page's same-named part got nothing, so the popup's forwarder does not reach back to
        // the page.
        QCOMPARE(currentPage->findChild<TestPart *>()->commands.size(), 0);
    }

    void aReceiverThatRemovesSiblingsIsSafe() {
        QWidget host;
        auto *first = new TestPart(&host);
        first->setObjectName("datalist");
        QPointer<TestPart> second = new TestPart(&host);
        second->setObjectName("datalist");
        // The first receiver deletes the second before its turn.
        QEvent refresh(partevents::PartRefreshEvent);
        // The filter deletes the second part while the first is receiving the event. It returns
        // false, so the first part still handles the refresh itself.
        struct Deleter : QObject {
            QPointer<TestPart> victim;
            bool eventFilter(QObject *, QEvent *e) override {
                if (e->type() == partevents::PartRefreshEvent) delete victim.data();
                return false;
            }
        } deleter;
        deleter.victim = second;
        first->installEventFilter(&deleter);
        sendToParts(&host, &refresh, QString(), {QStringLiteral("draw")});
        // The walk must notice that the second part was deleted and neither deliver to it nor
        // crash.
        QVERIFY(second.isNull());
        QCOMPARE(first->refreshes, 1);
    }

    // The tick's roster: the filtered parts in child order, a part that came or went since the
    // last send taken into account, and a walk that survives receivers removing siblings, adding
    // parts or closing the host.
    void rosterSendsLikeTheWalk() {
        QWidget host;
        // A child that is not a widget tests that the walk skips non-widget children.
        new QObject(&host); // not a widget: never a receiver
        QList<TestPart *> parts;
        for (const char *name : {"lamp1", "draw2", "lamp3", "advalarmpopup4", "lamp5"}) {
            parts << new TestPart(&host);
            parts.last()->setObjectName(name);
        }
        // Parts named after the listed words, here "draw2" and "advalarmpopup4", are left out of
        // the roster.
        PartRoster roster({QStringLiteral("draw"), QStringLiteral("advalarmpopup")});
        QStringList order;
        struct Recorder : QObject {
            QStringList *order = nullptr;
            bool eventFilter(QObject *o, QEvent *e) override {
                if (e->type() == partevents::PartTickEvent) *order << o->objectName();
                return false;
            }
        } recorder;
        recorder.order = &order;
        for (TestPart *part : parts)
            part->installEventFilter(&recorder);
        QEvent tick(partevents::PartTickEvent);
        roster.send(&host, &tick);
        QCOMPARE(order, (QStringList{"lamp1", "lamp3", "lamp5"}));

        // Parts added and removed between sends are seen at the next send.
        delete parts.takeAt(2); // lamp3
        auto *added = new TestPart(&host);
        added->setObjectName("lamp6");
        added->installEventFilter(&recorder);
        order.clear();
        roster.send(&host, &tick);
        QCOMPARE(order, (QStringList{"lamp1", "lamp5", "lamp6"}));
    }

    void rosterWalkSurvivesItsReceivers_data() {
        QTest::addColumn<int>("action"); // 0 delete a later sibling, 1 add a part, 2 delete the host
        QTest::addColumn<QStringList>("reached");
        QTest::newRow("a later sibling deleted") << 0 << QStringList{"lamp1"};
        QTest::newRow("a part added") << 1 << QStringList{"lamp1", "lamp2"};
        QTest::newRow("the host deleted") << 2 << QStringList{"lamp1"};
    }
    void rosterWalkSurvivesItsReceivers() {
        QFETCH(int, action);
        QFETCH(QStringList, reached);
        // The host lives on the heap behind a QPointer so that one case can delete it mid-walk and
        // the test can see it go.
        QPointer<QWidget> host = new QWidget;
        auto *first = new TestPart(host);
        first->setObjectName("lamp1");
        QPointer<TestPart> second = new TestPart(host);
        second->setObjectName("lamp2");
        PartRoster roster({QStringLiteral("draw")});
        QEvent refresh(partevents::PartRefreshEvent);
        roster.send(host, &refresh); // the roster is built before the receivers act
        struct Actor : QObject {
            int action = 0;
            QPointer<QWidget> host;
            QPointer<TestPart> victim;
            // Acts only when the first part receives the refresh, before the walk moves on to the
            // second.
            bool eventFilter(QObject *receiver, QEvent *e) override {
                if (e->type() != partevents::PartRefreshEvent) return false;
                if (action == 0) delete victim.data();
                // The new part has no recorder, so it never shows in `got`. This case checks that
                // the walk still reaches lamp2 after a part is added.
                if (action == 1) new TestPart(host);
                if (action == 2) {
                    // The receiver leaves first: it is still handling this event.
                    receiver->setParent(nullptr);
                    delete host.data();
                }
                return false;
            }
        } actor;
        actor.action = action;
        actor.host = host;
        actor.victim = second;
        first->installEventFilter(&actor);
        // The first send already refreshed both parts, so the checks below count from these
        // baselines.
        const int firstBefore = first->refreshes;
        const int secondBefore = second ? second->refreshes : 0;
        QStringList got;
        struct Recorder : QObject {
            QStringList *got = nullptr;
            bool eventFilter(QObject *o, QEvent *e) override {
                if (e->type() == partevents::PartRefreshEvent) *got << o->objectName();
                return false;
            }
        } recorder;
        recorder.got = &got;
        // Qt runs the most recently installed filter first. The recorder therefore logs lamp1
        // before the actor deletes anything.
        first->installEventFilter(&recorder);
        if (second) second->installEventFilter(&recorder);
        roster.send(host, &refresh);
        QCOMPARE(got, reached);
        QCOMPARE(first->refreshes, firstBefore + 1);
        // Only the add case leaves lamp2 alive and reached; it must get exactly one more refresh.
        if (action == 1) QCOMPARE(second->refreshes, secondBefore + 1);
        QCOMPARE(host.isNull(), action == 2);
        // In the host-deleting case lamp1 was detached and outlived the host, so it is deleted
        // here. Deleting a null host is a no-op.
        if (!first->parent()) delete first;
        delete host.data();
    }
};

QTEST_MAIN(PartEventsTest)
#include "test_partevents.moc"
