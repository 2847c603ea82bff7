#pragma once
// Test-side writer of "Logging.dat" and of the logging data list's part record and columns,
// field by field at the documented offsets, independently of the production structs.
#include "support/binwriter.h"
#include "support/devicerecords.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

namespace loggingrec {

struct Channel {
    uint8_t flags = 1 << 2; // value kind 1: one word
    devrec::Tag tag;
};

struct Block {
    uint16_t id = 1;
    uint16_t options = 1; // memory mode, restarting when full
    uint16_t fileLimit = 3;
    uint16_t fileCapacity = 0;
    uint16_t nearFullMargin = 0;
    devrec::Tag nearFullBit, clearTrigger, clearDoneBit, counterWord, exportRequestBit, exportAckBit;
    uint32_t fileOptions = 0;
    QString folder = QStringLiteral("blk");
    QString base = QStringLiteral("base");
    QByteArray dateFormat;
    uint16_t triggerWord = 2; // periodic
    devrec::Tag sampleTrigger, exportTrigger, busyBit, savingBit, errorBit;
    uint16_t samplingPeriod = 2;
    uint16_t exportPeriod = 0;
    uint16_t capacity = 10;
    QList<Channel> channels;
};

// One block record (628 bytes) followed by its channel records (88 bytes each).
QByteArray blockBytes(const Block &block);
// The whole file: u16 word, present flag, block count, then every block.
QByteArray loggingDat(const QList<Block> &blocks, bool present = true);

struct Column {
    int32_t channel = -1;
    uint16_t format = 1; // decimal, signed, 16-bit, left
    uint8_t digits = 6;
    uint8_t decimals = 0;
    QString title;
    uint32_t colour = 0;
    uint16_t width = 80;
    uint16_t commentNumber = 0;
    // A formula pattern (mode bits 20-23) applies `formulaOperator` to the shown value (operand
    // 1) and `constant` (operand 2).
    uint32_t formulaMode = 0;
    uint8_t formulaOperator = 0;
    double constant = 0;
};
QByteArray columnBytes(const Column &column); // 364 bytes

struct List {
    int16_t x = 0, y = 0;
    uint16_t width = 400, height = 300;
    uint32_t tableColour = 0xFFFFFFFF;
    uint16_t fontSize = 14;
    uint16_t rowHeight = 20;
    uint32_t highlightColour = 0x00FFFF;
    uint8_t securityLevel = 0;
    uint32_t options = 0x8007; // number, date and time columns, header shown
    uint16_t rows = 3;
    uint16_t commentGroup = 0;
    uint16_t blockId = 1;
};
QByteArray listPayload(const List &list, int columnCount); // 110 bytes

} // namespace loggingrec
