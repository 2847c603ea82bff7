#pragma once
// One record of a screen file as the walk found it: its type, its payload and its trailing
// data, all as views into the screen buffer, valid until the next record is read.
#include <QtGlobal>
#include <cstdint>
#include <cstring>
#include <vector>

struct ByteView {
    const char *data = nullptr;
    qsizetype size = 0;

    bool empty() const { return size == 0; }
    const uchar *bytes() const { return reinterpret_cast<const uchar *>(data); }
};

// count entries of entrySize bytes each, back to back.
struct RecordArray {
    const char *data = nullptr;
    uint32_t count = 0;
    uint32_t entrySize = 0;

    ByteView entry(uint32_t index) const {
        return index < count ? ByteView{data + qsizetype(index) * entrySize, entrySize} : ByteView{};
    }
};

struct PartRecord {
    uint16_t type = 0;
    qsizetype offset = 0;        // first byte of the record frame in the file
    qsizetype payloadOffset = 0; // first byte of the payload in the file
    qsizetype endOffset = 0;     // first byte after the record's trailing data
    ByteView payload;
    // Trailing data by kind, each in file order. A line chart's arrays alternate between a
    // line record (one 9-byte entry) and that line's point DeviceTags; a state part's array
    // holds StateRecord + per-state block entries. Pictures hold the bytes after the length,
    // empty for a length of 0.
    std::vector<RecordArray> arrays;
    std::vector<ByteView> pictures;
    std::vector<ByteView> skipped;

    void clear() {
        type = 0;
        offset = payloadOffset = endOffset = 0;
        payload = {};
        arrays.clear();
        pictures.clear();
        skipped.clear();
    }

    // Little-endian payload fields; 0 when the offset lies outside the payload.
    template <typename T> T field(qsizetype at) const {
        T value{};
        if (at >= 0 && at + qsizetype(sizeof(T)) <= payload.size)
            std::memcpy(&value, payload.data + at, sizeof(T));
        return value;
    }
    uint8_t u8(qsizetype at) const { return field<uint8_t>(at); }
    uint16_t u16(qsizetype at) const { return field<uint16_t>(at); }
    int16_t i16(qsizetype at) const { return field<int16_t>(at); }
    uint32_t u32(qsizetype at) const { return field<uint32_t>(at); }
};
