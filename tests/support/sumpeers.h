/*
 * Four simulated PLCs, each keeping a mutex-guarded device memory that tests seed and read through
 * accessors. Each has a requestEnded predicate to pass to ScriptedPeer as RequestEnded and an
 * answer method to use as its Handler. answer checks a request's framing, checksum and station,
 * applies the read or write to memory and builds the reply. An atomic fault, settable from the
 * test thread at any time, makes it stay silent, cut the reply short, refuse, or corrupt the
 * echoed station or command. sumDigits, hexBytes and RecordingPort come from driverline.h.
 */
#pragma once
// PLCs of four serial families, written from their protocols' descriptions alone, each with a
// device memory and the faults a line can show. Each answers one request at a time as a
// ScriptedPeer handler.
#include "support/driverline.h"

#include <QByteArray>
#include <QMap>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// An A-series CPU on its CPU port: binary frames with a length and a sum, taken only after the
// selector byte. With a recording port it also checks that the selector went with RTS and DTR
// low and that both were raised before the frame.
class ACpu {
public:
    // Silent gives no reply, Short drops the last data byte and the sum, and Refuse puts 0x03 in
    // the echoed command byte.
    enum class Fault { None, Silent, Short, Refuse, Dribble };

    // The memory is 0x100000 bytes, and every address is masked with 0xFFFFF, so accesses past the
    // end wrap to the start.
    explicit ACpu(std::uint8_t selector, RecordingPort *port = nullptr)
        : m_port(port), m_selector(selector), m_memory(0x100000) {}

    std::atomic<Fault> fault{Fault::None};

    std::uint8_t byte(std::uint32_t address) const {
        std::lock_guard lock(m_mutex);
        return m_memory[address & 0xFFFFF];
    }
    void setByte(std::uint32_t address, std::uint8_t value) {
        std::lock_guard lock(m_mutex);
        m_memory[address & 0xFFFFF] = value;
    }
    // Counts frames dropped because no selector came before them or because the line events did
    // not match.
    int framesWithoutSelector() const { return m_unselected; }
    // The whole memory as it is now.
    std::vector<std::uint8_t> snapshot() const {
        std::lock_guard lock(m_mutex);
        return m_memory;
    }

    // The selector alone, or a frame whose length byte says it is whole (behind its selector, where
    // a held-up peer finds the two together).
    bool requestEnded(const QByteArray &r) const {
        // At least one byte is always present here, because ScriptedPeer never passes an empty
        // request.
        const auto at = [&r](qsizetype i) { return static_cast<std::uint8_t>(r[i]); };
        if (r.size() == 1) return true;
        // A first byte equal to the selector marks a held-up selector-plus-frame, unless it is too
        // short for that byte to be a whole frame's length. In that case the length sits in byte
        // 1, and the request is whole at length + 3 bytes. A plain frame of length 6 is whole at 8
        // bytes: the length byte, 6 bytes and the sum.
        if (at(0) == m_selector && r.size() < at(0) + 2) return r.size() >= at(1) + 3;
        return r.size() >= at(0) + 2;
    }

    QByteArray answer(QByteArray request) {
        if (request.size() == 1) {
            // A lone byte only records whether the next frame is selected; any byte other than the
            // selector deselects.
            m_selected = static_cast<std::uint8_t>(request[0]) == m_selector;
            return {};
        }
        // A slow peer may find the selector and the frame waiting together.
        if (static_cast<std::uint8_t>(request[0]) == m_selector &&
            request.size() == static_cast<std::uint8_t>(request[1]) + 3) {
            request.remove(0, 1);
            m_selected = true;
        }
        // Every selection is spent by exactly one frame, whether or not that frame is answered, so
        // each frame needs its own selector.
        const bool selected = m_selected;
        m_selected = false;
        if (!selected) {
            ++m_unselected;
            return {};
        }
        if (fault == Fault::Silent) return {};
        if (m_port && !linesWereRight(request)) {
            ++m_unselected;
            return {};
        }
        const auto *b = reinterpret_cast<const std::uint8_t *>(request.constData());
        const int length = b[0];
        // A valid frame is the length byte plus length bytes plus the sum, with 00 FF in bytes 1
        // and 2.
        if (request.size() != length + 2 || b[1] != 0x00 || b[2] != 0xFF) return {};
        unsigned sum = 0;
        // The sum covers the length byte through the last data byte, modulo 256. Length 4 with
        // bytes 00 FF 02 01 sums to 0x106, so the sum byte must be 06.
        for (int i = 0; i <= length; ++i)
            sum += b[i];
        if ((sum & 0xFF) != b[length + 1]) return {};
        const std::uint8_t command = b[3];
        QByteArray data;
        std::lock_guard lock(m_mutex);
        if (command == 0x02) {
            // Addresses are three bytes, low byte first, and b[7] gives how many bytes to read.
            const std::uint32_t address = b[4] | b[5] << 8 | b[6] << 16;
            for (int i = 0; i < b[7]; ++i)
                data += char(m_memory[(address + i) & 0xFFFFF]);
        } else if (command == 0x04) {
            const std::uint32_t address = b[4] | b[5] << 8 | b[6] << 16;
            for (int i = 0; i < b[7]; ++i)
                m_memory[(address + i) & 0xFFFFF] = b[8 + i];
        } else if (command == 0x06) {
            // b[4] entries of five bytes each: an operation, a three-byte address and a value.
            // Operation 0 ORs the value in and operation 1 ANDs it; any other stores it. A cell
            // holding 0x0F becomes 0xFF under OR 0xF0, and 0x0C under AND 0x3C.
            for (int e = 0; e < b[4]; ++e) {
                const std::uint8_t *entry = b + 5 + 5 * e;
                const std::uint32_t address = entry[1] | entry[2] << 8 | entry[3] << 16;
                std::uint8_t &cell = m_memory[address & 0xFFFFF];
                cell = entry[0] == 0x00 ? cell | entry[4] : entry[0] == 0x01 ? cell & entry[4] : entry[4];
            }
        } else {
            return {};
        }
        // The first byte is a placeholder for the length, set below to the bytes that follow it. A
        // read of two bytes gives 00 00 FF 02 d1 d2, so the length is 5. Refuse changes the
        // command byte before the sum, so the sum still matches.
        QByteArray reply = hexBytes("00 00 FF");
        reply += char(command);
        if (fault == Fault::Refuse) reply[3] = 0x03;
        reply += data;
        reply[0] = char(reply.size() - 1);
        unsigned replySum = 0;
        for (char c : reply)
            replySum += static_cast<std::uint8_t>(c);
        reply += char(replySum);
        switch (fault.load()) {
        case Fault::Short:
            reply.chop(2);
            break;
        default:
            break;
        }
        return reply;
    }

private:
    // The frame counts only when the selector went with the lines low and both lines were
    // raised before the frame.
    bool linesWereRight(const QByteArray &request) const {
        const QList<QByteArray> events = m_port->events();
        // The frame is hex with spaces, as the port logs it; a single selector byte needs no
        // separator.
        const QByteArray frameEvent = "W " + request.toHex(' ').toUpper();
        const qsizetype at = events.lastIndexOf(frameEvent);
        const QList<QByteArray> expected = {
            "RTS 0", "DTR 0", "W " + QByteArray(1, char(m_selector)).toHex().toUpper(),
            "RTS 1", "DTR 1", frameEvent};
        // The frame's last write must come right after exactly these five events in this order, so
        // at least five events must come before it.
        return at >= 5 && events.mid(at - 5, 6) == expected;
    }

    RecordingPort *m_port;
    bool m_selected = false;
    std::uint8_t m_selector;
    mutable std::mutex m_mutex;
    std::vector<std::uint8_t> m_memory;
    std::atomic<int> m_unselected{0};
};

// An FX PLC behind a computer-link module: ENQ requests, STX answers, ACK/NAK for writes.
class FxModulePlc {
public:
    enum class Fault { None, Silent, Short, Nak, WrongEcho };

    explicit FxModulePlc(int station) : m_station(station) {}
    std::atomic<Fault> fault{Fault::None};

    // A word or bit never set reads as 0 or false.
    std::uint16_t word(const QByteArray &name, int address) {
        std::lock_guard lock(m_mutex);
        return m_words[name].value(address);
    }
    void setWord(const QByteArray &name, int address, std::uint16_t value) {
        std::lock_guard lock(m_mutex);
        m_words[name][address] = value;
    }
    bool bit(const QByteArray &name, int address) {
        std::lock_guard lock(m_mutex);
        return m_bits[name].value(address);
    }
    void setBit(const QByteArray &name, int address, bool on) {
        std::lock_guard lock(m_mutex);
        m_bits[name][address] = on;
    }

    // ENQ and 16 characters, then a write's data: a point or four digits a word.
    bool requestEnded(const QByteArray &r) const {
        // 17 characters are the ENQ, 14 body characters with no data, and 2 sum digits; the
        // command sits at 5 and the hex count at 13.
        if (r.size() < 17) return false;
        const QByteArray command = r.mid(5, 2);
        const int count = r.mid(13, 2).toInt(nullptr, 16);
        return r.size() >= 17 + (command == "BW" ? count : command == "WW" ? 4 * count : 0);
    }

    QByteArray answer(const QByteArray &request) {
        // body is what lies between ENQ and the two sum digits; after it come checks of the sum,
        // the FF field and then the station.
        if (request.size() < 17 || request[0] != 0x05 || fault == Fault::Silent) return {};
        const QByteArray body = request.mid(1, request.size() - 3);
        if (sumDigits(body) != request.right(2) || body.mid(2, 2) != "FF") return {};
        if (body.left(2).toInt(nullptr, 16) != m_station) return {};
        const QByteArray command = body.mid(4, 2);
        const QByteArray head = body.mid(7, 5);
        const int count = body.mid(12, 2).toInt(nullptr, 16);
        const QByteArray data = body.mid(14);
        // A name has two letters when its second character is a capital, except for D and R, which
        // always have one letter.
        const bool twoLetters = head[1] >= 'A' && head[1] <= 'Z' && !(head[0] == 'D' || head[0] == 'R');
        QByteArray name = head.left(twoLetters ? 2 : 1);
        const QByteArray digits = head.mid(twoLetters ? 2 : 1);
        // The first digit is read as hex and weighted 100 or 1000, and the rest are decimal. D0123
        // gives D at 123, DA123 gives D at 10123, and TN012 gives TN at 12.
        const int address =
            QByteArray(1, digits[0]).toInt(nullptr, 16) * (twoLetters ? 100 : 1000) + digits.mid(1).toInt();
        const bool isBits =
            name == "X" || name == "Y" || name == "M" || name == "S" || name == "TS" || name == "CS";
        // A CN counter from 200 up holds two words. The one stored at address + 1000 comes first
        // in the text, followed by the one at the address itself.
        const bool counter32 = name == "CN" && address >= 200;
        const QByteArray station = QByteArray::number(m_station, 16).toUpper().rightJustified(2, '0');
        // The refusal goes out before any memory is read or written.
        if (fault == Fault::Nak) return "\x15" + station + "FF06";

        std::lock_guard lock(m_mutex);
        QByteArray reply;
        if (command == "WR") {
            for (int i = 0; i < count; ++i) {
                // Bit devices are packed 16 points to a word, bit b of word i being point address
                // + 16i + b; with M0 and M2 on, the first word reads 0005.
                if (isBits) {
                    unsigned w = 0;
                    for (int b = 0; b < 16; ++b)
                        w |= unsigned(m_bits[name].value(address + 16 * i + b)) << b;
                    reply += hex(w, 4);
                } else if (counter32) {
                    reply += hex(m_words[name].value(address + i + 1000), 4) +
                             hex(m_words[name].value(address + i), 4);
                } else {
                    reply += hex(m_words[name].value(address + i), 4);
                }
            }
        } else if (command == "BR") {
            for (int i = 0; i < count; ++i)
                reply += m_bits[name].value(address + i) ? '1' : '0';
        } else if (command == "WW") {
            const int step = counter32 ? 8 : 4;
            // The data length must match exactly, or nothing is stored and nothing is sent. Writes
            // get a bare ACK, so Short and WrongEcho only affect read answers.
            if (data.size() != step * count) return {};
            for (int i = 0; i < count; ++i) {
                if (counter32) {
                    m_words[name][address + i + 1000] =
                        std::uint16_t(data.mid(step * i, 4).toUInt(nullptr, 16));
                    m_words[name][address + i] = std::uint16_t(data.mid(step * i + 4, 4).toUInt(nullptr, 16));
                } else {
                    m_words[name][address + i] = std::uint16_t(data.mid(4 * i, 4).toUInt(nullptr, 16));
                }
            }
            return "\x06" + station + "FF";
        } else if (command == "BW") {
            if (data.size() != count) return {};
            for (int i = 0; i < count; ++i)
                m_bits[name][address + i] = data[i] == '1';
            return "\x06" + station + "FF";
        } else {
            return {};
        }
        // The sum digits cover station through ETX, and STX is left outside. Short cuts the ETX
        // and both sum digits; WrongEcho flips the second station digit between 0 and 1.
        QByteArray answerText = station + "FF" + reply + "\x03";
        answerText = "\x02" + answerText + sumDigits(answerText);
        if (fault == Fault::Short) answerText.chop(3);
        if (fault == Fault::WrongEcho) answerText[2] = answerText[2] == '0' ? '1' : '0';
        return answerText;
    }

private:
    static QByteArray hex(unsigned value, int digits) {
        return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0');
    }
    int m_station;
    std::mutex m_mutex;
    QMap<QByteArray, QMap<int, std::uint16_t>> m_words;
    QMap<QByteArray, QMap<int, bool>> m_bits;
};

// A V-series PLC: byte-addressed memory, answers opened by ACK.
class VPlc {
public:
    enum class Fault { None, Silent, Short, Nak, WrongEcho };

    // 64 KiB of memory, with every address masked with 0xFFFF.
    explicit VPlc(int station) : m_station(station), m_memory(0x10000) {}
    std::atomic<Fault> fault{Fault::None};
    // The whole memory as it is now.
    std::vector<std::uint8_t> snapshot() {
        std::lock_guard lock(m_mutex);
        return m_memory;
    }

    std::uint8_t byte(int address) {
        std::lock_guard lock(m_mutex);
        return m_memory[address & 0xFFFF];
    }
    void setBytes(int address, const QByteArray &hex) {
        std::lock_guard lock(m_mutex);
        const QByteArray bytes = QByteArray::fromHex(hex);
        for (int i = 0; i < bytes.size(); ++i)
            m_memory[(address + i) & 0xFFFF] = static_cast<std::uint8_t>(bytes[i]);
    }

    // ETX and the two sum digits end a request.
    bool requestEnded(const QByteArray &r) const { return r.size() >= 3 && r[r.size() - 3] == '\x03'; }

    QByteArray answer(const QByteArray &request) {
        // A request is STX, a body running from station to ETX, and two sum digits; body keeps the
        // ETX, which is what the sum covers.
        if (request.size() < 12 || request[0] != 0x02 || fault == Fault::Silent) return {};
        const QByteArray body = request.mid(1, request.size() - 3);
        if (!body.endsWith('\x03') || sumDigits(body) != request.right(2)) return {};
        if (body.left(2).toInt(nullptr, 16) != m_station) return {};
        const QByteArray command = body.mid(2, 2);
        const int address = body.mid(4, 4).toInt(nullptr, 16);
        QByteArray data;
        // The NAK answer echoes the command with error text 01, before any memory is touched.
        if (fault == Fault::Nak) return frame('\x15', command + "01");
        std::lock_guard lock(m_mutex);
        if (command == "51") {
            const int count = body.mid(8, 2).toInt(nullptr, 16);
            // Each byte read goes out as two uppercase hex digits, and the hex count at body 8
            // says how many.
            for (int i = 0; i < count; ++i)
                data +=
                    QByteArray::number(m_memory[(address + i) & 0xFFFF], 16).toUpper().rightJustified(2, '0');
        } else if (command == "61") {
            const int count = body.mid(8, 2).toInt(nullptr, 16);
            // The data runs from body index 10 up to the ETX, and the decoded byte count must
            // equal the stated count.
            const QByteArray bytes = QByteArray::fromHex(body.mid(10, body.size() - 11));
            if (bytes.size() != count) return {};
            for (int i = 0; i < count; ++i)
                m_memory[(address + i) & 0xFFFF] = static_cast<std::uint8_t>(bytes[i]);
        } else if (command == "70" || command == "71") {
            // The address counts bits: byte address / 8, bit address % 8, so 19 is byte 2, bit 3.
            // Command 70 sets the bit and 71 clears it.
            std::uint8_t &cell = m_memory[(address / 8) & 0xFFFF];
            const std::uint8_t mask = static_cast<std::uint8_t>(1u << (address % 8));
            cell = command == "70" ? cell | mask : cell & ~mask;
        } else {
            return {};
        }
        QByteArray reply = frame('\x06', command + "00" + data);
        // Short removes both sum digits, the ETX and the last character before it. WrongEcho flips
        // the second station digit between 0 and 2.
        if (fault == Fault::Short) reply.chop(4);
        if (fault == Fault::WrongEcho) reply[2] = reply[2] == '0' ? '2' : '0';
        return reply;
    }

private:
    QByteArray frame(char first, const QByteArray &text) const {
        const QByteArray body =
            QByteArray::number(m_station, 16).toUpper().rightJustified(2, '0') + text + '\x03';
        return first + body + sumDigits(body);
    }
    int m_station;
    std::mutex m_mutex;
    std::vector<std::uint8_t> m_memory;
};

// An FB-series PLC: registers named as text, an error-code character in every answer.
class FbPlc {
public:
    enum class Fault { None, Silent, Short, ErrorCode, WrongEcho };

    explicit FbPlc(int station) : m_station(station) {}
    std::atomic<Fault> fault{Fault::None};

    std::uint32_t reg(const QByteArray &name, int address) {
        std::lock_guard lock(m_mutex);
        return m_registers[name].value(address);
    }
    void setReg(const QByteArray &name, int address, std::uint32_t value) {
        std::lock_guard lock(m_mutex);
        m_registers[name][address] = value;
    }
    bool bit(char name, int address) {
        std::lock_guard lock(m_mutex);
        return m_bits[name].value(address);
    }
    void setBit(char name, int address, bool on) {
        std::lock_guard lock(m_mutex);
        m_bits[name][address] = on;
    }

    // ETX, after the sum digits, ends a request.
    bool requestEnded(const QByteArray &r) const { return r.endsWith('\x03'); }

    QByteArray answer(const QByteArray &request) {
        if (request.size() < 9 || request[0] != 0x02 || !request.endsWith('\x03') || fault == Fault::Silent)
            return {};
        // Here body keeps the STX and ends before the two sum digits and the final ETX, and the
        // sum covers exactly that span.
        const QByteArray body = request.left(request.size() - 3);
        if (sumDigits(body) != request.mid(request.size() - 3, 2)) return {};
        if (body.mid(1, 2).toInt(nullptr, 16) != m_station) return {};
        const QByteArray command = body.mid(3, 2);
        // The error character 4 replaces 0 before any memory is touched.
        if (fault == Fault::ErrorCode) return frame(command + "4");
        std::lock_guard lock(m_mutex);
        QByteArray data;
        if (command == "42") {
            // Command 42 sets or clears one point: action 3 sets it and any other action clears
            // it. The one-letter name and four decimal digits follow the action.
            const char action = body[5];
            const char name = body[6];
            m_bits[name][body.mid(7, 4).toInt()] = action == '3';
            return frame(command + "0");
        }
        if (command != "46" && command != "47") return {};
        const int count = body.mid(5, 2).toInt(nullptr, 16);
        int at = 7;
        while (at < body.size() && body[at] >= 'A' && body[at] <= 'Z')
            ++at;
        // The name is the run of capitals after the two hex count digits. R and D take five
        // address digits and the others take four, so R00100 is R at 100 and WM0016 is WM at 16.
        const QByteArray name = body.mid(7, at - 7);
        const int digits = name == "R" || name == "D" ? 5 : 4;
        const int address = body.mid(at, digits).toInt();
        const QByteArray values = body.mid(at + digits);
        const bool wide = name == "DRC";
        // A two-letter name starting with W is a word view of the bit points named by its second
        // letter, packed 16 to a word as in the FX peer.
        const bool bitRegister = name.size() == 2 && name[0] == 'W';
        const char bitName = bitRegister ? (name[1] == 'T' ? 'T' : name[1] == 'C' ? 'C' : name[1]) : 0;
        const int step = wide ? 8 : 4;
        for (int i = 0; i < count; ++i) {
            if (command == "46") {
                std::uint32_t v = 0;
                if (bitRegister)
                    for (int b = 0; b < 16; ++b)
                        v |= std::uint32_t(m_bits[bitName].value(address + 16 * i + b)) << b;
                else
                    v = m_registers[name].value(address + i);
                data += QByteArray::number(v, 16).toUpper().rightJustified(step, '0');
            } else {
                // This check fails on the first value when the length is wrong, so a bad write
                // stores nothing.
                if (values.size() != step * count) return {};
                const std::uint32_t v = values.mid(step * i, step).toUInt(nullptr, 16);
                if (bitRegister)
                    for (int b = 0; b < 16; ++b)
                        m_bits[bitName][address + 16 * i + b] = (v >> b) & 1;
                else
                    m_registers[name][address + i] = v;
            }
        }
        QByteArray reply = frame(command + "0" + data);
        if (fault == Fault::Short) reply.chop(5);
        // Index 4 is the second command digit, so a 46 comes back as 47 and the reverse; Short
        // removes the ETX, both sum digits and the last two characters before them.
        if (fault == Fault::WrongEcho) reply[4] = reply[4] == '6' ? '7' : '6';
        return reply;
    }

private:
    QByteArray frame(const QByteArray &text) const {
        const QByteArray body =
            "\x02" + QByteArray::number(m_station, 16).toUpper().rightJustified(2, '0') + text;
        // The sum covers STX through the text, and ETX follows the sum digits.
        return body + sumDigits(body) + "\x03";
    }
    int m_station;
    std::mutex m_mutex;
    QMap<QByteArray, QMap<int, std::uint32_t>> m_registers;
    QMap<char, QMap<int, bool>> m_bits;
};
