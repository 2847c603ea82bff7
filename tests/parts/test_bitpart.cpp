// Bit part: the first scan, the interlock, blink periods, history pictures, trails, motion
// along a table and a line, storage pictures and page requests, built through the factory.
#include "core/globals.h"
#include "core/screengeometry.h"
#include "core/securitystore.h"
#include "core/segments.h"
#include "parts/display/hmi_bitpart.h"
#include "parts/display/partpicture.h"
#include "parts/displaypartbuilder.h"
#include "screen/hmi_userpage.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "screen/screenstate.h"
#include "support/partdevices.h"
#include "support/pixelprobe.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QtTest>

using partdev::put;

namespace {

// kBit is the bit the part shows, written at payload offset 143. kInterlock is the limit tag of
// the optional interlock condition. kMotion is the word the motion sources read, at offset 182;
// the device-pair source also reads the word after it, HD101.
const devrec::Tag kBit = partdev::hm(12);
const devrec::Tag kInterlock = partdev::hm(20);
const devrec::Tag kMotion = partdev::hd(100);

// Writes the whole tag value as on shifted to the tag's bit within its byte, without reading the
// old value first, so the byte's other bits end up cleared. For kBit, HM12, 12 & 7 is 4, so
// setBit(kBit, 1) writes 16 and setBit(kBit, 0) writes 0.
void setBit(const devrec::Tag &tag, int on) {
    put(tag, on << (tag.address & 7));
}

// QCoreApplication::sendEvent delivers the event synchronously, so the part has finished its
// refresh or tick before the next check runs.
void send(QWidget *part, QEvent::Type type) {
    QEvent e(type);
    QCoreApplication::sendEvent(part, &e);
}

// Encodes a solid w x h image as PNG bytes in memory. The tests write these bytes into the project
// folder as the part's picture files, then count that colour on the page.
QByteArray pngOf(const QColor &colour, int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Parts are built before their page shows, as the screen loader does.
void showPage(QWidget &page) {
    // Waiting for exposure makes sure pageImage later grabs what the part actually painted.
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
}

// Every field maps to one spot in bitPayload. The defaults give a part at (100, 50) in picture
// mode whose OFF picture is Parts/1.png and whose ON picture is Parts/2.png. In page and window
// modes, on and off are instead the page or window numbers asked for.
struct BitSpec {
    uint32_t options = 0; // mode, history, centring, blink codes, storage, digits
    // Bit 0 asks for a trail. Bits 2 and 3 pick the position source: 0 the device pair, 1 a line,
    // 2 a table.
    uint8_t motionOptions = 0;
    uint8_t motionFlag = 0;
    int16_t x = 100, y = 50;
    uint16_t on = 2, off = 1;
    uint16_t onFile = 8, offFile = 7;
    uint32_t onColour = 0, offColour = 0;
    uint16_t colourPicture = 0;
    QString folder, prefix;
    uint16_t tableId = 0, lineId = 0, points = 0;
    double maximum = 0, minimum = 0;
    bool interlock = false;
    uint8_t level = 0;
    uint8_t opacity = 255;
};

// Lays the spec into a buffer of the part's payload size at fixed byte offsets. Tags are copied as
// devrec::tagBytes, doubles go through partdev::f64, and folder and prefix are UTF-16 fields of 32
// units. Offsets 5 and 7 always get 30.
QByteArray bitPayload(const BitSpec &s) {
    BinWriter p(HMI_BitPart::kPayloadSize);
    p.u8(0, s.motionFlag).i16(1, s.x).i16(3, s.y).u16(5, 30).u16(7, 30).u32(9, s.options);
    p.utf16(13, s.folder, 32).utf16(77, s.prefix, 32).u16(141, s.colourPicture);
    p.bytes(143, devrec::tagBytes(kBit)).u16(164, s.off).u16(166, s.offFile).u32(168, s.offColour);
    p.u16(172, s.on).u16(174, s.onFile).u32(176, s.onColour).u8(180, s.level).u8(181, s.motionOptions);
    p.bytes(182, devrec::tagBytes(kMotion)).u16(203, s.tableId).u16(205, s.points).u16(207, s.lineId);
    partdev::f64(p, 209, s.maximum);
    partdev::f64(p, 217, s.minimum);
    // The interlock is written only when asked for. Mode 1 with kInterlock as its limit holds the
    // part back while HM20 is 0, which blockedFirstScanLeavesBlank relies on.
    if (s.interlock) {
        devrec::Condition c;
        c.mode = 1;
        c.limit.tag = kInterlock;
        p.bytes(225, devrec::conditionBytes(c));
    }
    // Opacity sits apart from the other fields, at offset 490.
    p.u8(490, s.opacity);
    return p.data();
}

// Built by the factory's builder from a record, as a page would get it.
HMI_BitPart *build(QWidget &parent, const QByteArray &payload) {
    // Type 37 is the bit part; factoryCreatesBothTypes shows the factory turns type 38 into a word
    // part instead.
    PartRecord record;
    record.type = 37;
    record.payload = {payload.constData(), payload.size()};
    FactoryLayer layer;
    layer.parent = &parent;
    // The cast matches what the tests expect the builder to return for type 37. The part is a
    // child of parent, so it goes away with the page.
    return static_cast<HMI_BitPart *>(displaybuild::buildBitPart(record, layer));
}

// Replaces the page navigation callbacks with recorders. Page and open requests append their
// number to made and their quiet flag to quiet; close requests go only to made. The destructor
// restores the navigation so no callback is left pointing at a dead Requests.
struct Requests {
    QList<QPair<QString, int>> made;
    QList<bool> quiet;
    Requests() {
        auto &n = partpicture::navigation();
        n.changeScreen = [this](uint16_t page, bool q) {
            made << qMakePair(QStringLiteral("page"), int(page));
            quiet << q;
        };
        n.openWindow = [this](uint16_t window, bool q) {
            made << qMakePair(QStringLiteral("open"), int(window));
            quiet << q;
        };
        n.closeWindow = [this](uint16_t window) { made << qMakePair(QStringLiteral("close"), int(window)); };
    }
    ~Requests() { partpicture::resetNavigation(); }
};

} // namespace

class BitPartTest : public QObject {
    Q_OBJECT
private slots:
    // Each test starts from fresh globals, shared segments and security levels. The 800 x 480
    // screen is the size trailKeepsTheLastTen expects a trail part to cover.
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
        securityStore.resetAll();
        screenWidth = 800;
        screenHeight = 480;
    }
    void cleanup() {
        // The table and line tests point currentPage at an HMI_UserPage on their own stack, so it
        // is cleared before that page is gone.
        currentPage = nullptr;
        partpicture::resetNavigation();
        resetCoreGlobals(4242);
    }

    // Before the first scan the part is 1 x 1 at the payload's (100, 50) and lets mouse events
    // through. The first refresh must paint even though the bit did not change, and it takes the
    // 20 x 10 size of the OFF picture. A second refresh with nothing new must not paint again. 20
    // x 10 gives the 200 red pixels checked at the end.
    void firstScanAlwaysRepaints() {
        TempCwd cwd;
        QVERIFY(cwd.write(projectFolder + "Parts/1.png", pngOf(Qt::red, 20, 10)));
        QWidget page;
        makeWhitePage(page, 300, 200);
        BitSpec s; // picture mode, bit OFF
        HMI_BitPart *part = build(page, bitPayload(s));
        showPage(page);
        QVERIFY(part);
        QCOMPARE(part->objectName(), QStringLiteral("bitpart"));
        QVERIFY(part->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(part->geometry(), QRect(100, 50, 1, 1));
        const int before = part->paints();
        send(part, PartRefreshEvent);
        QVERIFY(part->paints() > before);
        QCOMPARE(part->size(), QSize(20, 10)); // the picture's size
        const int after = part->paints();
        send(part, PartRefreshEvent); // nothing changed: no repaint
        QCOMPARE(part->paints(), after);
        QCOMPARE(countColour(pageImage(page), QRect(100, 50, 20, 10), Qt::red), 200);
    }

    void factoryCreatesBothTypes() {
        const QByteArray bit = bitPayload(BitSpec{});
        // 805 zero bytes are enough for the factory to build a word part of type 38.
        const QByteArray word(805, '\0');
        QWidget page;
        for (const auto &[type, payload] : {std::pair<uint16_t, QByteArray>{37, bit}, {38, word}}) {
            PartRecord record;
            record.type = type;
            record.payload = {payload.constData(), payload.size()};
            FactoryLayer layer;
            layer.parent = &page;
            QCOMPARE(PartFactory::build(record, layer), PartFactory::Outcome::Created);
        }
        // The two types are told apart by object name: one part of each under the same page.
        QCOMPARE(page.findChildren<QWidget *>(QStringLiteral("bitpart")).size(), 1);
        QCOMPARE(page.findChildren<QWidget *>(QStringLiteral("wordpart")).size(), 1);
    }

    void blockedFirstScanLeavesBlank_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("picture") << 0;
        QTest::newRow("page") << 2;
        QTest::newRow("window") << 3;
    }
    // With the interlock bit at 0, the first scan is held back in every mode: scanned() stays
    // false, no page or window is asked for, and the page stays all white. Once HM20 is set, the
    // next refresh scans. The picture mode then paints its 200 red pixels, while the page and
    // window modes make a request instead.
    void blockedFirstScanLeavesBlank() {
        QFETCH(int, mode);
        TempCwd cwd;
        QVERIFY(cwd.write(projectFolder + "Parts/1.png", pngOf(Qt::red, 20, 10)));
        Requests requests;
        QWidget page;
        makeWhitePage(page, 300, 200);
        BitSpec s;
        s.options = uint32_t(mode);
        s.interlock = true; // the interlock bit stays 0: blocked
        HMI_BitPart *part = build(page, bitPayload(s));
        showPage(page);
        send(part, PartRefreshEvent);
        QVERIFY(!part->scanned());
        QVERIFY(requests.made.isEmpty());
        QCOMPARE(countColour(pageImage(page), QRect(0, 0, 300, 200), Qt::white), 300 * 200);
        setBit(kInterlock, 1);
        send(part, PartRefreshEvent);
        QVERIFY(part->scanned());
        QCOMPARE(requests.made.isEmpty(), mode == 0);
        // Page and window modes draw nothing at all.
        QCOMPARE(countColour(pageImage(page), QRect(100, 50, 20, 10), Qt::red), mode == 0 ? 200 : 0);
    }

    // Blink code 1 gives a period of 8, and the visibility toggles on every ninth tick, so 27
    // ticks toggle at ticks 9, 18 and 27. When the bit goes OFF, where the blink code is 0, one
    // refresh and one tick bring the part back at once.
    void blinkEveryNinthTickThenShownAtOnce() {
        QWidget page;
        BitSpec s;
        s.options = 1u << 10; // blink code 1 while ON, 0 while OFF
        HMI_BitPart *part = build(page, bitPayload(s));
        showPage(page);
        setBit(kBit, 1);
        send(part, PartRefreshEvent);
        QCOMPARE(int(part->blinkPeriod()), 8);
        QList<int> toggles;
        bool hidden = part->isHidden();
        for (int tick = 1; tick <= 27; ++tick) {
            send(part, PartTickEvent);
            if (part->isHidden() != hidden) toggles << tick;
            hidden = part->isHidden();
        }
        QCOMPARE(toggles, (QList<int>{9, 18, 27}));
        // The part starts visible, so after three toggles it ends hidden.
        QVERIFY(part->isHidden());
        setBit(kBit, 0);
        send(part, PartRefreshEvent);
        send(part, PartTickEvent);
        QVERIFY(!part->isHidden());
    }

    void historyKeepsThePreviousStateUnderneath() {
        TempCwd cwd;
        QVERIFY(cwd.write(projectFolder + "Parts/1.png", pngOf(Qt::red, 20, 20)));  // OFF
        QVERIFY(cwd.write(projectFolder + "Parts/2.png", pngOf(Qt::blue, 10, 10))); // ON
        QWidget page;
        makeWhitePage(page, 300, 200);
        BitSpec s;
        // History code 1 keeps the previous picture drawn under the current one, and centring puts
        // the picture's middle on (100, 50).
        s.options = (1u << 4) | (1u << 6); // history code 1, centred
        HMI_BitPart *part = build(page, bitPayload(s));
        showPage(page);
        send(part, PartRefreshEvent);
        QCOMPARE(part->history(), (QList<int>{0}));
        setBit(kBit, 1);
        send(part, PartRefreshEvent);
        QCOMPARE(part->history(), (QList<int>{0, 1}));
        // The part spans the 20 x 20 OFF picture kept underneath: 100 - 20/2 = 90 and 50 - 20/2 =
        // 40. The 10 x 10 ON picture sits in its middle.
        QCOMPARE(part->geometry(), QRect(90, 40, 20, 20));
        QImage image = pageImage(page);
        QCOMPARE(countColour(image, QRect(90, 40, 20, 20), Qt::blue), 100); // ON on top
        // The 400 pixels of the area, less the 100 the blue picture covers, leave 300 red ones.
        QCOMPARE(countColour(image, QRect(90, 40, 20, 20), Qt::red), 300);  // OFF underneath
        setBit(kBit, 0);
        send(part, PartRefreshEvent);
        QCOMPARE(part->history(), (QList<int>{1, 0})); // never more than two
        image = pageImage(page);
        QCOMPARE(countColour(image, QRect(90, 40, 20, 20), Qt::red), 400); // OFF covers ON
    }

    void trailKeepsTheLastTen() {
        TempCwd cwd;
        QVERIFY(cwd.write(projectFolder + "Parts/1.png", pngOf(Qt::red, 4, 4)));
        QWidget page;
        BitSpec s;
        s.motionFlag = 1;
        s.motionOptions = 1; // trail, source 0: the device pair
        HMI_BitPart *part = build(page, bitPayload(s));
        showPage(page);
        // Eleven positions go in, position i being (20 * i, 10 + i). So entries[0] holds i = 1 and
        // entries[9] holds i = 10, which is (200, 20).
        for (int i = 0; i < 11; ++i) {
            put(kMotion, 20 * i);          // x
            put(partdev::hd(101), 10 + i); // y, the next word
            send(part, PartRefreshEvent);
        }
        const partpicture::Trail &trail = part->trail();
        QCOMPARE(trail.count, 10);
        QCOMPARE(QPoint(trail.entries[0].x, trail.entries[0].y), QPoint(20, 11)); // the first dropped
        QCOMPARE(QPoint(trail.entries[9].x, trail.entries[9].y), QPoint(200, 20));
        QCOMPARE(part->geometry(), QRect(0, 0, 800, 480)); // a trail covers the screen
    }

    void tableSourceClampsToThePoints_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("points");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("inside") << 1 << 3 << QPoint(11, 21);
        QTest::newRow("at the count") << 3 << 3 << QPoint(12, 22);
        QTest::newRow("above") << 90 << 3 << QPoint(12, 22);
        QTest::newRow("negative") << -4 << 3 << QPoint(10, 20);
        QTest::newRow("count 0") << 2 << 0 << QPoint(10, 20);
        QTest::newRow("past the table's own length") << 7 << 9 << QPoint(13, 23);
    }
    // The motion word is clamped to an entry index below both points and the table's four entries,
    // with 0 used for negative values or when points is 0. For value 7 with points 9, the table's
    // own length wins: entry 3, (13, 23). For value 90 with points 3, it is entry 2, (12, 22).
    void tableSourceClampsToThePoints() {
        QFETCH(int, value);
        QFETCH(int, points);
        QFETCH(QPoint, position);
        HMI_UserPage page(1, nullptr);
        // The part reaches its table through currentPage, so the page is made current before the
        // part is built.
        currentPage = &page;
        page.addDataTable(0, 5, 4);
        for (int i = 0; i < 4; ++i)
            page.setDataTableValue(0, 5, uint16_t(i), uint32_t(10 + i) | uint32_t(20 + i) << 16);
        BitSpec s;
        s.motionFlag = 1;
        // Source 2 in bits 2 and 3: the motion word picks an entry of table tableId.
        s.motionOptions = 2 << 2;
        s.tableId = 5;
        s.points = uint16_t(points);
        HMI_BitPart *part = build(page, bitPayload(s));
        put(kMotion, value);
        send(part, PartRefreshEvent);
        QVERIFY(part->positionKnown());
        QCOMPARE(part->position(), position);
        // A table the page does not hold keeps the part where it was.
        s.tableId = 6;
        HMI_BitPart *lost = build(page, bitPayload(s));
        send(lost, PartRefreshEvent);
        QVERIFY(!lost->positionKnown());
    }

    void lineSourceClampsAndMaps_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("minimum: start") << 10 << 20.0 << QPoint(100, 200);
        QTest::newRow("below: start") << 3 << 20.0 << QPoint(100, 200);
        QTest::newRow("middle") << 15 << 20.0 << QPoint(150, 150);
        QTest::newRow("maximum: end") << 20 << 20.0 << QPoint(200, 100);
        QTest::newRow("above: end") << 99 << 20.0 << QPoint(200, 100);
        QTest::newRow("empty range: start") << 15 << 10.0 << QPoint(100, 200);
    }
    // The motion word is clamped to [minimum, maximum] and mapped along the line. For 15 with a
    // range of 10 to 20, the fraction is (15 - 10) / (20 - 10) = 0.5, giving (150, 150). When
    // maximum equals minimum, as in the empty-range row, the part stays at the line's start.
    void lineSourceClampsAndMaps() {
        QFETCH(int, value);
        QFETCH(double, maximum);
        QFETCH(QPoint, position);
        HMI_UserPage page(1, nullptr);
        currentPage = &page;
        BinWriter entry(10);
        // After its leading 3, the entry for id 3 runs from (100, 200) to (200, 100).
        entry.u16(0, 3).i16(2, 100).i16(4, 200).i16(6, 200).i16(8, 100);
        page.addDataAddress(3, entry.data().constData(), 0);
        BitSpec s;
        s.motionFlag = 1;
        // Source 1 in bits 2 and 3: a line.
        s.motionOptions = 1 << 2;
        s.lineId = 3;
        s.maximum = maximum;
        s.minimum = 10;
        HMI_BitPart *part = build(page, bitPayload(s));
        put(kMotion, value);
        send(part, PartRefreshEvent);
        QCOMPARE(part->position(), position);
    }

    // With the bit OFF, the storage file number comes from offFile, which is 7, padded to three
    // digits. The part therefore loads sd/pics/lamp007.png, built from folder and prefix, and
    // takes its 6 x 6 size.
    void storagePictureNumbersArePadded() {
        TempCwd cwd;
        QVERIFY(cwd.write(projectFolder + "sd/pics/lamp007.png", pngOf(Qt::green, 6, 6)));
        QWidget page;
        makeWhitePage(page, 300, 200);
        BitSpec s;
        s.options = 4u | (1u << 14) | (3u << 20); // storage picture, SD card, 3 digits
        s.folder = "pics";
        s.prefix = "lamp";
        HMI_BitPart *part = build(page, bitPayload(s));
        showPage(page);
        send(part, PartRefreshEvent);
        QCOMPARE(part->size(), QSize(6, 6));
        QCOMPARE(countColour(pageImage(page), QRect(100, 50, 6, 6), Qt::green), 36);
    }

    void pageModeOnItsOwnPageActsWhenOn() {
        // The screen runtime ignores a request for the page it shows.
        int shown = 1;
        QList<int> changes;
        // Records only changes away from the page shown, so OFF's request for page 1, the shown
        // page, leaves changes empty.
        partpicture::navigation().changeScreen = [&](uint16_t p, bool) {
            if (p != shown) changes << (shown = p);
        };
        QWidget page;
        BitSpec s;
        // Page mode: off and on are the pages requested for each state.
        s.options = 2;
        s.off = 1;
        s.on = 4;
        HMI_BitPart *part = build(page, bitPayload(s));
        for (int i = 0; i < 3; ++i)
            send(part, PartRefreshEvent);
        QVERIFY(changes.isEmpty());
        setBit(kBit, 1);
        send(part, PartRefreshEvent);
        QCOMPARE(changes, (QList<int>{4}));
    }

    // Window mode asks again on every scan. The quiet flag is false on the first request for
    // window 5, true when the next scan repeats it, and false again once the bit turns ON and
    // window 6 is asked for.
    void repeatedRefusedRequestsAskForNoLogin() {
        Requests requests;
        QWidget page;
        BitSpec s;
        s.options = 3;
        s.off = 5;
        s.on = 6;
        HMI_BitPart *part = build(page, bitPayload(s));
        send(part, PartRefreshEvent);
        send(part, PartRefreshEvent);
        setBit(kBit, 1);
        send(part, PartRefreshEvent);
        QCOMPARE(requests.made.size(), 3); // made on every scan
        QCOMPARE(requests.quiet, (QList<bool>{false, true, false}));
        // Below the part's level no request is made.
        s.level = 3;
        // The test expects the user level left by init's securityStore reset to be below 3, so
        // this part is held back.
        HMI_BitPart *high = build(page, bitPayload(s));
        send(high, PartRefreshEvent); // the gate hides the part
        send(high, PartRefreshEvent); // the scan runs, the request is not made
        QCOMPARE(requests.made.size(), 3);
    }
};

QTEST_MAIN(BitPartTest)
#include "test_bitpart.moc"
