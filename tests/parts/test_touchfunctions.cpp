// The touch functions of a button: list and chart commands routed to the parts of the button's
// own screen, page and window changes, previous page, text sets, activating inputs, panel
// settings, log-in, screen captures and going to the system menu.
#include "core/clock.h"
#include "core/commentstore.h"
#include "core/globals.h"
#include "core/memoryimages.h"
#include "core/params.h"
#include "core/stationscreen.h"
#include "parts/operating/hmi_button.h"
#include "parts/operating/presscontext.h"
#include "parts/operating/touchfunctions.h"
#include "screen/hmi_basewindow.h"
#include "screen/hmi_overlaywindow.h"
#include "screen/hmi_userpage.h"
#include "screen/menuflags.h"
#include "screen/panelscreen.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "shell/mainwindow.h"
#include "support/buttonrecord.h"
#include "support/screenfixture.h"

#include "screen/screencontrol.h"
#include <QDir>
#include <QStackedWidget>

#include <QtTest>

using namespace screenfile;

namespace {

// There is one tag per command family; every screen holds a test part with each tag, so received()
// shows which family a command reached.
const QList<QByteArray> kTags = {"alarmhistory",      "alarmlist",         "datalist",
                                 "advancealarmtable", "historytrendchart", "LoggingDataList"};

// All six parts sit at (0, 0) on a screen of the given size.
ScreenFileWriter taggedScreen(uint16_t width, uint16_t height) {
    ScreenFileWriter file;
    file.size(width, height);
    for (const QByteArray &tag : kTags)
        file.add(ScreenFixture::testPart(0, 0, tag));
    return file;
}

// Page 1 and page 2 (files 1, 2), windows 3 and 4 (files 3, 4); every screen holds one test part
// per command tag. Page 1 is shown.
bool setUp(ScreenFixture &f) {
    f.project.page({1, 1, 0, 0, 0, 0}).page({2, 2, 0, 0, 0, 0});
    f.project.window({3, 3, 0, 0, 0, 0}).window({4, 4, 0, 0, 0, 0});
    f.writePage(1, taggedScreen(800, 600));
    f.writePage(2, taggedScreen(800, 600));
    f.writeWindow(3, taggedScreen(200, 100));
    f.writeWindow(4, taggedScreen(200, 100));
    // Returns false if loading the project or showing page 1 fails.
    return f.load() && screenLoader.changeScreen(1, 0);
}

// Screen 0 is the page shown; screens 1 and 2 are the windows in pop-up slots 0 and 1.
QWidget *screenOf(int screen) {
    if (screen == 0) return currentPage;
    return popupSlotWindow[std::size_t(screen - 1)];
}

// The button is built from its payload directly under parent, which owns it; most tests leave its
// deletion to the parent.
HMI_Button *button(QWidget *parent, const buttonrec::Button &spec) {
    const QByteArray payload = spec.payload();
    return new HMI_Button(parent, payload.constData());
}

// Builds a button whose touch function is group and subcode, with slotMode and target as its
// arguments.
buttonrec::Button function(uint16_t group, uint16_t subcode, uint32_t slotMode = 0, uint32_t target = 0) {
    buttonrec::Button b;
    b.group = group;
    b.subcode = subcode;
    b.slotMode = slotMode;
    b.target = target;
    return b;
}

// Every command each test part of the screen received, by its tag.
QMap<QString, QList<int>> received(QWidget *screen) {
    // Only the direct children of screen are searched, and parts with no commands are left out, so
    // a screen nothing reached gives an empty map.
    QMap<QString, QList<int>> seen;
    for (QObject *child : screen->children())
        if (auto *part = qobject_cast<TestPart *>(child))
            if (!part->commands.isEmpty()) seen[part->objectName()] += part->commands;
    return seen;
}

// The login prompt as the system menu offers it.
class FakePrompt : public QObject {
    Q_OBJECT
public:
    // Every option passed to buttonOption, in order.
    QList<int> options;
public slots:
    void buttonOption(int option) { options << option; }
};

} // namespace

class TouchFunctionsTest : public QObject {
    Q_OBJECT
private slots:
    // Menu flags and the pending page request are global, so they are cleared before each test.
    void init() {
        resetMenuFlags();
        touchfunctions::resetPendingPageRequest();
    }

    // The type is the family base plus the subcode for most rows, and the base itself for others.
    // Alarm history 1 and 13 add to 11600, while 0 and 14 give 11600. Alarm list 6 and 7 give
    // 11609 and 11611, not 11606 and 11607.
    void commandsReachOnlyTheButtonsScreen_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("subcode");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("type");
        QTest::newRow("alarm history 1") << 1 << 1 << "alarmhistory" << 11601;
        QTest::newRow("alarm history 13") << 1 << 13 << "alarmhistory" << 11613;
        QTest::newRow("alarm history 0") << 1 << 0 << "alarmhistory" << 11600;
        QTest::newRow("alarm history 14") << 1 << 14 << "alarmhistory" << 11600;
        QTest::newRow("alarm list 1") << 2 << 1 << "alarmlist" << 11601;
        QTest::newRow("alarm list 5") << 2 << 5 << "alarmlist" << 11605;
        QTest::newRow("alarm list 6") << 2 << 6 << "alarmlist" << 11609;
        QTest::newRow("alarm list 7") << 2 << 7 << "alarmlist" << 11611;
        QTest::newRow("alarm list 9") << 2 << 9 << "alarmlist" << 11600;
        QTest::newRow("data list 1") << 3 << 1 << "datalist" << 11601;
        QTest::newRow("data list 5") << 3 << 5 << "datalist" << 11605;
        QTest::newRow("data list 6") << 3 << 6 << "datalist" << 11600;
        QTest::newRow("advance alarm 1") << 5 << 1 << "advancealarmtable" << 11701;
        QTest::newRow("advance alarm 11") << 5 << 11 << "advancealarmtable" << 11711;
        QTest::newRow("advance alarm 12") << 5 << 12 << "advancealarmtable" << 11700;
        QTest::newRow("trend 1") << 6 << 1 << "historytrendchart" << 11801;
        QTest::newRow("trend 10") << 6 << 10 << "historytrendchart" << 11810;
        QTest::newRow("trend 0") << 6 << 0 << "historytrendchart" << 11800;
        QTest::newRow("logging 0") << 7 << 0 << "LoggingDataList" << 11900;
        QTest::newRow("logging 1") << 7 << 1 << "LoggingDataList" << 11901;
        QTest::newRow("logging 2") << 7 << 2 << "LoggingDataList" << 11900;
    }
    // Windows 3 and 4 open in slots 0 and 1. A button on each of the three screens in turn must
    // reach that screen's part of the tag exactly once, and no other screen. Deleting the button
    // and clearing the commands lets the next screen start from empty lists.
    void commandsReachOnlyTheButtonsScreen() {
        QFETCH(int, group);
        QFETCH(int, subcode);
        QFETCH(QString, tag);
        QFETCH(int, type);
        ScreenFixture f;
        QVERIFY(setUp(f));
        QCOMPARE(screenLoader.openOverlapWin(0, 3), 1);
        QCOMPARE(screenLoader.openOverlapWin(1, 4), 1);
        for (int screen = 0; screen < 3; ++screen) {
            HMI_Button *b = button(screenOf(screen), function(uint16_t(group), uint16_t(subcode)));
            QVERIFY(b->engine().releaseAction());
            for (int other = 0; other < 3; ++other) {
                const QMap<QString, QList<int>> seen = received(screenOf(other));
                if (other == screen)
                    QCOMPARE(seen, (QMap<QString, QList<int>>{{tag, {type}}}));
                else
                    QVERIFY2(seen.isEmpty(), qPrintable(QStringLiteral("screen %1").arg(other)));
            }
            delete b;
            for (QObject *child : screenOf(screen)->children())
                if (auto *part = qobject_cast<TestPart *>(child)) part->commands.clear();
        }
    }

    // With functions on press the request is only stored; manageRequests later shows page 2 and
    // clears the pending request. The same function on release changes the page at once.
    void pageChangeIsDeferredOnPressAndAtOnceOnRelease() {
        ScreenFixture f;
        QVERIFY(setUp(f));
        HMI_Button *b = button(currentPage, function(0, 1, 0, 2));
        b->engine().functionsOnPress = true;
        QVERIFY(b->engine().pressAction());
        QCOMPARE(currentPageNumber, uint16_t(1)); // not inside the touch
        screenControl.manageRequests();           // the screen-control step of the next page tick
        QCOMPARE(currentPageNumber, uint16_t(2));
        QCOMPARE(touchfunctions::pendingPageRequest(), uint16_t(0));

        HMI_Button *back = button(currentPage, function(0, 1, 0, 1));
        QVERIFY(back->engine().releaseAction());
        QCOMPARE(currentPageNumber, uint16_t(1));
        QCOMPARE(touchfunctions::pendingPageRequest(), uint16_t(0));
        // A number past the page table is not cut down to one that exists.
        HMI_Button *far = button(currentPage, function(0, 1, 0, 0x10002));
        QVERIFY(far->engine().releaseAction());
        QCOMPARE(currentPageNumber, uint16_t(1));
    }

    // After moving from page 1 to page 2, previousScreen(2) answers 1. Subcode 4 goes back once,
    // and the remembered page is then cleared to 0.
    void previousPageGoesBackOnce() {
        ScreenFixture f;
        QVERIFY(setUp(f));
        HMI_Button *forward = button(currentPage, function(0, 1, 0, 2));
        QVERIFY(forward->engine().releaseAction());
        QCOMPARE(currentPageNumber, uint16_t(2));
        QCOMPARE(screenLoader.previousScreen(2), uint16_t(1));
        HMI_Button *previous = button(currentPage, function(0, 4));
        QVERIFY(previous->engine().releaseAction());
        QCOMPARE(currentPageNumber, uint16_t(1));
        QCOMPARE(screenLoader.previousScreen(2), uint16_t(0)); // forgotten on the way back
    }

    // Bit 4 of slotMode chooses close and its low two bits choose the slot. Values 0 and 1 are
    // pop-up slots 1 and 2, and 2 and 3 are in-page slots 1 and 2, so 0x13 closes in-page slot 2.
    void windowFunctionsRequestTheirSlot_data() {
        QTest::addColumn<uint32_t>("slotMode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("open pop-up 1") << 0x00u << "popup 1 open 7";
        QTest::newRow("close pop-up 2") << 0x11u << "popup 2 close 7";
        QTest::newRow("open in-page 1") << 0x02u << "supwin 1 open 7";
        QTest::newRow("close in-page 2") << 0x13u << "supwin 2 close 7";
    }
    // The hooks label each request with the mode last given to setOpenMode, so the recorded text
    // is right only when the open mode is set before the slot request.
    void windowFunctionsRequestTheirSlot() {
        QFETCH(uint32_t, slotMode);
        QFETCH(QString, expected);
        ScreenFixture f;
        QVERIFY(setUp(f));
        QStringList requests;
        int mode = -1;
        ScreenControlLink &link = screenControlLink();
        link.setOpenMode = [&mode](uint8_t m) { mode = m; };
        link.requestOverlapWin = [&](int slot, uint16_t w) {
            requests << QStringLiteral("popup %1 %2 %3").arg(slot).arg(mode ? "open" : "close").arg(w);
        };
        link.requestSupWin = [&](int slot, uint16_t w) {
            requests << QStringLiteral("supwin %1 %2 %3").arg(slot).arg(mode ? "open" : "close").arg(w);
        };
        HMI_Button *b = button(currentPage, function(0, 2, slotMode, 7));
        QVERIFY(b->engine().releaseAction());
        QCOMPARE(requests, QStringList{expected});
    }

    // The language word is read as a little-endian 16-bit value from image 0 and starts at 1.
    void textSetOfOneWindowOrOfEveryScreen() {
        ScreenFixture f;
        QVERIFY(setUp(f));
        QCOMPARE(screenLoader.openOverlapWin(0, 3), 1);
        resetCommentSets();
        images::view(0).data[imem::kLanguageWord] = 1;
        const auto languageWord = [] {
            const uint8_t *image = images::view(0).data;
            return image[imem::kLanguageWord] | image[imem::kLanguageWord + 1] << 8;
        };

        // From a window, target 0x30004 gives set 4 to window 3 alone: the high 16 bits name the
        // window and the low 16 bits the set. Pages, the default set and the language word stay as
        // they were, while textSetChanged and repaintAllParts are raised.
        HMI_Button *own = button(popupSlotWindow[0], function(0, 5, 0, 0x30004));
        QVERIFY(own->engine().releaseAction());
        QCOMPARE(windowCommentSet[3], uint16_t(4));
        QCOMPARE(int(std::count(windowCommentSet.begin(), windowCommentSet.end(), 0)),
                 kCommentSetEntries - 1);
        QCOMPARE(int(std::count(pageCommentSet.begin(), pageCommentSet.end(), 0)), kCommentSetEntries);
        QCOMPARE(defaultCommentSet, uint16_t(1));
        QCOMPARE(languageWord(), 1);
        QCOMPARE(int(textSetChanged), 1);
        QCOMPARE(int(repaintAllParts), 1);

        textSetChanged = 0;
        // From the page, target 2 gives set 2 to the entry of page 1, the page shown, and leaves
        // window 3 at 4.
        HMI_Button *onPage = button(currentPage, function(0, 5, 0, 2));
        QVERIFY(onPage->engine().releaseAction());
        QCOMPARE(pageCommentSet[1], uint16_t(2));
        QCOMPARE(windowCommentSet[3], uint16_t(4));
        QCOMPARE(int(textSetChanged), 1);

        textSetChanged = 0;
        // slotMode 1 applies set 3 everywhere: the default set, the language word, and every page
        // and window entry.
        HMI_Button *all = button(popupSlotWindow[0], function(0, 5, 1, 3));
        QVERIFY(all->engine().releaseAction());
        QCOMPARE(defaultCommentSet, uint16_t(3));
        QCOMPARE(languageWord(), 3);
        QCOMPARE(int(std::count(pageCommentSet.begin(), pageCommentSet.end(), 3)), kCommentSetEntries);
        QCOMPARE(int(std::count(windowCommentSet.begin(), windowCommentSet.end(), 3)), kCommentSetEntries);
        QCOMPARE(int(textSetChanged), 1);
    }

    void activateInputTouchesEveryVisibleMatch() {
        ScreenFixture f;
        QVERIFY(setUp(f));
        // Input is a label with an object name and an inputId property, and it counts the mouse
        // presses it receives.
        struct Input : QLabel {
            Input(QWidget *parent, const QString &name, int id) : QLabel(parent) {
                setObjectName(name);
                setProperty("inputId", id);
            }
            int presses = 0;
            void mousePressEvent(QMouseEvent *) override { ++presses; }
        };
        auto *a = new Input(currentPage, "numinput", 0x10005); // the low 16 bits count
        auto *b = new Input(currentPage, "sp1_4_asciiinput", 5);
        auto *hidden = new Input(currentPage, "numinput", 5);
        auto *otherId = new Input(currentPage, "numinput", 6);
        auto *notInput = new Input(currentPage, "lamp", 5);
        hidden->hide();
        // Target 9 matches no input, so nothing is pressed.
        HMI_Button *none = button(currentPage, function(0, 6, 0, 9));
        QVERIFY(none->engine().releaseAction());
        QCOMPARE(a->presses + b->presses + hidden->presses + otherId->presses + notInput->presses, 0);
        // Target 5 presses each visible part named numinput or sp1_4_asciiinput whose id gives 5.
        // a and b are pressed once each; id 6, the hidden one and the lamp are not pressed.
        HMI_Button *activate = button(currentPage, function(0, 6, 0, 5));
        QVERIFY(activate->engine().releaseAction());
        QCOMPARE(a->presses, 1);
        QCOMPARE(b->presses, 1);
        QCOMPARE(hidden->presses, 0);
        QCOMPARE(otherId->presses, 0);
        QCOMPARE(notInput->presses, 0);
    }

    // Subcodes 0 and 1 step contrast within 0 to 9, 4 and 5 step brightness within 1 to 9, and 6
    // and 7 turn the buzzer off and on. At a limit the value, the text and the changed flag all
    // stay as they were. Brightness writes the bare number, while contrast and buzzer texts end in
    // x. Buzzer on counts as a change even when the value is already 1.
    void panelSettings_data() {
        QTest::addColumn<int>("subcode");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("changed");
        QTest::newRow("contrast up") << 0 << 4 << 5 << "5x" << true;
        QTest::newRow("contrast up at 9") << 0 << 9 << 9 << "9x" << false;
        QTest::newRow("contrast down") << 1 << 4 << 3 << "3x" << true;
        QTest::newRow("contrast down at 0") << 1 << 0 << 0 << "0x" << false;
        QTest::newRow("brightness up") << 4 << 8 << 9 << "9" << true;
        QTest::newRow("brightness up at 9") << 4 << 9 << 9 << "9x" << false;
        QTest::newRow("brightness down") << 5 << 2 << 1 << "1" << true;
        QTest::newRow("brightness down at 1") << 5 << 1 << 1 << "1x" << false;
        QTest::newRow("buzzer off") << 6 << 1 << 0 << "0x" << true;
        QTest::newRow("buzzer on") << 7 << 1 << 1 << "1x" << true;
    }
    void panelSettings() {
        QFETCH(int, subcode);
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(QString, text);
        QFETCH(bool, changed);
        resetSystemParameters();
        QWidget page;
        const ParamKey key = subcode <= 1 ? CONTRAST_LEVEL : subcode <= 5 ? BRIGHT_LEVEL : SOUND;
        uint16_t &value = key == CONTRAST_LEVEL ? systemValues.contrastLevel
                          : key == BRIGHT_LEVEL ? systemValues.brightLevel
                                                : systemValues.touchSound;
        value = uint16_t(before);
        // The text starts as the old value followed by x, so an untouched text shows up in the
        // expected column.
        SystemParameters[key].set(QByteArray::number(before) + "x");
        touchfunctions::bind();
        HMI_Button *b = button(&page, function(4, uint16_t(subcode)));
        QVERIFY(b->engine().releaseAction());
        QCOMPARE(int(value), after);
        QCOMPARE(SystemParameters[key].value(), text);
        QCOMPARE(menuSettingsChanged == 1, changed);
        resetPressContext();
    }

    // Group 4, subcode 8 asks the prompt returned by loginPrompt for option 1, once. Emitting
    // enterID afterwards adds nothing.
    void loginAsksForAPlainLogIn() {
        FakePrompt prompt;
        resetPressContext();
        touchfunctions::bind();
        pressContext.loginPrompt = [&prompt] { return &prompt; };
        QWidget page;
        HMI_Button *b = button(&page, function(4, 8));
        QVERIFY(b->engine().releaseAction());
        QCOMPARE(prompt.options, QList<int>{1});
        emit b->enterID(3); // the connection was only for that touch
        QCOMPARE(prompt.options, QList<int>{1});
        resetPressContext();
    }

    void setupScreen_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("menu");
        QTest::newRow("other model") << "ZV-408-CT-00" << true;
        QTest::newRow("ZR-305 model") << "ZR-305-CT-0A_H" << false;
    }
    // SystemStack is padded to three widgets so that index 2 exists. For the first model the
    // function leaves the user page: page number 0, powerPageBackToUser set, SystemStack at 2 and
    // TopStack at 0. For the second model none of this happens.
    void setupScreen() {
        QFETCH(QString, model);
        QFETCH(bool, menu);
        ScreenFixture f;
        QVERIFY(setUp(f));
        for (int i = SystemStack->count(); i < 3; ++i)
            SystemStack->addWidget(new QWidget);
        panelModelName = model;
        HMI_Button *b = button(currentPage, function(4, 15));
        QVERIFY(b->engine().releaseAction());
        QCOMPARE(currentPageNumber == 0, menu);
        QCOMPARE(powerPageBackToUser == 1, menu);
        QCOMPARE(SystemStack->currentIndex() == 2, menu);
        QCOMPARE(TopStack->currentIndex() == 0, menu);
    }

    void captureWritesAPngUnderTheStorageFolder_data() {
        QTest::addColumn<int>("subcode");
        QTest::addColumn<QString>("folder");
        QTest::newRow("usb") << 16 << "usb/savepage/";
        QTest::newRow("sd") << 17 << "sd/savepage/";
    }
    // The manual clock fixes the time, which becomes the file name as
    // year_month_day_hour_minute_second. Subcode 16 saves under usb and 17 under sd. The picture
    // has the page's size and is the only file in the folder.
    void captureWritesAPngUnderTheStorageFolder() {
        QFETCH(int, subcode);
        QFETCH(QString, folder);
        ScreenFixture f;
        QVERIFY(setUp(f));
        clk::ManualClock clock(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
        HMI_Button *b = button(currentPage, function(4, uint16_t(subcode)));
        QVERIFY(b->engine().releaseAction());
        const QString path = projectFolder + folder + QStringLiteral("2024_03_05_07_08_09.png");
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QImage image(path);
        QCOMPARE(image.size(), currentPage->size());
        QCOMPARE(QDir(projectFolder + folder).entryList(QDir::Files).size(), 1);
    }

    // Two windows are open and the keypad link reports an open keypad. The alarm pop-up and the
    // banner are shown as children of the fixture's window.
    void systemMenuClosesKeypadAndPopups() {
        ScreenFixture f;
        QVERIFY(setUp(f));
        QCOMPARE(screenLoader.openOverlapWin(0, 3), 1);
        QCOMPARE(screenLoader.openOverlapWin(1, 4), 1);
        bool keypadOpen = true;
        QStringList keypadClosed;
        keypadWindowLink().isOpen = [&keypadOpen] { return keypadOpen; };
        keypadWindowLink().close = [&](const QString &layer) {
            keypadClosed << layer;
            keypadOpen = false;
        };
        auto *popup = new QWidget(f.window()); // shown where the panel is not yet
        popup->show();
        QVERIFY(popup->isVisible());
        advanceAlarmPopup = popup;
        auto *banner = new QWidget(f.window());
        banner->show();
        floatingBanner = banner;
        QPointer<HMI_OverlayWindow> window1 = popupSlotWindow[0];
        // A QPointer turns null once its window is deleted, which shows the windows were destroyed
        // rather than hidden.
        QPointer<HMI_OverlayWindow> window2 = popupSlotWindow[1];

        // Group 0, subcode 3 from a window closes the keypad once and sets both slots and their
        // station fields to 0. TopStack then shows SystemStack, page 0 is current with 1 kept as
        // the return page, the page timer is 0 and systemMenuShown is set.
        HMI_Button *b = button(popupSlotWindow[0], function(0, 3));
        QVERIFY(b->engine().releaseAction());
        QCOMPARE(keypadClosed.size(), 1);
        QCOMPARE(popupSlotNumber, (std::array<uint16_t, 2>{0, 0}));
        // The windows are deleted later, so deferred deletes are run before the QPointers are
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window1);
        QVERIFY(!window2);
        QCOMPARE(stationScreenField(stationRow(), StationScreenField::PopupWindow1), uint16_t(0));
        QCOMPARE(stationScreenField(stationRow(), StationScreenField::PopupWindow2), uint16_t(0));
        QCOMPARE(TopStack->currentIndex(), 0);
        QCOMPARE(TopStack->currentWidget(), static_cast<QWidget *>(SystemStack));
        QCOMPARE(currentPageNumber, uint16_t(0));
        QCOMPARE(returnPageNumber, uint16_t(1));
        QCOMPARE(stationScreenField(stationRow(), StationScreenField::CurrentPage), uint16_t(0));
        QCOMPARE(pageTimerId, 0);
        QCOMPARE(int(systemMenuShown), 1);
        // The alarm pop-up ends hidden under baseWindow and the banner hidden under the fixture's
        // window, and neither is a top-level window.
        QVERIFY(popup->isHidden());
        QCOMPARE(popup->parentWidget(), static_cast<QWidget *>(baseWindow));
        QVERIFY(!popup->isWindow());
        QVERIFY(banner->isHidden());
        QCOMPARE(banner->parentWidget(), static_cast<QWidget *>(f.window()));
        QVERIFY(!banner->isWindow());
    }
};

QTEST_MAIN(TouchFunctionsTest)
#include "test_touchfunctions.moc"
