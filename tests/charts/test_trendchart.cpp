// Trend chart: the fixed x positions, the first sample as dots then segments, the sampling
// intervals, the trigger's silent discard, hiding with and without keeping the samples, values
// on the plot edges, the span of fractional ranges and pen and sample counts cut to the store.
#include "chartrig.h"
#include "charts/hmi_trendchart.h"
#include "core/clock.h"

#include <QtTest>

using chartrecords::Pen;
using chartrecords::Trend;
using partdev::put;

namespace {

const uint32_t kRed = colourWord(220, 0, 0), kBlue = colourWord(0, 0, 220);

// Part at the page origin; plot x 20..110, y 10..110: values 0..100 land on y = 110 - v, the
// 10 samples at x 109 (newest), 100, 90, ..., 20 (oldest).
Trend trend(int pens = 1) {
    Trend t;
    t.part = QRect(0, 0, 130, 130);
    t.plot = QRect(20, 10, 90, 100);
    t.range.minimum = 0;
    t.range.maximum = 100;
    t.samples = 10;
    const uint32_t colours[] = {kRed, kBlue};
    for (int i = 0; i < pens; ++i)
        t.pens.append(Pen{colours[i % 2], 0, 1, partdev::hd(10 + i)});
    return t;
}

// Only minute, second and millisecond vary, so a test can start the clock just before an hour
// boundary.
QDateTime at(int minute, int second, int ms = 0) {
    return QDateTime(QDate(2026, 3, 2), QTime(10, minute, second, ms));
}

// One refresh after the clock moved by ms, then a paint of the page.
QImage step(clk::ManualClock &clock, QWidget &page, QWidget *chart, qint64 ms) {
    // The clock moves before the refresh so the chart sees the elapsed time; 0 ms gives a refresh
    // at the same instant.
    clock.advance(ms);
    chartrig::refresh(chart);
    return pageImage(page);
}

} // namespace

class TrendChartTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
    }
    void cleanup() { resetCoreGlobals(4242); }

    // Sample j sits at x = 110 - 10 j, so j = 1 lands on 100 and j = 9 on the left edge at 20.
    // Only the newest sample, which would fall on the right edge at 110, is pulled in to 109.
    void xPositionsRunFromTheNewestEdge() {
        QWidget page;
        auto *chart = chartrig::build<HMI_TrendChart>(page, chartrecords::trendChartRecord(trend()));
        QVERIFY(chart);
        QCOMPARE(chart->samplePoint(0, 0).x(), 109.0); // plotX + 90, clamped
        for (int j = 1; j < 10; ++j)
            QCOMPARE(chart->samplePoint(0, j).x(), 20.0 + 90 - 10 * j);
    }

    void firstRefreshDrawsDotsThenSegments() {
        clk::ManualClock clock(at(20, 0));
        QWidget page;
        makeWhitePage(page, 140, 140);
        auto *chart = chartrig::build<HMI_TrendChart>(page, chartrecords::trendChartRecord(trend(2)));
        QVERIFY(chart);
        put(partdev::hd(10), 40); // y 70
        put(partdev::hd(11), 80); // y 30
        // The first refresh stores a sample at once. sampleCount reads 0 with one sample stored
        // and -1 with none.
        QImage image = step(clock, page, chart, 0);
        QCOMPARE(chart->sampleCount(), 0);
        QVERIFY(near(image.pixelColor(109, 70), chartrig::rgb(kRed)));
        QVERIFY(near(image.pixelColor(109, 30), chartrig::rgb(kBlue)));
        QCOMPARE(countColour(image, QRect(21, 11, 88, 98), chartrig::rgb(kRed)), 0); // only the dot
        put(partdev::hd(10), 60);                                                    // y 50
        // 999 ms is short of the one-second interval, so the new value 60 is not stored yet.
        image = step(clock, page, chart, 999);
        QCOMPARE(chart->sampleCount(), 0); // not yet a second
        // The last millisecond completes the second, so a second sample is stored and the first
        // one shifts to x 100.
        image = step(clock, page, chart, 1);
        QCOMPARE(chart->sampleCount(), 1);
        // The newest at x 109, y 50; the older one moved to x 100, y 70, joined by a segment.
        QVERIFY(near(image.pixelColor(109, 50), chartrig::rgb(kRed)));
        QVERIFY(near(image.pixelColor(100, 70), chartrig::rgb(kRed)));
        // This box lies strictly between the two red points, so any red in it comes from the
        // joining segment.
        QVERIFY(countColour(image, QRect(102, 52, 6, 16), chartrig::rgb(kRed)) > 0);
        QVERIFY(near(image.pixelColor(100, 30), chartrig::rgb(kBlue)));
    }

    void sampleIntervals_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("interval");
        // Mode 0 ignores sampleSeconds (7 here) and samples every 1000 ms; mode 3 uses
        // sampleSeconds × 1000, so 100 becomes 100000.
        QTest::newRow("none") << 0 << 7 << 1000;
        QTest::newRow("fixed 2 s") << 3 << 2 << 2000;
        QTest::newRow("fixed 5 s") << 3 << 5 << 5000;
        QTest::newRow("fixed 100 s") << 3 << 100 << 100000;
    }
    void sampleIntervals() {
        QFETCH(int, mode);
        QFETCH(int, seconds);
        QFETCH(int, interval);
        clk::ManualClock clock(at(5, 0));
        QWidget page;
        Trend t = trend();
        t.sampleMode = uint8_t(mode);
        t.sampleSeconds = uint16_t(seconds);
        auto *chart = chartrig::build<HMI_TrendChart>(page, chartrecords::trendChartRecord(t));
        QVERIFY(chart);
        QCOMPARE(chart->sampleIntervalMs(), uint32_t(interval));
        // The first refresh stores at once, one millisecond short of the interval stores nothing,
        // and the full interval stores the next sample, so the count rises only on whole
        // intervals.
        step(clock, page, chart, 0);
        QCOMPARE(chart->sampleCount(), 0);
        step(clock, page, chart, interval - 1);
        QCOMPARE(chart->sampleCount(), 0);
        step(clock, page, chart, 1);
        QCOMPARE(chart->sampleCount(), 1);
        step(clock, page, chart, interval);
        QCOMPARE(chart->sampleCount(), 2);
    }

    void risingConditionReadsOnlyAtItsEdges() {
        clk::ManualClock clock(at(20, 0));
        QWidget page;
        Trend t = trend();
        // Mode 1 samples only when hm(7) rises. The bit is written as 1 << 7, the same n & 7 bit
        // position the XY test uses for hm(80).
        t.sampleMode = 1;
        t.sampleTag = partdev::hm(7);
        auto *chart = chartrig::build<HMI_TrendChart>(page, chartrecords::trendChartRecord(t));
        QVERIFY(chart);
        QCOMPARE(chart->sampleIntervalMs(), 1000u);
        step(clock, page, chart, 0); // a tick, but nothing read: nothing appended
        QCOMPARE(chart->sampleCount(), -1);
        put(partdev::hm(7), 1 << 7);
        step(clock, page, chart, 1000);
        QCOMPARE(chart->sampleCount(), 0);
        // A bit that stays set gives no new edge, so a tick alone does not sample.
        step(clock, page, chart, 1000); // still on: no edge
        QCOMPARE(chart->sampleCount(), 0);
        put(partdev::hm(7), 0);
        // Clearing the bit and setting it a tick later forms a new rising edge, and the second
        // sample is stored.
        step(clock, page, chart, 1000);
        put(partdev::hm(7), 1 << 7);
        step(clock, page, chart, 1000);
        QCOMPARE(chart->sampleCount(), 1);
    }

    void hourWrapGivesOneEarlyTick() {
        // The clock starts half a second before the hour wraps, with a 5 s interval.
        clk::ManualClock clock(at(59, 59, 500));
        QWidget page;
        Trend t = trend();
        t.sampleMode = 3;
        t.sampleSeconds = 5;
        auto *chart = chartrig::build<HMI_TrendChart>(page, chartrecords::trendChartRecord(t));
        QVERIFY(chart);
        step(clock, page, chart, 0);
        QCOMPARE(chart->sampleCount(), 0);
        // 1 s later the clock reads 0 within the new hour: far from 3599500, so a tick.
        step(clock, page, chart, 1000);
        QCOMPARE(chart->sampleCount(), 1);
        // After the early tick the normal 5000 ms spacing resumes from it: 4999 ms stores nothing
        // and 1 ms more stores the third sample.
        step(clock, page, chart, 4999);
        QCOMPARE(chart->sampleCount(), 1);
        step(clock, page, chart, 1);
        QCOMPARE(chart->sampleCount(), 2);
    }

    void risingTriggerDiscardsSilentlyAndRestartsWithDots() {
        clk::ManualClock clock(at(20, 0));
        QWidget page;
        makeWhitePage(page, 140, 140);
        Trend t = trend();
        t.options = 0x20; // trigger present, rising edge
        t.trigger = partdev::hm(5);
        auto *chart = chartrig::build<HMI_TrendChart>(page, chartrecords::trendChartRecord(t));
        QVERIFY(chart);
        put(partdev::hd(10), 40);
        step(clock, page, chart, 0);
        step(clock, page, chart, 1000);
        QCOMPARE(chart->sampleCount(), 1);
        put(partdev::hm(5), 1 << 5);
        // The trigger's rising edge 300 ms into the interval empties the store at once (-1), and
        // the plot carries no red.
        QImage image = step(clock, page, chart, 300);
        QCOMPARE(chart->sampleCount(), -1);
        QCOMPARE(countColour(image, QRect(0, 0, 130, 130), chartrig::rgb(kRed)), 0);
        // The bit staying on fires nothing more; the next tick shows one dot at the newest edge.
        image = step(clock, page, chart, 700);
        QCOMPARE(chart->sampleCount(), 0);
        QVERIFY(near(image.pixelColor(109, 70), chartrig::rgb(kRed)));
        QCOMPARE(countColour(image, QRect(0, 0, 108, 130), chartrig::rgb(kRed)), 0);
        step(clock, page, chart, 1000);
        QCOMPARE(chart->sampleCount(), 1);
        // Off and on again fires once more.
        put(partdev::hm(5), 0);
        step(clock, page, chart, 100);
        put(partdev::hm(5), 1 << 5);
        step(clock, page, chart, 100);
        QCOMPARE(chart->sampleCount(), -1);
    }

    void hideEmptiesUnlessKept_data() {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<int>("afterShow");
        QTest::newRow("emptied") << false << 0;
        QTest::newRow("kept, one more") << true << 2;
    }
    void hideEmptiesUnlessKept() {
        QFETCH(bool, keep);
        QFETCH(int, afterShow);
        clk::ManualClock clock(at(20, 0));
        QWidget page;
        Trend t = trend();
        // Option 0x1000 is set only in the keeping row. Without it, hiding the page drops every
        // sample (-1), so after showing the page one new tick leaves a single sample (0). With it,
        // the two samples survive and the tick adds a third (2).
        t.options = keep ? 0x1000 : 0;
        auto *chart = chartrig::build<HMI_TrendChart>(page, chartrecords::trendChartRecord(t));
        QVERIFY(chart);
        page.show();
        step(clock, page, chart, 0);
        step(clock, page, chart, 1000);
        QCOMPARE(chart->sampleCount(), 1);
        page.hide();
        QCOMPARE(chart->sampleCount(), keep ? 1 : -1);
        page.show();
        step(clock, page, chart, 1000);
        QCOMPARE(chart->sampleCount(), afterShow);
    }

    void valuesBeyondTheRangeSitOnTheEdges() {
        clk::ManualClock clock(at(20, 0));
        QWidget page;
        makeWhitePage(page, 140, 140);
        auto *chart = chartrig::build<HMI_TrendChart>(page, chartrecords::trendChartRecord(trend(2)));
        QVERIFY(chart);
        // 250 is above the maximum and -40 below the minimum; both are clamped to the plot's top
        // (y 10) and bottom (y 110).
        put(partdev::hd(10), 250);
        put(partdev::hd(11), -40);
        step(clock, page, chart, 0);
        QCOMPARE(chart->samplePoint(0, 0).y(), 10.0);
        QCOMPARE(chart->samplePoint(1, 0).y(), 110.0);
        // Values exactly on the range limits land on the same edges as the out-of-range ones.
        put(partdev::hd(10), 100);
        put(partdev::hd(11), 0);
        step(clock, page, chart, 1000);
        QCOMPARE(chart->samplePoint(0, 0).y(), 10.0);
        QCOMPARE(chart->samplePoint(1, 0).y(), 110.0);
    }

    void fractionalRangesKeepTheirSpan_data() {
        QTest::addColumn<double>("maximum");
        QTest::addColumn<int>("value");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("count");
        QTest::newRow("0 to 10.5, at 0") << 10.5 << 0 << 110.0 << 0;
        QTest::newRow("0 to 10.5, at 10") << 10.5 << 10 << 14.0 << 0; // 10 + trunc(0.5 * 100 / 10.5)
        // A span of only 0.5 is not treated as empty, so 0 still lands on the bottom edge at 110.
        QTest::newRow("0 to 0.5 draws") << 0.5 << 0 << 110.0 << 0;
        // A maximum equal to or below the minimum leaves the store empty (-1) and draws no red.
        // The y column is then unused.
        QTest::newRow("0 to 0 draws nothing") << 0.0 << 0 << 0.0 << -1;
        QTest::newRow("0 to -5 draws nothing") << -5.0 << 0 << 0.0 << -1;
    }
    void fractionalRangesKeepTheirSpan() {
        QFETCH(double, maximum);
        QFETCH(int, value);
        QFETCH(double, y);
        QFETCH(int, count);
        clk::ManualClock clock(at(20, 0));
        QWidget page;
        makeWhitePage(page, 140, 140);
        Trend t = trend();
        t.range.maximum = maximum;
        auto *chart = chartrig::build<HMI_TrendChart>(page, chartrecords::trendChartRecord(t));
        QVERIFY(chart);
        put(partdev::hd(10), value);
        const QImage image = step(clock, page, chart, 0);
        QCOMPARE(chart->sampleCount(), count);
        if (count < 0) {
            QCOMPARE(countColour(image, QRect(0, 0, 130, 130), chartrig::rgb(kRed)), 0);
            return;
        }
        QCOMPARE(chart->samplePoint(0, 0).y(), y);
        QVERIFY(near(image.pixelColor(109, int(y)), chartrig::rgb(kRed)));
    }

    void dynamicMinimumMovesOnlyLaterSamples() {
        clk::ManualClock clock(at(20, 0));
        QWidget page;
        Trend t = trend();
        // A range flag of 0x10 with minimumTag set makes hd(40) supply the minimum. It starts at
        // 0, so 50 first lands on 110 - 50 = 60.
        t.range.flags = 0x10;
        t.range.minimumTag = partdev::hd(40);
        auto *chart = chartrig::build<HMI_TrendChart>(page, chartrecords::trendChartRecord(t));
        QVERIFY(chart);
        put(partdev::hd(10), 50);
        step(clock, page, chart, 0);
        QCOMPARE(chart->samplePoint(0, 0).y(), 60.0);
        put(partdev::hd(40), 50); // 50..100: 50 now lands on y 110
        step(clock, page, chart, 1000);
        QCOMPARE(chart->samplePoint(0, 0).y(), 110.0);
        // The older sample keeps its y of 60, so positions are fixed when a sample is stored and
        // are not recomputed when the range later changes.
        QCOMPARE(chart->samplePoint(0, 1).y(), 60.0);
    }

    void countsCutToTheStore() {
        QWidget page;
        Trend t = trend(9);
        t.samples = 60;
        auto *chart = chartrig::build<HMI_TrendChart>(page, chartrecords::trendChartRecord(t));
        QVERIFY(chart);
        // Nine pens are cut to 8, and 60 requested samples are cut to 50 shown.
        QCOMPARE(chart->penCount(), 8);
        QCOMPARE(chart->samplesShown(), 50);
        clk::ManualClock clock(at(20, 0));
        for (int i = 0; i < 60; ++i)
            step(clock, page, chart, 1000);
        // After 60 one-second ticks the store holds 50 samples, which sampleCount reports as 49.
        QCOMPARE(chart->sampleCount(), 49);
        // One sample shown sits at the newest edge.
        QWidget other;
        Trend single = trend();
        single.samples = 1;
        auto *one = chartrig::build<HMI_TrendChart>(other, chartrecords::trendChartRecord(single));
        QVERIFY(one);
        // With a single sample shown, it is placed at the newest edge, x 109.
        QCOMPARE(one->samplePoint(0, 0).x(), 109.0);
    }
};

QTEST_MAIN(TrendChartTest)
#include "test_trendchart.moc"
