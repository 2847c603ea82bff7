// Factory entries of the static parts: shape fields, widget boxes plain and rotated, in-page
// names and offsets, point lists, table sizes, library and embedded pictures, the text and the
// clock; then a whole page of them loaded from a screen file and checked by its pixels.
#include "core/globals.h"
#include "core/securitystore.h"
#include "parts/display/hmi_clock.h"
#include "parts/display/hmi_draw.h"
#include "parts/display/hmi_text.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "screen/recordwalk.h"
#include "screen/screenloader.h"
#include "screen/screentarget.h"
#include "support/pixelprobe.h"
#include "support/screenwriter.h"
#include "support/silentpage.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QPainter>
#include <QtTest>

using namespace screenfile;

namespace {

// The green matches colourWord(0, 160, 0) in the fixture page, so exact pixel compares can use it.
const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kGreen(0, 160, 0), kBlack(0, 0, 0), kWhite(255, 255, 255);

// Where a drawing type keeps its fields, written from the file layouts.
struct DrawLayout {
    uint16_t type;
    int box = -1;       // x, y, width, height of the shape (-1: none)
    int lineColor = -1; // u32
    int lineWidth = -1; // u8
    int angle = -1;     // u32 (-1: not rotated by the factory)
    // Offset of the box expected as the geometry when the record carries a nonzero angle.
    int rotatedBox = -1;
    // Offset of two u16 values, the rotation centre x then y.
    int centre = -1;
    int plainBox = -1; // -1: the shape box
    // The shape kind that the factory is expected to store for the type.
    int kind = 0;
};

// One row per drawing type, in the order {type, box, lineColor, lineWidth, angle, rotatedBox,
// centre, plainBox, kind}. These are the same offsets that placement() fills for the fixture page,
// e.g. angle 25 and plainBox 49 for type 10.
const QList<DrawLayout> &drawLayouts() {
    static const QList<DrawLayout> layouts = {
        {1, 0, -1, -1, 13, 25, 33, -1, 8},    {2, 0, 8, 13, 14, 26, 34, 38, 2},
        {4, -1, 1, 6, 9, 21, 29, 33, 13},     {5, 1, 13, 18, 19, 31, 39, 43, 5},
        {6, 1, 13, 18, 30, 42, 50, 54, 9},    {7, 0, 15, 13, 19, 31, 39, 43, 10},
        {8, 0, 19, 14, -1, -1, -1, -1, 11},   {9, 0, 21, 19, 25, -1, 45, 49, 12},
        {10, 0, 8, 21, 25, 37, 45, 49, 3},    {11, 0, 8, 21, 29, 41, 49, 53, 7},
        {12, 0, 8, 21, 25, 37, 45, 49, 4},    {13, -1, 1, 6, 20, 32, 40, 44, 6},
        {15, 35, 47, 52, 57, 69, 77, 81, 14}, {16, 0, 55, 60, 67, 79, 87, 91, 15},
    };
    return layouts;
}

// Linear lookup that returns null for a type not in the table. drawRecord and the box tests
// dereference the result, so they must be called only with listed types.
const DrawLayout *layoutOf(uint16_t type) {
    for (const DrawLayout &l : drawLayouts())
        if (l.type == type) return &l;
    return nullptr;
}

// Writes x, y, width and height as two i16 then two u16, covering offsets at to at + 7.
void box(BinWriter &p, int at, int16_t x, int16_t y, uint16_t w, uint16_t h) {
    p.i16(at, x).i16(at + 2, y).u16(at + 4, w).u16(at + 6, h);
}

// A record with distinct known values in every field the factory reads for the box tests.
PartRecordWriter drawRecord(uint16_t type, uint32_t angle) {
    const DrawLayout &l = *layoutOf(type);
    PartRecordWriter w(type, payloadSize(type), "draw");
    BinWriter &p = w.payload();
    if (l.box >= 0) box(p, l.box, 11, 12, 13, 14);
    if (l.lineColor >= 0) p.u32(l.lineColor, 0xAABBCCDD);
    if (l.lineWidth >= 0) p.u8(l.lineWidth, 4);
    if (l.angle >= 0) p.u32(l.angle, angle);
    if (l.rotatedBox >= 0) box(p, l.rotatedBox, 31, 32, 33, 34);
    if (l.centre >= 0) p.u16(l.centre, 5).u16(l.centre + 2, 6);
    if (l.plainBox >= 0) box(p, l.plainBox, 41, 42, 43, 44);
    // Types 4 and 13 get a point count of 0, so no point trail is expected after the record.
    if (type == 4 || type == 13) p.u16(7, 0);
    if (type == 8) p.u32(15, 0);
    // For type 16 the word at 8 is the option word. pointsAndTableSizes sets it to 3 | 2 << 10 and
    // expects three column widths and two row heights.
    if (type == 16) p.u32(8, 0);
    // Type 15's byte 54 selects a library picture when 1. Writing 0 plus an empty picture block
    // keeps the picture out of the box tests.
    if (type == 15) {
        p.u8(54, 0);
        w.trail(pictureBlock({}));
    }
    return w;
}

// Walks a one-record screen file and hands the record to the factory on layer.
struct Built {
    PartFactory::Outcome outcome = PartFactory::Outcome::NoPart;
    qsizetype end = 0;
    qsizetype fileSize = 0;
};
// The record is wrapped in a 400x300 screen file. Comparing end with fileSize shows whether the
// factory consumed every trailing byte.
Built buildOne(const QByteArray &recordBytes, const FactoryLayer &layer) {
    const QByteArray file = ScreenFileWriter().size(400, 300).add(recordBytes).bytes();
    RecordWalk walk(file.constData(), file.size());
    PartRecord record;
    Built built;
    built.fileSize = file.size();
    if (walk.next(record) != RecordWalk::Status::Record) return built;
    built.outcome = PartFactory::build(record, layer);
    built.end = record.endOffset;
    return built;
}

// The parts carry no meta-object of their own, so they are told apart by their C++ type.
template <typename T> QList<T *> childrenOf(QWidget &parent) {
    QList<T *> found;
    for (QObject *child : parent.children())
        if (auto *part = dynamic_cast<T *>(child)) found << part;
    return found;
}
template <typename T> T *onlyChild(QWidget &parent) {
    const QList<T *> children = childrenOf<T>(parent);
    return children.size() == 1 ? children.front() : nullptr;
}

QByteArray pngOf(const QColor &colour, int w = 16, int h = 16) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// --- the fixture page: one of each drawing, a text and a clock
QByteArray placement(BinWriter &p, int at, QRect plain) {
    p.u32(at, 0);
    box(p, at + 12, int16_t(plain.x()), int16_t(plain.y()), uint16_t(plain.width()),
        uint16_t(plain.height()));
    p.u16(at + 20, 0).u16(at + 22, 0);
    box(p, at + 24, int16_t(plain.x()), int16_t(plain.y()), uint16_t(plain.width()),
        uint16_t(plain.height()));
    return {};
}

// The colour word at 16 is blue. With pattern 6 on the red rectangle, the page check finds both
// red and blue inside it. Type 11 carries two extra u16 values at 25 and 27, which moves its
// placement to 29, matching its angle offset in the layout table.
QByteArray closedShape(uint16_t type, QRect r, uint32_t fill, uint8_t pattern, uint8_t border) {
    PartRecordWriter w(type, payloadSize(type));
    BinWriter &p = w.payload();
    box(p, 0, int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()));
    p.u32(8, colourWord(0, 0, 0)).u32(12, fill).u32(16, colourWord(0, 0, 255));
    p.u8(20, 0).u8(21, 2).u8(22, pattern).u8(23, 1).u8(24, border);
    if (type == 11) {
        p.u16(25, 12).u16(27, 12);
        placement(p, 29, r);
    } else {
        placement(p, 25, r);
    }
    return w.bytes();
}

// The end angle is written before the start, at 9 and 11. Type 6 carries a fill block, so its
// placement starts at 30. Type 5's starts at 19.
QByteArray arcShape(uint16_t type, QRect r, int16_t start, int16_t end) {
    PartRecordWriter w(type, payloadSize(type));
    BinWriter &p = w.payload();
    p.u8(0, 0);
    box(p, 1, int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()));
    p.i16(9, end).i16(11, start).u32(13, colourWord(0, 0, 0)).u8(17, 0).u8(18, 3);
    if (type == 6) {
        p.u32(19, colourWord(0, 160, 0)).u32(23, colourWord(0, 0, 0)).u8(27, 1).u8(28, 1).u8(29, 1);
        placement(p, 30, r);
    } else {
        placement(p, 19, r);
    }
    return w.bytes();
}

// The plain box is the rectangle through both points, grown by 2 up and down. From (10, 90) to
// (230, 90) that gives (10, 88, 221, 5).
QByteArray lineShape(QPoint a, QPoint b, uint8_t style) {
    PartRecordWriter w(2, 46);
    BinWriter &p = w.payload();
    p.i16(0, int16_t(a.x())).i16(2, int16_t(a.y())).i16(4, int16_t(b.x())).i16(6, int16_t(b.y()));
    p.u32(8, colourWord(0, 0, 0)).u8(12, style).u8(13, 3);
    placement(p, 14, QRect(a, b).normalized().adjusted(0, -2, 0, 2));
    return w.bytes();
}

// The point count goes at 7, and each point trails as two i16 values, 4 bytes per point. Type 13
// carries fill fields, so its placement starts at 20; type 4's starts at 9.
QByteArray pointShape(uint16_t type, const QList<QPoint> &points, QRect r) {
    PartRecordWriter w(type, payloadSize(type));
    BinWriter &p = w.payload();
    p.u8(0, 0).u32(1, colourWord(0, 0, 160)).u8(5, 0).u8(6, 2).u16(7, uint16_t(points.size()));
    if (type == 13) {
        p.u32(9, colourWord(255, 200, 0)).u32(13, colourWord(0, 0, 0)).u8(17, 4).u8(18, 1).u8(19, 1);
        placement(p, 20, r);
    } else {
        placement(p, 9, r);
    }
    BinWriter trail(4 * points.size());
    for (int i = 0; i < points.size(); ++i)
        trail.i16(4 * i, int16_t(points[i].x())).i16(4 * i + 2, int16_t(points[i].y()));
    w.trail(trail.data());
    return w.bytes();
}

// Writes a 37-byte type 1 record with the box at 0, the colour at 8 and the form at 12. The zero
// word at 13 is the angle offset from the layout table.
QByteArray markerShape(QRect r, uint8_t form, uint32_t colour) {
    PartRecordWriter w(1, 37);
    BinWriter &p = w.payload();
    box(p, 0, int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()));
    p.u32(8, colour).u8(12, form).u32(13, 0);
    return w.bytes();
}

// The library flag goes at 54 and the library number at 55, with placement at 57. The embedded
// picture trails as a picture block, which may be empty.
QByteArray pictureShape(QRect r, bool library, uint16_t number, const QByteArray &embedded) {
    PartRecordWriter w(15, 89);
    BinWriter &p = w.payload();
    box(p, 35, int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()));
    p.i16(43, int16_t(r.x())).i16(45, int16_t(r.y())).u32(47, colourWord(0, 0, 0)).u8(51, 0).u8(52, 2);
    p.u8(53, 1).u8(54, library ? 1 : 0).u16(55, number);
    placement(p, 57, r);
    w.trail(pictureBlock(embedded));
    return w.bytes();
}

// Draws the text into a transparent image the size of r and encodes it as PNG. It then writes a
// type 14 record whose u16 at 120 gives the length of the trailing "abc" block, which comes before
// the picture block.
QByteArray textPicture(QRect r, const QString &text) {
    QImage image(r.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        QFont font;
        font.setPixelSize(18);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, text);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    PartRecordWriter w(14, 122, "text");
    BinWriter &p = w.payload();
    box(p, 0, int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()));
    p.u16(8, 0).u32(96, 0).u16(116, 0).u16(118, 0).u16(120, 3);
    w.trail("abc").trail(pictureBlock(bytes));
    return w.bytes();
}

// The rectangle selected by selector is also written at 43: rectangle a when selector is nonzero,
// else b. Both rectangles are stored at 84 and 96, and the format fills a 32-byte field at 104.
QByteArray clockRecord(QRect a, QRect b, uint32_t selector, const QByteArray &format, uint8_t level = 0,
                       uint16_t options = 1u << 11) {
    PartRecordWriter w(36, 136, "clock");
    BinWriter &p = w.payload();
    const QRect used = selector ? a : b;
    box(p, 43, int16_t(used.x()), int16_t(used.y()), uint16_t(used.width()), uint16_t(used.height()));
    p.u16(55, 14).u8(57, 4).u8(58, 0).u32(59, colourWord(0, 0, 0)).u32(63, colourWord(0, 0, 255));
    p.u8(67, 0).u8(68, 2).u8(69, level).u16(70, options).u32(72, selector);
    box(p, 84, int16_t(a.x()), int16_t(a.y()), uint16_t(a.width()), uint16_t(a.height()));
    box(p, 96, int16_t(b.x()), int16_t(b.y()), uint16_t(b.width()), uint16_t(b.height()));
    p.text(104, format, 32);
    w.trail(pictureBlock({}));
    return w.bytes();
}

struct FixturePart {
    QRect rect;
};

// The page every drawing kind shares, 480 x 320.
QByteArray fixturePage() {
    ScreenFileWriter page;
    page.size(480, 320).colour(255, 255, 255);
    page.add(closedShape(10, QRect(10, 10, 100, 60), colourWord(255, 0, 0), 6, 1));
    page.add(closedShape(12, QRect(120, 10, 100, 60), colourWord(0, 160, 0), 1, 1));
    page.add(closedShape(11, QRect(230, 10, 100, 60), colourWord(255, 0, 0), 1, 1));
    page.add(arcShape(5, QRect(340, 10, 60, 60), 300, 30));
    page.add(arcShape(6, QRect(410, 10, 60, 60), 0, 90));
    page.add(lineShape(QPoint(10, 90), QPoint(230, 90), 1));
    page.add(markerShape(QRect(240, 80, 40, 40), 2, colourWord(255, 120, 0)));
    page.add(markerShape(QRect(290, 80, 40, 40), 0, colourWord(160, 0, 160)));
    page.add(pointShape(4, {{10, 180}, {50, 120}, {90, 180}, {130, 120}}, QRect(10, 120, 121, 61)));
    page.add(pointShape(13, {{150, 180}, {190, 120}, {230, 180}}, QRect(150, 120, 81, 61)));
    page.add(pictureShape(QRect(340, 80, 40, 40), true, 7, pngOf(kBlue)));
    page.add(pictureShape(QRect(390, 80, 40, 40), true, 7, {}));
    page.add(textPicture(QRect(10, 200, 220, 40), QStringLiteral("Line 1 ready")));
    page.add(clockRecord(QRect(250, 200, 220, 40), QRect(0, 0, 10, 10), 1, "yyyy-MM-dd hh:mm:ss"));
    page.add(drawRecord(7, 0).bytes()).add(drawRecord(16, 0).bytes()); // later modules paint these
    return page.bytes();
}

} // namespace

class FactoryDrawTest : public QObject {
    Q_OBJECT
private slots:
    // The loader is reset and given a 1 << 18-byte (262144) screen buffer before each test loads a
    // screen.
    void init() {
        resetCoreGlobals(4242);
        securityStore.resetAll();
        screenLoader.reset();
        screenLoader.allocateScreenBuffer(1 << 18);
    }

    void boxesAndFields_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("rotated");
        // Every type in the layout table is built once with angle 0 and once with angle 90.
        for (const DrawLayout &l : drawLayouts()) {
            QTest::addRow("type %d plain", l.type) << int(l.type) << false;
            QTest::addRow("type %d rotated", l.type) << int(l.type) << true;
        }
    }
    void boxesAndFields() {
        QFETCH(int, type);
        QFETCH(bool, rotated);
        const DrawLayout &l = *layoutOf(uint16_t(type));
        QWidget parent;
        const QByteArray bytes = drawRecord(uint16_t(type), rotated ? 90 : 0).bytes();
        const Built built = buildOne(bytes, {&parent});
        QCOMPARE(built.outcome, PartFactory::Outcome::Created);
        QCOMPARE(built.end, built.fileSize);
        HMI_Draw *draw = onlyChild<HMI_Draw>(parent);
        QVERIFY(draw);
        QCOMPARE(draw->objectName(), QStringLiteral("draw"));
        QVERIFY(draw->testAttribute(Qt::WA_TransparentForMouseEvents));
        const DrawShape &s = draw->shapeData();
        QCOMPARE(int(s.kind), l.kind);
        if (l.box >= 0) {
            QCOMPARE(QRect(s.x, s.y, s.width, s.height), QRect(11, 12, 13, 14));
        }
        if (l.lineColor >= 0) QCOMPARE(uint32_t(s.lineColor), 0xAABBCCDDu);
        if (l.lineWidth >= 0) QCOMPARE(uint16_t(s.lineWidth), uint16_t(4));

        // The geometry starts as the plain box, or the shape box when the type has none. A nonzero
        // angle switches to the rotated box where one exists. Type 6 then grows by 2 and type 11
        // by 4. Type 8, which has no angle, always takes the shape box widened by 2 on every side:
        // (9, 10, 17, 18).
        QRect expected = l.plainBox >= 0 ? QRect(41, 42, 43, 44) : QRect(11, 12, 13, 14);
        if (rotated && l.rotatedBox >= 0) expected = QRect(31, 32, 33, 34);
        if (rotated && type == 6) expected.setSize(expected.size() + QSize(2, 2));
        if (rotated && type == 11) expected.setSize(expected.size() + QSize(4, 4));
        if (type == 8) expected = QRect(11 - 2, 12 - 2, 13 + 4, 14 + 4);
        QCOMPARE(draw->geometry(), expected);
        if (l.angle >= 0) {
            QCOMPARE(draw->rotationAngle(), rotated ? 90 : 0);
            QCOMPARE(draw->rotationCentreX(), uint16_t(5));
            QCOMPARE(draw->rotationCentreY(), uint16_t(6));
        } else {
            QCOMPARE(draw->rotationAngle(), 0);
        }
    }

    void inPageWindowShiftsAndNames_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QRect>("shape"); // x, y, width, height of the record after the shift
        QTest::addColumn<QPoint>("params");
        // With origin (100, 50), the rectangle's box moves from (11, 12) to (111, 62). For the
        // line, both end points stored in the box fields move.
        QTest::newRow("rectangle") << 10 << QRect(111, 62, 13, 14) << QPoint(0, 0);
        QTest::newRow("line: both points") << 2 << QRect(111, 62, 113, 64) << QPoint(0, 0);
        // The polyline writes no box. The origin lands in param1 and param2 instead.
        QTest::newRow("polyline: origin as point offset") << 4 << QRect(0, 0, 0, 0) << QPoint(100, 50);
        // Type 8's box is not shifted, and its params hold the value this row lists.
        QTest::newRow("line scale keeps its coordinates")
            << 8 << QRect(11, 12, 13, 14) << QPoint(0x1111, 0x1111);
    }
    void inPageWindowShiftsAndNames() {
        QFETCH(int, type);
        QFETCH(QRect, shape);
        QFETCH(QPoint, params);
        QWidget parent;
        FactoryLayer layer{&parent};
        layer.slot = 1, layer.windowIndex = 12, layer.originX = 100, layer.originY = 50;
        QCOMPARE(buildOne(drawRecord(uint16_t(type), 0).bytes(), layer).outcome,
                 PartFactory::Outcome::Created);
        HMI_Draw *draw = onlyChild<HMI_Draw>(parent);
        QVERIFY(draw);
        QCOMPARE(draw->objectName(), QStringLiteral("sp1_12_draw"));
        QVERIFY(!draw->isHidden());
        const DrawShape &s = draw->shapeData();
        QCOMPARE(QRect(s.x, s.y, s.width, s.height), shape);
        QCOMPARE(QPoint(s.param1, s.param2), params);
        // Type 8 is placed by its widened shape box, the others by the plain box. The window
        // origin then shifts the geometry by (100, 50).
        const QRect plain = type == 8   ? QRect(9, 10, 17, 18)
                            : type == 4 ? QRect(41, 42, 43, 44)
                                        : QRect(41, 42, 43, 44);
        QCOMPARE(draw->geometry(), plain.translated(100, 50));
    }

    void pointsAndTableSizes() {
        QWidget parent;
        PartRecordWriter poly = drawRecord(13, 0);
        // The count 3 at offset 7 makes the factory read 12 trailing bytes, three points. The
        // third point is (-5, 6).
        poly.payload().u16(7, 3);
        poly.trail(BinWriter(12).i16(0, 1).i16(2, 2).i16(4, 3).i16(6, 4).i16(8, -5).i16(10, 6).data());
        const Built built = buildOne(poly.bytes(), {&parent});
        QCOMPARE(built.end, built.fileSize);
        HMI_Draw *draw = onlyChild<HMI_Draw>(parent);
        QVERIFY(draw);
        QCOMPARE(draw->pointCount(), uint16_t(3));
        QCOMPARE(draw->points()[2][0], int16_t(-5));
        QCOMPARE(draw->points()[2][1], int16_t(6));

        QWidget tableParent;
        PartRecordWriter table = drawRecord(16, 0);
        table.payload().u32(8, 3u | (2u << 10));
        // Nine colour words, 100 to 108, go at the listed offsets. tableColors keeps them in that
        // order.
        for (int i = 0; i < 9; ++i)
            table.payload().u32(QList<int>{12, 16, 21, 25, 29, 33, 38, 42, 61}[i], uint32_t(100 + i));
        BinWriter sizes(10 + 25);
        // Three column widths followed by two row heights, then 25 zero bytes that fill out the
        // trail.
        sizes.u16(0, 30).u16(2, 40).u16(4, 50).u16(6, 7).u16(8, 8);
        table.trail(sizes.data());
        const Built builtTable = buildOne(table.bytes(), {&tableParent});
        QCOMPARE(builtTable.end, builtTable.fileSize); // 6 + 4 size bytes, then 25 cell bytes
        HMI_Draw *grid = onlyChild<HMI_Draw>(tableParent);
        QVERIFY(grid);
        QCOMPARE(grid->columnWidths(), (std::vector<uint16_t>{30, 40, 50}));
        QCOMPARE(grid->rowHeights(), (std::vector<uint16_t>{7, 8}));
        QCOMPARE(grid->tableColors()[0], 100u);
        QCOMPARE(grid->tableColors()[8], 108u);
        QCOMPARE(uint32_t(grid->shapeData().option), 3u | (2u << 10));
    }

    void libraryAndEmbeddedPictures_data() {
        QTest::addColumn<bool>("library");
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<QColor>("shown");
        QTest::addColumn<int>("pictureFlag");
        // pictureFlag is 1 only when an embedded picture is present. The library picture, red,
        // shows only when nothing is embedded.
        QTest::newRow("embedded beats library") << true << true << kBlue << 1;
        QTest::newRow("library only") << true << false << kRed << 0;
        QTest::newRow("neither") << false << false << QColor() << 0;
        QTest::newRow("embedded only") << false << true << kBlue << 1;
    }
    void libraryAndEmbeddedPictures() {
        QFETCH(bool, library);
        QFETCH(bool, embedded);
        QFETCH(QColor, shown);
        QFETCH(int, pictureFlag);
        TempCwd cwd;
        // The library picture for number 7 is read from the project folder under the temporary
        // working directory.
        QVERIFY(cwd.write(projectFolder + "Parts/7.png", pngOf(kRed)));
        QWidget parent;
        buildOne(pictureShape(QRect(10, 10, 40, 40), library, 7, embedded ? pngOf(kBlue) : QByteArray()),
                 {&parent});
        HMI_Draw *draw = onlyChild<HMI_Draw>(parent);
        QVERIFY(draw);
        QCOMPARE(int(draw->shapeData().pictureFlag), pictureFlag);
        const QPixmap picture = draw->pixmap();
        if (!shown.isValid())
            QVERIFY(picture.isNull());
        else
            QCOMPARE(picture.toImage().pixelColor(3, 3), shown);
    }

    void missingLibraryPictureIsEmpty() {
        TempCwd cwd;
        QWidget parent;
        // No file exists for library number 9, so the pixmap stays null.
        buildOne(pictureShape(QRect(10, 10, 40, 40), true, 9, {}), {&parent});
        QVERIFY(onlyChild<HMI_Draw>(parent)->pixmap().isNull());
    }

    void textSkipsItsBlockAndTakesItsPicture() {
        QWidget parent;
        PartRecordWriter w(14, 122);
        BinWriter &p = w.payload();
        box(p, 0, 5, 6, 70, 20);
        // The u16 at 120 is the length, 40, of the block that trails before the picture. end equal
        // to the file size shows the block was skipped and the 4x4 picture taken.
        p.u32(96, 0).u16(120, 40);
        w.trail(QByteArray(40, 'x')).trail(pictureBlock(pngOf(kBlue, 4, 4)));
        FactoryLayer layer{&parent};
        layer.slot = 2, layer.windowIndex = 3, layer.originX = 10, layer.originY = 20;
        const Built built = buildOne(w.bytes(), layer);
        QCOMPARE(built.end, built.fileSize);
        HMI_Text *text = onlyChild<HMI_Text>(parent);
        QVERIFY(text);
        QCOMPARE(text->objectName(), QStringLiteral("sp2_3_text"));
        // Slot 2 with origin (10, 20) moves the box from (5, 6) to (15, 26).
        QCOMPARE(text->geometry(), QRect(15, 26, 70, 20));
        QCOMPARE(text->pixmap().size(), QSize(4, 4));

        QWidget rotatedParent;
        // With angle 90 at 96, the box at 108 becomes the geometry. The default layer adds no
        // origin.
        p.u32(96, 90);
        box(p, 108, 1, 2, 90, 90);
        buildOne(w.bytes(), {&rotatedParent});
        QCOMPARE(onlyChild<HMI_Text>(rotatedParent)->geometry(), QRect(1, 2, 90, 90));
    }

    void clockTakesRectangleByItsSelector_data() {
        QTest::addColumn<uint32_t>("selector");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("selector set: rectangle A") << 1u << QRect(10, 20, 100, 30);
        QTest::newRow("selector 0: rectangle B") << 0u << QRect(200, 100, 120, 40);
    }
    void clockTakesRectangleByItsSelector() {
        QFETCH(uint32_t, selector);
        QFETCH(QRect, expected);
        QWidget parent;
        buildOne(clockRecord(QRect(10, 20, 100, 30), QRect(200, 100, 120, 40), selector, "hh:mm", 3),
                 {&parent});
        HMI_Clock *clock = onlyChild<HMI_Clock>(parent);
        QVERIFY(clock);
        QCOMPARE(clock->objectName(), QStringLiteral("clock"));
        QCOMPARE(clock->geometry(), expected);
        QCOMPARE(clock->frameRect(), expected);
        QCOMPARE(clock->format(), QStringLiteral("hh:mm"));
        // Byte 69 of the record, level 3, ends up in the clock's gate.
        QCOMPARE(clock->gate().level, uint8_t(3));
        QVERIFY(clock->frameFlag());
        QVERIFY(!clock->pictureFlag());
    }

    void clockFormatWithoutNulStopsAtItsField() {
        QWidget parent;
        // 32 'y' bytes with no zero fill the whole field. Exactly 32 are expected, none from the
        // following bytes.
        buildOne(clockRecord(QRect(0, 0, 50, 20), QRect(), 1, QByteArray(32, 'y')), {&parent});
        QCOMPARE(onlyChild<HMI_Clock>(parent)->format(), QString(32, QLatin1Char('y')));
    }

    void fixturePageShowsEveryPart() {
        TempCwd cwd;
        QVERIFY(cwd.write(projectFolder + "Parts/7.png", pngOf(kRed)));
        // loadScreen for page 1 reads "image1.pag" from the project folder, and the library
        // picture for number 7 is written beside it.
        QVERIFY(cwd.write(projectFolder + "image1.pag", fixturePage()));
        SilentPage page;
        QVERIFY(screenLoader.loadScreen(&page, 1, "user"));
        QCOMPARE(screenLoader.lastLoadReport().partsCreated, 16u);
        // End means the walk stopped at the file's end rather than on a bad record.
        QCOMPARE(screenLoader.lastLoadReport().status, RecordWalk::Status::End);
        // Every part sits at its exact rectangle.
        const auto draws = childrenOf<HMI_Draw>(page);
        QCOMPARE(draws.size(), 14);
        QCOMPARE(draws[0]->geometry(), QRect(10, 10, 100, 60));
        QCOMPARE(draws[3]->geometry(), QRect(340, 10, 60, 60));
        QCOMPARE(draws[10]->geometry(), QRect(340, 80, 40, 40));
        QCOMPARE(childrenOf<HMI_Text>(page).front()->geometry(), QRect(10, 200, 220, 40));
        QCOMPARE(childrenOf<HMI_Clock>(page).front()->geometry(), QRect(250, 200, 220, 40));

        // When the variable is set, the page stays on screen for that many milliseconds.
        if (qEnvironmentVariableIsSet("PANELSIM_SHOW_FIXTURE")) {
            page.show();
            QTest::qWait(qEnvironmentVariableIntValue("PANELSIM_SHOW_FIXTURE"));
        }
        QEvent refresh(PartRefreshEvent);
        // The clock is refreshed so its text is drawn before the page is grabbed.
        QCoreApplication::sendEvent(childrenOf<HMI_Clock>(page).front(), &refresh);
        const QImage image = pageImage(page);
        // The area is inset by 4 from the rectangle (10, 10, 100, 60), so the border is not
        // counted.
        const int redInRect = countColour(image, QRect(14, 14, 92, 52), kRed, 0);
        const int blueInRect = countColour(image, QRect(14, 14, 92, 52), kBlue, 0);
        QVERIFY(redInRect > 0 && blueInRect > 0);                          // cross hatch over the fill
        // (170, 40) is the centre of the ellipse box (120, 10, 100, 60).
        QCOMPARE(image.pixelColor(170, 40), kGreen);                       // ellipse middle
        QCOMPARE(image.pixelColor(121, 11), kWhite);                       // outside the ellipse, in its box
        QCOMPARE(image.pixelColor(230, 10), kWhite);                       // the rounded corner
        QCOMPARE(image.pixelColor(280, 40), kRed);                         // rounded rectangle middle
        // The arc runs from 300 to 30 around (370, 40). It passes 0 degrees near x = 400 but never
        // 180 degrees near x = 340.
        QVERIFY(countColour(image, QRect(394, 36, 8, 8), kBlack, 60) > 0); // arc at 0 degrees
        QCOMPARE(countColour(image, QRect(338, 36, 6, 8), kBlack, 0), 0);  // no arc at 180
        // The sector covers 0 to 90 around (440, 40), so (450, 30) lies in its quarter and (425,
        // 55) does not.
        QCOMPARE(image.pixelColor(450, 30), kGreen);                       // sector's first quarter
        QCOMPARE(image.pixelColor(425, 55), kWhite);                       // not its third
        // The 3-pixel line at y = 90 covers rows 89 to 91. A dashed line leaves some of the 660
        // pixels white.
        QVERIFY(countColour(image, QRect(10, 89, 220, 3), kBlack, 0) < 3 * 220); // dashed line
        QVERIFY(countColour(image, QRect(10, 89, 220, 3), kBlack, 0) > 100);
        // (260, 110) lies inside the triangle in (240, 80, 40, 40). (242, 82) is a corner outside
        // it.
        QCOMPARE(image.pixelColor(260, 110), QColor(255, 120, 0)); // triangle marker
        QCOMPARE(image.pixelColor(242, 82), kWhite);
        QCOMPARE(image.pixelColor(310, 100), QColor(160, 0, 160));               // circle marker
        // These are the centres of the two 40x40 pictures at x = 340 and x = 390.
        QVERIFY(near(image.pixelColor(360, 100), kBlue));                        // embedded beats library
        QVERIFY(near(image.pixelColor(410, 100), kRed));                         // library picture
        QVERIFY(countColour(image, QRect(10, 200, 220, 40), kBlack, 120) > 20);  // the text picture
        QVERIFY(countColour(image, QRect(256, 206, 208, 28), kBlack, 120) > 20); // the clock's text
        // The top two rows of the clock's rectangle are its blue frame.
        QVERIFY(countColour(image, QRect(250, 200, 220, 2), kBlue, 0) > 200);    // its frame
    }
};

QTEST_MAIN(FactoryDrawTest)
#include "test_factorydraw.moc"
