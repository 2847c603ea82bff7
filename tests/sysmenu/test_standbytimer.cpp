// The stand-by timer: dark after the stand-by minutes, the waking touch dropped, the stand-by
// screen instead of darkness, the daily wake and sleep arming on a set clock, and a project
// reset that leaves no timer behind.
#include "core/clock.h"
#include "core/coretables.h"
#include "core/params.h"
#include "screen/standbytimer.h"

#include <QAbstractEventDispatcher>
#include <QTimer>
#include <QtTest>

namespace {
// Fires the stand-by timer as its time-out would.
void timeOut() {
    QVERIFY(standByQTimer());
    QMetaObject::invokeMethod(standByQTimer(), "timeout");
}

void setWakeSlot(int slot, const char *on, const char *off) {
    systemValues.wakeupEnable = slot;
    SystemParameters[std::size_t(STANDBY_WAKEUP_TIME_A_ON + 2 * (slot - 1))].set(on);
    SystemParameters[std::size_t(STANDBY_WAKEUP_TIME_A_ON + 1 + 2 * (slot - 1))].set(off);
}
} // namespace

class StandByTimerTest : public QObject {
    Q_OBJECT
    ProjectStandBy pair;

private slots:
    void init() {
        resetSystemParameters();
        standByRecord.fill(0);
    }
    void cleanup() { deleteProjectStandBy(pair); }

    void darkAfterTheStandByMinutesAndTheWakingTouchIsDropped() {
        systemValues.standbyTime = 5;
        createProjectStandBy(pair);
        QVERIFY(currentStandByTimer() == pair.standBy);
        QTimer *timer = standByQTimer();
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 5 * 60000);

        QCOMPARE(currentStandByTimer()->lcdon(), false); // lit: restarts the five minutes
        QVERIFY(timer->isActive());
        timeOut();
        QVERIFY(!timer->isActive());                    // dark
        QCOMPARE(currentStandByTimer()->lcdon(), true); // only wakes
        QVERIFY(timer->isActive());
        QCOMPARE(currentStandByTimer()->lcdon(), false);

        // A saved parameter takes effect at the next touch: the one object reads it anew.
        systemValues.standbyTime = 2;
        QCOMPARE(currentStandByTimer()->lcdon(), false);
        QCOMPARE(timer->interval(), 2 * 60000);
    }

    void standByOffNeverDropsATouch() {
        createProjectStandBy(pair);
        QVERIFY(!standByQTimer());
        QCOMPARE(currentStandByTimer()->lcdon(), false);
        QVERIFY(!pair.wakeSleep);
    }

    void standByScreenAtEveryTimeOut() {
        systemValues.standbyTime = 5;
        standByRecord[0] = 1;
        standByRecord[1] = 7; // screen 7, little-endian u32 at 1..4
        createProjectStandBy(pair);
        int requests = 0;
        // The request goes to the screen control; count the time-outs that keep the panel lit.
        for (int i = 0; i < 3; ++i) {
            timeOut();
            if (standByQTimer()->isActive()) ++requests;
        }
        QCOMPARE(requests, 3);
        QCOMPARE(currentStandByTimer()->lcdon(), false); // never dark, so never dropped
    }

    void wakeAndSleepArming_data() {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("wake");
        QTest::addColumn<int>("expectedMs");
        QTest::newRow("30 s ahead") << QTime(6, 59, 30) << "07:00:00" << 30000;
        QTest::newRow("0.4 s past: next day") << QTime(7, 0, 0, 400) << "07:00:00" << 86400000;
        QTest::newRow("same second: next day") << QTime(7, 0, 0) << "07:00:00" << 86400000;
        QTest::newRow("0.6 s ahead: next day") << QTime(6, 59, 59, 400) << "07:00:00" << 86400000;
        QTest::newRow("unreadable: midnight") << QTime(23, 0, 0) << "7 o'clock" << 3600000;
        QTest::newRow("earlier today: tomorrow") << QTime(8, 0, 0) << "07:00:00" << 23 * 3600000;
    }
    void wakeAndSleepArming() {
        QFETCH(QTime, now);
        QFETCH(QString, wake);
        QFETCH(int, expectedMs);
        clk::ManualClock clock(QDateTime(QDate(2024, 5, 1), now));
        setWakeSlot(3, wake.toLatin1().constData(), "22:00:00");
        createProjectStandBy(pair);
        QVERIFY(pair.wakeSleep);
        QCOMPARE(pair.wakeSleep->wakeTimer()->interval(), expectedMs);
        QVERIFY(pair.wakeSleep->wakeTimer()->isActive());
        QVERIFY(pair.wakeSleep->sleepTimer()->isActive());
    }

    void wakeRearmsForTheNextDayAndSleepMarksAsleep() {
        clk::ManualClock clock(QDateTime(QDate(2024, 5, 1), QTime(6, 59, 30)));
        setWakeSlot(1, "07:00:00", "21:59:30");
        createProjectStandBy(pair);
        StandByTimer *schedule = pair.wakeSleep;
        QCOMPARE(schedule->sleepTimer()->interval(), 15 * 3600000);
        clock.set(QDateTime(QDate(2024, 5, 1), QTime(21, 59, 30)));
        QMetaObject::invokeMethod(schedule->sleepTimer(), "timeout");
        QVERIFY(schedule->isAsleep());
        QCOMPARE(schedule->sleepTimer()->interval(), 86400000);
        // A touch on the schedule's object wakes it and is dropped.
        QCOMPARE(schedule->lcdon(), true);
        QVERIFY(!schedule->isAsleep());
        clock.set(QDateTime(QDate(2024, 5, 2), QTime(7, 0, 0, 400)));
        QMetaObject::invokeMethod(schedule->wakeTimer(), "timeout");
        QCOMPARE(schedule->wakeTimer()->interval(), 86400000);
        // The touches of the panel ask the stand-by object, which the schedule leaves awake.
        QVERIFY(pair.standBy != schedule);
        QVERIFY(!pair.standBy->isAsleep());
    }

    void resetWhileDarkLeavesNoTimer() {
        systemValues.standbyTime = 5;
        setWakeSlot(2, "07:00:00", "19:00:00");
        createProjectStandBy(pair);
        QPointer<QTimer> timer = standByQTimer();
        QPointer<QTimer> wake = pair.wakeSleep->wakeTimer();
        timeOut();
        QVERIFY(!timer->isActive());
        deleteProjectStandBy(pair);
        QVERIFY(!timer && !wake);
        QVERIFY(!standByQTimer());
        QVERIFY(!currentStandByTimer());
        // The next load starts lit.
        createProjectStandBy(pair);
        QVERIFY(standByQTimer()->isActive());
        QCOMPARE(currentStandByTimer()->lcdon(), false);
    }

    void aSecondLoadReplacesTheFirstPair() {
        systemValues.standbyTime = 5;
        createProjectStandBy(pair);
        QPointer<StandByTimer> first = pair.standBy;
        QPointer<QTimer> firstTimer = standByQTimer();
        createProjectStandBy(pair);
        QVERIFY(!first && !firstTimer);
        QVERIFY(QAbstractEventDispatcher::instance()->registeredTimers(pair.standBy).isEmpty());
        QCOMPARE(QAbstractEventDispatcher::instance()->registeredTimers(standByQTimer()).size(), 1);
    }
};

QTEST_MAIN(StandByTimerTest)
#include "test_standbytimer.moc"
