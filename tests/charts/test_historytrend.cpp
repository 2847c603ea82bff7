// History trend chart: the factory entry, following a logging block live (every slot between
// refreshes, wrapped rings rebuilt after hide and show, clears, the BCD check), the hold
// snapshot and its cursor, step, page and zoom commands, day files loaded in place, and the
// time and statistics outputs.
#include "core/securitystore.h"
#include "historytrendrig.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QtTest>

using chartrecords::HistoryPen;
using chartrecords::HistoryTrend;
using partdev::put;

using namespace historyrig;

namespace {

// Pen 0 of each live row, oldest first, so a test can compare the trace values as one list, e.g.
// {1, 2, 3}.
QList<int> liveValues(const HMI_HistoryTrendChart *chart) {
    QList<int> values;
    for (int r = 0; r < chart->liveCount(); ++r)
        values.append(chart->liveValue(r, 0));
    return values;
}

// Packs the view as {start, end, cursor, shown} so a window compares in one list; after holding 20
// samples on a 10-point chart this is {10, 20, 5, 10}.
QList<int> window(const HMI_HistoryTrendChart *chart) {
    const auto v = chart->view();
    return {v.start, v.end, v.cursor, v.shown};
}

// A day's log file as the append writer makes it: count, channel count, descriptors, rows.
QByteArray dayFile(uint32_t count, uint16_t channels,
                   const std::function<int32_t(int row, int channel)> &value, int rowsWritten = -1) {
    // The header is 6 bytes plus 11 per channel; only the count (u32 at 0) and channel count (u16
    // at 4) are filled, and the descriptors stay zero. Each row holds 4 bytes per channel, then an
    // 8-byte time at 4 * channels stamped 1714000000 + row, so row 24 carries 1714000024.
    BinWriter head(6 + 11 * channels);
    head.u32(0, count).u16(4, channels);
    QByteArray bytes = head.data();
    // A negative rowsWritten writes every row the header counts; a smaller value gives a short
    // file, e.g. count 6 with only 3 rows.
    const int rows = rowsWritten < 0 ? int(count) : rowsWritten;
    for (int r = 0; r < rows; ++r) {
        BinWriter row(4 * channels + 8);
        for (int c = 0; c < channels; ++c)
            row.u32(4 * c, uint32_t(value(r, c)));
        row.i64(4 * channels, 1714000000 + r);
        bytes.append(row.data());
    }
    return bytes;
}

// The tests write day files here, relative to the working directory; the suffix is the selector
// built from the day words set by selectDay(..., 2024, 5, 3).
const QString kDayPath = QStringLiteral("project/4242/Logging/blk/base_20240503");

// Year, month and day go to three consecutive 16-bit words starting at the given tag; the chart
// builds its file selector from them.
void selectDay(const devrec::Tag &first, int year, int month, int day) {
    put(first, year);
    put(partdev::hd(first.address + 1, 0, 2, 1), month);
    put(partdev::hd(first.address + 2, 0, 2, 1), day);
}

} // namespace

// Each test builds its own Rig, so the engine, clock and page exist only for that test; samples
// enter the log one engine step at a time, and a chart takes them only when it is refreshed.
class HistoryTrendTest : public QObject {
    Q_OBJECT
private slots:
    // The part sits at 30,40 and the plot at 50,50, so the plot begins 20 pixels into the part;
    // with 10 points over a plot width of 100, point 9 lands on the last column, 20 + 99.
    void factoryBuildsPlacesAndNamesTheChart() {
        Rig rig({wordBlock(20)});
        HistoryTrend h = chartRecord();
        h.part = QRect(30, 40, 150, 120);
        h.plot = QRect(50, 50, 100, 80);
        auto *chart = rig.add(h);
        QVERIFY(chart);
        QCOMPARE(chart->objectName(), QString("historytrendchart"));
        QCOMPARE(chart->geometry(), QRect(30, 40, 150, 120));
        QCOMPARE(chart->timePosition(0), 20); // plot x relative to the part
        QCOMPARE(chart->timePosition(9), 20 + 99);
    }

    // With no sample logged, nothing is live, no trace exists and Hold is refused; the first
    // sample then appears at the next refresh.
    void nothingIsShownBeforeTheFirstSample() {
        Rig rig({wordBlock(20)});
        auto *chart = rig.add(chartRecord());
        rig.page.show();
        refresh(chart);
        QCOMPARE(chart->liveCount(), 0);
        QVERIFY(chart->tracePoints(0).empty());
        command(chart, HMI_HistoryTrendChart::Hold);
        QVERIFY(!chart->view().hold); // no sample: no hold
        rig.sample({7});
        refresh(chart);
        QCOMPARE(liveValues(chart), (QList<int>{7}));
    }

    // Every sample taken between two refreshes is picked up, not only the newest one, and pageFill
    // grows by one for each.
    void everySampleBetweenRefreshesIsTaken() {
        {
            Rig rig({wordBlock(20)});
            auto *chart = rig.add(chartRecord(10));
            rig.page.show();
            rig.sample({1, 2});
            refresh(chart);
            rig.sample({3, 4});
            refresh(chart);
            QCOMPARE(liveValues(chart), (QList<int>{1, 2, 3, 4}));
            rig.sample({5, 6, 7});
            refresh(chart);
            QCOMPARE(liveValues(chart), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
            QCOMPARE(chart->pageFill(), 7); // one count per sample taken
        }
        // A ring of 5 wrapping with two samples per refresh keeps the newest five in order.
        Rig small({wordBlock(5)});
        auto *ring = small.add(chartRecord(10));
        small.page.show();
        // Five refreshes of two samples each log 1..10; the ring of 5 keeps only 6..10, and the
        // chart shows them oldest first.
        for (int v = 1; v <= 9; v += 2) {
            small.sample({v, v + 1});
            refresh(ring);
        }
        QCOMPARE(liveValues(ring), (QList<int>{6, 7, 8, 9, 10}));
    }

    // While the page is hidden the chart takes nothing; on show it rebuilds from the ring in time
    // order, and with 10 points all five entries fit. The next sample then pushes out 4.
    void aWrappedRingIsRebuiltInTimeOrderAfterHideAndShow() {
        Rig rig({wordBlock(5)});
        auto *chart = rig.add(chartRecord(10));
        rig.page.show();
        rig.sampleRun(1, 3);
        refresh(chart);
        QCOMPARE(liveValues(chart), (QList<int>{1, 2, 3}));
        rig.page.hide();
        rig.sampleRun(4, 8); // the ring now holds 6 7 8 4 5
        rig.page.show();
        refresh(chart);
        QCOMPARE(liveValues(chart), (QList<int>{4, 5, 6, 7, 8}));
        rig.sample({9});
        refresh(chart);
        QCOMPARE(liveValues(chart), (QList<int>{5, 6, 7, 8, 9}));
    }

    // Both charts read the same block, so a single clear trigger empties both. Three points make
    // four samples enough to fill the live window.
    void aClearEmptiesEveryChartOnTheBlock() {
        loggingrec::Block block = wordBlock(20);
        block.options |= 0x80;
        block.clearTrigger = partdev::hm(50);
        Rig rig({block});
        auto *first = rig.add(chartRecord(3));
        auto *second = rig.add(chartRecord(3));
        QVERIFY(first != second);
        rig.page.show();
        rig.sampleRun(1, 4);
        refresh(first);
        refresh(second);
        QVERIFY(first->liveWindowFull());
        // Setting the bit alone clears nothing; the clear happens at the next engine step.
        setBit(partdev::hm(50), 1);
        rig.log.steps(1); // the engine clears
        refresh(first);
        refresh(second);
        for (auto *chart : {first, second}) {
            QCOMPARE(chart->liveCount(), 0);
            QVERIFY(!chart->liveWindowFull());
            QVERIFY(chart->tracePoints(0).empty());
        }
        // After a clear the window refills from empty, so one sample is not full.
        rig.sample({9});
        refresh(first);
        QCOMPARE(liveValues(first), (QList<int>{9}));
        QVERIFY(!first->liveWindowFull());
    }

    // 0x12A4 holds the digit A and reads as 0; 0x1234 is a valid BCD word and is kept as its raw
    // bits, not as 1234.
    void bcdValuesWithLetterDigitsCountAsZero() {
        Rig rig({wordBlock(20)});
        auto *chart = rig.add(chartRecord(10, 0x800 | 2));
        rig.page.show();
        rig.sample({0x12A4, 0x1234});
        refresh(chart);
        QCOMPARE(liveValues(chart), (QList<int>{0, 0x1234}));
    }

    // Pen 0 shows the formula result 7 * 3 = 21, while the appended pen without operations shows
    // the raw 7 of the same sample.
    void aPensFormulaMakesItsValueRows() {
        Rig rig({wordBlock(20)});
        HistoryTrend h = chartRecord(10);
        loggingrec::Column times3;
        times3.formulaMode = 1u << 20;
        times3.formulaOperator = 2; // multiply
        times3.constant = 3;
        // The column record carries the same operation block from its byte 48.
        h.pens[0].operations = loggingrec::columnBytes(times3).mid(48, 316);
        h.pens.append(HistoryPen{});
        auto *chart = rig.add(h);
        rig.page.show();
        rig.sample({7});
        refresh(chart);
        QCOMPARE(chart->liveValue(0, 0), 21);
        QCOMPARE(chart->liveValue(0, 1), 7);
    }

    // One pen names channel 3 and the other chart names block 77, which the rig never loaded;
    // neither draws a trace, and the final grab still paints both.
    void penOutsideTheBlockAndUnknownBlockShowNothing() {
        Rig rig({wordBlock(20)});
        HistoryTrend h = chartRecord();
        h.pens[0].channel = 3;
        auto *outside = rig.add(h);
        HistoryTrend unknown = chartRecord();
        unknown.blockId = 77;
        auto *none = rig.add(unknown);
        rig.page.show();
        rig.sampleRun(1, 3);
        refresh(outside);
        refresh(none);
        QVERIFY(outside->tracePoints(0).empty());
        QCOMPARE(none->liveCount(), 0);
        QVERIFY(none->tracePoints(0).empty());
        rig.page.grab(); // paints without a fault
    }

    // Security 5 against level 0: the chart is 0x0 right after show, still takes all three samples
    // while collapsed, and regains 200x150 once level 5 is set and it refreshes. The level is
    // reset at the end because securityStore is global and this class has no cleanup.
    void theSecurityGateHidesTheChartUntilTheLevelIsReached() {
        Rig rig({wordBlock(20)});
        HistoryTrend h = chartRecord();
        h.security = 5;
        auto *chart = rig.add(h);
        securityStore.setCurrentLevel(0);
        rig.page.show();
        QCOMPARE(chart->size(), QSize(0, 0));
        rig.sampleRun(1, 3);
        refresh(chart); // still handled while hidden
        QCOMPARE(chart->liveCount(), 3);
        securityStore.setCurrentLevel(5);
        refresh(chart);
        QCOMPARE(chart->size(), QSize(200, 150));
        securityStore.setCurrentLevel(0);
    }

    // The maximum is read from HD500 = 200, so both the reference line from HD501 and the sample
    // value 100 land at 10 + 120 * (200 - 100) / 200 = 70. The green line covers x 21..179, 159
    // pixels.
    void rangeAndReferenceValuesFollowTheirDevices() {
        Rig rig({wordBlock(20)});
        HistoryTrend h = chartRecord(10);
        h.range.flags = 0x20; // the maximum from HD500
        h.range.maximumTag = partdev::hd(500, 0, 2, 1);
        h.referenceBits = (1u << 24) | (1u << 27) | (1u << 4);
        h.referenceColours[0] = colourWord(0, 160, 0);
        h.referenceTags[0] = partdev::hd(501, 0, 2, 1);
        auto *chart = rig.add(h);
        rig.page.show();
        put(partdev::hd(500, 0, 2, 1), 200);
        put(partdev::hd(501, 0, 2, 1), 100); // the middle of 0..200: y = 10 + 60
        rig.sample({100});
        refresh(chart);
        QCOMPARE(chart->tracePoints(0).front().y(), 70);
        const QImage image = pageImage(rig.page);
        QCOMPARE(countColour(image, QRect(21, 70, 159, 1), QColor(0, 160, 0)),
                 159 - 3); // the one sample's marker of size 3 lies over it
        // A span of 0 puts every value on the bottom edge.
        put(partdev::hd(500, 0, 2, 1), 0);
        rig.sample({100});
        refresh(chart);
        // Bottom edge of the 120-high plot at y 10: 10 + 120 - 1 = 129.
        for (const QPoint &p : chart->tracePoints(0))
            QCOMPARE(p.y(), 129);
        rig.page.grab();
    }

    // A ring of 4 that stops when full keeps the first four samples; samples 5..8 never replace
    // them, across either refresh.
    void aBlockStoppedWhenFullAndASampleConditionHoldTheChart() {
        loggingrec::Block stopping = wordBlock(4);
        stopping.options = 1 | 0x10; // memory mode, stop when full
        Rig rig({stopping});
        auto *chart = rig.add(chartRecord(10));
        rig.page.show();
        rig.sampleRun(1, 6);
        refresh(chart);
        QCOMPARE(liveValues(chart), (QList<int>{1, 2, 3, 4}));
        rig.sampleRun(7, 8);
        refresh(chart);
        QCOMPARE(liveValues(chart), (QList<int>{1, 2, 3, 4}));
    }

    // Samples 1 and 2 are logged while the bit is on, but a refresh with the bit off takes
    // nothing; once the bit is on again, the next refresh picks up both.
    void aChartOnABlockSamplingWhileABitIsOnWaitsForTheBit() {
        loggingrec::Block conditional = wordBlock(20);
        conditional.triggerWord = 3; // sample while the trigger bit is ON
        conditional.sampleTrigger = partdev::hm(60);
        Rig rig({conditional});
        auto *chart = rig.add(chartRecord(10));
        rig.page.show();
        setBit(partdev::hm(60), 1);
        rig.sampleRun(1, 2);
        setBit(partdev::hm(60), 0);
        refresh(chart);
        QCOMPARE(chart->liveCount(), 0); // the bit is off: only a repaint
        setBit(partdev::hm(60), 1);
        refresh(chart);
        QCOMPARE(liveValues(chart), (QList<int>{1, 2}));
    }

    // Release without a hold neither starts one nor writes the time outputs at HD200; CursorBack
    // outside hold writes nothing either.
    void releaseOutsideHoldDoesNothing() {
        Rig rig({wordBlock(20)});
        HistoryTrend h = chartRecord(10, 0x800 | (7u << 16));
        h.startTime = partdev::hd(200, 0, 2, 1);
        auto *chart = rig.add(h);
        rig.page.show();
        rig.sampleRun(1, 3);
        refresh(chart);
        command(chart, HMI_HistoryTrendChart::Release);
        QVERIFY(!chart->view().hold);
        QVERIFY(rig.log.writes.isEmpty());
        command(chart, HMI_HistoryTrendChart::CursorBack);
        QVERIFY(rig.log.writes.isEmpty());
    }

    // Holding 20 samples on 10 points gives the window 10..20 with the cursor in the middle at 5.
    // PageBack moves it 9 rows to 1..11, and four CursorBack presses take the cursor from 5 to 1.
    void cursorScrollsTheWindowAtItsEnds() {
        Rig rig({wordBlock(30)});
        auto *chart = rig.add(chartRecord(10));
        rig.page.show();
        rig.sampleRun(1, 20);
        refresh(chart);
        command(chart, HMI_HistoryTrendChart::Hold);
        QCOMPARE(window(chart), (QList<int>{10, 20, 5, 10}));
        command(chart, HMI_HistoryTrendChart::PageBack);
        QCOMPARE(window(chart), (QList<int>{1, 11, 5, 10}));
        command(chart, HMI_HistoryTrendChart::CursorBack, 4);
        QCOMPARE(window(chart), (QList<int>{1, 11, 1, 10}));
        command(chart, HMI_HistoryTrendChart::CursorBack, 20); // scrolls newer until E = T
        // Extra presses beyond the window's end change nothing once its end equals the 20 samples.
        QCOMPARE(window(chart), (QList<int>{10, 20, 1, 10}));
        command(chart, HMI_HistoryTrendChart::CursorForward, 9);
        QCOMPARE(window(chart), (QList<int>{10, 20, 10, 10}));
        command(chart, HMI_HistoryTrendChart::CursorForward, 30); // scrolls older until S = 0
        // Likewise the window stops at start 0 and the cursor stays at 10.
        QCOMPARE(window(chart), (QList<int>{0, 10, 10, 10}));
        command(chart, HMI_HistoryTrendChart::Release);
        QVERIFY(!chart->view().hold);
    }

    // Seven StepBack presses move 10..20 to 3..13, one row each. PageBack from start 3 clamps at
    // 0. Page then moves 9 rows to 9..19, the next Page clamps at end 20, and Step at the newest
    // end does nothing.
    void stepsAndPagesInScrollMode() {
        Rig rig({wordBlock(30)});
        auto *chart = rig.add(chartRecord(10));
        rig.page.show();
        rig.sampleRun(1, 20);
        refresh(chart);
        command(chart, HMI_HistoryTrendChart::Hold);
        command(chart, HMI_HistoryTrendChart::StepBack, 7);
        QCOMPARE(window(chart), (QList<int>{3, 13, 5, 10}));
        command(chart, HMI_HistoryTrendChart::PageBack); // S = 3, P' = 10
        QCOMPARE(window(chart), (QList<int>{0, 10, 5, 10}));
        command(chart, HMI_HistoryTrendChart::Page);
        QCOMPARE(window(chart), (QList<int>{9, 19, 5, 10}));
        command(chart, HMI_HistoryTrendChart::Page);
        QCOMPARE(window(chart), (QList<int>{10, 20, 5, 10}));
        command(chart, HMI_HistoryTrendChart::Step);
        QCOMPARE(window(chart), (QList<int>{10, 20, 5, 10}));
    }

    // Four points, one sample per refresh: pages fill 1..4 and 5..8, then 9 and 10, so the fill is
    // 2. Hold reports that partial page ending at sample 10 with the cursor on its last point.
    void pageModeMovesThePageEnd() {
        Rig rig({wordBlock(30)});
        auto *chart = rig.add(chartRecord(4, 0x800 | 0x100));
        rig.page.show();
        for (int v = 1; v <= 10; ++v) {
            rig.sample({v});
            refresh(chart); // one sample per refresh: the page fills 1..4, then starts again
        }
        QCOMPARE(chart->pageFill(), 2);
        command(chart, HMI_HistoryTrendChart::Hold);
        auto v = chart->view();
        QCOMPARE((QList<int>{v.pageCount, v.pageEnd, v.cursor}), (QList<int>{2, 10, 2}));
        command(chart, HMI_HistoryTrendChart::Page);
        // Page moves the page end from 10 to 8, and twenty Steps stop at 2 while twenty PageBacks
        // stop at 10, so both ends clamp.
        QCOMPARE(chart->view().pageEnd, 8);
        command(chart, HMI_HistoryTrendChart::Step, 20);
        QCOMPARE(chart->view().pageEnd, 2);
        command(chart, HMI_HistoryTrendChart::PageBack, 20);
        QCOMPARE(chart->view().pageEnd, 10);
        // Zoom and file loading belong to scroll mode.
        for (int type : {HMI_HistoryTrendChart::ZoomIn, HMI_HistoryTrendChart::ZoomOut,
                         HMI_HistoryTrendChart::LoadLogFile}) {
            command(chart, type);
            QVERIFY(!chart->view().zoomed);
            QCOMPARE(chart->view().pageEnd, 10);
        }
    }

    // The 10-point chart is refreshed after only its first sample (5), while the 3-point one sees
    // all six; both take Hold, yet both refuse ZoomIn.
    void zoomInIsIgnoredForThreePointsOrOneSample() {
        Rig rig({wordBlock(30)});
        auto *three = rig.add(chartRecord(3, 0x800 | (1u << 19)));
        auto *one = rig.add(chartRecord(10));
        rig.page.show();
        rig.sample({5});
        refresh(one);
        rig.sampleRun(6, 10);
        refresh(three);
        for (auto *chart : {three, one}) {
            command(chart, HMI_HistoryTrendChart::Hold);
            QVERIFY(chart->view().hold);
            command(chart, HMI_HistoryTrendChart::ZoomIn);
            QVERIFY(!chart->view().zoomed);
        }
    }

    void zoomNarrowsAroundTheCursorAndReturns() {
        HistoryTrend h = chartRecord(10);
        h.plot = QRect(20, 10, 100, 100);
        {
            Rig rig({wordBlock(30)});
            auto *chart = rig.add(h);
            rig.page.show();
            rig.sampleRun(1, 20);
            refresh(chart);
            command(chart, HMI_HistoryTrendChart::Hold);
            command(chart, HMI_HistoryTrendChart::ZoomIn);
            // Cursor row 15: before 5, after 4; E = 15 + 2 + 1, S = 15 - 3, c = 3, P' = 6.
            QVERIFY(chart->view().zoomed);
            // Six points over the 100-wide plot sit 20 pixels apart, and the last one lands on
            // column 20 + 99.
            QCOMPARE(window(chart), (QList<int>{12, 18, 3, 6}));
            QList<int> positions;
            for (int k = 0; k < 6; ++k)
                positions.append(chart->timePosition(k, true));
            QCOMPARE(positions, (QList<int>{20, 40, 60, 80, 100, 119}));
            // A second ZoomIn while zoomed is ignored; ZoomOut brings back the window from before
            // the zoom.
            command(chart, HMI_HistoryTrendChart::ZoomIn); // armed: no change
            QCOMPARE(window(chart), (QList<int>{12, 18, 3, 6}));
            command(chart, HMI_HistoryTrendChart::ZoomOut);
            QVERIFY(!chart->view().zoomed);
            QCOMPARE(window(chart), (QList<int>{10, 20, 5, 10}));
        }

        // Not full: the whole of the N samples becomes the window.
        Rig few({wordBlock(30)});
        auto *partial = few.add(h);
        few.page.show();
        few.sampleRun(1, 4);
        refresh(partial);
        command(partial, HMI_HistoryTrendChart::Hold);
        command(partial, HMI_HistoryTrendChart::ZoomIn);
        QCOMPARE(window(partial), (QList<int>{0, 4, 4, 4}));
        QCOMPARE(partial->timePosition(1, true), 20 + 33);
    }

    // The year is written unpadded, while month and day each take two digits.
    void fileSelectorFromThreeWords_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("selector");
        QTest::newRow("two-digit month and day") << 2024 << 12 << 31 << "20241231";
        QTest::newRow("single digits padded") << 7 << 1 << 1 << "70101";
    }
    // No day file is written, so only the selector the chart builds is checked.
    void fileSelectorFromThreeWords() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(QString, selector);
        Rig rig({wordBlock(30)});
        HistoryTrend h = chartRecord(10, 0x800 | (1u << 19));
        h.fileSelect = partdev::hd(400, 0, 2, 1);
        auto *chart = rig.add(h);
        rig.page.show();
        rig.sampleRun(1, 3);
        refresh(chart);
        command(chart, HMI_HistoryTrendChart::Hold);
        selectDay(h.fileSelect, year, month, day);
        command(chart, HMI_HistoryTrendChart::LoadLogFile);
        QCOMPARE(chart->fileSelector(), selector);
    }

    // The file has 25 rows over 3 channels, value 100 * channel + row; pen channel 1 reads row r
    // as 100 + r. Loading in place resets the zoom and opens on the newest 10 rows, 15..25, with
    // the cursor at 5.
    void aDayFileLoadsInPlaceWithThePensChannel() {
        Rig rig({wordBlock(30)});
        HistoryTrend h = chartRecord(10, 0x800 | (1u << 19));
        h.fileSelect = partdev::hd(400, 0, 2, 1);
        h.pens[0].channel = 1;
        auto *chart = rig.add(h);
        const QByteArray file = dayFile(25, 3, [](int r, int c) { return 100 * c + r; });
        QVERIFY(rig.log.cwd.write(kDayPath, file));
        rig.page.show();
        rig.sampleRun(1, 20);
        refresh(chart);
        command(chart, HMI_HistoryTrendChart::Hold);
        command(chart, HMI_HistoryTrendChart::ZoomIn);
        QVERIFY(chart->view().zoomed);
        selectDay(h.fileSelect, 2024, 5, 3);
        command(chart, HMI_HistoryTrendChart::LoadLogFile);
        const auto v = chart->view();
        QCOMPARE((QList<int>{v.total, v.count, v.start, v.end, v.pageCount, v.pageEnd, v.cursor, v.shown}),
                 (QList<int>{25, 25, 15, 25, 10, 25, 5, 10}));
        QVERIFY(v.full);
        QVERIFY(!v.zoomed);
        QCOMPARE(chart->snapshotValue(0, 0), 100); // channel 1, row 0
        QCOMPARE(chart->snapshotValue(24, 0), 124);
        QCOMPARE(chart->snapshotTime(24), int64_t(1714000024));
        // The day's log is untouched and nothing was copied beside it.
        QFile source(kDayPath);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QCOMPARE(source.readAll(), file);
        QVERIFY(!QFile::exists("project/4242/Logging/base_20240503"));
        // Loading the same day again keeps the file where it is and gives the same total.
        command(chart, HMI_HistoryTrendChart::LoadLogFile);
        QVERIFY(QFile::exists(kDayPath));
        QCOMPARE(chart->view().total, 25);
    }

    // The header claims 6 rows but only 3 are written, so rows 3..5 read as 0.
    void shortFilesZeroTheMissingRowsAndWholeDaysLoad() {
        Rig rig({wordBlock(30)});
        HistoryTrend h = chartRecord(10, 0x800 | (1u << 19));
        h.fileSelect = partdev::hd(400, 0, 2, 1);
        auto *chart = rig.add(h);
        rig.page.show();
        rig.sampleRun(1, 3);
        refresh(chart);
        command(chart, HMI_HistoryTrendChart::Hold);
        selectDay(h.fileSelect, 2024, 5, 3);

        QVERIFY(rig.log.cwd.write(kDayPath, dayFile(
                                                6, 1, [](int r, int) { return r + 1; }, 3)));
        command(chart, HMI_HistoryTrendChart::LoadLogFile);
        QCOMPARE(chart->view().total, 6);
        QList<int> rows;
        for (int r = 0; r < 6; ++r)
            rows.append(chart->snapshotValue(r, 0));
        QCOMPARE(rows, (QList<int>{1, 2, 3, 0, 0, 0}));

        // A whole day of one sample a second is browsed to its first row.
        QVERIFY(rig.log.cwd.write(kDayPath, dayFile(86400, 1, [](int r, int) { return r; })));
        command(chart, HMI_HistoryTrendChart::LoadLogFile);
        // A load opens on the newest page, 86390..86400. PageBack moves 9 rows per press, so 9599
        // presses reach start 0, and the 9600th is clamped.
        QCOMPARE(window(chart), (QList<int>{86390, 86400, 5, 10}));
        QCOMPARE(chart->snapshotValue(86399, 0), 86399);
        command(chart, HMI_HistoryTrendChart::PageBack, 9600);
        QCOMPARE(window(chart), (QList<int>{0, 10, 5, 10}));

        // A count beyond a day's limit is no log of ours: the snapshot stays.
        QVERIFY(rig.log.cwd.write(kDayPath, dayFile(
                                                86401, 1, [](int, int) { return 1; }, 2)));
        command(chart, HMI_HistoryTrendChart::LoadLogFile);
        QCOMPARE(chart->view().total, 86400);
    }

    // The file for the selected day is never written: the window and total of 12 stay as they
    // were, and the start-time word still gets exactly one write.
    void anAbsentFileKeepsTheSnapshotAndStillWritesTheOutputs() {
        Rig rig({wordBlock(30)});
        HistoryTrend h = chartRecord(10, 0x800 | (1u << 19) | (1u << 17));
        h.fileSelect = partdev::hd(400, 0, 2, 1);
        h.startTime = partdev::hd(200, 0, 2, 1);
        auto *chart = rig.add(h);
        rig.page.show();
        rig.sampleRun(1, 12);
        refresh(chart);
        command(chart, HMI_HistoryTrendChart::Hold);
        const QList<int> before = window(chart);
        rig.log.writes.clear();
        selectDay(h.fileSelect, 2023, 1, 1);
        command(chart, HMI_HistoryTrendChart::LoadLogFile);
        QCOMPARE(window(chart), before);
        QCOMPARE(chart->view().total, 12);
        QCOMPARE(rig.log.writesTo(h.startTime).size(), 1);
    }

    void aBaseNameLeavingTheFolderLoadsNothing() {
        loggingrec::Block block = wordBlock(30);
        block.base = QStringLiteral("../escape");
        Rig rig({block});
        HistoryTrend h = chartRecord(10, 0x800 | (1u << 19));
        h.fileSelect = partdev::hd(400, 0, 2, 1);
        auto *chart = rig.add(h);
        // Creating blk lets blk/../escape resolve on disk to the file written next; the chart
        // still refuses it and keeps its 12 live rows.
        QVERIFY(QDir().mkpath("project/4242/Logging/blk")); // the path through it would resolve
        QVERIFY(rig.log.cwd.write("project/4242/Logging/escape_20240503",
                                  dayFile(25, 1, [](int r, int) { return r; })));
        rig.page.show();
        rig.sampleRun(1, 12);
        refresh(chart);
        command(chart, HMI_HistoryTrendChart::Hold);
        selectDay(h.fileSelect, 2024, 5, 3);
        command(chart, HMI_HistoryTrendChart::LoadLogFile);
        QCOMPARE(chart->view().total, 12);
    }

    void timeOutputsAreBcdWordsAndTheWeekday() {
        const QLocale saved;
        // The German default locale is in force while the hold writes the outputs and is restored
        // right after, so the weekday word is checked under a non-default locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The first step samples at 14:07:09 local time, a Friday.
        Rig rig({wordBlock(30)}, QDateTime(QDate(2024, 5, 3), QTime(14, 7, 8)));
        HistoryTrend h = chartRecord(10, 0x800 | (7u << 16));
        h.cursorTime = partdev::hd(200, 0, 2, 1);
        h.startTime = partdev::hd(210, 0, 2, 1);
        h.endTime = partdev::hd(220, 0, 2, 1);
        auto *chart = rig.add(h);
        rig.page.show();
        rig.sample({1});
        refresh(chart);
        command(chart, HMI_HistoryTrendChart::Hold);
        QLocale::setDefault(saved);
        QList<int> addresses;
        for (const RecordedWrite &w : rig.log.writes) {
            addresses.append(w.address);
            QCOMPARE(w.writer, QString("historytrendchart"));
        }
        // Start time first, then end time, then cursor time, four consecutive words each, and all
        // writes are tagged with the chart's object name.
        QCOMPARE(addresses, (QList<int>{210, 211, 212, 213, 220, 221, 222, 223, 200, 201, 202, 203}));
        for (const auto &tag : {h.cursorTime, h.startTime, h.endTime}) {
            QList<int32_t> words;
            for (int k = 0; k < 4; ++k)
                words += rig.log.writesTo(partdev::hd(tag.address + k, 0, 2, 1));
            // One sample makes all three times equal. The words are two-digit year and month, day
            // and hour, minute and second as BCD nibbles, then the weekday, with Friday as 5.
            QCOMPARE(words, (QList<int32_t>{0x2405, 0x0314, 0x0709, 5}));
        }
        QCOMPARE(HMI_HistoryTrendChart::weekdayNumber(QDate(2024, 5, 5)), 0); // Sunday
        QCOMPARE(HMI_HistoryTrendChart::weekdayNumber(QDate(2024, 5, 4)), 6);
    }

    // The expected words are, in order, the cursor row's value, the maximum, the minimum and the
    // average of the window: 10, 20, 30, 45 give 30, 45, 10 and 105 / 4 = 26, and the floats give
    // 3.5, 4.5, 1.5 and 12 / 4 = 3.0. A 32-bit statistics tag steps its addresses by 2.
    void statisticsWordsByFormatAndWidth_data() {
        QTest::addColumn<uint32_t>("format");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QList<int>>("samples");
        QTest::addColumn<QList<int>>("addresses");
        QTest::addColumn<QList<int>>("words");
        // Turns a float into its 32-bit pattern so float samples and expected words compare as
        // ints.
        auto bits = [](float f) {
            int32_t b;
            std::memcpy(&b, &f, 4);
            return int(b);
        };
        // Four samples, P = 4: cursor row 2, the window rows 0..3.
        QTest::newRow("signed, 16-bit device")
            << 0u << false << QList<int>{10, 20, 30, 45} << QList<int>{300, 301, 302, 303}
            << QList<int>{30, 45, 10, 26};
        QTest::newRow("signed, 32-bit device")
            << 0u << true << QList<int>{10, 20, 30, 45} << QList<int>{300, 302, 304, 306}
            << QList<int>{30, 45, 10, 26};
        QTest::newRow("bcd") << 2u << false << QList<int>{0x10, 0x20, 0x30, 0x45}
                             << QList<int>{300, 301, 302, 303} << QList<int>{0x30, 0x45, 0x10, 0x26};
        QTest::newRow("float, 32-bit values")
            << (3u | 4u) << true << QList<int>{bits(1.5f), bits(2.5f), bits(3.5f), bits(4.5f)}
            << QList<int>{300, 302, 304, 306} << QList<int>{bits(3.5f), bits(4.5f), bits(1.5f), bits(3.0f)};
    }
    void statisticsWordsByFormatAndWidth() {
        QFETCH(uint32_t, format);
        QFETCH(bool, wide);
        QFETCH(QList<int>, samples);
        QFETCH(QList<int>, addresses);
        QFETCH(QList<int>, words);
        loggingrec::Block block = wordBlock(30);
        const bool wideValues = format & 4u;
        // For float values, block channel 0 is replaced to read the two-word tag at HD100, so each
        // sample carries the whole float pattern.
        if (wideValues) block.channels[0] = {2 << 2, partdev::hd(100, 0, 2, 2)};
        Rig rig({block});
        HistoryTrend h = chartRecord(4, 0x800 | format);
        h.pens[0].flags = 0xF0;
        h.pens[0].statistics = partdev::hd(300, 0, 2, wide ? 2 : 1);
        auto *chart = rig.add(h);
        rig.page.show();
        for (int v : samples) {
            if (wideValues)
                put(partdev::hd(100, 0, 2, 2), v);
            else
                put(kWord, v);
            rig.log.steps(1);
        }
        refresh(chart);
        command(chart, HMI_HistoryTrendChart::Hold);
        QList<int> gotAddresses, gotWords;
        for (const RecordedWrite &w : rig.log.writes) {
            gotAddresses.append(w.address);
            gotWords.append(w.value);
        }
        QCOMPARE(gotAddresses, addresses);
        QCOMPARE(gotWords, words);
    }

    // A day file with count 0 loads as an empty snapshot: the total becomes 0, hold stays on, and
    // no statistics or times are written.
    void anEmptyWindowWritesNoStatistics() {
        Rig rig({wordBlock(30)});
        HistoryTrend h = chartRecord(10, 0x800 | (1u << 19) | (7u << 16));
        h.fileSelect = partdev::hd(400, 0, 2, 1);
        h.pens[0].flags = 0xF0;
        h.pens[0].statistics = partdev::hd(300, 0, 2, 1);
        auto *chart = rig.add(h);
        QVERIFY(rig.log.cwd.write(kDayPath, dayFile(0, 1, [](int, int) { return 0; })));
        rig.page.show();
        rig.sampleRun(1, 3);
        refresh(chart);
        command(chart, HMI_HistoryTrendChart::Hold);
        selectDay(h.fileSelect, 2024, 5, 3);
        rig.log.writes.clear();
        command(chart, HMI_HistoryTrendChart::LoadLogFile);
        QCOMPARE(chart->view().total, 0);
        QVERIFY(chart->view().hold);
        QVERIFY(rig.log.writes.isEmpty());
        // This loop relies on the command types from CursorBack to ZoomOut being consecutive
        // values, and checks that none of them writes on the empty window.
        for (int type = HMI_HistoryTrendChart::CursorBack; type <= HMI_HistoryTrendChart::ZoomOut; ++type)
            command(chart, type);
        QVERIFY(rig.log.writes.isEmpty());
        rig.page.grab();
    }
};

QTEST_MAIN(HistoryTrendTest)
#include "test_historytrend.moc"
