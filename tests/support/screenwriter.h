#pragma once
// Test-side screen files: the 252-byte header and part records built field by field from
// the file layout, written independently of the production walk so a slip in either shows.
#include "support/binwriter.h"

#include <QByteArray>
#include <QList>
#include <cstdint>

namespace screenfile {

// Header fields at their offsets; partCount defaults to the number of records added.
class ScreenFileWriter {
public:
    ScreenFileWriter();
    ScreenFileWriter &size(uint16_t width, uint16_t height);
    ScreenFileWriter &colour(uint8_t red, uint8_t green, uint8_t blue);
    ScreenFileWriter &securityLevel(uint8_t level);
    ScreenFileWriter &options(uint32_t options);
    ScreenFileWriter &popup1(uint16_t x, uint16_t y);
    ScreenFileWriter &popup2(uint16_t x, uint16_t y);
    ScreenFileWriter &slot1(uint16_t x, uint16_t y);
    ScreenFileWriter &slot2(uint16_t x, uint16_t y);
    ScreenFileWriter &keypad(uint16_t x, uint16_t y);
    ScreenFileWriter &partCount(uint32_t count);
    ScreenFileWriter &add(const QByteArray &record);
    QByteArray bytes() const;
    bool writeTo(const QString &path) const;

private:
    BinWriter m_header;
    QList<QByteArray> m_records;
    bool m_countSet = false;
};

// One record: the frame (u32, type, name length, name, u32, u8), a payload of the type's
// size and whatever trailing bytes are appended. Unread bytes are filled with noise so a
// reader that looks in the wrong place sees nonsense rather than a helpful zero.
class PartRecordWriter {
public:
    PartRecordWriter(uint16_t type, qsizetype payloadSize, const QByteArray &name = "part");
    BinWriter &payload() { return m_payload; }
    PartRecordWriter &trail(const QByteArray &bytes);
    qsizetype frameSize() const;
    qsizetype trailingSize() const { return m_trailing.size(); }
    QByteArray bytes() const;

private:
    uint16_t m_type;
    QByteArray m_name;
    BinWriter m_payload;
    QByteArray m_trailing;
};

// The payload size of a type, or -1 for a type that has no record layout.
qsizetype payloadSize(uint16_t type);
// All types with a record layout, 1..67.
QList<uint16_t> knownTypes();

// u32 length, then the bytes.
QByteArray pictureBlock(const QByteArray &data);

// A record of the type with its trailing data. rich: two entries in every array (a data
// list's column count field 3, a table 2 columns and 3 rows), a picture in the first
// picture block, non-empty skipped runs; otherwise every count and length 0.
struct SampleRecord {
    QByteArray bytes;
    qsizetype payloadSize = 0;
    qsizetype trailingSize = 0;
    int arrays = 0;   // counted groups of entries, in file order (a line chart: line, then its points)
    int pictures = 0; // picture blocks
    int skips = 0;    // skipped runs
    QByteArray firstPicture;
};
SampleRecord sampleRecord(uint16_t type, bool rich);

// A PartDataTable (type 53) with its values, and a PartDataAddress (type 60).
QByteArray dataTableRecord(uint16_t id, const QList<uint32_t> &values);
QByteArray dataAddressRecord(uint16_t id, int16_t startX = 0, int16_t startY = 0, int16_t endX = 0,
                             int16_t endY = 0);

} // namespace screenfile
