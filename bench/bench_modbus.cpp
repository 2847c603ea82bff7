// One read of holding registers from a libmodbus RTU slave on a cable paced at the line's speed
// (each byte delivered one character time after the one before it): through our RTU driver's
// read entry and the panel's serial line, against libmodbus's own master (modbus_read_registers)
// on the same paced line in the same run. Round trips per second are the items per second; the
// CPU time is the calling thread's, per request. "ratio" is achieved round trips over the wire
// bound, the reads a second the bytes of one request and its answer alone allow at that speed
// (8N1: 10 bits a byte; our master asks for at most eight registers at a time, so a read of ten
// is two exchanges on the wire for it and one for libmodbus).
#include "platform/serialline.h"
#include "support/driverlib.h"
#include "support/pacedcable.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <modbus.h>
#include <stdlib.h>
#include <thread>
#include <vector>

namespace {

constexpr int kStation = 1;
constexpr int kRegisters = 0x400;
constexpr int kReadTimeoutMs = 500;

// Bytes of one read of words registers: the request, then station, function, count, data, CRC.
int frameBytes(int words) {
    return 8 + 5 + 2 * words;
}

void reportRates(benchmark::State &state, double seconds, int words, int baud) {
    const double bound = baud / (10.0 * frameBytes(words));
    state.SetItemsProcessed(state.iterations());
    state.counters["wire_bound_per_s"] = bound;
    // Achieved over possible round trips a second: a plain ratio, not a rate.
    state.counters["ratio"] = double(state.iterations()) / seconds / bound;
}

// A libmodbus slave serving holding registers on the master side of a pseudo-terminal, on its own thread.
class Slave {
public:
    explicit Slave(int fd) {
        m_ctx = modbus_new_rtu("/dev/null", 115200, 'N', 8, 1);
        modbus_set_slave(m_ctx, kStation);
        modbus_set_socket(m_ctx, fd);
        // Wakes up now and then, so a stop request is seen.
        modbus_set_indication_timeout(m_ctx, 0, 100000);
        m_map = modbus_mapping_new(0, 0, kRegisters, 0);
        for (int a = 0; a < kRegisters; ++a)
            m_map->tab_registers[a] = static_cast<std::uint16_t>(a * 7 + 0x1234);
        m_thread = std::thread([this] { serve(); });
    }
    ~Slave() {
        m_stop = true;
        m_thread.join();
        modbus_mapping_free(m_map);
        modbus_free(m_ctx); // the descriptor belongs to the pty pair
    }

private:
    void serve() {
        std::uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!m_stop) {
            const int rc = modbus_receive(m_ctx, query);
            if (rc > 0) modbus_reply(m_ctx, query, rc, m_map);
        }
    }
    modbus_t *m_ctx;
    modbus_mapping_t *m_map;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void BM_DriverReadEntry(benchmark::State &state) {
    const int words = static_cast<int>(state.range(0));
    const int baud = static_cast<int>(state.range(1));
    static DriverLib driver("ModbusRtuM");
    if (!driver.ok()) {
        state.SkipWithError("the ModbusRtuM driver library was not found");
        return;
    }
    PacedCable cable(baud);
    Slave slave(cable.peerFd());
    platform::SerialLine port;
    if (!port.open(cable.panelPath(), {baud, 8, platform::LineSettings::Parity::None, 1, kReadTimeoutMs})) {
        state.SkipWithError("the line could not be opened");
        return;
    }
    // The cable stands for a serial wire: requests are timed as on one.
    port.setTimedAsWire(true);
    const drv::ReadRequest request = readRequest(1, "MW", 0x10, kStation, 2, words);
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const char *reply = driver.onReaddata(&port, &request, "");
        if (!reply || std::strlen(reply) != 4u * words) {
            state.SkipWithError("a read failed");
            break;
        }
    }
    reportRates(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                words, baud);
}

void BM_LibmodbusRead(benchmark::State &state) {
    const int words = static_cast<int>(state.range(0));
    const int baud = static_cast<int>(state.range(1));
    PacedCable cable(baud);
    Slave slave(cable.peerFd());
    const QByteArray path = cable.panelPath().toLocal8Bit();
    modbus_t *ctx = modbus_new_rtu(path.constData(), baud, 'N', 8, 1);
    modbus_set_slave(ctx, kStation);
    if (modbus_connect(ctx) != 0) {
        state.SkipWithError("libmodbus could not open the line");
        modbus_free(ctx);
        return;
    }
    std::vector<std::uint16_t> registers(static_cast<std::size_t>(words));
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (modbus_read_registers(ctx, 0x10, words, registers.data()) != words) {
            state.SkipWithError("a read failed");
            break;
        }
    }
    reportRates(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                words, baud);
    modbus_close(ctx);
    modbus_free(ctx);
}

// Arguments: registers per read, baud. 10 registers: our entry sends two requests (eight words,
// then two), libmodbus one; 1 and 8 registers: one request each.
BENCHMARK(BM_DriverReadEntry)
    ->ArgNames({"words", "baud"})
    ->ArgsProduct({{1, 8, 10}, {9600, 115200}})
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_LibmodbusRead)
    ->ArgNames({"words", "baud"})
    ->ArgsProduct({{1, 8, 10}, {9600, 115200}})
    ->UseRealTime()
    ->MinTime(2.0);

} // namespace
