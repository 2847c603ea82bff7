// Panel meter: the value's clamping, cut and BCD guard, the dynamic range and crossing bounds,
// colour ranges at their rounded edges and the defaults, repaints only on change, the repaint
// inside pop-up window 2, the security gate; then the drawing: dial presets and value angles,
// label tables and placements, full-dial sectors and labels, an empty span, needles and the
// text boxes.
#include "chartrig.h"
#include "charts/hmi_panelmeter.h"
#include "core/globals.h"
#include "core/projectinfo.h"
#include "core/securitystore.h"
#include "screen/hmi_overlaywindow.h"
#include "screen/screenstate.h"

#include "support/projectwriter.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QtTest>
#include <cmath>

using chartrecords::Meter;
using chartrecords::MeterRange;
using partdev::put;

namespace {

// The needle is drawn in red and the first indicator colour is blue in meter(); green marks the
// lower colour range in the range test.
const uint32_t kRed = colourWord(220, 0, 0), kGreen = colourWord(0, 200, 0), kBlue = colourWord(0, 0, 220);
const QColor kWhite(255, 255, 255);

// Preset 8 on a 201 x 101 dial area at the page origin: centre (100, 100), radius 100.
Meter meter() {
    Meter m;
    // The part is 20 pixels taller than the dial area; the security test expects this 201 x 121
    // size back once the level allows the chart to show.
    m.part = QRect(0, 0, 201, 121);
    m.area = QRect(0, 0, 201, 101);
    m.type = 8;
    m.tag = partdev::hd(10);
    m.range.maximum = 100;
    m.needleColour = kRed;
    m.needleWidth = 3;
    // With the centre at (100, 100), a length of 80 gives a needle pointing right from x 100 to
    // 180, as needleAndEmptySpanPixels checks.
    m.needleLength = 80;
    m.indicator1 = kBlue;
    return m;
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    // Counts every paint event the watched object receives and returns false, so the event still
    // goes on to be painted.
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// List texts: 1 three lines, 2 a text far wider than its box, 3 a short one.
bool writeTexts() {
    // Writes a comment list of three zero-filled 15-byte entries, the three list texts and the
    // project info into the project folder, then loads the info file. Any failing step makes it
    // return false; textBoxes calls it inside the folder that TempCwd sets up.
    ProjectWriter w(projectFolder);
    QList<QByteArray> list;
    for (int i = 1; i <= 3; ++i)
        list << QByteArray(15, '\0');
    return w.writeCommentList(list) &&
           w.writeListTexts({{1, "MMM\nMMM\nMMM"}, {2, "MMMMMMMMMMMMMMMMMMMM"}, {3, "MM"}}) &&
           w.writeProjectInfo() && loadProjectInfo(projectFolder + "di200.ifo") == 1;
}

// Rows of the rectangle that hold a pixel of the colour.
QList<int> inkRows(const QImage &image, const QRect &area, const QColor &colour) {
    QList<int> rows;
    // A row counts when countColour finds at least one matching pixel along it, with 60 passed as
    // its closeness.
    for (int y = area.top(); y <= area.bottom(); ++y)
        if (countColour(image, QRect(area.left(), y, area.width(), 1), colour, 60) > 0) rows << y;
    return rows;
}

QStringList texts(const std::vector<HMI_PanelMeter::Label> &labels) {
    // Keeps the labels in their order, so the comparisons also check which way the labels run.
    QStringList out;
    for (const auto &l : labels)
        out << l.text;
    return out;
}

} // namespace

class PanelMeterTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
    }
    void cleanup() {
        // The repaint test stores a window that lives on its stack in slot 1; clearing the slot
        // here, whatever the test's outcome, keeps that address from reaching later tests.
        popupSlotWindow[1] = nullptr;
        resetCoreGlobals(4242);
    }

    void valueIsClampedCutAndGuarded_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("raw");
        QTest::addColumn<double>("value");
        // Format 0 uses the range 0..100, so 150 and -5 are clamped to its two ends.
        QTest::newRow("above the range") << 0 << false << 150 << 100.0;
        QTest::newRow("below the range") << 0 << false << -5 << 0.0;
        // OR 0x12000 makes 0x12345; a one-word value keeps 0x2345.
        QTest::newRow("16-bit cut") << 1 << true << 0x0345 << 9029.0;
        // 0x1A has a digit above 9, so the BCD value is taken as 0 instead of being decoded.
        QTest::newRow("BCD with a hex digit") << 2 << false << 0x1A << 0.0;
    }
    void valueIsClampedCutAndGuarded() {
        QFETCH(int, format);
        QFETCH(bool, shift);
        QFETCH(int, raw);
        QFETCH(double, value);
        QWidget page;
        Meter m = meter();
        m.tag = partdev::hd(10, format, 2, 1);
        // The other formats get a maximum of 100000, so neither 9029 nor 0 is clamped.
        m.range.maximum = 100000;
        if (format == 0) m.range.maximum = 100;
        if (shift) {
            // The operations block is 316 zero bytes; its first word holds the mode and the second
            // the constant 0x12000 that the data row ORs in.
            QByteArray ops(316, '\0');
            const uint32_t mode = (1u << 27) | 2u, constant = 0x12000;
            std::memcpy(ops.data(), &mode, 4);
            std::memcpy(ops.data() + 4, &constant, 4);
            m.operations = ops;
        }
        auto *chart = chartrig::build<HMI_PanelMeter>(page, chartrecords::panelMeterRecord(m));
        QVERIFY(chart);
        QVERIFY(chart->objectName().isEmpty());
        put(m.tag, raw);
        chartrig::refresh(chart);
        QCOMPARE(chart->value(), value);
    }

    void dynamicRangeMovesTheNeedleAndCrossingKeepsTheSpan() {
        QWidget page;
        Meter m = meter();
        // Flags 0x30 take the minimum from hd(20) and the maximum from hd(21) instead of the fixed
        // range.
        m.range.flags = 0x30;
        m.range.minimumTag = partdev::hd(20);
        m.range.maximumTag = partdev::hd(21);
        auto *chart = chartrig::build<HMI_PanelMeter>(page, chartrecords::panelMeterRecord(m));
        QVERIFY(chart);
        put(partdev::hd(20), 0);
        put(partdev::hd(21), 100);
        put(partdev::hd(10), 50);
        chartrig::refresh(chart);
        // 50 on 0..100 is halfway, 90 degrees on preset 8's half dial that runs from 180 at the
        // minimum to 0 at the maximum.
        QCOMPARE(chart->valueAngle(), 90.0);
        put(partdev::hd(21), 200);
        chartrig::refresh(chart);
        // On 0..200 the same 50 is a quarter of the span: 180 - 45 = 135.
        QCOMPARE(chart->valueAngle(), 135.0);
        put(partdev::hd(20), 50);
        put(partdev::hd(21), 40);
        chartrig::refresh(chart);
        // Crossed bounds (minimum 50 above maximum 40) are reported as read, but the span stays
        // 200 from the previous refresh.
        QCOMPARE(chart->minimum(), 50.0);
        QCOMPARE(chart->maximum(), 40.0);
        QCOMPARE(chart->span(), 200.0);
    }

    void colourRangesAtTheirRoundedEdges_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<uint32_t>("colour");
        // The low range has codes 2 and 1 and an upper limit of 50, and 50 itself falls to the
        // high range 50..100; a value in neither takes indicator1, which this test sets to red.
        QTest::newRow("49.99") << 49.99 << kGreen;
        QTest::newRow("50 takes the second") << 50.0 << kBlue;
        // The float just below 50 (49.9999962) rounds to 50.00000.
        QTest::newRow("just below 50 rounds to 50") << double(std::nextafter(50.0f, 0.0f)) << kBlue;
        QTest::newRow("outside: the default") << 150.0 << kRed;
    }
    void colourRangesAtTheirRoundedEdges() {
        QFETCH(double, value);
        QFETCH(uint32_t, colour);
        QWidget page;
        Meter m = meter();
        // The tag is read as a 32-bit float, so the float's bit pattern is copied into an int
        // before it is written.
        m.tag = partdev::hd(10, 3, 2, 2); // 32-bit float
        // A maximum of 200 keeps 150 inside the value range, so only the colour ranges miss it.
        m.range.maximum = 200;
        m.indicator1 = kRed;
        MeterRange low, high;
        low.limits.lowerCode = 2;
        low.limits.upperCode = 1;
        low.limits.upper = 50;
        low.colour1 = kGreen;
        high.limits.lower = 50;
        high.limits.upper = 100;
        high.colour1 = kBlue;
        m.ranges = {low, high};
        auto *chart = chartrig::build<HMI_PanelMeter>(page, chartrecords::panelMeterRecord(m));
        QVERIFY(chart);
        const float f = float(value);
        int32_t bits;
        std::memcpy(&bits, &f, 4);
        put(m.tag, bits);
        chartrig::refresh(chart);
        QCOMPARE(chart->indicatorColour1(), colour);
    }

    void repaintsOnlyOnChangeInsidePopupTwo() {
        // The overlay is window 2 and sits in popupSlotWindow[1]; the chart is built inside it, so
        // its repaints show up as paint events on this window.
        HMI_OverlayWindow window(2, nullptr);
        window.setObjectName(QStringLiteral("overlay2"));
        window.resize(220, 140);
        popupSlotWindow[1] = &window;
        auto *chart = chartrig::build<HMI_PanelMeter>(window, chartrecords::panelMeterRecord(meter()));
        QVERIFY(chart);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PaintCounter counter;
        window.installEventFilter(&counter);
        // Paints from showing the window are flushed before the count is zeroed, so only paints
        // caused by refresh are counted.
        QCoreApplication::processEvents();
        counter.paints = 0;
        put(partdev::hd(10), 30);
        chartrig::refresh(chart);
        QTRY_VERIFY(counter.paints > 0);
        counter.paints = 0;
        // Refreshing with an unchanged value must not schedule any paint.
        chartrig::refresh(chart);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
    }

    void hiddenBelowItsLevelKeepsRefreshing() {
        QWidget page;
        Meter m = meter();
        // The chart needs level 5 while the current level is 3: it shrinks to 0 x 0 but still
        // reads its tag, as value() 40 shows.
        m.security = 5;
        securityStore.setCurrentLevel(3);
        auto *chart = chartrig::build<HMI_PanelMeter>(page, chartrecords::panelMeterRecord(m));
        QVERIFY(chart);
        chartrig::refresh(chart);
        QCOMPARE(chart->size(), QSize(0, 0));
        put(partdev::hd(10), 40);
        chartrig::refresh(chart);
        QCOMPARE(chart->value(), 40.0);
        securityStore.setCurrentLevel(5);
        chartrig::refresh(chart);
        QCOMPARE(chart->size(), QSize(201, 121));
    }

    // Preset 8 runs clockwise from 180 degrees at the minimum to 0 at the maximum: 25 of 100 is a
    // quarter, 180 - 45 = 135. Counter-clockwise starts at 0, giving 45.
    void valueAngles_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("ccw");
        QTest::addColumn<double>("angle");
        QTest::newRow("0 points left") << 0.0 << false << 180.0;
        QTest::newRow("100 points right") << 100.0 << false << 0.0;
        QTest::newRow("25") << 25.0 << false << 135.0;
        QTest::newRow("25 counter-clockwise") << 25.0 << true << 45.0;
    }
    void valueAngles() {
        QFETCH(double, value);
        QFETCH(bool, ccw);
        QFETCH(double, angle);
        // The 201 x 101 area puts the centre on its bottom row at (100, 100), with radius 100.
        const auto dial = HMI_PanelMeter::dialFor(8, 0, QRect(0, 0, 201, 101));
        QCOMPARE(dial.cx, 100.0);
        QCOMPARE(dial.cy, 100.0);
        QCOMPARE(dial.radius, 100.0);
        QCOMPARE(HMI_PanelMeter::valueAngle(dial, ccw, value, 0, 100, 100), angle);
    }

    void fullDialWithAQuarterTurn() {
        // Preset 13 with the quarter-turn argument 1 starts at -90 and ends a full turn later at
        // 270, and the radius is half the 80-pixel height; preset 14 gives no valid dial.
        const auto dial = HMI_PanelMeter::dialFor(13, 1, QRect(0, 0, 100, 80));
        QCOMPARE(dial.start, -90.0);
        QCOMPARE(dial.end, 270.0);
        QCOMPARE(dial.radius, 40.0);
        QVERIFY(!HMI_PanelMeter::dialFor(14, 0, QRect(0, 0, 100, 80)).valid);
    }

    void labelTables() {
        const auto arc = HMI_PanelMeter::dialFor(8, 0, QRect(0, 0, 201, 101));
        // Four labels split the span into three steps, 20 / 3 = 6.67, printed with one decimal as
        // 3.3; clockwise the first label is the maximum at 0 degrees, counter-clockwise it is the
        // minimum.
        QCOMPARE(texts(HMI_PanelMeter::arcLabels(arc, false, 4, -10, 10)),
                 (QStringList{"10", "3.3", "-3.3", "-10"}));
        QCOMPARE(texts(HMI_PanelMeter::arcLabels(arc, true, 4, -10, 10)),
                 (QStringList{"-10", "-3.3", "3.3", "10"}));
        QCOMPARE(texts(HMI_PanelMeter::arcLabels(arc, false, 4, -100, 0)),
                 (QStringList{"0", "-33.3", "-66.7", "-100"}));
        QCOMPARE(texts(HMI_PanelMeter::arcLabels(arc, false, 4, 0, 100)),
                 (QStringList{"100", "66.7", "33.3", "0"}));
        // One label shows only the maximum, and a count of zero gives an empty list.
        QCOMPARE(texts(HMI_PanelMeter::arcLabels(arc, false, 1, 0, 100)), QStringList{"100"});
        QVERIFY(HMI_PanelMeter::arcLabels(arc, false, 0, 0, 100).empty());
        const auto three = HMI_PanelMeter::arcLabels(arc, false, 3, 0, 100);
        QCOMPARE(three[0].angle, 0.0);
        QCOMPARE(three[1].angle, 90.0);
        QCOMPARE(three[2].angle, 180.0);
        const auto full = HMI_PanelMeter::dialFor(13, 0, QRect(0, 0, 100, 100));
        // On a full dial the span is divided by the count instead of count - 1, 100 / 4 = 25, so
        // 100 gets no label of its own: on a full turn it would share the angle of 0.
        QCOMPARE(texts(HMI_PanelMeter::fullLabels(full, false, 4, 0, 100)),
                 (QStringList{"0", "25", "50", "75"}));
        // Clockwise from 3 o'clock, brought within one turn: 0, 270, 180, 90.
        const auto around = HMI_PanelMeter::fullLabels(full, false, 4, 0, 100);
        QCOMPARE(around[1].angle, 270.0);
        QCOMPARE(around[3].angle, 90.0);
        // Any start, also beyond two turns back.
        const auto far = HMI_PanelMeter::fullLabels(HMI_PanelMeter::dialFor(13, 15, QRect(0, 0, 100, 100)),
                                                    true, 2, 0, 100);
        QCOMPARE(far[0].angle, 90.0); // -1350 within one turn
    }

    void labelPlacements() {
        // Preset 8, three labels: 100 at 0 degrees right of its anchor, 50 at 90 centred above,
        // 0 at 180 ending at its anchor.
        QCOMPARE(HMI_PanelMeter::placeLabel(QPointF(204, 100), 0, 20, 12), QPoint(208, 106));
        QCOMPARE(HMI_PanelMeter::placeLabel(QPointF(100, -4), 90, 14, 12), QPoint(93, -8));
        QCOMPARE(HMI_PanelMeter::placeLabel(QPointF(-4, 100), 180, 8, 12), QPoint(-12, 106));
        QCOMPARE(HMI_PanelMeter::placeLabel(QPointF(100, 204), 270, 14, 12), QPoint(93, 216));
    }

    void needleShapes() {
        // Shape 1, width 1, length 50 pointing right: a line of 48.6 and the head's corners one
        // pixel off the axis at 48.6.
        const auto arrow = HMI_PanelMeter::needle(1, 100, 100, 0, 1, 50);
        QVERIFY(arrow.hasLine);
        QCOMPARE(arrow.line.p2(), QPointF(149, 100)); // trunc(100 + 48.6 + 0.5)
        QCOMPARE(arrow.head.size(), 4);
        QCOMPARE(arrow.head[0], QPointF(150.5, 100.5));
        QVERIFY(qAbs(arrow.head[1].x() - 148.6) < 1e-9 && qAbs(arrow.head[1].y() - 99) < 1e-9);
        QVERIFY(qAbs(arrow.head[2].x() - 148.6) < 1e-9 && qAbs(arrow.head[2].y() - 101) < 1e-9);
        const auto wide = HMI_PanelMeter::needle(1, 100, 100, 90, 4, 50);
        // Width 4 draws a five-point shaft polygon instead of a line.
        QVERIFY(!wide.hasLine);
        QCOMPARE(wide.shaft.size(), 5);
        const auto line = HMI_PanelMeter::needle(0, 100.5, 100, 180, 3, 80);
        // Shape 0 is a plain line; from centre x 100.5 with length 80 its ends come out on the
        // whole pixels 100 and 21.
        QCOMPARE(line.line, QLineF(100, 100, 21, 100));
        const auto star = HMI_PanelMeter::needle(3, 100, 100, 0, 2, 50);
        QCOMPARE(star.star.size(), 6);
        // Shape 3 gives a closed star of six points, the first repeated at the end.
        QCOMPARE(star.star.first(), star.star.last());
    }

    void needleAndEmptySpanPixels() {
        QWidget page;
        makeWhitePage(page, 220, 140);
        Meter m = meter();
        m.styleFlags = 0x4 | 0x10; // face outline and hub
        m.hubRadius = 6;
        m.type = 8 | 0x200;
        m.ticks = 3;
        auto *chart = chartrig::build<HMI_PanelMeter>(page, chartrecords::panelMeterRecord(m));
        QVERIFY(chart);
        put(partdev::hd(10), 100); // needle to the right: y 100, x 100..180
        chartrig::refresh(chart);
        QImage image = pageImage(page);
        QVERIFY(near(image.pixelColor(150, 100), chartrig::rgb(kRed)));
        // Columns 100..103, rows 20..79 hold no red, so the needle is not drawn upward.
        QCOMPARE(countColour(image, QRect(100, 20, 4, 60), chartrig::rgb(kRed)), 0);
        // The face's arc reaches y 0, which is centre 100 minus radius 100; the hub's arc reaches
        // 100 - 6 = 94.
        QVERIFY(near(image.pixelColor(100, 0), QColor(0, 0, 0), 80));  // the face's arc at the top
        QVERIFY(near(image.pixelColor(100, 94), QColor(0, 0, 0), 80)); // the hub's arc

        Meter empty = meter();
        // A maximum of 0 gives an empty span: no needle is drawn, but the face outline still is.
        empty.range.maximum = 0;
        empty.styleFlags = 0x4;
        QWidget other;
        makeWhitePage(other, 220, 140);
        auto *still = chartrig::build<HMI_PanelMeter>(other, chartrecords::panelMeterRecord(empty));
        QVERIFY(still);
        chartrig::refresh(still);
        image = pageImage(other);
        QCOMPARE(countColour(image, image.rect(), chartrig::rgb(kRed)), 0);
        QVERIFY(near(image.pixelColor(100, 0), QColor(0, 0, 0), 80));
    }

    void sectorsByStyleAndPattern() {
        QWidget page;
        makeWhitePage(page, 220, 140);
        Meter m = meter();
        m.styleFlags = 1; // sector only
        // Pattern 1 fills the sector in indicator1 (blue); the copy below with pattern 0 leaves it
        // empty.
        m.indicatorPattern = 1;
        m.range.maximum = 100;
        auto *chart = chartrig::build<HMI_PanelMeter>(page, chartrecords::panelMeterRecord(m));
        QVERIFY(chart);
        put(partdev::hd(10), 50); // clockwise: the sector from 90 to 180, the upper left quarter
        chartrig::refresh(chart);
        QImage image = pageImage(page);
        QVERIFY(near(image.pixelColor(60, 60), chartrig::rgb(kBlue)));
        QVERIFY(near(image.pixelColor(140, 60), kWhite));
        QCOMPARE(countColour(image, image.rect(), chartrig::rgb(kRed)), 0); // no needle

        Meter none = m;
        none.indicatorPattern = 0;
        QWidget other;
        makeWhitePage(other, 220, 140);
        auto *blank = chartrig::build<HMI_PanelMeter>(other, chartrecords::panelMeterRecord(none));
        QVERIFY(blank);
        chartrig::refresh(blank);
        image = pageImage(other);
        QCOMPARE(countColour(image, image.rect(), chartrig::rgb(kBlue)), 0);
    }

    void fullDialSectors_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QList<QPoint>>("filled");
        QTest::addColumn<QList<QPoint>>("empty");
        // Preset 13 round (50, 50), radius 40, counter-clockwise from 3 o'clock.
        QTest::newRow("0") << 0 << QList<QPoint>{} << QList<QPoint>{{70, 30}, {30, 30}, {30, 70}, {70, 70}};
        QTest::newRow("25") << 25 << QList<QPoint>{{70, 30}} << QList<QPoint>{{30, 30}, {30, 70}, {70, 70}};
        QTest::newRow("50") << 50 << QList<QPoint>{{70, 30}, {30, 30}} << QList<QPoint>{{30, 70}, {70, 70}};
        QTest::newRow("75") << 75 << QList<QPoint>{{70, 30}, {30, 30}, {30, 70}} << QList<QPoint>{{70, 70}};
        QTest::newRow("the maximum: the whole disc")
            << 100 << QList<QPoint>{{70, 30}, {30, 30}, {30, 70}, {70, 70}} << QList<QPoint>{};
    }
    void fullDialSectors() {
        QFETCH(int, value);
        QFETCH(QList<QPoint>, filled);
        QFETCH(QList<QPoint>, empty);
        QWidget page;
        makeWhitePage(page, 120, 120);
        Meter m = meter();
        m.part = QRect(0, 0, 100, 100);
        // The 80 x 80 area at (10, 10) gives the centre (50, 50) and radius 40 used by the probes.
        m.area = QRect(10, 10, 80, 80);
        m.type = 13 | 0x100;
        m.styleFlags = 1;
        auto *chart = chartrig::build<HMI_PanelMeter>(page, chartrecords::panelMeterRecord(m));
        QVERIFY(chart);
        put(partdev::hd(10), value);
        chartrig::refresh(chart);
        const QImage image = pageImage(page);
        for (const QPoint &p : filled)
            QVERIFY2(near(image.pixelColor(p), chartrig::rgb(kBlue)),
                     qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
        for (const QPoint &p : empty)
            QVERIFY2(near(image.pixelColor(p), kWhite), qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
    }

    void textBoxes() {
        // TempCwd gives the test its own working folder for the project files that writeTexts
        // creates.
        TempCwd cwd;
        QVERIFY(writeTexts());
        QWidget page;
        makeWhitePage(page, 220, 140);
        Meter m = meter();
        m.type = 15; // no dial: the text boxes alone
        m.textSize = 12;
        m.textColour = kRed;
        m.boxBackground = 0x00E6E6; // yellow (red and green)
        m.boxFilled = true;
        // The boxes point to list texts 1, 2 and 3 in their last field; the fourth box has 0 in
        // its second field, the source that the last checks call 0.
        chartrecords::TextBox three{QRect(10, 10, 100, 60), 1, 1, 40, 2, 0, 1};
        chartrecords::TextBox wide{QRect(10, 80, 60, 20), 1, 2, 40, 1, 0, 2};
        chartrecords::TextBox right{QRect(120, 80, 80, 20), 1, 2, 40, 1, 0, 3};
        chartrecords::TextBox none{QRect(120, 10, 80, 60), 0, 1, 40, 2, 0, 3};
        m.boxes = {three, wide, right, none};
        auto *chart = chartrig::build<HMI_PanelMeter>(page, chartrecords::panelMeterRecord(m));
        QVERIFY(chart);
        chartrig::refresh(chart);
        const QImage image = pageImage(page);
        const QColor yellow(230, 230, 0), red = chartrig::rgb(kRed);
        QVERIFY(near(image.pixelColor(11, 11), yellow));
        // Two of the three lines, as a block centred in the box.
        QFont font(QStringLiteral("AR HeiU20 Medium"));
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        font.setPixelSize(12);
        const int lineHeight = QFontMetrics(font).height();
        // The box's middle row is 10 + 30 = 40, so two lines centred there start one line height
        // above it.
        const int top = 10 + 30 - lineHeight;
        const QList<int> rows = inkRows(image, QRect(10, 10, 100, 60), red);
        QVERIFY(!rows.isEmpty());
        QVERIFY(rows.first() >= top);
        QVERIFY(rows.last() < top + 2 * lineHeight);
        // Ink in the second line's band shows that both lines were drawn, and nothing reaches a
        // third line height.
        QVERIFY(rows.last() >= top + lineHeight); // the second line is there
        // A text wider than its box starts at the box's left edge whatever its alignment.
        QVERIFY(countColour(image, QRect(10, 80, 6, 20), red, 60) > 0);
        // A short right-aligned text keeps to the right.
        QVERIFY(countColour(image, QRect(185, 80, 15, 20), red, 60) > 0);
        // The left 40 pixels of that box stay free of red.
        QCOMPARE(countColour(image, QRect(120, 80, 40, 20), red, 60), 0);
        // Source 0: neither background nor text.
        QVERIFY(near(image.pixelColor(160, 40), kWhite));
        QVERIFY(near(image.pixelColor(121, 11), kWhite));
    }

    void presetsFourteenAndFifteenDrawFrameOnly() {
        QWidget page;
        makeWhitePage(page, 220, 140);
        Meter m = meter();
        m.type = 14 | 0x1000 | 0x200;
        m.ticks = 5;
        m.styleFlags = 0x4;
        auto *chart = chartrig::build<HMI_PanelMeter>(page, chartrecords::panelMeterRecord(m));
        QVERIFY(chart);
        put(partdev::hd(10), 50);
        chartrig::refresh(chart);
        const QImage image = pageImage(page);
        // The frame's left edge is black at x 0, while nothing black lies inside it from 2 to 197
        // across and 2 to 97 down, and no red needle appears although the value is 50.
        QVERIFY(near(image.pixelColor(0, 50), QColor(0, 0, 0), 80)); // the frame
        QCOMPARE(countColour(image, QRect(2, 2, 196, 96), QColor(0, 0, 0), 80), 0);
        QCOMPARE(countColour(image, image.rect(), chartrig::rgb(kRed)), 0);
    }
};

// QTEST_MAIN supplies main() for these slots; the moc include builds the meta-object for the
// Q_OBJECT class defined in this file.
QTEST_MAIN(PanelMeterTest)
#include "test_panelmeter.moc"
