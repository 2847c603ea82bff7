// Line chart: point spacing in both directions and its integer step, values on the plot edges,
// two-word spans with their diagonals, an interlock freezing every line, lines with fewer
// devices than points per line and a single point per line.
#include "chartrig.h"
#include "charts/hmi_linechart.h"

#include <QtTest>

using chartrecords::ChartLine;
using chartrecords::Line;
using partdev::put;

namespace {

// Lines take these colours in turn, red for even indexes and blue for odd ones, and the pixel
// checks compare against chartrig::rgb of the same words.
const uint32_t kRed = colourWord(220, 0, 0), kBlue = colourWord(0, 0, 220);
const QColor kWhite(255, 255, 255);

// Plot x 10.., y 10..109 at the page origin: values 0..100 land on y = 110 - v (100 on 10, 0
// clamped to 109).
Line chart(int width, int points, int lines = 1) {
    Line l;
    // The part is 20 pixels wider than the plot, so the plot has a 10-pixel margin on each side;
    // each test makes its page the same size with makeWhitePage(width + 20, 130).
    l.part = QRect(0, 0, width + 20, 130);
    l.plot = QRect(10, 10, width, 100);
    // Bit 0x100 lays the points out from the left; pointSpacing clears it to get the mirrored
    // order.
    l.options = 0x100;
    l.range.minimum = 0;
    l.range.maximum = 100;
    // The count is cast to eight bits, so only 0..255 fit; shortLinesAndSinglePoints later raises
    // it above the number of devices.
    l.pointsPerLine = uint8_t(points);
    const uint32_t colours[] = {kRed, kBlue};
    for (int i = 0; i < lines; ++i) {
        ChartLine line;
        line.colour = colours[i % 2];
        for (int p = 0; p < points; ++p)
            line.points.append(partdev::hd(100 * (i + 1) + 2 * p));
        l.lines.append(line);
    }
    return l;
}

} // namespace

class LineChartTest : public QObject {
    Q_OBJECT
private slots:
    // Each test starts from the same core state and fresh shared segments; cleanup resets again,
    // so device values written by one test do not reach the next.
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
    }
    void cleanup() { resetCoreGlobals(4242); }

    // The x step is the integer width / (points - 1): 100 / 4 = 25 gives 10, 35, 60, 85 and 110,
    // and the last is held on the plot's last column 109; 101 / 3 = 33 gives 10, 43, 76 and 109,
    // short of that plot's last column 110.
    void pointSpacing_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("fromLeft");
        QTest::addColumn<QList<int>>("xs");
        QTest::newRow("five on 100 from the left") << 100 << 5 << true << QList<int>{10, 35, 60, 85, 109};
        QTest::newRow("five on 100 from the right") << 100 << 5 << false << QList<int>{109, 85, 60, 35, 10};
        QTest::newRow("four on 101, step 33") << 101 << 4 << true << QList<int>{10, 43, 76, 109};
    }
    void pointSpacing() {
        QFETCH(int, width);
        QFETCH(int, points);
        QFETCH(bool, fromLeft);
        QFETCH(QList<int>, xs);
        QWidget page;
        makeWhitePage(page, width + 20, 130);
        Line l = chart(width, points);
        if (!fromLeft) l.options &= ~0x100;
        auto *c = chartrig::build<HMI_LineChart>(page, chartrecords::lineChartRecord(l));
        QVERIFY(c);
        // Every point gets 50, which lands on y = 110 - 50 = 60, so the line is flat.
        for (int p = 0; p < points; ++p)
            put(partdev::hd(100 + 2 * p), 50);
        chartrig::refresh(c);
        for (int p = 0; p < points; ++p)
            QCOMPARE(c->point(0, p), QPoint(xs[p], 60));
        const QImage image = pageImage(page);
        // One horizontal line at y 60 from the first to the last point.
        QCOMPARE(countColour(image, QRect(10, 60, width, 1), chartrig::rgb(kRed)), 100);
        // Rows 11..58 inside the plot stay free of red, so nothing is drawn above the flat line.
        QCOMPARE(countColour(image, QRect(11, 11, width - 2, 48), chartrig::rgb(kRed)), 0);
    }

    void extremesLieOnThePlotEdges() {
        QWidget page;
        makeWhitePage(page, 120, 130);
        // Three points on a 100-wide plot sit at x 10, 60 and 109: the step is 50 and the last
        // point is held on the edge.
        auto *c = chartrig::build<HMI_LineChart>(page, chartrecords::lineChartRecord(chart(100, 3)));
        QVERIFY(c);
        put(partdev::hd(100), 100); // on plotY
        put(partdev::hd(102), 0);   // on plotY + plotH - 1
        put(partdev::hd(104), 150); // above the range: clamped to plotY
        chartrig::refresh(c);
        QCOMPARE(c->point(0, 0), QPoint(10, 10));
        // 0 maps to 110, one row past the plot, and is clamped to its last row 109.
        QCOMPARE(c->point(0, 1), QPoint(60, 109));
        QCOMPARE(c->point(0, 2), QPoint(109, 10));
        const QImage image = pageImage(page);
        QVERIFY(near(image.pixelColor(60, 109), chartrig::rgb(kRed)));
        // The first segment runs from (10, 10) to (60, 109), so its middle is near (35, 60); the
        // second climbs back to (109, 10) and crosses row 60 near x 84, while (60, 60) between
        // them stays white.
        QVERIFY(near(image.pixelColor(35, 60), chartrig::rgb(kRed))); // the first segment's middle
        QVERIFY(near(image.pixelColor(84, 60), chartrig::rgb(kRed)));
        QVERIFY(near(image.pixelColor(60, 60), kWhite));
    }

    void twoWordPointsDrawSpansAndDiagonals() {
        QWidget page;
        makeWhitePage(page, 120, 130);
        Line l = chart(100, 3);
        // With two words each point also reads the next word (hd(101), hd(103), ...), which is why
        // chart() spaces the points two words apart.
        l.lines[0].twoWords = true;
        auto *c = chartrig::build<HMI_LineChart>(page, chartrecords::lineChartRecord(l));
        QVERIFY(c);
        for (int p = 0; p < 3; ++p) {
            put(partdev::hd(100 + 2 * p), 10);     // the point's own word: y 100
            put(partdev::hd(100 + 2 * p + 1), 20); // the following word: y 90
        }
        chartrig::refresh(c);
        // Value 10 gives y 100 and value 20 gives y 90; the third argument asks for the y of the
        // second word.
        QCOMPARE(c->point(0, 1), QPoint(60, 100));
        QCOMPARE(c->point(0, 1, true), QPoint(60, 90));
        const QImage image = pageImage(page);
        QVERIFY(near(image.pixelColor(60, 95), chartrig::rgb(kRed))); // the span at point 1
        // Segments join one point's second word (y 90) to the next point's first word (y 100), so
        // x 35 is crossed near y 95 while rows 90 and 100 there stay white.
        QVERIFY(near(image.pixelColor(35, 95), chartrig::rgb(kRed))); // diagonal 90 -> 100
        QVERIFY(near(image.pixelColor(85, 95), chartrig::rgb(kRed))); // and the next one
        QVERIFY(near(image.pixelColor(35, 90), kWhite));              // no one-word segment
        QVERIFY(near(image.pixelColor(35, 100), kWhite));
    }

    void interlockFreezesEveryLine() {
        QWidget page;
        makeWhitePage(page, 120, 130);
        Line l = chart(100, 2, 2);
        l.interlock.mode = 1; // blocked while HM70 is OFF
        l.interlock.limit.tag = partdev::hm(70);
        auto *c = chartrig::build<HMI_LineChart>(page, chartrecords::lineChartRecord(l));
        QVERIFY(c);
        put(partdev::hm(70), 1 << (70 & 7));
        put(partdev::hd(100), 40);
        put(partdev::hd(102), 40);
        put(partdev::hd(200), 80);
        put(partdev::hd(202), 80);
        chartrig::refresh(c);
        // With HM70 off, the new value 10 is not taken, and both lines keep the y of the earlier
        // refresh.
        put(partdev::hm(70), 0);
        put(partdev::hd(100), 10);
        put(partdev::hd(202), 10);
        chartrig::refresh(c);
        QCOMPARE(c->point(0, 0).y(), 70);
        QCOMPARE(c->point(1, 1).y(), 30);
        const QImage image = pageImage(page);
        QVERIFY(near(image.pixelColor(50, 70), chartrig::rgb(kRed)));
        QVERIFY(near(image.pixelColor(50, 30), chartrig::rgb(kBlue)));
        // Switching HM70 back on releases every line; both changed words now read 10, which is y
        // 100.
        put(partdev::hm(70), 1 << (70 & 7));
        chartrig::refresh(c);
        QCOMPARE(c->point(0, 0).y(), 100);
        QCOMPARE(c->point(1, 1).y(), 100);
    }

    void shortLinesAndSinglePoints() {
        QWidget page;
        makeWhitePage(page, 120, 130);
        Line l = chart(100, 2);
        l.pointsPerLine = 5; // two devices for five points: the line ends at its second point
        auto *c = chartrig::build<HMI_LineChart>(page, chartrecords::lineChartRecord(l));
        QVERIFY(c);
        QCOMPARE(c->pointsDrawn(0), 2);
        put(partdev::hd(100), 50);
        put(partdev::hd(102), 50);
        chartrig::refresh(c);
        QImage image = pageImage(page);
        // Spacing still counts five points, so the step is 100 / 4 = 25; the two drawn points sit
        // at x 10 and 35 and the flat line covers 26 pixels.
        QCOMPARE(countColour(image, QRect(10, 60, 100, 1), chartrig::rgb(kRed)), 26); // x 10..35

        QWidget single;
        makeWhitePage(single, 120, 130);
        auto *one = chartrig::build<HMI_LineChart>(single, chartrecords::lineChartRecord(chart(100, 1)));
        QVERIFY(one);
        put(partdev::hd(100), 50);
        chartrig::refresh(one);
        image = pageImage(single);
        // A single point has nothing to join, so no red pixel appears anywhere on the page.
        QCOMPARE(countColour(image, image.rect(), chartrig::rgb(kRed)), 0);
    }
};

// QTEST_MAIN supplies main() and runs each private slot, with init before it and cleanup after it;
// the moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(LineChartTest)
#include "test_linechart.moc"
