// Drawing shapes: fills and patterns, line styles, arcs and sectors, markers, point paths,
// pictures, rotation, zero sizes and clicks that pass through to the part below.
#include "parts/display/hmi_draw.h"
#include "support/pixelprobe.h"

#include <QBuffer>
#include <QtTest>
#include <cmath>

namespace {

// Tests the drawing part by placing one HMI_Draw on a white page with placeDraw, then editing the
// shape record it paints from. Each test then grabs the page image and counts or probes pixel
// colours. Every test changes the record after placement and before pageImage, so the checks see
// the values set last. Data-driven slots pair a _data table of codes with expected counts or probe
// results. The arc, sector and point-path tests run both of their kinds on fresh pages. Helpers
// turn angles into page points and allow for strokes that land a pixel off.
const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kBlack(0, 0, 0), kWhite(255, 255, 255);

// Encodes a solid w by h image as PNG bytes in memory, so a test can load it through
// QPixmap::loadFromData. ARGB32 keeps the colour's alpha channel.
QByteArray pngOf(const QColor &colour, int w = 20, int h = 20) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A drawing at (x, y, w, h) on a 200 x 200 white page; the shape's record is left to the test.
HMI_Draw *placeDraw(QWidget &page, HMI_Draw::Kind kind, QRect rect) {
    // Both the widget geometry and the record come from the same rect, so the record's x, y, width
    // and height are in page coordinates.
    auto *draw = new HMI_Draw(&page);
    draw->setGeometry(rect);
    DrawShape &s = draw->shapeData();
    s.kind = kind;
    s.x = int16_t(rect.x());
    s.y = int16_t(rect.y());
    s.width = int16_t(rect.width());
    s.height = int16_t(rect.height());
    // The default colours make each role recognisable in the image: black for strokes, red for the
    // fill and blue for the pattern.
    s.lineColor = colourWord(0, 0, 0);
    s.lineWidth = 1;
    s.backColor = colourWord(255, 0, 0);
    s.patternColor = colourWord(0, 0, 255);
    return draw;
}

// The point at an angle (degrees, counter-clockwise from three o'clock) on a circle.
QPoint onCircle(QPoint centre, double radius, double degrees) {
    // Subtracts the sine because screen y grows downward. For example, centre (70, 70), radius 49
    // and 90 degrees give (70, 21), straight above the centre.
    const double r = degrees * M_PI / 180.0;
    return QPoint(int(std::lround(centre.x() + radius * std::cos(r))),
                  int(std::lround(centre.y() - radius * std::sin(r))));
}

// Whether the colour shows anywhere in the 3 x 3 pixels around p (strokes land a pixel either way).
bool around(const QImage &image, QPoint p, const QColor &colour, int tolerance = 60) {
    // Looks at a 3 x 3 square rather than the exact point, with a colour tolerance of 60 by
    // default, so anti-aliased or rounded strokes still count.
    return countColour(image, QRect(p.x() - 1, p.y() - 1, 3, 3), colour, tolerance) > 0;
}

} // namespace

class DrawTest : public QObject {
    Q_OBJECT
private slots:
    // Pattern 0 is expected to paint nothing. Codes 1 and 13 give a plain red fill, and code 6
    // mixes blue hatch lines into the red. With fillMode 0 only the outline is drawn.
    void rectangleFills_data() {
        QTest::addColumn<int>("pattern");
        QTest::addColumn<int>("border");
        QTest::addColumn<int>("fillMode");
        QTest::addColumn<int>("redPixels");  // -1: some, but not all
        QTest::addColumn<int>("bluePixels"); // likewise
        QTest::addColumn<int>("blackPixels");
        // Inner area 38 x 28 = 1064 pixels; the outline band is 1 pixel wide around it.
        QTest::newRow("pattern 0, no border: nothing") << 0 << 0 << 1 << 0 << 0 << 0;
        QTest::newRow("pattern 1: plain fill") << 1 << 0 << 1 << 1064 << 0 << 0;
        QTest::newRow("pattern 6: cross hatch over the fill") << 6 << 0 << 1 << -1 << -1 << 0;
        QTest::newRow("pattern 13: plain fill") << 13 << 0 << 1 << 1064 << 0 << 0;
        QTest::newRow("pattern 1 with border") << 1 << 1 << 1 << 1064 << 0 << -1;
        QTest::newRow("outline only") << 6 << 0 << 0 << 0 << 0 << -1;
    }
    void rectangleFills() {
        QFETCH(int, pattern);
        QFETCH(int, border);
        QFETCH(int, fillMode);
        QFETCH(int, redPixels);
        QFETCH(int, bluePixels);
        QFETCH(int, blackPixels);
        QWidget page;
        makeWhitePage(page, 200, 200);
        HMI_Draw *draw = placeDraw(page, HMI_Draw::Rectangle, QRect(10, 10, 40, 30));
        draw->shapeData().patternCode = uint8_t(pattern);
        draw->shapeData().borderFlag = uint8_t(border);
        draw->shapeData().fillMode = uint16_t(fillMode);
        const QImage image = pageImage(page);
        // The inner rectangle leaves out the one-pixel outline band, so black strokes never change
        // the fill counts. The exact fill count is 38 x 28 = 1064.
        const QRect inner(11, 11, 38, 28);
        const auto check = [&](const QColor &c, int expected) {
            const int n = countColour(image, inner, c, 0);
            if (expected < 0)
                QVERIFY2(n > 0 && n < 1064, qPrintable(QString::number(n)));
            else
                QCOMPARE(n, expected);
        };
        check(kRed, redPixels);
        check(kBlue, bluePixels);
        // Counts black over the whole part rectangle, so both the band and any stray strokes are
        // included.
        const int band = countColour(image, QRect(10, 10, 40, 30), kBlack, 0);
        if (blackPixels < 0)
            QVERIFY(band >= 40 + 28); // top and left edges; the far edges lie on the part's border
        else
            QCOMPARE(band, 0);
        // Nothing outside the part's rectangle.
        QCOMPARE(countColour(image, QRect(0, 0, 200, 9), kWhite, 0), 200 * 9);
    }

    // Style code 7 is expected to draw solid, the same as code 0.
    void lineStyles_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("solid");
        QTest::newRow("solid") << 0 << true;
        QTest::newRow("dash") << 1 << false;
        QTest::newRow("dot") << 2 << false;
        QTest::newRow("dash-dot-dot") << 4 << false;
        QTest::newRow("code 7 keeps solid") << 7 << true;
    }
    void lineStyles() {
        QFETCH(int, style);
        QFETCH(bool, solid);
        QWidget page;
        makeWhitePage(page, 200, 200);
        HMI_Draw *draw = placeDraw(page, HMI_Draw::Line, QRect(10, 10, 120, 20));
        DrawShape &s = draw->shapeData();
        s.x = 10, s.y = 20, s.width = 130, s.height = 20; // second point in page coordinates
        s.lineStyle = uint16_t(style);
        s.lineWidth = 2;
        const QImage image = pageImage(page);
        // Probes rows 19 and 20 from x = 12 to 111, which is 100 x 2 = 200 pixels. A 2-pixel pen
        // centred on y = 20 covers both rows, so a solid line fills all 200. Dashed and dotted
        // styles must leave between 20 and 180 dark pixels.
        const int dark = countColour(image, QRect(12, 19, 100, 2), kBlack, 0);
        if (solid)
            QCOMPARE(dark, 200);
        else
            QVERIFY(dark > 20 && dark < 180);
    }

    void lineWithEqualEndsDrawsNothing() {
        QWidget page;
        makeWhitePage(page, 100, 100);
        HMI_Draw *draw = placeDraw(page, HMI_Draw::Line, QRect(0, 0, 100, 100));
        // Both ends become (0, 0): x and y stay 0 from the rect. Even a 5-pixel pen must then
        // leave all 10000 pixels white.
        draw->shapeData().width = 0, draw->shapeData().height = 0;
        draw->shapeData().lineWidth = 5;
        QCOMPARE(countColour(pageImage(page), QRect(0, 0, 100, 100), kWhite, 0), 10000);
    }

    // Each row lists angles where the black stroke must show and angles that must stay blank. The
    // sweep runs counter-clockwise, so 300 to 30 passes through 0 and covers 90 degrees. Equal
    // angles mean a full circle.
    void arcs_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QList<int>>("drawnAt");
        QTest::addColumn<QList<int>>("blankAt");
        QTest::newRow("300 to 30 sweeps 90 through 0")
            << 300 << 30 << QList<int>{310, 345, 0, 20} << QList<int>{45, 90, 180, 270, 285};
        QTest::newRow("equal angles: full circle") << 90 << 90 << QList<int>{0, 90, 180, 270} << QList<int>{};
        QTest::newRow("0 to 90") << 0 << 90 << QList<int>{10, 45, 80} << QList<int>{135, 200, 315};
    }
    void arcs() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QList<int>, drawnAt);
        QFETCH(QList<int>, blankAt);
        // A sector's straight edges run from the centre to the ends. The rim probes are away from
        // those edges, so the arc and the sector share the same expectations.
        for (const bool sector : {false, true}) {
            QWidget page;
            makeWhitePage(page, 200, 200);
            HMI_Draw *draw =
                placeDraw(page, sector ? HMI_Draw::Sector : HMI_Draw::Arc, QRect(20, 20, 100, 100));
            DrawShape &s = draw->shapeData();
            // The record stores the end angle in param1 and the start angle in param2, the reverse
            // of the table's column order.
            s.param1 = int16_t(end);
            s.param2 = int16_t(start);
            s.lineWidth = 3;
            const QImage image = pageImage(page);
            // The centre of the 100 x 100 rectangle at (20, 20) is (70, 70). Radius 49, one pixel
            // inside the half-width of 50, lands on the 3-pixel stroke.
            const QPoint centre(70, 70);
            for (int a : drawnAt)
                QVERIFY2(around(image, onCircle(centre, 49, a), kBlack),
                         qPrintable(QStringLiteral("angle %1 sector %2").arg(a).arg(sector)));
            for (int a : blankAt)
                QVERIFY2(countColour(image, QRect(onCircle(centre, 49, a) - QPoint(1, 1), QSize(3, 3)),
                                     kWhite, 0) == 9,
                         qPrintable(QStringLiteral("angle %1 sector %2").arg(a).arg(sector)));
        }
    }

    // The slice from 300 to 30 contains 0 degrees. The point 30 pixels right of the centre, (100,
    // 70), must be red, while the points at 90 and 180 degrees lie outside the slice and stay
    // white.
    void sectorFillsItsSlice() {
        QWidget page;
        makeWhitePage(page, 200, 200);
        HMI_Draw *draw = placeDraw(page, HMI_Draw::Sector, QRect(20, 20, 100, 100));
        DrawShape &s = draw->shapeData();
        s.param2 = 300, s.param1 = 30;
        s.fillMode = 1, s.patternCode = 1, s.borderFlag = 1;
        const QImage image = pageImage(page);
        QCOMPARE(image.pixelColor(onCircle({70, 70}, 30, 0)), kRed);
        QCOMPARE(image.pixelColor(onCircle({70, 70}, 30, 180)), kWhite);
        QCOMPARE(image.pixelColor(onCircle({70, 70}, 30, 90)), kWhite);
    }

    void zeroSizesDrawNothing_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("rounded rectangle") << int(HMI_Draw::RoundedRectangle);
        QTest::newRow("marker") << int(HMI_Draw::Marker);
        QTest::newRow("sector") << int(HMI_Draw::Sector);
    }
    // Each kind is tried with zero width, then zero height, with fill, pattern and border all
    // switched on. Nonzero param1 and param2 keep the angles and marker values from being the
    // cause of an empty page.
    void zeroSizesDrawNothing() {
        QFETCH(int, kind);
        for (const bool zeroWidth : {true, false}) {
            QWidget page;
            makeWhitePage(page, 100, 100);
            HMI_Draw *draw = placeDraw(page, HMI_Draw::Kind(kind), QRect(10, 10, 60, 60));
            DrawShape &s = draw->shapeData();
            (zeroWidth ? s.width : s.height) = 0;
            s.param1 = 10, s.param2 = 10;
            s.fillMode = 1, s.patternCode = 1, s.borderFlag = 1;
            QCOMPARE(countColour(pageImage(page), QRect(0, 0, 100, 100), kWhite, 0), 10000);
        }
    }

    // For markers the lineStyle field picks the form: 0 circle, 1 square, 2 triangle. Only the
    // square is expected to reach the top-right corner at (68, 12) and the point (20, 15) near the
    // top-left.
    void markers_data() {
        QTest::addColumn<int>("form");
        QTest::addColumn<bool>("cornerFilled");
        QTest::addColumn<bool>("topLeftOfApexFilled");
        QTest::newRow("circle") << 0 << false << false;
        QTest::newRow("square") << 1 << true << true;
        QTest::newRow("triangle") << 2 << false << false;
    }
    void markers() {
        QFETCH(int, form);
        QFETCH(bool, cornerFilled);
        QFETCH(bool, topLeftOfApexFilled);
        QWidget page;
        makeWhitePage(page, 100, 100);
        HMI_Draw *draw = placeDraw(page, HMI_Draw::Marker, QRect(10, 10, 60, 60));
        draw->shapeData().lineStyle = uint16_t(form);
        const QImage image = pageImage(page);
        QCOMPARE(image.pixelColor(40, 50), kRed); // the middle is always filled
        QCOMPARE(image.pixelColor(68, 12) == kRed, cornerFilled);
        QCOMPARE(image.pixelColor(20, 15) == kRed, topLeftOfApexFilled);
        // Only the triangle is expected to fill the bottom-left corner of the 60 x 60 part.
        if (form == 2) QCOMPARE(image.pixelColor(12, 68), kRed); // bottom corners of the triangle
    }

    void pointPathsDrawEveryPoint() {
        for (const bool closed : {false, true}) {
            QWidget page;
            makeWhitePage(page, 200, 200);
            HMI_Draw *draw =
                placeDraw(page, closed ? HMI_Draw::Polygon : HMI_Draw::Polyline, QRect(0, 0, 200, 200));
            draw->shapeData().fillMode = 1, draw->shapeData().patternCode = 1,
            draw->shapeData().borderFlag = 1;
            // 300 points around a circle: the path's last segment ends at point 299.
            draw->allocatePoints(300);
            for (uint16_t i = 0; i < 300; ++i) {
                // Spreads the 300 points from 0 to 359 degrees, so point 298 lies at about 357.8
                // degrees and point 299 at exactly 359. The probe at 358.5 therefore falls on the
                // final segment.
                const QPoint p = onCircle({100, 100}, 80, i * 359.0 / 299.0);
                const int16_t xy[2] = {int16_t(p.x()), int16_t(p.y())};
                draw->setPoint(i, xy);
            }
            QCOMPARE(draw->pointCount(), uint16_t(300));
            const QImage image = pageImage(page);
            QVERIFY(around(image, onCircle({100, 100}, 80, 358.5), kBlack));
            // The centre is inside the ring of points. A closed polygon fills it red, while an
            // open polyline leaves it white.
            QCOMPARE(image.pixelColor(100, 100), closed ? kRed : kWhite);
        }
    }

    void pointPathWithoutPointsDrawsNothing() {
        QWidget page;
        makeWhitePage(page, 50, 50);
        // No points are ever allocated. Even with fillMode set, a polygon must leave all 50 x 50 =
        // 2500 pixels white.
        placeDraw(page, HMI_Draw::Polygon, QRect(0, 0, 50, 50))->shapeData().fillMode = 1;
        QCOMPARE(countColour(pageImage(page), QRect(0, 0, 50, 50), kWhite, 0), 2500);
    }

    void pictures_data() {
        QTest::addColumn<int>("library");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("embedded picture") << 0 << 255 << kBlue;
        QTest::newRow("library picture, opaque frame colour") << 1 << 255 << kBlue;
        // The alpha of the line colour acts as opacity for a library picture. Blue at 128/255 over
        // white gives 255 x (1 - 128/255) = 127 in red and green, with blue staying at 255.
        QTest::newRow("library picture at half opacity") << 1 << 128 << QColor(127, 127, 255);
        QTest::newRow("library picture, alpha 0") << 1 << 0 << kWhite;
    }
    void pictures() {
        QFETCH(int, library);
        QFETCH(int, alpha);
        QFETCH(QColor, expected);
        QWidget page;
        makeWhitePage(page, 100, 100);
        HMI_Draw *draw = placeDraw(page, HMI_Draw::Picture, QRect(10, 10, 40, 40));
        DrawShape &s = draw->shapeData();
        s.param1 = 10, s.param2 = 10;
        s.patternCode = uint8_t(library);
        s.pictureFlag = library ? 0 : 1;
        s.lineColor = colourWord(0, 0, 0, alpha);
        QPixmap picture;
        picture.loadFromData(pngOf(kBlue));
        draw->setPixmap(picture);
        const QImage image = pageImage(page);
        // A tolerance of 2 absorbs rounding in the blend. On failure the message shows the colour
        // actually found.
        QVERIFY2(near(image.pixelColor(30, 30), expected, 2), qPrintable(image.pixelColor(30, 30).name()));
    }

    void pictureFrameDrawnWithoutPicture() {
        QWidget page;
        makeWhitePage(page, 100, 100);
        HMI_Draw *draw = placeDraw(page, HMI_Draw::Picture, QRect(10, 10, 40, 40));
        // With no pixmap set, fillMode 1 is expected to draw only the frame. That makes the left
        // edge at x = 10 black and leaves the centre white.
        draw->shapeData().fillMode = 1; // frame flag
        const QImage image = pageImage(page);
        QCOMPARE(image.pixelColor(10, 30), kBlack);
        QCOMPARE(image.pixelColor(30, 30), kWhite);
    }

    void rotationTurnsTheLineClockwise() {
        QWidget page;
        makeWhitePage(page, 100, 100);
        HMI_Draw *draw = placeDraw(page, HMI_Draw::Line, QRect(0, 0, 100, 100));
        DrawShape &s = draw->shapeData();
        // The line runs horizontally from (20, 50) to (80, 50), through the rotation centre (50,
        // 50). A quarter turn should make it vertical.
        s.x = 20, s.y = 50, s.width = 80, s.height = 50;
        s.lineWidth = 2;
        draw->setRotation(50, 50, 90);
        const QImage image = pageImage(page);
        // Either column 49 or 50 may carry the turned line, because of how the 2-pixel pen rounds.
        QVERIFY(near(image.pixelColor(50, 25), kBlack, 0) || near(image.pixelColor(49, 25), kBlack, 0));
        QCOMPARE(image.pixelColor(25, 50), kWhite);
    }

    void unknownKindsPaintNothing() {
        // None of these kind codes is expected to paint anything, even with fill, pattern and
        // border switched on.
        for (const int kind : {0, 1, 11, 16, 200}) {
            QWidget page;
            makeWhitePage(page, 50, 50);
            HMI_Draw *draw = placeDraw(page, HMI_Draw::Kind(kind), QRect(0, 0, 50, 50));
            draw->shapeData().fillMode = 1, draw->shapeData().patternCode = 1,
            draw->shapeData().borderFlag = 1;
            QCOMPARE(countColour(pageImage(page), QRect(0, 0, 50, 50), kWhite, 0), 2500);
        }
    }

    void clicksReachThePartBelow() {
        QWidget page;
        makeWhitePage(page, 100, 100);
        auto *below = new QWidget(&page);
        below->setGeometry(0, 0, 100, 100);
        HMI_Draw *draw = placeDraw(page, HMI_Draw::Rectangle, QRect(10, 10, 50, 50));
        QCOMPARE(draw->objectName(), QStringLiteral("draw"));
        // The draw part covers (30, 30), yet childAt must return the widget beneath it. The draw
        // part is therefore expected to be skipped by hit testing.
        QCOMPARE(page.childAt(30, 30), below);
    }
};

// QTEST_MAIN creates the application and runs each private slot. The included moc file supplies
// the meta-object code that Q_OBJECT needs, because the class is defined in this .cpp.
QTEST_MAIN(DrawTest)
#include "test_draw.moc"
