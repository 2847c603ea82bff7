/*
 * Builds screen-file part records with PartRecordWriter, filling each payload at fixed byte
 * offsets. box() writes a rectangle in 8 bytes: signed x and y, then unsigned width and height.
 * placement() writes a 32-byte block that closedShape and lineShape put after their own fields.
 * textRecord renders its text to a PNG and stores it as the record's picture; clockRecord stores
 * an empty picture.
 */
#include "support/partrecords.h"

#include "support/binwriter.h"
#include "support/screenwriter.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

using screenfile::PartRecordWriter;

namespace partrecords {
namespace {
// Coordinates and sizes are cut to 16 bits, so only values within the 16-bit ranges survive as
// given.
void box(BinWriter &p, int at, QRect r) {
    p.i16(at, int16_t(r.x())).i16(at + 2, int16_t(r.y())).u16(at + 4, uint16_t(r.width()));
    p.u16(at + 6, uint16_t(r.height()));
}

// The shared placement block of the drawing types: not rotated, the plain box twice.
void placement(BinWriter &p, int at, QRect plain) {
    p.u32(at, 0);
    box(p, at + 12, plain);
    p.u16(at + 20, 0).u16(at + 22, 0);
    box(p, at + 24, plain);
}
} // namespace

QByteArray closedShape(uint16_t type, QRect r, uint32_t fill, uint8_t pattern, uint8_t border) {
    PartRecordWriter w(type, screenfile::payloadSize(type));
    BinWriter &p = w.payload();
    box(p, 0, r);
    p.u32(8, colour(0, 0, 0)).u32(12, fill).u32(16, colour(0, 0, 255));
    p.u8(20, 0).u8(21, 2).u8(22, pattern).u8(23, 1).u8(24, border);
    // Type 11 carries two extra 16-bit values, which moves its placement block from offset 25 to
    // 29.
    if (type == 11) {
        p.u16(25, 12).u16(27, 12);
        placement(p, 29, r);
    } else {
        placement(p, 25, r);
    }
    return w.bytes();
}

QByteArray lineShape(QPoint a, QPoint b, uint32_t lineColour, uint8_t width) {
    PartRecordWriter w(2, screenfile::payloadSize(2));
    BinWriter &p = w.payload();
    p.i16(0, int16_t(a.x())).i16(2, int16_t(a.y())).i16(4, int16_t(b.x())).i16(6, int16_t(b.y()));
    p.u32(8, lineColour).u8(12, 0).u8(13, width);
    // The placement box is the line's bounding rectangle grown by the width above and below. For
    // example, (0,0) to (10,0) at width 3 gives a box from y -3 to 3.
    placement(p, 14, QRect(a, b).normalized().adjusted(0, -width, 0, width));
    return w.bytes();
}

QByteArray textRecord(QRect r, const QString &text, int pixelSize, uint32_t ink) {
    QImage image(r.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        QFont font;
        font.setPixelSize(pixelSize);
        painter.setFont(font);
        // ink is in file colour order with red in the low byte, so it is unpacked byte by byte
        // into a QColor.
        painter.setPen(QColor(int(ink & 0xFF), int(ink >> 8 & 0xFF), int(ink >> 16 & 0xFF)));
        painter.drawText(image.rect(), Qt::AlignCenter, text);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    PartRecordWriter w(14, screenfile::payloadSize(14), "text");
    BinWriter &p = w.payload();
    box(p, 0, r);
    p.u16(8, 0).u32(96, 0).u16(116, 0).u16(118, 0).u16(120, 3);
    // The picture block follows the trailing text, so its bytes come after it in the record.
    w.trail("abc").trail(screenfile::pictureBlock(png));
    return w.bytes();
}

QByteArray clockRecord(QRect r, const QByteArray &format) {
    PartRecordWriter w(36, screenfile::payloadSize(36), "clock");
    BinWriter &p = w.payload();
    box(p, 43, r);
    p.u16(55, 14).u8(57, 4).u8(58, 0).u32(59, colour(0, 0, 0)).u32(63, colour(0, 0, 255));
    p.u8(67, 0).u8(68, 2).u8(69, 0).u16(70, 1u << 11).u32(72, 1);
    box(p, 84, r);
    box(p, 96, QRect(0, 0, 10, 10));
    p.text(104, format, 32);
    // A clock has no picture, so an empty picture block follows its payload.
    w.trail(screenfile::pictureBlock({}));
    return w.bytes();
}

} // namespace partrecords
