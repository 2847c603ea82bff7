/*
 * Carries out the device writes of the device service and hands them to the PLC drivers. A value
 * write checks the station switch, records history, refuses tags outside an existing image, reads
 * the current value and merges the new one by write mode. On a PLC connection it then goes to the
 * driver, or to an Ethernet slot, under the driver semaphore and is stored in the image; on the
 * internal connection it is stored and its B and W kinds are mirrored to the sram file. Block
 * writes turn hex text into words and follow the same path. All of them share simulationMode,
 * portOpenFlag and the drivers and ports set by the binding.
 */
#include "core/plcaccess.h"

#include "core/driverapi.h"
#include "core/globals.h"
#include "core/historyhooks.h"
#include "core/segments.h"
#include "core/simmode.h"
#include "core/sramfile.h"

#include <cstring>

PlcAccess plcAccess;
// Writes reach a driver or an Ethernet slot only while this is SimOnline and portOpenFlag is 1.
std::atomic<uint8_t> simulationMode{SimOffline};
std::atomic<uint8_t> portOpenFlag{0};

namespace {

// Where the project information keeps each connection's PLC type text and settings block.
constexpr std::size_t kPlcTypeOffset[kConnectionCount] = {0, 16, 80, 208, 144};
constexpr std::size_t kSettingsOffset[kConnectionCount] = {0, 48, 112, 240, 176};
// Both fields are 32 bytes, so copying them into a 33-unit buffer always leaves a terminating
// zero.
constexpr std::size_t kProjectTextField = 32;

// The stations segment holds a switch byte, then 128 bytes per connection from connection 1:
// connection 2, station 5 is byte 1 + 128 + 5 = 134.
constexpr std::size_t kStationsPerConnection = 128;

std::size_t widthBytes(uint8_t width) {
    // Any width other than byte or word counts as 4 bytes; locateDevice filters out kWidthNone
    // before this is reached.
    return width == kWidthByte ? 1 : width == kWidthWord ? 2 : 4;
}

// The image byte of a device, or nothing (absent image, width 0, out of range).
std::optional<std::size_t> locateDevice(const ImageView &image, uint8_t connection, uint8_t station,
                                        int64_t offset, uint8_t width) {
    if (width == kWidthNone) return std::nullopt;
    return images::locate(image, connection, station, offset, widthBytes(width));
}

bool storeAt(uint8_t connection, uint8_t station, int64_t offset, uint8_t width, int32_t value,
             std::size_t *where = nullptr) {
    // The value is cut to the width's size; where receives the image byte index, which the
    // internal path needs for mirroring.
    const ImageView image = images::view(connection);
    const auto at = locateDevice(image, connection, station, offset, width);
    if (!at) return false;
    switch (width) {
    case kWidthByte:
        storeField<uint8_t>(image.data, *at, static_cast<uint8_t>(value));
        break;
    case kWidthWord:
        storeField<uint16_t>(image.data, *at, static_cast<uint16_t>(value));
        break;
    default:
        storeField<uint32_t>(image.data, *at, static_cast<uint32_t>(value));
        break;
    }
    if (where) *where = *at;
    return true;
}

// Leading hex digits of at most four characters, as a 16-bit word.
uint16_t parseHexWord(const char *text) {
    uint16_t word = 0;
    // Reads at most four characters and stops at the first non-hex one: "12G4" gives 0x12.
    for (int i = 0; i < 4; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            break;
        word = static_cast<uint16_t>(word << 4 | digit);
    }
    return word;
}

// Driver semaphore held for the lifetime of the guard.
class SemaphoreGuard {
public:
    // Acquires in the constructor and releases in the destructor, so every return below lets the
    // semaphore go.
    explicit SemaphoreGuard(PlcAccess &access) : m_access(access) { m_access.lock(); }
    ~SemaphoreGuard() { m_access.unlock(); }
    SemaphoreGuard(const SemaphoreGuard &) = delete;
    SemaphoreGuard &operator=(const SemaphoreGuard &) = delete;

private:
    PlcAccess &m_access;
};

} // namespace

PlcAccess::~PlcAccess() {
    // Closes the retentive file when the program's one service object is destroyed.
    sram::close();
}

void PlcAccess::createImages(const std::array<uint32_t, kConnectionCount> &areaSizes,
                             const std::array<uint32_t, kConnectionCount> &stationCounts) {
    images::createImages(areaSizes, stationCounts);
}

void PlcAccess::detachImages() {
    images::detachImages();
}

void PlcAccess::setDriver(uint8_t connection, DriverApi *driver) {
    // The internal connection (0) and numbers past the last connection are ignored, so those
    // entries stay null.
    if (connection > ConnInternal && connection < kConnectionCount) m_drivers[connection] = driver;
}

DriverApi *PlcAccess::driver(uint8_t connection) const {
    return connection < kConnectionCount ? m_drivers[connection] : nullptr;
}

void PlcAccess::setPort(uint8_t connection, drv::DriverPort *port) {
    if (connection > ConnInternal && connection < kConnectionCount) m_ports[connection] = port;
}

drv::DriverPort *PlcAccess::port(uint8_t connection) const {
    return connection < kConnectionCount ? m_ports[connection] : nullptr;
}

int PlcAccess::lock() {
    // Blocks until the semaphore is free; the result is 1 in every case.
    driverSemaphore().acquire();
    return 1;
}

int PlcAccess::unlock() {
    driverSemaphore().release();
    return 1;
}

bool PlcAccess::stationDisabled(uint8_t connection, uint8_t station) {
    const uint8_t *stations = segmentData(SegmentId::FaStations);
    if (!stations || connection == ConnInternal || connection >= kConnectionCount ||
        station >= kStationsPerConnection)
        return false;
    // Byte 0 is the master switch; while it is zero, no station counts as disabled.
    if (loadField<uint8_t>(stations, 0) == 0) return false;
    return loadField<uint8_t>(stations, 1 + (connection - 1) * kStationsPerConnection + station) != 0;
}

std::array<char, 33> PlcAccess::settingsBlock(uint8_t connection) {
    std::array<char, 33> text{};
    const uint8_t *info = segmentData(SegmentId::ProjectInfo);
    // When the project information is absent or the connection is not a PLC channel, the block
    // stays all zeros.
    if (info && connection > ConnInternal && connection < kConnectionCount)
        for (std::size_t i = 0; i < kProjectTextField; ++i)
            text[i] = static_cast<char>(loadField<uint8_t>(info, kSettingsOffset[connection] + i));
    return text;
}

bool PlcAccess::hasPlcType(uint8_t connection) {
    const uint8_t *info = segmentData(SegmentId::ProjectInfo);
    if (!info || connection == ConnInternal || connection >= kConnectionCount) return false;
    char type[kProjectTextField + 1] = {};
    for (std::size_t i = 0; i < kProjectTextField; ++i)
        type[i] = static_cast<char>(loadField<uint8_t>(info, kPlcTypeOffset[connection] + i));
    // A channel whose type text is "NONE" has no PLC; an absent information segment also counts as
    // no type.
    return std::strcmp(type, "NONE") != 0;
}

void PlcAccess::writeDevice(DeviceTag tag, int32_t value, QAnyStringView dataText, QAnyStringView source,
                            uint8_t slot) {
    WriteRequest request{};
    request.writeMode = tag.writeMode();
    request.tag = tag;
    writeDeviceRecord(request, value, dataText, source, slot);
}

void PlcAccess::writeDeviceRecord(WriteRequest &request, int32_t value, QAnyStringView dataText,
                                  QAnyStringView source, uint8_t slot) {
    const uint8_t connection = request.tag.connection;
    // A disabled station drops the whole write, before anything is recorded.
    if (connection != ConnInternal && stationDisabled(connection, request.tag.station)) return;
    // History is written before the image check, so a write refused just below still appears in
    // it.
    opshistory::recordDeviceWrite(request, uint32_t(value), dataText, source);

    // A tag that points outside an existing image is refused whole: no driver call either.
    const ImageView image = images::view(connection);
    // When the connection has no image, the range check is skipped and the write goes on.
    if (image.data && request.tag.width() != kWidthNone &&
        !locateDevice(image, connection, request.tag.station, request.tag.offset, request.tag.width()))
        return;

    DeviceTag tag = request.tag;
    // The current value travels in the request to the recorder and is the base for a bit merge.
    readDevice(tag);
    request.tag.value = tag.value;
    if (m_recorder) m_recorder(request, value, dataText, source);

    // One-word devices keep only the low 16 bits: 0x12345 becomes 0x2345.
    if (tag.wordsPerValue() == 1) value &= 0xFFFF;

    const uint8_t mode = tag.writeMode();
    int32_t merged = tag.value;
    // Mode 0 keeps the current value. For a bit at bitInByte 3 with value 1, the mask is 0x08 and
    // only bit 3 is set. Other modes replace the value.
    if (mode == 1 && tag.kind == kKindBit) {
        // A bit insert carries one bit: anything above bit 0 would spill into the
        // neighbouring bits of the byte.
        value &= 1;
        const int32_t mask = 1 << tag.bitInByte();
        merged = (merged & ~mask) | (value << tag.bitInByte());
    } else if (mode != 0) {
        merged = value;
    }
    tag.value = merged;

    if (connection != ConnInternal) {
        if (connection >= kConnectionCount) return;
        {
            SemaphoreGuard guard(*this);
            if (simulationMode.load() == SimOnline && portOpenFlag.load() == 1) {
                if (connection == ConnEthernet) {
                    // Any non-zero slot picks Ethernet slot 1; the write is only recorded there,
                    // not sent.
                    EthernetWriteSlot &s = m_ethernetBlock[slot ? 1 : 0];
                    s = EthernetWriteSlot{};
                    s.request = request;
                    s.value = value;
                    s.state = 1;
                } else if (DriverApi *d = m_drivers[connection]) {
                    const auto settings = settingsBlock(connection);
                    // The driver receives the unmerged value and the request's own write mode, not
                    // the merged image value.
                    d->OnWritedata(m_ports[connection], &request, value, 1, request.writeMode,
                                   settings.data());
                }
            }
        }
        // The merged value is stored even when off-line or when no driver is bound, so the image
        // shows the write at once.
        storeDevice(tag);
        return;
    }

    std::size_t at = 0;
    if (!storeAt(connection, tag.station, tag.offset, tag.width(), merged, &at)) return;
    // The second character of the name selects mirroring: only B and W kinds reach the retentive
    // file.
    const char kindLetter = tag.name[1];
    if (kindLetter != 'B' && kindLetter != 'W') return;
    uint8_t bytes[4];
    // The bytes go in little-endian order; a B kind mirrors only the first one, whatever the
    // width.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(merged) >> (8 * i));
    const std::size_t length = kindLetter == 'B' ? 1 : widthBytes(tag.width());
    sram::mirrorDevice(at, bytes, length);
}

void PlcAccess::writeBlock(DeviceTag tag, const QByteArray &hexText, uint16_t byteCount) {
    WriteRequest request{};
    request.tag = tag;
    writeBlockRecord(request, hexText, byteCount);
}

void PlcAccess::writeBlockRecord(WriteRequest &request, QByteArray hexText, uint16_t byteCount) {
    const uint8_t mode = simulationMode.load();
    // Unlike value writes, block writes are dropped completely in both stopped modes.
    if (mode == SimOfflineStopped || mode == SimOnlineStopped) return;
    const DeviceTag &tag = request.tag;
    if (tag.connection != ConnInternal && stationDisabled(tag.connection, tag.station)) return;

    uint32_t count = byteCount;
    // Turns bytes into words: an odd count gets "00" and is rounded up, so 5 bytes become 3 words.
    // A count of 0 or 1 stays as it is.
    if (count >= 2) {
        if (count % 2) {
            hexText.append("00");
            ++count;
        }
        count /= 2;
    }
    // The text must hold every digit the count promises: the stores below and the driver
    // read that many, so a short text is completed with zero digits.
    const qsizetype digits = qsizetype(count) * 4;
    if (hexText.size() < digits) hexText.append(QByteArray(digits - hexText.size(), '0'));
    // Only counts of two or more bytes are range-checked and stored in the image; a single byte
    // goes only to the driver.
    if (byteCount >= 2) {
        const ImageView image = images::view(tag.connection);
        if (image.data &&
            !images::locate(image, tag.connection, tag.station, tag.offset, 2 * std::size_t(count)))
            return;
    }
    if (byteCount >= 2)
        for (uint32_t i = 0; i < count; ++i)
            storeAt(tag.connection, tag.station, int64_t(tag.offset) + 2 * i, kWidthWord,
                    parseHexWord(hexText.constData() + 4 * i));

    // Names starting with 'H' stay in the image and never reach a driver.
    if (tag.name[0] == 'H') return;

    SemaphoreGuard guard(*this);
    // The mode and port checks run while the semaphore is held.
    if (simulationMode.load() != SimOnline || tag.connection == ConnInternal || portOpenFlag.load() != 1 ||
        tag.connection >= kConnectionCount)
        return;
    if (tag.connection == ConnEthernet) {
        // Block writes always use Ethernet slot 0; at most 64 digits are copied, so the 65th unit
        // stays zero.
        EthernetWriteSlot &s = m_ethernetBlock[0];
        s = EthernetWriteSlot{};
        s.request = request;
        std::memcpy(s.hexText, hexText.constData(), std::min<qsizetype>(hexText.size(), 64));
        s.wordCount = static_cast<uint16_t>(count);
        s.state = 2;
        return;
    }
    if (DriverApi *d = m_drivers[tag.connection]) {
        const auto settings = settingsBlock(tag.connection);
        // The driver receives the word count, not the byte count.
        d->cOnWritedata(m_ports[tag.connection], &request, hexText.constData(), static_cast<uint16_t>(count),
                        settings.data());
    }
}

void PlcAccess::sendRaw(uint8_t connection, const QByteArray &buffer, uint16_t length) {
    // The length is cut to the buffer size before sending.
    const uint16_t sendLength = static_cast<uint16_t>(std::min<qsizetype>(length, buffer.size()));
    SemaphoreGuard guard(*this);
    if (connection != ConnCom1 && connection != ConnCom2 && connection != ConnCom3) return;
    // A serial channel whose type is "NONE", or whose project information is missing, sends
    // nothing.
    if (!hasPlcType(connection)) return;
    if (DriverApi *d = m_drivers[connection]) {
        WriteRequest request{};
        const auto settings = settingsBlock(connection);
        d->cOnWritedata(m_ports[connection], &request, buffer.constData(), sendLength, settings.data());
    }
}

bool PlcAccess::clearRetentiveFile(bool whole) {
    return sram::clear(whole);
}

void PlcAccess::reset() {
    // Images go first, then the libraries. The pointer arrays are emptied afterwards because they
    // referred to the unloaded libraries.
    images::detachImages();
    unloadDrivers();
    m_drivers = {};
    m_ports = {};
    m_ethernetBlock = {};
    m_recorder = nullptr;
}

void resetDeviceService() {
    // The service is reset before its globals, and the retentive file is closed last.
    plcAccess.reset();
    simulationMode.store(SimOffline);
    portOpenFlag.store(0);
    sram::close();
}
