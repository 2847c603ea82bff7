// The page tick: its guards, the order of its steps, its intervals on the hour-millisecond
// clock, the keypad and station conditions, the clock words, the language word and the buzzer.
#include "core/clock.h"
#include "core/commentstore.h"
#include "core/memoryimages.h"
#include "core/params.h"
#include "core/projectinfo.h"
#include "core/segments.h"
#include "platform/beep.h"
#include "screen/alarmservices.h"
#include "screen/bittriggerservice.h"
#include "screen/hmi_errormsg.h"
#include "screen/hmi_userpage.h"
#include "screen/loggingservices.h"
#include "screen/macrorunner.h"
#include "screen/pagetick.h"
#include "screen/panelscreen.h"
#include "screen/partevents.h"
#include "screen/screencontrol.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "screen/timedservices.h"
#include "support/screenfixture.h"

#include <QtTest>

using namespace screenfile;

namespace {
// Every service the tick calls, writing one line per call into a shared log.
class RecordingServices : public AlarmTickService,
                          public LoggingTickService,
                          public TimedTickService,
                          public BitTriggerService {
public:
    // Installs itself as all four services at once. The destructor resets each one, so a later
    // test never calls an object that no longer exists.
    explicit RecordingServices(QStringList &log) : m_log(log) {
        alarmservices::install(this);
        loggingservices::install(this);
        timedservices::install(this);
        bittriggerservice::install(this);
    }
    ~RecordingServices() override {
        alarmservices::reset();
        loggingservices::reset();
        timedservices::reset();
        bittriggerservice::reset();
    }
    // The four settings below are returned by the matching has/count queries. Setting them to zero
    // or false lets a test check that the tick skips the matching step.
    int blocks = 1;
    bool recipes = true;
    bool advanceRecipes = true;
    bool bitTriggerLists = true;
    // Called from inside scan(), so a test can change state part way through a tick.
    std::function<void()> onBitTriggerScan;

    void scanAdvanceAlarms() override { m_log << "advanceScan"; }
    void monitorAlarmHistory() override { m_log << "historyMonitor"; }
    int loggingBlockCount() const override { return blocks; }
    void sampleLogging() override { m_log << "loggingSample"; }
    bool hasRecipeTable() const override { return recipes; }
    void tickRecipeTable() override { m_log << "recipe"; }
    bool hasAdvanceRecipes() const override { return advanceRecipes; }
    void tickAdvanceRecipes() override { m_log << "advanceRecipe"; }
    void checkSoundTriggers() override { m_log << "sound"; }
    void checkTimeActions() override { m_log << "timeActions"; }
    void startPeriodicMacro() override { m_log << "periodicMacro"; }
    void startNextMacro() override { m_log << "nextMacro"; }
    bool hasActionLists() const override { return bitTriggerLists; }
    void scan() override {
        m_log << "bitTrigger";
        if (onBitTriggerScan) onBitTriggerScan();
    }

private:
    QStringList &m_log;
};

// Logs the periodic events an object receives as "refresh:<name>" and "tick:<name>".
class EventLog : public QObject {
public:
    explicit EventLog(QStringList &log) : m_log(log) {}
    void watch(QObject *object) { object->installEventFilter(this); }
    bool sawTextSetChange = false;

protected:
    // Logs refresh and tick events by object name. On each tick event it latches textSetChanged,
    // because the tick clears that flag before it returns. It returns false, so the part still
    // receives the event.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == PartRefreshEvent) m_log << "refresh:" + watched->objectName();
        if (event->type() == PartTickEvent) {
            m_log << "tick:" + watched->objectName();
            sawTextSetChange = sawTextSetChange || textSetChanged;
        }
        return false;
    }

private:
    QStringList &m_log;
};

// Writes the internal control byte. Its bits switch clock words, the error line, language
// following and the buzzer in the tests below.
void setControlByte(uint8_t bits) {
    storeField<uint8_t>(images::view(ConnInternal).data, imem::kControlByte, bits);
}

uint16_t internalWord(std::size_t offset) {
    return loadField<uint16_t>(images::view(ConnInternal).data, offset);
}

void setInternalWord(std::size_t offset, uint16_t value) {
    storeField<uint16_t>(images::view(ConnInternal).data, offset, value);
}

// A running panel on page 1 with a lamp, a static shape and a part named like the alarm
// popup; page 1 has a cyclic macro every 0 s, page 2 exists for screen changes. The page
// timer is stopped: the tests tick by hand.
struct TickBench {
    // Members are built in declaration order, so log exists before services and events, which hold
    // references to it. They are destroyed in reverse order, so the services are reset before log
    // goes away.
    QStringList log;
    ScreenFixture f;
    // A manual clock, so time moves only through advance() or set() and each interval is exact.
    clk::ManualClock clock{QDateTime(QDate(2024, 3, 4), QTime(10, 20, 30))};
    RecordingServices services{log};
    EventLog events{log};
    HMI_UserPage *page = nullptr;

    // cyclicFlags and cyclicSeconds go into page 1's table entry. The defaults, 1 and 0, run page
    // 1's cyclic macro on every tick.
    bool start(uint8_t cyclicFlags = 1, uint16_t cyclicSeconds = 0) {
        resetPageTickFlags();
        resetScreenControl();
        f.project.page({1, 1, 0, 0, cyclicFlags, cyclicSeconds}).page({2, 2, 1, 0, 0, 0});
        f.project.writeScreenMacro("cyclep", 1, "cyclep1");
        f.project.writeScreenMacro("openp", 2, "openp2");
        f.writePage(1, ScreenFileWriter()
                           .size(800, 600)
                           .add(ScreenFixture::testPart(5, 5, "lamp"))
                           .add(ScreenFixture::testPart(50, 5, "sp1_3_draw"))
                           .add(ScreenFixture::testPart(90, 5, "advalarmpopup")));
        f.writePage(2, ScreenFileWriter().size(800, 600));
        if (!f.load() || !screenLoader.changeScreen(1, 0)) return false;
        ScreenLoader::stopPageTimer();
        page = currentPage;
        for (QWidget *w = page; w; w = w->parentWidget())
            w->show();
        // Macro runs are logged into the same list as service calls, so the order of macros among
        // the tick's steps can be checked.
        macroengine::setProgramRunner(
            [this](const QByteArray &p) { log << "macro:" + QString::fromLatin1(p); });
        // Only widget children of the page are watched, so the log names the parts.
        for (QObject *child : page->children())
            if (child->isWidgetType()) events.watch(child);
        setRunState(RunRunning);
        // A baseline of station 0, a 100 ms refresh period, no repaint and a clear control byte,
        // which single tests then change.
        systemValues.stationNumber = 0;
        refreshPeriod = 100;
        repaintAllParts = 0;
        setControlByte(0);
        // Reports visibility because the tick does nothing for a hidden page.
        return page->isVisible();
    }

    void tick() {
        // Uses the real timer id when the page has one, and 1 otherwise.
        QTimerEvent e(pageTimerId ? pageTimerId : 1);
        QCoreApplication::sendEvent(page, &e);
    }
    // Ticks after moving the clock; returns what this tick logged.
    QStringList tickAfter(qint64 ms) {
        clock.advance(ms);
        log.clear();
        tick();
        return log;
    }
};

// The seven lines of the timed block, in the order one tick logs them.
QStringList timedBlock() {
    return {"sound",     "timeActions", "macro:cyclep1", "periodicMacro",
            "nextMacro", "tick:lamp",   "loggingSample"};
}
} // namespace

class TickTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test, so a beep handler from one test never records beeps in the next.
    void init() { platform::setBeepHandler({}); }

    void guardsStopEverything_data() {
        QTest::addColumn<int>("runState");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("opening");
        QTest::newRow("stopped") << int(RunStopped) << false << false;
        QTest::newRow("port opened") << int(RunPortOpened) << false << false;
        QTest::newRow("page hidden") << int(RunRunning) << true << false;
        QTest::newRow("project opening") << int(RunRunning) << false << true;
    }
    void guardsStopEverything() {
        QFETCH(int, runState);
        QFETCH(bool, hidden);
        QFETCH(bool, opening);
        TickBench b;
        QVERIFY(b.start());
        setRunState(runState);
        if (hidden) b.page->hide();
        projectOpening = opening ? 1 : 0;
        // With 1000 ms elapsed every interval would be due, so an empty log shows that the guard
        // stopped every step.
        QVERIFY(b.tickAfter(1000).isEmpty());
        projectOpening = 0;
    }

    void systemMenuLeavesOnlyTheAdvanceAlarmScan() {
        TickBench b;
        QVERIFY(b.start());
        // Page number 0 is the system menu. There, only the advance-alarm scan still runs.
        currentPageNumber = 0;
        QCOMPARE(b.tickAfter(1000), QStringList{"advanceScan"});
    }

    void stepsRunInOrder() {
        TickBench b;
        QVERIFY(b.start());
        QVERIFY(errorLine);
        b.events.watch(errorLine);
        QWidget popup, banner;
        popup.setObjectName("popupObject");
        banner.setObjectName("banner");
        b.events.watch(&popup);
        b.events.watch(&banner);
        // The pop-up and banner globals point at local widgets, so their refresh and tick lines
        // appear in the log. They are cleared again at the end, before the widgets are destroyed.
        advanceAlarmPopup = &popup;
        floatingBanner = &banner;
        screenControl.setOpenMode(1);
        screenControl.requestScreen(2, true); // applied by the tick's last step
        // The first group is the refresh block and the second is the timed block, followed by
        // triggers and recipes. The stored request for page 2 comes last, which runs openp2.
        const QStringList expected =
            QStringList{"advanceScan", "refresh:" + errorLine->objectName(), "historyMonitor", "refresh:lamp",
                        "refresh:advalarmpopup"} +
            QStringList{"sound",     "timeActions",         "macro:cyclep1", "periodicMacro", "nextMacro",
                        "tick:lamp", "refresh:popupObject", "tick:banner",   "loggingSample", "bitTrigger",
                        "recipe",    "advanceRecipe",       "macro:openp2"};
        QCOMPARE(b.tickAfter(1000), expected);
        QCOMPARE(currentPageNumber, uint16_t(2));
        advanceAlarmPopup = nullptr;
        floatingBanner = nullptr;
    }

    void errorLineAndKeypadConditions() {
        TickBench b;
        QVERIFY(b.start());
        b.events.watch(errorLine);
        // The no-error-line bit keeps the error line out of the refresh. An open keypad holds back
        // the timed block.
        setControlByte(imem::kCtlNoErrorLine);
        keypadWindowLink().isOpen = [] { return true; };
        // The timed block waits for the keypad; refresh, triggers and recipes go on.
        QCOMPARE(b.tickAfter(1000),
                 (QStringList{"advanceScan", "historyMonitor", "refresh:lamp", "refresh:advalarmpopup",
                              "bitTrigger", "recipe", "advanceRecipe"}));
        keypadWindowLink().isOpen = {};
        // mid(4, 7) skips the four refresh lines and takes the seven timed lines. No time passed,
        // so they fire only because their times were kept while the keypad was open.
        QCOMPARE(b.tickAfter(0).mid(4, 7), timedBlock()); // the times kept from before the keypad fire now
    }

    // The refresh block needs more than the period, so 100 ms is not enough but 101 ms is. The
    // half-second and second steps fire at 500 ms and 1000 ms or more.
    void intervalsOnTheHourMillisecondClock_data() {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("elapsedMs");
        QTest::addColumn<bool>("second");
        QTest::addColumn<bool>("half");
        QTest::addColumn<bool>("refreshBlock");
        QTest::newRow("100 ms period, exactly 100") << 100 << 100 << false << false << false;
        QTest::newRow("100 ms period, 101") << 100 << 101 << false << false << true;
        QTest::newRow("160 ms period, exactly 160") << 160 << 160 << false << false << false;
        QTest::newRow("160 ms period, 150") << 160 << 150 << false << false << false;
        QTest::newRow("160 ms period, 161") << 160 << 161 << false << false << true;
        QTest::newRow("499") << 100 << 499 << false << false << true;
        QTest::newRow("exactly 500") << 100 << 500 << false << true << true;
        QTest::newRow("999") << 100 << 999 << false << true << true;
        QTest::newRow("exactly 1000") << 100 << 1000 << true << true << true;
    }
    void intervalsOnTheHourMillisecondClock() {
        QFETCH(int, period);
        QFETCH(int, elapsedMs);
        QFETCH(bool, second);
        QFETCH(bool, half);
        QFETCH(bool, refreshBlock);
        TickBench b;
        QVERIFY(b.start(0));
        refreshPeriod = uint32_t(period);
        // This first tick fixes the starting time of every interval.
        b.tickAfter(0); // all times start at this hour millisecond
        const QStringList log = b.tickAfter(elapsedMs);
        QCOMPARE(log.contains("sound"), second);
        QCOMPARE(log.contains("timeActions"), half);
        QCOMPARE(log.contains("periodicMacro"), refreshBlock);
        QCOMPARE(log.contains("tick:lamp"), refreshBlock);
    }

    // 10:59:59.900 is hour millisecond 3599900. After 250 ms more the clock reads 11:00:00.150,
    // where the hour millisecond falls to 150. The tick treats the wrap as elapsed time and fires
    // the second, half-second and refresh steps once; 50 ms later none of them fire again.
    void hourWrapFiresOnce() {
        TickBench b;
        QVERIFY(b.start(0));
        b.clock.set(QDateTime(QDate(2024, 3, 4), QTime(10, 59, 59, 900)));
        b.tickAfter(0);
        QVERIFY(b.tickAfter(50).isEmpty() == false);
        QVERIFY(!b.log.contains("sound"));
        QStringList wrapped = b.tickAfter(200); // 11:00:00.150: the hour millisecond falls to 150
        QVERIFY(wrapped.contains("sound"));
        QVERIFY(wrapped.contains("timeActions"));
        QVERIFY(wrapped.contains("periodicMacro"));
        const QStringList after = b.tickAfter(50);
        QVERIFY(!after.contains("sound"));
        QVERIFY(!after.contains("timeActions"));
        QVERIFY(!after.contains("periodicMacro"));
    }

    void stationTwoSkipsTheLocalServices() {
        TickBench b;
        QVERIFY(b.start());
        // Station 2 skips the sound, time actions, timed macros and recipes, but keeps the page's
        // cyclic macro, logging, bit triggers and part ticks.
        systemValues.stationNumber = 2;
        const QStringList log = b.tickAfter(1000);
        for (const char *skipped :
             {"sound", "timeActions", "periodicMacro", "nextMacro", "recipe", "advanceRecipe"})
            QVERIFY2(!log.contains(skipped), skipped);
        for (const char *kept : {"macro:cyclep1", "loggingSample", "bitTrigger", "tick:lamp"})
            QVERIFY2(log.contains(kept), kept);
        systemValues.stationNumber = 0;
    }

    void missingServicesAreSkipped() {
        TickBench b;
        QVERIFY(b.start());
        b.services.blocks = 0;
        b.services.recipes = false;
        b.services.advanceRecipes = false;
        b.services.bitTriggerLists = false;
        const QStringList log = b.tickAfter(1000);
        for (const char *skipped : {"loggingSample", "recipe", "advanceRecipe", "bitTrigger"})
            QVERIFY2(!log.contains(skipped), skipped);
    }

    void actionThatLeavesThePageEndsTheTick() {
        TickBench b;
        QVERIFY(b.start());
        // Hiding the page during the bit-trigger scan ends the tick there. No recipe step runs,
        // and the stored request for page 2 stays unapplied.
        b.services.onBitTriggerScan = [&] { b.page->hide(); };
        screenControl.setOpenMode(1);
        screenControl.requestScreen(2, true);
        const QStringList log = b.tickAfter(1000);
        QCOMPARE(log.last(), QStringLiteral("bitTrigger"));
        QCOMPARE(screenControl.requestWord(ScreenControl::kOpenPage), uint16_t(2)); // not applied
    }

    void clockWordsFollowControlBitZero_data() {
        QTest::addColumn<bool>("bit");
        QTest::newRow("bit 0 set") << true;
        QTest::newRow("bit 0 clear") << false;
    }
    void clockWordsFollowControlBitZero() {
        QFETCH(bool, bit);
        TickBench b;
        QVERIFY(b.start());
        setControlByte(bit ? imem::kCtlClockUpdate : 0);
        // The clock words are written only while bit 0 is set, and they stay 0 otherwise. Sunday
        // is written as day 7.
        b.clock.set(QDateTime(QDate(2024, 3, 10), QTime(23, 5, 7, 250))); // a Sunday
        b.tickAfter(0);
        const QList<std::size_t> words{imem::kYear,   imem::kMonth,  imem::kDay,      imem::kHour,
                                       imem::kMinute, imem::kSecond, imem::kDayOfWeek};
        const QList<uint16_t> expected{2024, 3, 10, 23, 5, 7, 7};
        for (int i = 0; i < words.size(); ++i)
            QCOMPARE(internalWord(words[i]), bit ? expected[i] : uint16_t(0));
    }

    void languageWordChoosesTheTextSetForOneTick() {
        TickBench b;
        QVERIFY(b.start());
        setInternalWord(imem::kLanguageWord, 2);
        b.tickAfter(1000); // bit 5 clear: the word is not followed
        QCOMPARE(defaultCommentSet, uint16_t(1));
        setControlByte(imem::kCtlFollowLanguage);
        auto *lamp = b.page->findChild<TestPart *>("lamp");
        b.tickAfter(1000);
        QVERIFY(b.events.sawTextSetChange);
        // The change flag was set while the parts ticked, and cleared before the tick ended. Every
        // page and window comment set, up to index 1024, was moved to set 2.
        QCOMPARE(textSetChanged, uint8_t(0));
        QCOMPARE(defaultCommentSet, uint16_t(2));
        QCOMPARE(pageCommentSet[0], uint16_t(2));
        QCOMPARE(pageCommentSet[1024], uint16_t(2));
        QCOMPARE(windowCommentSet[1024], uint16_t(2));
        QCOMPARE(repaintAllParts, uint8_t(0)); // applied and cleared in the same tick
        QVERIFY(lamp);
        b.events.sawTextSetChange = false;
        // The language word did not change, so a per-page set chosen by hand stays as it is.
        pageCommentSet[7] = 5;
        b.tickAfter(1000); // unchanged word: nothing is reset
        QVERIFY(!b.events.sawTextSetChange);
        QCOMPARE(pageCommentSet[7], uint16_t(5));
    }

    // Four ticks 150 ms apart with the bit held give a single 4000 Hz, 150 ms beep. The bit is
    // acted on only when it rises.
    void buzzerBeepsOncePerRisingEdge() {
        TickBench b;
        QVERIFY(b.start());
        QList<QPair<int, int>> beeps;
        platform::setBeepHandler([&](int hz, int ms) { beeps << qMakePair(hz, ms); });
        systemValues.touchSound = 1;
        setControlByte(imem::kCtlBuzzer);
        for (int i = 0; i < 4; ++i)
            b.tickAfter(150);
        QCOMPARE(beeps, (QList<QPair<int, int>>{{4000, 150}}));
        setControlByte(0);
        b.tickAfter(50); // within the period: the bit's fall is not seen yet
        setControlByte(imem::kCtlBuzzer);
        b.tickAfter(150);
        QCOMPARE(beeps.size(), 1);
        setControlByte(0);
        b.tickAfter(150);
        setControlByte(imem::kCtlBuzzer);
        b.tickAfter(150);
        QCOMPARE(beeps.size(), 2);
        systemValues.touchSound = 0;
        setControlByte(0);
        b.tickAfter(150);
        setControlByte(imem::kCtlBuzzer);
        b.tickAfter(150);
        QCOMPARE(beeps.size(), 2); // sound off: latched, silent
    }

    void buzzerSetByTheCyclicMacroBeepsInTheSameTick() {
        TickBench b;
        QVERIFY(b.start());
        QStringList order;
        platform::setBeepHandler([&](int, int) { order << "beep"; });
        macroengine::setProgramRunner([&](const QByteArray &program) {
            order << "macro:" + QString::fromLatin1(program);
            setControlByte(imem::kCtlBuzzer);
        });
        systemValues.touchSound = 1;
        b.tickAfter(150);
        // The beep follows the cyclic macro within the same tick, so the buzzer bit is read after
        // the macro has run.
        QCOMPARE(order, (QStringList{"macro:cyclep1", "beep"}));
        systemValues.touchSound = 0;
    }

    void cyclicMacroPeriods_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<int>("runs");
        QTest::newRow("period 0: every tick") << 0 << QList<int>{50, 50, 50} << 3;
        // The clock sits 5000 ms past the page's zero times. At +1000 ms (6000) the macro runs.
        // 1999 ms later (7999) it is not due, and 1 ms after that (8000), exactly 2000 ms since
        // the last run, it runs again.
        QTest::newRow("period 2: once in 2 s") << 2 << QList<int>{1000, 1999, 1} << 2;
    }
    void cyclicMacroPeriods() {
        QFETCH(int, seconds);
        QFETCH(QList<int>, steps);
        QFETCH(int, runs);
        TickBench b;
        QVERIFY(b.start(1, uint16_t(seconds)));
        b.clock.set(QDateTime(QDate(2024, 3, 4), QTime(10, 0, 5))); // 5000 ms past the page's zero times
        int count = 0;
        for (int ms : steps)
            count += int(b.tickAfter(ms).count("macro:cyclep1"));
        QCOMPARE(count, runs);
        // The page keeps its cycle interval in milliseconds, so 2 s is stored as 2000.
        QCOMPARE(b.page->pageCycleInterval, uint32_t(seconds) * 1000u);
    }

    void staticShapesAndRepaint() {
        TickBench b;
        QVERIFY(b.start());
        const QStringList log = b.tickAfter(1000);
        // The static shape gets neither refresh nor tick. The part named like the alarm pop-up is
        // refreshed once per tick but never ticked.
        QVERIFY(!log.contains("refresh:sp1_3_draw"));
        QVERIFY(!log.contains("tick:sp1_3_draw"));
        QCOMPARE(log.count("refresh:advalarmpopup"), 1);
        QVERIFY(!log.contains("tick:advalarmpopup"));
        repaintAllParts = 1;
        b.tickAfter(0);
        // The repaint flag is consumed within one tick.
        QCOMPARE(repaintAllParts, uint8_t(0));
    }
};

QTEST_MAIN(TickTest)
#include "test_tick.moc"
