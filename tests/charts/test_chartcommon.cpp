// What every chart shares: the security gate that keeps refreshing, the value read's BCD guard
// and 16-bit cut, label texts and single ticks, and the repaint request inside a pop-up window.
#include "chartrig.h"
#include "charts/hmi_barchart.h"
#include "charts/hmi_trendchart.h"
#include "core/clock.h"
#include "core/securitystore.h"
#include "screen/hmi_overlaywindow.h"
#include "screen/screenstate.h"

#include <QPaintEvent>
#include <QtTest>
#include <cstdio>

using partdev::put;

namespace {

// Collects the rectangles of the paint events a widget receives.
class PaintSpy : public QObject {
public:
    // Paint rectangles in arrival order; the tests clear this after the show has settled, so only
    // paints caused by the refresh remain.
    QList<QRect> rects;
    // Returning false lets the widget still receive and handle every event, so the spy only
    // observes.
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) rects.append(static_cast<QPaintEvent *>(e)->rect());
        return false;
    }
};

// A trend with one red pen read from HD10 and a maximum of 100; the plot lies 5 pixels inside the
// part on every side (60x40 part, 50x30 plot).
chartrecords::Trend smallTrend() {
    chartrecords::Trend t;
    t.part = QRect(10, 10, 60, 40);
    t.plot = QRect(15, 15, 50, 30);
    t.range.maximum = 100;
    t.pens.append({colourWord(255, 0, 0), 0, 1, partdev::hd(10)});
    return t;
}

} // namespace

// Each test starts from reset core globals for project 4242 and freshly created shared segments,
// so device values and the security level never carry over.
class ChartCommonTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
    }
    void cleanup() {
        // The window this slot points to is a local of popupOneRepaintsItsWindow; clearing the
        // slot keeps a dangling pointer out of the next test.
        popupSlotWindow[0] = nullptr;
        resetCoreGlobals(4242);
    }

    // Security 3 is above the current level: the chart collapses to 0x0 on its first refresh,
    // still reads its base device while collapsed, and returns to full size once the level reaches
    // 3.
    void gateShrinksButKeepsRefreshing() {
        QWidget page;
        chartrecords::Bar b;
        b.security = 3;
        b.options = 0x1100; // vertical, base value from HD30
        b.baseTag = partdev::hd(30);
        auto *chart = chartrig::build<HMI_BarChart>(page, chartrecords::barChartRecord(b));
        QVERIFY(chart);
        // No refresh has run yet, so the gate has not been applied and the part keeps the size its
        // record gives.
        QCOMPARE(chart->size(), QSize(200, 150));
        chartrig::refresh(chart);
        QCOMPARE(chart->size(), QSize(0, 0));
        put(partdev::hd(30), 40);
        chartrig::refresh(chart);
        QCOMPARE(chart->size(), QSize(0, 0));
        QCOMPARE(chart->baseValue(), 40.0); // read while shrunk
        // Raising the current level alone changes nothing; the next refresh is what restores the
        // size.
        securityStore.setCurrentLevel(3);
        chartrig::refresh(chart);
        QCOMPARE(chart->size(), QSize(200, 150));
    }

    // Format 2 returns 0 for a word holding a digit above 9 (0x12AB), but a valid BCD word comes
    // back as its raw bits (0x1299, not 1299); format 0 passes the word through unchanged.
    void valueReadGuardsAndCut() {
        ValueOperationBlock none{};
        DeviceTag tag = partdev::tag(partdev::hd(10));
        put(partdev::hd(10), 0x12AB);
        QCOMPARE(charts::readChartValue(tag, none, 2), 0u);
        put(partdev::hd(10), 0x1299);
        QCOMPARE(charts::readChartValue(tag, none, 2), 0x1299u);
        QCOMPARE(charts::readChartValue(tag, none, 0), 0x1299u);
        // value x 1000 as a 32-bit unsigned formula: 100000 keeps 34464 in 16 bits.
        ValueOperationBlock times{};
        times.modeWord = 1u << 20 | 1u << 24 | 1u << 26;
        times.operators[0] = 2;
        times.operands[0].kind = 1;
        times.operands[1].value = 1000;
        put(partdev::hd(10), 100);
        const uint32_t raw = charts::readChartValue(tag, times, 1);
        QCOMPARE(raw, 100000u);
        QCOMPARE(charts::cutToSize(raw, 0), 34464u);
        // Size 1 keeps all 32 bits, so 100000 survives; only size 0 drops the bits above 16.
        QCOMPARE(charts::cutToSize(raw, 1), 100000u);
    }

    void labelsAndSingleTicks() {
        QCOMPARE(charts::labelText(50), QStringLiteral("50"));
        QCOMPARE(charts::labelText(12.5), QStringLiteral("12.5"));
        QCOMPARE(charts::labelText(-3), QStringLiteral("-3"));
        // 1e300 printed with one decimal is 301 digits plus ".0", which fits in 400 chars;
        // matching snprintf shows labelText never switches to exponent form.
        char huge[400];
        std::snprintf(huge, sizeof huge, "%0.1f", 1e300);
        QCOMPARE(charts::labelText(1e300), QString::fromLatin1(huge));
        // One decimal as C's printf gives it: a tie goes to the even digit.
        QCOMPARE(charts::labelText(0.25), QStringLiteral("0.2"));
        QCOMPARE(charts::labelText(-0.75), QStringLiteral("-0.8"));
        // A count of 1 sits at the start; positions spread evenly otherwise.
        QCOMPARE(charts::scalePosition(10, 100, 1, 0), 10);
        QCOMPARE(charts::scaleLabelValue(0, 100, 1, 0), 0.0);
        // Three ticks split the length into two intervals: 10 + 100 * 1 / 2 = 60.
        QCOMPARE(charts::scalePosition(10, 100, 3, 1), 60);
        // From 100 down to 0 in four steps of 25, index 1 gives 75.
        QCOMPARE(charts::scaleLabelValue(100, 0, 5, 1), 75.0);
    }

    // With one tick, the blue mark sits at the plot top (y 10, just left of the plot at x 17), and
    // the band below y 12 holds no blue, so no second tick is drawn at the bottom.
    void scaleWithOneTickDrawsItAtTheTop() {
        QWidget page;
        makeWhitePage(page, 220, 160);
        chartrecords::Bar b;
        b.plot = QRect(20, 10, 160, 100);
        b.options = 0x110; // vertical, scale
        b.ticks = 1;
        b.scaleColour = colourWord(0, 0, 255);
        auto *chart = chartrig::build<HMI_BarChart>(page, chartrecords::barChartRecord(b));
        QVERIFY(chart);
        const QImage image = pageImage(page);
        QVERIFY(near(image.pixelColor(17, 10), QColor(0, 0, 255)));
        QCOMPARE(countColour(image, QRect(15, 12, 5, 100), QColor(0, 0, 255)), 0);
    }

    // The chart lives in overlay 1, registered in pop-up slot 0; a refresh must repaint the whole
    // window rectangle, not only the chart's area. The manual clock fixes the time the trend
    // samples at.
    void popupOneRepaintsItsWindow() {
        clk::ManualClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 30, 0)));
        HMI_OverlayWindow window(1, nullptr);
        window.setObjectName(QStringLiteral("overlay1"));
        window.resize(300, 200);
        popupSlotWindow[0] = &window;
        auto *chart = chartrig::build<HMI_TrendChart>(window, chartrecords::trendChartRecord(smallTrend()));
        QVERIFY(chart);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PaintSpy spy;
        window.installEventFilter(&spy);
        // Let the paints from showing run first, then clear them, so the spy counts only paints
        // that the refresh causes.
        QCoreApplication::processEvents();
        spy.rects.clear();
        chartrig::refresh(chart); // the first refresh is a sample tick
        // QTRY_VERIFY keeps the event loop running until the queued repaint arrives or the timeout
        // passes.
        QTRY_VERIFY(!spy.rects.isEmpty());
        QVERIFY(spy.rects.contains(window.rect()));
    }

    // On an ordinary page the chart gets its own paint, and the page receives no paint covering
    // its whole rectangle.
    void chartOnAPageRepaintsItself() {
        clk::ManualClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 30, 0)));
        QWidget page;
        page.setObjectName(QStringLiteral("userpage"));
        page.resize(300, 200);
        auto *chart = chartrig::build<HMI_TrendChart>(page, chartrecords::trendChartRecord(smallTrend()));
        QVERIFY(chart);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        PaintSpy pageSpy, chartSpy;
        page.installEventFilter(&pageSpy);
        chart->installEventFilter(&chartSpy);
        QCoreApplication::processEvents();
        pageSpy.rects.clear();
        chartSpy.rects.clear();
        chartrig::refresh(chart);
        QTRY_VERIFY(!chartSpy.rects.isEmpty());
        // Only a whole-page paint is ruled out; a partial paint of the chart's region on the page
        // is still allowed.
        QVERIFY(!pageSpy.rects.contains(page.rect()));
    }
};

QTEST_MAIN(ChartCommonTest)
#include "test_chartcommon.moc"
