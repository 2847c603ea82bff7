// History trend chart drawing: picture under the fill, values held on the plot edges, reference
// lines outside the plot, time positions live and in page mode, steps, the cursor line's style,
// label texts and marker squares.
#include "historytrendrig.h"

#include <QBuffer>
#include <QPainter>
#include <QtTest>

using namespace historyrig;

namespace {

// Chart records take these packed colour words; pixel checks turn them back into QColor through
// chartrig::rgb, so both sides of each comparison use the same conversion.
const uint32_t kRed = colourWord(220, 0, 0), kBlue = colourWord(0, 0, 220), kGreen = colourWord(0, 160, 0);
// Blank page pixels are expected to read as this white where no trace is drawn.
const QColor kWhite(255, 255, 255);

// Encodes a w by h image of a single colour as PNG bytes, the form the record's picture field
// takes. The result of save is not checked, so a failed encode would leave the array empty.
QByteArray png(const QColor &colour, int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Pixels of colour along column x from y0 to y1.
int columnCount(const QImage &image, int x, int y0, int y1, const QColor &colour) {
    // The rectangle's height y1 - y0 + 1 keeps both ends inclusive, so rows 11 to 129 give 119
    // pixels.
    return countColour(image, QRect(x, y0, 1, y1 - y0 + 1), colour);
}

} // namespace

class HistoryTrendPaintTest : public QObject {
    Q_OBJECT
private slots:
    // With bits 12 and 13 both set, the red picture shows at the corners (5, 5) and (190, 140)
    // while the blue fill covers the middle. In the second part bit 12 is dropped and the middle
    // turns red, which shows that this bit brings the fill over the picture.
    void thePictureLiesUnderTheFill() {
        Rig rig({wordBlock(20)});
        HistoryTrend h = chartRecord(10, 0x800 | (1u << 12) | (1u << 13));
        h.fill = kBlue;
        h.picture = png(QColor(220, 0, 0), 50, 50);
        auto *both = rig.add(h);
        QVERIFY(both);
        QImage image = pageImage(rig.page);
        QVERIFY(near(image.pixelColor(5, 5), chartrig::rgb(kRed)));     // picture stretched over the part
        QVERIFY(near(image.pixelColor(100, 70), chartrig::rgb(kBlue))); // fill over it
        QVERIFY(near(image.pixelColor(190, 140), chartrig::rgb(kRed)));

        h.options = 0x800 | (1u << 13);
        // The first chart is deleted before the changed record is added, so the second image holds
        // only the new chart and not the old fill behind it.
        delete both;
        rig.add(h);
        image = pageImage(rig.page);
        QVERIFY(near(image.pixelColor(100, 70), chartrig::rgb(kRed)));
    }

    void valuesOutsideTheRangeAreHeldOnTheEdges_data() {
        QTest::addColumn<uint32_t>("direction");
        QTest::addColumn<QList<QPoint>>("points");
        // Plot x 20..179, y 10..129; P = 10 puts two samples on positions 8 and 9.
        QTest::newRow("time left to right") << 2u << QList<QPoint>{{162, 10}, {179, 129}};
        // Here time runs down the y axis and the value runs along x. So 150 is held at the right
        // edge x 179 and -50 at the left edge x 20, on time rows 116 and 129.
        QTest::newRow("time top down") << 0u << QList<QPoint>{{179, 116}, {20, 129}};
    }
    // Samples 150 and -50 lie above and below the range. Left to right, 150 is held on the top row
    // 10 and -50 on the bottom row 129.
    void valuesOutsideTheRangeAreHeldOnTheEdges() {
        QFETCH(uint32_t, direction);
        QFETCH(QList<QPoint>, points);
        Rig rig({wordBlock(20)});
        HistoryTrend h = chartRecord(10, direction << 10);
        h.pens[0].lineColour = kRed;
        auto *chart = rig.add(h);
        rig.page.show();
        rig.sample({150, -50});
        refresh(chart);
        const std::vector<QPoint> got = chart->tracePoints(0);
        // tracePoints returns a std::vector, so it is copied into a QList to match the type of the
        // data column.
        QCOMPARE(QList<QPoint>(got.begin(), got.end()), points);
        const QImage image = pageImage(rig.page);
        // Each held point must also show red on the page, which proves the clamped positions are
        // painted and not only computed.
        for (const QPoint &p : points)
            QVERIFY(near(image.pixelColor(p), chartrig::rgb(kRed)));
    }

    void aReferenceLineOutsideTheRangeIsDrawnOutsideThePlot() {
        Rig rig({wordBlock(20)});
        HistoryTrend h = chartRecord(10);
        h.plot = QRect(20, 50, 160, 80);
        // Two references are set. Green at 125 lies above the range top of 100, so its row 30
        // falls above the plot top at 50. Blue at 50 lies inside the plot.
        h.referenceBits = (1u << 24) | (1u << 4) | (1u << 25) | (1u << 12);
        h.referenceColours[0] = kGreen;
        h.referenceValues[0] = 125; // y = 50 + (100 - 125) / 100 x 80 = 30
        h.referenceColours[1] = kBlue;
        h.referenceValues[1] = 50; // y = 90
        rig.add(h);
        const QImage image = pageImage(rig.page);
        // Green covers all 161 pixels from x 20 to 180 on row 30 and none on row 29, so the line
        // is one row high and spans the plot's full width.
        QCOMPARE(countColour(image, QRect(20, 30, 161, 1), chartrig::rgb(kGreen)), 161);
        QCOMPARE(countColour(image, QRect(20, 29, 161, 1), chartrig::rgb(kGreen)), 0);
        // The blue line is counted over x 21 to 179, 159 pixels, leaving out the plot's two edge
        // columns.
        QCOMPARE(countColour(image, QRect(21, 90, 159, 1), chartrig::rgb(kBlue)), 159);
    }

    void twoLiveSamplesStandAtTheLastTwoPositions() {
        Rig rig({wordBlock(20)});
        HistoryTrend h = chartRecord(100);
        h.plot = QRect(20, 10, 198, 120);
        auto *chart = rig.add(h);
        rig.page.show();
        // Value 50 is half of the 0 to 100 range, so it lands at y = 10 + 120 / 2 = 70 on both
        // points.
        rig.sample({50, 50});
        refresh(chart);
        const std::vector<QPoint> got = chart->tracePoints(0);
        // cut(20 + 98 x 198 / 99) and the right edge held to x0 + W - 1.
        QCOMPARE(QList<QPoint>(got.begin(), got.end()), (QList<QPoint>{{216, 70}, {217, 70}}));
    }

    void pageModeStartsEachPageAtTheRightEdge() {
        Rig rig({wordBlock(20)});
        // The 0x100 bit selects page mode, as the data rows of the step test name it. P = 10
        // positions fit on a plot 90 wide.
        HistoryTrend h = chartRecord(10, 0x800 | 0x100);
        h.plot = QRect(20, 10, 90, 100);
        auto *chart = rig.add(h);
        rig.page.show();
        QList<int> xs;
        for (int v = 1; v <= 11; ++v) {
            rig.sample({v});
            refresh(chart);
            xs.append(chart->tracePoints(0).front().x()); // the page's oldest row
        }
        // For the first three samples the oldest point stays at x 109 = 20 + 90 - 1, so each new
        // sample is placed to its left and not at the right edge.
        QCOMPARE(xs.mid(0, 3), (QList<int>{109, 109, 109}));
        std::vector<QPoint> got = chart->tracePoints(0);
        QCOMPARE(got.size(), std::size_t(1)); // a new page with its first sample
        rig.sample({12});
        refresh(chart);
        got = chart->tracePoints(0);
        QCOMPARE(got.size(), std::size_t(2));
        // The second sample of the new page sits nine pixels left of the first at 109.
        QCOMPARE(got[1].x(), 100); // the page grows to the left
    }

    void stepsRunAlongTimeFirstInScrollAndValueFirstInPage_data() {
        QTest::addColumn<uint32_t>("mode");
        QTest::addColumn<QPoint>("drawn");
        QTest::addColumn<QPoint>("blank");
        // On this 100-high plot, 20 maps to y 90 and 80 maps to y 30. Column 70, between the two
        // points, shows which leg of the step is drawn first: the old value's level in scroll
        // mode, the new value's level in page mode.
        QTest::newRow("scroll") << 0u << QPoint(70, 90) << QPoint(70, 30);
        QTest::newRow("page") << 0x100u << QPoint(70, 30) << QPoint(70, 90);
    }
    void stepsRunAlongTimeFirstInScrollAndValueFirstInPage() {
        QFETCH(uint32_t, mode);
        QFETCH(QPoint, drawn);
        QFETCH(QPoint, blank);
        Rig rig({wordBlock(20)});
        HistoryTrend h = chartRecord(2, 0x800 | mode);
        h.plot = QRect(20, 10, 100, 100);
        h.pens[0].flags = 0x100;
        h.pens[0].lineColour = kRed;
        auto *chart = rig.add(h);
        rig.page.show();
        rig.sample({20});
        refresh(chart);
        rig.sample({80});
        refresh(chart);
        // Both samples must be on the trace before the image is taken, or there is no step to look
        // at.
        QCOMPARE(chart->tracePoints(0).size(), std::size_t(2));
        const QImage image = pageImage(rig.page);
        QVERIFY(near(image.pixelColor(drawn), chartrig::rgb(kRed)));
        QVERIFY(near(image.pixelColor(blank), kWhite));
        // Point (119, 60) is on the right edge halfway between the two levels, so the vertical leg
        // crosses it in both modes.
        QVERIFY(near(image.pixelColor(119, 60), chartrig::rgb(kRed)));
    }

    void cursorStyleSevenTakesTheStyleOfThePenBefore_data() {
        QTest::addColumn<uint8_t>("penStyle");
        QTest::addColumn<bool>("solid");
        QTest::newRow("after a dashed trace") << uint8_t(1) << false;
        QTest::newRow("after a solid trace") << uint8_t(0) << true;
    }
    void cursorStyleSevenTakesTheStyleOfThePenBefore() {
        QFETCH(uint8_t, penStyle);
        QFETCH(bool, solid);
        Rig rig({wordBlock(30)});
        HistoryTrend h = chartRecord(10);
        h.cursor = kBlue;
        h.cursorStyle = 7;
        h.pens[0].lineStyle = penStyle;
        h.pens[0].lineColour = kRed;
        auto *chart = rig.add(h);
        rig.page.show();
        // Twenty samples of 10 more than fill the ten positions, so a full trace sits under the
        // cursor.
        for (int v = 1; v <= 20; ++v)
            rig.sample({10});
        refresh(chart);
        command(chart, HMI_HistoryTrendChart::Hold);
        // The cursor's column comes from the same timePosition the traces use, counting the view's
        // cursor back from position 10.
        const int x = chart->timePosition(10 - chart->view().cursor);
        // Rows 11 to 129 give 119 pixels. A solid line must cover at least 117 of them, allowing a
        // little slack, while a dashed line must leave clear gaps and still show more than 20.
        const int drawn = columnCount(pageImage(rig.page), x, 11, 129, chartrig::rgb(kBlue));
        if (solid)
            QVERIFY2(drawn >= 117, qPrintable(QString::number(drawn)));
        else
            QVERIFY2(drawn > 20 && drawn < 100, qPrintable(QString::number(drawn)));
    }

    void labelTextsAndTheirPlace() {
        // labelText drops a zero fraction, so 3.0 prints as "3" while 2.5 keeps its decimals.
        QCOMPARE(charts::labelText(2.5), QString("2.5"));
        QCOMPARE(charts::labelText(3.0), QString("3"));
        Rig rig({wordBlock(20)});
        HistoryTrend h = chartRecord(10, 0x800 | 0x80);
        h.plot = QRect(60, 10, 120, 100);
        h.scale.colour = kGreen;
        h.scale.yLabels = 2;
        h.scale.yBottom = 2.5;
        h.scale.yTop = 3;
        // With two labels between 2.5 and 3, "3" sits near the plot top and "2.5" near its bottom,
        // both in the strip left of x 60. The count tolerance of 60 allows for antialiased text.
        h.scale.yTicks = 1; // one tick at the top
        rig.add(h);
        const QImage image = pageImage(rig.page);
        QVERIFY(countColour(image, QRect(0, 0, 56, 40), chartrig::rgb(kGreen), 60) > 0);   // "3"
        QVERIFY(countColour(image, QRect(0, 100, 56, 40), chartrig::rgb(kGreen), 60) > 0); // "2.5"
        // The single tick is three pixels, x 57 to 59, on the plot's top row 10. Rows 11 to 108
        // below it hold no green.
        QCOMPARE(countColour(image, QRect(57, 10, 3, 1), chartrig::rgb(kGreen)), 3);       // the tick
        QCOMPARE(countColour(image, QRect(57, 11, 3, 98), chartrig::rgb(kGreen)), 0);
    }

    void markersCoverTheirSquare_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<QRect>("square");
        // The marker is centred on (50, 40). Size 5 spans 47 to 51, two pixels each side. Size 4
        // spans 48 to 51, with the extra pixel on the right and bottom.
        QTest::newRow("odd size 5") << 5 << QRect(47, 37, 5, 5);
        QTest::newRow("even size 4") << 4 << QRect(48, 38, 4, 4);
    }
    void markersCoverTheirSquare() {
        QFETCH(int, size);
        QFETCH(QRect, square);
        Rig rig({wordBlock(20)});
        HistoryTrend h = chartRecord(1, 0x800 | 0x10);
        h.plot = QRect(50, 40, 100, 100);
        h.frame = colourWord(0, 0, 0);
        h.pens[0].markerColour = kRed;
        h.pens[0].markerShape = 1;
        h.pens[0].markerSize = uint8_t(size);
        auto *chart = rig.add(h);
        rig.page.show();
        rig.sample({100}); // the maximum: the top edge, at the only position x0
        refresh(chart);
        QCOMPARE(chart->tracePoints(0), (std::vector<QPoint>{{50, 40}}));
        const QImage image = pageImage(rig.page);
        // A margin of two pixels around the square holds no more red than the square itself, so
        // the marker spills nowhere and its square is filled completely.
        QCOMPARE(countColour(image, square.adjusted(-2, -2, 2, 2), chartrig::rgb(kRed)), size * size);
        QCOMPARE(countColour(image, square, chartrig::rgb(kRed)), size * size);
    }
};

QTEST_MAIN(HistoryTrendPaintTest)
#include "test_historytrendpaint.moc"
