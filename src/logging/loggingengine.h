#pragma once
// The one logging engine: the blocks of "Logging.dat", their sample buffers in the sram file
// from 0x6000, the sampling step of the page tick, the log-file writers and the readers the
// logging displays use.
#include "core/devicetypes.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#pragma pack(push, 1)
// One logging block as "Logging.dat" stores it.
struct LoggingBlockRecord {
    uint16_t blockId;
    uint8_t unused2[64];
    uint16_t options;
    uint16_t fileLimit;
    uint16_t fileCapacity;
    uint16_t nearFullMargin;
    DeviceTag nearFullBit;
    DeviceTag clearTrigger;
    uint8_t unused116[21];
    DeviceTag clearDoneBit;
    DeviceTag counterWord;
    DeviceTag exportRequestBit;
    DeviceTag exportAckBit;
    uint32_t fileOptions;
    uint16_t folderName[32];
    uint16_t baseName[96];
    char dateFormat[32];
    uint16_t triggerWord;
    DeviceTag sampleTrigger;
    DeviceTag exportTrigger;
    DeviceTag busyBit;
    DeviceTag savingBit;
    DeviceTag errorBit;
    uint16_t samplingPeriod;
    uint16_t exportPeriod;
    uint16_t capacity;
    uint16_t channelCount;

    bool fileMode() const { return (options & 0x3) == 0; }
    bool writeWhenFull() const { return options & 0xC; }
    bool stopWhenFull() const { return options & 0x30; }
    bool nearFullInUse() const { return options & 0x40; }
    bool clearInUse() const { return options & 0x80; }
    bool clearDoneInUse() const { return options & 0x100; }
    bool exportRequestInUse() const { return options & 0x200; }
    bool exportAckInUse() const { return options & 0x400; }
    bool counterInUse() const { return options & 0x800; }
    uint8_t sampleKind() const { return triggerWord & 0xF; }
    uint8_t exportKind() const { return (triggerWord >> 4) & 0xF; }
    bool busyInUse() const { return triggerWord & 0x200; }
    bool savingInUse() const { return triggerWord & 0x400; }
    bool errorInUse() const { return triggerWord & 0x800; }
    bool customDate() const { return fileOptions & 0x2; }
    uint8_t storageLocation() const { return (fileOptions >> 16) & 0x3; }
    bool dateInName() const { return fileOptions & (1u << 22); }
    bool appendMode() const { return fileOptions & (1u << 23); }
    QString folder() const;
    QString base() const;
    QString customFormat() const;
};

struct LoggingChannelRecord {
    uint8_t flags;
    uint8_t unused1;
    DeviceTag tag;
    uint8_t unused23[65];

    uint8_t valueKind() const { return (flags >> 2) & 0x3; }
};

struct LoggingBlockHeader {
    uint16_t index;
    uint16_t count;
    uint16_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(LoggingBlockRecord) == 628);
static_assert(sizeof(LoggingChannelRecord) == 88);
static_assert(sizeof(LoggingBlockHeader) == 6);

// Filled by the readers; sized by its owner for a block's capacity and channel count.
struct LoggingSampleTable {
    int slotCount = 0;
    int channels = 0;
    std::vector<int32_t> values; // slot-major: slots x channels
    std::vector<int64_t> times;

    void resize(int count, int channelCount) {
        slotCount = count;
        channels = channelCount;
        values.assign(std::size_t(count) * std::size_t(channelCount), 0);
        times.assign(std::size_t(count), 0);
    }
    int32_t &value(int slot, int channel) { return values[std::size_t(slot) * channels + channel]; }
    int32_t value(int slot, int channel) const { return values[std::size_t(slot) * channels + channel]; }
};

// Where a block's files go: one append file holds at most this many samples.
inline constexpr uint32_t kAppendFileLimit = 86400;

class LoggingEngine {
public:
    struct Block {
        LoggingBlockRecord record{};
        std::vector<LoggingChannelRecord> channels;
        LoggingBlockHeader header{};
        uint8_t sampleEdge = 0;
        uint8_t exportEdge = 0;
        uint8_t clearedFlag = 0;
        uint8_t newSampleFlag = 0;
        int32_t conditionHeld = 0;
        uint16_t fileNumber = 1;
        int32_t writtenMark = 0;
        QString lastExportPath;
        // Incremented by every clear trigger; each display compares its own copy.
        uint32_t clearGeneration = 0;
        // False for a block whose buffer would not fit in the logging region: it does nothing.
        bool laidOut = false;
        int32_t dataOffset = 0; // slot 0 of the buffer, from the start of the logging region

        int channelCount() const { return int(channels.size()); }
        int capacity() const { return record.capacity; }
        int slotSize() const { return 5 * channelCount() + 8; }
    };

    // Reads "Logging.dat" of the project folder and the stored headers.
    void load();
    // One step: every block's clear, sample and export stages.
    void sample();
    // Back to the unloaded state with no blocks.
    void clear();

    bool isLoaded() const { return m_loaded; }
    int blockCount() const { return int(m_blocks.size()); }
    uint32_t tick() const { return m_tick; }
    const std::vector<Block> &blocks() const { return m_blocks; }
    std::vector<Block> &blocks() { return m_blocks; }

    // Offset of block i's slot 0 from the start of the logging region.
    int32_t blockDataOffset(uint16_t index) const;

    // The log-file writers: samples 0..count-1 of block `index`'s buffer at `dataOffset`.
    void exportBlock(uint16_t index, int32_t dataOffset, int count);
    void appendBlock(uint16_t index, int32_t dataOffset, int count);
    // The folder of a block's files, or empty when its storage location or folder name names
    // no folder inside the instance's logging folders.
    QString blockFolder(const Block &block) const;

    // By block id; null, false or nothing for an id that no block has.
    const LoggingBlockRecord *blockRecord(uint16_t id) const;
    const Block *blockById(uint16_t id) const;
    bool clearedFlag(uint16_t id) const;
    bool newSampleFlag(uint16_t id) const;
    void resetClearedFlag(uint16_t id);
    uint32_t clearGeneration(uint16_t id) const;

    // The readers of the stored buffer, with the check-byte and time re-read rules.
    LoggingBlockHeader readHeader(uint16_t id) const;
    void readSamples(LoggingSampleTable &table, uint16_t id) const;
    void readSample(LoggingSampleTable &table, uint16_t id, uint16_t n) const;

    static uint8_t checkByte(int32_t value, uint8_t kind);

    // Tests: every read of the sram file goes through this when set (offset from the file's
    // start, destination, length; true when all bytes were read).
    using SramReader = std::function<bool(int64_t offset, void *data, std::size_t length)>;
    void setSramReader(SramReader reader) { m_reader = std::move(reader); }

private:
    int indexOf(uint16_t id) const;
    void stepBlock(int index);
    bool sampleDue(Block &block);
    void takeSample(int index);
    void exportTrigger(int index);
    void storeHeader(const Block &block) const;

    bool readRaw(int64_t offset, void *data, std::size_t length) const;
    // One channel value of a slot by the reading rule; false when the file does not hold it.
    bool readChecked(int64_t slotStart, int channel, uint8_t kind, int32_t &value) const;
    bool readTime(int64_t slotStart, int channels, int64_t &time) const;
    bool readSlot(const Block &block, int64_t slotStart, int32_t *values, int64_t &time) const;
    // Slot k of the block into row k of the table; a value the file does not hold keeps the
    // table's. values is scratch room of one value per channel.
    void readSlotInto(const Block &block, LoggingSampleTable &table, int k,
                      std::vector<int32_t> &values) const;

    QString fileName(const Block &block, bool append) const;
    bool writeSamples(class QFile &file, const Block &block, int32_t dataOffset, int from, int to) const;

    std::vector<Block> m_blocks;
    std::unordered_map<uint16_t, int> m_ids;
    uint32_t m_tick = 0;
    bool m_loaded = false;
    uint16_t m_fileWord = 0;
    SramReader m_reader;
};

// The program's one logging engine.
extern LoggingEngine loggingEngine;
