#include "support/screenwriter.h"

namespace screenfile {

namespace {
constexpr char kNoise = char(0x11);
}

ScreenFileWriter::ScreenFileWriter() : m_header(252) {
    // Bytes no reader looks at: make them loud.
    for (qsizetype i = 0; i < 193; ++i)
        m_header.u8(i, 0xC3);
    for (qsizetype i = 200; i < 221; ++i)
        m_header.u8(i, 0xC3);
    m_header.u8(246, 0xC3).u8(247, 0xC3);
}

ScreenFileWriter &ScreenFileWriter::size(uint16_t width, uint16_t height) {
    m_header.u16(193, width).u16(195, height);
    return *this;
}
ScreenFileWriter &ScreenFileWriter::colour(uint8_t red, uint8_t green, uint8_t blue) {
    m_header.u8(197, red).u8(198, green).u8(199, blue);
    return *this;
}
ScreenFileWriter &ScreenFileWriter::securityLevel(uint8_t level) {
    m_header.u8(221, level);
    return *this;
}
ScreenFileWriter &ScreenFileWriter::options(uint32_t options) {
    m_header.u32(222, options);
    return *this;
}
ScreenFileWriter &ScreenFileWriter::popup1(uint16_t x, uint16_t y) {
    m_header.u16(226, x).u16(228, y);
    return *this;
}
ScreenFileWriter &ScreenFileWriter::popup2(uint16_t x, uint16_t y) {
    m_header.u16(230, x).u16(232, y);
    return *this;
}
ScreenFileWriter &ScreenFileWriter::slot1(uint16_t x, uint16_t y) {
    m_header.u16(234, x).u16(236, y);
    return *this;
}
ScreenFileWriter &ScreenFileWriter::slot2(uint16_t x, uint16_t y) {
    m_header.u16(238, x).u16(240, y);
    return *this;
}
ScreenFileWriter &ScreenFileWriter::keypad(uint16_t x, uint16_t y) {
    m_header.u16(242, x).u16(244, y);
    return *this;
}
ScreenFileWriter &ScreenFileWriter::partCount(uint32_t count) {
    m_header.u32(248, count);
    m_countSet = true;
    return *this;
}
ScreenFileWriter &ScreenFileWriter::add(const QByteArray &record) {
    m_records.append(record);
    return *this;
}

QByteArray ScreenFileWriter::bytes() const {
    BinWriter header = m_header;
    if (!m_countSet) header.u32(248, uint32_t(m_records.size()));
    QByteArray out = header.data();
    for (const QByteArray &r : m_records)
        out += r;
    return out;
}

bool ScreenFileWriter::writeTo(const QString &path) const {
    BinWriter w;
    w.append(bytes());
    return w.writeTo(path);
}

PartRecordWriter::PartRecordWriter(uint16_t type, qsizetype payloadSize, const QByteArray &name)
    : m_type(type), m_name(name), m_payload(payloadSize) {
    for (qsizetype i = 0; i < payloadSize; ++i)
        m_payload.u8(i, uint8_t(kNoise));
}

PartRecordWriter &PartRecordWriter::trail(const QByteArray &bytes) {
    m_trailing += bytes;
    return *this;
}

qsizetype PartRecordWriter::frameSize() const {
    return 4 + 2 + 2 + m_name.size() + 4 + 1;
}

QByteArray PartRecordWriter::bytes() const {
    BinWriter frame;
    frame.u32(0, 0xEEEEEEEE).u16(4, m_type).u16(6, uint16_t(m_name.size()));
    frame.bytes(8, m_name);
    frame.u32(8 + m_name.size(), 0xEEEEEEEE).u8(12 + m_name.size(), 0xEE);
    return frame.data() + m_payload.data() + m_trailing;
}

qsizetype payloadSize(uint16_t type) {
    switch (type) {
    case 1:
        return 37;
    case 2:
        return 46;
    case 4:
        return 41;
    case 5:
        return 51;
    case 6:
        return 62;
    case 7:
        return 51;
    case 8:
        return 43;
    case 9:
        return 57;
    case 10:
        return 57;
    case 11:
        return 61;
    case 12:
        return 57;
    case 13:
        return 52;
    case 14:
        return 122;
    case 15:
        return 89;
    case 16:
        return 99;
    case 17:
        return 1538;
    case 18:
        return 1474;
    case 19:
        return 1174;
    case 20:
        return 803;
    case 21:
        return 417;
    case 22:
        return 775;
    case 23:
        return 390;
    case 24:
        return 588;
    case 25:
        return 1760;
    case 26:
        return 459;
    case 27:
        return 4044;
    case 28:
        return 805;
    case 29:
        return 564;
    case 30:
        return 798;
    case 31:
        return 622;
    case 32:
        return 694;
    case 33:
        return 684;
    case 34:
        return 1298;
    case 35:
        return 776;
    case 36:
        return 136;
    case 37:
        return 495;
    case 38:
        return 805;
    case 39:
        return 1364;
    case 40:
        return 103;
    case 41:
        return 103;
    case 49:
        return 412;
    case 50:
        return 439;
    case 52:
        return 1407;
    case 53:
        return 5;
    case 54:
        return 2479;
    case 55:
        return 50;
    case 56:
        return 495;
    case 57:
        return 69;
    case 58:
        return 80;
    case 59:
        return 80;
    case 60:
        return 10;
    case 62:
        return 493;
    case 65:
        return 431;
    case 67:
        return 110;
    default:
        return -1;
    }
}

QList<uint16_t> knownTypes() {
    QList<uint16_t> types;
    for (uint16_t t = 1; t <= 67; ++t) {
        if (payloadSize(t) >= 0) types.append(t);
    }
    return types;
}

QByteArray pictureBlock(const QByteArray &data) {
    BinWriter w;
    w.u32(0, uint32_t(data.size()));
    w.bytes(4, data);
    return w.data();
}

namespace {

// Collects a sample's trailing data and what a reader should make of it.
struct Trail {
    SampleRecord &s;
    PartRecordWriter &r;

    void entries(int count, int size) {
        r.trail(QByteArray(qsizetype(count) * size, char(0xA0 + s.arrays)));
        ++s.arrays;
    }
    void picture(const QByteArray &data) {
        if (s.pictures == 0) s.firstPicture = data;
        r.trail(pictureBlock(data));
        ++s.pictures;
    }
    void skip(int length) {
        r.trail(QByteArray(length, char(0x5A)));
        ++s.skips;
    }
};

} // namespace

SampleRecord sampleRecord(uint16_t type, bool rich) {
    SampleRecord s;
    s.payloadSize = payloadSize(type);
    PartRecordWriter r(type, s.payloadSize, "sample" + QByteArray::number(type));
    BinWriter &p = r.payload();
    Trail t{s, r};
    const uint16_t n = rich ? 2 : 0;
    const QByteArray image = rich ? QByteArray("image of type ") + QByteArray::number(type) : QByteArray();

    switch (type) {
    case 4:  // polyline: u16 point count at +7, 4-byte points
    case 13: // polygon
        p.u16(7, n);
        t.entries(n, 4);
        break;
    case 14: // text: u16 run length at +120 stepped over, then a picture
        p.u16(120, rich ? 40 : 0);
        t.skip(rich ? 40 : 0);
        t.picture(image);
        break;
    case 15: // picture shape
        t.picture(image);
        break;
    case 16: { // table: C in bits 0-7, R in bits 10-17 of the u32 at +8
        const uint32_t columns = rich ? 2 : 0, rows = rich ? 3 : 0;
        p.u32(8, columns | (rows << 10) | (rich ? 0x300u | 0xFFFC0000u : 0u)); // other bits are no counts
        t.entries(columns, 2);
        t.entries(rows, 2);
        t.skip(5 * columns + 5 * rows);
        break;
    }
    case 17: // button
    case 19: // lamp
    case 39: // keypad button
        t.picture(image);
        t.picture(QByteArray());
        break;
    case 18: // multi-action button: u16 +1472 actions of 67 bytes, two pictures
        p.u16(1472, n);
        t.entries(n, 67);
        t.picture(image);
        t.picture(rich ? QByteArray("second") : QByteArray());
        break;
    case 20: // numeric input: u16 +801 colour ranges of 76 bytes
        p.u16(801, n);
        t.entries(n, 76);
        t.picture(image);
        break;
    case 22: // numeric display: u16 +773 colour ranges of 76 bytes
        p.u16(773, n);
        t.entries(n, 76);
        t.picture(image);
        break;
    case 21: // ASCII input
    case 23: // ASCII display
    case 36: // clock
    case 40: // value display
    case 41: // range display
    case 54: // bit comment
    case 62: // slider switch
        t.picture(image);
        break;
    case 24: // data list: (u8 +70) - 1 columns of 357, u16 +71 rows of 107, u16 +586 ranges of 76
        p.u8(70, rich ? 3 : 0);
        t.entries(rich ? 2 : 0, 357);
        p.u16(71, n);
        t.entries(n, 107);
        p.u16(586, n);
        t.entries(n, 76);
        t.picture(image);
        break;
    case 25: // word comment: u16 +734 items of 1098
        p.u16(734, n);
        t.entries(n, 1098);
        t.picture(image);
        break;
    case 26: // alarm list: u16 +457 alarms of 103
        p.u16(457, n);
        t.entries(n, 103);
        t.picture(image);
        break;
    case 27: // alarm history: u16 +4042 devices of 103
        p.u16(4042, n);
        t.entries(n, 103);
        t.picture(image);
        break;
    case 28: // line chart: u8 +804 lines, each 9 bytes with u16 points at +1, then 21-byte tags
        p.u8(804, uint8_t(n));
        for (int line = 0; line < n; ++line) {
            const uint16_t points = line == 0 ? 2 : 1;
            BinWriter record(9);
            record.u8(0, 0x77).u16(1, points).u8(8, 0x77);
            r.trail(record.data());
            ++s.arrays;
            t.entries(points, 21);
        }
        t.picture(image);
        break;
    case 29: // trend chart: u8 +563 pens of 27
        p.u8(563, uint8_t(n));
        t.entries(n, 27);
        t.picture(image);
        break;
    case 30: // bar chart: u8 +797 channels of 34
        p.u8(797, uint8_t(n));
        t.entries(n, 34);
        t.picture(image);
        break;
    case 31: // XY chart: u8 +621 lines of 48
        p.u8(621, uint8_t(n));
        t.entries(n, 48);
        t.picture(image);
        break;
    case 32: // statistics pie: u8 +693 channels of 34
        p.u8(693, uint8_t(n));
        t.entries(n, 34);
        t.picture(image);
        break;
    case 33: // statistics bar: u8 +683 channels of 34
        p.u8(683, uint8_t(n));
        t.entries(n, 34);
        t.picture(image);
        break;
    case 34: // panel meter: u16 +1296 ranges of 76
        p.u16(1296, n);
        t.entries(n, 76);
        t.picture(image);
        break;
    case 35: // level chart: u16 +774 ranges of 80
        p.u16(774, n);
        t.entries(n, 80);
        t.picture(image);
        break;
    case 38: // word part: u16 +803 conditions of 93, no picture
        p.u16(803, n);
        t.entries(n, 93);
        break;
    case 49: // history trend chart: u16 +410 pens of 353
        p.u16(410, n);
        t.entries(n, 353);
        t.picture(image);
        break;
    case 50: // local floating: u16 +437 messages of 95
        p.u16(437, n);
        t.entries(n, 95);
        t.picture(image);
        break;
    case 52: // advance alarm table: u8 +1406 columns of 71
        p.u8(1406, uint8_t(n));
        t.entries(n, 71);
        t.picture(image);
        break;
    case 53: // data table: u16 +3 values of 4
        p.u16(3, n);
        t.entries(n, 4);
        break;
    case 55:   // state lamp: u16 +48 states
    case 56: { // state button: u16 +493 states
        p.u16(type == 55 ? 48 : 493, n);
        for (int i = 0; i < n; ++i) {
            r.trail(QByteArray(566, char(0xB0 + i))); // StateRecord
            r.trail(QByteArray(40, char(0xC0 + i)));  // its per-state block
        }
        ++s.arrays;
        for (int i = 0; i < n; ++i)
            t.picture(i == 0 ? image : QByteArray());
        t.skip(4);
        break;
    }
    case 65: // combo box: u16 +429 items of 48
        p.u16(429, n);
        t.entries(n, 48);
        t.picture(image);
        break;
    case 67: // logging data list: u8 +84 columns of 364
        p.u8(84, uint8_t(n));
        t.entries(n, 364);
        t.picture(image);
        break;
    default: // 1, 2, 5-12, 37, 57-60: payload only
        break;
    }
    s.trailingSize = r.trailingSize();
    s.bytes = r.bytes();
    return s;
}

QByteArray dataTableRecord(uint16_t id, const QList<uint32_t> &values) {
    PartRecordWriter r(53, 5, "table");
    r.payload().u16(1, id).u16(3, uint16_t(values.size()));
    BinWriter v;
    for (qsizetype i = 0; i < values.size(); ++i)
        v.u32(4 * i, values[i]);
    r.trail(v.data());
    return r.bytes();
}

QByteArray dataAddressRecord(uint16_t id, int16_t startX, int16_t startY, int16_t endX, int16_t endY) {
    PartRecordWriter r(60, 10, "address");
    r.payload().u16(0, id).i16(2, startX).i16(4, startY).i16(6, endX).i16(8, endY);
    return r.bytes();
}

} // namespace screenfile
