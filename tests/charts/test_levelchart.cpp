// Level chart: the bar from each edge by the value's place in the range, clamping, the
// interlock that keeps the last bar unread, colour ranges switching bar and background with the
// defaults outside them, the picture behind the bar and the repaint inside pop-up window 1.
#include "chartrig.h"
#include "charts/hmi_levelchart.h"
#include "screen/hmi_overlaywindow.h"
#include "screen/screenstate.h"

#include <QBuffer>
#include <QPaintEvent>
#include <QtTest>

using chartrecords::Level;
using chartrecords::LevelRange;
using partdev::put;

namespace {

const uint32_t kRed = colourWord(220, 0, 0), kGreen = colourWord(0, 200, 0), kBlue = colourWord(0, 0, 220);
const uint32_t kYellow = colourWord(230, 230, 0), kWhiteWord = colourWord(255, 255, 255);
const QColor kWhite(255, 255, 255);

// Builds a part of width by height at the origin, with the direction in options, a red bar on
// white, and the value read from HD10. Every test changes only what it checks.
Level level(int width = 60, int height = 200, uint8_t direction = 0) {
    Level l;
    l.part = QRect(0, 0, width, height);
    l.options = direction;
    l.bar1 = kRed;
    l.background1 = kWhiteWord;
    l.tag = partdev::hd(10);
    return l;
}

// Counts paint events reaching the watched object. Returning false lets each event still reach its
// target.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Produces a small solid green picture as PNG bytes. The picture test checks only pixels in the
// part above the bar.
QByteArray greenPng() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(0, 200, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class LevelChartTest : public QObject {
    Q_OBJECT
private slots:
    // Each test starts from freshly reset globals and shared segments, so tag values written by
    // put do not leak between tests. cleanup resets them again.
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
    }
    void cleanup() { resetCoreGlobals(4242); }

    void barFromEachEdge_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("value");
        QTest::addColumn<QRect>("bar");
        // The part is 200 high and the range is 0 to 100. Value 25 gives a 50-pixel bar rising
        // from the bottom edge, starting at y 150.
        QTest::newRow("up, 25") << 60 << 0 << 25 << QRect(0, 150, 60, 50);
        QTest::newRow("up, 130 fills the part") << 60 << 0 << 130 << QRect(0, 0, 60, 200);
        QTest::newRow("down, 25") << 60 << 1 << 25 << QRect(0, 0, 60, 50);
        // Direction 2 grows from the right edge of the 80-wide part: half the range gives 40
        // pixels starting at x 40. Direction 3 grows from the left edge.
        QTest::newRow("left, half") << 80 << 2 << 50 << QRect(40, 0, 40, 200);
        QTest::newRow("right, half") << 80 << 3 << 50 << QRect(0, 0, 40, 200);
        // -5 is clamped to the minimum, giving a rectangle of zero height that sits on the bottom
        // edge at y 200.
        QTest::newRow("below the minimum") << 60 << 0 << -5 << QRect(0, 200, 60, 0);
    }
    void barFromEachEdge() {
        QFETCH(int, width);
        QFETCH(int, direction);
        QFETCH(int, value);
        QFETCH(QRect, bar);
        QWidget page;
        makeWhitePage(page, 100, 220);
        auto *chart = chartrig::build<HMI_LevelChart>(
            page, chartrecords::levelChartRecord(level(width, 200, uint8_t(direction))));
        QVERIFY(chart);
        put(partdev::hd(10), value);
        chartrig::refresh(chart);
        QCOMPARE(chart->barRect(), bar);
        const QImage image = pageImage(page);
        // An empty bar must leave no red anywhere in the part, and there is no bar area left to
        // check.
        if (bar.isEmpty()) {
            QCOMPARE(countColour(image, QRect(0, 0, width, 200), chartrig::rgb(kRed)), 0);
            return;
        }
        QCOMPARE(countColour(image, bar, chartrig::rgb(kRed)), bar.width() * bar.height());
        // The red count over the whole part equals the bar's area, so nothing red appears outside
        // the bar.
        QCOMPARE(countColour(image, QRect(0, 0, width, 200), chartrig::rgb(kRed)),
                 bar.width() * bar.height());
    }

    void interlockKeepsTheLastBar() {
        QWidget page;
        makeWhitePage(page, 100, 220);
        Level l = level();
        l.interlock.mode = 1; // blocked while HM70 is OFF
        l.interlock.limit.tag = partdev::hm(70);
        auto *chart = chartrig::build<HMI_LevelChart>(page, chartrecords::levelChartRecord(l));
        QVERIFY(chart);
        // HM70 is bit 70 & 7 = 6 of its byte, so writing 64 switches it ON and lets the value be
        // read.
        put(partdev::hm(70), 1 << (70 & 7));
        put(partdev::hd(10), 25);
        chartrig::refresh(chart);
        // Clearing HM70 blocks reading, so the later 75 is ignored. The value stays 25 and the bar
        // stays 50 high.
        put(partdev::hm(70), 0);
        put(partdev::hd(10), 75);
        chartrig::refresh(chart);
        QCOMPARE(chart->value(), 25.0);
        QCOMPARE(chart->barRect(), QRect(0, 150, 60, 50));
    }

    void colourRangesSwitchBarAndBackground() {
        QWidget page;
        page.resize(100, 220);
        Level l = level();
        LevelRange low, high;
        low.limits.lowerCode = 2;
        low.limits.upperCode = 1;
        low.limits.upper = 30;
        low.bar1 = kGreen;
        low.background1 = kYellow;
        high.limits.lower = 30;
        high.limits.upper = 100;
        high.bar1 = kBlue;
        high.background1 = kGreen;
        l.range.maximum = 100;
        low.limits.lower = 0;
        l.ranges = {low, high};
        auto *chart = chartrig::build<HMI_LevelChart>(page, chartrecords::levelChartRecord(l));
        QVERIFY(chart);
        page.show();
        // Paint events arrive only once the page is exposed, so the counter would see nothing
        // before this wait.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        PaintCounter counter;
        chart->installEventFilter(&counter);
        put(partdev::hd(10), 20);
        chartrig::refresh(chart);
        // Value 20 falls in the low range, giving a green bar on a yellow background. (30, 190) is
        // inside the bar, which starts at y 160; (30, 100) is background.
        QCOMPARE(chart->look().bar1, kGreen);
        QCOMPARE(chart->look().background1, kYellow);
        QTRY_VERIFY(counter.paints > 0);
        QImage image = pageImage(page);
        QVERIFY(near(image.pixelColor(30, 190), chartrig::rgb(kGreen)));
        QVERIFY(near(image.pixelColor(30, 100), chartrig::rgb(kYellow)));

        counter.paints = 0;
        put(partdev::hd(10), 40);
        chartrig::refresh(chart);
        // Value 40 falls in the high range. Its bar starts at y 120, so (30, 150) is blue and (30,
        // 100) shows the green background.
        QCOMPARE(chart->look().bar1, kBlue);
        QTRY_VERIFY(counter.paints > 0);
        image = pageImage(page);
        QVERIFY(near(image.pixelColor(30, 150), chartrig::rgb(kBlue)));
        QVERIFY(near(image.pixelColor(30, 100), chartrig::rgb(kGreen)));

        put(partdev::hd(10), 120); // clamped to 100: still the second range
        chartrig::refresh(chart);
        QCOMPARE(chart->look().bar1, kBlue);
        QCOMPARE(chart->barRect(), QRect(0, 0, 60, 200));

        // Nothing changed: no repaint.
        QCoreApplication::processEvents();
        counter.paints = 0;
        chartrig::refresh(chart);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
    }

    void defaultsOutsideEveryRange() {
        QWidget page;
        makeWhitePage(page, 100, 220);
        Level l = level();
        LevelRange low;
        low.limits.upper = 30;
        low.bar1 = kGreen;
        // The only range runs up to 30 and sets just a bar colour, so any value above it falls
        // back to the record's red bar and white background.
        l.ranges = {low};
        auto *chart = chartrig::build<HMI_LevelChart>(page, chartrecords::levelChartRecord(l));
        QVERIFY(chart);
        put(partdev::hd(10), 20);
        chartrig::refresh(chart);
        QCOMPARE(chart->look().bar1, kGreen);
        put(partdev::hd(10), 60);
        chartrig::refresh(chart);
        QCOMPARE(chart->look().bar1, kRed);
        const QImage image = pageImage(page);
        QVERIFY(near(image.pixelColor(30, 190), chartrig::rgb(kRed)));
        // Value 60 gives a bar starting at y 80, so (30, 20) is still background and must be the
        // default white.
        QVERIFY(near(image.pixelColor(30, 20), kWhite));
    }

    void pictureShowsBehindTheBar() {
        QWidget page;
        makeWhitePage(page, 100, 220);
        Level l = level();
        l.options = 0x4;
        l.backgroundPattern = 0;
        l.picture = greenPng();
        auto *chart = chartrig::build<HMI_LevelChart>(page, chartrecords::levelChartRecord(l));
        QVERIFY(chart);
        put(partdev::hd(10), 25);
        chartrig::refresh(chart);
        const QImage image = pageImage(page);
        // The picture's green shows at (30, 50), above the 50-pixel bar, while the bar itself
        // stays red below it.
        QVERIFY(near(image.pixelColor(30, 50), QColor(0, 200, 0)));
        QVERIFY(near(image.pixelColor(30, 190), chartrig::rgb(kRed)));
    }

    void emptySpanDrawsNoBar() {
        QWidget page;
        makeWhitePage(page, 100, 220);
        Level l = level();
        // Minimum and maximum are equal, so the range has no span and no bar may be drawn, even
        // for a value equal to both.
        l.range.minimum = 100;
        l.range.maximum = 100;
        auto *chart = chartrig::build<HMI_LevelChart>(page, chartrecords::levelChartRecord(l));
        QVERIFY(chart);
        put(partdev::hd(10), 100);
        chartrig::refresh(chart);
        QVERIFY(chart->barRect().isEmpty());
        const QImage image = pageImage(page);
        QCOMPARE(countColour(image, image.rect(), chartrig::rgb(kRed)), 0);
    }

    void popupOneRepaintsItsWindow() {
        HMI_OverlayWindow window(1, nullptr);
        window.setObjectName(QStringLiteral("overlay1"));
        window.resize(100, 220);
        // Window 1 is held in slot 0 of popupSlotWindow. The paint counter watches the window
        // itself, so a refresh must repaint the overlay.
        popupSlotWindow[0] = &window;
        auto *chart = chartrig::build<HMI_LevelChart>(window, chartrecords::levelChartRecord(level()));
        QVERIFY(chart);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PaintCounter counter;
        window.installEventFilter(&counter);
        QCoreApplication::processEvents();
        counter.paints = 0;
        put(partdev::hd(10), 50);
        chartrig::refresh(chart);
        QTRY_VERIFY(counter.paints > 0);
        // The slot is cleared before the local window is destroyed, so no later code finds a
        // pointer to it.
        popupSlotWindow[0] = nullptr;
    }
};

QTEST_MAIN(LevelChartTest)
#include "test_levelchart.moc"
