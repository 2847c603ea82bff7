/*
 * Builds tar archives and gzip files byte by byte for tests. TarWriter appends everything to one
 * buffer: header() adds a 512-byte block and data() adds bytes padded to the next 512-byte
 * boundary. file(), folder() and longName() chain those two, so entries are added in archive order
 * and end() closes the archive. gzipBytes() wraps any bytes, such as a finished archive, in one
 * gzip member.
 */
#include "support/tarwriter.h"
#include "support/binwriter.h"

#include <zlib.h>

namespace {

QByteArray octal(qint64 value, int digits) {
    return QByteArray::number(value, 8).rightJustified(digits, '0');
}

QByteArray padded(const QByteArray &bytes) {
    QByteArray out = bytes;
    // A 700-byte input leaves rest 188 and gains 324 zero bytes, ending at 1024; empty input and
    // exact multiples come back unchanged.
    const qsizetype rest = out.size() % 512;
    if (rest) out.append(QByteArray(512 - rest, '\0'));
    return out;
}

} // namespace

TarWriter &TarWriter::header(const QByteArray &name, char type, qint64 size, const QByteArray &linkName,
                             bool unsignedChecksum) {
    BinWriter h(512);
    h.text(0, name, 100);
    h.text(100, "0000644", 8);
    h.text(108, "0001750", 8);
    h.text(116, "0001750", 8);
    h.text(124, octal(size, 11), 12);
    h.text(136, "14567334570", 12);
    // The checksum field holds eight spaces while the sum is taken, then gets overwritten with the
    // result.
    h.text(148, "        ", 8);
    h.u8(156, static_cast<uint8_t>(type));
    h.text(157, linkName, 100);
    h.bytes(257, QByteArray("ustar  \0", 8));
    h.text(265, "user", 32);
    h.text(297, "user", 32);
    qint64 sum = 0;
    // With unsignedChecksum false, each byte of 0x80 or above adds 256 less than in the unsigned
    // sum.
    for (char c : h.data())
        sum += unsignedChecksum ? static_cast<unsigned char>(c) : static_cast<signed char>(c);
    h.text(148, octal(sum, 6), 7);
    h.u8(155, ' ');
    m_bytes.append(h.data());
    return *this;
}

TarWriter &TarWriter::file(const QByteArray &name, const QByteArray &content) {
    header(name, '0', content.size());
    return data(content);
}

TarWriter &TarWriter::folder(const QByteArray &name) {
    return header(name, '5', 0);
}

TarWriter &TarWriter::longName(const QByteArray &name, char type) {
    // The size counts the name plus the NUL that data() appends, so a 150-byte name gives size 151
    // and one padded block.
    header("././@LongLink", type, name.size() + 1);
    return data(name + QByteArray(1, '\0'));
}

TarWriter &TarWriter::data(const QByteArray &bytes) {
    m_bytes.append(padded(bytes));
    return *this;
}

TarWriter &TarWriter::end() {
    m_bytes.append(QByteArray(1024, '\0'));
    return *this;
}

QByteArray gzipBytes(const QByteArray &data, const QByteArray &storedName) {
    BinWriter head(10);
    head.u8(0, 0x1F).u8(1, 0x8B).u8(2, 8).u8(3, storedName.isEmpty() ? 0 : 0x08).u32(4, 0).u8(8, 0).u8(9, 3);
    QByteArray out = head.data();
    if (!storedName.isEmpty()) out.append(storedName).append('\0');

    z_stream zs{};
    deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case output size, so a single deflate call with Z_FINISH fits,
    // and the buffer is then cut to total_out. The negative window bits make raw deflate, because
    // the gzip header and trailer are written here.
    QByteArray packed(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(data.size()))), '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(packed.data());
    zs.avail_out = static_cast<uInt>(packed.size());
    deflate(&zs, Z_FINISH);
    packed.resize(static_cast<qsizetype>(zs.total_out));
    deflateEnd(&zs);
    out.append(packed);

    BinWriter tail(8);
    tail.u32(0, crc32(0, reinterpret_cast<const Bytef *>(data.constData()), static_cast<uInt>(data.size())));
    tail.u32(4, static_cast<uint32_t>(data.size()));
    out.append(tail.data());
    return out;
}
