// Linear scales and tables painted from their shape records: major lines, centred minor ticks,
// base-line styles and tick side 3; table grids and frames, the diagonal corner cell of two
// headers, and tables without rows or columns; axes with inside ticks, a major count of 1, and
// their placement around the line width.
#include "parts/display/hmi_draw.h"
#include "parts/drawpartbuilder.h"
#include "screen/partfactory.h"
#include "support/binwriter.h"
#include "support/pixelprobe.h"

#include <QtTest>

namespace {

const QColor kBlack(0, 0, 0), kWhite(255, 255, 255), kRed(255, 0, 0), kBlue(0, 0, 255), kGreen(0, 255, 0);

HMI_Draw *placeDraw(QWidget &page, HMI_Draw::Kind kind, QRect shape, QRect part) {
    auto *draw = new HMI_Draw(&page);
    draw->setGeometry(part);
    DrawShape &s = draw->shapeData();
    s.kind = kind;
    s.x = int16_t(shape.x());
    s.y = int16_t(shape.y());
    s.width = int16_t(shape.width());
    s.height = int16_t(shape.height());
    s.lineColor = colourWord(0, 0, 0);
    s.lineWidth = 1;
    return draw;
}

// The rows of a column x (from y0 to y1) that are black.
QList<int> blackRows(const QImage &image, int x, int y0, int y1) {
    QList<int> rows;
    for (int y = y0; y <= y1; ++y)
        if (near(QColor(image.pixel(x, y)), kBlack, 60)) rows.append(y);
    return rows;
}

} // namespace

class DrawScalesTest : public QObject {
    Q_OBJECT
private slots:
    // Vertical, plain style, side 1, N = 4, S = 5, m = 6, height 100: full-width lines at 0, 25,
    // 50, 75 and 100, and in each division four centred 6-pixel ticks 5 pixels apart.
    void verticalPlainScale() {
        QWidget page;
        makeWhitePage(page, 200, 200);
        HMI_Draw *scale =
            placeDraw(page, HMI_Draw::TickScale, QRect(10, 10, 40, 100), QRect(10, 10, 41, 101));
        DrawShape &s = scale->shapeData();
        s.param1 = 4;
        s.param2 = 5;
        s.fillMode = 6;
        s.option = 0x01 | 1 << 2 | 0x20;
        const QImage image = pageImage(page);
        // At the left edge only the major lines.
        QCOMPARE(blackRows(image, 12, 10, 110), (QList<int>{10, 35, 60, 85, 110}));
        // At the middle the major lines and the ticks.
        QList<int> middle;
        for (int l = 0; l <= 4; ++l) {
            middle.append(10 + 25 * l);
            if (l < 4)
                for (int h = 1; h < 5; ++h)
                    middle.append(10 + 25 * l + 5 * h);
        }
        QCOMPARE(blackRows(image, 30, 10, 110), middle);
        // The ticks are 6 pixels long, centred on x0 + W / 2.
        QVERIFY(near(QColor(image.pixel(10 + 20 - 3 + 1, 15)), kBlack, 60));
        QVERIFY(near(QColor(image.pixel(10 + 20 + 3 - 1, 15)), kBlack, 60));
        QCOMPARE(QColor(image.pixel(10 + 20 - 6, 15)), kWhite);
        QCOMPARE(QColor(image.pixel(10 + 20 + 6, 15)), kWhite);
    }

    void nothingToDraw_data() {
        QTest::addColumn<int>("divisions");
        QTest::addColumn<int>("flags");
        QTest::newRow("base-line style, side 3") << 4 << (0x01 | 3 << 2 | 0x10 | 0x20);
        QTest::newRow("N = 0") << 0 << (0x01 | 1 << 2 | 0x20);
    }
    void nothingToDraw() {
        QFETCH(int, divisions);
        QFETCH(int, flags);
        QWidget page;
        makeWhitePage(page, 200, 200);
        HMI_Draw *scale =
            placeDraw(page, HMI_Draw::TickScale, QRect(10, 10, 40, 100), QRect(10, 10, 41, 101));
        scale->shapeData().param1 = int16_t(divisions);
        scale->shapeData().param2 = 5;
        scale->shapeData().option = uint32_t(flags);
        QCOMPARE(countColour(pageImage(page), QRect(10, 10, 41, 101), kBlack, 60), 0);
    }

    // Horizontal base-line style, side 2: a full-height line at x0, the base line along the
    // bottom edge and full-height major lines at each division's end.
    void horizontalBaseLine() {
        QWidget page;
        makeWhitePage(page, 200, 200);
        HMI_Draw *scale =
            placeDraw(page, HMI_Draw::TickScale, QRect(10, 10, 100, 20), QRect(10, 10, 101, 21));
        scale->shapeData().param1 = 2;
        scale->shapeData().param2 = 1;
        scale->shapeData().option = 0x00 | 2 << 2 | 0x10;
        const QImage image = pageImage(page);
        for (int x : {10, 60, 110})
            QVERIFY2(near(QColor(image.pixel(x, 15)), kBlack, 60), qPrintable(QString::number(x)));
        QVERIFY(near(QColor(image.pixel(35, 30)), kBlack, 60));
        QCOMPARE(QColor(image.pixel(35, 15)), kWhite);
    }

    void axesInside_data() {
        QTest::addColumn<int>("majors");
        QTest::addColumn<bool>("ticks");
        QTest::newRow("three majors") << 3 << true;
        QTest::newRow("a major count of 1") << 1 << false;
    }
    // Inside ticks, lw = 1 (c = 1), t = 6, W = H = 100: the vertical axis at x = 1, major ticks at
    // y = 1 and 51 six pixels long, minor ticks half as long at 26 and 76; the horizontal axis at
    // y = 100 with a major tick at x = 51.
    void axesInside() {
        QFETCH(int, majors);
        QFETCH(bool, ticks);
        QWidget page;
        makeWhitePage(page, 200, 200);
        HMI_Draw *axes = placeDraw(page, HMI_Draw::LineScale, QRect(0, 0, 100, 100), QRect(10, 10, 101, 101));
        DrawShape &s = axes->shapeData();
        s.fillMode = 6;
        s.param1 = int16_t(majors);
        s.param2 = int16_t(majors | 1 << 8);
        s.lineStyle = 0;
        s.option = 1;
        const QImage image = pageImage(page);
        auto black = [&](int x, int y) { return near(QColor(image.pixel(10 + x, 10 + y)), kBlack, 60); };
        QVERIFY(black(1, 40));
        QVERIFY(black(60, 100));
        QCOMPARE(black(5, 51), ticks);
        QCOMPARE(black(3, 26), ticks);
        QVERIFY(!black(6, 26));
        QCOMPARE(black(51, 96), ticks);
        QVERIFY(!black(30, 30));
    }

    // Axes with lw = 3 stand one pixel up and left of the record's x and y, 3 pixels larger.
    void axesPlacement() {
        QWidget page;
        BinWriter payload(43);
        payload.i16(0, 20).i16(2, 30).u16(4, 100).u16(6, 50).u16(8, 4).u8(10, 3).u8(12, 3).u8(14, 3);
        payload.u32(15, 1 << 4).u32(19, colourWord(0, 0, 0));
        const QByteArray bytes = payload.data();
        PartRecord r;
        r.type = 8;
        r.payload = {bytes.constData(), bytes.size()};
        FactoryLayer layer;
        layer.parent = &page;
        QWidget *axes = drawbuild::buildDraw(r, layer);
        QVERIFY(axes);
        QCOMPARE(axes->geometry(), QRect(19, 29, 103, 53));
    }

    void circularSweep_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("drawn"); // of top, left, bottom, right: where the arc shows
        QTest::newRow("0-180: upper half") << 0 << 180 << 0 << 0 << "TLR";
        QTest::newRow("0-180 rotated 90: right half") << 0 << 180 << 90 << 0 << "TBR";
        QTest::newRow("90-90: full circle") << 90 << 90 << 0 << 0 << "TLBR";
        QTest::newRow("position 3: nothing") << 0 << 180 << 0 << 3 << "";
    }
    void circularSweep() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, rotation);
        QFETCH(int, position);
        QFETCH(QString, drawn);
        QWidget page;
        makeWhitePage(page, 200, 200);
        HMI_Draw *scale =
            placeDraw(page, HMI_Draw::CircularScale, QRect(10, 10, 100, 100), QRect(10, 10, 100, 100));
        DrawShape &s = scale->shapeData();
        s.param1 = int16_t(end);
        s.param2 = int16_t(start);
        s.backColor = 6;
        s.patternColor = 3;
        s.option = uint32_t(position | 0x04 | 0x08 | 4 << 5 | 2 << 13);
        if (rotation != 0) scale->setRotation(60, 60, rotation);
        const QImage image = pageImage(page);
        const QPoint probes[] = {{60, 12}, {12, 60}, {60, 107}, {107, 60}};
        QString seen;
        for (int i = 0; i < 4; ++i) {
            const QPoint at = probes[i];
            if (countColour(image, QRect(at.x() - 3, at.y() - 3, 7, 7), kBlack, 60) > 0) seen += "TLBR"[i];
        }
        QCOMPARE(seen, drawn);
    }

    // Filled with both headers and pattern code 1: the corner cell is split along its diagonal,
    // header row colour above it, header column colour below.
    void tableCornerCell() {
        QWidget page;
        makeWhitePage(page, 200, 200);
        HMI_Draw *table = placeDraw(page, HMI_Draw::Table, QRect(10, 10, 120, 80), QRect(10, 10, 121, 81));
        const uint16_t heights[] = {40, 20, 20};
        const uint16_t widths[] = {40, 40, 40};
        table->setRowHeights(3, heights);
        table->setColumnWidths(3, widths);
        table->setTableColors(colourWord(255, 0, 0), 0, 0, 0, colourWord(0, 0, 255), 0, 0, 0,
                              colourWord(0, 0, 0));
        DrawShape &s = table->shapeData();
        s.option = 3 | 1 << 8 | 3 << 10 | 1 << 18 | 1 << 20;
        s.patternCode = 1;
        s.backColor = colourWord(0, 255, 0);
        const QImage image = pageImage(page);
        QVERIFY(near(QColor(image.pixel(10 + 30, 10 + 8)), kRed, 10));     // upper right of the corner
        QVERIFY(near(QColor(image.pixel(10 + 8, 10 + 30)), kBlue, 10));    // lower left
        QVERIFY(near(QColor(image.pixel(10 + 100, 10 + 20)), kRed, 10));   // header row
        QVERIFY(near(QColor(image.pixel(10 + 20, 10 + 70)), kBlue, 10));   // header column
        QVERIFY(near(QColor(image.pixel(10 + 100, 10 + 70)), kGreen, 10)); // background
    }

    // Unfilled: only the grid and the frame, whatever the colours; no rows or columns: the frame.
    void tableGridOnly_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::newRow("3 x 3") << 3 << 3;
        QTest::newRow("no rows, no columns") << 0 << 0;
    }
    void tableGridOnly() {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QWidget page;
        makeWhitePage(page, 200, 200);
        HMI_Draw *table = placeDraw(page, HMI_Draw::Table, QRect(10, 10, 120, 80), QRect(10, 10, 121, 81));
        const uint16_t heights[] = {40, 20, 20};
        const uint16_t widths[] = {40, 40, 40};
        table->setRowHeights(uint16_t(rows), heights);
        table->setColumnWidths(uint16_t(columns), widths);
        table->setTableColors(colourWord(255, 0, 0), 0, 0, 0, colourWord(0, 0, 255), 0, 0, 0,
                              colourWord(0, 0, 0));
        table->shapeData().option = uint32_t(rows | 1 << 8 | columns << 10 | 1 << 18);
        table->shapeData().patternCode = 1;
        table->shapeData().backColor = colourWord(0, 255, 0);
        const QImage image = pageImage(page);
        QCOMPARE(countColour(image, QRect(11, 11, 119, 79), kRed, 10), 0);
        QCOMPARE(countColour(image, QRect(11, 11, 119, 79), kGreen, 10), 0);
        QVERIFY(near(QColor(image.pixel(10, 50)), kBlack, 60));               // frame
        QCOMPARE(near(QColor(image.pixel(50, 70)), kBlack, 60), columns > 0); // column line at 40
        QCOMPARE(near(QColor(image.pixel(70, 50)), kBlack, 60), rows > 0);    // row line at 40
    }
};

QTEST_MAIN(DrawScalesTest)
#include "test_drawscales.moc"
