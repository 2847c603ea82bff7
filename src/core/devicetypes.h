#pragma once
// The packed device records every subsystem exchanges: the device reference, the driver's
// write request, the poll-table read request, and the PLC link's in-memory cell.
#include <cstdint>

// Connection numbers, the same in every device record, table and driver call.
enum Connection : uint8_t {
    ConnInternal = 0,
    ConnCom1 = 1,
    ConnCom2 = 2,
    ConnEthernet = 3,
    ConnCom3 = 4,
};
inline constexpr int kConnectionCount = 5;

// Device kinds.
inline constexpr uint8_t kKindBit = 1;
inline constexpr uint8_t kKindWord = 2;

// Storage widths of the flag word.
inline constexpr uint8_t kWidthNone = 0;
inline constexpr uint8_t kWidthByte = 1;
inline constexpr uint8_t kWidthWord = 2;
inline constexpr uint8_t kWidthDword = 3;

// Data formats of the flag word.
inline constexpr uint8_t kFormatSigned = 0;
inline constexpr uint8_t kFormatUnsigned = 1;
inline constexpr uint8_t kFormatBcd = 2;
inline constexpr uint8_t kFormatFloat = 3;

#pragma pack(push, 1)
// A device reference: which image, where in it, and how its value is stored.
struct DeviceTag {
    uint8_t connection;
    char name[4];
    int32_t address;
    uint8_t station;
    uint8_t kind;
    int32_t value;
    int32_t offset;
    uint16_t flags;

    uint8_t bitNumber() const { return flags & 0x0F; }
    uint8_t width() const { return (flags >> 4) & 0x03; }
    uint8_t format() const { return (flags >> 6) & 0x03; }
    uint8_t pointGrouping() const { return (flags >> 8) & 0x03; }
    uint8_t writeMode() const { return (flags >> 10) & 0x03; }
    uint8_t wordsPerValue() const { return (flags >> 12) & 0x03; }
    // The bit of a bit device inside its byte; the address is taken modulo 8 even when negative.
    uint8_t bitInByte() const { return static_cast<uint32_t>(address) & 7u; }
};

// What a driver's write entries receive.
struct WriteRequest {
    uint8_t writeMode;
    uint8_t reserved[2];
    DeviceTag tag;
};

// One entry of a poll table or a device-monitor read.
struct ReadRequest {
    uint8_t connection;
    char name[4];
    int32_t address;
    uint8_t station;
    uint8_t kind;
    uint16_t count;
    int32_t offset;
};
#pragma pack(pop)
static_assert(sizeof(DeviceTag) == 21);
static_assert(sizeof(WriteRequest) == 24);
static_assert(sizeof(ReadRequest) == 17);

// The PLC link's own addressing record for reply words, single bits and error words.
struct MemoryCell {
    uint8_t station = 0;
    uint8_t connection = 0;
    int32_t offset = 0;
    int32_t value = 0;
    uint8_t widthCode = 0; // 1 byte, 2 16-bit word, 3 32-bit double word
};

// Flag-word builder for code that makes tags (tests, the macro engine).
constexpr uint16_t deviceFlags(uint8_t width, uint8_t format = kFormatSigned, uint8_t writeMode = 2,
                               uint8_t wordsPerValue = 0, uint8_t bitNumber = 0, uint8_t grouping = 0) {
    return static_cast<uint16_t>((bitNumber & 0x0F) | ((width & 3) << 4) | ((format & 3) << 6) |
                                 ((grouping & 3) << 8) | ((writeMode & 3) << 10) |
                                 ((wordsPerValue & 3) << 12));
}
