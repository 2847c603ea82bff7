// One read of one word through the read entries of S7x300 (MW10 through an MPI adapter, whose
// handshake takes eight turns per telegram) and S7x200 (VW100 on PPI: frame, 0xE5, fetch,
// answer) and the panel's serial line, each against its peer written from the link's
// description on a cable paced at the line's speed. The peer answers as soon as a request is
// whole, so the handshake's turns show rather than a quiet-time guess. Round trips per second
// are the items per second; the CPU time is the calling thread's, per request. "wire_ms" is
// the time all bytes of one exchange, both ways and handshake included, take on the wire at
// the run's speed (8N1, 10 bits a byte), "wire_ms_9600" and "wire_ms_115200" the same bytes at
// the two reference speeds; "ratio" is achieved round trips over that bound. The S7x300
// connect sequence runs once before timing.
#include "platform/fdserialport.h"
#include "platform/serialline.h"
#include "support/driverlib.h"
#include "support/pacedcable.h"
#include "support/s7peers.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace {

constexpr int kReadTimeoutMs = 500;

// Whether the bytes so far are one whole request.
using Whole = std::function<bool(const QByteArray &)>;

// A lone DLE is whole when the adapter has an answer waiting for it; otherwise DLE STX follows.
bool mpiWhole(const s7peers::MpiAdapter &adapter, const QByteArray &b) {
    if (b == QByteArray(1, 0x02) || b == QByteArray("\x10\x02", 2)) return true;
    if (b == QByteArray(1, 0x10)) return adapter.expectsLoneDle();
    bool afterDle = false;
    for (qsizetype i = 0; i < b.size(); ++i) {
        const char c = b[i];
        if (afterDle) {
            afterDle = false;
            if (c == 0x03) return i + 2 == b.size();
        } else if (c == 0x10) {
            afterDle = true;
        }
    }
    return false;
}

bool ppiWhole(const QByteArray &b) {
    if (b.size() >= 6 && static_cast<std::uint8_t>(b[0]) == 0x10) return true;
    return b.size() >= 4 && static_cast<std::uint8_t>(b[0]) == 0x68 &&
           b.size() >= static_cast<std::uint8_t>(b[1]) + 6;
}

// A peer that answers each request the moment it is whole.
class PromptPeer {
public:
    PromptPeer(int fd, Whole whole, std::function<QByteArray(const QByteArray &)> answer)
        : m_port(fd, 1), m_whole(std::move(whole)), m_answer(std::move(answer)) {
        m_thread = std::thread([this] { run(); });
    }
    ~PromptPeer() {
        m_stop = true;
        m_thread.join();
    }

private:
    void run() {
        QByteArray pending;
        char buffer[512];
        while (!m_stop) {
            const std::int64_t got = m_port.readData(buffer, sizeof buffer);
            if (got > 0) pending.append(buffer, static_cast<qsizetype>(got));
            if (!pending.isEmpty() && m_whole(pending)) {
                const QByteArray reply = m_answer(pending);
                pending.clear();
                if (!reply.isEmpty()) m_port.writeData(reply.constData(), reply.size());
            }
        }
    }

    platform::FdSerialPort m_port;
    Whole m_whole;
    std::function<QByteArray(const QByteArray &)> m_answer;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Counts the bytes of an exchange both ways.
class CountingPort : public drv::DriverPort {
public:
    explicit CountingPort(drv::DriverPort &port) : m_port(port) {}
    std::int64_t writeData(const char *data, std::int64_t length) override {
        const std::int64_t n = m_port.writeData(data, length);
        if (n > 0) bytes += n;
        return n;
    }
    std::int64_t readData(char *buffer, std::int64_t maxLength) override {
        const std::int64_t n = m_port.readData(buffer, maxLength);
        if (n > 0) bytes += n;
        return n;
    }
    void setDtr(bool on) override { m_port.setDtr(on); }
    void setRts(bool on) override { m_port.setRts(on); }
    void setBaudRate(drv::BaudRate rate) override { m_port.setBaudRate(rate); }
    drv::BaudRate baudRate() const override { return m_port.baudRate(); }
    std::int64_t bytes = 0;

private:
    drv::DriverPort &m_port;
};

void BM_S7Read(benchmark::State &state) {
    const bool mpi = state.range(0) == 0;
    const int baud = static_cast<int>(state.range(1));
    const char *library = mpi ? "S7x300" : "S7x200";
    state.SetLabel(library);
    DriverLib driver(library);
    if (!driver.ok()) {
        state.SkipWithError("the driver library was not found");
        return;
    }
    // The driver library stays loaded, and its adapter connected, from one run to the next.
    static s7peers::MpiAdapter adapter;
    static s7peers::PpiPlc plc;
    adapter.setWord(0x83, 10, 0x2345);
    plc.setWord(0x84, 100, 0x2345);
    PacedCable cable(baud);
    const Whole whole =
        mpi ? Whole([&](const QByteArray &b) { return mpiWhole(adapter, b); }) : Whole(ppiWhole);
    PromptPeer peer(cable.peerFd(), whole,
                    [&](const QByteArray &r) { return mpi ? adapter.answer(r) : plc.answer(r); });
    platform::SerialLine line;
    if (!line.open(cable.panelPath(), {baud, 8, platform::LineSettings::Parity::None, 1, kReadTimeoutMs})) {
        state.SkipWithError("the line could not be opened");
        return;
    }
    const drv::ReadRequest request = readRequest(1, mpi ? "MW" : "VW", mpi ? 10 : 100, 2, 2, 1);
    // The connect sequence, and a first exchange, before timing.
    const char *first = driver.onReaddata(&line, &request, "");
    if (!first || std::strcmp(first, "2345") != 0) {
        state.SkipWithError("the first read failed");
        return;
    }
    CountingPort port(line);
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const char *reply = driver.onReaddata(&port, &request, "");
        if (!reply || std::strcmp(reply, "2345") != 0) {
            state.SkipWithError("a read failed");
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double bytesPerExchange =
        state.iterations() ? double(port.bytes) / double(state.iterations()) : 0.0;
    auto wireMs = [&](int rate) { return 1000.0 * 10.0 * bytesPerExchange / rate; };
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = bytesPerExchange;
    state.counters["wire_ms"] = wireMs(baud);
    state.counters["wire_ms_9600"] = wireMs(9600);
    state.counters["wire_ms_115200"] = wireMs(115200);
    state.counters["ratio"] =
        seconds > 0 ? double(state.iterations()) / seconds / (1000.0 / wireMs(baud)) : 0.0;
}

// Arguments: family (0 S7x300, 1 S7x200), baud.
BENCHMARK(BM_S7Read)
    ->ArgNames({"family", "baud"})
    ->ArgsProduct({{0, 1}, {9600, 115200}})
    ->UseRealTime()
    ->MinTime(1.0);

} // namespace
