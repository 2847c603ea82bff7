#pragma once
// Screen-file record of the data list (type 24) with its columns, rows and colour ranges, laid
// out field by field from the file layout. Shared by the tests and the demo-project writer.
#include "support/devicerecords.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>

namespace datalistrec {

// One DataListColumn (357 bytes).
struct Column {
    uint16_t flags = 1; // bits 0-3 display format, 4-5 data format, 6 32-bit, 8 leading zeros
    QString title;
    uint8_t red = 0, green = 0, blue = 0;
    uint8_t digits = 5;
    uint8_t decimals = 0;
    uint8_t alignment = 3;
    QByteArray operations; // 316 bytes; empty for none
    QByteArray bytes() const;
};

// One DataListRow (107 bytes): the row number and up to five tags.
struct Row {
    uint16_t number = 0;
    QList<devrec::Tag> tags;
    QByteArray bytes() const;
};

// One ColorRangeEntry (76 bytes): its range head and text colour.
struct Range {
    uint16_t modes = 0; // bits 0-1 = 1 lower from device, bits 2-3 = 1 upper from device
    devrec::Tag lowerTag, upperTag;
    uint8_t lowerCode = 2, upperCode = 2;
    double lower = 0, upper = 0;
    uint32_t textColour = 0;
    QByteArray bytes() const;
};

struct DataList {
    int16_t x = 0, y = 0;
    uint16_t width = 400, height = 200;
    uint16_t fontSize = 12;
    uint32_t textColour = 0xFF000000; // opaque black; the top byte is the part's alpha
    uint32_t lineColour = 0xFF000000;
    uint8_t borderStyle = 0, borderWidth = 0, level = 0;
    uint8_t visibleRows = 5;
    int columnCount = -1;       // -1: one more than the columns given
    uint32_t options = 3u << 8; // no sorting, label from the comment list
    uint16_t groupNumber = 0;
    devrec::Tag groupTag;
    QString labelTitle = QStringLiteral("Name");
    uint32_t labelTitleColour = 0xFF000000;
    devrec::Condition condition;
    uint16_t rowHeight = 20, numberWidth = 40;
    std::array<uint16_t, 6> widths{100, 60, 60, 60, 60, 60};
    QList<Column> columns;
    QList<Row> rows;
    QList<Range> ranges;
    QByteArray picture;
    QByteArray record(const QByteArray &name = "datalist") const;
};

} // namespace datalistrec
