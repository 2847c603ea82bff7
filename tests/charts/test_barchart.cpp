// Bar chart: sorting with each bar's colours, the base value and its device, the plot edge,
// the fill pattern pass order, an empty range, the BCD guard and the dynamic minimum.
#include "chartrig.h"
#include "charts/hmi_barchart.h"

#include <QtTest>

using chartrecords::Bar;
using chartrecords::Channel;
using partdev::put;

namespace {

const uint32_t kRed = colourWord(220, 0, 0), kGreen = colourWord(0, 200, 0), kBlue = colourWord(0, 0, 220);
const uint32_t kYellow = colourWord(230, 230, 0), kMagenta = colourWord(200, 0, 200);
const QColor kWhite(255, 255, 255);

// A vertical chart at the page origin: plot x 20..180, y 10..110 (values 0..100 map to
// y = 110 - v); bar slots at x 30, 60 and 90, 20 wide.
Bar verticalChart(int channels) {
    Bar b;
    b.part = QRect(0, 0, 200, 150);
    b.plot = QRect(20, 10, 160, 100);
    b.options = 0x100;
    b.range.minimum = 0;
    b.range.maximum = 100;
    const uint32_t colours[] = {kRed, kGreen, kBlue};
    for (int i = 0; i < channels; ++i)
        b.channels.append(Channel{1, colours[i], kYellow, kMagenta, partdev::hd(10 + i)});
    return b;
}

} // namespace

class BarChartTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
    }
    void cleanup() { resetCoreGlobals(4242); }

    void sortedDescendingKeepsEachBarsColours() {
        QWidget page;
        makeWhitePage(page, 220, 160);
        Bar b = verticalChart(3);
        b.options |= 0x20 | 0x40; // sorted, descending
        auto *chart = chartrig::build<HMI_BarChart>(page, chartrecords::barChartRecord(b));
        QVERIFY(chart);
        put(partdev::hd(10), 10);
        put(partdev::hd(11), 30);
        put(partdev::hd(12), 20);
        chartrig::refresh(chart);
        const QImage image = pageImage(page);
        // Slot 1: the green 30 (top at y 80); slot 2: the blue 20 (y 90); slot 3: the red 10 (y 100).
        const struct {
            int x, inside, above;
            uint32_t colour;
        } bars[] = {{40, 95, 75, kGreen}, {70, 100, 85, kBlue}, {100, 105, 95, kRed}};
        for (const auto &bar : bars) {
            QVERIFY(near(image.pixelColor(bar.x, bar.inside), chartrig::rgb(bar.colour)));
            QVERIFY(near(image.pixelColor(bar.x, bar.above), kWhite));
        }
    }

    void baseValueSplitsBarsAndZeroLengthDrawsTheOutlineColour() {
        QWidget page;
        makeWhitePage(page, 220, 160);
        Bar b = verticalChart(2);
        b.base = 50; // y 60
        auto *chart = chartrig::build<HMI_BarChart>(page, chartrecords::barChartRecord(b));
        QVERIFY(chart);
        put(partdev::hd(10), 20);
        put(partdev::hd(11), 50);
        chartrig::refresh(chart);
        const QImage image = pageImage(page);
        // 20 hangs down from the middle to y 90.
        QVERIFY(near(image.pixelColor(40, 75), chartrig::rgb(kRed)));
        QVERIFY(near(image.pixelColor(40, 55), kWhite));
        QVERIFY(near(image.pixelColor(40, 95), kWhite));
        // 50 is only a line in colour C at the base.
        QVERIFY(near(image.pixelColor(70, 60), chartrig::rgb(kMagenta)));
        QVERIFY(near(image.pixelColor(70, 57), kWhite));
        QVERIFY(near(image.pixelColor(70, 63), kWhite));
    }

    void valueAboveTheMaximumStopsAtThePlotTop() {
        QWidget page;
        makeWhitePage(page, 220, 160);
        Bar b = verticalChart(1);
        auto *chart = chartrig::build<HMI_BarChart>(page, chartrecords::barChartRecord(b));
        QVERIFY(chart);
        put(partdev::hd(10), 150);
        chartrig::refresh(chart);
        const QImage image = pageImage(page);
        QVERIFY(near(image.pixelColor(40, 13), chartrig::rgb(kRed)));
        QCOMPARE(countColour(image, QRect(25, 0, 30, 10), chartrig::rgb(kRed)), 0);
        QCOMPARE(countColour(image, QRect(25, 0, 30, 10), chartrig::rgb(kMagenta)), 0);
    }

    void fillPatternsInTheirPassOrder() {
        QWidget page;
        makeWhitePage(page, 220, 160);
        Bar b = verticalChart(3);
        b.channels[0].pattern = 9; // colour B, then Dense3 in colour A
        b.channels[1].pattern = 3; // colour A, then vertical lines in colour B
        b.channels[2].pattern = 0; // the outline alone
        auto *chart = chartrig::build<HMI_BarChart>(page, chartrecords::barChartRecord(b));
        QVERIFY(chart);
        for (int i = 0; i < 3; ++i)
            put(partdev::hd(10 + i), 80);
        chartrig::refresh(chart);
        const QImage image = pageImage(page);
        const auto inside = [](int slot) { return QRect(slot + 2, 40, 16, 60); };
        // Dense3 covers most of the bar: the later pass (colour A, red) dominates.
        const int denseA = countColour(image, inside(30), chartrig::rgb(kRed));
        const int denseB = countColour(image, inside(30), chartrig::rgb(kYellow));
        QVERIFY(denseB > 0);
        QVERIFY(denseA > denseB);
        // Vertical lines are thin: the first pass (colour A, green) dominates, B shows in lines.
        const int linesA = countColour(image, inside(60), chartrig::rgb(kGreen));
        const int linesB = countColour(image, inside(60), chartrig::rgb(kYellow));
        QVERIFY(linesB > 0);
        QVERIFY(linesA > linesB);
        // Code 0: white inside, the outline in colour C.
        QCOMPARE(countColour(image, inside(90), kWhite), inside(90).width() * inside(90).height());
        QVERIFY(near(image.pixelColor(90, 60), chartrig::rgb(kMagenta)));
    }

    void baseDeviceMovesEveryOrigin() {
        QWidget page;
        makeWhitePage(page, 220, 160);
        Bar b = verticalChart(2);
        b.options |= 0x1000;
        b.baseTag = partdev::hd(30);
        auto *chart = chartrig::build<HMI_BarChart>(page, chartrecords::barChartRecord(b));
        QVERIFY(chart);
        put(partdev::hd(10), 20);
        put(partdev::hd(11), 30);
        put(partdev::hd(30), 50);
        chartrig::refresh(chart);
        QImage image = pageImage(page);
        QVERIFY(near(image.pixelColor(40, 75), chartrig::rgb(kRed)));   // down from 60 to 90
        QVERIFY(near(image.pixelColor(70, 70), chartrig::rgb(kGreen))); // down from 60 to 80
        QVERIFY(near(image.pixelColor(40, 100), kWhite));
        put(partdev::hd(30), 0);
        chartrig::refresh(chart);
        QCOMPARE(chart->baseValue(), 0.0);
        image = pageImage(page);
        QVERIFY(near(image.pixelColor(40, 100), chartrig::rgb(kRed))); // up from 110 to 90
        QVERIFY(near(image.pixelColor(70, 95), chartrig::rgb(kGreen)));
        QVERIFY(near(image.pixelColor(40, 75), kWhite));
    }

    void minimumNotBelowMaximumDrawsNoBars() {
        QWidget page;
        makeWhitePage(page, 220, 160);
        Bar b = verticalChart(2);
        b.range.minimum = 100;
        b.range.maximum = 0;
        auto *chart = chartrig::build<HMI_BarChart>(page, chartrecords::barChartRecord(b));
        QVERIFY(chart);
        put(partdev::hd(10), 50);
        put(partdev::hd(11), 0);
        chartrig::refresh(chart);
        const QImage image = pageImage(page);
        const QRect inner(21, 11, 158, 98);
        QCOMPARE(countColour(image, inner, kWhite), inner.width() * inner.height());
        QVERIFY(near(image.pixelColor(20, 50), QColor(0, 0, 0))); // the frame is still drawn
    }

    void bcdWithHexDigitsDrawsZero() {
        QWidget page;
        makeWhitePage(page, 220, 160);
        Bar b = verticalChart(2);
        b.options |= 0x2; // BCD
        b.base = 50;
        auto *chart = chartrig::build<HMI_BarChart>(page, chartrecords::barChartRecord(b));
        QVERIFY(chart);
        put(partdev::hd(10), 0x12AB); // reads as 0: down from 60 to 110
        put(partdev::hd(11), 0x0012); // 12: down to 98
        chartrig::refresh(chart);
        const QImage image = pageImage(page);
        QVERIFY(near(image.pixelColor(40, 105), chartrig::rgb(kRed)));
        QVERIFY(near(image.pixelColor(70, 95), chartrig::rgb(kGreen)));
        QVERIFY(near(image.pixelColor(70, 105), kWhite));
    }

    void horizontalBarsGrowToTheRight() {
        QWidget page;
        makeWhitePage(page, 220, 160);
        Bar b = verticalChart(2);
        b.options = 0; // horizontal: values 0..100 land on x = 20 + 160 - trunc((100 - v) * 1.6)
        b.firstOffset = 10;
        auto *chart = chartrig::build<HMI_BarChart>(page, chartrecords::barChartRecord(b));
        QVERIFY(chart);
        put(partdev::hd(10), 50);  // x 20 .. 100, rows y 20 .. 40
        put(partdev::hd(11), 150); // clamped to x 179, rows y 50 .. 70
        chartrig::refresh(chart);
        const QImage image = pageImage(page);
        QVERIFY(near(image.pixelColor(90, 30), chartrig::rgb(kRed)));
        QVERIFY(near(image.pixelColor(110, 30), kWhite));
        QVERIFY(near(image.pixelColor(170, 60), chartrig::rgb(kGreen)));
        QCOMPARE(countColour(image, QRect(181, 50, 30, 20), chartrig::rgb(kGreen)), 0);
    }

    void dynamicMinimumMovesEveryBar() {
        QWidget page;
        makeWhitePage(page, 220, 160);
        Bar b = verticalChart(2);
        b.range.flags = 0x10;
        b.range.minimumTag = partdev::hd(40);
        auto *chart = chartrig::build<HMI_BarChart>(page, chartrecords::barChartRecord(b));
        QVERIFY(chart);
        put(partdev::hd(10), 75);
        put(partdev::hd(11), 75);
        chartrig::refresh(chart);
        QImage image = pageImage(page);
        QVERIFY(near(image.pixelColor(40, 45), chartrig::rgb(kRed))); // top at 35
        QVERIFY(near(image.pixelColor(70, 45), chartrig::rgb(kGreen)));
        put(partdev::hd(40), 50); // 50..100: 75 lands at y 60
        chartrig::refresh(chart);
        QCOMPARE(chart->minimum(), 50.0);
        image = pageImage(page);
        QVERIFY(near(image.pixelColor(40, 45), kWhite));
        QVERIFY(near(image.pixelColor(70, 45), kWhite));
        QVERIFY(near(image.pixelColor(40, 80), chartrig::rgb(kRed)));
    }
};

QTEST_MAIN(BarChartTest)
#include "test_barchart.moc"
