// The menu's Run and its relatives on a running panel: the login prompt for a guarded page,
// the plain Run, the open macro and the screen-state report when asked for, the auto-run, the
// return-to-user-screen path, the stand-by screen request, and the touch sound of a panel
// started from its parameter file.
#include "core/commentstore.h"
#include "core/coretables.h"
#include "core/memoryimages.h"
#include "core/pagetables.h"
#include "core/params.h"
#include "core/plcaccess.h"
#include "core/securitystore.h"
#include "core/stationscreen.h"
#include "screen/hmi_userpage.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "core/statereport.h"
#include "screen/panelscreen.h"
#include "shell/projectroad.h"
#include "support/screenfixture.h"
#include "screen/menuflags.h"
#include "sysmenu/menuwindow.h"
#include "sysmenu/systempage.h"
#include "screen/standbytimer.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>
#include <cstring>

using namespace screenfile;

namespace {
// Records each id the menu passes to buttonOption once it is installed as loginPrompt, so a test
// can see which button Run asked for without any real login page being shown.
class LoginPrompt : public QObject {
    Q_OBJECT
public slots:
    void buttonOption(int id) { ids << id; }

public:
    // Ids in call order; the guarded-page test expects exactly one entry, 2, across both Run
    // calls.
    QList<int> ids;
};

// One device write caught by the recorder. The source view is turned into a QString when recorded,
// because a QAnyStringView does not own its characters.
struct Write {
    WriteRequest request;
    int32_t value;
    QString source;
};

// Null while menuWindow is unset or is not a MenuWindow, which is why the tests check the pointer
// before using it.
MenuWindow *menu() {
    return qobject_cast<MenuWindow *>(menuWindow);
}

// Page 1 of the given security level shown, then the hidden gesture into the menu.
HMI_UserPage *enterMenuFrom(ScreenFixture &f, uint8_t level = 0) {
    // Registers page 1 in the project before its screen file is written and loaded, so that
    // changeScreen(1, 0) below has a page to open.
    f.project.page({1, 1, 0, 0, 0, 0});
    f.writePage(1, ScreenFileWriter().size(800, 600).securityLevel(level));
    // A failed load or screen change returns null, so the caller's QVERIFY fails at once instead
    // of tapping a missing page.
    if (!f.load()) return nullptr;
    // The level is raised before the screen change so that a guarded page, such as level 4 in
    // guardedPageAsksForTheLoginFirst, still opens; that test lowers the level itself afterwards.
    securityStore.setCurrentLevel(15);
    if (!screenLoader.changeScreen(1, 0)) return nullptr;
    HMI_UserPage *page = currentPage;
    // All five presses land on the same corner point, (10, 10). After them the tests expect the
    // menu at TopStack index 0 and currentPageNumber 0.
    for (int i = 0; i < 5; ++i)
        QTest::mousePress(page, Qt::LeftButton, {}, QPoint(10, 10));
    return page;
}

// Gets the interval from the event dispatcher's list for that object. An id not registered there
// gives -1, so a stopped or foreign timer fails the 50 and 100 ms comparisons instead of matching.
int timerInterval(QObject *object, int id) {
    for (const auto &info : QAbstractEventDispatcher::instance()->registeredTimers(object))
        if (info.timerId == id) return info.interval;
    return -1;
}

// Reads one word from internal memory at kLanguageWord through the device service. The width goes
// into bits 4 and up of flags, as it does in setScreenReport.
uint16_t languageWord() {
    DeviceTag word{};
    word.kind = kKindWord;
    word.offset = int32_t(imem::kLanguageWord);
    word.flags = uint16_t(kWidthWord << 4);
    plcAccess.readDevice(word);
    return uint16_t(word.value);
}

// The record is passed as raw bytes, with its base device a word at offset 200. Only flags varies:
// 3 sets bits 0 and 1, while 1 and 2 set only one of them.
void setScreenReport(uint32_t flags) {
    StateReportRecord record{};
    record.flags = flags;
    record.base.kind = kKindWord;
    record.base.offset = 200;
    record.base.flags = uint16_t(kWidthWord << 4);
    setStateReportRecord(reinterpret_cast<const uint8_t *>(&record));
}
} // namespace

class MenuRunTest : public QObject {
    Q_OBJECT
    std::vector<Write> writes;

    // After the fixture, whose project reset clears the device service's recorder.
    void recordWrites() {
        // Cleared first so each test sees only the writes made after it starts recording.
        writes.clear();
        // The lambda captures this. cleanup installs an empty recorder after every test function,
        // so later tests in this process do not append to this vector.
        plcAccess.setWriteRecorder(
            [this](const WriteRequest &r, int32_t v, QAnyStringView, QAnyStringView s) {
                writes.push_back({r, v, s.toString()});
            });
    }

private slots:
    void cleanup() { plcAccess.setWriteRecorder({}); }

    // Before Run, the menu shows page number 0. After it, the user page is current, its timer runs
    // every 50 ms, page 1 reaches both the global and the station screen field, and the language
    // word takes defaultCommentSet's 3. With no open macro flag and no screen report set, nothing
    // runs and nothing is written.
    void plainRunShowsTheUserScreen() {
        ScreenFixture f;
        HMI_UserPage *page = enterMenuFrom(f);
        QVERIFY(page && menu());
        QCOMPARE(TopStack->currentIndex(), 0);
        QCOMPARE(currentPageNumber, uint16_t(0));
        defaultCommentSet = 3;
        systemValues.touchSound = 1;
        // Starting only now keeps the writes made by loading and the first screen change out of
        // the vector.
        recordWrites();
        // The recorder is made after the five corner taps, so the single expected beep is the one
        // Run makes with touchSound at 1.
        Recorder rec;
        menu()->menuOption(MenuWindow::kRunId);
        QCOMPARE(TopStack->currentWidget(), page);
        QVERIFY(pageTimerId != 0);
        QCOMPARE(timerInterval(page, pageTimerId), 50);
        QCOMPARE(currentPageNumber, uint16_t(1));
        QCOMPARE(stationScreenField(stationRow(), StationScreenField::CurrentPage), uint16_t(1));
        QCOMPARE(languageWord(), uint16_t(3));
        QVERIFY(f.macros.isEmpty());
        QVERIFY(writes.empty());
        QCOMPARE(rec.beeps.size(), size_t(1));
    }

    // The flag of the file read at start-up is the one of every touch: the user page's corner
    // taps, the menu and its System page; the System page's change reaches them all at once.
    void touchSoundFromTheFileReachesEveryTouch_data() {
        QTest::addColumn<QByteArray>("sound");
        // Beeps so far after five corner taps into the menu, System, Touch Sound, Back, Run and
        // one more corner tap.
        QTest::addColumn<QList<int>>("beeps");
        QTest::addColumn<QByteArray>("saved"); // the file's line after Back
        QTest::newRow("SOUND=1") << QByteArray("1") << QList<int>{5, 6, 7, 7, 7, 7} << QByteArray("SOUND=0");
        QTest::newRow("SOUND=0") << QByteArray("0") << QList<int>{0, 0, 0, 1, 2, 3} << QByteArray("SOUND=1");
    }
    void touchSoundFromTheFileReachesEveryTouch() {
        QFETCH(QByteArray, sound);
        QFETCH(QList<int>, beeps);
        QFETCH(QByteArray, saved);
        // The fixture starts the panel with this SOUND value in its parameter file, so the first
        // five taps already follow it.
        ScreenFixture f({{"SOUND", sound}});
        Recorder rec;
        QList<int> heard;
        HMI_UserPage *page = enterMenuFrom(f);
        QVERIFY(page && menu());
        heard << int(rec.beeps.size());
        // Button 0 is the menu's System entry. It opens SystemPage on SystemStack, which is read
        // just below.
        menu()->button(0)->click();
        heard << int(rec.beeps.size());
        auto *system = qobject_cast<SystemPage *>(SystemStack->currentWidget());
        QVERIFY(system);
        for (int id : {int(SystemPage::TouchSound), int(SystemPage::Back)}) {
            system->button(id)->click();
            heard << int(rec.beeps.size());
        }
        menu()->button(MenuWindow::kRunId)->click();
        heard << int(rec.beeps.size());
        QCOMPARE(TopStack->currentWidget(), page);
        // A single corner tap, not the five-tap gesture, so it adds at most one beep.
        QTest::mousePress(page, Qt::LeftButton, {}, QPoint(10, 10));
        heard << int(rec.beeps.size());
        QCOMPARE(heard, beeps);
        QFile file(parameterFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // CRLF on both sides makes SOUND=0 or SOUND=1 match only as a whole line of the rewritten
        // file.
        QVERIFY(file.readAll().contains("\r\n" + saved + "\r\n"));
    }

    void openMacroAndScreenReportOnlyWhenAskedFor_data() {
        QTest::addColumn<bool>("macroFlag");
        QTest::addColumn<uint32_t>("reportFlags");
        QTest::addColumn<bool>("macroRuns");
        QTest::addColumn<bool>("reported");
        // Only the row with both report bits set expects a write; the macro follows the open flag
        // separately.
        QTest::newRow("macro flagged, report bits 0 and 1") << true << 3u << true << true;
        QTest::newRow("no macro flag, report bit 0 only") << false << 1u << false << false;
        QTest::newRow("report bit 1 only") << false << 2u << false << false;
    }
    void openMacroAndScreenReportOnlyWhenAskedFor() {
        QFETCH(bool, macroFlag);
        QFETCH(uint32_t, reportFlags);
        QFETCH(bool, macroRuns);
        QFETCH(bool, reported);
        ScreenFixture f;
        QVERIFY(enterMenuFrom(f));
        // The flag and macro text are set after the page was already entered, and f.macros is
        // cleared, so only the Run below can produce OPEN-1.
        pageMacroFlags[1].openFlags = macroFlag ? 1 : 0;
        pageOpenMacros[1] = "OPEN-1";
        setScreenReport(reportFlags);
        f.macros.clear();
        recordWrites();
        menu()->menuOption(MenuWindow::kRunId);
        QCOMPARE(f.macros == QStringList{"OPEN-1"}, macroRuns);
        QCOMPARE(writes.size(), size_t(reported ? 1 : 0));
        if (reported) {
            // The single report must carry exactly these source, value, write mode and reserved
            // fields.
            QCOMPARE(writes[0].source, QStringLiteral("ScreenState"));
            QCOMPARE(writes[0].value, 1);
            QCOMPARE(writes[0].request.writeMode, uint8_t(2));
            QCOMPARE(writes[0].request.reserved[1], uint8_t(1));
        }
    }

    // The page needs level 4. At level 0, Run only asks the prompt for button 2, staying on the
    // menu with no timer, no beep and page number 0. Once the level equals 4, a second Run opens
    // the page without prompting again.
    void guardedPageAsksForTheLoginFirst() {
        ScreenFixture f;
        HMI_UserPage *page = enterMenuFrom(f, 4);
        QVERIFY(page);
        LoginPrompt prompt;
        loginPrompt = &prompt;
        securityStore.setCurrentLevel(0);
        Recorder rec;
        menu()->menuOption(MenuWindow::kRunId);
        QCOMPARE(prompt.ids, QList<int>{2});
        QCOMPARE(TopStack->currentIndex(), 0);
        QCOMPARE(pageTimerId, 0);
        QCOMPARE(currentPageNumber, uint16_t(0));
        QVERIFY(rec.beeps.empty());
        securityStore.setCurrentLevel(4); // the login succeeded
        menu()->menuOption(MenuWindow::kRunId);
        QCOMPARE(TopStack->currentWidget(), page);
        QCOMPARE(timerInterval(page, pageTimerId), 50);
        QCOMPARE(prompt.ids.size(), 1);
    }

    // With returnPageNumber at 0 there is no user screen to return to, so Run starts no page timer
    // and does not beep.
    void runWithoutReturnScreenDoesNothing() {
        ScreenFixture f;
        QVERIFY(enterMenuFrom(f));
        returnPageNumber = 0;
        Recorder rec;
        menu()->menuOption(MenuWindow::kRunId);
        QCOMPARE(TopStack->currentIndex(), 0);
        QCOMPARE(pageTimerId, 0);
        QVERIFY(rec.beeps.empty());
    }

    // The hook installed for project loading must open the same page 1 that Run does.
    void autorunIsTheProjectLoadsRun() {
        ScreenFixture f;
        HMI_UserPage *page = enterMenuFrom(f);
        QVERIFY(page);
        QVERIFY(projectRoadHooks().menuAutorun);
        projectRoadHooks().menuAutorun();
        QCOMPARE(TopStack->currentWidget(), page);
        QCOMPARE(currentPageNumber, uint16_t(1));
    }

    // With no return page, returnToUserScreen only brings SystemStack back to 0. With page 1, it
    // shows the page at a 100 ms interval rather than Run's 50, silently, and does not run the
    // open macro even though openFlags is 1.
    void returnPath() {
        ScreenFixture f;
        HMI_UserPage *page = enterMenuFrom(f);
        QVERIFY(page);
        SystemStack->setCurrentIndex(2);
        returnPageNumber = 0;
        returnToUserScreen();
        QCOMPARE(SystemStack->currentIndex(), 0);
        QCOMPARE(TopStack->currentIndex(), 0); // stays on the menu
        returnPageNumber = 1;
        SystemStack->setCurrentIndex(2);
        Recorder rec;
        f.macros.clear();
        pageMacroFlags[1].openFlags = 1;
        returnToUserScreen();
        QCOMPARE(TopStack->currentWidget(), page);
        QCOMPARE(timerInterval(page, pageTimerId), 100);
        QCOMPARE(currentPageNumber, uint16_t(1));
        QVERIFY(rec.beeps.empty());
        QVERIFY(f.macros.isEmpty());
    }

    void powerPageOpenedFromAUserScreenGoesBackToIt() {
        ScreenFixture f;
        HMI_UserPage *page = enterMenuFrom(f);
        QVERIFY(page);
        // Set before the Power page at index 2 is shown, so its back button goes to the user page
        // instead of the menu and clears the flag.
        powerPageBackToUser = 1; // the user-screen button's setup-screen action
        SystemStack->setCurrentIndex(2);
        auto *back = SystemStack->currentWidget()->findChild<QPushButton *>("back");
        QVERIFY(back);
        // (30, 30) is the middle of the 60 by 60 back button that test_menuwindow measures.
        QTest::mouseClick(back, Qt::LeftButton, {}, QPoint(30, 30));
        QCOMPARE(SystemStack->currentIndex(), 0);
        QCOMPARE(TopStack->currentWidget(), page);
        QCOMPARE(timerInterval(page, pageTimerId), 100);
        QCOMPARE(int(powerPageBackToUser), 0);
    }

    // Each timeout shows page 7, which is the second element of standByRecord, and leaves the
    // timer running. Switching back to page 1 between the two rounds checks that the request
    // repeats rather than firing once.
    void standByScreenRequestedAtEveryTimeOut() {
        ScreenFixture f;
        f.project.page({1, 1, 0, 0, 0, 0});
        f.project.page({7, 7, 0, 0, 0, 0});
        f.writePage(1, ScreenFileWriter().size(800, 600));
        f.writePage(7, ScreenFileWriter().size(800, 600));
        QVERIFY(f.load());
        QVERIFY(screenLoader.changeScreen(1, 0));
        systemValues.standbyTime = 5;
        standByRecord.fill(0);
        standByRecord[0] = 1;
        standByRecord[1] = 7;
        ProjectStandBy pair;
        createProjectStandBy(pair);
        for (int round = 0; round < 2; ++round) {
            // Emits the timeout signal directly instead of waiting out standbyTime.
            QMetaObject::invokeMethod(standByQTimer(), "timeout");
            QCOMPARE(currentPageNumber, uint16_t(7));
            QVERIFY(standByQTimer()->isActive());
            QVERIFY(screenLoader.changeScreen(1, 0));
        }
        QCOMPARE(currentStandByTimer()->lcdon(), false);
        // The pair, the record and standbyTime are shared globals in this process, so they are put
        // back for the tests after this one.
        deleteProjectStandBy(pair);
        standByRecord.fill(0);
        systemValues.standbyTime = 0;
    }
};

QTEST_MAIN(MenuRunTest)
#include "test_menurun.moc"
