// The background scheduler on a set clock: periodic macros by their periods within the hour,
// the round robin and its exclusions, sub-macros and missing files, run conditions, one start
// per refresh, and a stop that never waits on an endless macro.
#include "core/clock.h"
#include "core/conditions.h"
#include "core/globals.h"
#include "core/segments.h"
#include "macro/hmi_script.h"
#include "screen/screenloader.h"
#include "support/macrowriter.h"
#include "support/partdevices.h"
#include "support/testenv.h"

#include <QElapsedTimer>
#include <QtTest>
#include <cstring>
#include <memory>

using namespace macrowriter;

namespace {
// Each macro n counts its runs in HD n.
QByteArray counting(int n) {
    Assembler m;
    m.device(Inc, Device{"HD", n, 1, 1, 255, 0, 0});
    m.end();
    return m.bytes();
}

int runs(int n) {
    return partdev::get(partdev::hd(n));
}

QDateTime at(int minute, int second, int ms = 0) {
    return QDateTime(QDate(2026, 3, 1), QTime(10, minute, second, ms));
}

bool writeProject(const QList<Record> &records, const QList<int> &files) {
    const QString folder = ScreenLoader::projectFilePath("macro");
    if (!QDir().mkpath(folder)) return false;
    for (int id : files) {
        QFile f(ScreenLoader::projectFilePath(QStringLiteral("macro/byte_%1.mco").arg(id)));
        if (!f.open(QIODevice::WriteOnly) || f.write(counting(id)) < 0) return false;
    }
    QFile dat(ScreenLoader::projectFilePath("macro.dat"));
    return dat.open(QIODevice::WriteOnly) && dat.write(macroDat(records)) >= 0;
}

Record periodic(int id, uint8_t flag, uint16_t seconds) {
    Record r;
    r.id = id;
    r.periodic = flag;
    r.periodSeconds = seconds;
    return r;
}
Record plain(int id) {
    Record r;
    r.id = id;
    return r;
}
} // namespace

class TestScheduler : public QObject {
    Q_OBJECT

    std::unique_ptr<TempCwd> cwd;
    std::unique_ptr<clk::ManualClock> clock;

    // One refresh of the page tick: the periodic scan, then the round robin; waits for the run.
    static QList<int> refresh(HMI_Script &s) {
        QList<int> before;
        for (int n = 1; n <= 9; ++n)
            before << runs(n);
        const bool periodicStarted = s.startPeriodicMacro();
        const bool nextStarted = s.startNextMacro();
        s.wait();
        QList<int> ran;
        for (int n = 1; n <= 9; ++n)
            if (runs(n) != before[n - 1]) ran << n;
        if (periodicStarted && nextStarted) ran << -1; // two starts in one refresh
        return ran;
    }

private slots:
    void init() {
        resetCoreGlobals();
        createSharedSegments();
        cwd = std::make_unique<TempCwd>();
        clock = std::make_unique<clk::ManualClock>(at(0, 10));
    }
    void cleanup() {
        clock.reset();
        cwd.reset();
        resetCoreGlobals();
    }

    // Periods 2 s and 3 s: one start per refresh, the scan resuming after the last started.
    void twoPeriods() {
        QVERIFY(writeProject({periodic(1, 1, 2), periodic(2, 1, 3)}, {1, 2}));
        HMI_Script s(nullptr, nullptr);
        QCOMPARE(refresh(s), QList<int>{1});
        QCOMPARE(refresh(s), QList<int>{2});
        QCOMPARE(refresh(s), QList<int>{});
        clock->advance(1900);
        QCOMPARE(refresh(s), QList<int>{});
        clock->advance(100); // 2.0 s after macro 1
        QCOMPARE(refresh(s), QList<int>{1});
        clock->advance(1000); // both due now: the scan starts after macro 1
        QCOMPARE(refresh(s), QList<int>{2});
        QCOMPARE(refresh(s), QList<int>{});
        clock->advance(1000);
        QCOMPARE(refresh(s), QList<int>{1});
    }

    // The time base is the hour: 3600 s is never due; the wrap makes a macro due at once.
    void hourBase() {
        QVERIFY(writeProject({periodic(1, 1, 3600), periodic(2, 1, 2)}, {1, 2}));
        HMI_Script s(nullptr, nullptr);
        for (const QDateTime &t : {at(0, 0), at(30, 0), at(59, 59, 999), at(0, 0, 1)}) {
            clock->set(t);
            refresh(s);
            refresh(s);
        }
        QCOMPARE(runs(1), 0);
        clock->set(at(59, 59));
        refresh(s);
        const int before = runs(2);
        clock->set(at(0, 0, 500).addSecs(3600)); // 1.5 s later, in the next hour
        QCOMPARE(refresh(s), QList<int>{2});
        QCOMPARE(runs(2), before + 1);
    }

    // A macro blocked when due counts as run: it waits a whole period.
    void blockedForAPeriod() {
        ConditionBlock condition{};
        condition.modeWord = 1 << 8; // runs while the bit is 1
        condition.limit.tag = partdev::tag(partdev::hm(100));
        Record r = periodic(1, 1, 2);
        r.condition = QByteArray(reinterpret_cast<const char *>(&condition), sizeof condition);
        QVERIFY(writeProject({r}, {1}));
        HMI_Script s(nullptr, nullptr);
        QCOMPARE(refresh(s), QList<int>{});
        partdev::put(partdev::hm(100), 1 << (100 % 8));
        clock->advance(1000);
        QCOMPARE(refresh(s), QList<int>{});
        clock->advance(1000);
        QCOMPARE(refresh(s), QList<int>{1});
    }

    // The round robin: records in turn, leaving out flag-1 periodic, sub-macro, excluded and
    // missing ones; flag 2 is taken by both.
    void roundRobin() {
        Record sub = periodic(5, 1, 1);
        sub.subMacro = true;
        Record excluded = plain(4);
        excluded.noRoundRobin = true;
        QVERIFY(writeProject({periodic(1, 1, 3599), periodic(2, 2, 3599), plain(3), excluded, sub, plain(6)},
                             {1, 2, 3, 4, 5}));
        MacroVm button, page;
        HMI_Script s(&button, &page);
        // Macro 6 has no file; macro 5 is a sub-macro in every interpreter.
        for (MacroVm *vm : {&s.backgroundVm(), &button, &page}) {
            QVERIFY(vm->macroAt(1) && vm->macroAt(3));
            QVERIFY(!vm->macroAt(5) && !vm->macroAt(6));
        }
        page.setDeviceTable(&s.deviceTable());
        int failMacro = -1, failIndex = 0;
        QCOMPARE(page.runSubMacro(5, failMacro, failIndex), 0);
        QCOMPARE(runs(5), 1);

        QList<int> order;
        for (int i = 0; i < 5; ++i)
            order << refresh(s);
        QCOMPARE(order, (QList<int>{2, 3, 2, 3, 2}));
        QCOMPARE(runs(5), 1);
        QCOMPARE(runs(4), 0);
        QCOMPARE(runs(1), 0);
    }

    // With nothing for the round robin, a start runs only the simple-macro step.
    void simpleMacroStepOnly() {
        QVERIFY(writeProject({periodic(1, 1, 3599)}, {1}));
        HMI_Script s(nullptr, nullptr);
        QCOMPARE(refresh(s), QList<int>{});
        int steps = 0;
        s.simpleMacroStep = [&steps] { ++steps; };
        QVERIFY(s.startNextMacro());
        s.wait();
        QCOMPARE(steps, 1);
        QCOMPARE(runs(1), 0);
    }

    // No "macro.dat", or a short one: no scheduled macros, nothing to start.
    void missingOrShortFile() {
        {
            HMI_Script s(nullptr, nullptr);
            QCOMPARE(s.macroCount(), uint16_t(0));
            QVERIFY(!s.startPeriodicMacro());
            QVERIFY(!s.startNextMacro());
        }
        QVERIFY(writeProject({plain(1), plain(2)}, {1, 2}));
        QFile dat(ScreenLoader::projectFilePath("macro.dat"));
        QVERIFY(dat.resize(2 + 340 + 100));
        HMI_Script s(nullptr, nullptr);
        QCOMPARE(s.macroCount(), uint16_t(1));
        QCOMPARE(refresh(s), QList<int>{1});
    }

    // Deleting the scheduler during an endless background macro ends it at its next jump.
    void stopDuringEndlessMacro() {
        QVERIFY(writeProject({plain(1)}, {}));
        Assembler loop;
        const int top = loop.here();
        loop.device(Inc, Device{"HD", 1, 1, 1, 255, 0, 0});
        loop.op(Jump, top);
        QFile f(ScreenLoader::projectFilePath("macro/byte_1.mco"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(loop.bytes());
        f.close();
        auto s = std::make_unique<HMI_Script>(nullptr, nullptr);
        QVERIFY(s->startNextMacro());
        QTRY_VERIFY(runs(1) > 100);
        QVERIFY(s->isRunning());
        QVERIFY(!s->startNextMacro()); // busy
        QElapsedTimer timer;
        timer.start();
        s.reset();
        QVERIFY(timer.elapsed() < 1000);
    }
};

QTEST_GUILESS_MAIN(TestScheduler)
#include "test_scheduler.moc"
