// Moving between screens: the page change and its refusals, the back history, pop-up windows
// with their macros, flags and places, in-page window operations, and the state reports.
#include "core/pagetables.h"
#include "core/plcaccess.h"
#include "core/statereport.h"
#include "core/stationscreen.h"
#include "screen/hmi_overlaywindow.h"
#include "screen/hmi_userpage.h"
#include "screen/panelscreen.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "support/screenfixture.h"

#include <QMdiSubWindow>
#include <QStackedWidget>
#include <QtTest>

using namespace screenfile;

namespace {
// Pages 1, 2, 3 and 7 (page 5 has no screen file); windows 4 and 6 (6 titled), all with macros.
void writeProject(ScreenFixture &f) {
    // Each page gets a page-table entry, open and close macros named by kind and number, and an
    // 800 x 600 screen file, so f.macros shows which screen ran which macro in what order.
    for (uint16_t p : {1, 2, 3, 7}) {
        f.project.page({p, p, 1, 1, 0, 0});
        f.project.writeScreenMacro("openp", p, "openp" + QByteArray::number(p));
        f.project.writeScreenMacro("closep", p, "closep" + QByteArray::number(p));
        QVERIFY(f.writePage(p, ScreenFileWriter().size(800, 600)));
    }
    // Page 5 has an entry of zeros and no file, which gives the screen file 0 refusal.
    f.project.page({5, 0, 0, 0, 0, 0});
    for (uint16_t w : {4, 6}) {
        f.project.window({w, w, 1, 1, 0, 0});
        f.project.writeScreenMacro("openw", w, "openw" + QByteArray::number(w));
        f.project.writeScreenMacro("closew", w, "closew" + QByteArray::number(w));
        // Options bit 0 is set only for window 6, giving it the titled frame; window 4 stays
        // frameless. Both are 200 x 100.
        QVERIFY(f.writeWindow(w, ScreenFileWriter().size(200, 100).options(w == 6 ? 1 : 0)));
    }
    QVERIFY(f.load());
}

uint16_t stationPage() {
    // The current page field of station 0, which each page change updates.
    return stationScreenField(0, StationScreenField::CurrentPage);
}
} // namespace

class NavigationTest : public QObject {
    Q_OBJECT
private slots:
    void changeScreenShowsThePageAndRunsItsMacros() {
        ScreenFixture f;
        writeProject(f);
        // The first page change builds page_1, makes it the top stack's current widget, updates
        // currentPageNumber and the station field and starts the page timer.
        QVERIFY(screenLoader.changeScreen(1, 0));
        HMI_UserPage *first = currentPage;
        QVERIFY(first);
        QCOMPARE(first->objectName(), QStringLiteral("page_1"));
        QCOMPARE(TopStack->currentWidget(), first);
        QCOMPARE(currentPageNumber, uint16_t(1));
        QCOMPARE(stationPage(), uint16_t(1));
        QVERIFY(pageTimerId != 0);
        QVERIFY(screenLoader.changeScreen(2, 0));
        // Page 1's close macro runs after its own open and before page 2's open.
        QCOMPARE(f.macros, (QStringList{"openp1", "closep1", "openp2"}));
        QCOMPARE(TopStack->indexOf(first), -1); // kept in the cache, out of the stack
        QVERIFY(screenLoader.changeScreen(1, 0));
        QCOMPARE(currentPage, first); // a page shown again is the same object
    }

    // Each refused change leaves page 1 current and runs no macro: the page already shown, page 5
    // whose screen file is 0, page 9 with no entry, 1024 beyond the page table, and any change
    // during a keypad edit.
    void changeScreenRefusals_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("editing");
        QTest::newRow("same page") << 1 << false;
        QTest::newRow("screen file 0") << 5 << false;
        QTest::newRow("not in the project") << 9 << false;
        QTest::newRow("past the page table") << 1024 << false;
        QTest::newRow("keypad edit under way") << 2 << true;
    }
    void changeScreenRefusals() {
        QFETCH(int, page);
        QFETCH(bool, editing);
        ScreenFixture f;
        writeProject(f);
        QVERIFY(screenLoader.changeScreen(1, 0));
        f.macros.clear();
        keypadEditing = editing ? 1 : 0;
        QVERIFY(!screenLoader.changeScreen(uint16_t(page), 0));
        QCOMPARE(currentPageNumber, uint16_t(1));
        QVERIFY(f.macros.isEmpty());
        keypadEditing = 0;
    }

    void rememberedPreviousScreenKeepsTheFirstArrival() {
        ScreenFixture f;
        writeProject(f);
        QVERIFY(screenLoader.changeScreen(3, 0));
        // A second argument of 1 records the page being left as the target's previous screen.
        QVERIFY(screenLoader.changeScreen(7, 1));
        QCOMPARE(screenLoader.previousScreen(7), uint16_t(3));
        QVERIFY(screenLoader.changeScreen(2, 0));
        QVERIFY(screenLoader.changeScreen(7, 1));
        // Arriving at 7 again from 2 keeps 3: only the first arrival is remembered.
        QCOMPARE(screenLoader.previousScreen(7), uint16_t(3));
        QVERIFY(screenLoader.changeScreen(1, 0)); // without the flag nothing is recorded
        QCOMPARE(screenLoader.previousScreen(1), uint16_t(0));
    }

    void popupReplacementClosesTheOldWindowFirst() {
        ScreenFixture f;
        writeProject(f);
        QVERIFY(screenLoader.changeScreen(1, 0));
        f.macros.clear();
        // openOverlapWin returns 1 when the slot changes and -1 when refused; opening the window
        // the slot already shows is refused and runs no macro.
        QCOMPARE(screenLoader.openOverlapWin(0, 4), 1);
        QCOMPARE(screenLoader.openOverlapWin(0, 4), -1); // already shown: no macro
        QCOMPARE(screenLoader.openOverlapWin(0, 6), 1);
        // Replacing window 4 with 6 in the same slot runs closew4 before openw6.
        QCOMPARE(f.macros, (QStringList{"openw4", "closew4", "openw6"}));
        QCOMPARE(popupSlotNumber[0], uint16_t(6));
        // Slot 0's window is named overlay1; slot 1's, seen below, overlay2.
        QCOMPARE(popupSlotWindow[0]->objectName(), QStringLiteral("overlay1"));
        QCOMPARE(stationScreenField(0, StationScreenField::PopupWindow1), uint16_t(6));
        // Closing a window the slot does not show is refused; closing the right one clears the
        // slot number and the station field and runs its close macro.
        QCOMPARE(screenLoader.closeOverlapWin(0, 4), -1);
        QCOMPARE(screenLoader.closeOverlapWin(0, 6), 1);
        QCOMPARE(popupSlotNumber[0], uint16_t(0));
        QCOMPARE(stationScreenField(0, StationScreenField::PopupWindow1), uint16_t(0));
        QCOMPARE(f.macros.last(), QStringLiteral("closew6"));
    }

    void popupOperationsAndRefusals() {
        ScreenFixture f;
        writeProject(f);
        QVERIFY(screenLoader.changeScreen(1, 0));
        // Arguments are slot, operation and window; operation 2 toggles, opening then closing.
        QCOMPARE(screenLoader.operateOverlapWin(1, 2, 4), 1); // toggle opens
        QCOMPARE(popupSlotWindow[1]->objectName(), QStringLiteral("overlay2"));
        QCOMPARE(screenLoader.operateOverlapWin(1, 2, 4), 1); // toggle closes
        QCOMPARE(popupSlotNumber[1], uint16_t(0));
        // Refused: operation 3, window 1025 and window 0.
        QCOMPARE(screenLoader.operateOverlapWin(1, 3, 4), -1);
        QCOMPARE(screenLoader.operateOverlapWin(1, 0, 1025), -1);
        QCOMPARE(screenLoader.operateOverlapWin(1, 0, 0), -1);
        QCOMPARE(screenLoader.openOverlapWin(0, 5), -1); // no window-table entry
        QCOMPARE(screenLoader.openOverlapWin(2, 4), -1); // no such pop-up slot
        keypadEditing = 1;
        // During a keypad edit the operation is refused.
        QCOMPARE(screenLoader.operateOverlapWin(0, 0, 4), -1);
        keypadEditing = 0;
    }

    void popupFrameFollowsHeaderBit0() {
        ScreenFixture f;
        writeProject(f);
        QVERIFY(screenLoader.changeScreen(1, 0));
        QCOMPARE(screenLoader.openOverlapWin(0, 6), 1);
        QCOMPARE(screenLoader.openOverlapWin(1, 4), 1);
        // Each pop-up's parent is a QMdiSubWindow, which carries the frame flags.
        auto *titled = qobject_cast<QMdiSubWindow *>(popupSlotWindow[0]->parentWidget());
        auto *frameless = qobject_cast<QMdiSubWindow *>(popupSlotWindow[1]->parentWidget());
        QVERIFY(titled && frameless);
        // Window 6, with options bit 0, has a title bar showing its number; window 4 is frameless
        // but still shown.
        QVERIFY(titled->windowFlags() & Qt::WindowTitleHint);
        QCOMPARE(titled->windowTitle(), QStringLiteral("6"));
        QVERIFY(frameless->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(popupSlotWindow[1]->isVisible());
    }

    void popupPlacement_data() {
        QTest::addColumn<uint32_t>("options");
        QTest::addColumn<QPoint>("at");
        // Pop-up 1 mode in bits 2-3, code in bits 12-15; the header's pop-up 1 place is (40, 70).
        QTest::newRow("mode 0") << 0u << QPoint(0, 0);
        // Mode 2 keeps the header place. Mode 1 aligns the 200 x 100 window in the 800 x 600 page
        // by code: 8 gives (800 - 200, 600 - 100) = (600, 500), 4 the centre (300, 250).
        QTest::newRow("fixed") << (2u << 2) << QPoint(40, 70);
        QTest::newRow("code 8") << ((1u << 2) | (8u << 12)) << QPoint(600, 500);
        QTest::newRow("code 4") << ((1u << 2) | (4u << 12)) << QPoint(300, 250);
    }
    void popupPlacement() {
        QFETCH(uint32_t, options);
        QFETCH(QPoint, at);
        ScreenFixture f;
        writeProject(f);
        QVERIFY(f.writePage(1, ScreenFileWriter().size(800, 600).options(options).popup1(40, 70)));
        QVERIFY(screenLoader.changeScreen(1, 0));
        QCOMPARE(screenLoader.openOverlapWin(0, 4), 1); // frameless 200 x 100
        QCOMPARE(popupSlotWindow[0]->parentWidget()->pos(), at);
    }

    void inPagePlacementByCode_data() {
        QTest::addColumn<uint32_t>("code");
        QTest::addColumn<QPoint>("origin");
        // Codes 1 to 8 place slot 1 at x = (code % 3) * 300 and y = (code / 3) * 250, where 300
        // and 250 are half the free room around a 200 x 100 window in 800 x 600; code 5 gives
        // (600, 250). Codes 0 and 9 keep the fixed place (7, 9).
        QTest::newRow("0 keeps fixed") << 0u << QPoint(7, 9);
        QTest::newRow("1") << 1u << QPoint(300, 0);
        QTest::newRow("2") << 2u << QPoint(600, 0);
        QTest::newRow("3") << 3u << QPoint(0, 250);
        QTest::newRow("4") << 4u << QPoint(300, 250);
        QTest::newRow("5") << 5u << QPoint(600, 250);
        QTest::newRow("6") << 6u << QPoint(0, 500);
        QTest::newRow("7") << 7u << QPoint(300, 500);
        QTest::newRow("8") << 8u << QPoint(600, 500);
        QTest::newRow("9 keeps fixed") << 9u << QPoint(7, 9);
    }
    void inPagePlacementByCode() {
        QFETCH(uint32_t, code);
        QFETCH(QPoint, origin);
        ScreenFixture f;
        writeProject(f);
        // Slot 1 aligned by code, slot 2 fixed.
        const uint32_t options = (1u << 6) | (2u << 8) | (code << 20);
        QVERIFY(f.writePage(1, ScreenFileWriter().size(800, 600).options(options).slot1(7, 9).slot2(11, 13)));
        QVERIFY(screenLoader.changeScreen(1, 0));
        // Placement is computed for a 200 x 100 window; slot 2 keeps its fixed header place
        // whatever the code.
        screenLoader.placeSupWin(currentPage, 200, 100);
        QCOMPARE(QPoint(currentPage->supWin1X(), currentPage->supWin1Y()), origin);
        QCOMPARE(QPoint(currentPage->supWin2X(), currentPage->supWin2Y()), QPoint(11, 13));
    }

    void inPageOperations() {
        ScreenFixture f;
        writeProject(f);
        QVERIFY(screenLoader.changeScreen(1, 0));
        f.macros.clear();
        // The caller name must be the current page's object name; a request naming a pop-up window
        // is refused and the slot stays empty.
        QVERIFY(!screenLoader.operateSupWin(2, 0, 4, "overlay1")); // from inside a pop-up
        QCOMPARE(currentPage->supWin1Number(), uint16_t(0));
        // Opening records window 4 in the page's slot 1 and in the station field.
        QVERIFY(screenLoader.operateSupWin(2, 0, 4, "page_1"));
        QCOMPARE(currentPage->supWin1Number(), uint16_t(4));
        QCOMPARE(stationScreenField(0, StationScreenField::InPageWindow1), uint16_t(4));
        QVERIFY(!screenLoader.operateSupWin(2, 1, 6, "page_1")); // slot shows another window
        QVERIFY(!screenLoader.operateSupWin(2, 2, 4, "overlay2"));
        QVERIFY(screenLoader.operateSupWin(2, 2, 4, "page_1")); // toggle closes
        QCOMPARE(currentPage->supWin1Number(), uint16_t(0));
        QCOMPARE(stationScreenField(0, StationScreenField::InPageWindow1), uint16_t(0));
        QCOMPARE(f.macros, (QStringList{"openw4", "closew4"}));
        QVERIFY(!screenLoader.operateSupWin(4, 0, 4, "page_1")); // no such window type
    }

    void stateReportsWriteTheNewNumbers() {
        ScreenFixture f;
        writeProject(f);
        // Reports on for the page, pop-up 1 and in-page 2; base device HD100 (offset 8456).
        StateReportRecord record{};
        record.flags = 1u | (1u << 1) | (1u << 3) | (1u << 6);
        record.base.connection = 0;
        std::memcpy(record.base.name, "HD", 2);
        record.base.address = 100;
        record.base.kind = kKindWord;
        record.base.offset = 8456;
        record.base.flags = deviceFlags(kWidthWord);
        setStateReportRecord(reinterpret_cast<const uint8_t *>(&record));
        QStringList writes;
        // The recorder captures each write as source, address, offset, value, write mode and
        // reserved[1] instead of sending it; it is cleared before the checks so no later write is
        // recorded.
        plcAccess.setWriteRecorder(
            [&](const WriteRequest &r, int32_t value, QAnyStringView, QAnyStringView source) {
                writes << QStringLiteral("%1 HD%2@%3=%4 mode%5 flag%6")
                              .arg(source.toString())
                              .arg(r.tag.address)
                              .arg(r.tag.offset)
                              .arg(value)
                              .arg(r.writeMode)
                              .arg(r.reserved[1]);
            });
        QVERIFY(screenLoader.changeScreen(2, 0));
        QCOMPARE(screenLoader.openOverlapWin(0, 4), 1);
        QCOMPARE(screenLoader.openOverlapWin(1, 6), 1); // pop-up 2 not reported
        QVERIFY(screenLoader.operateSupWin(3, 0, 6, "page_2"));
        QVERIFY(screenLoader.closeOverlapWin(0, 4) == 1); // closing reports nothing
        plcAccess.setWriteRecorder({});
        // Each report lands one word further along: page to HD101 at offset 8458, pop-up 1 to
        // HD102 at 8460, in-page to HD103 at 8462, the address up by 1 and the offset by 2 each
        // time.
        QCOMPARE(writes, (QStringList{"ScreenState HD101@8458=2 mode2 flag1",
                                      "OverlapWin1State HD102@8460=4 mode2 flag1",
                                      "SupWin1State HD103@8462=6 mode2 flag1"}));
    }

    void buttonInsidePopupClosesItsOwnWindow() {
        ScreenFixture f;
        writeProject(f);
        QVERIFY(f.writeWindow(
            4, ScreenFileWriter().size(200, 100).add(ScreenFixture::testPart(10, 10, "button"))));
        QVERIFY(screenLoader.changeScreen(1, 0));
        QCOMPARE(screenLoader.openOverlapWin(0, 4), 1);
        // QPointer turns null when the window is deleted, showing when the deletion happens.
        QPointer<HMI_OverlayWindow> window = popupSlotWindow[0].data();
        auto *button = window->findChild<TestPart *>("button");
        QVERIFY(button);
        bool stillAlive = false;
        button->onPress = [&] {
            // Closing from the window's own button must succeed while the handler is still
            // running.
            QCOMPARE(screenLoader.operateOverlapWin(0, 1, 4), 1);
            stillAlive = true; // the handler goes on with its own window not yet deleted
        };
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(stillAlive);
        QCOMPARE(popupSlotNumber[0], uint16_t(0));
        // The window is deleted only when deferred deletions are processed, after the handler has
        // returned.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
    }

    void systemMenuReturnGoesBackToTheSamePage() {
        ScreenFixture f;
        writeProject(f);
        QVERIFY(screenLoader.changeScreen(1, 0));
        // Entering the system menu clears the current page number, keeps 1 as the return page,
        // stops the page timer and shows stack index 0.
        currentPage->enterSystemMenu();
        QCOMPARE(currentPageNumber, uint16_t(0));
        QCOMPARE(returnPageNumber, uint16_t(1));
        QCOMPARE(pageTimerId, 0);
        QCOMPARE(TopStack->currentIndex(), 0);
        QVERIFY(screenLoader.changeScreen(1, 0)); // the station row no longer shows page 1
        // The cached page comes back as the top widget.
        QCOMPARE(TopStack->currentWidget(), currentPage);
    }
};

QTEST_MAIN(NavigationTest)
#include "test_navigation.moc"
