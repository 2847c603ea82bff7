// The system menu: its pages in stack order, the scaled button grid on two screens, the
// not-opened notices and model refusals, the System page's one re-translation, the language
// change back to the menu and the menu timer only while shown.
#include "core/globals.h"
#include "core/params.h"
#include "screen/screenstate.h"
#include "support/menuonstack.h"
#include "support/testenv.h"
#include "screen/menuflags.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/menuwindow.h"
#include "sysmenu/resumepage.h"
#include "sysmenu/setuppages.h"
#include "screen/standbytimer.h"

#include <QAbstractEventDispatcher>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

namespace {
// Expected class at each of the 28 stack indices. ComSetPage appears at 16, 17 and 26, and
// ComSetPage2 at 18, 19 and 27, so pagesInStackOrder tells some of them apart by port.
const char *const kPageClasses[] = {"MenuWindow",        "SystemPage",       "PowerPage",
                                    "CommPage",          "LanguagePage",     "PasswordPage",
                                    "InterfacePage",     "TransferPage",     "LadderPage",
                                    "InformationPage",   "ResumePage",       "SystemTimeSetup",
                                    "SynTimeSetup",      "AutoWakeTimeShow", "AutoWakeTimeSetup",
                                    "EthernetPage",      "ComSetPage",       "ComSetPage",
                                    "ComSetPage2",       "ComSetPage2",      "ScreenPatternTestPage",
                                    "ComPortTestPage",   "ProgramList",      "LadderMonitor",
                                    "DevStationSetPage", "CommAdvPage",      "ComSetPage",
                                    "ComSetPage2"};
} // namespace

class MenuWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function, since the model name, touch sound and settings flag are
    // globals that earlier tests change.
    void init() {
        panelModelName = QStringLiteral("ZV-408-CT-00");
        systemValues.touchSound = 1;
        menuSettingsChanged = 0;
    }

    void pagesInStackOrder() {
        MenuOnStack m({800, 600});
        QCOMPARE(m.stack.count(), 28);
        for (int i = 0; i < 28; ++i)
            QCOMPARE(m.stack.widget(i)->metaObject()->className(), kPageClasses[i]);
        // The Power page at index 2 is also the login prompt, and pages 22, 23 and 25 are the ones
        // other code reaches through globals.
        QCOMPARE(loginPrompt.data(), static_cast<QObject *>(m.stack.widget(2)));
        QCOMPARE(programListPage.data(), m.stack.widget(22));
        QCOMPARE(ladderMonitorPage.data(), m.stack.widget(23));
        QCOMPARE(memoryTransferPage.data(), m.stack.widget(25));
        // Ports 1, 2 and 3 for the ComSetPage copies at 16, 17 and 26, and port 3 for the
        // ComSetPage2 at 27.
        const int ports[][2] = {{16, 1}, {17, 2}, {26, 3}};
        for (const auto &[index, port] : ports)
            QCOMPARE(qobject_cast<ComSetPage *>(m.stack.widget(index))->port(), port);
        QCOMPARE(qobject_cast<ComSetPage2 *>(m.stack.widget(27))->port(), 3);
        QCOMPARE(m.stack.widget(5)->size(), QSize(800, 600));
    }

    // On 800 by 600, columns step by 232 (17, 249, 481), rows step by 187 (10, 197, 384), and
    // buttons are 162 by 121. On 320 by 240 the steps are 93 and 75 with 65 by 48 buttons. The
    // small buttons 9 and 10 share one column at x 700 or 280.
    void gridOnTwoScreens_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QSize>("buttonSize");
        QTest::addColumn<QRect>("firstCaption");
        QTest::addColumn<QRect>("small9");
        QTest::addColumn<QRect>("small10");
        QTest::addColumn<QString>("icon");
        QTest::newRow("320 x 240") << QSize(320, 240) << QList<int>{-5, 88, 181} << QList<int>{10, 85, 160}
                                   << QSize(65, 48) << QRect(-5, 52, 98, 22) << QRect(280, 10, 36, 36)
                                   << QRect(280, 49, 36, 36) << ":/icon/9.png";
        QTest::newRow("800 x 600") << QSize(800, 600) << QList<int>{17, 249, 481} << QList<int>{10, 197, 384}
                                   << QSize(162, 121) << QRect(-13, 131, 245, 56) << QRect(700, 10, 90, 90)
                                   << QRect(700, 107, 90, 90) << ":/icon/9h.png";
    }
    void gridOnTwoScreens() {
        QFETCH(QSize, screen);
        QFETCH(QList<int>, columns);
        QFETCH(QList<int>, rows);
        QFETCH(QSize, buttonSize);
        QFETCH(QRect, firstCaption);
        QFETCH(QRect, small9);
        QFETCH(QRect, small10);
        QFETCH(QString, icon);
        MenuOnStack m(screen);
        for (int id = 0; id < 9; ++id) {
            const QRect r = m.menu->button(id)->geometry();
            // The grid fills row by row, so id 5 is column 5 % 3 = 2 and row 5 / 3 = 1, which is
            // (481, 197) on 800 by 600.
            QCOMPARE(r, QRect(QPoint(columns[id % 3], rows[id / 3]), buttonSize));
            QCOMPARE(m.menu->button(id)->iconSize(), buttonSize);
            const QRect c = m.menu->caption(id)->geometry();
            QCOMPARE(c.size(), firstCaption.size());
            // Every caption keeps caption 0's offset from its button. On 800 by 600 that is (-30,
            // 121), placing the caption just below a 121-high button.
            QCOMPARE(c.x() - r.x(), firstCaption.x() - columns[0]);
            QCOMPARE(c.y() - r.y(), firstCaption.y() - rows[0]);
        }
        QCOMPARE(m.menu->caption(0)->geometry(), firstCaption);
        QCOMPARE(m.menu->button(9)->geometry(), small9);
        QCOMPARE(m.menu->button(10)->geometry(), small10);
        QCOMPARE(m.menu->button(9)->iconSize(), small9.size());
        QCOMPARE(MenuWindow::iconPath(8, screen.width(), panelModelName), icon);
        // The compiled-in pictures exist at the size the grid gives them.
        QCOMPARE(QPixmap(icon).size(), buttonSize);
        QCOMPARE(m.menu->caption(8)->text(), QStringLiteral("Run"));
    }

    // The path depends on the button id, the screen width and the model name together. The loop
    // checks that these resource pictures load.
    void iconVariants() {
        QCOMPARE(MenuWindow::iconPath(0, 320, "ZV-406-CT-00"), QStringLiteral(":/icon/1.png"));
        QCOMPARE(MenuWindow::iconPath(10, 320, "ZV-406-GS-00"), QStringLiteral(":/icon/11g.png"));
        QCOMPARE(MenuWindow::iconPath(10, 800, "ZV-406-GS-00"), QStringLiteral(":/icon/11h.png"));
        for (const char *name : {":/icon/11.png", ":/icon/11g.png", ":/icon/10h.png"})
            QVERIFY2(!QPixmap(QString::fromLatin1(name)).isNull(), name);
    }

    void notOpenedNoticesAndModelRefusal() {
        MenuOnStack m({800, 600});
        Recorder rec;
        // Ids 8 (Run) and 0 to 2 are left out; each of the others gives exactly one Warning box,
        // no beep and no page change.
        for (int id : {3, 4, 5, 6, 7, 9, 10}) {
            rec.clear();
            m.menu->menuOption(id);
            QCOMPARE(rec.boxes.size(), size_t(1));
            QCOMPARE(rec.boxes[0].caption, QStringLiteral("Warning"));
            QCOMPARE(rec.boxes[0].text, QStringLiteral("This function is not opened. "));
            QVERIFY(rec.beeps.empty());
            QCOMPARE(m.stack.currentIndex(), 0);
        }
        // On this model name System and Power are refused as well, while Communication still opens
        // index 3 with a 4000 Hz, 150 ms beep.
        panelModelName = QStringLiteral("ZR-305-CT-0A_H");
        for (int id : {0, 1}) {
            rec.clear();
            m.menu->menuOption(id);
            QCOMPARE(rec.texts(), QStringList{"This function is not opened. "});
            QVERIFY(rec.beeps.empty());
            QCOMPARE(m.stack.currentIndex(), 0);
        }
        // Communication stays open on that model.
        rec.clear();
        m.menu->menuOption(2);
        QCOMPARE(m.stack.currentIndex(), 3);
        QCOMPARE(rec.beeps.size(), size_t(1));
        QCOMPARE(rec.beeps[0].frequencyHz, 4000);
        QCOMPARE(rec.beeps[0].durationMs, 150);
    }

    void pagesOpenWithABeep_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("index");
        QTest::newRow("System") << 0 << 1;
        QTest::newRow("Power") << 1 << 2;
        QTest::newRow("Communication") << 2 << 3;
    }
    // The second call opens the page again with touchSound at 0 and must not add a beep.
    void pagesOpenWithABeep() {
        QFETCH(int, id);
        QFETCH(int, index);
        MenuOnStack m({800, 600});
        Recorder rec;
        m.menu->menuOption(id);
        QCOMPARE(m.stack.currentIndex(), index);
        QVERIFY(rec.boxes.empty());
        QCOMPARE(rec.beeps.size(), size_t(1));
        systemValues.touchSound = 0;
        m.menu->menuOption(id);
        QCOMPARE(rec.beeps.size(), size_t(1));
    }

    void openedPagesGoBackToTheMenu() {
        MenuOnStack m({800, 600});
        m.stack.show();
        for (int index : {1, 2, 3}) {
            m.stack.setCurrentIndex(index);
            auto *back = m.stack.currentWidget()->findChild<QPushButton *>("back");
            QVERIFY(back);
            // The back button sits in the top right 60 by 60 corner of the 800 wide page, and the
            // click lands at its middle.
            QCOMPARE(back->geometry(), QRect(740, 0, 60, 60));
            QTest::mouseClick(back, Qt::LeftButton, {}, QPoint(30, 30));
            QCOMPARE(m.stack.currentIndex(), 0);
        }
    }

    // System emits textClick only while menuSettingsChanged is set, and it clears the flag, so
    // only the second of three System calls re-translates. Power leaves both the flag and the
    // signal alone.
    void systemPageRetranslatesOnceAfterAUserScreenSetting() {
        MenuOnStack m({800, 600});
        Recorder rec;
        QSignalSpy clicks(m.menu, &MenuWindow::textClick);
        m.menu->menuOption(0);
        QCOMPARE(clicks.size(), 0);
        menuSettingsChanged = 1; // a contrast button on a user screen
        m.menu->menuOption(0);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(int(menuSettingsChanged), 0);
        m.menu->menuOption(0);
        QCOMPARE(clicks.size(), 1);
        // Power does not consume the flag.
        menuSettingsChanged = 1;
        m.menu->menuOption(1);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(int(menuSettingsChanged), 1);
    }

    void languageChangeReturnsToTheMenu() {
        MenuOnStack m({800, 600});
        // Index 16 is a communication setup page; the language change brings the stack back to the
        // menu.
        m.stack.setCurrentIndex(16);
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(m.menu, &change);
        QCOMPARE(m.stack.currentIndex(), 0);
        QCOMPARE(m.menu->caption(0)->text(), QStringLiteral("System"));
    }

    // The 1000 ms menu timer exists only while the menu is visible. Twenty show and hide cycles
    // check that no timer is left behind or doubled, and a setup page taking the stack hides the
    // menu, which stops the timer too.
    void menuTimerOnlyWhileShown() {
        MenuOnStack m({320, 240});
        auto timers = [&] { return QAbstractEventDispatcher::instance()->registeredTimers(m.menu); };
        for (int i = 0; i < 20; ++i) {
            m.stack.show();
            QCOMPARE(timers().size(), 1);
            QCOMPARE(timers().at(0).interval, 1000);
            // A second show without a hide between keeps one timer.
            QShowEvent again;
            QCoreApplication::sendEvent(m.menu, &again);
            QCOMPARE(timers().size(), 1);
            m.stack.hide();
            QVERIFY(timers().isEmpty());
            QCOMPARE(m.menu->menuTimerId(), 0);
        }
        m.stack.show();
        m.stack.setCurrentIndex(3); // a setup page hides the menu
        QVERIFY(timers().isEmpty());
    }

    void touchesOnADarkPanelOnlyWake() {
        MenuOnStack m({800, 600});
        m.stack.show();
        systemValues.standbyTime = 5;
        ProjectStandBy pair;
        createProjectStandBy(pair);
        Recorder rec;
        // A button handler's touch steps: lit, the touch counts and sounds.
        QVERIFY(SetupPage::acceptTouch());
        QCOMPARE(rec.beeps.size(), size_t(1));
        QMetaObject::invokeMethod(standByQTimer(), "timeout");
        QVERIFY(!standByQTimer()->isActive());
        // Dark: the handler's touch is spent on waking, silently.
        QVERIFY(!SetupPage::acceptTouch());
        QCOMPARE(rec.beeps.size(), size_t(1));
        QVERIFY(standByQTimer()->isActive());
        // A press on a free area of the menu or of a page wakes the panel too.
        for (QWidget *target : {static_cast<QWidget *>(m.menu), m.menu->page(1)}) {
            QMetaObject::invokeMethod(standByQTimer(), "timeout");
            m.stack.setCurrentWidget(target);
            QTest::mousePress(target, Qt::LeftButton, {}, QPoint(target->width() - 5, target->height() - 5));
            QVERIFY(standByQTimer()->isActive());
        }
        deleteProjectStandBy(pair);
        systemValues.standbyTime = 0;
    }

    // With no rows, paging leaves the first shown row at 0. Two beeps come from the three calls up
    // to showDetail, and the two not-opened notices add one more, for three.
    void resumePageIsInertAndPagesWithinBounds() {
        ResumePage page;
        Recorder rec;
        page.indexDown(); // no rows: nothing moves
        QCOMPARE(page.firstShownRow(), uint16_t(0));
        page.indexUp();
        QCOMPARE(page.firstShownRow(), uint16_t(0));
        page.showDetail(0); // no entries: no beep
        QCOMPARE(rec.beeps.size(), size_t(2));
        page.resumeExport();
        page.savingNow();
        QCOMPARE(rec.texts(),
                 (QStringList{"This function is not opened. ", "This function is not opened. "}));
        QCOMPARE(rec.beeps.size(), size_t(3));
    }
};

QTEST_MAIN(MenuWindowTest)
#include "test_menuwindow.moc"
