// Word part: rules and the default action, bit and value-range tests, 16-bit comparison,
// the suppress action, blink kinds, trails and the picture stack, stored pictures, windows,
// opacity and tinting, built through the factory.
#include "core/globals.h"
#include "core/screengeometry.h"
#include "core/securitystore.h"
#include "core/segments.h"
#include "parts/display/hmi_wordpart.h"
#include "parts/display/partpicture.h"
#include "parts/displaypartbuilder.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "support/partdevices.h"
#include "support/pixelprobe.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QtTest>

using partdev::put;

namespace {

// kWord is the default value device in WordSpec and the tag most tests put values into. kPosition
// is written at payload offset 174, and the trail test feeds x positions through it.
const devrec::Tag kWord = partdev::hd(200);
const devrec::Tag kPosition = partdev::hd(300);

// Builds a bare event of the given type and delivers it with sendEvent, which is synchronous. The
// part has therefore handled the refresh or tick before the next line checks its state.
void send(QWidget *part, QEvent::Type type) {
    QEvent e(type);
    QCoreApplication::sendEvent(part, &e);
}

// Encodes a solid w×h ARGB image as PNG bytes in memory. Tests can then write picture files whose
// colour and size are known, and count pixels against them.
QByteArray pngOf(const QColor &colour, int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Waits until the window is exposed, so later pageImage reads see painted content rather than an
// unmapped widget.
void showPage(QWidget &page) {
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
}

// One 93-byte rule.
struct Rule {
    // The defaults give action 1 on an inclusive value range with both codes 2. The bit fields
    // only matter once range is set to false.
    uint8_t action = 1;
    uint8_t blink = 0;
    bool range = true;
    uint8_t bitState = 1;
    devrec::Tag bitTag;
    uint8_t lowerCode = 2, upperCode = 2;
    double lower = 0, upper = 0;
    uint16_t number1 = 0, number3 = 0;
    uint32_t colour = 0;
    uint16_t sources = 0;
    devrec::Tag lowerTag, upperTag;
};

QByteArray ruleBytes(const Rule &r) {
    BinWriter w(HMI_WordPart::kRuleSize);
    // Packs four fields into byte 1: action in the low bits, blink from bit 4, range as bit 6 and
    // bitState as bit 7. Blink must stay at or below 3 to keep clear of bit 6. For example, action
    // 1, blink 3, range, bitState 1 gives 1|0x30|0x40|0x80 = 0xF1.
    w.u8(1, uint8_t(r.action | r.blink << 4 | (r.range ? 0x40 : 0) | r.bitState << 7));
    // Byte 0 is never written. The tag offsets 2, 25 and 46 leave 21 bytes per tag. The colour at
    // 89 ends exactly at the 93-byte rule size.
    w.bytes(2, devrec::tagBytes(r.bitTag)).u16(23, r.sources);
    w.bytes(25, devrec::tagBytes(r.lowerTag)).bytes(46, devrec::tagBytes(r.upperTag));
    w.u8(67, r.lowerCode).u8(68, r.upperCode);
    partdev::f64(w, 69, r.lower);
    partdev::f64(w, 77, r.upper);
    w.u16(85, r.number1).u16(87, r.number3).u32(89, r.colour);
    return w.data();
}

struct WordSpec {
    // Option bits used by these tests: the low bits pick the mode, where 0 means plain pictures, 1
    // tinted, 3 window and 4 stored picture. Bit 4 is the stack and bit 6 centring. Bits 8 up give
    // the default action and bits 12 up the default blink kind. Bits 20 up give the storage place
    // and bits 26 up the digit count.
    uint32_t options = 0;
    uint8_t optionByte = 0;
    uint8_t movement = 0;
    devrec::Tag device = kWord;
    uint16_t default1 = 0, default3 = 0, tintPicture = 0;
    uint32_t defaultColour = 0;
    QString folder, prefix;
    uint8_t opacity = 255;
    QList<Rule> rules;
};

// The PartRecord built below holds only pointers into these buffers. Keeping them in the caller's
// Built keeps them valid after build returns.
struct Built {
    QByteArray payload;
    QByteArray rules;
};

HMI_WordPart *build(QWidget &parent, const WordSpec &s, Built &keep) {
    BinWriter p(HMI_WordPart::kPayloadSize);
    // Places the part at x 100, y 50, which is why pixel checks look at QRect(100, 50, …). Options
    // go at offset 9.
    p.u8(0, s.movement).i16(1, 100).i16(3, 50).u16(5, 30).u16(7, 30).u32(9, s.options);
    // Folder and prefix are UTF-16 fields of up to 32 characters, so 13 + 64 ends where the prefix
    // starts at 77, and 77 + 64 ends at the tint picture at 141.
    p.utf16(13, s.folder, 32).utf16(77, s.prefix, 32).u16(141, s.tintPicture);
    p.bytes(143, devrec::tagBytes(s.device))
        .u16(164, s.default1)
        .u16(166, s.default3)
        .u32(168, s.defaultColour);
    p.u8(173, s.optionByte).bytes(174, devrec::tagBytes(kPosition)).u8(798, s.opacity);
    // The rule count goes into the payload at 803 and also into the array descriptor below, so the
    // two agree.
    p.u16(803, uint16_t(s.rules.size()));
    keep.payload = p.data();
    keep.rules.clear();
    // Concatenates the rules into one buffer, so rule i starts at i × kRuleSize, matching the
    // stride given in the array descriptor.
    for (const Rule &r : s.rules)
        keep.rules += ruleBytes(r);
    PartRecord record;
    record.type = 38;
    record.payload = {keep.payload.constData(), keep.payload.size()};
    record.arrays.push_back({keep.rules.constData(), uint32_t(s.rules.size()), HMI_WordPart::kRuleSize});
    FactoryLayer layer;
    layer.parent = &parent;
    // The factory returns a plain widget pointer; the cast assumes a type-38 record always yields
    // an HMI_WordPart.
    return static_cast<HMI_WordPart *>(displaybuild::buildWordPart(record, layer));
}

// Leaves range on and action 1 from the Rule defaults. A rule from this helper therefore sets the
// state number whenever the value lies between the limits under the two codes.
Rule rangeRule(double lower, double upper, uint16_t number, uint8_t lowerCode = 2, uint8_t upperCode = 2) {
    Rule r;
    r.lower = lower;
    r.upper = upper;
    r.number1 = number;
    r.lowerCode = lowerCode;
    r.upperCode = upperCode;
    return r;
}

} // namespace

class WordPartTest : public QObject {
    Q_OBJECT
private slots:
    // Each test starts from fresh globals, shared segments and security store, and an 800×480
    // screen. The trail test depends on that width of 800.
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
        securityStore.resetAll();
        screenWidth = 800;
        screenHeight = 480;
    }
    void cleanup() {
        // The window test installs navigation hooks that capture its local variables. They must be
        // cleared here, or a later test would call lambdas whose captures are gone.
        partpicture::resetNavigation();
        resetCoreGlobals(4242);
    }

    void defaultAndFirstMatch() {
        QWidget page;
        WordSpec s;
        s.options = (1u << 8) | (2u << 12); // default action 1, default blink kind 2
        s.default1 = 9;
        s.rules = {rangeRule(10, 20, 3), rangeRule(15, 30, 4)};
        s.rules[0].blink = 3;
        Built keep;
        HMI_WordPart *part = build(page, s, keep);
        QVERIFY(part);
        QCOMPARE(part->objectName(), QStringLiteral("wordpart"));
        // A value of 5 lies below both ranges, so the default applies: state 9, matchedRule set to
        // the rule count, and period 4 for default blink kind 2. At 16, rule 0's blink kind 3
        // gives a period of 2.
        put(kWord, 5);
        send(part, PartRefreshEvent);
        QCOMPARE(int(part->stateNumber()), 9);
        QCOMPARE(int(part->matchedRule()), 2); // the rule count
        QCOMPARE(int(part->blinkPeriod()), 4);
        put(kWord, 16); // both match: the first acts
        send(part, PartRefreshEvent);
        QCOMPARE(int(part->stateNumber()), 3);
        QCOMPARE(int(part->matchedRule()), 0);
        QCOMPARE(int(part->blinkPeriod()), 2);
        // 25 lies only in rule 1's range [15, 30], so its number 4 becomes the state.
        put(kWord, 25);
        send(part, PartRefreshEvent);
        QCOMPARE(int(part->stateNumber()), 4);
    }

    void bitRules_data() {
        QTest::addColumn<int>("kind"); // 0 bit 3 of a word, 1 a bit device at 13
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("matches");
        // 0xFFF7 clears bit 3 alone, while 0xFFFF sets it together with every other bit, so only
        // bit 3 decides the match.
        QTest::newRow("word bit 3 set") << 0 << 0x0008 << true;
        QTest::newRow("word bit 3 set among others") << 0 << 0xFFFF << true;
        QTest::newRow("word bit 3 clear") << 0 << 0xFFF7 << false;
        // Bit 13 sits in the byte that starts at 8, as bit 13 − 8 = 5, so 0x20 sets it and 0xDF
        // clears only it.
        QTest::newRow("bit device 13: bit 5 set") << 1 << 0x20 << true;
        QTest::newRow("bit device 13: bit 5 clear") << 1 << 0xDF << false;
    }
    void bitRules() {
        QFETCH(int, kind);
        QFETCH(int, value);
        QFETCH(bool, matches);
        QWidget page;
        WordSpec s;
        s.options = 1u << 8;
        s.default1 = 1;
        Rule r;
        // With range off, the rule tests one bit; bitState 1 makes it match when that bit is set.
        // Otherwise default action 1 gives state number 1.
        r.range = false;
        r.bitState = 1;
        r.number1 = 7;
        if (kind == 0) {
            r.bitTag = partdev::hd(210, 0, 2, 0, 3);
            put(r.bitTag, value);
        } else {
            r.bitTag = partdev::hm(13);
            put(partdev::hm(8), value); // the image byte that holds HM8..HM15
        }
        s.rules = {r};
        Built keep;
        HMI_WordPart *part = build(page, s, keep);
        send(part, PartRefreshEvent);
        QCOMPARE(int(part->stateNumber()), matches ? 7 : 1);
    }

    void valueRangeCodes_data() {
        QTest::addColumn<int>("lowerCode");
        QTest::addColumn<QList<int>>("matching");
        // Traced over the sweep 0 to 21 on [10, 20]: upper code 1 excludes 20, and lower code 2
        // includes 10. Lower code 3 rejects only 10, so 0 and 9 below the limit match too.
        QTest::newRow("codes 2 and 1") << 2 << (QList<int>{10, 11, 19});
        QTest::newRow("codes 3 and 1") << 3 << (QList<int>{0, 9, 11, 19});
    }
    void valueRangeCodes() {
        QFETCH(int, lowerCode);
        QFETCH(QList<int>, matching);
        QWidget page;
        WordSpec s;
        s.options = 1u << 8;
        s.default1 = 1;
        s.rules = {rangeRule(10, 20, 2, uint8_t(lowerCode), 1)};
        Built keep;
        HMI_WordPart *part = build(page, s, keep);
        for (int v : {0, 9, 10, 11, 19, 20, 21}) {
            put(kWord, v);
            send(part, PartRefreshEvent);
            QCOMPARE(part->stateNumber() == 2, matching.contains(v));
        }
    }

    void sixteenBitSignedDevices() {
        QWidget page;
        WordSpec s;
        s.options = 1u << 8;
        s.default1 = 1;
        // Width field 2, signed, write mode 2: flags above bit 3 are set, so nothing is cut.
        s.device = partdev::hd(220, 0, 2);
        // Codes 0 on both limits with lower = upper = −5 accept exactly −5. 0xFFFB is 65531 −
        // 65536 = −5 when read as signed 16 bits.
        s.rules = {rangeRule(-5, -5, 6, 0, 0)};
        Built keep;
        HMI_WordPart *part = build(page, s, keep);
        put(s.device, 0xFFFB);
        send(part, PartRefreshEvent);
        QCOMPARE(int(part->stateNumber()), 6); // compared as -5
        // A limit read from such a device is a 16-bit signed number too.
        Rule fromDevice = rangeRule(0, -5, 8, 2, 2);
        // Bit 2 of sources takes the upper limit from upperTag. That tag holds 0xFFFB, or −5,
        // while the lower limit stays the constant −10.
        fromDevice.sources = 1 << 2;
        fromDevice.upperTag = partdev::hd(222);
        put(fromDevice.upperTag, 0xFFFB);
        fromDevice.lower = -10;
        s.rules = {fromDevice};
        HMI_WordPart *other = build(page, s, keep);
        // −7 lies in [−10, −5] only if both the device and the limit are read as signed. Read
        // unsigned as 65529, the value would miss the range.
        put(s.device, 0xFFF9); // -7
        send(other, PartRefreshEvent);
        QCOMPARE(int(other->stateNumber()), 8);
    }

    void suppressKeepsTheDrawing() {
        TempCwd cwd;
        QVERIFY(cwd.write(projectFolder + "Parts/3.png", pngOf(Qt::red, 8, 8)));
        QVERIFY(cwd.write(projectFolder + "Parts/4.png", pngOf(Qt::blue, 8, 8)));
        QWidget page;
        makeWhitePage(page, 300, 200);
        // Only a value of 4 matches the suppress rule. A value of 3 falls to mode 0 and draws
        // Parts/3.png, whose 8×8 red pixels give the 64 counted below.
        WordSpec s; // mode 0: state number = the value
        Rule suppress = rangeRule(4, 4, 0);
        suppress.action = 4;
        s.rules = {suppress};
        Built keep;
        HMI_WordPart *part = build(page, s, keep);
        showPage(page);
        put(kWord, 3);
        send(part, PartRefreshEvent);
        QCOMPARE(countColour(pageImage(page), QRect(100, 50, 8, 8), Qt::red), 64);
        const int paints = part->paints();
        // Parts/4.png is blue. The unchanged paint count shows it was never drawn and the red
        // picture stayed.
        put(kWord, 4); // action 4: no repaint in this scan
        send(part, PartRefreshEvent);
        QCOMPARE(part->paints(), paints);
        put(kWord, 3);
        send(part, PartRefreshEvent);
        QVERIFY(part->paints() > paints); // a later change repaints
    }

    void blinkKindTwo() {
        QWidget page;
        WordSpec s;
        s.options = 2u << 12; // default blink kind 2
        Built keep;
        HMI_WordPart *part = build(page, s, keep);
        showPage(page);
        send(part, PartRefreshEvent);
        QString pattern;
        // After the refresh, the part is hidden on ticks 5 to 9 and 15 to 19, which is a 10-tick
        // cycle.
        for (int tick = 1; tick <= 20; ++tick) {
            send(part, PartTickEvent);
            pattern += part->isHidden() ? '-' : '+';
        }
        QCOMPARE(pattern, QStringLiteral("++++-----+++++-----+"));
    }

    void trailKeepsTheLastTenOnScreen() {
        TempCwd cwd;
        QVERIFY(cwd.write(projectFolder + "Parts/0.png", pngOf(Qt::red, 4, 4)));
        QWidget page;
        WordSpec s;
        s.movement = 1;
        s.optionByte = 1; // trail, source 0
        Built keep;
        HMI_WordPart *part = build(page, s, keep);
        showPage(page);
        // Twelve refreshes record x = 0, 10, … 110. The trail keeps 10, so 0 and 10 fall out and
        // entries[0].x is 20.
        for (int i = 0; i < 12; ++i) {
            put(kPosition, 10 * i);
            put(partdev::hd(301), 5);
            send(part, PartRefreshEvent);
        }
        const partpicture::Trail &trail = part->trail();
        QCOMPARE(trail.count, 10);
        QCOMPARE(int(trail.entries[0].x), 20);
        QCOMPARE(int(trail.entries[9].x), 110); // the newest drawn last, on top
        // 800 equals the screenWidth set in init. The trail is left unchanged, and the newest
        // entry is still 110.
        put(kPosition, 800);                    // the screen width: not recorded
        send(part, PartRefreshEvent);
        QCOMPARE(int(part->trail().entries[9].x), 110);
    }

    void stackRecordsOnlyChanges() {
        TempCwd cwd;
        QVERIFY(cwd.write(projectFolder + "Parts/5.png", pngOf(Qt::red, 10, 10)));
        QVERIFY(cwd.write(projectFolder + "Parts/7.png", pngOf(Qt::blue, 4, 4)));
        QWidget page;
        makeWhitePage(page, 300, 200);
        WordSpec s;
        s.options = (1u << 4) | (1u << 6); // stack, centred
        Built keep;
        HMI_WordPart *part = build(page, s, keep);
        showPage(page);
        // The repeated 5 is not pushed again, so the stack holds 5, 7, 5.
        for (int v : {5, 5, 7, 5}) {
            put(kWord, v);
            send(part, PartRefreshEvent);
        }
        const partpicture::Trail &stack = part->trail();
        QCOMPARE(stack.count, 3);
        QCOMPARE((QList<int>{stack.entries[0].number, stack.entries[1].number, stack.entries[2].number}),
                 (QList<int>{5, 7, 5}));
        // Centring puts the 10×10 picture's middle on (100, 50), giving 100 − 5 = 95 and 50 − 5 =
        // 45.
        QCOMPARE(part->geometry(), QRect(95, 45, 10, 10));
        // 5 was drawn last, over 7.
        QCOMPARE(countColour(pageImage(page), QRect(95, 45, 10, 10), Qt::red), 100);
    }

    void storedPictureNames_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("file");
        // With 3 digits, 7 is padded to 007, 1234 keeps all four digits, and 40000 is above the
        // signed 16-bit range yet still names pic40000.
        QTest::newRow("padded") << 7 << "pic007.png";
        QTest::newRow("never cut") << 1234 << "pic1234.png";
        QTest::newRow("unsigned") << 40000 << "pic40000.png";
    }
    void storedPictureNames() {
        QFETCH(int, number);
        QFETCH(QString, file);
        TempCwd cwd;
        // Storage place 2 reads under projectFolder + "usb/" + folder. The 6×6 size proves this
        // file was found and loaded.
        QVERIFY(cwd.write(projectFolder + "usb/shots/" + file, pngOf(Qt::green, 6, 6)));
        QWidget page;
        makeWhitePage(page, 300, 200);
        WordSpec s;
        s.options = 4u | (2u << 20) | (3u << 26); // stored picture, USB, 3 digits
        s.folder = "shots";
        s.prefix = "pic";
        Built keep;
        HMI_WordPart *part = build(page, s, keep);
        showPage(page);
        put(kWord, number);
        send(part, PartRefreshEvent);
        QCOMPARE(part->size(), QSize(6, 6));
    }

    void storedPicturesStayOnTheCard_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("up and out") << "../../.."
                                    << "x";
        QTest::newRow("up inside the name") << "a/../../sd"
                                            << "x";
        QTest::newRow("absolute") << "/tmp"
                                  << "x";
        QTest::newRow("backslashes") << "..\\..\\sd"
                                     << "x";
        QTest::newRow("prefix going up") << "shots"
                                         << "../../sd/x";
    }
    void storedPicturesStayOnTheCard() {
        QFETCH(QString, folder);
        QFETCH(QString, prefix);
        TempCwd cwd;
        // Files a careless path would find.
        QVERIFY(cwd.write(projectFolder + "sd/x7.png", pngOf(Qt::green, 6, 6)));
        QVERIFY(cwd.write("x7.png", pngOf(Qt::green, 6, 6)));
        QVERIFY(cwd.write(projectFolder + "usb/sd/x7.png", pngOf(Qt::green, 6, 6)));
        // Each row's folder or prefix would reach one of the decoy x7.png files outside usb/shots.
        // The path must come back empty and the picture null.
        QVERIFY(partpicture::storagePath(2, folder, prefix, 7, 0).isEmpty());
        QVERIFY(partpicture::storagePicture(2, folder, prefix, 7, 0).isNull());
        // The plain "sd"/"x" pair loads usb/sd/x7.png. This shows the rows above fail because of
        // the path, not because no x7.png exists.
        QVERIFY(!partpicture::storagePicture(2, "sd", "x", 7, 0).isNull());
    }

    void windowMode_data() {
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QStringList>("requests");
        // Both values of 4 send an open request, but the hook counts one real open. A value of 0
        // closes the window last opened, and 4 then 6 replaces it without any close request.
        QTest::newRow("4, 4, 0") << QList<int>{4, 4, 0} << QStringList{"open 4", "open 4", "close 4"};
        QTest::newRow("4 then 6") << QList<int>{4, 6} << QStringList{"open 4", "open 6"};
    }
    void windowMode() {
        QFETCH(QList<int>, values);
        QFETCH(QStringList, requests);
        // The loader leaves a window alone that is already shown in the slot.
        int shown = 0;
        int opened = 0;
        QStringList made;
        auto &n = partpicture::navigation();
        // The bool argument is ignored. Only the window number decides whether this counts as a
        // new open.
        n.openWindow = [&](uint16_t w, bool) {
            made << QStringLiteral("open %1").arg(w);
            if (shown != w) ++opened;
            shown = w;
        };
        n.closeWindow = [&](uint16_t w) {
            made << QStringLiteral("close %1").arg(w);
            if (shown == w) shown = 0;
        };
        QWidget page;
        WordSpec s;
        // Options 3 selects window mode, where the value names the window to open and 0 closes it.
        s.options = 3;
        Built keep;
        HMI_WordPart *part = build(page, s, keep);
        for (int v : values) {
            put(kWord, v);
            send(part, PartRefreshEvent);
        }
        QCOMPARE(made, requests);
        QCOMPARE(opened, values.last() == 6 ? 2 : 1);
        QCOMPARE(shown, values.last());
    }

    void opacity_data() {
        QTest::addColumn<int>("opacity");
        QTest::addColumn<int>("red");
        // Only the extremes are checked, since partial opacity would blend red into white. Such
        // mixed pixels match neither colour count.
        QTest::newRow("0: nothing visible") << 0 << 0;
        QTest::newRow("255: opaque") << 255 << 64;
    }
    void opacity() {
        QFETCH(int, opacity);
        QFETCH(int, red);
        TempCwd cwd;
        QVERIFY(cwd.write(projectFolder + "Parts/3.png", pngOf(Qt::red, 8, 8)));
        QWidget page;
        makeWhitePage(page, 300, 200);
        WordSpec s;
        s.opacity = uint8_t(opacity);
        Built keep;
        HMI_WordPart *part = build(page, s, keep);
        showPage(page);
        put(kWord, 3);
        send(part, PartRefreshEvent);
        const QImage image = pageImage(page);
        QCOMPARE(countColour(image, QRect(100, 50, 8, 8), Qt::red), red);
        QCOMPARE(countColour(image, QRect(100, 50, 8, 8), Qt::white), 64 - red);
    }

    void tintReplacesExactlyPureWhite() {
        QImage source(4, 1, QImage::Format_ARGB32);
        source.setPixel(0, 0, qRgba(255, 255, 255, 255));
        // Every pixel with RGB exactly 255, 255, 255 takes the tint at full alpha, whatever its
        // alpha was. A red channel of 254 or any other colour is left untouched.
        source.setPixel(1, 0, qRgba(255, 255, 255, 40));  // white at any alpha
        source.setPixel(2, 0, qRgba(254, 255, 255, 255)); // nearly white stays
        source.setPixel(3, 0, qRgba(10, 20, 30, 255));
        const QImage out = partpicture::tinted(QPixmap::fromImage(source), colourWord(0, 128, 255, 0));
        QCOMPARE(out.pixel(0, 0), qRgba(0, 128, 255, 255));
        QCOMPARE(out.pixel(1, 0), qRgba(0, 128, 255, 255));
        QCOMPARE(out.pixel(2, 0), qRgba(254, 255, 255, 255));
        QCOMPARE(out.pixel(3, 0), qRgba(10, 20, 30, 255));
    }

    void tintedModeDrawsTheRuleColour() {
        TempCwd cwd;
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        for (int x = 0; x < 8; ++x)
            picture.setPixelColor(x, 0, Qt::black);
        // Built inline rather than with pngOf because the picture is not solid: it is white with
        // one black top row.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        QVERIFY(cwd.write(projectFolder + "Parts/12.png", png));
        QWidget page;
        makeWhitePage(page, 300, 200);
        WordSpec s;
        // The first refresh expects the default colour, so the rule [1, 1] does not match yet.
        // Blue fills the 64 − 8 = 56 white pixels.
        s.options = 1u | (2u << 8); // tinted, default action 2
        s.tintPicture = 12;
        s.defaultColour = colourWord(0, 0, 255);
        Rule r = rangeRule(1, 1, 0);
        r.action = 2;
        r.colour = colourWord(0, 255, 0);
        s.rules = {r};
        Built keep;
        HMI_WordPart *part = build(page, s, keep);
        showPage(page);
        send(part, PartRefreshEvent);
        QCOMPARE(countColour(pageImage(page), QRect(100, 50, 8, 8), Qt::blue), 56);
        // Now the rule matches and its action 2 tints with green. The 8 black pixels of the top
        // row stay black.
        put(kWord, 1);
        send(part, PartRefreshEvent);
        const QImage image = pageImage(page);
        QCOMPARE(countColour(image, QRect(100, 50, 8, 8), Qt::green), 56);
        QCOMPARE(countColour(image, QRect(100, 50, 8, 8), Qt::black), 8);
    }
};

// Runs every private slot as a test, calling init before and cleanup after each function and each
// data row.
QTEST_MAIN(WordPartTest)
#include "test_wordpart.moc"
