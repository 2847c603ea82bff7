#pragma once
// A logging engine on a manual clock and a fresh sram file in a private folder, with every
// device write it makes recorded by device name, address and writer.
#include "core/clock.h"
#include "core/globals.h"
#include "core/plcaccess.h"
#include "core/segments.h"
#include "core/sramfile.h"
#include "logging/loggingengine.h"
#include "support/loggingrecords.h"
#include "support/partdevices.h"
#include "support/testenv.h"

#include <QDir>
#include <QList>

struct RecordedWrite {
    QByteArray device;
    int32_t address = 0;
    int32_t value = 0;
    QString writer;
};

class LoggingRig {
public:
    explicit LoggingRig(const QDateTime &start = QDateTime(QDate(2024, 3, 5), QTime(9, 30))) : clock(start) {
        resetCoreGlobals(4242);
        createSharedSegments();
        QDir().mkpath(projectFolder);
        sram::open(projectFolder + QStringLiteral("sram"));
        plcAccess.setWriteRecorder(
            [this](const WriteRequest &r, int32_t value, QAnyStringView, QAnyStringView source) {
                writes.append({QByteArray(r.tag.name, int(qstrnlen(r.tag.name, 4))), r.tag.address, value,
                               source.toString()});
            });
    }
    ~LoggingRig() {
        loggingEngine.clear();
        loggingEngine.setSramReader({});
        sram::close();
        resetCoreGlobals(4242);
    }
    LoggingRig(const LoggingRig &) = delete;
    LoggingRig &operator=(const LoggingRig &) = delete;

    void load(const QList<loggingrec::Block> &blocks) {
        cwd.write(projectFolder + QStringLiteral("Logging.dat"), loggingrec::loggingDat(blocks));
        loggingEngine.load();
    }
    // n engine steps, one second apart.
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance(1000);
            loggingEngine.sample();
        }
    }
    int count(int block = 0) const { return loggingEngine.blocks()[std::size_t(block)].header.count; }
    LoggingBlockHeader stored(int block = 0) const {
        LoggingBlockHeader h{};
        sram::readAt(sram::kLoggingRegion + loggingEngine.blockDataOffset(uint16_t(block)) - 6, &h, sizeof h);
        return h;
    }
    int64_t slotStart(int block, int slot) const {
        const auto &b = loggingEngine.blocks()[std::size_t(block)];
        return sram::kLoggingRegion + b.dataOffset + int64_t(slot) * b.slotSize();
    }
    int32_t slotValue(int block, int slot, int channel) const {
        int32_t v = 0;
        sram::readAt(slotStart(block, slot) + 5 * channel, &v, 4);
        return v;
    }
    uint8_t slotCheck(int block, int slot, int channel) const {
        uint8_t v = 0;
        sram::readAt(slotStart(block, slot) + 5 * channel + 4, &v, 1);
        return v;
    }
    // The values written to one device, in order.
    QList<int32_t> writesTo(const devrec::Tag &tag, const QString &writer = {}) const {
        QList<int32_t> values;
        for (const RecordedWrite &w : writes)
            if (w.device == tag.name && w.address == tag.address && (writer.isEmpty() || w.writer == writer))
                values.append(w.value);
        return values;
    }

    TempCwd cwd;
    clk::ManualClock clock;
    QList<RecordedWrite> writes;
};

// Sets or clears one bit device in its byte of the image.
inline void setBit(const devrec::Tag &bit, int on) {
    const int32_t mask = 1 << (bit.address & 7);
    const int32_t byte = partdev::get(bit);
    partdev::put(bit, on ? byte | mask : byte & ~mask);
}

// A block sampling the 16-bit word HD<word> every step into `capacity` slots, memory mode, restarting.
inline loggingrec::Block wordBlock(uint16_t capacity, int word = 100, uint16_t id = 1) {
    loggingrec::Block b;
    b.id = id;
    b.capacity = capacity;
    b.channels.append({1 << 2, partdev::hd(word, 0, 2, 1)});
    return b;
}
