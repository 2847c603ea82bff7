/*
 * Builds the drawn shapes, texts and clocks of a screen from walked part records. buildDraw fills
 * one DrawShape from type-specific offsets, moves it by the in-page window origin, derives the
 * widget rectangle from the plain or rotated box, and then hands over rotation, points, table
 * sizes and pictures. finishForLayer ends every builder here and in the display builder: parts of
 * an in-page window get an "sp<slot>_<window>_" name prefix, which the picture helpers read to
 * pick the page group, and are then shown.
 */
#include "parts/drawpartbuilder.h"

#include "parts/display/hmi_clock.h"
#include "parts/display/hmi_draw.h"
#include "parts/display/hmi_text.h"
#include "parts/display/partframe.h"
#include "screen/partfactory.h"

#include <QPixmap>

namespace drawbuild {

namespace {

// Where a type keeps its fields: the shape box, the rotation and the two widget boxes.
struct Placement {
    int centre;     // u16 centre x; centre y follows
    int angle;      // u32 angle
    int rotatedBox; // x, y, width, height
    int plainBox;
};

QRect boxAt(const PartRecord &r, int at) {
    // Signed x and y, then unsigned width and height: eight bytes starting at at.
    return QRect(r.i16(at), r.i16(at + 2), r.u16(at + 4), r.u16(at + 6));
}

QPixmap decoded(const ByteView &bytes) {
    QPixmap pixmap;
    if (!bytes.empty()) pixmap.loadFromData(bytes.bytes(), uint(bytes.size));
    return pixmap;
}

void readPoints(HMI_Draw &draw, const PartRecord &r) {
    const uint16_t count = r.u16(7);
    const RecordArray points = r.arrays.empty() ? RecordArray{} : r.arrays.front();
    // The walk took exactly count points; a record without them gets none.
    const uint16_t usable = points.count == count && points.entrySize == 4 ? count : 0;
    // Allocation runs even for 0 points, so the shape always gets a point count.
    draw.allocatePoints(usable);
    for (uint16_t i = 0; i < usable; ++i) {
        int16_t xy[2];
        // memcpy reads the two int16 values without depending on the entry's alignment.
        std::memcpy(xy, points.entry(i).data, sizeof xy);
        draw.setPoint(i, xy);
    }
}

// Reads the table's widths and heights; the per-cell bytes after them stay unread.
void readTableSizes(HMI_Draw &draw, const PartRecord &r) {
    const uint32_t option = r.u32(8);
    // Columns come from the low 8 bits and rows from bits 10 to 17; option 0x0C05 gives 5 columns
    // and 3 rows.
    const uint16_t columns = option & 0xFF;
    const uint16_t rows = (option >> 10) & 0xFF;
    const auto collect = [&r](size_t index, uint16_t count) {
        std::vector<uint16_t> sizes;
        // An array that is absent, holds another count or is not two bytes per entry gives an
        // empty vector, so that dimension is set with count 0.
        if (index < r.arrays.size() && r.arrays[index].count == count && r.arrays[index].entrySize == 2) {
            sizes.resize(count);
            if (count) std::memcpy(sizes.data(), r.arrays[index].data, size_t(count) * 2);
        }
        return sizes;
    };
    const std::vector<uint16_t> widths = collect(0, columns);
    const std::vector<uint16_t> heights = collect(1, rows);
    draw.setColumnWidths(uint16_t(widths.size()), widths.data());
    draw.setRowHeights(uint16_t(heights.size()), heights.data());
}

void fillShape(DrawShape &s, const PartRecord &r) {
    // Each case reads its fields at its own offsets; types without a case, such as 3 and 14, leave
    // the shape untouched.
    switch (r.type) {
    case 1:
        s.kind = HMI_Draw::Marker;
        s.x = r.i16(0), s.y = r.i16(2), s.width = int16_t(r.u16(4)), s.height = int16_t(r.u16(6));
        s.backColor = r.u32(8);
        s.lineStyle = r.u8(12);
        break;
    case 2:
        s.kind = HMI_Draw::Line;
        // For a line, width and height are read signed and are shifted with the origin like x and
        // y (see shiftShape).
        s.x = r.i16(0), s.y = r.i16(2), s.width = r.i16(4), s.height = r.i16(6);
        s.lineColor = r.u32(8);
        s.lineStyle = r.u8(12);
        s.lineWidth = r.u8(13);
        break;
    case 4:
    case 13:
        s.kind = r.type == 4 ? HMI_Draw::Polyline : HMI_Draw::Polygon;
        s.lineColor = r.u32(1);
        s.lineStyle = r.u8(5);
        s.lineWidth = r.u8(6);
        // Polylines and polygons carry no box here; param1 and param2 start at 0 and later hold
        // the window origin.
        s.param1 = s.param2 = 0;
        if (r.type == 13) {
            s.backColor = r.u32(9);
            s.patternColor = r.u32(13);
            s.patternCode = r.u8(17);
            s.fillMode = r.u8(18);
            s.borderFlag = r.u8(19);
        }
        break;
    case 5:
    case 6:
        s.kind = r.type == 5 ? HMI_Draw::Arc : HMI_Draw::Sector;
        s.x = r.i16(1), s.y = r.i16(3), s.width = int16_t(r.u16(5)), s.height = int16_t(r.u16(7));
        s.param1 = r.i16(9);
        s.param2 = r.i16(11);
        s.lineColor = r.u32(13);
        s.lineStyle = r.u8(17);
        s.lineWidth = r.u8(18);
        s.option = r.u8(0);
        if (r.type == 6) {
            s.backColor = r.u32(19);
            s.patternColor = r.u32(23);
            s.patternCode = r.u8(27);
            s.fillMode = r.u8(28);
            s.borderFlag = r.u8(29);
        }
        break;
    case 7:
        s.kind = HMI_Draw::TickScale;
        s.x = r.i16(0), s.y = r.i16(2), s.width = int16_t(r.u16(4)), s.height = int16_t(r.u16(6));
        s.param1 = r.u8(8);
        s.param2 = r.u8(9);
        s.fillMode = r.u16(10);
        s.lineStyle = r.u8(12);
        s.lineWidth = r.u8(13);
        s.option = r.u8(14);
        s.lineColor = r.u32(15);
        break;
    case 8:
        s.kind = HMI_Draw::LineScale;
        s.x = r.i16(0), s.y = r.i16(2), s.width = int16_t(r.u16(4)), s.height = int16_t(r.u16(6));
        s.fillMode = r.u16(8);
        s.param1 = int16_t(r.u16(10));
        s.param2 = int16_t(r.u16(12));
        s.lineWidth = r.u8(14);
        // Style is bits 2 and 3 and option is bit 4 of the 32-bit word at 15: 0x1C gives style 3
        // and option 1.
        s.lineStyle = (r.u32(15) >> 2) & 0x3;
        s.option = (r.u32(15) >> 4) & 0x1;
        s.lineColor = r.u32(19);
        break;
    case 9:
        s.kind = HMI_Draw::CircularScale;
        s.x = r.i16(0), s.y = r.i16(2), s.width = int16_t(r.u16(4)), s.height = int16_t(r.u16(6));
        s.backColor = r.u16(9);
        s.patternColor = r.u16(12);
        s.param1 = r.i16(14);
        s.param2 = r.i16(16);
        s.lineStyle = r.u8(18);
        s.lineWidth = r.u8(19);
        s.lineColor = r.u32(21);
        // Three fields are packed into option: u8(11) times 8192, u8(8) times 32, and the low 5
        // bits of u8(20). Bytes 1, 2 and 35 give 8192 + 64 + 3 = 8259.
        s.option = uint32_t(r.u8(11)) * 8192 + uint32_t(r.u8(8)) * 32 + (r.u8(20) & 31);
        break;
    case 10:
    case 11:
    case 12:
        s.kind = r.type == 10   ? HMI_Draw::Rectangle
                 : r.type == 11 ? HMI_Draw::RoundedRectangle
                                : HMI_Draw::Ellipse;
        s.x = r.i16(0), s.y = r.i16(2), s.width = int16_t(r.u16(4)), s.height = int16_t(r.u16(6));
        s.lineColor = r.u32(8);
        s.backColor = r.u32(12);
        s.patternColor = r.u32(16);
        s.lineStyle = r.u8(20);
        s.lineWidth = r.u8(21);
        s.patternCode = r.u8(22);
        s.fillMode = r.u8(23);
        s.borderFlag = r.u8(24);
        if (r.type == 11) {
            s.param1 = r.i16(25);
            s.param2 = r.i16(27);
        }
        break;
    case 15:
        s.kind = HMI_Draw::Picture;
        s.x = r.i16(35), s.y = r.i16(37), s.width = int16_t(r.u16(39)), s.height = int16_t(r.u16(41));
        s.param1 = r.i16(43);
        s.param2 = r.i16(45);
        s.lineColor = r.u32(47);
        s.lineStyle = r.u8(51);
        s.lineWidth = r.u8(52);
        s.fillMode = r.u8(53);
        s.patternCode = r.u8(54);
        s.option = r.u16(55);
        // Any nonzero word at 57 becomes flag 1.
        s.borderFlag = r.u32(57) != 0 ? 1 : 0;
        break;
    case 16:
        s.kind = HMI_Draw::Table;
        s.x = r.i16(0), s.y = r.i16(2), s.width = int16_t(r.u16(4)), s.height = int16_t(r.u16(6));
        s.option = r.u32(8);
        s.borderFlag = r.u8(20);
        s.pictureFlag = r.u8(37);
        s.backColor = r.u32(46);
        s.patternColor = r.u32(50);
        s.patternCode = r.u8(54);
        s.lineColor = r.u32(55);
        s.lineStyle = r.u8(59);
        s.lineWidth = r.u8(60);
        s.param1 = r.u8(65);
        s.param2 = r.u8(66);
        break;
    default:
        break;
    }
}

// The in-page window moves the shape's page coordinates with its origin; the line scale
// keeps its stored coordinates and only its widget moves.
void shiftShape(DrawShape &s, uint16_t type, int16_t ox, int16_t oy) {
    // A zero origin, as on the page itself, leaves the shape as read.
    if (ox == 0 && oy == 0) return;
    switch (type) {
    case 4:
    case 13:
        // Their points are not moved; the origin is stored in param1 and param2 instead.
        s.param1 = ox;
        s.param2 = oy;
        return;
    case 8:
        return;
    default:
        break;
    }
    s.x = int16_t(s.x + ox);
    s.y = int16_t(s.y + oy);
    // A line's second coordinate pair moves with the origin too.
    if (type == 2) {
        s.width = int16_t(s.width + ox);
        s.height = int16_t(s.height + oy);
    }
    // The picture's second pair, held in param1 and param2, is shifted as well.
    if (type == 15) {
        s.param1 = int16_t(s.param1 + ox);
        s.param2 = int16_t(s.param2 + oy);
    }
}

// Types without a placement, line scale 8 among them, get no rotation, and the caller's p stays
// zeroed.
bool placementOf(uint16_t type, Placement &p) {
    switch (type) {
    case 1:
        p = {33, 13, 25, 0};
        return true;
    case 2:
        p = {34, 14, 26, 38};
        return true;
    case 4:
        p = {29, 9, 21, 33};
        return true;
    case 5:
        p = {39, 19, 31, 43};
        return true;
    case 6:
        p = {50, 30, 42, 54};
        return true;
    case 7:
        p = {39, 19, 31, 43};
        return true;
    case 9:
        p = {45, 25, 49, 49};
        return true;
    case 10:
    case 12:
        p = {45, 25, 37, 49};
        return true;
    case 11:
        p = {49, 29, 41, 53};
        return true;
    case 13:
        p = {40, 20, 32, 44};
        return true;
    case 15:
        p = {77, 57, 69, 81};
        return true;
    case 16:
        p = {87, 67, 79, 91};
        return true;
    default:
        return false;
    }
}

QRect widgetRect(const PartRecord &r, const DrawShape &s, const Placement &p) {
    if (r.type == 8) {
        // The line scale's widget grows by the line width around its box. Box (10,20,100,4) with
        // width 3 gives (9,19,103,7): half the width, rounded down, moves out to the left and top,
        // and the whole width is added to the size.
        const int w = r.u8(14);
        const QRect box = boxAt(r, 0);
        return QRect(box.x() - w / 2, box.y() - w / 2, box.width() + w, box.height() + w);
    }
    if (r.type == 9) return boxAt(r, p.plainBox); // one box whatever the angle
    // A zero angle uses the plain box; any other angle uses the rotated box.
    if (r.u32(p.angle) == 0) return boxAt(r, p.plainBox);
    QRect box = boxAt(r, p.rotatedBox);
    // Sectors grow by half the line width and rounded rectangles by the whole line width.
    if (r.type == 6) box.setSize(box.size() + QSize(s.lineWidth / 2, s.lineWidth / 2));
    if (r.type == 11) box.setSize(box.size() + QSize(s.lineWidth, s.lineWidth));
    return box;
}

} // namespace

void finishForLayer(QWidget &part, const FactoryLayer &layer) {
    // Slot 0 is the page layer, where the part keeps its name and visibility.
    if (layer.slot == 0) return;
    part.setObjectName(
        QStringLiteral("sp%1_%2_%3").arg(layer.slot).arg(layer.windowIndex).arg(part.objectName()));
    // In Qt, a child created after its parent is shown stays hidden until show(), so in-window
    // parts are shown here.
    part.show();
}

QWidget *buildDraw(const PartRecord &r, const FactoryLayer &layer) {
    if (!layer.parent) return nullptr;
    auto *draw = new HMI_Draw(layer.parent);
    DrawShape &s = draw->shapeData();
    fillShape(s, r);
    // The shape's coordinates are shifted by the origin here and the widget rectangle separately
    // below, so both follow the window.
    shiftShape(s, r.type, layer.originX, layer.originY);

    Placement p{};
    const bool rotates = placementOf(r.type, p);
    QRect rect = widgetRect(r, s, p);
    rect.translate(layer.originX, layer.originY);

    if (r.type == 16)
        draw->setTableColors(r.u32(12), r.u32(16), r.u32(21), r.u32(25), r.u32(29), r.u32(33), r.u32(38),
                             r.u32(42), r.u32(61));
    // Centre x and y are read as two consecutive u16 values at p.centre, with the angle word at
    // p.angle.
    if (rotates) draw->setRotation(r.u16(p.centre), r.u16(p.centre + 2), int32_t(r.u32(p.angle)));

    if (r.type == 4 || r.type == 13) readPoints(*draw, r);
    if (r.type == 16) readTableSizes(*draw, r);
    if (r.type == 15) {
        // A nonzero byte at 54 selects the library picture numbered by the u16 at 55.
        if (r.u8(54) != 0) draw->setPixmap(partframe::loadLibraryPicture(r.u16(55)));
        if (!r.pictures.empty() && !r.pictures.front().empty()) {
            // The embedded picture wins over the library one, even when it cannot be decoded.
            s.pictureFlag = 1;
            draw->setPixmap(decoded(r.pictures.front()));
        }
    }
    draw->setGeometry(rect);
    finishForLayer(*draw, layer);
    return draw;
}

QWidget *buildText(const PartRecord &r, const FactoryLayer &layer) {
    if (!layer.parent || r.payload.size < HMI_Text::kPayloadSize) return nullptr;
    auto *text = new HMI_Text(layer.parent, r.payload.data);
    // A nonzero word at 96 selects the box at 108, otherwise the box at 0. The origin shifts the
    // widget and is also handed to the text through setSlotOffset.
    QRect rect = r.u32(96) != 0 ? boxAt(r, 108) : boxAt(r, 0);
    text->setGeometry(rect.translated(layer.originX, layer.originY));
    text->setSlotOffset(layer.originX, layer.originY);
    if (!r.pictures.empty() && !r.pictures.front().empty()) text->setPixmap(decoded(r.pictures.front()));
    finishForLayer(*text, layer);
    return text;
}

QWidget *buildClock(const PartRecord &r, const FactoryLayer &layer) {
    if (!layer.parent || r.payload.size < HMI_Clock::kPayloadSize) return nullptr;
    auto *clock = new HMI_Clock(layer.parent, r.payload.data);
    // A nonzero word at 72 selects the box at 84, otherwise the one at 96.
    const QRect rect = r.u32(72) != 0 ? boxAt(r, 84) : boxAt(r, 96);
    clock->setGeometry(rect.translated(layer.originX, layer.originY));
    // The frame rectangle gets the origin added too, cast back to 16 bits.
    clock->setFrameRect(int16_t(r.i16(43) + layer.originX), int16_t(r.i16(45) + layer.originY), r.u16(47),
                        r.u16(49));
    clock->setColors(r.u32(35), r.u32(39), r.u32(63), r.u32(59));
    clock->setOptions(r.u16(70));
    // An 8-bit text ending with a NUL inside its 32 bytes, or at their end.
    const char *format = r.payload.data + 104;
    const qsizetype length = qsizetype(qstrnlen(format, HMI_Clock::kFormatSize));
    clock->setFormat(QString::fromLatin1(format, length));
    clock->setFontAndAlignment(r.u16(55), r.u8(57), r.u8(58), r.u8(67), r.u8(68));
    // Without an embedded picture, no background is set.
    if (!r.pictures.empty() && !r.pictures.front().empty()) clock->setBackground(decoded(r.pictures.front()));
    finishForLayer(*clock, layer);
    return clock;
}

} // namespace drawbuild
