#pragma once
// A small FX-series PLC for driver tests: it answers programming-port frames on the master
// side of a pseudo-terminal from its own byte and bit memories.
#include <QByteArray>
#include <QList>
#include <array>
#include <atomic>
#include <bitset>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {
class FdSerialPort;
}

// Serves one frame at a time on its own thread until destroyed; every wait is bounded.
class FxPeer {
public:
    // How the PLC answers the frames it receives.
    enum class Behaviour {
        Answer, // as a PLC does
        Silent, // no answer at all
        Short,  // the first half of the answer only
        BadSum, // a read answer whose sum is off by one
        Nak,    // NAK to everything
    };
    // Commands E06/E16 reach the file registers, every other read or write the device memory.
    enum class Space { Devices, FileRegisters };

    explicit FxPeer(int masterFd);
    ~FxPeer();
    FxPeer(const FxPeer &) = delete;
    FxPeer &operator=(const FxPeer &) = delete;

    void setBehaviour(Behaviour behaviour) { m_behaviour = behaviour; }
    // Reads of the device memory that reach this byte address are answered with NAK, whatever
    // the behaviour (a device the PLC lacks); -1 for none.
    void refuseReadsAt(int address) { m_refusedAddress = address; }
    // The next frame is answered with exactly these bytes, whatever the behaviour.
    void scriptNextReply(const QByteArray &reply);

    void setByte(std::uint16_t address, std::uint8_t value, Space space = Space::Devices);
    std::uint8_t byte(std::uint16_t address, Space space = Space::Devices) const;
    // A 16-bit word as the PLC keeps it: low byte at the address, high byte after it.
    void setWord(std::uint16_t address, std::uint16_t value, Space space = Space::Devices);
    std::uint16_t word(std::uint16_t address, Space space = Space::Devices) const;
    bool bit(std::uint16_t bitAddress) const;
    void setBit(std::uint16_t bitAddress, bool on);
    // Everything the PLC holds: the device memory, the file registers, then one byte per force bit.
    QByteArray snapshot() const;

    // Every frame received, STX to the last sum digit.
    QList<QByteArray> frames() const;
    void clearFrames();
    bool waitForFrames(int count, int timeoutMs) const;
    // Frames whose own sum did not add up.
    int badSums() const { return m_badSums; }

    // The sum of a frame body as the protocol defines it: every byte after STX up to and including ETX.
    static QByteArray sumOf(const QByteArray &afterStxThroughEtx);
    // STX + body + ETX + sum.
    static QByteArray frame(const QByteArray &body);

private:
    void run();
    QByteArray answer(const QByteArray &body);
    void send(const QByteArray &reply);

    std::unique_ptr<platform::FdSerialPort> m_port;
    std::atomic<bool> m_stop{false};
    std::atomic<Behaviour> m_behaviour{Behaviour::Answer};
    std::atomic<int> m_badSums{0};
    std::atomic<int> m_refusedAddress{-1};

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_framesChanged;
    QList<QByteArray> m_frames;
    QByteArray m_scripted;
    bool m_hasScript = false;
    std::array<std::uint8_t, 0x10000> m_devices{};
    std::array<std::uint8_t, 0x10000> m_fileRegisters{};
    std::bitset<0x10000> m_bits;

    std::thread m_thread;
};
