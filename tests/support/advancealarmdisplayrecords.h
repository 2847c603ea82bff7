#pragma once
// Test-side writers of the advance alarm displays' records: the table part's record and its
// 71-byte columns, and the popup's 1332-byte record, laid out field by field at the documented
// offsets, independently of the production code. Header only, so the demo writer can share it.
#include "support/binwriter.h"
#include "support/devicerecords.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace aadisp {

struct Column {
    uint16_t type = 0;
    QString title;
    uint16_t titleComment = 0;
    uint16_t width = 80;
    QByteArray format = "HH:mm:ss";
};

inline QByteArray columnBytes(const Column &c) {
    BinWriter w(71);
    w.u16(0, c.type);
    w.utf16(2, c.title, 16);
    w.u16(34, c.titleComment);
    w.u16(37, c.width);
    w.text(39, c.format, 32);
    return w.data();
}

struct Table {
    uint16_t fontSize = 12;
    uint8_t showLevel = 0;
    uint8_t touchLevel = 0;
    uint32_t option = 0;
    uint16_t layout = 0;
    uint16_t rows = 3;
    uint16_t groupId = 1;
    uint16_t titleGroup = 0;
    std::array<uint8_t, 4> cellColour{0, 0, 0, 255};
    std::array<uint8_t, 3> activeColour{255, 0, 0};
    std::array<uint8_t, 4> restoredColour{0, 128, 0, 255};
    // Also entry 0 of the colour table.
    std::array<uint8_t, 4> checkedColour{0, 0, 255, 255};
    // Colour table entries 1.. (entry k at 107 + 4k).
    QList<uint32_t> colourTable;
    devrec::Tag displayBit;
    uint8_t deviceFlags = 0;
    std::array<devrec::Tag, 8> devices{};
    uint8_t writeOn = 0;
    uint16_t writeFlags = 0;
    devrec::Tag writeFirst;
    uint8_t writeCondition = 0;
    devrec::Tag writeConditionBit;
    int16_t x = 0;
    int16_t y = 0;
    uint16_t width = 400;
    uint16_t height = 200;
    uint16_t rowHeight = 20;
    QList<Column> columns;
};

inline QByteArray tableBytes(const Table &t) {
    BinWriter w(1407);
    w.u16(55, t.fontSize);
    w.u8(69, t.showLevel).u8(70, t.touchLevel);
    w.u32(71, t.option).u16(75, t.layout).u16(77, t.rows).u16(79, t.groupId).u16(81, t.titleGroup);
    w.u8(83, 0).u8(84, 0).u8(85, 0).u8(86, 255);
    for (int k = 0; k < 4; ++k) {
        w.u8(91 + k, t.cellColour[std::size_t(k)]);
        w.u8(103 + k, t.restoredColour[std::size_t(k)]);
        w.u8(107 + k, t.checkedColour[std::size_t(k)]);
    }
    for (int k = 0; k < 3; ++k)
        w.u8(99 + k, t.activeColour[std::size_t(k)]);
    for (int k = 0; k < t.colourTable.size(); ++k)
        w.u32(111 + 4 * k, t.colourTable[k]);
    w.bytes(1135, devrec::tagBytes(t.displayBit));
    w.u8(1157, t.deviceFlags);
    for (int k = 0; k < 8; ++k)
        w.bytes(1158 + 21 * k, devrec::tagBytes(t.devices[std::size_t(k)]));
    w.u8(1326, t.writeOn).u16(1327, t.writeFlags);
    w.bytes(1329, devrec::tagBytes(t.writeFirst));
    w.u8(1350, t.writeCondition);
    w.bytes(1351, devrec::tagBytes(t.writeConditionBit));
    w.i16(1396, t.x).i16(1398, t.y).u16(1400, t.width).u16(1402, t.height).u16(1404, t.rowHeight);
    w.u8(1406, uint8_t(t.columns.size()));
    return w.data();
}

// The columns back to back, as they follow the record in a screen file.
inline QByteArray tableColumns(const Table &t) {
    QByteArray out;
    for (const Column &c : t.columns)
        out.append(columnBytes(c));
    return out;
}

struct Popup {
    uint32_t option = 0;
    uint16_t textTypes = 0; // option word 2: type of text field k in bits 12k..12k+1
    uint16_t refresh = 1;
    uint16_t screen = 0;
    uint8_t showLevel = 0;
    uint8_t touchLevel = 0;
    std::array<uint8_t, 4> background{0, 0, 0, 255};
    std::array<uint8_t, 4> textColour{255, 255, 255, 255};
    QList<uint32_t> colourTable;
    uint8_t deviceFlags = 0;
    std::array<devrec::Tag, 8> devices{};
    uint8_t writeOn = 0;
    uint16_t writeFlags = 0;
    devrec::Tag writeFirst;
    uint8_t writeCondition = 0;
    devrec::Tag writeConditionBit;
    std::array<QByteArray, 2> formats{QByteArray("HH:mm"), QByteArray("HH:mm")};
};

inline QByteArray popupBytes(const Popup &p) {
    BinWriter w(1332);
    w.u32(0, p.option).u32(4, p.textTypes).u16(8, p.refresh).u16(10, p.screen);
    w.u8(12, p.showLevel).u8(13, p.touchLevel);
    for (int k = 0; k < 4; ++k) {
        w.u8(14 + k, p.background[std::size_t(k)]);
        w.u8(18 + k, p.textColour[std::size_t(k)]);
    }
    for (int k = 0; k < p.colourTable.size() && k < 256; ++k)
        w.u32(22 + 4 * k, p.colourTable[k]);
    w.u8(1051, p.deviceFlags);
    for (int k = 0; k < 8; ++k)
        w.bytes(1052 + 21 * k, devrec::tagBytes(p.devices[std::size_t(k)]));
    w.u8(1220, p.writeOn).u16(1221, p.writeFlags);
    w.bytes(1223, devrec::tagBytes(p.writeFirst));
    w.u8(1244, p.writeCondition);
    w.bytes(1245, devrec::tagBytes(p.writeConditionBit));
    w.text(1268, p.formats[0], 32).text(1300, p.formats[1], 32);
    return w.data();
}

} // namespace aadisp

#include "support/advancealarmrecords.h"

namespace aadisp {

// "AdvanceAlarm.dat" with a popup record: flags (general record, popup, groups), two spare
// bytes, the general record, the popup record, then the groups as aarec writes them.
inline QByteArray advanceAlarmDatWithPopup(const Popup &popup, const QList<aarec::Group> &groups) {
    QByteArray file = aarec::advanceAlarmDat(groups);
    file[0] = char(uint8_t(file.at(0)) | 0x02);
    file.insert(3 + 65, popupBytes(popup));
    return file;
}

} // namespace aadisp
