// Statistics pie chart: slices from 12 o'clock in channel and sorted order, a single channel's
// full circle, the ring's ticks and label placements, unfilled slices over the background and
// a transparent background.
#include "chartrig.h"
#include "charts/hmi_statisticspiechart.h"

#include <QtTest>

using chartrecords::Channel;
using chartrecords::StatisticsPie;
using partdev::put;

namespace {

// Colours are packed with colourWord and read back through chartrig::rgb before near() compares
// them, so red, green and blue only need to be far enough apart to tell the quadrants apart.
const uint32_t kRed = colourWord(220, 0, 0), kGreen = colourWord(0, 200, 0), kBlue = colourWord(0, 0, 220);
// kMagenta is the outline colour that pie() gives every channel; kYellow is used only as a
// background.
const uint32_t kYellow = colourWord(230, 230, 0), kMagenta = colourWord(200, 0, 200);
const QColor kWhite(255, 255, 255), kBlack(0, 0, 0);

// Circle of radius 60 round (100, 100); the quadrants probed 30 pixels out on the diagonals.
const QPoint kNE(121, 79), kSE(121, 121), kSW(79, 121), kNW(79, 79);

// Channel i is coloured red, green, blue in turn (i % 3) and reads register hd(10 + i), which gets
// values[i] at once so the first refresh already sees the data. For example, {25, 25, 50} gives
// red 25 on hd(10), green 25 on hd(11) and blue 50 on hd(12).
StatisticsPie pie(const QList<int> &values, uint16_t options = 0) {
    StatisticsPie p;
    p.options = options;
    const uint32_t colours[] = {kRed, kGreen, kBlue};
    for (int i = 0; i < values.size(); ++i) {
        p.channels.append(Channel{1, colours[i % 3], 0, kMagenta, partdev::hd(10 + i)});
        put(partdev::hd(10 + i), values[i]);
    }
    return p;
}

// Lays out a 200 by 200 white page, builds the chart from p's record, refreshes it once and grabs
// the page. If the build fails it returns a null image, which slicesFromTwelveOClock checks before
// probing.
QImage render(QWidget &page, const StatisticsPie &p) {
    makeWhitePage(page, 200, 200);
    auto *chart = chartrig::build<HMI_StatisticsPieChart>(page, chartrecords::statisticsPieChartRecord(p));
    if (!chart) return {};
    chartrig::refresh(chart);
    return pageImage(page);
}

} // namespace

class StatisticsPieChartTest : public QObject {
    Q_OBJECT
private slots:
    // Each test starts from core globals reset with 4242 and freshly created shared segments, so
    // registers written by put() in one test never reach the next; cleanup resets them again.
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
    }
    void cleanup() { resetCoreGlobals(4242); }

    // Slices run clockwise from 12 o'clock. Trace of "25 25 50": red takes 0 to 90 degrees, green
    // 90 to 180 and blue the other half, so NE is red, SE is green, and SW and NW are blue.
    void slicesFromTwelveOClock_data() {
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<uint16_t>("options");
        QTest::addColumn<QList<uint32_t>>("quadrants"); // NE, SE, SW, NW
        QTest::newRow("25 25 50") << QList<int>{25, 25, 50} << uint16_t(0)
                                  << QList<uint32_t>{kRed, kGreen, kBlue, kBlue};
        // With {50, 25, 25}, order 0 yields green, blue, red: the smaller values come first, and
        // ties keep channel order. With {25, 25, 50}, order 1 yields blue (the 50, half the
        // circle), then red, then green: larger first, ties again in channel order.
        QTest::newRow("sorted, order 0")
            << QList<int>{50, 25, 25} << uint16_t(0x20) << QList<uint32_t>{kGreen, kBlue, kRed, kRed};
        QTest::newRow("sorted, order 1")
            << QList<int>{25, 25, 50} << uint16_t(0x20 | 0x40) << QList<uint32_t>{kBlue, kBlue, kRed, kGreen};
        // Only channel 1 is non-zero, so its 40 is the whole total and green covers every
        // quadrant, while the zero channels get no slice.
        QTest::newRow("one channel fills the circle")
            << QList<int>{0, 40, 0} << uint16_t(0) << QList<uint32_t>{kGreen, kGreen, kGreen, kGreen};
    }
    void slicesFromTwelveOClock() {
        QFETCH(QList<int>, values);
        QFETCH(uint16_t, options);
        QFETCH(QList<uint32_t>, quadrants);
        QWidget page;
        const QImage image = render(page, pie(values, options));
        QVERIFY(!image.isNull());
        const QPoint probes[] = {kNE, kSE, kSW, kNW};
        for (int q = 0; q < 4; ++q)
            QVERIFY2(near(image.pixelColor(probes[q]), chartrig::rgb(quadrants[q])),
                     qPrintable(QString::number(q)));
        // Outlines in colour C along the slice edges; outside the circle only the frame.
        QVERIFY(near(image.pixelColor(100, 160), kWhite, 3) == false);
        // The point (100, 160) lies on the rim, 60 below the centre, so it must not be white.
        // (100, 180) is 20 beyond the rim and must stay page white.
        QVERIFY(near(image.pixelColor(100, 180), kWhite));
    }

    // For {25, 25, 50} the slice edges lie on the 12, 3 and 6 o'clock radii. Both probes sit 40
    // pixels out along two of them and use a wide tolerance of 60.
    void quarterOutlinesMeetAtTheCentre() {
        QWidget page;
        const QImage image = render(page, pie({25, 25, 50}));
        QVERIFY(near(image.pixelColor(100, 60), chartrig::rgb(kMagenta), 60));  // 12 o'clock edge
        QVERIFY(near(image.pixelColor(140, 100), chartrig::rgb(kMagenta), 60)); // 3 o'clock edge
    }

    void ringTicksAndCounts_data() {
        QTest::addColumn<int>("ticks");
        QTest::newRow("none") << 0;
        QTest::newRow("four") << 4;
    }
    void ringTicksAndCounts() {
        QFETCH(int, ticks);
        QWidget page;
        StatisticsPie p = pie({25, 75}, 0x10);
        // The tick count is set after pie(), which leaves the scale at its defaults. With 4 the
        // four compass points must be black; with 0 none may be.
        p.scale.ticks = uint16_t(ticks);
        const QImage image = render(page, p);
        // Ticks run from radius 60 to 64 at 12, 9, 6 and 3 o'clock; truncation moves the 9 and
        // 6 o'clock ones a pixel up and left (the sine of 180 degrees is not quite 0).
        for (const QPoint &at : {QPoint(100, 38), QPoint(38, 99), QPoint(99, 162), QPoint(162, 100)})
            QVERIFY2(
                near(image.pixelColor(at), kBlack, 80) == (ticks > 0),
                qPrintable(
                    QStringLiteral("%1,%2: %3").arg(at.x()).arg(at.y()).arg(image.pixelColor(at).name())));
        // The 30 by 30 square at (11, 11) lies outside the circle in the corner, away from any
        // tick.
        QCOMPARE(countColour(image, QRect(11, 11, 30, 30), kBlack, 80), 0); // no label without a count
    }

    // placeLabel takes an anchor, an angle in degrees, the text width and the font height, and
    // returns where the text goes.
    void labelPlacement_data() {
        QTest::addColumn<double>("angle");
        QTest::addColumn<QPoint>("at");
        // Anchor (100, 36), text 20 wide, font 12 high.
        QTest::newRow("0 at 12 o'clock, centred above") << 90.0 << QPoint(90, 36);
        // Right of the anchor: x = 100 + 2 = 102, and y = 36 + 12 / 2 = 42. The 0 and -45 rows
        // expect the same point.
        QTest::newRow("12.5 at 45, right") << 45.0 << QPoint(102, 42);
        QTest::newRow("25 at 3 o'clock") << 0.0 << QPoint(102, 42);
        QTest::newRow("37.5 at 315") << -45.0 << QPoint(102, 42);
        // Centred below: x is again 90, and y = 36 + 12 = 48.
        QTest::newRow("50 at 6 o'clock, centred below") << -90.0 << QPoint(90, 48);
        // Left: x = 100 - 20 = 80, with the same y of 42 as on the right.
        QTest::newRow("62.5 at 225") << -135.0 << QPoint(80, 42);
        QTest::newRow("75 at 9 o'clock, left") << -180.0 << QPoint(80, 42);
        // Both 60 and 120 still count as above, and 240 (given as -120) and 300 count as below.
        // Just past 300 the label already moves to the right, and negative angles place like their
        // positive equivalents.
        QTest::newRow("exactly 60") << 60.0 << QPoint(90, 36);
        QTest::newRow("exactly 120") << 120.0 << QPoint(90, 36);
        QTest::newRow("exactly 240") << -120.0 << QPoint(90, 48);
        QTest::newRow("exactly 300") << 300.0 << QPoint(90, 48);
        QTest::newRow("just above 300") << 301.0 << QPoint(102, 42);
    }
    void labelPlacement() {
        QFETCH(double, angle);
        QFETCH(QPoint, at);
        QCOMPARE(HMI_StatisticsPieChart::placeLabel(QPoint(100, 36), angle, 20, 12), at);
    }

    void eightLabelsAroundTheRing() {
        QWidget page;
        StatisticsPie p = pie({}, 0x10);
        // A pie with no channels still draws the ring. Eight labels step by 12.5, and the four
        // compass ones are probed around anchors 64 pixels from the centre (36 and 164).
        p.scale.labels = 8;
        const QImage image = render(page, p);
        // "0" centred above the top anchor (100, 36); "25" right of (164, 100); "50" below
        // (100, 164); "75" left of (36, 100).
        QVERIFY(countColour(image, QRect(95, 20, 10, 16), kBlack, 80) > 0);
        QVERIFY(countColour(image, QRect(166, 90, 20, 16), kBlack, 80) > 0);
        QVERIFY(countColour(image, QRect(90, 166, 20, 16), kBlack, 80) > 0);
        QVERIFY(countColour(image, QRect(12, 90, 22, 16), kBlack, 80) > 0);
        // This stretch of the upper right lies beside the top "0" label and above the 12.5 label,
        // so no label text may reach into it.
        QCOMPARE(countColour(image, QRect(120, 20, 20, 10), kBlack, 80), 0);
    }

    void unfilledSliceShowsTheBackground() {
        QWidget page;
        // Two equal halves: red channel 0 takes 12 to 6 o'clock on the right and green channel 1
        // takes the left.
        StatisticsPie p = pie({50, 50}, 0x100);
        p.background = kYellow;
        // Pattern 0 leaves channel 0 unfilled, so NE and SE show the yellow background while SW
        // keeps green.
        p.channels[0].pattern = 0;
        const QImage image = render(page, p);
        QVERIFY(near(image.pixelColor(kNE), chartrig::rgb(kYellow)));
        QVERIFY(near(image.pixelColor(kSE), chartrig::rgb(kYellow)));
        QVERIFY(near(image.pixelColor(kSW), chartrig::rgb(kGreen)));
        // The background fills the whole part rectangle, so the corner outside the circle is
        // yellow as well.
        QVERIFY(near(image.pixelColor(15, 15), chartrig::rgb(kYellow))); // the rectangle outside the circle
    }

    void transparentBackgroundFillsNothing() {
        QWidget page;
        StatisticsPie p = pie({}, 0x100);
        // The background's fourth colourWord component is 0, so nothing is painted and the page
        // stays white both inside and outside the circle.
        p.background = colourWord(230, 230, 0, 0);
        const QImage image = render(page, p);
        QVERIFY(near(image.pixelColor(15, 15), kWhite));
        QVERIFY(near(image.pixelColor(kNE), kWhite));
    }
};

QTEST_MAIN(StatisticsPieChartTest)
#include "test_statisticspiechart.moc"
