#pragma once
// An FX-series PLC on its programming port for the ladder tools' tests: it answers the link
// check, the type registers of its family, program reads, writes, inserts, deletes, searches
// and clears on 8000 program steps, device reads and the batch monitor, from its own memories.
// Written from the protocol's description, apart from the code under test.
#include <QByteArray>
#include <QList>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
class FdSerialPort;
}

class FxProgramPeer {
public:
    // The families by the value the ladder tools give them.
    enum Family { FX0N = 0, FX1S, FX1N, FX2N, FX3U, FX3G };
    enum class Fault {
        Nak,    // NAK instead of the answer
        Silent, // no answer at all
        BadSum, // a reply frame whose sum is off by one
    };
    static constexpr int kSteps = 8000;
    static constexpr std::uint16_t kNop = 0xFFFF;

    explicit FxProgramPeer(int fd, Family family = FX3U);
    ~FxProgramPeer();
    FxProgramPeer(const FxProgramPeer &) = delete;
    FxProgramPeer &operator=(const FxProgramPeer &) = delete;

    // The type registers as the family's PLC holds them.
    void setFamily(Family family);
    // Raw type register words (0x0E02, then 0x0ECA, and 0x0E0C).
    void setTypeWords(std::uint16_t first, std::uint16_t atECA, std::uint16_t atE0C);
    // Whether ENQ is answered with ACK.
    void setLinkAnswers(bool on) { m_linkAnswers = on; }
    // The next `count` frames (not ENQ) after the next `after` frames meet `fault`.
    void failNext(int count, Fault fault, int after = 0);

    void setStep(int step, std::uint16_t word);
    std::uint16_t step(int step) const;
    // Words from `first` on.
    void setSteps(int first, const std::vector<std::uint16_t> &words);
    void setByte(std::uint16_t address, std::uint8_t value);
    std::uint8_t byte(std::uint16_t address) const;
    void setWord(std::uint16_t address, std::uint16_t value);
    // A bit of the batch monitor's bit space.
    void setBit(std::uint16_t address, bool on);

    QList<QByteArray> frames() const;
    void clearFrames();
    bool waitForFrames(int count, int timeoutMs) const;
    int enqCount() const { return m_enqs; }

private:
    void run();
    QByteArray answer(const QByteArray &body);
    QByteArray readMemory(bool program, int address, int count) const;
    QByteArray search(bool extended, int address, const QByteArray &code, bool device) const;
    QByteArray batch(const QByteArray &fields) const;

    std::unique_ptr<platform::FdSerialPort> m_port;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_linkAnswers{true};
    std::atomic<int> m_enqs{0};

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_framesChanged;
    QList<QByteArray> m_frames;
    int m_faultCount = 0;
    int m_faultAfter = 0;
    Fault m_fault = Fault::Nak;
    std::vector<std::uint16_t> m_program;
    std::array<std::uint8_t, 0x10000> m_devices{};
    std::array<bool, 0x10000> m_bits{};
    std::thread m_thread;
};
