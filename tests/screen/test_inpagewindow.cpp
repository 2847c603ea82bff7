// In-page windows: a window's parts added to the page at the slot origin under slot names,
// its data records in the slot's group, and closing that removes only its own parts.
#include "core/pagetables.h"
#include "screen/hmi_userpage.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "support/screenfixture.h"

#include <QtTest>

using namespace screenfile;

namespace {
// Page 1 with its own part; slot 1 fixed at (100, 40), slot 2 fixed at (300, 200).
// Window 12 (file 3) holds a part at (10, 20), a data table and a data address.
HMI_UserPage *setUp(ScreenFixture &f) {
    // Window 13 is the second window the tests put into a slot; it has no screen macros, so
    // opening it adds nothing to f.macros.
    f.project.page({1, 1, 0, 0, 0, 0}).window({12, 3, 1, 1, 0, 0}).window({13, 4, 0, 0, 0, 0});
    // The open and close macros of window 12 are what the tests read back from f.macros to see
    // when the window really opened or closed.
    f.project.writeScreenMacro("openw", 12, "openw12");
    f.project.writeScreenMacro("closew", 12, "closew12");
    // Sets the two-bit fields at bits 6 and 8 to 2 each (0x280); together with slot1/slot2 below
    // this gives the fixed slot origins described above.
    const uint32_t options = (2u << 6) | (2u << 8);
    f.writePage(1, ScreenFileWriter().size(800, 600).options(options).slot1(100, 40).slot2(300, 200).add(
                       ScreenFixture::testPart(5, 5, "own")));
    f.writeWindow(3, ScreenFileWriter()
                         .size(200, 100)
                         .colour(255, 0, 0)
                         .add(ScreenFixture::testPart(10, 20, "lamp"))
                         .add(dataTableRecord(9, {11, 22}))
                         .add(dataAddressRecord(5)));
    f.writeWindow(4, ScreenFileWriter().size(50, 50).add(ScreenFixture::testPart(1, 2, "other")));
    // Returns nullptr when the project or page 1 fails to load, so each test's QVERIFY(page) stops
    // it before any other check.
    if (!f.load() || !screenLoader.changeScreen(1, 0)) return nullptr;
    return currentPage;
}
} // namespace

class InPageWindowTest : public QObject {
    Q_OBJECT
private slots:
    void partsLandAtTheSlotOriginUnderSlotNames_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("at");
        // Expected position is slot origin plus the part's own offset: (100 + 10, 40 + 20) = (110,
        // 60); names follow sp<slot>_<window>_<part>.
        QTest::newRow("slot 1") << 1 << "sp1_12_lamp" << QPoint(110, 60);
        QTest::newRow("slot 2") << 2 << "sp2_12_lamp" << QPoint(310, 220);
    }
    void partsLandAtTheSlotOriginUnderSlotNames() {
        QFETCH(int, slot);
        QFETCH(QString, name);
        QFETCH(QPoint, at);
        ScreenFixture f;
        HMI_UserPage *page = setUp(f);
        QVERIFY(page);
        // Read before the window opens so the check after it shows that opening leaves the page's
        // background as it was.
        const QColor background = page->palette().color(QPalette::Window);
        page->openSupWin(uint16_t(slot), 12);
        // Direct children only: the window's parts must sit on the page itself, not inside a
        // container widget.
        auto *part = page->findChild<TestPart *>(name, Qt::FindDirectChildrenOnly);
        QVERIFY(part);
        QCOMPARE(part->pos(), at);
        QVERIFY(!part->isHidden()); // shown at once (the panel itself is hidden until a project runs)
        QCOMPARE(page->supWinNumber(uint16_t(slot)), uint16_t(12));
        QCOMPARE(f.macros, QStringList{"openw12"});
        QCOMPARE(page->palette().color(QPalette::Window), background); // the window's colour is not taken
        // The window's data lands in the slot's group, not the page's.
        QVERIFY(page->dataTableValue(9, 1, slot));
        QCOMPARE(*page->dataTableValue(9, 1, slot), 22u);
        QVERIFY(!page->dataTableValue(9, 1, 0));
        QVERIFY(page->dataAddress(5, slot));
    }

    void closingRemovesOnlyTheSlotsOwnParts() {
        ScreenFixture f;
        HMI_UserPage *page = setUp(f);
        QVERIFY(page);
        page->openSupWin(1, 12);
        page->openSupWin(2, 13);
        // QPointer turns null once the part is destroyed, which shows that the close really
        // deleted it.
        QPointer<QWidget> ours = page->findChild<QWidget *>("sp1_12_lamp");
        page->closeSupWin(1);
        // Closing deletes parts through deferred deletion, so pending deletes must run before the
        // pointer can be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(ours.isNull());
        QVERIFY(page->findChild<QWidget *>("own"));
        QVERIFY(page->findChild<QWidget *>("sp2_13_other"));
        QCOMPARE(page->supWin1Number(), uint16_t(0));
        // Closing also empties the slot's data group, so no table or address from window 12 stays
        // behind.
        QCOMPARE(page->dataGroup(1)->tableCount(), 0);
        QCOMPARE(page->dataGroup(1)->addressCount(), 0);
        QCOMPARE(f.macros, (QStringList{"openw12", "closew12"}));
    }

    void anotherWindowReplacesTheSlot() {
        ScreenFixture f;
        HMI_UserPage *page = setUp(f);
        QVERIFY(page);
        page->openSupWin(1, 12);
        // Reopening the window a slot already shows is a no-op, so openw12 is not run a second
        // time.
        page->openSupWin(1, 12); // shown already: nothing
        QCOMPARE(f.macros, QStringList{"openw12"});
        // Opening a different window into a taken slot closes the old one first, which is where
        // closew12 comes from.
        page->openSupWin(1, 13);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!page->findChild<QWidget *>("sp1_12_lamp"));
        QVERIFY(page->findChild<QWidget *>("sp1_13_other"));
        QCOMPARE(f.macros, (QStringList{"openw12", "closew12"}));
    }

    void slotStateSurvivesInTheSharedTable() {
        ScreenFixture f;
        HMI_UserPage *page = setUp(f);
        QVERIFY(page);
        page->openSupWin(2, 12);
        uint16_t stored;
        // The shared table is keyed by the page's screen file number; bytes 2 and 3 hold slot 2's
        // window number, copied out to avoid an unaligned read.
        std::memcpy(&stored, pageInPageWindowState[page->screenFileNumber()].data() + 2, 2);
        QCOMPARE(stored, uint16_t(12));
    }

    void missingWindowFileAddsNothing() {
        ScreenFixture f;
        HMI_UserPage *page = setUp(f);
        QVERIFY(page);
        const int children = page->children().size();
        // File 77 was never written, so the load fails and the child count shows it added nothing
        // before failing.
        QVERIFY(!screenLoader.loadSupWin(page, 1, 77, 12));
        QCOMPARE(page->children().size(), children);
    }

    void emptyWindowStillPlacesTheSlots() {
        ScreenFixture f;
        HMI_UserPage *page = setUp(f);
        QVERIFY(page);
        page->setSupWinModes(1, 1);
        // Expected origins follow from the 800x600 page and the 200x100 window: 800 - 200 = 600
        // and 600 - 100 = 500 put slot 1 flush bottom-right, and half of those, 300 and 250,
        // centre slot 2.
        page->setSupWinPlaces(8, 0, 0, 4, 0, 0);
        QVERIFY(f.writeWindow(5, ScreenFileWriter().size(200, 100)));
        // Window file 5 holds no parts, yet the slots must still be placed from its size.
        QVERIFY(screenLoader.loadSupWin(page, 1, 5, 14));
        QCOMPARE(QPoint(page->supWin1X(), page->supWin1Y()), QPoint(600, 500));
        QCOMPARE(QPoint(page->supWin2X(), page->supWin2Y()), QPoint(300, 250));
    }
};

QTEST_MAIN(InPageWindowTest)
#include "test_inpagewindow.moc"
