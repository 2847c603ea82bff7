#pragma once
// A small QnA or Q series CPU for driver tests: it answers the DLE STX ... DLE ETX binary frames
// of its variant on one end of a pseudo-terminal from its own device memory, and plays the
// connection sequence (baud probe at the rate it listens at, challenge, CPU model, keyword).
// Written from the protocol's description, apart from the drivers it tests.
#include <QByteArray>
#include <QList>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {
class FdSerialPort;
}

class DlePeer {
public:
    enum class Variant { QnA, Q, Q25H, Q01 };
    // How the CPU answers read and write frames (the connection sequence is always answered).
    enum class Fault {
        None,
        Silent,    // no answer
        Short,     // the first half of the answer
        BadSum,    // the answer's sum off by one
        ErrorCode, // a refusal: an end code and no data
        Dribble,   // the right answer, one byte every few milliseconds
    };
    // The current speed of the line as the CPU's end sees it; 0 when it does not matter.
    using LineRate = std::function<int()>;

    DlePeer(int fd, Variant variant, LineRate lineRate = {});
    ~DlePeer();
    DlePeer(const DlePeer &) = delete;
    DlePeer &operator=(const DlePeer &) = delete;

    void setFault(Fault fault) { m_fault = fault; }
    // The speed the CPU listens at until a probe moves it.
    void setListenRate(int rate) { m_listenRate = rate; }
    int listenRate() const { return m_listenRate; }
    void setChallenge(const std::uint8_t (&bytes)[4]);
    void setCpuModel(const QByteArray &model);
    // The end code of the keyword frame's answer (0 by default): one that holds a DLE makes the
    // answer longer on the wire than its bytes count.
    void setKeywordEndCode(std::uint16_t code) { m_keywordEndCode = code; }
    // The next frame is answered with exactly these bytes.
    void scriptNextReply(const QByteArray &reply);

    // Device memory by device code: words of word devices, points of bit devices.
    void setWord(std::uint8_t code, std::uint32_t number, std::uint16_t value);
    std::uint16_t word(std::uint8_t code, std::uint32_t number) const;
    void setBit(std::uint8_t code, std::uint32_t point, bool on);
    bool bit(std::uint8_t code, std::uint32_t point) const;

    // Every frame received (probes included), as it came on the wire, and the line rate then.
    QList<QByteArray> frames() const;
    QList<int> frameRates() const;
    void clearFrames();
    bool waitForFrames(int count, int timeoutMs) const;
    int badSums() const { return m_badSums; }
    // Frames whose layout this CPU does not know (lengths off, a wrong extension, unknown command).
    int malformed() const { return m_malformed; }

    // A frame as the CPU sends it: DLE STX, body with every DLE doubled, DLE ETX, sum.
    static QByteArray wrap(const QByteArray &body);
    // The body of a frame with its doubled DLEs taken once; empty when it is not one frame.
    static QByteArray unwrap(const QByteArray &wire, bool *sumOk = nullptr);
    // Where the frame at the front of `wire` ends (a probe: 0x00 DLE STX ... DLE ETX; any other:
    // DLE STX ... DLE ETX and two sum characters), -1 while its DLE ETX has not come.
    static int frameEnd(const QByteArray &wire);
    // Whether `wire` is a whole frame, or bytes that open none.
    static bool requestEnded(const QByteArray &wire);

private:
    void run();
    QByteArray answer(const QByteArray &wire, int rate);
    QByteArray answerQnA(const QByteArray &body);
    QByteArray answerQ(const QByteArray &body);
    QByteArray answerQ01(const QByteArray &body);
    // Reads or writes the device memory; false for a request this CPU refuses.
    bool readWords(std::uint8_t code, std::uint32_t number, int points, bool wordUnits, QByteArray &data);
    bool writeWords(std::uint8_t code, std::uint32_t number, int points, bool wordUnits,
                    const QByteArray &data);
    bool writeBitUnits(std::uint8_t code, std::uint32_t number, int points, const QByteArray &data);
    void send(const QByteArray &reply, bool dribble);

    std::unique_ptr<platform::FdSerialPort> m_port;
    const Variant m_variant;
    LineRate m_lineRate;
    std::atomic<bool> m_stop{false};
    std::atomic<Fault> m_fault{Fault::None};
    std::atomic<int> m_listenRate{9600};
    std::atomic<int> m_badSums{0};
    std::atomic<int> m_malformed{0};
    std::atomic<std::uint16_t> m_keywordEndCode{0};

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_framesChanged;
    QList<QByteArray> m_frames;
    QList<int> m_rates;
    QByteArray m_scripted;
    bool m_hasScript = false;
    std::uint8_t m_challenge[4] = {0x12, 0x34, 0x56, 0x78};
    QByteArray m_cpuModel = "Q02CPU";
    std::map<std::uint64_t, std::uint16_t> m_words;
    std::map<std::uint64_t, bool> m_bits;

    std::thread m_thread;
};
