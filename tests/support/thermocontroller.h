#pragma once
// A temperature controller written from the protocol's description, for the driver tests:
// 7-byte requests with a byte sum, 8-byte read answers marked by 7, answering its own station only.
#include <QByteArray>
#include <array>
#include <atomic>
#include <cstdint>

namespace thermo {

// One controller on the line: 256 registers, answering its own station only.
class Controller {
public:
    enum class Fault { None, Silent, WrongMark, Short };

    explicit Controller(int station) : m_station(station) {
        for (int r = 0; r < 256; ++r)
            m_registers[r] = static_cast<std::uint16_t>(r * 0x0101 + 0x0100);
    }
    std::atomic<Fault> fault{Fault::None};
    std::atomic<int> faultRegister{-1};

    std::uint16_t value(int reg) const { return m_registers[reg & 0xFF]; }
    void setValue(int reg, std::uint16_t v) { m_registers[reg & 0xFF] = v; }

    // Every request is 7 bytes.
    bool requestEnded(const QByteArray &r) const { return r.size() >= 7; }

    QByteArray answer(const QByteArray &request) {
        if (request.size() != 7) return {};
        const auto *b = reinterpret_cast<const unsigned char *>(request.constData());
        unsigned sum = 0;
        for (int i = 0; i < 6; ++i)
            sum += b[i];
        if ((sum & 0xFF) != b[6] || b[1] != m_station) return {};
        const int reg = b[3];
        if (b[0] == 'W') {
            m_registers[reg] = static_cast<std::uint16_t>(b[4] << 8 | b[5]);
            return QByteArray(request);
        }
        if (b[0] != 'R') return {};
        const std::uint16_t v = m_registers[reg];
        QByteArray reply;
        for (int x : {0x07, m_station, 0x00, reg, 0x00, v >> 8, v & 0xFF})
            reply += static_cast<char>(x);
        reply += static_cast<char>(0); // the answer's last byte: not looked at by the panel
        if (reg == faultRegister) {
            switch (fault.load()) {
            case Fault::Silent:
                return {};
            case Fault::WrongMark:
                reply[0] = 0x06;
                break;
            case Fault::Short:
                reply.chop(1);
                break;
            case Fault::None:
                break;
            }
        }
        return reply;
    }

private:
    int m_station;
    std::array<std::atomic<std::uint16_t>, 256> m_registers{};
};

} // namespace thermo
