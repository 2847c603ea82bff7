#pragma once
// Bounds-checked little-endian reads of the project's packed binary records.
// Every field read either succeeds inside the buffer or reports failure; a file
// that is short or lies about its counts can never make us read past its end.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

class BinReader {
public:
    BinReader() = default;
    BinReader(const char *data, qsizetype size) : m_data(data), m_size(size < 0 ? 0 : size) {}
    explicit BinReader(const QByteArray &bytes) : m_data(bytes.constData()), m_size(bytes.size()) {}

    qsizetype size() const { return m_size; }
    bool has(qsizetype offset, qsizetype width) const {
        return offset >= 0 && width >= 0 && offset <= m_size && width <= m_size - offset;
    }

    template <typename T> std::optional<T> get(qsizetype offset) const {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!has(offset, sizeof(T))) return std::nullopt;
        T value;
        std::memcpy(&value, m_data + offset, sizeof(T)); // host is little-endian, as the files are
        return value;
    }
    std::optional<uint8_t> u8(qsizetype o) const { return get<uint8_t>(o); }
    std::optional<int8_t> i8(qsizetype o) const { return get<int8_t>(o); }
    std::optional<uint16_t> u16(qsizetype o) const { return get<uint16_t>(o); }
    std::optional<int16_t> i16(qsizetype o) const { return get<int16_t>(o); }
    std::optional<uint32_t> u32(qsizetype o) const { return get<uint32_t>(o); }
    std::optional<int32_t> i32(qsizetype o) const { return get<int32_t>(o); }
    std::optional<float> f32(qsizetype o) const { return get<float>(o); }

    // Copies a whole packed record; fails when it does not fit.
    template <typename T> bool readInto(qsizetype offset, T &out) const {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!has(offset, sizeof(T))) return false;
        std::memcpy(&out, m_data + offset, sizeof(T));
        return true;
    }

    std::optional<QByteArray> bytes(qsizetype offset, qsizetype width) const {
        if (!has(offset, width)) return std::nullopt;
        return QByteArray(m_data + offset, width);
    }

    // A fixed-width 8-bit text field, cut at its first zero byte.
    std::optional<QByteArray> cstr(qsizetype offset, qsizetype width) const {
        auto raw = bytes(offset, width);
        if (!raw) return std::nullopt;
        const qsizetype nul = raw->indexOf('\0');
        if (nul >= 0) raw->truncate(nul);
        return raw;
    }

    // A fixed-width UTF-16LE text field of `units` code units, cut at its first zero unit.
    std::optional<QString> utf16(qsizetype offset, qsizetype units) const {
        if (units < 0 || !has(offset, units * 2)) return std::nullopt;
        QString text;
        text.reserve(units);
        for (qsizetype i = 0; i < units; ++i) {
            const auto u = *get<uint16_t>(offset + 2 * i);
            if (u == 0) break;
            text.append(QChar(u));
        }
        return text;
    }

private:
    const char *m_data = nullptr;
    qsizetype m_size = 0;
};
