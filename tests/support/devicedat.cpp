/*
 * Builds the poll-table file as a page section followed by a window section, both in the same
 * layout. A section starts with a 16-bit block count. Each block then has a 12-byte head (screen
 * number, entry count, four per-connection counts) followed by its 17-byte entries.
 */
#include "support/devicedat.h"

#include "support/binwriter.h"

#include <QFile>

namespace devdat {

QByteArray entryBytes(const Entry &e) {
    BinWriter w(17);
    // The device name takes four bytes at offset 1, and the address follows at 5.
    w.u8(0, e.connection).text(1, e.device, 4).i32(5, e.address).u8(9, e.station).u8(10, e.kind);
    w.u16(11, e.count).i32(13, e.offset);
    return w.data();
}

namespace {

QByteArray section(const QList<Block> &blocks) {
    BinWriter head(2);
    head.u16(0, static_cast<uint16_t>(blocks.size()));
    QByteArray out = head.data();
    for (const Block &b : blocks) {
        std::array<uint16_t, 4> counts{};
        for (const Entry &e : b.entries) {
            // File order of the counts: COM1, COM2, COM3, Ethernet.
            const int slot = e.connection == 1 ? 0 : e.connection == 2 ? 1 : e.connection == 4 ? 2 : 3;
            // Connections outside 1..4 are not counted in any slot.
            if (e.connection >= 1 && e.connection <= 4) ++counts[slot];
        }
        // Given counts replace the computed ones entirely, so a block can carry counts that
        // disagree with its entries.
        if (b.counts) counts = *b.counts;
        BinWriter w(12);
        w.u16(0, b.number).u16(2, static_cast<uint16_t>(b.entries.size()));
        for (int i = 0; i < 4; ++i)
            w.u16(4 + 2 * i, counts[i]);
        out += w.data();
        for (const Entry &e : b.entries)
            out += entryBytes(e);
    }
    return out;
}

} // namespace

QByteArray fileBytes(const QList<Block> &pages, const QList<Block> &windows) {
    return section(pages) + section(windows);
}

bool write(const QString &path, const QList<Block> &pages, const QList<Block> &windows) {
    QFile f(path);
    const QByteArray bytes = fileBytes(pages, windows);
    // Returns false when the file cannot be opened or fewer bytes are written than built.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace devdat
