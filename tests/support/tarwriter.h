#pragma once
// Test-side writer of tar archives (512-byte ustar headers with GNU long-name records)
// and of gzip files, for hand-made archives a real tar would refuse to produce.
#include <QByteArray>

class TarWriter {
public:
    // A header alone: name (cut to 100 bytes), type flag, size field, link name.
    // `unsignedChecksum` false sums the bytes as signed values instead.
    TarWriter &header(const QByteArray &name, char type, qint64 size, const QByteArray &linkName = {},
                      bool unsignedChecksum = true);
    // A regular file entry with its data padded to whole blocks.
    TarWriter &file(const QByteArray &name, const QByteArray &data);
    TarWriter &folder(const QByteArray &name);
    // A GNU long-name record ("././@LongLink", type 'L') naming the next entry.
    TarWriter &longName(const QByteArray &name, char type = 'L');
    // Raw bytes, padded to whole blocks.
    TarWriter &data(const QByteArray &bytes);
    // The two zero blocks that end an archive.
    TarWriter &end();
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// A gzip file (one member) holding `data`, with `storedName` in its header when not empty.
QByteArray gzipBytes(const QByteArray &data, const QByteArray &storedName = {});
