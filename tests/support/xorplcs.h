/*
 * Simulates three PLCs that test peers drive through requestEnded(), which waits for a CR, and
 * answer(). Each answer() takes the mutex, checks the frame and the address, and returns an empty
 * array when it should not answer. It then reads or changes the memory held in its hash of word
 * areas and its flag or contact store, and builds the frame through reply(), where the chosen
 * fault bends the result. The word and flag accessors take the same mutex, so a test can set or
 * check memory while another thread answers. fault, mode and forced are atomics that can be
 * changed without the lock.
 */
#pragma once
// PLCs of the XOR-checked ASCII protocols, written from the protocols' descriptions and kept apart
// from the driver code: a host-link C-mode PLC, a CJ1 PLC taking FINS in host-link frames and an
// FP PLC. Each answers through a ScriptedPeer handler and can play the faults a line shows.
#include "support/xorframes.h"

#include <QByteArray>
#include <QHash>
#include <QVector>
#include <atomic>
#include <mutex>

namespace xorplcs {

using namespace xorframes;

// One C-mode PLC on the line, answering its own unit only.
class HostLinkPlc {
public:
    enum class Fault { None, Silent, BadCheck, OtherUnit, EndCode15, Short };

    // Six word areas, keyed by the two-letter read header that names them, with 10000 words each,
    // plus 10000 flags for the timer completion bits.
    explicit HostLinkPlc(int unit) : m_unit(unit) {
        for (const char *area : {"RR", "RL", "RH", "RC", "RD", "RJ"})
            m_words[area] = QVector<quint16>(10000, 0);
        m_flags = QVector<bool>(10000, false);
    }

    std::atomic<Fault> fault{Fault::None};
    std::atomic<char> mode{'2'}; // 0 program, 2 run, 3 monitor
    std::atomic<bool> forced{false};

    // readCode is a read header such as "RD", the same key that answer() uses.
    quint16 word(const char *readCode, int address) {
        std::lock_guard lock(m_mutex);
        return m_words[readCode][address];
    }
    void setWord(const char *readCode, int address, quint16 value) {
        std::lock_guard lock(m_mutex);
        m_words[readCode][address] = value;
    }
    bool flag(int n) {
        std::lock_guard lock(m_mutex);
        return m_flags[n];
    }
    void setFlag(int n, bool on) {
        std::lock_guard lock(m_mutex);
        m_flags[n] = on;
    }

    // CR ends every frame.
    bool requestEnded(const QByteArray &r) const { return r.endsWith('\r'); }

    QByteArray answer(const QByteArray &request) {
        std::lock_guard lock(m_mutex);
        // A frame is "@", a two-digit unit, a two-character header, the body, two FCS digits, "*"
        // and CR. For "@00RD00000002" followed by its FCS and "*\r", the size is 17, so the body
        // is mid(5, 8), which is "00000002".
        if (!hostLinkIntact(request) || request.mid(1, 2).toInt() != m_unit) return {};
        // Silent is checked after the address test, so frames for other units are ignored in every
        // case.
        if (fault == Fault::Silent) return {};
        const QByteArray header = request.mid(3, 2);
        const QByteArray body = request.mid(5, request.size() - 9);
        QByteArray endCode = "00";
        QByteArray data;
        if (header == "MS") {
            data = QByteArray("0") + mode.load() + "00";
        } else if (header == "SC") {
            // Only body "02" changes the mode, to '3'. Other bodies still get end code 00.
            if (body == "02") mode = '3';
        } else if (header == "KS" || header == "KR") {
            // The body must be "TIM " plus four decimal digits. KS sets the flag, KR clears it,
            // and both mark the PLC as forced.
            if (!body.startsWith("TIM ") || body.size() != 10) return reply(header, "14", {});
            m_flags[body.mid(4, 4).toInt()] = header == "KS";
            forced = true;
        } else if (header == "KC") {
            forced = false;
        } else if (header == "RG") {
            // Start and count are decimal, so body "00000002" reads flags 0 and 1 as "10" or
            // similar, one character per flag.
            const int first = body.left(4).toInt(), count = body.mid(4, 4).toInt();
            for (int i = 0; i < count; ++i)
                data += m_flags[first + i] ? '1' : '0';
        } else if (header.startsWith('R') && m_words.contains(header)) {
            const int first = body.left(4).toInt(), count = body.mid(4, 4).toInt();
            for (int i = 0; i < count; ++i)
                data += hex4(m_words[header][first + i]);
        } else if (header.startsWith('W')) {
            // A write header maps to its read area, so "WD" writes the area that "RD" reads. An
            // unknown area gets 16.
            const QByteArray area = QByteArray("R") + header[1];
            if (!m_words.contains(area)) return reply(header, "16", {});
            // A running PLC takes no writes.
            if (mode == '2') return reply(header, "01", {});
            const int first = body.left(4).toInt();
            // After the four-digit address, each four hex digits give one word. For body
            // "001000FF1234", words 10 and 11 become 0x00FF and 0x1234, and a trailing group
            // shorter than four characters is ignored.
            for (int i = 0; 4 + 4 * i + 4 <= body.size(); ++i)
                m_words[area][first + i] = static_cast<quint16>(body.mid(4 + 4 * i, 4).toUInt(nullptr, 16));
        } else {
            endCode = "16";
        }
        // EndCode15 replaces the end code only after memory has changed. The early error replies
        // for KS/KR, unknown areas and writes in run mode keep their own codes.
        if (fault == Fault::EndCode15) endCode = "15";
        return reply(header, endCode, data);
    }

private:
    QByteArray reply(const QByteArray &header, const QByteArray &endCode, const QByteArray &data) const {
        const int unit = fault == Fault::OtherUnit ? m_unit + 1 : m_unit;
        QByteArray frame =
            hostLink("@" + QByteArray::number(unit).rightJustified(2, '0') + header + endCode + data);
        // Position size-3 holds the second FCS digit, before "*" and CR. A '0' becomes '1' and any
        // other digit becomes '0', so the digit always changes.
        if (fault == Fault::BadCheck) frame[frame.size() - 3] = frame[frame.size() - 3] == '0' ? '1' : '0';
        // Index 7 is the byte after the end code: the first data character, or the first FCS digit
        // when there is no data. The frame still ends in "*\r".
        if (fault == Fault::Short) frame.remove(7, 1);
        return frame;
    }

    int m_unit;
    std::mutex m_mutex;
    QHash<QByteArray, QVector<quint16>> m_words;
    QVector<bool> m_flags;
};

// One CJ1 PLC on the line: word areas by FINS area code, completion flags in area 09.
class FinsPlc {
public:
    enum class Fault { None, Silent, BadCheck, OtherUnit, OtherHeader, WrongEcho, Refuse };

    // Nine word areas keyed by FINS area code, with 65536 words each, plus 65536 bits served as
    // area 09.
    explicit FinsPlc(int unit) : m_unit(unit) {
        for (int code : {0xB0, 0xB1, 0xB2, 0xB3, 0x82, 0x89, 0x46, 0xDC, 0xBC})
            m_words[code] = QVector<quint16>(0x10000, 0);
        m_flags = QVector<bool>(0x10000, false);
    }

    std::atomic<Fault> fault{Fault::None};
    std::atomic<bool> forced{false};

    quint16 word(int code, int address) {
        std::lock_guard lock(m_mutex);
        return m_words[code][address];
    }
    void setWord(int code, int address, quint16 value) {
        std::lock_guard lock(m_mutex);
        m_words[code][address] = value;
    }
    bool flag(int address) {
        std::lock_guard lock(m_mutex);
        return m_flags[address];
    }
    void setFlag(int address, bool on) {
        std::lock_guard lock(m_mutex);
        m_flags[address] = on;
    }

    // CR ends every frame.
    bool requestEnded(const QByteArray &r) const { return r.endsWith('\r'); }

    QByteArray answer(const QByteArray &request) {
        std::lock_guard lock(m_mutex);
        if (!hostLinkIntact(request) || request.mid(1, 2).toInt() != m_unit) return {};
        // The 11 characters after the unit must match exactly. The command is then at 14 to 17,
        // and the operands run up to the FCS, which is dropped together with "*" and CR.
        if (request.mid(3, 11) != "FA000000000" || fault == Fault::Silent) return {};
        const QByteArray command = request.mid(14, 4);
        const QByteArray ops = request.mid(18, request.size() - 22);
        auto hex = [&](int from, int n) { return static_cast<int>(ops.mid(from, n).toUInt(nullptr, 16)); };
        QByteArray data;
        QByteArray endCode = "0000";
        if (command == "0101" || command == "0102") {
            // Operands are hex: area code at 0, word address at 2, items at 8, write data from 12.
            // The two characters at 6 are not read. For "82" "0010" "00" "0002", two words from
            // 0x10 of area 0x82 are read.
            const int code = hex(0, 2), address = hex(2, 4), items = hex(8, 4);
            // For area 09, each bit is read or written as two hex digits, "01" or "00". Each word
            // takes four.
            const bool bits = code == 0x09;
            if (!bits && !m_words.contains(code)) return reply(command, "1101", {});
            for (int i = 0; i < items; ++i) {
                if (command == "0101")
                    data += bits ? (m_flags[address + i] ? "01" : "00") : hex4(m_words[code][address + i]);
                else if (bits)
                    m_flags[address + i] = hex(12 + 2 * i, 2) != 0;
                else
                    m_words[code][address + i] = static_cast<quint16>(hex(12 + 4 * i, 4));
            }
        } else if (command == "2301") {
            // Exactly one force entry on area 09 is accepted: a set/reset value of 1 turns the bit
            // on and any other value turns it off. Anything else gets 1103.
            if (hex(0, 4) != 1 || hex(8, 2) != 0x09) return reply(command, "1103", {});
            m_flags[hex(10, 4)] = hex(4, 4) == 1;
            forced = true;
        } else if (command == "2302") {
            forced = false;
        } else {
            endCode = "0401";
        }
        // Refuse replaces the outcome after any memory change has been made. The early 1101 and
        // 1103 replies are not replaced.
        if (fault == Fault::Refuse) return reply(command, "2101", {});
        return reply(command, endCode, data);
    }

private:
    QByteArray reply(const QByteArray &command, const QByteArray &endCode, const QByteArray &data) const {
        const int unit = fault == Fault::OtherUnit ? m_unit + 1 : m_unit;
        const QByteArray header = fault == Fault::OtherHeader ? "FA0000000000" : "FA0040000000";
        // WrongEcho always echoes "0102", so a 0102 request still gets a matching echo.
        const QByteArray echo = fault == Fault::WrongEcho ? QByteArray("0102") : command;
        QByteArray frame =
            hostLink("@" + QByteArray::number(unit).rightJustified(2, '0') + header + echo + endCode + data);
        if (fault == Fault::BadCheck) frame[frame.size() - 3] = frame[frame.size() - 3] == '0' ? '1' : '0';
        return frame;
    }

    int m_unit;
    std::mutex m_mutex;
    QHash<int, QVector<quint16>> m_words;
    QVector<bool> m_flags;
};

// One FP PLC on the line; it answers its own station and the "EE" of station 0.
class FpPlc {
public:
    enum class Fault { None, Silent, BadCheck, OtherStation, Refuse };

    // The station is kept as two upper-case hex digits, for example 31 becomes "1F", and compared
    // as text. T and C hold 16 contacts for each of 10000 words.
    explicit FpPlc(int station)
        : m_station(QByteArray::number(station, 16).toUpper().rightJustified(2, '0')) {
        for (char code : {'X', 'Y', 'R', 'L', 'D', 'F', 'I', 'S', 'K'})
            m_words[code] = QVector<quint16>(100000, 0);
        m_contacts[QByteArray("T")] = QVector<bool>(10000 * 16, false);
        m_contacts[QByteArray("C")] = QVector<bool>(10000 * 16, false);
    }

    std::atomic<Fault> fault{Fault::None};

    quint16 word(char code, int address) {
        std::lock_guard lock(m_mutex);
        return m_words[code][address];
    }
    void setWord(char code, int address, quint16 value) {
        std::lock_guard lock(m_mutex);
        m_words[code][address] = value;
    }
    bool contact(const char *code, int n) {
        std::lock_guard lock(m_mutex);
        return m_contacts[code][n];
    }
    void setContact(const char *code, int n, bool on) {
        std::lock_guard lock(m_mutex);
        m_contacts[code][n] = on;
    }

    // CR ends every frame.
    bool requestEnded(const QByteArray &r) const { return r.endsWith('\r'); }

    QByteArray answer(const QByteArray &request) {
        std::lock_guard lock(m_mutex);
        // A frame is "%", two station characters, "#", the command, two check digits and CR, so
        // the command is mid(4, size - 7).
        if (!fpIntact(request) || request[3] != '#') return {};
        const QByteArray station = request.mid(1, 2);
        // A request to "EE" is answered whatever the own station is, and the reply uses the
        // station text from the request.
        if (station != m_station && station != "EE") return {};
        if (fault == Fault::Silent) return {};
        // Refuse answers "!" with 42 before the command is parsed, so no memory changes.
        if (fault == Fault::Refuse) return reply(station, "!", "42");
        const QByteArray command = request.mid(4, request.size() - 7);
        const QByteArray code = command.left(2);
        QByteArray data;
        int first = 0, last = -1;
        char area = 0;
        int dataAt = 0;
        if (command.startsWith("RCC") || command.startsWith("WCC")) {
            area = command[3];
            first = command.mid(4, 4).toInt();
            last = command.mid(8, 4).toInt();
            dataAt = 12;
        } else if (command.startsWith("WCS")) {
            // WCS sets one contact, whose number is four decimal digits, from the '1' or other
            // character that follows, and answers with the code "WC".
            m_contacts[command.mid(3, 1)][command.mid(4, 4).toInt()] = command[8] == '1';
            return reply(station, "$", code);
        } else if (command.startsWith("RD") || command.startsWith("WD")) {
            area = command[2];
            const QByteArray range = command.mid(3, 10);
            // For area I, a range with nine trailing zeros picks fixed word spans from its first
            // letter: Y gives word 1 alone, D gives words 0 and 1, and any other letter gives word
            // 0.
            if (area == 'I' && range.mid(1) == "000000000") {
                first = range[0] == 'Y' ? 1 : 0;
                last = range[0] == 'D' ? 1 : first;
            } else {
                const int base = area == 'I' ? 16 : 10;
                first = range.left(5).toInt(nullptr, base);
                last = range.mid(5, 5).toInt(nullptr, base);
            }
            dataAt = 13;
        } else if (code == "RS" || code == "WS" || code == "RK" || code == "WK") {
            area = command[1];
            first = command.mid(2, 4).toInt();
            last = command.mid(6, 4).toInt();
            dataAt = 10;
        } else {
            return reply(station, "!", "41");
        }
        // The bounds are inclusive. When last is below first, the loop does nothing and the reply
        // carries only the code.
        for (int a = first; a <= last; ++a) {
            if (command[0] == 'R') {
                unsigned w = 0;
                if (area == 'T' || area == 'C') {
                    for (int i = 0; i < 16; ++i)
                        w |= unsigned(m_contacts[QByteArray(1, area)][16 * a + i]) << i;
                } else {
                    w = m_words[area][a];
                }
                // Each word goes low byte first, so 0x1234 is sent as "3412". Writes undo the same
                // swap.
                data += hex4(w).mid(2, 2) + hex4(w).left(2);
            } else {
                // Write data starts at dataAt, four characters per word, counted from first.
                const QByteArray lh = command.mid(dataAt + 4 * (a - first), 4);
                m_words[area][a] = static_cast<quint16>((lh.mid(2, 2) + lh.left(2)).toUInt(nullptr, 16));
            }
        }
        return reply(station, "$", code + data);
    }

private:
    QByteArray reply(const QByteArray &station, const char *mark, const QByteArray &text) const {
        // OtherStation answers as "7F". BadCheck changes the second check digit, which sits just
        // before the CR.
        const QByteArray from = fault == Fault::OtherStation ? QByteArray("7F") : station;
        QByteArray frame = fp("%" + from + mark + text);
        if (fault == Fault::BadCheck) frame[frame.size() - 2] = frame[frame.size() - 2] == '0' ? '1' : '0';
        return frame;
    }

    QByteArray m_station;
    std::mutex m_mutex;
    QHash<char, QVector<quint16>> m_words;
    QHash<QByteArray, QVector<bool>> m_contacts;
};

} // namespace xorplcs
