#pragma once
// Test-side writer of "BgMonitor.dat", of the alarm history part record (type 27) with its
// column blocks, and of 64-byte history file records, field by field at the documented offsets.
#include "support/binwriter.h"
#include "support/devicerecords.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>

namespace ahrec {

struct Device {
    devrec::Tag tag;
    uint16_t limitSources = 0;
    devrec::Tag firstTag, secondTag;
    uint8_t firstRelation = 0, secondRelation = 0;
    double firstLimit = 0, secondLimit = 0;
    uint8_t alarmBitState = 1;
    uint8_t restoreTracking = 1;
    uint16_t comment = 0;
    uint16_t action = 0;
    double resetValue = 0;
};
QByteArray deviceBytes(const Device &device); // 103 bytes

struct Column {
    bool shown = false; // columns 0 and 1 are always shown
    QString title;
    uint16_t titleComment = 0;
    uint8_t mode = 0; // 3: the fixed text instead of a time
    QString fixedText;
    uint32_t colour = 0xFF000000;
    QByteArray format = "yyyy-MM-dd hh:mm:ss";
    uint16_t width = 100;
};

struct Group {
    // Manager fields.
    uint32_t optionA = 0;
    uint32_t optionB = 1u << 6; // condition kind 1: bit state
    uint16_t groupNumber = 0;
    uint16_t commentGroup = 0;
    uint16_t conditionMode = 0; // mode word of the group condition
    devrec::Tag conditionTag;
    QList<Device> devices;
    // Part fields.
    uint16_t fontSize = 16;
    uint32_t headerColour = 0x000000;
    uint32_t frameColour = 0xFF000000;
    uint8_t frameStyle = 0, frameWidth = 1;
    uint8_t securityLevel = 0;
    QString fileName = QStringLiteral("alarms");
    QString folderName = QStringLiteral("csv");
    uint16_t rows = 10;
    uint16_t interval = 0;
    devrec::Tag exportBit, deleteBit, dateWords;
    uint16_t x = 0, y = 0, width = 600, height = 240;
    uint16_t rowHeight = 20;
    uint16_t messageBoxGroup = 0;
    devrec::Tag actionOffsetTag;
    std::array<Column, 6> columns;
};
QByteArray groupBytes(const Group &group); // 4044 bytes
// The group count, then per group a 10-byte header (announcing no extra bytes), the group
// record and its device records.
QByteArray bgMonitorDat(const QList<Group> &groups);
// A screen-file record of type 27: the group record, its device records and a picture block.
QByteArray partRecord(const Group &group, const QByteArray &picture = {});

struct History {
    int32_t sequence = 1;
    uint16_t group = 0, device = 0;
    int64_t occur = 0, restore = 0, check = 0;
    int32_t count = 1;
    uint8_t active = 0;
    QByteArray accumulated = "00:00:00";
    uint16_t comment = 0, commentGroup = 0, textSet = 1, action = 0;
};
QByteArray historyBytes(const History &record); // 64 bytes

} // namespace ahrec
