// Statistics bar chart: segments by absolute share in channel and sorted order, the separators,
// totals below one, unfilled segments, the percentage labels, the four directions and the
// repaint of a change hidden by the 16-bit cut.
#include "chartrig.h"
#include "charts/hmi_statisticsbarchart.h"
#include "charts/statisticscommon.h"

#include <QPaintEvent>
#include <QtTest>

using chartrecords::Channel;
using chartrecords::StatisticsBar;
using partdev::put;

namespace {

const uint32_t kRed = colourWord(220, 0, 0), kGreen = colourWord(0, 200, 0), kBlue = colourWord(0, 0, 220);
const uint32_t kMagenta = colourWord(200, 0, 200);
const QColor kWhite(255, 255, 255), kBlack(0, 0, 0);

// Plot x 40..139, y 10..109 at the page origin.
StatisticsBar barChart(int channels, uint16_t options = 0) {
    StatisticsBar b;
    b.options = options;
    const uint32_t colours[] = {kRed, kGreen, kBlue};
    for (int i = 0; i < channels; ++i)
        b.channels.append(Channel{1, colours[i % 3], 0, kMagenta, partdev::hd(10 + 2 * i, 0, 2, 2)});
    return b;
}

struct Probe {
    int x, y;
    uint32_t colour;
};

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

} // namespace

// Declared before the first table that holds probes: a later declaration does not compile
// once QList<Probe> has been instantiated.
Q_DECLARE_METATYPE(Probe)

class StatisticsBarChartTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
    }
    void cleanup() { resetCoreGlobals(4242); }

    void segmentsByShare_data() {
        QTest::addColumn<uint16_t>("options");
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QList<int>>("separators"); // y, or x for directions 2 and 3
        QTest::addColumn<QList<Probe>>("probes");
        // Direction 0 unsorted: the last channel at the top, the first ends at the bottom.
        QTest::newRow("30 10 60") << uint16_t(0) << QList<int>{30, 10, 60} << QList<int>{10, 70, 80}
                                  << QList<Probe>{{90, 40, kBlue}, {90, 75, kGreen}, {90, 95, kRed}};
        // Sorted, order 0: largest first from the top.
        QTest::newRow("sorted 60 30 10")
            << uint16_t(0x20) << QList<int>{30, 10, 60} << QList<int>{10, 70, 100}
            << QList<Probe>{{90, 40, kBlue}, {90, 85, kRed}, {90, 105, kGreen}};
        // Sorted, order 1 in direction 1: the sort table (smallest first) from its last entry.
        QTest::newRow("sorted smallest first, direction 1")
            << uint16_t(0x20 | 0x40 | 0x100) << QList<int>{30, 10, 60} << QList<int>{70, 100, 110}
            << QList<Probe>{{90, 40, kBlue}, {90, 85, kRed}, {90, 105, kGreen}};
        // Negative values count by their absolute value.
        QTest::newRow("-20 and 20") << uint16_t(0) << QList<int>{-20, 20} << QList<int>{10, 60}
                                    << QList<Probe>{{90, 30, kGreen}, {90, 90, kRed}};
        // Direction 2: the first channel ends at the right; separators on each segment's left edge.
        QTest::newRow("direction 2") << uint16_t(0x200) << QList<int>{25, 75} << QList<int>{40, 115}
                                     << QList<Probe>{{80, 60, kGreen}, {125, 60, kRed}};
        // Direction 3: the first channel at the left; separators on the right edges.
        QTest::newRow("direction 3") << uint16_t(0x300) << QList<int>{25, 75} << QList<int>{65, 140}
                                     << QList<Probe>{{50, 60, kRed}, {100, 60, kGreen}};
    }
    void segmentsByShare() {
        QFETCH(uint16_t, options);
        QFETCH(QList<int>, values);
        QFETCH(QList<int>, separators);
        QFETCH(QList<Probe>, probes);
        QWidget page;
        makeWhitePage(page, 200, 150);
        StatisticsBar b = barChart(int(values.size()), uint16_t(options | 0x4)); // 32-bit values
        auto *chart =
            chartrig::build<HMI_StatisticsBarChart>(page, chartrecords::statisticsBarChartRecord(b));
        QVERIFY(chart);
        for (int i = 0; i < values.size(); ++i)
            put(b.channels[i].tag, values[i]);
        chartrig::refresh(chart);
        const QImage image = pageImage(page);
        for (const Probe &p : probes)
            QVERIFY2(near(image.pixelColor(p.x, p.y), chartrig::rgb(p.colour)),
                     qPrintable(QString::number(p.y)));
        const bool vertical = ((options >> 8) & 0x3) <= 1;
        for (int s : separators) {
            // The frame is drawn again over the plot's edges.
            const bool onFrame = vertical ? (s == 10 || s == 110) : (s == 40 || s == 140);
            const QPoint at = vertical ? QPoint(90, s) : QPoint(s, 60);
            QVERIFY2(near(image.pixelColor(at), onFrame ? kBlack : chartrig::rgb(kMagenta)),
                     qPrintable(QString::number(s)));
        }
    }

    void totalBelowOneDrawsNoSegments() {
        QWidget page;
        makeWhitePage(page, 200, 150);
        StatisticsBar b = barChart(2, 0x3 | 0x4); // 32-bit floats
        auto *chart =
            chartrig::build<HMI_StatisticsBarChart>(page, chartrecords::statisticsBarChartRecord(b));
        QVERIFY(chart);
        const float a = 0.2f, c = 0.3f;
        int32_t bits;
        std::memcpy(&bits, &a, 4);
        put(b.channels[0].tag, bits);
        std::memcpy(&bits, &c, 4);
        put(b.channels[1].tag, bits);
        chartrig::refresh(chart);
        QVERIFY(chart->segments().empty());
        const QImage image = pageImage(page);
        const QRect inner(41, 11, 98, 98);
        QCOMPARE(countColour(image, inner, kWhite), inner.width() * inner.height());
    }

    void fillCodeZeroKeepsItsSeparator() {
        QWidget page;
        makeWhitePage(page, 200, 150);
        StatisticsBar b = barChart(2, 0x4);
        b.channels[0].pattern = 0;
        auto *chart =
            chartrig::build<HMI_StatisticsBarChart>(page, chartrecords::statisticsBarChartRecord(b));
        QVERIFY(chart);
        put(b.channels[0].tag, 50);
        put(b.channels[1].tag, 50);
        chartrig::refresh(chart);
        const QImage image = pageImage(page);
        QVERIFY(near(image.pixelColor(90, 30), chartrig::rgb(kGreen)));
        QCOMPARE(countColour(image, QRect(41, 61, 98, 48), kWhite), 98 * 48);
        QVERIFY(near(image.pixelColor(90, 60), chartrig::rgb(kMagenta)));
    }

    void percentLabels() {
        QCOMPARE(charts::barLabel(5, 0), QStringLiteral("100"));
        QCOMPARE(charts::barLabel(5, 1), QStringLiteral("75"));
        QCOMPARE(charts::barLabel(5, 2), QStringLiteral("50"));
        QCOMPARE(charts::barLabel(5, 3), QStringLiteral("25"));
        QCOMPARE(charts::barLabel(5, 4), QStringLiteral("0"));
        QCOMPARE(charts::barLabel(4, 1), QStringLiteral("66.7"));
        QCOMPARE(charts::barLabel(4, 2), QStringLiteral("33.3"));
        QCOMPARE(charts::barLabel(1, 0), QStringLiteral("100"));
        // Drawn right-aligned 4 pixels left of the plot, centred on their tick rows.
        QWidget page;
        makeWhitePage(page, 200, 150);
        StatisticsBar b = barChart(1, 0x10);
        b.scale.ticks = 5;
        b.scale.labels = 5;
        auto *chart =
            chartrig::build<HMI_StatisticsBarChart>(page, chartrecords::statisticsBarChartRecord(b));
        QVERIFY(chart);
        const QImage image = pageImage(page);
        for (int y : {10, 35, 60, 85, 110}) {
            QVERIFY(near(image.pixelColor(37, y), kBlack));                       // the tick
            QVERIFY(countColour(image, QRect(10, y - 4, 25, 8), kBlack, 80) > 0); // its label
        }
        QCOMPARE(countColour(image, QRect(10, 45, 26, 6), kBlack, 80), 0); // between two labels
    }

    void changeHiddenByTheCutRepaints() {
        QWidget page;
        page.resize(200, 150);
        StatisticsBar b = barChart(1, 0); // 16-bit values
        // Shift left by 16: the result changes only in its upper half.
        QByteArray ops(316, '\0');
        const uint32_t mode = (1u << 27) | (16u << 8) | (1u << 4);
        std::memcpy(ops.data(), &mode, 4);
        b.operations = ops;
        b.channels[0].tag = partdev::hd(10);
        auto *chart =
            chartrig::build<HMI_StatisticsBarChart>(page, chartrecords::statisticsBarChartRecord(b));
        QVERIFY(chart);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        PaintCounter counter;
        chart->installEventFilter(&counter);
        QCoreApplication::processEvents();
        put(partdev::hd(10), 1);
        chartrig::refresh(chart); // the first refresh always repaints
        QTRY_VERIFY(counter.paints > 0);
        counter.paints = 0;
        chartrig::refresh(chart);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0); // nothing changed
        put(partdev::hd(10), 2);     // 0x20000 after the shift, 0 after the cut
        chartrig::refresh(chart);
        QTRY_VERIFY(counter.paints > 0);
    }
};

QTEST_MAIN(StatisticsBarChartTest)
#include "test_statisticsbarchart.moc"
