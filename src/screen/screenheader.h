#pragma once
// The 252-byte header of a page, window or keypad screen file, and its option bit fields.
#include <QByteArray>
#include <cstdint>
#include <optional>

#pragma pack(push, 1)
struct ScreenHeader {
    uint8_t editorData[193]; // written by the editor, read by nobody
    uint16_t width;
    uint16_t height;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t unread200[21];
    uint8_t securityLevel;
    uint32_t options;
    uint16_t popup1X;
    uint16_t popup1Y;
    uint16_t popup2X;
    uint16_t popup2Y;
    uint16_t slot1X;
    uint16_t slot1Y;
    uint16_t slot2X;
    uint16_t slot2Y;
    uint16_t keypadX;
    uint16_t keypadY;
    uint8_t unread246[2];
    uint32_t partCount;

    // Reads the header from the start of a file's bytes; fails when they are shorter.
    static std::optional<ScreenHeader> read(const char *data, qsizetype size);

    uint32_t bits(int first, int count) const { return (options >> first) & ((1u << count) - 1); }
    bool windowTitled() const { return bits(0, 1) != 0; }
    uint32_t popup1Mode() const { return bits(2, 2); }
    uint32_t popup2Mode() const { return bits(4, 2); }
    uint32_t slot1Mode() const { return bits(6, 2); }
    uint32_t slot2Mode() const { return bits(8, 2); }
    uint32_t keypadMode() const { return bits(10, 2); }
    uint32_t popup1Code() const { return bits(12, 4); }
    uint32_t popup2Code() const { return bits(16, 4); }
    uint32_t slot1Code() const { return bits(20, 4); }
    uint32_t slot2Code() const { return bits(24, 4); }
    uint32_t keypadCode() const { return bits(28, 4); }
};
#pragma pack(pop)
static_assert(sizeof(ScreenHeader) == 252);
