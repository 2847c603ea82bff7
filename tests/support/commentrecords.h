#pragma once
// Screen-file records of the comment parts: the bit comment (type 54), the word comment (25)
// and the moving message (50), laid out field by field from the file layouts. Shared by the
// tests and the demo-project writer.
#include "support/devicerecords.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

namespace commentrec {

// A CommentStateBlock (1036 bytes).
struct StateBlock {
    uint8_t ownLook = 0;
    uint8_t source = 0; // 0..3
    uint8_t blink = 0;  // 0..3
    uint32_t color = 0;
    uint16_t number = 0;
    QString ownText;
    QByteArray ownTextBytes; // when set: the 1024 text bytes as they are
    QByteArray bytes() const;
};

struct BitComment {
    int16_t x = 0, y = 0;
    uint16_t width = 160, height = 30;
    uint16_t fontSize = 16;
    uint8_t alignment = 1;
    uint8_t options = 0; // 0 group mode, 1 group from device, 2 picture, 3 frame
    devrec::Tag groupTag;
    uint16_t fixedGroup = 0;
    uint32_t frameColor = 0xFF000000;
    uint8_t borderStyle = 0, borderWidth = 0, level = 0;
    devrec::Tag bit;
    devrec::Condition interlock;
    StateBlock on, off;
    QByteArray picture;
    QByteArray record() const;
};

// A range head (62 bytes) of a word-comment item.
struct RangeHead {
    uint16_t modes = 0; // bits 0-1 = 1 lower from device, bits 2-3 = 1 upper from device
    devrec::Tag lowerTag, upperTag;
    uint8_t lowerCode = 2, upperCode = 2;
    double lower = 0, upper = 0;
};

struct WordItem {
    RangeHead range;
    StateBlock state;
    QByteArray bytes() const; // 1098
};

struct WordComment {
    int16_t x = 0, y = 0;
    uint16_t width = 160, height = 30;
    uint16_t fontSize = 16;
    uint8_t alignment = 4;
    // 0 group mode, 1 group from device, 2 picture, 3 frame, 4-5 default source,
    // 8-9 default blink, 12 default own look.
    uint16_t options = 0;
    uint32_t defaultColor = 0;
    devrec::Tag groupTag;
    uint16_t fixedGroup = 0;
    uint16_t defaultNumber = 0;
    uint32_t frameColor = 0xFF000000;
    uint8_t borderStyle = 0, borderWidth = 0, level = 0;
    devrec::Tag word;
    devrec::Condition interlock;
    QByteArray operations; // 316 bytes; empty: no value operations
    QList<WordItem> items;
    QString defaultText;
    QByteArray picture;
    QByteArray record() const;
};

// One condition entry (95 bytes) of a moving message.
struct FloatingEntry {
    devrec::Tag watched;
    uint16_t sources = 0; // bits 0-1 = 1 limit 1 from device, bits 2-3 = 1 limit 2 from device
    devrec::Tag limit1Tag, limit2Tag;
    uint8_t mode = 2, type = 2; // lower and upper comparison codes
    double limit1 = 0, limit2 = 0;
    uint8_t bitState = 1;
    uint16_t row = 0;
    QByteArray bytes() const;
};

struct Floating {
    int16_t x = 0, y = 0;
    uint16_t width = 300, height = 40;
    uint32_t background = 0xFFFFFFFF;
    uint16_t fontSize = 16;
    uint8_t vertical = 3;
    // 0-1 width code, 2-3 format, 4-5 condition mode (1 bit), 8-9 speed, 10 group mode,
    // 11 group from device, 13 row offset, 15 length limit, 16 picture, 17 frame, 18-19 display.
    uint32_t options = 0;
    devrec::Tag groupTag, rowOffsetTag;
    uint16_t group = 0;
    uint16_t maxLength = 0;
    uint16_t spaces = 0;
    uint16_t pause = 0;
    uint32_t frameColor = 0xFF000000;
    uint8_t frameStyle = 0, frameWidth = 0, level = 0;
    devrec::Condition interlock;
    QList<FloatingEntry> entries;
    QByteArray picture;
    QByteArray record() const;
};

} // namespace commentrec
