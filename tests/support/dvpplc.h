#pragma once
// A DVP-series PLC for driver tests, written from the Modbus ASCII description alone: answers
// function 02, 03, 05, 0F and 10 requests as a ScriptedPeer handler.
#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// A DVP PLC on Modbus ASCII: one bit and one register for every Modbus address. The registers
// of the 32-bit counters answer as two words, high word first, while `wide` is set.
class DvpPlc {
public:
    std::atomic<bool> wide{false};

    // pattern(a) gives the starting contents: each coil its lowest bit, each register built from
    // the pattern of its own and the next two addresses.
    template <typename Pattern> explicit DvpPlc(Pattern pattern) : m_coils(0x10000), m_registers(0x10000) {
        for (int a = 0; a < 0x10000; ++a) {
            m_coils[std::size_t(a)] = pattern(a) & 1;
            m_registers[std::size_t(a)] =
                std::uint32_t(pattern(a)) << 24 | std::uint32_t(pattern(a + 1)) << 8 | pattern(a + 2);
        }
    }
    bool coil(std::int64_t address) {
        std::lock_guard lock(m_mutex);
        return m_coils[std::size_t(address)] != 0;
    }
    void setCoil(std::int64_t address, bool on) {
        std::lock_guard lock(m_mutex);
        m_coils[std::size_t(address)] = on;
    }
    std::uint32_t reg(std::int64_t address) {
        std::lock_guard lock(m_mutex);
        return m_registers[std::size_t(address)];
    }
    QByteArray snapshot() {
        std::lock_guard lock(m_mutex);
        QByteArray all(reinterpret_cast<const char *>(m_coils.data()), qsizetype(m_coils.size()));
        all.append(reinterpret_cast<const char *>(m_registers.data()), qsizetype(4 * m_registers.size()));
        return all;
    }

    // CR LF ends every frame.
    bool requestEnded(const QByteArray &r) const { return r.endsWith("\r\n"); }

    QByteArray answer(const QByteArray &request) {
        if (!request.startsWith(':') || !request.endsWith("\r\n")) return {};
        const QByteArray pdu = QByteArray::fromHex(request.mid(1, request.size() - 5));
        std::uint8_t sum = 0;
        for (char c : pdu)
            sum = std::uint8_t(sum + std::uint8_t(c));
        if (pdu.size() < 6 ||
            std::uint8_t(-sum) != std::uint8_t(QByteArray::fromHex(request.right(4).left(2))[0]))
            return {};
        const auto *b = reinterpret_cast<const std::uint8_t *>(pdu.constData());
        const int function = b[1];
        const int address = b[2] << 8 | b[3];
        const int quantity = b[4] << 8 | b[5];
        QByteArray out = pdu.left(2);
        std::lock_guard lock(m_mutex);
        if (function == 0x02) {
            QByteArray bytes((quantity + 7) / 8, '\0');
            for (int i = 0; i < quantity; ++i)
                if (m_coils[std::size_t((address + i) & 0xFFFF)])
                    bytes[i / 8] = char(bytes[i / 8] | 1 << (i % 8));
            out += char(bytes.size()) + bytes;
        } else if (function == 0x03) {
            QByteArray bytes;
            for (int i = 0; i < quantity; ++i) {
                const std::uint32_t value = m_registers[std::size_t((address + i) & 0xFFFF)];
                if (wide) bytes += char(value >> 24) + QByteArray(1, char(value >> 16));
                bytes += char(value >> 8) + QByteArray(1, char(value));
            }
            out += char(bytes.size()) + bytes;
        } else if (function == 0x05) {
            m_coils[std::size_t(address)] = b[4] == 0xFF;
            out = pdu.left(6);
        } else if (function == 0x0F) {
            for (int i = 0; i < quantity; ++i)
                m_coils[std::size_t((address + i) & 0xFFFF)] = (b[7 + i / 8] >> (i % 8)) & 1;
            out = pdu.left(6);
        } else if (function == 0x10) {
            const int words = wide ? 2 : 1;
            for (int i = 0; i < quantity; ++i) {
                std::uint32_t value = 0;
                for (int w = 0; w < words; ++w)
                    value = value << 16 |
                            std::uint32_t(b[7 + 2 * (words * i + w)] << 8 | b[8 + 2 * (words * i + w)]);
                std::uint32_t &cell = m_registers[std::size_t((address + i) & 0xFFFF)];
                cell = wide ? value : (cell & 0xFFFF0000u) | value;
            }
            out = pdu.left(6);
        } else {
            return {};
        }
        std::uint8_t replySum = 0;
        for (char c : out)
            replySum = std::uint8_t(replySum + std::uint8_t(c));
        out += char(std::uint8_t(-replySum));
        return ":" + out.toHex().toUpper() + "\r\n";
    }

private:
    std::mutex m_mutex;
    std::vector<std::uint8_t> m_coils;
    std::vector<std::uint32_t> m_registers;
};
