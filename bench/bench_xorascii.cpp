// One read of data words through each XOR-checked ASCII driver's read entry and the panel's
// serial line, to a PLC of its family (the test support's, written from the protocol) on a cable
// paced at the line's speed, all three in one run. Round trips per second are the items per
// second; the CPU time is the calling thread's, per request. "wire_bound_per_s" is the reads a
// second that the characters of one request and its answer alone allow at that speed (10 bits a
// character), and "ratio" is achieved round trips over that bound.
#include "platform/serialline.h"
#include "support/driverlib.h"
#include "support/pacedcable.h"
#include "support/xorplcs.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <functional>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace xorplcs;

namespace {

constexpr int kStation = 1;
constexpr int kReadTimeoutMs = 500;

// A PLC that takes a request as complete at its CR and answers it at once.
class CrServer {
public:
    using Answer = std::function<QByteArray(const QByteArray &)>;
    CrServer(int fd, Answer answer) : m_fd(fd), m_answer(std::move(answer)) {
        m_thread = std::thread([this] { serve(); });
    }
    ~CrServer() {
        m_stop = true;
        m_thread.join();
    }

private:
    void serve() {
        QByteArray request;
        char buffer[256];
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0) continue;
            request.append(buffer, got);
            const qsizetype end = request.indexOf('\r');
            if (end < 0) continue;
            const QByteArray answer = m_answer(request.left(end + 1));
            request.remove(0, end + 1);
            for (qsizetype sent = 0; sent < answer.size();) {
                const ssize_t n = ::write(m_fd, answer.constData() + sent, size_t(answer.size() - sent));
                if (n <= 0) break;
                sent += n;
            }
        }
    }
    int m_fd;
    Answer m_answer;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct Family {
    const char *library;
    const char *device;
    int requestChars;   // a read request, whatever the word count
    int answerOverhead; // an answer's characters besides 4 a word
};

constexpr Family kFamilies[] = {
    {"OmHost", "DM", 17, 11},
    {"OmCJ1", "D", 34, 27},
    {"PanaFP", "DT", 20, 9},
};

CrServer::Answer plcFor(int family) {
    switch (family) {
    case 0: {
        auto plc = std::make_shared<HostLinkPlc>(kStation);
        return [plc](const QByteArray &r) { return plc->answer(r); };
    }
    case 1: {
        auto plc = std::make_shared<FinsPlc>(kStation);
        return [plc](const QByteArray &r) { return plc->answer(r); };
    }
    default: {
        auto plc = std::make_shared<FpPlc>(kStation);
        return [plc](const QByteArray &r) { return plc->answer(r); };
    }
    }
}

void BM_XorAsciiRead(benchmark::State &state) {
    const int family = static_cast<int>(state.range(0));
    const int words = static_cast<int>(state.range(1));
    const int baud = static_cast<int>(state.range(2));
    const Family &f = kFamilies[family];
    state.SetLabel(f.library);
    DriverLib driver(f.library);
    if (!driver.ok()) {
        state.SkipWithError("the driver library was not found");
        return;
    }
    PacedCable cable(baud);
    CrServer plc(cable.peerFd(), plcFor(family));
    platform::SerialLine port;
    if (!port.open(cable.panelPath(), {baud, 8, platform::LineSettings::Parity::None, 1, kReadTimeoutMs})) {
        state.SkipWithError("the line could not be opened");
        return;
    }
    const drv::ReadRequest request = readRequest(1, f.device, 100, kStation, 2, words);
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const char *reply = driver.onReaddata(&port, &request, "");
        if (!reply || std::strlen(reply) != 4u * words) {
            state.SkipWithError("a read failed");
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double bound = baud / (10.0 * (f.requestChars + f.answerOverhead + 4 * words));
    state.SetItemsProcessed(state.iterations());
    state.counters["wire_bound_per_s"] = bound;
    state.counters["ratio"] = double(state.iterations()) / seconds / bound;
}

// Arguments: family (0 OmHost, 1 OmCJ1, 2 PanaFP), words per read, baud.
BENCHMARK(BM_XorAsciiRead)
    ->ArgNames({"family", "words", "baud"})
    ->ArgsProduct({{0, 1, 2}, {1, 8}, {9600, 115200}})
    ->UseRealTime()
    ->MinTime(1.0);

} // namespace
