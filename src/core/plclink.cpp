/*
 * Connects the polling thread to the PLC drivers and the memory images. readComSettings fills one
 * record per serial channel, and openPorts turns those records into registered, opened serial
 * lines. readRequest holds the driver semaphore while the connection's driver answers a read: a
 * reply in hex is stored into the image by storeReply, and every outcome goes to reportResult.
 * reportResult keeps per-station retry counters and error bits in the error block, in internal
 * memory and in m_stationErrors. writeBlock and the barcode step put hex words into the image
 * before passing them to the driver, and images::locate refuses any store that leaves the
 * station's area.
 */
#include "core/plclink.h"

#include "core/driverapi.h"
#include "core/globals.h"
#include "core/memoryimages.h"
#include "core/plcaccess.h"
#include "core/projectinfo.h"
#include "core/segments.h"
#include "core/simmode.h"
#include "platform/serialmap.h"

#include <QFile>
#include <cstring>

namespace {

// Byte offsets into the project information block, indexed by connection number. Slot 0 is never
// read, because each user first passes isConnection or loops from ConnCom1.
constexpr std::size_t kTypeOffset[kConnectionCount] = {0, 16, 80, 208, 144};
constexpr std::size_t kSettingsOffset[kConnectionCount] = {0, 48, 112, 240, 176};
constexpr std::size_t kStationCountOffset[kConnectionCount] = {
    0, offsetof(ProjectInfo, com1StationCount), offsetof(ProjectInfo, com2StationCount),
    offsetof(ProjectInfo, ethernetStationCount), offsetof(ProjectInfo, com3StationCount)};
constexpr std::size_t kTextField = 32;

// The communication error block.
constexpr std::size_t kErrorFlag = 0;
// Error block layout: byte 0 is the flag, then one retry counter byte per station and connection
// from byte 1, and a 64-byte text at 513, just past four connections of 128 counters.
constexpr std::size_t kRetryCounters = 1;
constexpr std::size_t kErrorText = 513;
constexpr std::size_t kErrorTextSize = 64;
constexpr uint32_t kStations = 128;

// Bounded wait for the semaphore so a stop request is noticed while waiting.
constexpr int kLockPollMs = 5;
// Longest a driver exchange can keep the semaphore: a few reads of at most 2.55 s each.
constexpr int kLongestExchangeMs = 10000;

// Gives the value of one hexadecimal digit in either case, or -1 for any other character.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads exactly four characters as a big-endian hex word, with any non-hex character counted as 0:
// "12G4" gives 0x1204. The caller must supply four readable characters.
uint16_t hexWord(const char *text) {
    uint16_t word = 0;
    for (int i = 0; i < 4; ++i)
        word = static_cast<uint16_t>(word << 4 | std::max(hexDigit(text[i]), 0));
    return word;
}

// Any width code other than byte or word counts as 4 bytes.
std::size_t widthBytes(uint8_t width) {
    return width == kWidthByte ? 1 : width == kWidthWord ? 2 : 4;
}

// Writes the value, truncated to the coded width, only after images::locate confirms the whole
// width lies inside the station's area. Returns false for no width or a refused place.
bool storeInImage(uint8_t connection, uint8_t station, int64_t offset, uint8_t widthCode, int32_t value) {
    if (widthCode == kWidthNone) return false;
    const ImageView image = images::view(connection);
    const auto at = images::locate(image, connection, station, offset, widthBytes(widthCode));
    if (!at) return false;
    if (widthCode == kWidthByte)
        storeField<uint8_t>(image.data, *at, static_cast<uint8_t>(value));
    else if (widthCode == kWidthWord)
        storeField<uint16_t>(image.data, *at, static_cast<uint16_t>(value));
    else
        storeField<uint32_t>(image.data, *at, static_cast<uint32_t>(value));
    return true;
}

// Returns 0 for no width or a refused place. A byte is sign-extended (0xFF gives -1), while a word
// is not (0xFFFF gives 65535).
int32_t loadFromImage(uint8_t connection, uint8_t station, int64_t offset, uint8_t widthCode) {
    if (widthCode == kWidthNone) return 0;
    const ImageView image = images::view(connection);
    const auto at = images::locate(image, connection, station, offset, widthBytes(widthCode));
    if (!at) return 0;
    if (widthCode == kWidthByte) return static_cast<int8_t>(loadField<uint8_t>(image.data, *at));
    if (widthCode == kWidthWord) return loadField<uint16_t>(image.data, *at);
    return static_cast<int32_t>(loadField<uint32_t>(image.data, *at));
}

// Copies the 32-byte settings field. The extra last element stays zero, so the text is terminated
// even when the field is full, and it is all zero when the segment is missing. The connection must
// already be valid.
std::array<char, kTextField + 1> settingsText(uint8_t connection) {
    std::array<char, kTextField + 1> text{};
    const uint8_t *info = segmentData(SegmentId::ProjectInfo);
    if (info)
        for (std::size_t i = 0; i < kTextField; ++i)
            text[i] = static_cast<char>(loadField<uint8_t>(info, kSettingsOffset[connection] + i));
    return text;
}

bool isConnection(uint8_t c) {
    return c >= ConnCom1 && c < kConnectionCount;
}

} // namespace

PlcLink::PlcLink() = default;

PlcLink::~PlcLink() {
    // A writer on another thread may be inside a driver call with one of these ports: take the
    // semaphore before the ports go. A caller that holds it itself is the only user left.
    const bool held = driverSemaphore().tryAcquire(1, kLongestExchangeMs);
    // A registration that now points elsewhere is left alone. Ours are cleared before m_ports
    // frees the lines, so plcAccess is not left pointing at a freed line.
    for (uint8_t c : {ConnCom1, ConnCom2, ConnCom3})
        if (plcAccess.port(c) == port(c)) plcAccess.setPort(c, nullptr);
    m_ports = {};
    // Released only when acquired, so a timed-out wait adds no extra permit.
    if (held) driverSemaphore().release();
}

int PlcLink::channelOf(uint8_t connection) {
    switch (connection) {
    case ConnCom1:
        return 0;
    case ConnCom2:
        return 1;
    case ConnCom3:
        return 2;
    default:
        return -1;
    }
}

// Stops at the first NUL or after 32 bytes, and is empty when the block is missing or the
// connection is invalid. openPorts and setPortsOpen compare the text with "NONE", and reportResult
// skips connections whose text is empty.
QByteArray PlcLink::plcType(uint8_t connection) {
    QByteArray text;
    const uint8_t *info = segmentData(SegmentId::ProjectInfo);
    if (!info || !isConnection(connection)) return text;
    for (std::size_t i = 0; i < kTextField; ++i) {
        const char c = static_cast<char>(loadField<uint8_t>(info, kTypeOffset[connection] + i));
        if (c == 0) break;
        text.append(c);
    }
    return text;
}

platform::SerialLine *PlcLink::port(uint8_t connection) const {
    const int channel = channelOf(connection);
    return channel < 0 ? nullptr : m_ports[channel].get();
}

// Polls every 5 ms. With no stop flag set, it waits until it gets the permit. Each true return
// must be paired with unlock.
bool PlcLink::lock() {
    while (!driverSemaphore().tryAcquire(1, kLockPollMs))
        if (m_stop && m_stop->load()) return false;
    return true;
}

void PlcLink::unlock() {
    driverSemaphore().release();
}

// Reads the type number from ./system.ini and then parses the matching systemInf file into the
// channel records, the memory-load setting and the station id. If system.ini cannot be opened, the
// records keep their old values; if only the second file fails, they stay zeroed.
void PlcLink::readComSettings() {
    QFile ini(QStringLiteral("./system.ini"));
    if (!ini.open(QIODevice::ReadOnly)) return;
    const QString typeNumber = QString::fromUtf8(ini.readAll());
    m_records = {};
    QFile file(QStringLiteral("./systemInf//system") + typeNumber + QStringLiteral(".ini"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;

    // A key's index here is its case label in setPortKey; index 7 falls to the default case.
    static const char *const kPortKeys[8] = {"BAUDRATE",    "DATA_LENGTH", "STOP_BIT", "RECEIVE_TIME",
                                             "RETRY_COUNT", "PARITY",      "SELECT",   "IF"};
    auto setPortKey = [](ComPortRecord &r, int key, const QByteArray &value) {
        // Text is cut to the field size minus one and zero-filled, so each field stays terminated.
        auto copy = [&value](char *to, std::size_t size) {
            std::memset(to, 0, size);
            std::memcpy(to, value.constData(), std::min<std::size_t>(value.size(), size - 1));
        };
        // Parsed for every key, but only the first five use the number.
        const int32_t number = atoiText(value);
        switch (key) {
        case 0:
            r.baudRate = number;
            break;
        case 1:
            r.dataLength = static_cast<uint8_t>(number);
            break;
        case 2:
            r.stopBits = static_cast<uint8_t>(number);
            break;
        case 3:
            r.receiveTime = static_cast<uint8_t>(number);
            break;
        case 4:
            r.retryCount = static_cast<uint8_t>(number);
            break;
        case 5:
            copy(r.parity, sizeof r.parity);
            break;
        case 6:
            copy(r.select, sizeof r.select);
            break;
        default:
            copy(r.interfaceText, sizeof r.interfaceText);
            break;
        }
    };
    // The value runs from after "KEY=" to the end of the line, without the line end.
    auto valueOf = [](const QByteArray &line, const QByteArray &key, QByteArray &value) {
        if (!line.startsWith(key + '=')) return false;
        value = line.mid(key.size() + 1);
        while (value.endsWith('\n') || value.endsWith('\r'))
            value.chop(1);
        return true;
    };
    // Example: "COM2_RETRY_COUNT=3" matches channel 1 and sets m_records[1].retryCount to 3.
    // Returns true once any key matched.
    auto tryPort = [&](const QByteArray &line, int channel) {
        QByteArray value;
        for (int key = 0; key < 8; ++key)
            if (valueOf(line, "COM" + QByteArray::number(channel + 1) + '_' + kPortKeys[key], value)) {
                setPortKey(m_records[channel], key, value);
                return true;
            }
        return false;
    };
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        QByteArray value;
        // Tests run in this order: MEMORY_LOAD, then COM1 and COM2 keys, then STATION_ID, then
        // COM3 keys. A line that matches nothing is ignored, and a repeated key overwrites the
        // earlier value.
        if (valueOf(line, "MEMORY_LOAD", value))
            m_memoryLoad = static_cast<uint16_t>(atoiText(value));
        else if (tryPort(line, 0) || tryPort(line, 1))
            continue;
        else if (valueOf(line, "STATION_ID", value))
            m_stationId = static_cast<uint8_t>(atoiText(value));
        else
            tryPort(line, 2);
    }
}

// Each field has a fallback. An unlisted baud rate (14400, say) becomes 9600, a data length
// outside 5..7 becomes 8, and any stop bit count other than 2 becomes 1.
platform::LineSettings PlcLink::lineSettings(const ComPortRecord &record) {
    platform::LineSettings s;
    switch (record.baudRate) {
    case 300:
    case 600:
    case 1200:
    case 2400:
    case 4800:
    case 9600:
    case 19200:
    case 38400:
    case 57600:
    case 115200:
        s.baudRate = record.baudRate;
        break;
    default:
        s.baudRate = 9600;
        break;
    }
    s.dataBits = record.dataLength >= 5 && record.dataLength <= 7 ? record.dataLength : 8;
    // The parity text runs to its first NUL or its field size. Anything but exactly "None" or
    // "Even" selects odd parity.
    const QByteArray parity(record.parity,
                            static_cast<qsizetype>(strnlen(record.parity, sizeof record.parity)));
    s.parity = parity == "None"   ? platform::LineSettings::Parity::None
               : parity == "Even" ? platform::LineSettings::Parity::Even
                                  : platform::LineSettings::Parity::Odd;
    s.stopBits = record.stopBits == 2 ? 2 : 1;
    // receiveTime counts tens of milliseconds, so 50 gives 500 ms.
    s.readTimeoutMs = record.receiveTime * 10;
    return s;
}

// A NONE type drops the channel's port. Otherwise a port is created and registered with plcAccess
// the first time, then reopened on every call. The run state left behind is the outcome of COM3,
// the last connection handled.
void PlcLink::openPorts() {
    for (uint8_t connection : {ConnCom1, ConnCom2, ConnCom3}) {
        const int channel = channelOf(connection);
        if (plcType(connection) == "NONE") {
            m_ports[channel].reset();
            setRunState(RunPortNoPlcType);
            continue;
        }
        if (!m_ports[channel]) {
            m_ports[channel] = std::make_unique<platform::SerialLine>();
            plcAccess.setPort(connection, m_ports[channel].get());
        }
        openPort(connection);
    }
}

// Closes first so that a reopen takes the current settings. Needs a port made by openPorts, else
// returns false. Success sets portOpenFlag to 1; a failure leaves it as it was.
bool PlcLink::openPort(uint8_t connection) {
    const int channel = channelOf(connection);
    if (channel < 0 || !m_ports[channel]) return false;
    platform::SerialLine &line = *m_ports[channel];
    line.close();
    const bool opened =
        line.open(platform::serialDevicePath(pcPortNames[channel]), lineSettings(m_records[channel]));
    if (opened) {
        setRunState(RunPortOpened);
        portOpenFlag.store(1);
    } else {
        setRunState(RunPortOpenFailed);
    }
    return opened;
}

// Records RunPortStillOpen when the line still reports itself open after close.
void PlcLink::closePort(uint8_t connection) {
    platform::SerialLine *line = port(connection);
    if (!line) return;
    line->close();
    setRunState(line->isOpen() ? RunPortStillOpen : RunPortClosed);
}

// Creates no ports, so a channel openPorts never gave a port stays without one, and openPort
// returns false for it.
void PlcLink::setPortsOpen(bool open) {
    for (uint8_t connection : {ConnCom1, ConnCom2, ConnCom3}) {
        if (plcType(connection) == "NONE") continue;
        if (open)
            openPort(connection);
        else
            closePort(connection);
    }
}

// The disabled-station check runs before locking; the run state, connection and station bound are
// checked under the lock. A station equal to the configured count is still read. Ethernet passes
// no port to the driver. A missing or empty reply is a failure; any text is stored and reported as
// success.
void PlcLink::readRequest(ReadRequest &request) {
    if (PlcAccess::stationDisabled(request.connection, request.station)) return;
    if (!lock()) return;
    if (runState() != RunRunning || !isConnection(request.connection)) {
        unlock();
        return;
    }
    const uint8_t connection = request.connection;
    const uint16_t stationCount = projectInfoField<uint16_t>(kStationCountOffset[connection]);
    DriverApi *driver = plcAccess.driver(connection);
    if (request.station > stationCount || !driver) {
        unlock();
        return;
    }
    const auto settings = settingsText(connection);
    drv::DriverPort *line = connection == ConnEthernet ? nullptr : port(connection);
    const char *text = driver->OnReaddata(line, &request, settings.data());
    std::memset(m_replyText, 0, sizeof m_replyText);
    // Keeps at most 167 characters, so m_replyText stays terminated.
    if (text) std::memcpy(m_replyText, text, strnlen(text, sizeof m_replyText - 1));

    if (m_replyText[0] == 0) {
        reportResult(request, true);
    } else {
        storeReply(request);
        reportResult(request, false);
    }
    unlock();
}

// A single hex digit for a bit read sets one bit of the byte at the offset, chosen by the
// address's low three bits: address 13 with 'F' (odd) sets bit 5, and a non-hex digit stores
// nothing. Otherwise each four digits make a word at offset, offset+2 and so on, and a trailing
// partial group is dropped: "12AB34" stores only 0x12AB.
void PlcLink::storeReply(const ReadRequest &request) {
    const std::size_t length = std::strlen(m_replyText);
    if (length == 1 && request.kind == kKindBit) {
        const int digit = hexDigit(m_replyText[0]);
        if (digit < 0) return;
        MemoryCell cell{request.station, request.connection, request.offset, 0, kWidthByte};
        readMemoryCell(cell);
        const int bit = static_cast<int>(static_cast<uint32_t>(request.address) & 7u);
        cell.value = (cell.value & ~(1 << bit)) | ((digit & 1) << bit);
        storeMemoryCell(cell);
        return;
    }
    const std::size_t words = length / 4;
    // The reply lands whole or not at all: a run that would leave the station's area is refused.
    const ImageView image = images::view(request.connection);
    if (words == 0 || !images::locate(image, request.connection, request.station, request.offset, 2 * words))
        return;
    for (std::size_t i = 0; i < words; ++i) {
        MemoryCell cell{request.station, request.connection, static_cast<int32_t>(request.offset + 2 * i),
                        hexWord(m_replyText + 4 * i), kWidthWord};
        storeMemoryCell(cell);
    }
}

// Each failure raises the station's counter until it reaches the limit. The next failure sets the
// station's bit, copies the driver's communication text and raises the flag; with a limit of 3,
// the fourth failure in a row marks the error. The counter stays at the limit, so each later
// failure marks again. A success zeroes the counter and clears the bit.
void PlcLink::reportResult(const ReadRequest &request, bool failed) {
    const uint8_t c = request.connection;
    const uint32_t s = request.station;
    uint8_t *block = segmentData(SegmentId::ErrMsg);
    if (!isConnection(c) || s >= kStations || !block) return;

    // Station 37 falls in bitmap word 1 (37 / 32) at bit 5 (37 % 32). The internal word lies 4
    // bytes per bitmap word past the connection's base.
    MemoryCell errorWord{
        0, ConnInternal,
        static_cast<int32_t>(imem::kStationErrorBase + imem::kStationErrorStride * (c - 1) + 4 * (s / 32)), 0,
        kWidthDword};
    readMemoryCell(errorWord);
    uint32_t word = static_cast<uint32_t>(errorWord.value);
    const uint32_t bit = 1u << (s % 32);
    uint32_t &bitmap = m_stationErrors[4 * (c - 1) + s / 32];
    // Example: station 5 of connection 2 uses byte 1 + 128 + 5 = 134.
    const std::size_t counter = kRetryCounters + (c - 1) * kStations + s;

    if (failed) {
        const int channel = channelOf(c);
        const uint8_t limit = channel < 0 ? kEthernetRetryLimit : m_records[channel].retryCount;
        const uint8_t count = loadField<uint8_t>(block, counter);
        if (count < limit) {
            storeField<uint8_t>(block, counter, static_cast<uint8_t>(count + 1));
        } else {
            bitmap |= bit;
            word |= bit;
            const char *text = nullptr;
            if (DriverApi *driver = plcAccess.driver(c)) text = driver->Communication_String();
            // Takes at most 63 characters and zeroes the rest of the 64 bytes, so the text is
            // terminated.
            const std::size_t length = text ? strnlen(text, kErrorTextSize - 1) : 0;
            for (std::size_t i = 0; i < kErrorTextSize; ++i)
                storeField<uint8_t>(block, kErrorText + i, i < length ? static_cast<uint8_t>(text[i]) : 0);
            storeField<uint8_t>(block, kErrorFlag, 1);
        }
    } else {
        storeField<uint8_t>(block, counter, 0);
        bitmap &= ~bit;
        word &= ~bit;
        // Cleared only when no station of any connection with a PLC type is still marked.
        if (loadField<uint8_t>(block, kErrorFlag) != 0) {
            bool anyInError = false;
            for (uint8_t other = ConnCom1; other < kConnectionCount; ++other) {
                if (plcType(other).isEmpty()) continue;
                // The station count names how many bitmap words are in use; the bitmap has four.
                const uint32_t last =
                    std::min<uint32_t>(projectInfoField<uint16_t>(kStationCountOffset[other]) / 32, 3);
                // Example: a station count of 40 gives last = 1, so words 0 and 1 are checked; a
                // count of 200 is capped at word 3.
                for (uint32_t w = 0; w <= last; ++w)
                    if (m_stationErrors[4 * (other - 1) + w] != 0) anyInError = true;
            }
            if (!anyInError) storeField<uint8_t>(block, kErrorFlag, 0);
        }
    }
    // Written back on both paths, even when only the counter changed.
    errorWord.value = static_cast<int32_t>(word);
    storeMemoryCell(errorWord);
}

// Returns false for an invalid connection or a station of 128 or above.
bool PlcLink::stationInError(uint8_t connection, uint8_t station) const {
    if (!isConnection(connection) || station >= kStations) return false;
    return (m_stationErrors[4 * (connection - 1) + station / 32] >> (station % 32)) & 1u;
}

// Uses the smaller of wordCount and the number of whole four-digit groups. The whole run is
// checked against the station's area before any word is stored, and the image is updated before
// the driver is called. Nothing happens unless running. A connection that is not a PLC connection,
// or has no driver, gets only the image update.
void PlcLink::writeBlock(WriteRequest &request, const QByteArray &hexText, uint16_t wordCount) {
    if (runState() != RunRunning) return;
    const DeviceTag &tag = request.tag;
    const uint16_t words = static_cast<uint16_t>(std::min<qsizetype>(wordCount, hexText.size() / 4));
    const ImageView image = images::view(tag.connection);
    if (words == 0 || !images::locate(image, tag.connection, tag.station, tag.offset, 2 * std::size_t(words)))
        return;
    for (uint16_t i = 0; i < words; ++i)
        storeInImage(tag.connection, tag.station, int64_t(tag.offset) + 2 * i, kWidthWord,
                     hexWord(hexText.constData() + 4 * i));
    if (!isConnection(tag.connection)) return;
    DriverApi *driver = plcAccess.driver(tag.connection);
    if (!driver) return;
    const auto settings = settingsText(tag.connection);
    drv::DriverPort *line = tag.connection == ConnEthernet ? nullptr : port(tag.connection);
    driver->cOnWritedata(line, &request, hexText.constData(), words, settings.data());
}

void PlcLink::readBarcode(WriteRequest &target) {
    if (!lock()) return;
    barcodeStep(target);
    unlock();
}

// Drains what COM1 has ready until a frame ends with the chosen terminator and, in start mode 1,
// begins with STX. The body becomes uppercase hex, is cut or padded to the configured length, is
// swapped per word if asked, and goes to writeBlock. Each step starts from an empty buffer, and a
// step that ends before a complete frame writes nothing.
void PlcLink::barcodeStep(WriteRequest &target) {
    std::memset(m_receive, 0, sizeof m_receive);
    std::memset(m_replyText, 0, sizeof m_replyText);
    m_cursor = 0;
    platform::SerialLine *line = port(ConnCom1);
    if (!line) return;

    const uint8_t stxFirst = projectInfoField<uint8_t>(offsetof(ProjectInfo, barcodeStartMode));
    const uint8_t terminator = projectInfoField<uint8_t>(offsetof(ProjectInfo, barcodeTerminator));
    const bool swap = projectInfoField<uint8_t>(offsetof(ProjectInfo, barcodeByteSwap)) == 1;
    const bool pad = projectInfoField<uint8_t>(offsetof(ProjectInfo, barcodePadding1)) != 0;
    const bool padNul = projectInfoField<uint8_t>(offsetof(ProjectInfo, barcodePadding2)) != 0;
    // The text buffer holds 41 words; a larger target is filled up to that.
    const std::size_t digits =
        4 * std::min<std::size_t>(projectInfoField<uint16_t>(offsetof(ProjectInfo, barcodeLengthWords)),
                                  (kBufferSize - 1) / 4);

    QByteArray hex;
    for (;;) {
        // One byte of m_receive is always kept free.
        const std::int64_t got = line->readAvailable(m_receive + m_cursor, kBufferSize - 1 - m_cursor);
        if (got <= 0) return;
        m_cursor += static_cast<std::size_t>(got);
        const QByteArray seen(m_receive, static_cast<qsizetype>(m_cursor));
        static const char *const kTerminators[4] = {"\x03", "\n", "\r", "\r\n"};
        // A terminator setting above 3 falls back to the first entry.
        const QByteArray end = kTerminators[terminator < 4 ? terminator : 0];
        const bool ended = seen.endsWith(end);
        const bool started = stxFirst != 1 || (!seen.isEmpty() && seen[0] == '\x02');
        // Example in start mode 1 with the first terminator: bytes 02 'A' 'B' 03 give the body
        // "AB", the hex "4142" and one word.
        if (ended && started && seen.size() >= end.size() + (stxFirst == 1 ? 1 : 0)) {
            const QByteArray body =
                seen.mid(stxFirst == 1 ? 1 : 0, seen.size() - end.size() - (stxFirst == 1 ? 1 : 0));
            hex = body.toHex().toUpper();
            break;
        }
        // Gives up once more bytes have arrived than the target has digits, or once the buffer is
        // full.
        if (m_cursor > digits || m_cursor >= kBufferSize - 1) return;
    }
    // Each byte gives two digits, and padding appends "20" or "00" per byte. The limit is a
    // multiple of four, so padding reaches it exactly.
    if (static_cast<std::size_t>(hex.size()) > digits)
        hex.truncate(static_cast<qsizetype>(digits));
    else if (pad)
        while (static_cast<std::size_t>(hex.size()) < digits)
            hex.append(padNul ? "00" : "20");
    // Swaps the two bytes of each whole word, so "4142" becomes "4241".
    if (swap)
        for (qsizetype i = 0; i + 4 <= hex.size(); i += 4) {
            std::swap(hex[i], hex[i + 2]);
            std::swap(hex[i + 1], hex[i + 3]);
        }
    std::memset(m_barcodeText, 0, sizeof m_barcodeText);
    std::memcpy(m_barcodeText, hex.constData(), std::min<std::size_t>(hex.size(), kBufferSize - 1));
    // An unpadded body with an odd byte count leaves two digits over, which write no word.
    writeBlock(target, QByteArray(m_barcodeText), static_cast<uint16_t>(hex.size() / 4));
}

// These four accessors go straight to loadFromImage and storeInImage, so the width and bounds
// rules above apply.
void PlcLink::readCell(DeviceTag &tag) const {
    tag.value = loadFromImage(tag.connection, tag.station, tag.offset, tag.width());
}

bool PlcLink::storeCell(const DeviceTag &tag) const {
    return storeInImage(tag.connection, tag.station, tag.offset, tag.width(), tag.value);
}

void PlcLink::readMemoryCell(MemoryCell &cell) const {
    cell.value = loadFromImage(cell.connection, cell.station, cell.offset, cell.widthCode);
}

bool PlcLink::storeMemoryCell(const MemoryCell &cell) const {
    return storeInImage(cell.connection, cell.station, cell.offset, cell.widthCode, cell.value);
}
