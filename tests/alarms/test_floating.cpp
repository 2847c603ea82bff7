// Floating alarm banner: active entries in one line with their gap, the step per speed code
// every second tick, the pause on the steady clock after each pass, hiding when nothing is
// active, the parent it keeps and its place on the panel screen, which it follows when the
// screen moves.
#include "alarms/hmi_floating.h"
#include "core/coretables.h"
#include "core/projectinfo.h"
#include "core/screengeometry.h"
#include "screen/partevents.h"
#include "screen/screenstate.h"
#include "support/advancealarmrig.h"
#include "support/bannerrecords.h"
#include "support/projectwriter.h"

#include <QtTest>

using partdev::hm;

namespace {

// A 15-byte comment record whose only non-zero field is the 32-bit value at offset 2.
QByteArray entryColour() {
    BinWriter w(15);
    w.u32(2, 0x0000FF);
    return w.data();
}

// The comment list: 1 "Alpha", 2 "Beta".
bool writeComments() {
    // Writes two comment records, their texts and the project info. It succeeds only if
    // loadProjectInfo then returns 1.
    ProjectWriter w(projectFolder);
    bool ok = w.writeCommentList({entryColour(), entryColour()});
    ok = ok && w.writeListTexts({{1, "Alpha"}, {2, "Beta"}});
    return ok && w.writeProjectInfo() && loadProjectInfo(projectFolder + "di200.ifo") == 1;
}

bannerrec::Entry bitEntry(int address, uint16_t comment) {
    bannerrec::Entry e;
    e.device = hm(address);
    e.comment = comment;
    return e;
}

// The main widget is 800x600 and shown. exposed records whether it reached the screen, so
// paint-dependent tests can require it. The banner is a child of main and is deleted with it.
struct BannerRig {
    AdvanceAlarmRig core;
    QWidget main;
    HMI_Floating *banner = nullptr;
    bool exposed = false;

    BannerRig() {
        main.resize(800, 600);
        main.show();
        exposed = QTest::qWaitForWindowExposed(&main);
    }
    // The entries must be allocated before setEntry fills them. Each entry's bytes live only
    // inside its loop pass, which lasts as long as the setEntry call.
    void make(uint32_t options, uint16_t gap, uint16_t pause, const QList<bannerrec::Entry> &entries) {
        banner = new HMI_Floating(&main);
        banner->setScreenGeometry(QRect(10, 5, 200, 30));
        banner->setFontSize(12, gap, pause);
        banner->setOptions(options, 0);
        banner->allocEntries(uint16_t(entries.size()));
        banner->setPause(pause);
        for (int i = 0; i < entries.size(); ++i) {
            const QByteArray bytes = bannerrec::entryBytes(entries[i]);
            banner->setEntry(i, reinterpret_cast<const uint8_t *>(bytes.constData()));
        }
    }
    // Ticks are delivered synchronously. The banner moves only on every second tick, so most tests
    // tick in pairs.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            QEvent e(partevents::PartTickEvent);
            QCoreApplication::sendEvent(banner, &e);
        }
    }
};

// kBits is used with bit entries. kKeepGeometry makes the banner keep the rectangle it was given
// rather than take the screen's default strip.
constexpr uint32_t kBits = 1u << 4;
constexpr uint32_t kKeepGeometry = 1u << 16;

} // namespace

class FloatingTest : public QObject {
    Q_OBJECT
private slots:
    // Restores the screen geometry that followsThePanelScreen changes.
    void cleanup() { resetScreenGeometry(); }

    // HM0 and HM1 are active but HM2 is not, so two messages appear, each followed by the 3-space
    // gap. The banner stays a child of main rather than becoming a window.
    void activeEntriesShareOneLineWithTheirGap() {
        BannerRig rig;
        QVERIFY(writeComments());
        rig.make(kBits | kKeepGeometry, 3, 0, {bitEntry(0, 1), bitEntry(1, 2), bitEntry(2, 1)});
        setBit(hm(0), 1);
        setBit(hm(1), 1);
        rig.tick(2);
        QCOMPARE(rig.banner->messages(), (QStringList{"Alpha   ", "Beta   "}));
        QVERIFY(rig.banner->isVisible());
        QVERIFY(!rig.banner->isWindow());
        QCOMPARE(rig.banner->parentWidget(), &rig.main);
    }

    // Speed codes 0 to 3 give steps of 5, 20, 60 and 5; code 3 moves like code 0.
    void stepPerSpeedCodeEverySecondTick_data() {
        QTest::addColumn<uint32_t>("code");
        QTest::addColumn<int>("step");
        QTest::newRow("0") << 0u << 5;
        QTest::newRow("1") << 1u << 20;
        QTest::newRow("2") << 2u << 60;
        QTest::newRow("3") << 3u << 5;
    }
    // The speed code sits from bit 8. The first tick does not move the banner, the second moves it
    // one step, and the next two ticks move it one more.
    void stepPerSpeedCodeEverySecondTick() {
        QFETCH(uint32_t, code);
        QFETCH(int, step);
        BannerRig rig;
        rig.make(kBits | kKeepGeometry | code << 8, 1, 0, {bitEntry(0, 1)});
        setBit(hm(0), 1);
        rig.tick(1);
        QCOMPARE(rig.banner->scrollPosition(), 0);
        rig.tick(1);
        QCOMPARE(rig.banner->scrollPosition(), step);
        rig.tick(2);
        QCOMPARE(rig.banner->scrollPosition(), 2 * step);
    }

    // Speed code 2 moves 60 per two ticks. After three steps the position is 180, still under 200;
    // the fourth step reaches 240, and the repaint ends the pass.
    void thePauseAfterAPassIsSteadyTime() {
        BannerRig rig;
        QVERIFY(rig.exposed);
        rig.make(kBits | kKeepGeometry | 2u << 8, 0, 5, {bitEntry(0, 1)});
        setBit(hm(0), 1);
        // Empty texts: the pass ends once the scroll passes the width (200).
        for (int i = 0; i < 4; ++i) {
            rig.tick(2);
            rig.banner->repaint();
        }
        QVERIFY(rig.banner->paused());
        QCOMPARE(rig.banner->scrollPosition(), 0);
        // A wall-clock jump does not end it; 5 s of steady time do.
        rig.core.clock.set(rig.core.clock.current().addSecs(-3600));
        rig.banner->repaint();
        QVERIFY(rig.banner->paused());
        rig.core.clock.advance(4900);
        rig.banner->repaint();
        QVERIFY(rig.banner->paused());
        rig.core.clock.advance(100);
        rig.banner->repaint();
        QVERIFY(!rig.banner->paused());
    }

    // With pause 0, the banner still pauses after the pass. The next two ticks and a paint resume
    // it and move one step, to 60.
    void pauseZeroStartsOnTheNextPaint() {
        BannerRig rig;
        QVERIFY(rig.exposed);
        rig.make(kBits | kKeepGeometry | 2u << 8, 0, 0, {bitEntry(0, 1)});
        setBit(hm(0), 1);
        for (int i = 0; i < 4; ++i) {
            rig.tick(2);
            rig.banner->repaint();
        }
        QVERIFY(rig.banner->paused());
        rig.tick(2);
        rig.banner->repaint();
        QVERIFY(!rig.banner->paused());
        QCOMPARE(rig.banner->scrollPosition(), 60);
    }

    // Step 20: with nothing active the banner is hidden. Four ticks while HM0 is active give 40.
    // After hiding, the next alarm restarts from 0, so two ticks give 20, not 60.
    void nothingActiveHidesAndTheNextStartsAtTheRight() {
        BannerRig rig;
        rig.make(kBits | kKeepGeometry | 1u << 8, 0, 0, {bitEntry(0, 1)});
        rig.tick(2);
        QVERIFY(rig.banner->isHidden());
        setBit(hm(0), 1);
        rig.tick(4);
        QCOMPARE(rig.banner->scrollPosition(), 40);
        setBit(hm(0), 0);
        rig.tick(2);
        QVERIFY(rig.banner->isHidden());
        setBit(hm(0), 1);
        rig.tick(2);
        QVERIFY(rig.banner->isVisible());
        QCOMPARE(rig.banner->scrollPosition(), 20);
    }

    // The mark hides the banner on one tick pair and is cleared to 0, so the next pair shows the
    // banner again.
    void theReturnToTheMenuMarkHidesItOnce() {
        BannerRig rig;
        QVERIFY(writeComments());
        rig.make(kBits | kKeepGeometry, 0, 0, {bitEntry(0, 1)});
        setBit(hm(0), 1);
        rig.tick(2);
        QVERIFY(rig.banner->isVisible());
        floatingBannerHideMark = 1;
        rig.tick(2);
        QVERIFY(rig.banner->isHidden());
        QCOMPARE(floatingBannerHideMark, uint8_t(0));
        rig.tick(2); // the page timer stops on the return; a tick after it shows the banner again
        QVERIFY(rig.banner->isVisible());
    }

    // No kBits here, so the entry compares the HD70 word with limits A and B. 5 fails the first
    // test; 15 passes both.
    void wordEntriesAgainstTwoLimits() {
        BannerRig rig;
        bannerrec::Entry e;
        e.device = partdev::hd(70);
        e.comment = 1;
        e.a = 10;
        e.b = 20;
        e.lastCode = 2;       // value >= limit A
        e.nextToLastCode = 3; // value < limit B
        rig.make(kKeepGeometry, 0, 0, {e});
        partdev::put(partdev::hd(70), 5);
        rig.tick(2);
        QVERIFY(rig.banner->messages().isEmpty());
        partdev::put(partdev::hd(70), 15);
        rig.tick(2);
        QCOMPARE(rig.banner->messages().size(), 1);
    }

    void theLoaderMakesItInTheMainWindow() {
        BannerRig rig;
        // The header's rectangle is on the panel screen, which sits at (59, 60) of the central
        // widget; the banner itself is the main window's child.
        QWidget central(&rig.main);
        // The banner lands at central (3, 4) plus screen (59, 60) plus header (5, 6), which is
        // (67, 70).
        central.move(3, 4);
        mainCentralWidget = &central;
        screenX = 59;
        screenY = 60;
        bannerrec::Header header;
        header.options = kBits | kKeepGeometry | 1u << 8;
        header.rect = QRect(5, 6, 300, 40);
        header.gap = 2;
        header.pause = 3;
        const QByteArray headerBytes = bannerrec::headerBytes(header, 1);
        floatingBannerPresent = 1;
        floatingBannerTable = {headerBytes, {bannerrec::entryBytes(bitEntry(4, 1))}};
        floatingbanner::createFromCoreTables();
        auto *banner = qobject_cast<HMI_Floating *>(floatingBanner.data());
        QVERIFY(banner);
        QCOMPARE(banner->parentWidget(), &rig.main);
        QCOMPARE(banner->screenGeometry(), QRect(5, 6, 300, 40));
        QCOMPARE(banner->geometry(), QRect(3 + 59 + 5, 4 + 60 + 6, 300, 40));
        // Speed code 1 gives step 20, and the banner stays hidden until an entry becomes active.
        QCOMPARE(banner->step(), 20);
        QVERIFY(banner->isHidden());
        setBit(hm(4), 1);
        QEvent tick(partevents::PartTickEvent);
        QCoreApplication::sendEvent(banner, &tick);
        QCoreApplication::sendEvent(banner, &tick);
        // The text for HM4 is empty, so the message is just the 2-space gap.
        QCOMPARE(banner->messages(), QStringList{"  "});
        QVERIFY(banner->isVisible());
        QVERIFY(!banner->isWindow());
        // Clears the globals this test set, then deletes the banner.
        floatingBannerPresent = 0;
        floatingBannerTable = {};
        delete banner;
    }

    // (0, 0) is the panel screen's top-left corner. Without the keep bit the strip takes the
    // screen's width class whatever the header says; a model change moves (and resizes) it.
    void followsThePanelScreen_data() {
        QTest::addColumn<uint32_t>("options");
        QTest::addColumn<QRect>("on320");
        QTest::addColumn<QRect>("on800");
        // make gives the rectangle (10, 5, 200, 30). Without keep, the strip is the screen width
        // at the screen's origin: 320x30 at (59, 60), then 800x60 at (164, 102). With keep, the
        // header is offset by the origin: (69, 65), then (174, 107).
        QTest::newRow("default strip") << kBits << QRect(59, 60, 320, 30) << QRect(164, 102, 800, 60);
        QTest::newRow("header rectangle")
            << (kBits | kKeepGeometry) << QRect(69, 65, 200, 30) << QRect(174, 107, 200, 30);
    }
    void followsThePanelScreen() {
        QFETCH(uint32_t, options);
        QFETCH(QRect, on320);
        QFETCH(QRect, on800);
        BannerRig rig;
        setScreenSize(320, 240);
        screenX = 59;
        screenY = 60;
        rig.make(options, 0, 0, {bitEntry(0, 1)});
        // followPanelScreen acts on the banner stored in floatingBanner, so the test installs its
        // own banner there first.
        floatingBanner = rig.banner;
        QCOMPARE(rig.banner->geometry(), on320);
        setScreenSize(800, 600);
        screenX = 164;
        screenY = 102;
        floatingbanner::followPanelScreen();
        QCOMPARE(rig.banner->geometry(), on800);
    }
};

QTEST_MAIN(FloatingTest)
#include "test_floating.moc"
