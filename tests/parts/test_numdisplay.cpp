// Numeric display: the number text table, limits that empty the text, the first matching
// colour range, blinking, the interlock and the read flag.
#include "core/segments.h"
#include "parts/display/hmi_numdisplay.h"
#include "screen/partevents.h"
#include "support/partdevices.h"
#include "support/pixelprobe.h"
#include "support/testenv.h"

#include <QtTest>

using partdev::put;

namespace {

// The field order is the order the brace initialisers use, so Range{0, 100, 2, 2, red} sets
// bounds, codes and text colour and leaves the rest 0.
struct Range {
    double lower = 0, upper = 0;
    uint8_t lowerCode = 2, upperCode = 2;
    uint32_t text = 0, back = 0;
    uint8_t fill = 0, blink = 0;
};

// Fixed offsets: codes at 44 and 45, bounds as doubles at 46 and 54, fill at 62, background at 63,
// text colour at 71, blink at 75.
QByteArray rangeBytes(const Range &r) {
    BinWriter w(76);
    w.u8(44, r.lowerCode).u8(45, r.upperCode);
    partdev::f64(w, 46, r.lower);
    partdev::f64(w, 54, r.upper);
    w.u8(62, r.fill).u32(63, r.back).u32(71, r.text).u8(75, r.blink);
    return w.data();
}

// A display of HD50 as the factory would set it up.
struct DisplaySetup {
    devrec::Tag tag = partdev::hd(50);
    // Format 1 shows decimal; limits of plus and minus 1e9 keep every value the tests write
    // inside.
    uint8_t digits = 5, decimals = 0, formatBits = 1;
    double lower = -1e9, upper = 1e9;
    uint8_t readFlag = 1;
    devrec::Condition interlock;
    QList<Range> ranges;

    // Bytes 769 and 771 carry 120 and 30, the 120 by 30 area the drawing tests check. The range
    // count is allocated before each range is set, and byte 2 of the limit block is replaced by
    // readFlag.
    HMI_NumDisplay *make(QWidget &page) const {
        BinWriter p(775);
        p.u16(769, 120).u16(771, 30);
        auto *d = new HMI_NumDisplay(&page, p.data().constData());
        d->setNumberFormat(digits, 0, decimals, formatBits);
        devrec::Limit limit;
        limit.tag = tag;
        limit.lowerConstant = lower;
        limit.upperConstant = upper;
        limit.firstCode = 2;
        limit.secondCode = 2;
        QByteArray block = devrec::limitBytes(limit);
        block[2] = char(readFlag);
        d->setLimits(block.constData());
        // The blue second colour is what the frame test looks for.
        d->setColors(colourWord(0, 0, 0), colourWord(0, 0, 255));
        d->setConditionBlock(devrec::conditionBytes(interlock).constData());
        d->allocateColorRanges(uint16_t(ranges.size()));
        for (int i = 0; i < ranges.size(); ++i)
            d->setColorRange(uint16_t(i), rangeBytes(ranges[i]).constData());
        return d;
    }
};

void send(QWidget *part, QEvent::Type type) {
    QEvent e(type);
    QCoreApplication::sendEvent(part, &e);
}

} // namespace

class NumDisplayTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
    }
    void cleanup() { resetCoreGlobals(4242); }

    // Digits beyond the count are cut from the front while the sign stays: -1234 in 3 gives -234.
    // Zero fill pads to the count: 42 in 5 gives 00042. Hex -1 gives FFFF with 0 words and
    // FFFFFFFF with 2.
    void numberText_data() {
        QTest::addColumn<int>("displayFormat");
        QTest::addColumn<int>("digits");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("zeroFill");
        QTest::addColumn<int>("dataFormat");
        QTest::addColumn<int>("words");
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("decimal -1234 in 3 keeps sign") << 1 << 3 << 0 << false << 0 << 0 << -1234 << "-234";
        QTest::newRow("decimal 1234 in 3") << 1 << 3 << 0 << false << 0 << 0 << 1234 << "234";
        QTest::newRow("decimal zero fill") << 1 << 5 << 0 << true << 0 << 0 << 42 << "00042";
        QTest::newRow("format 4, 2 decimals") << 4 << 5 << 2 << false << 0 << 0 << 12345 << "123.45";
        QTest::newRow("format 4 negative cut keeps sign")
            << 4 << 5 << 2 << false << 0 << 0 << -12345 << "-123.45";
        QTest::newRow("float unscaled") << 4 << 5 << 2 << false << 3 << 2 << 0x42F6E666 << "123.45";
        QTest::newRow("hex -1 16 bit") << 0 << 8 << 0 << false << 0 << 0 << -1 << "FFFF";
        QTest::newRow("hex -1 32 bit") << 0 << 8 << 0 << false << 0 << 2 << -1 << "FFFFFFFF";
        QTest::newRow("hex zero fill") << 0 << 6 << 0 << true << 1 << 0 << 0xAB << "0000AB";
        QTest::newRow("binary zero fill") << 3 << 6 << 0 << true << 0 << 0 << 5 << "000101";
        QTest::newRow("octal") << 2 << 6 << 0 << false << 1 << 0 << 8 << "10";
        QTest::newRow("BCD decimal") << 1 << 5 << 0 << false << 2 << 0 << 0x1234 << "1234";
        QTest::newRow("format 5 empty") << 5 << 5 << 0 << false << 0 << 0 << 7 << "";
    }
    // Zero fill is added as 0x20 on top of the display format; the text is read after one refresh.
    void numberText() {
        QFETCH(int, displayFormat);
        QFETCH(int, digits);
        QFETCH(int, decimals);
        QFETCH(bool, zeroFill);
        QFETCH(int, dataFormat);
        QFETCH(int, words);
        QFETCH(int, raw);
        QFETCH(QString, text);
        QWidget page;
        DisplaySetup d;
        d.tag = partdev::hd(50, dataFormat, 2, words);
        d.digits = uint8_t(digits);
        d.decimals = uint8_t(decimals);
        d.formatBits = uint8_t(displayFormat | (zeroFill ? 0x20 : 0));
        HMI_NumDisplay *part = d.make(page);
        put(d.tag, raw);
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), text);
    }

    // With two decimals the limits are divided by 100: 100 gives 1.0, 5000 gives 50.0. The digit
    // count reads 6 although 5 was set.
    void setLimitsWidensAndScales() {
        QWidget page;
        DisplaySetup d;
        d.formatBits = 4;
        d.decimals = 2;
        d.lower = 100;
        d.upper = 5000;
        HMI_NumDisplay *part = d.make(page);
        QCOMPARE(int(part->digits()), 6);
        QCOMPARE(part->lowerLimit(), 1.0);
        QCOMPARE(part->upperLimit(), 50.0);
    }

    // 150 lies above the upper limit, so the text empties and the colour falls back to black
    // though the range was red; 60 brings the text back.
    void outsideLimitsEmptiesText() {
        QWidget page;
        DisplaySetup d;
        d.lower = 0;
        d.upper = 100;
        d.ranges = {Range{0, 100, 2, 2, colourWord(255, 0, 0)}};
        HMI_NumDisplay *part = d.make(page);
        put(d.tag, 50);
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("50"));
        QCOMPARE(part->currentTextColor(), colourWord(255, 0, 0));
        put(d.tag, 150);
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QString());
        QCOMPARE(part->currentTextColor(), colourWord(0, 0, 0));
        put(d.tag, 60);
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("60"));
    }

    // At 7 both ranges match and the first listed wins, with blink code 2 giving period 4; at 15
    // only the green one matches, with fill 0.
    void firstRangeWinsAndRepaintsOnChange() {
        QWidget page;
        DisplaySetup d;
        d.ranges = {Range{0, 10, 2, 2, colourWord(255, 0, 0), colourWord(255, 255, 0), 1, 2},
                    Range{5, 20, 2, 2, colourWord(0, 255, 0)}};
        HMI_NumDisplay *part = d.make(page);
        put(d.tag, 7); // both match
        send(part, PartRefreshEvent);
        QCOMPARE(part->currentTextColor(), colourWord(255, 0, 0));
        QCOMPARE(int(part->fillCode()), 1);
        QCOMPARE(int(part->blinkPeriod()), 4);
        put(d.tag, 15);
        send(part, PartRefreshEvent);
        QCOMPARE(part->currentTextColor(), colourWord(0, 255, 0));
        QCOMPARE(int(part->fillCode()), 0);
        put(d.tag, 30); // no range: default colour, no blinking
        send(part, PartRefreshEvent);
        QCOMPARE(part->currentTextColor(), colourWord(0, 0, 0));
        QCOMPARE(int(part->blinkPeriod()), 0);
    }

    void blinkTiming() {
        QWidget page;
        DisplaySetup d;
        d.ranges = {Range{0, 100, 2, 2, colourWord(255, 0, 0), 0, 0, 3}}; // every 2 ticks
        HMI_NumDisplay *part = d.make(page);
        put(d.tag, 9);
        send(part, PartRefreshEvent);
        QStringList seen;
        // Only ticks are sent, so once blanked the text stays empty.
        for (int i = 0; i < 6; ++i) {
            send(part, PartTickEvent);
            seen << part->text();
        }
        // Blanked on the third tick until the next refresh writes the number back.
        QCOMPARE(seen, (QStringList{"9", "9", "", "", "", ""}));
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("9"));
    }

    void interlockFreezes() {
        QWidget page;
        DisplaySetup d;
        d.interlock.mode = 1; // blocked while HM70 is OFF
        d.interlock.limit.tag = partdev::hm(70);
        d.ranges = {Range{0, 100, 2, 2, colourWord(255, 0, 0), 0, 0, 3}};
        HMI_NumDisplay *part = d.make(page);
        // put writes the byte holding HM70, so bit 70 & 7 = 6 (64 + 6 = 70) turns HM70 on.
        put(partdev::hm(70), 1 << (70 & 7));
        put(d.tag, 9);
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QStringLiteral("9"));
        // With HM70 off, the new value 10 never shows and the ticks do not blank the text despite
        // blink code 3.
        put(partdev::hm(70), 0);
        put(d.tag, 10);
        send(part, PartRefreshEvent);
        for (int i = 0; i < 6; ++i)
            send(part, PartTickEvent);
        QCOMPARE(part->text(), QStringLiteral("9"));
    }

    // Although HD50 holds 5, a zero in byte 2 leaves the text empty.
    void readFlagZeroNeverReads() {
        QWidget page;
        DisplaySetup d;
        d.readFlag = 0;
        HMI_NumDisplay *part = d.make(page);
        put(d.tag, 5);
        send(part, PartRefreshEvent);
        QCOMPARE(part->text(), QString());
    }

    // The green fill must cover more than 1000 of the 3600 pixels of the 120 by 30 area, and the
    // second count, for the text 88, must find more than 20 pixels.
    void rendersTextAndFill() {
        QWidget page;
        makeWhitePage(page, 200, 60);
        DisplaySetup d;
        d.ranges = {Range{0, 100, 2, 2, colourWord(0, 0, 0), colourWord(0, 200, 0), 1}};
        HMI_NumDisplay *part = d.make(page);
        part->setColors(colourWord(0, 0, 0), colourWord(0, 0, 255, 255));
        part->setFontAndAlignment(20, 4);
        part->move(10, 10);
        put(d.tag, 88);
        send(part, PartRefreshEvent);
        page.show();
        const QImage image = pageImage(page);
        QVERIFY(countColour(image, QRect(10, 10, 120, 30), QColor(0, 200, 0)) > 1000);
        QVERIFY(countColour(image, QRect(10, 10, 120, 30), QColor(0, 0, 0), 80) > 20);
    }

    // The frame line shows on all four sides of the part, as wide as its border width (the
    // thinnest line for width 0), and nothing of it falls outside the part.
    void frameHasAllFourSides_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("width 0") << 0;
        QTest::newRow("width 1") << 1;
        QTest::newRow("width 3") << 3;
    }
    // Width 0 still draws one pixel. For width 3 the part spans x 10 to 129 and y 10 to 39, so the
    // bottom band starts at y 39 - 3 + 1 = 37 and the right band at x 127; each band must be blue
    // in every pixel.
    void frameHasAllFourSides() {
        QFETCH(int, width);
        QWidget page;
        makeWhitePage(page, 200, 60);
        DisplaySetup d;
        HMI_NumDisplay *part = d.make(page);
        part->setBorder(0, uint8_t(width));
        part->move(10, 10);
        page.show();
        const QImage image = pageImage(page);
        const QColor blue(0, 0, 255);
        const int band = qMax(width, 1);
        const QRect inside(10, 10, 120, 30);
        const QRect sides[] = {QRect(inside.left(), inside.top(), inside.width(), band),
                               QRect(inside.left(), inside.bottom() - band + 1, inside.width(), band),
                               QRect(inside.left(), inside.top(), band, inside.height()),
                               QRect(inside.right() - band + 1, inside.top(), band, inside.height())};
        for (const QRect &side : sides)
            QVERIFY2(countColour(image, side, blue) == side.width() * side.height(),
                     qPrintable(QStringLiteral("side %1,%2 %3x%4")
                                    .arg(side.x())
                                    .arg(side.y())
                                    .arg(side.width())
                                    .arg(side.height())));
        // Just inside the line, the part is not framed.
        QCOMPARE(countColour(image, inside.adjusted(band, band, -band, -band), blue), 0);
        // The page holds exactly as many blue pixels as the part's area, so none fall outside it.
        QCOMPARE(countColour(image, QRect(0, 0, 200, 60), blue), countColour(image, inside, blue));
    }
};

QTEST_MAIN(NumDisplayTest)
#include "test_numdisplay.moc"
