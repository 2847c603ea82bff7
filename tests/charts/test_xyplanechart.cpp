// XY plane chart: the pixel of a pair, the points kept per line joined newest first, dot mode
// circles, an empty Y range, hiding with and without keeping the points, a single point kept
// and the edge trigger.
#include "chartrig.h"
#include "charts/hmi_xyplanechart.h"
#include "core/clock.h"

#include <QtTest>

using chartrecords::XY;
using chartrecords::XYLine;
using partdev::put;

namespace {

const uint32_t kRed = colourWord(220, 0, 0);
const QColor kWhite(255, 255, 255), kBlack(0, 0, 0);

// Plot x 10..209, y 10..110 at the page origin; X and Y 0..100: (x, y) lands on
// (10 + 2x, 110 - y).
XY xyChart(int kept = 10) {
    XY c;
    c.part = QRect(0, 0, 230, 130);
    c.plot = QRect(10, 10, 200, 100);
    // The kept count is stored as uint8_t.
    c.pointsKept = uint8_t(kept);
    // The line draws red, with X read from hd(10) and Y from hd(11).
    c.lines.append(XYLine{kRed, 0, 1, partdev::hd(10), partdev::hd(11)});
    return c;
}

QDateTime at(int minute, int second) {
    return QDateTime(QDate(2026, 3, 2), QTime(10, minute, second));
}

// Puts the pair, refreshes a second later and paints the page.
QImage sample(clk::ManualClock &clock, QWidget &page, QWidget *chart, int x, int y) {
    // Each call writes both registers before the clock moves a full second, so every call crosses
    // a sample tick.
    put(partdev::hd(10), x);
    put(partdev::hd(11), y);
    clock.advance(1000);
    chartrig::refresh(chart);
    return pageImage(page);
}

} // namespace

class XYPlaneChartTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
    }
    void cleanup() { resetCoreGlobals(4242); }

    void pairLandsOnItsPixel() {
        clk::ManualClock clock(at(20, 0));
        QWidget page;
        makeWhitePage(page, 230, 130);
        auto *chart = chartrig::build<HMI_XYPlaneChart>(page, chartrecords::xyPlaneChartRecord(xyChart()));
        QVERIFY(chart);
        // (50, 25) maps to (10 + 2 × 50, 110 - 25) = (110, 85).
        const QImage image = sample(clock, page, chart, 50, 25);
        QCOMPARE(chart->pointCount(), 0);
        QCOMPARE(chart->storedPoint(0, 0), QPointF(110, 85));
        QVERIFY(near(image.pixelColor(110, 85), chartrig::rgb(kRed)));
        // A lone point is drawn as a single pixel, so exactly one red pixel appears in the plot
        // interior.
        QCOMPARE(countColour(image, QRect(11, 11, 198, 98), chartrig::rgb(kRed)), 1);
    }

    void threeKeptOfFiveJoinedNewestFirst() {
        clk::ManualClock clock(at(20, 0));
        QWidget page;
        makeWhitePage(page, 230, 130);
        auto *chart = chartrig::build<HMI_XYPlaneChart>(page, chartrecords::xyPlaneChartRecord(xyChart(3)));
        QVERIFY(chart);
        const int xs[] = {10, 20, 30, 40, 50};
        QImage image;
        for (int x : xs)
            image = sample(clock, page, chart, x, 50);
        // Five samples with three kept leave the newest three, reported as 2. x values 10 to 50
        // map to 30 to 110 and y 50 maps to 60, so the kept points are at 110, 90 and 70, newest
        // first.
        QCOMPARE(chart->pointCount(), 2);
        QCOMPARE(chart->storedPoint(0, 0), QPointF(110, 60));
        QCOMPARE(chart->storedPoint(0, 1), QPointF(90, 60));
        QCOMPARE(chart->storedPoint(0, 2), QPointF(70, 60));
        // Two segments from x 70 to 110; nothing of the older points left of them.
        QCOMPARE(countColour(image, QRect(70, 60, 41, 1), chartrig::rgb(kRed)), 41);
        QCOMPARE(countColour(image, QRect(11, 11, 58, 98), chartrig::rgb(kRed)), 0);
    }

    void dotModeDrawsCirclesOfTheLineWidth() {
        clk::ManualClock clock(at(20, 0));
        QWidget page;
        makeWhitePage(page, 230, 130);
        XY c = xyChart();
        // Option 0x1000 switches to dot mode, and the line width of 5 sets the dot size.
        c.options = 0x1000;
        c.lines[0].width = 5;
        auto *chart = chartrig::build<HMI_XYPlaneChart>(page, chartrecords::xyPlaneChartRecord(c));
        QVERIFY(chart);
        sample(clock, page, chart, 50, 25);
        const QImage image = sample(clock, page, chart, 75, 25); // a second point at (160, 85)
        // The square starts 3 pixels left of and above the point: x 107..111, y 82..86.
        for (const QPoint &centre : {QPoint(110, 85), QPoint(160, 85)}) {
            QVERIFY(near(image.pixelColor(centre + QPoint(-1, -1)), chartrig::rgb(kRed)));
            // The boxes to the left, right and below each dot must stay free of red, so the circle
            // does not spread past the 5-pixel square.
            QCOMPARE(countColour(image, QRect(centre.x() - 6, centre.y() - 6, 3, 13), chartrig::rgb(kRed)),
                     0);
            QCOMPARE(countColour(image, QRect(centre.x() + 3, centre.y() - 6, 3, 13), chartrig::rgb(kRed)),
                     0);
            QCOMPARE(countColour(image, QRect(centre.x() - 6, centre.y() + 3, 13, 3), chartrig::rgb(kRed)),
                     0);
        }
        QCOMPARE(countColour(image, QRect(120, 80, 30, 10), chartrig::rgb(kRed)), 0); // not joined
    }

    void emptyYRangePlotsNothingButKeepsFrameAndScale() {
        clk::ManualClock clock(at(20, 0));
        QWidget page;
        makeWhitePage(page, 230, 130);
        XY c = xyChart();
        c.options = 0x10;
        c.scale.yTicks = 2;
        // Y minimum equal to Y maximum leaves no span, so no point is stored (-1) and no red is
        // drawn, while the frame and the Y ticks are still drawn.
        c.yMinimum = c.yMaximum = 50;
        auto *chart = chartrig::build<HMI_XYPlaneChart>(page, chartrecords::xyPlaneChartRecord(c));
        QVERIFY(chart);
        const QImage image = sample(clock, page, chart, 50, 50);
        QCOMPARE(chart->pointCount(), -1);
        QCOMPARE(countColour(image, image.rect(), chartrig::rgb(kRed)), 0);
        QVERIFY(near(image.pixelColor(10, 50), kBlack));  // frame
        // The lower Y tick sits left of the frame, on the plot's bottom row at y 110.
        QVERIFY(near(image.pixelColor(6, 110), kBlack));  // the lower Y tick
        QVERIFY(near(image.pixelColor(100, 10), kBlack)); // frame top
    }

    void hidingEmptiesUnlessKept_data() {
        QTest::addColumn<bool>("keep");
        QTest::newRow("emptied") << false;
        QTest::newRow("kept with bit 11") << true;
    }
    void hidingEmptiesUnlessKept() {
        QFETCH(bool, keep);
        clk::ManualClock clock(at(20, 0));
        QWidget page;
        makeWhitePage(page, 230, 130);
        XY c = xyChart();
        // 0x800 is bit 11, the bit that keeps points across hiding.
        if (keep) c.options = 0x800;
        auto *chart = chartrig::build<HMI_XYPlaneChart>(page, chartrecords::xyPlaneChartRecord(c));
        QVERIFY(chart);
        sample(clock, page, chart, 10, 50);
        sample(clock, page, chart, 20, 50);
        QCOMPARE(chart->pointCount(), 1);
        // The Hide event goes straight to the chart without hiding the page.
        chartrig::send(chart, QEvent::Hide);
        QImage image = pageImage(page); // not displayed until the next sample tick
        QCOMPARE(countColour(image, image.rect(), chartrig::rgb(kRed)), 0);
        image = sample(clock, page, chart, 30, 50);
        // Kept: the points at x 30, 50 and 70 on row 60 are joined, filling 41 pixels, and the
        // count reads 2. Emptied: only the new point remains, so the box holds just its one pixel
        // at x 70.
        QCOMPARE(chart->pointCount(), keep ? 2 : 0);
        QCOMPARE(countColour(image, QRect(30, 60, 41, 1), chartrig::rgb(kRed)), keep ? 41 : 1);
    }

    void onePointKeptShowsTheNewest() {
        clk::ManualClock clock(at(20, 0));
        QWidget page;
        makeWhitePage(page, 230, 130);
        auto *chart = chartrig::build<HMI_XYPlaneChart>(page, chartrecords::xyPlaneChartRecord(xyChart(1)));
        QVERIFY(chart);
        sample(clock, page, chart, 10, 50);
        const QImage image = sample(clock, page, chart, 40, 50);
        QCOMPARE(chart->pointCount(), 0);
        // With one point kept, each sample replaces the last: (40, 50) maps to (90, 60), and only
        // that single pixel is red.
        QCOMPARE(chart->storedPoint(0, 0), QPointF(90, 60));
        QCOMPARE(countColour(image, QRect(11, 11, 198, 98), chartrig::rgb(kRed)), 1);
        QVERIFY(near(image.pixelColor(90, 60), chartrig::rgb(kRed)));
    }

    void risingTriggerDiscardsThePoints() {
        clk::ManualClock clock(at(20, 0));
        QWidget page;
        makeWhitePage(page, 230, 130);
        XY c = xyChart();
        c.options = 0x20;
        // hm(80) is set below with bit 80 & 7, which is bit 0.
        c.trigger = partdev::hm(80);
        auto *chart = chartrig::build<HMI_XYPlaneChart>(page, chartrecords::xyPlaneChartRecord(c));
        QVERIFY(chart);
        sample(clock, page, chart, 10, 50);
        sample(clock, page, chart, 20, 50);
        put(partdev::hm(80), 1 << (80 & 7));
        // A refresh without moving the clock already empties the store on the rising edge (-1),
        // and storedPoint then returns a null QPointF.
        chartrig::refresh(chart);
        QCOMPARE(chart->pointCount(), -1);
        QCOMPARE(chart->storedPoint(0, 0), QPointF());
        // The next sample starts the store again from a single point (0).
        sample(clock, page, chart, 30, 50);
        QCOMPARE(chart->pointCount(), 0);
    }
};

QTEST_MAIN(XYPlaneChartTest)
#include "test_xyplanechart.moc"
