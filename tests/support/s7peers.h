#pragma once
// Two S7 peers written from the link descriptions alone, each with a device memory and the
// faults a line can show; each answers one request at a time as a ScriptedPeer handler.
//  - MpiAdapter: an MPI serial adapter with an S7x300 PLC behind it. It answers the fixed
//    connect sequence, then every data telegram with the DLE STX handshake, its acknowledgement
//    telegram and the PLC's response telegram (DLE doubling, DLE ETX, XOR block check).
//  - PpiPlc: an S7x200 PLC on its PPI port at address 2: takes a variable-length frame with
//    0xE5 and hands its answer over for the short fetch frame.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace s7peers {

// The wire form of a telegram body: each 0x10 doubled, DLE ETX, the XOR of everything before.
QByteArray mpiTelegram(const QByteArray &body);
// The body of a telegram received on the wire (doubled DLEs taken once); empty when the
// framing or the block check is wrong.
QByteArray mpiBody(const QByteArray &wire);
// A PPI variable-length frame around the bytes from the destination address on.
QByteArray ppiFrame(const QByteArray &payload);

// Byte memories of the S7 areas by area byte (and data block for 0x84), two-byte timers and
// counters as the PLC keeps them.
class S7Memory {
public:
    std::uint8_t byte(std::uint8_t area, int address) const;
    void setByte(std::uint8_t area, int address, std::uint8_t value);
    void setBytes(std::uint8_t area, int address, const QByteArray &bytes);
    std::uint16_t word(std::uint8_t area, int address) const; // high byte first
    void setWord(std::uint8_t area, int address, std::uint16_t value);

protected:
    mutable std::mutex m_mutex;
    QMap<int, std::vector<std::uint8_t>> m_areas;
    std::vector<std::uint8_t> &area(std::uint8_t area);
};

class MpiAdapter : public S7Memory {
public:
    enum class Fault {
        None,
        Silent,      // nothing at all comes back
        NoHandshake, // a data telegram is not taken (no DLE STX after it)
        BadCheck,    // the response telegram's block check is wrong
        Short,       // the response carries one data byte too few
    };
    std::atomic<Fault> fault{Fault::None};
    // When set, every response telegram carries this sequence number.
    std::atomic<int> responseSequence{-1};

    // Timers and counters as the PLC keeps them: time base and three BCD digits.
    void setTimer(std::uint8_t area, int number, std::uint8_t b0, std::uint8_t b1);
    QByteArray timer(std::uint8_t area, int number) const;

    bool connected() const { return m_connected; }
    // The adapter forgets the connect (power cycled): data telegrams go unanswered until the
    // connect sequence has run again.
    void forget();
    int connects() const { return m_connects; }
    // The data telegrams' bodies as the adapter took them, DLEs undoubled.
    QList<QByteArray> jobs() const;

    QByteArray answer(const QByteArray &request);
    // Whether the adapter has answers waiting, each fetched with a lone DLE: when not, a DLE
    // from the driver starts DLE STX.
    bool expectsLoneDle() const;

private:
    QByteArray respond(const QByteArray &body);

    QList<QByteArray> m_queue; // answers to the driver's lone DLEs, in turn
    QList<QByteArray> m_jobs;
    QByteArray m_lastAck;
    std::atomic<bool> m_connected{false};
    std::atomic<int> m_connects{0};
};

class PpiPlc : public S7Memory {
public:
    enum class Fault {
        None,
        Silent, // nothing at all comes back
        NoAck,  // the frame is not taken: no 0xE5
        BadSum, // the answer's sum is wrong
        Short,  // the answer is cut short
        Refuse, // a read is answered whole, with an error code and no data
    };
    std::atomic<Fault> fault{Fault::None};

    // Timer (area 0x1F) and counter (0x1E) elements: a status bit and a current value.
    void setTimer(int number, bool status, std::uint16_t value);
    void setCounter(int number, bool status, std::uint16_t value);
    std::uint16_t timerValue(int number) const;
    std::uint16_t counterValue(int number) const;

    QList<QByteArray> frames() const;
    // A fixed frame (0x10) is 6 bytes; a variable one (0x68) its length byte and 6 more.
    bool requestEnded(const QByteArray &r) const;
    QByteArray answer(const QByteArray &request);

private:
    struct Element {
        bool status = false;
        std::uint16_t value = 0;
    };
    QMap<int, Element> m_timers, m_counters;
    QByteArray m_pending;
    QList<QByteArray> m_frames;
};

} // namespace s7peers
