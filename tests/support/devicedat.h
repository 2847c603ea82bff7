#pragma once
// Test-side writer of the poll-table file "device.dat": a page section and a window section,
// each block a screen number, its entry count, four per-connection counts and 17-byte entries.
#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace devdat {

// One 17-byte read entry.
struct Entry {
    uint8_t connection = 1; // 1 COM1, 2 COM2, 3 Ethernet, 4 COM3
    QByteArray device = "D";
    int32_t address = 0;
    uint8_t station = 0;
    uint8_t kind = 2; // 1 bit, 2 word
    uint16_t count = 1;
    int32_t offset = 0;
};
QByteArray entryBytes(const Entry &e);

struct Block {
    uint16_t number = 0;
    QList<Entry> entries;
    // COM1, COM2, COM3, Ethernet; counted from the entries unless given.
    std::optional<std::array<uint16_t, 4>> counts;
};

// The whole file.
QByteArray fileBytes(const QList<Block> &pages, const QList<Block> &windows);
bool write(const QString &path, const QList<Block> &pages, const QList<Block> &windows);

} // namespace devdat
