// Logging engine: one sampling step of 8 blocks of 8 channels, and a display's first full read
// of a 1000-slot block, each beside the same bytes moved with one positioned call, which is
// the floor for the sram file that the engine reaches value by value.
#include "core/globals.h"
#include "core/memoryimages.h"
#include "core/plcaccess.h"
#include "core/segments.h"
#include "core/sramfile.h"
#include "logging/loggingengine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

constexpr int kStepBlocks = 8;
constexpr int kStepChannels = 8;
constexpr int kStepCapacity = 100;
constexpr int kReadCapacity = 1000;
constexpr int kReadChannels = 4;

DeviceTag wordTag(int address) {
    DeviceTag tag{};
    std::memcpy(tag.name, "HD", 2);
    tag.address = address;
    tag.kind = kKindWord;
    tag.offset = static_cast<int32_t>(imem::kHD + 2 * address);
    tag.flags = deviceFlags(kWidthWord, kFormatSigned, 2, 1);
    return tag;
}

QByteArray loggingDat(int blocks, int channels, int capacity) {
    QByteArray bytes(5, '\0');
    bytes[2] = 1;
    const auto count = uint16_t(blocks);
    std::memcpy(bytes.data() + 3, &count, 2);
    for (int b = 0; b < blocks; ++b) {
        LoggingBlockRecord rec{};
        rec.blockId = uint16_t(b + 1);
        rec.options = 1; // memory mode, restarting
        rec.triggerWord = 2;
        rec.samplingPeriod = 2;
        rec.capacity = uint16_t(capacity);
        rec.channelCount = uint16_t(channels);
        bytes.append(reinterpret_cast<const char *>(&rec), sizeof rec);
        for (int c = 0; c < channels; ++c) {
            LoggingChannelRecord channel{};
            channel.flags = 1 << 2;
            channel.tag = wordTag(100 + b * channels + c);
            bytes.append(reinterpret_cast<const char *>(&channel), sizeof channel);
        }
    }
    return bytes;
}

// A private folder holding the project folder with its sram file and Logging.dat.
class Project {
public:
    Project(int blocks, int channels, int capacity) {
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        setInstanceIdentity(1);
        createSharedSegments();
        plcAccess.createImages({0, 0, 0, 0, 0}, {0, 0, 0, 0, 0});
        QDir().mkpath(projectFolder);
        sram::open(projectFolder + QStringLiteral("sram"));
        QFile file(projectFolder + QStringLiteral("Logging.dat"));
        file.open(QIODevice::WriteOnly);
        file.write(loggingDat(blocks, channels, capacity));
        file.close();
        loggingEngine.load();
    }
    ~Project() {
        loggingEngine.clear();
        sram::close();
        QDir::setCurrent(m_previous);
    }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

void LoggingStep8x8(benchmark::State &state) {
    Project project(kStepBlocks, kStepChannels, kStepCapacity);
    for (auto _ : state)
        loggingEngine.sample();
    state.SetItemsProcessed(state.iterations() * kStepBlocks * kStepChannels);
}
BENCHMARK(LoggingStep8x8);

// Reference: every byte one step stores (8 headers and 8 slots) in one positioned write.
void LoggingStep8x8OneWrite(benchmark::State &state) {
    Project project(kStepBlocks, kStepChannels, kStepCapacity);
    const std::size_t bytes = kStepBlocks * (6 + 5 * kStepChannels + 8);
    std::vector<char> buffer(bytes, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(sram::writeAt(sram::kLoggingRegion, buffer.data(), bytes));
    state.SetItemsProcessed(state.iterations() * kStepBlocks * kStepChannels);
}
BENCHMARK(LoggingStep8x8OneWrite);

void LoggingFirstFullRead1000(benchmark::State &state) {
    Project project(1, kReadChannels, kReadCapacity);
    for (int i = 0; i < kReadCapacity; ++i)
        loggingEngine.sample();
    LoggingSampleTable table;
    table.resize(kReadCapacity, kReadChannels);
    for (auto _ : state) {
        loggingEngine.readSamples(table, 1);
        benchmark::DoNotOptimize(table.values.data());
    }
    state.SetItemsProcessed(state.iterations() * kReadCapacity);
}
BENCHMARK(LoggingFirstFullRead1000);

// Reference: the whole buffer of the same block in one positioned read.
void LoggingFirstFullRead1000OneRead(benchmark::State &state) {
    Project project(1, kReadChannels, kReadCapacity);
    const std::size_t bytes = std::size_t(kReadCapacity) * (5 * kReadChannels + 8);
    std::vector<char> buffer(bytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(sram::readAt(sram::kLoggingRegion + 6, buffer.data(), bytes));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kReadCapacity);
}
BENCHMARK(LoggingFirstFullRead1000OneRead);

} // namespace

BENCHMARK_MAIN();
