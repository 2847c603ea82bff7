/*
 * Runs the program's single logging engine and, at static initialisation, registers it with the
 * part factory and the page tick. load parses the block records of the project's Logging.dat, lays
 * each block's buffer out back to back in the sram logging region and restores the stored counts.
 * Each call to sample then advances a tick counter and takes every block through its clear, sample
 * and export stages. A slot holds a 4-byte value and a check byte per channel, then an 8-byte
 * time. The readers re-read values whose check byte disagrees, and times from another month, so
 * that a read caught mid-write is tried again.
 */
#include "logging/loggingengine.h"

#include "core/binreader.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/plcaccess.h"
#include "core/sramfile.h"
#include "core/valuehelpers.h"
#include "logging/loggingdatalistbuilder.h"
#include "logging/utf16field.h"
#include "screen/loggingservices.h"
#include "screen/partfactory.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>

LoggingEngine loggingEngine;

// Named by the rooms library's link options (see src/CMakeLists.txt).
extern "C" const bool panelsim_logging_engine_linked = true;

namespace {

// The page tick samples the one logging engine while it is loaded.
class EngineService : public LoggingTickService {
public:
    int loggingBlockCount() const override {
        return loggingEngine.isLoaded() ? loggingEngine.blockCount() : 0;
    }
    void sampleLogging() override { loggingEngine.sample(); }
};
EngineService engineService;

// The part factory makes logging data lists and the page tick reaches the engine as soon as
// the engine is part of the program: the rooms library's link options keep this file in every
// program that links it.
[[maybe_unused]] const bool listBuilderInstalled = [] {
    PartFactory::setTypeBuilder(67, &loggingbuild::buildLoggingDataList);
    loggingservices::setDefaultService(&engineService);
    return true;
}();

constexpr int kRecordSize = int(sizeof(LoggingBlockRecord));
constexpr int kChannelSize = int(sizeof(LoggingChannelRecord));
constexpr int kHeaderSize = int(sizeof(LoggingBlockHeader));
// Every step of the export periods counts this many ticks.
constexpr uint32_t kExportPeriodTicks = 300;

bool bitOn(const DeviceTag &source) {
    DeviceTag tag = source;
    return ValueHelpers::readBit(tag) != 0;
}

void write(const DeviceTag &tag, int32_t value, const char *writer) {
    plcAccess.writeDevice(tag, value, {}, QLatin1StringView(writer));
}

int64_t regionOffset(int32_t dataOffset) {
    return sram::kLoggingRegion + dataOffset;
}

} // namespace

QString LoggingBlockRecord::folder() const {
    return utf16Field(folderName, 32);
}

QString LoggingBlockRecord::base() const {
    return utf16Field(baseName, 96);
}

QString LoggingBlockRecord::customFormat() const {
    const char *end = static_cast<const char *>(std::memchr(dateFormat, 0, sizeof dateFormat));
    return QString::fromLatin1(dateFormat, end ? end - dateFormat : qsizetype(sizeof dateFormat));
}

// Kind 1 sums the two low bytes, kind 2 sums the lowest byte and the two highest bytes, and any
// other kind takes the low byte alone, all modulo 256. For 0x12345678, kind 1 gives 0x78+0x56 =
// 0xCE, kind 2 gives 0x78+0x34+0x12 = 0xBE, and any other kind gives 0x78.
uint8_t LoggingEngine::checkByte(int32_t value, uint8_t kind) {
    const auto v = static_cast<uint32_t>(value);
    const uint32_t b0 = v & 0xFF, b1 = (v >> 8) & 0xFF, b2 = (v >> 16) & 0xFF, b3 = v >> 24;
    switch (kind) {
    case 1:
        return uint8_t(b0 + b1);
    case 2:
        return uint8_t(b0 + b2 + b3);
    default:
        return uint8_t(b0);
    }
}

// Starts from a cleared engine. A file that cannot be opened, is too short for its first three
// bytes or has a zero third byte leaves the engine unloaded with no blocks. A block count missing
// at bytes 3-4 reads as 0.
void LoggingEngine::load() {
    clear();
    QFile file(projectFolder + QStringLiteral("Logging.dat"));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    const BinReader r(bytes);
    const auto word = r.u16(0);
    const auto present = r.u8(2);
    if (!word || !present || *present == 0) return;
    m_fileWord = *word;
    const uint16_t announced = r.u16(3).value_or(0);

    // Only blocks whose record and channels are all present are taken.
    qsizetype at = 5;
    // Records start at byte 5. Each is a 628-byte block record followed by channelCount 88-byte
    // channel records, so a block with 2 channels takes 804 bytes. The first truncated block ends
    // the walk.
    for (int i = 0; i < announced; ++i) {
        Block block;
        if (!r.readInto(at, block.record)) break;
        const int channels = block.record.channelCount;
        if (!r.has(at + kRecordSize, qsizetype(channels) * kChannelSize)) break;
        block.channels.resize(std::size_t(channels));
        for (int c = 0; c < channels; ++c)
            r.readInto(at + kRecordSize + qsizetype(c) * kChannelSize, block.channels[std::size_t(c)]);
        at += kRecordSize + qsizetype(channels) * kChannelSize;
        // The header index is the block's position in the file, and m_ids maps the block id to
        // that position. A repeated id ends up pointing at the later block.
        block.header = {uint16_t(i), 0, 0};
        m_ids[block.record.blockId] = i;
        if (block.record.counterInUse()) write(block.record.counterWord, 0, "LOGGING");
        if (block.record.fileMode()) {
            // In file mode the file capacity replaces the buffer capacity, and the layout below
            // uses it. Only storage location 0 has its folder made at load.
            block.record.capacity = block.record.fileCapacity;
            if (block.record.storageLocation() == 0) {
                const QString folder = blockFolder(block);
                if (!folder.isEmpty()) QDir().mkpath(folder);
            }
        }
        m_blocks.push_back(std::move(block));
    }
    m_loaded = true;

    // Blocks lie back to back from the region's start; one that would reach the advance-alarm
    // region (or holds no slot) is not laid out and never touches the file.
    int64_t start = 0;
    for (Block &block : m_blocks) {
        // With 2 channels a slot is 18 bytes, so capacity 100 takes 6 + 1800 = 1806 bytes. The
        // first block's slot 0 then lies at 6 and the next block's slot 0 at 1812. start advances
        // even for a block that is left out. Once a block with slots overflows, every later block
        // is left out too.
        const int64_t size = kHeaderSize + int64_t(block.capacity()) * block.slotSize();
        block.dataOffset = int32_t(std::min<int64_t>(start + kHeaderSize, INT32_MAX));
        block.laidOut = block.capacity() > 0 && sram::kLoggingRegion + start + size <= sram::kAlarmRegion;
        start += size;
        if (!block.laidOut) continue;
        // A header that cannot be read, or that holds a count of capacity or more, leaves the
        // count at 0.
        LoggingBlockHeader stored{};
        // The stored count is the one before the latest sample, so it is always below the
        // capacity; a count of capacity would put the next sample into the next block.
        if (readRaw(regionOffset(block.dataOffset - kHeaderSize), &stored, sizeof stored) &&
            stored.count < block.capacity())
            block.header.count = stored.count;
    }
}

void LoggingEngine::clear() {
    m_blocks.clear();
    m_ids.clear();
    m_tick = 0;
    m_loaded = false;
}

int32_t LoggingEngine::blockDataOffset(uint16_t index) const {
    return index < m_blocks.size() ? m_blocks[index].dataOffset : 0;
}

int LoggingEngine::indexOf(uint16_t id) const {
    const auto it = m_ids.find(id);
    return it == m_ids.end() ? -1 : it->second;
}

const LoggingEngine::Block *LoggingEngine::blockById(uint16_t id) const {
    const int i = indexOf(id);
    return i < 0 ? nullptr : &m_blocks[std::size_t(i)];
}

const LoggingBlockRecord *LoggingEngine::blockRecord(uint16_t id) const {
    const Block *block = blockById(id);
    return block ? &block->record : nullptr;
}

bool LoggingEngine::clearedFlag(uint16_t id) const {
    const Block *block = blockById(id);
    return block && block->clearedFlag;
}

bool LoggingEngine::newSampleFlag(uint16_t id) const {
    const Block *block = blockById(id);
    return block && block->newSampleFlag;
}

void LoggingEngine::resetClearedFlag(uint16_t id) {
    const int i = indexOf(id);
    if (i >= 0) m_blocks[std::size_t(i)].clearedFlag = 0;
}

uint32_t LoggingEngine::clearGeneration(uint16_t id) const {
    const Block *block = blockById(id);
    return block ? block->clearGeneration : 0;
}

void LoggingEngine::sample() {
    // The tick is advanced before the blocks are stepped, so the first step sees tick 1 and
    // periodic stages fire first on a multiple of their period.
    ++m_tick;
    for (int i = 0; i < int(m_blocks.size()); ++i)
        stepBlock(i);
}

void LoggingEngine::storeHeader(const Block &block) const {
    sram::writeAt(regionOffset(block.dataOffset - kHeaderSize), &block.header, sizeof block.header);
}

void LoggingEngine::stepBlock(int index) {
    Block &block = m_blocks[std::size_t(index)];
    if (!block.laidOut) return;
    const LoggingBlockRecord &rec = block.record;

    // A clear takes the whole step and no sample is taken. The trigger is written back to 0, the
    // count and new-sample flag drop to 0 and the header is stored. The clear-done bit is raised
    // and lowered within the same step.
    if (rec.clearInUse() && bitOn(rec.clearTrigger)) {
        write(rec.clearTrigger, 0, "Logging");
        block.clearedFlag = 1;
        ++block.clearGeneration;
        block.header.count = 0;
        block.newSampleFlag = 0;
        // The next file belongs to the new buffer.
        block.writtenMark = 0;
        storeHeader(block);
        if (rec.counterInUse()) write(rec.counterWord, 0, "Logging");
        if (rec.clearDoneInUse()) {
            write(rec.clearDoneBit, 1, "Logging");
            write(rec.clearDoneBit, 0, "Logging");
        }
    } else if (!(rec.stopWhenFull() && block.header.count >= block.capacity()) && sampleDue(block)) {
        takeSample(index);
    }
    exportTrigger(index);
}

bool LoggingEngine::sampleDue(Block &block) {
    const LoggingBlockRecord &rec = block.record;
    const uint8_t kind = rec.sampleKind();
    // Kinds 0 and 1 sample on the trigger's rising and falling edge, and the edge state is updated
    // on every call. Kinds 3 and 4 gate the periodic rule below on the trigger being on or off.
    if (kind == 0 || kind == 1) {
        const bool on = bitOn(rec.sampleTrigger);
        const bool due = kind == 0 ? on && block.sampleEdge == 0 : !on && block.sampleEdge == 1;
        block.sampleEdge = on ? 1 : 0;
        return due;
    }
    if (kind == 3 && !bitOn(rec.sampleTrigger)) return false;
    if (kind == 4 && bitOn(rec.sampleTrigger)) return false;
    // A period below two ticks samples on every step.
    const uint32_t every = std::max<uint32_t>(1, rec.samplingPeriod / 2u);
    return m_tick % every == 0;
}

void LoggingEngine::takeSample(int index) {
    Block &block = m_blocks[std::size_t(index)];
    const LoggingBlockRecord &rec = block.record;
    if (rec.counterInUse()) {
        DeviceTag counter = rec.counterWord;
        plcAccess.readDevice(counter);
        write(rec.counterWord, counter.value + 1, "LOGGING");
    }
    block.newSampleFlag = 1;
    storeHeader(block);
    const int64_t now = clk::now().toSecsSinceEpoch();
    if (rec.busyInUse()) write(rec.busyBit, 1, "LOGGING");

    // This is the slot at the current count. With 3 channels (23-byte slots) the values sit at 0,
    // 5 and 10, their check bytes at 4, 9 and 14, and the time at 15.
    const int64_t slot = regionOffset(block.dataOffset) + int64_t(block.header.count) * block.slotSize();
    for (int c = 0; c < block.channelCount(); ++c) {
        const LoggingChannelRecord &channel = block.channels[std::size_t(c)];
        DeviceTag tag = channel.tag;
        int32_t value;
        if (channel.valueKind() != 0) {
            plcAccess.readDevice(tag);
            value = tag.value;
        } else {
            value = ValueHelpers::readBit(tag) ? 1 : 0;
        }
        const uint8_t check = checkByte(value, channel.tag.wordsPerValue());
        sram::writeAt(slot + 5 * c, &value, sizeof value);
        sram::writeAt(slot + 5 * c + 4, &check, 1);
    }
    sram::writeAt(slot + 5 * block.channelCount(), &now, sizeof now);
    if (rec.busyInUse()) write(rec.busyBit, 0, "LOGGING");

    // The count here is that of the slot just written. With capacity 100 and a margin of 10, the
    // bit is set by the sample written to slot 90. Append mode never sets it.
    if (rec.nearFullInUse() && !rec.appendMode() &&
        int(block.header.count) + rec.nearFullMargin == block.capacity())
        write(rec.nearFullBit, 1, "LOGGING");

    // In file mode, a request that is on exports the whole buffer and raises the acknowledge bit.
    // On a later sample with the request off, the acknowledge bit is lowered.
    if (rec.fileMode() && rec.exportRequestInUse()) {
        if (bitOn(rec.exportRequestBit)) {
            write(rec.exportRequestBit, 0, "Logging");
            if (rec.exportAckInUse()) write(rec.exportAckBit, 1, "Logging");
            exportBlock(uint16_t(index), block.dataOffset, block.capacity());
        } else if (rec.exportAckInUse()) {
            write(rec.exportAckBit, 0, "Logging");
        }
    }

    ++block.header.count;
    // When the buffer fills in file mode, the count wraps to 0 and every slot is exported.
    // Otherwise the count wraps unless stop-when-full holds it at capacity, and write-when-full
    // exports the full buffer.
    if (block.header.count < block.capacity()) return;
    if (rec.fileMode()) {
        block.header.count = 0;
        exportBlock(uint16_t(index), block.dataOffset, block.capacity());
        return;
    }
    if (!rec.stopWhenFull()) block.header.count = 0;
    if (rec.writeWhenFull()) exportBlock(uint16_t(index), block.dataOffset, block.capacity());
}

void LoggingEngine::exportTrigger(int index) {
    Block &block = m_blocks[std::size_t(index)];
    const LoggingBlockRecord &rec = block.record;
    // exportPeriod counts in steps of 300 ticks, so a period of 2 is 600 ticks.
    const uint32_t period = uint32_t(rec.exportPeriod) * kExportPeriodTicks;
    bool due = false;
    switch (rec.exportKind()) {
    case 1:
    case 2: {
        const bool on = bitOn(rec.exportTrigger);
        due = rec.exportKind() == 1 ? on && block.exportEdge == 0 : !on && block.exportEdge == 1;
        block.exportEdge = on ? 1 : 0;
        break;
    }
    case 3:
        due = period > 0 && m_tick % period == 0;
        break;
    case 4:
    // Kinds 4 and 5 export once the trigger has stayed on (kind 4) or off (kind 5) for a whole
    // period of consecutive steps, then count again from 0.
    case 5: {
        const bool held = bitOn(rec.exportTrigger) == (rec.exportKind() == 4);
        // A period of 0 never fires, so nothing needs counting.
        block.conditionHeld = held && period > 0 ? block.conditionHeld + 1 : 0;
        if (period > 0 && uint32_t(block.conditionHeld) == period) {
            block.conditionHeld = 0;
            due = true;
        }
        break;
    }
    default:
        break;
    }
    // Only the samples taken so far are exported, and exportBlock ignores a count of 0.
    if (due) exportBlock(uint16_t(index), block.dataOffset, block.header.count);
}

bool LoggingEngine::readRaw(int64_t offset, void *data, std::size_t length) const {
    return m_reader ? m_reader(offset, data, length) : sram::readAt(offset, data, length);
}

// Reads the value at slot + 5 x channel, masked to 16 bits for kind 1. If the check byte
// disagrees, the value is read twice more and the third read is kept; the loop ends if the two
// reads match. Otherwise a second pass re-reads the value and checks it again. The last value read
// is returned either way, and the result is false only when the first read fails.
bool LoggingEngine::readChecked(int64_t slotStart, int channel, uint8_t kind, int32_t &value) const {
    const int64_t at = slotStart + 5 * channel;
    auto readValue = [&](int32_t &v) {
        if (!readRaw(at, &v, sizeof v)) return false;
        if (kind == 1) v &= 0xFFFF;
        return true;
    };
    int32_t v = 0;
    if (!readValue(v)) return false;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass > 0 && !readValue(v)) break;
        uint8_t check = 0;
        if (readRaw(at + 4, &check, 1) && check == checkByte(v, kind)) break;
        int32_t second = 0, third = 0;
        if (!readValue(second) || !readValue(third)) break;
        v = third;
        if (second == third) break;
    }
    value = v;
    return true;
}

bool LoggingEngine::readTime(int64_t slotStart, int channels, int64_t &time) const {
    const int64_t at = slotStart + 5 * channels;
    int64_t t;
    if (!readRaw(at, &t, sizeof t)) return false;
    // A time of another month than today's may have been caught mid-write: read it again.
    const QDate stored = QDateTime::fromSecsSinceEpoch(t).date();
    const QDate today = clk::now().date();
    if (stored.year() % 100 != today.year() % 100 || stored.month() != today.month()) {
        int64_t again;
        if (readRaw(at, &again, sizeof again)) t = again;
    }
    time = t;
    return true;
}

bool LoggingEngine::readSlot(const Block &block, int64_t slotStart, int32_t *values, int64_t &time) const {
    bool any = false;
    for (int c = 0; c < block.channelCount(); ++c)
        any |= readChecked(slotStart, c, block.channels[std::size_t(c)].valueKind(), values[c]);
    return readTime(slotStart, block.channelCount(), time) || any;
}

LoggingBlockHeader LoggingEngine::readHeader(uint16_t id) const {
    const Block *block = blockById(id);
    if (!block) return {};
    // An unknown id gives an all-zero header. A block left out of the layout keeps its index with
    // zero counts.
    LoggingBlockHeader header{block->header.index, 0, 0};
    if (!block->laidOut) return header;
    const int cap = block->capacity();
    const int64_t at = regionOffset(block->dataOffset - kHeaderSize);
    // Reads up to three times. A stored count is accepted when it is below capacity and is either
    // below the in-memory count or one below it across a wrap: with capacity 100 and a held count
    // of 0, a stored 99 is accepted. If no read is accepted, the last read is returned.
    for (int read = 0; read < 3; ++read) {
        LoggingBlockHeader stored;
        if (!readRaw(at, &stored, sizeof stored)) break;
        header = stored;
        const int count = stored.count;
        const int held = block->header.count;
        if (count < cap && (count < held || count == held + cap - 1)) break;
    }
    return header;
}

void LoggingEngine::readSamples(LoggingSampleTable &table, uint16_t id) const {
    const Block *block = blockById(id);
    // Nothing is read unless the table has room for every channel. Slots beyond the table's count
    // or the block's capacity are not read.
    if (!block || !block->laidOut || table.channels < block->channelCount()) return;
    const int slotsToRead = std::min(table.slotCount, block->capacity());
    std::vector<int32_t> values(std::size_t(block->channelCount()));
    for (int k = 0; k < slotsToRead; ++k)
        readSlotInto(*block, table, k, values);
}

void LoggingEngine::readSample(LoggingSampleTable &table, uint16_t id, uint16_t n) const {
    const Block *block = blockById(id);
    if (!block || !block->laidOut || table.channels < block->channelCount()) return;
    if (n < 1 || n > block->capacity() || n > table.slotCount) return;
    std::vector<int32_t> values(std::size_t(block->channelCount()));
    readSlotInto(*block, table, n - 1, values);
}

void LoggingEngine::readSlotInto(const Block &block, LoggingSampleTable &table, int k,
                                 std::vector<int32_t> &values) const {
    const int64_t start = regionOffset(block.dataOffset) + int64_t(k) * block.slotSize();
    // The table's values are loaded first, so a value the file does not give keeps the table's.
    // The table's time is passed straight in for the same reason.
    for (int c = 0; c < block.channelCount(); ++c)
        values[std::size_t(c)] = table.value(k, c);
    readSlot(block, start, values.data(), table.times[std::size_t(k)]);
    for (int c = 0; c < block.channelCount(); ++c)
        table.value(k, c) = values[std::size_t(c)];
}
