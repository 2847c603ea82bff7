// A small two-page project driven by clicks, as an operator would: buttons that change pages and
// set, reset and hold bits, and lamps on those bits that follow after each page refresh.
#include "parts/display/hmi_lamp.h"
#include "parts/operating/hmi_button.h"
#include "screen/hmi_userpage.h"
#include "screen/partevents.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "support/buttonrecord.h"
#include "support/partdevices.h"
#include "support/screenfixture.h"

#include <QtTest>

using namespace screenfile;

namespace {

// Builds a two-page screen project in memory, loads it, and drives it with simulated mouse clicks
// to check page changes and the bits the buttons write. The helpers at, pageButton, bitButton and
// lamp each return one serialized part record, and the test adds these to one ScreenFileWriter per
// page before ScreenFixture writes and loads the project. On the live page, partAt finds each part
// by its position. Lamps re-read their bits only on the refresh event that refresh sends, so every
// lamp check follows a refresh. kRun and kJog are device bits shared by both pages, so a bit set
// on page 1 shows on page 2's lamp.
const devrec::Tag kRun = partdev::hm(10);     // set and reset on page 1
const devrec::Tag kJog = partdev::hm(11);     // held on page 2
// Every button starts with this device, so a page-change button does no device write alongside its
// page change.
const devrec::Tag kPlain = partdev::hm(0, 0); // write mode 0: no device action

// Base button at a position with the plain device; callers then overwrite only the fields their
// kind of button needs.
buttonrec::Button at(int16_t x, int16_t y) {
    buttonrec::Button b;
    b.x = x;
    b.y = y;
    b.device = kPlain;
    return b;
}

// Page-change button: group 0, subcode 1 and the target page, keeping the plain device so only the
// page changes.
QByteArray pageButton(int16_t x, int16_t y, uint16_t page) {
    buttonrec::Button b = at(x, y);
    b.group = 0;
    b.subcode = 1;
    b.target = page;
    return b.record();
}

// Button acting on one bit; this test passes code 0 to set, 1 to reset and 2 for a momentary hold,
// always with constant 1.
QByteArray bitButton(int16_t x, int16_t y, const devrec::Tag &bit, uint8_t code) {
    buttonrec::Button b = at(x, y);
    b.device = bit;
    b.code = code;
    b.constant = 1;
    return b.record();
}

// A lamp ON while the bit is 1.
QByteArray lamp(int16_t x, int16_t y, const devrec::Tag &bit) {
    // The watch block starts from a limit that names the bit, and its first three bytes are then
    // overwritten as labelled.
    devrec::Limit l;
    l.tag = bit;
    QByteArray watch = devrec::limitBytes(l);
    watch[0] = 1; // bit watch
    watch[1] = 1; // ON when 1
    watch[2] = 1; // enabled
    // The payload is zero-filled over all 1174 bytes first, so every field not written below is
    // zero. Position and watch block then go at fixed offsets, followed by two empty picture
    // blocks.
    PartRecordWriter w(19, 1174, "lamp");
    w.payload().bytes(0, QByteArray(1174, '\0'));
    w.payload().i16(960, x).i16(962, y).u16(964, 30).u16(966, 30).bytes(984, watch);
    w.trail(pictureBlock({})).trail(pictureBlock({}));
    return w.bytes();
}

// Linear search of the page's direct children for the first Part whose position equals pos. It
// returns nullptr when none matches, so a part that failed to build is caught by the caller's
// QVERIFY.
template <typename Part> Part *partAt(QWidget *page, QPoint pos) {
    for (QObject *child : page->children())
        if (auto *part = dynamic_cast<Part *>(child); part && part->pos() == pos) return part;
    return nullptr;
}

// What the page tick does for the parts: one refresh each.
void refresh(QWidget *page) {
    // One synchronous refresh delivered through sendToParts; parts update their state from devices
    // only here, never on the click itself.
    QEvent e(PartRefreshEvent);
    sendToParts(page, &e, {}, {QStringLiteral("draw")});
}

// Click point in each part's own coordinates, used for every press, release and click.
const QPoint kInside(10, 10);

} // namespace

class ButtonDemoTest : public QObject {
    Q_OBJECT
private slots:
    void pagesChangeAndLampsFollowTheBits() {
        ScreenFixture f;
        // Pages 1 and 2 are registered in the project before their screen files are written;
        // writePage and changeScreen refer to them by these numbers.
        f.project.page({1, 1, 0, 0, 0, 0}).page({2, 2, 0, 0, 0, 0});
        QVERIFY(f.writePage(1, ScreenFileWriter()
                                   .size(800, 600)
                                   .add(pageButton(700, 520, 2))
                                   .add(bitButton(100, 100, kRun, 0)) // set
                                   .add(bitButton(100, 160, kRun, 1)) // reset
                                   .add(lamp(220, 100, kRun))));
        QVERIFY(f.writePage(2, ScreenFileWriter()
                                   .size(800, 600)
                                   .add(pageButton(20, 520, 1))
                                   .add(bitButton(100, 100, kJog, 2)) // momentary
                                   .add(lamp(220, 100, kJog))
                                   .add(lamp(260, 100, kRun))));
        QVERIFY(f.load());
        // Opening page 1 through the loader sets the global currentPage that the part lookups
        // below use.
        QVERIFY(screenLoader.changeScreen(1, 0));
        HMI_UserPage *page1 = currentPage;
        QVERIFY(page1);

        auto *set = partAt<HMI_Button>(page1, {100, 100});
        auto *reset = partAt<HMI_Button>(page1, {100, 160});
        auto *runLamp = partAt<HMI_Lamp>(page1, {220, 100});
        QVERIFY(set && reset && runLamp);
        // kRun has never been written, so the first refresh leaves the lamp off.
        refresh(page1);
        QCOMPARE(int(runLamp->state()), 0);

        QTest::mouseClick(set, Qt::LeftButton, {}, kInside);
        refresh(page1);
        QCOMPARE(partdev::bit(kRun), 1);
        QCOMPARE(int(runLamp->state()), 1);
        QTest::mouseClick(reset, Qt::LeftButton, {}, kInside);
        refresh(page1);
        QCOMPARE(partdev::bit(kRun), 0);
        QCOMPARE(int(runLamp->state()), 0);
        // kRun is set again before leaving, so that page 2 can show the bit outlives the page that
        // set it.
        QTest::mouseClick(set, Qt::LeftButton, {}, kInside);

        // The page change takes effect during the click itself: currentPageNumber and currentPage
        // are checked with no refresh in between.
        QTest::mouseClick(partAt<HMI_Button>(page1, {700, 520}), Qt::LeftButton, {}, kInside);
        QCOMPARE(currentPageNumber, uint16_t(2));
        HMI_UserPage *page2 = currentPage;
        QVERIFY(page2 != page1);
        auto *jog = partAt<HMI_Button>(page2, {100, 100});
        auto *jogLamp = partAt<HMI_Lamp>(page2, {220, 100});
        auto *runLamp2 = partAt<HMI_Lamp>(page2, {260, 100});
        QVERIFY(jog && jogLamp && runLamp2);
        refresh(page2);
        QCOMPARE(int(runLamp2->state()), 1); // the bit set on page 1
        QCOMPARE(int(jogLamp->state()), 0);

        // Press and release are sent separately, so the momentary bit can be checked while held;
        // after the release, both the bit and its lamp are back to 0.
        QTest::mousePress(jog, Qt::LeftButton, {}, kInside);
        refresh(page2);
        QCOMPARE(int(jogLamp->state()), 1);
        QTest::mouseRelease(jog, Qt::LeftButton, {}, kInside);
        refresh(page2);
        QCOMPARE(partdev::bit(kJog), 0);
        QCOMPARE(int(jogLamp->state()), 0);

        QTest::mouseClick(partAt<HMI_Button>(page2, {20, 520}), Qt::LeftButton, {}, kInside);
        QCOMPARE(currentPageNumber, uint16_t(1));
        // Because the same page object returns, the pointers set, reset and runLamp taken before
        // the page change are still valid here.
        QCOMPARE(currentPage, page1); // pages are kept once built
        // This clears the kRun bit that was set before the visit to page 2.
        QTest::mouseClick(reset, Qt::LeftButton, {}, kInside);
        refresh(page1);
        QCOMPARE(int(runLamp->state()), 0);
    }
};

QTEST_MAIN(ButtonDemoTest)
#include "test_buttondemo.moc"
