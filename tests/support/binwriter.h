#pragma once
// Test-side writer of little-endian binary files: fields land at explicit offsets,
// written from the file layouts independently of the production readers, so an
// offset slip on either side shows up as a failing test.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>

class BinWriter {
public:
    explicit BinWriter(qsizetype size = 0) : m_buf(size, '\0') {}

    BinWriter &u8(qsizetype off, uint8_t v) { return put(off, &v, 1); }
    BinWriter &i8(qsizetype off, int8_t v) { return put(off, &v, 1); }
    BinWriter &u16(qsizetype off, uint16_t v) { return le(off, v, 2); }
    BinWriter &i16(qsizetype off, int16_t v) { return le(off, static_cast<uint16_t>(v), 2); }
    BinWriter &u32(qsizetype off, uint32_t v) { return le(off, v, 4); }
    BinWriter &i32(qsizetype off, int32_t v) { return le(off, static_cast<uint32_t>(v), 4); }
    BinWriter &i64(qsizetype off, int64_t v) { return le(off, static_cast<uint64_t>(v), 8); }
    BinWriter &f32(qsizetype off, float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return le(off, bits, 4);
    }
    BinWriter &bytes(qsizetype off, const QByteArray &b) { return put(off, b.constData(), b.size()); }
    // An 8-bit text in a fixed-width field, zero-padded (cut when longer).
    BinWriter &text(qsizetype off, const QByteArray &s, qsizetype width) {
        QByteArray field = s.left(width);
        field.append(QByteArray(width - field.size(), '\0'));
        return bytes(off, field);
    }
    // A UTF-16LE text in a field of `units` code units, zero-padded.
    BinWriter &utf16(qsizetype off, const QString &s, qsizetype units) {
        for (qsizetype i = 0; i < units; ++i)
            u16(off + 2 * i, i < s.size() ? s.at(i).unicode() : 0);
        return *this;
    }
    // Appends after the current end; returns the offset written at.
    qsizetype append(const QByteArray &b) {
        const qsizetype at = m_buf.size();
        m_buf.append(b);
        return at;
    }
    void resize(qsizetype size) { m_buf.resize(size, '\0'); }
    qsizetype size() const { return m_buf.size(); }
    const QByteArray &data() const { return m_buf; }
    bool writeTo(const QString &path) const;

private:
    BinWriter &le(qsizetype off, uint64_t v, int width) {
        uint8_t b[8];
        for (int i = 0; i < width; ++i)
            b[i] = static_cast<uint8_t>(v >> (8 * i));
        return put(off, b, width);
    }
    BinWriter &put(qsizetype off, const void *p, qsizetype n) {
        if (m_buf.size() < off + n) m_buf.resize(off + n, '\0');
        std::memcpy(m_buf.data() + off, p, n);
        return *this;
    }
    QByteArray m_buf;
};
