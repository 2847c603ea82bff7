#pragma once
// The device read and write service: reads and stores against the memory images, value and
// block writes that also reach the PLC drivers when on-line, and the raw send of macros.
#include "core/devicetypes.h"
#include "core/memoryimages.h"

#include <QAnyStringView>
#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class DriverApi;
namespace drv {
class DriverPort;
}

// What the Ethernet branches of the writes record instead of calling a driver.
struct EthernetWriteSlot {
    WriteRequest request{};
    int32_t value = 0;
    char hexText[65] = {};
    uint16_t wordCount = 0;
    uint8_t state = 0; // 1 value write, 2 block write
};

class PlcAccess {
public:
    // Receives every value write before it is applied (the operation record of the system menu).
    using WriteRecorder = std::function<void(const WriteRequest &request, int32_t value,
                                             QAnyStringView dataText, QAnyStringView source)>;

    PlcAccess() = default;
    ~PlcAccess();
    PlcAccess(const PlcAccess &) = delete;
    PlcAccess &operator=(const PlcAccess &) = delete;

    // Creates and zeroes the connection images; index = connection number (0 unused).
    void createImages(const std::array<uint32_t, kConnectionCount> &areaSizes,
                      const std::array<uint32_t, kConnectionCount> &stationCounts);
    void detachImages();

    // The driver and serial port of a PLC connection (1 to 4); the driver binding sets them.
    void setDriver(uint8_t connection, DriverApi *driver);
    DriverApi *driver(uint8_t connection) const;
    void setPort(uint8_t connection, drv::DriverPort *port);
    drv::DriverPort *port(uint8_t connection) const;

    // Binds the driver library of every PLC channel of the loaded project (on-line load) and
    // unloads them again; the flags of driverbinding.h tell the shell how binding went.
    void loadDrivers();
    void unloadDrivers();

    // The driver semaphore.
    int lock();
    int unlock();

    // Fills the tag's value from its image (0 when absent, out of range or width 0).
    // Inline, one path per width: parts read their devices many times per tick.
    void readDevice(DeviceTag &tag) const {
        switch (tag.width()) {
        case kWidthWord:
            tag.value = loadDevice<uint16_t>(tag);
            break;
        case kWidthByte:
            tag.value = static_cast<int8_t>(loadDevice<uint8_t>(tag));
            break;
        case kWidthDword:
            tag.value = static_cast<int32_t>(loadDevice<uint32_t>(tag));
            break;
        default:
            tag.value = 0;
            break;
        }
    }
    // Stores the tag's value into its image; false when nothing was stored.
    bool storeDevice(const DeviceTag &tag) const {
        switch (tag.width()) {
        case kWidthWord:
            return storeDeviceAs<uint16_t>(tag);
        case kWidthByte:
            return storeDeviceAs<uint8_t>(tag);
        case kWidthDword:
            return storeDeviceAs<uint32_t>(tag);
        default:
            return false;
        }
    }

    void writeDevice(DeviceTag tag, int32_t value, QAnyStringView dataText = {}, QAnyStringView source = {},
                     uint8_t slot = 0);
    void writeDeviceRecord(WriteRequest &request, int32_t value, QAnyStringView dataText = {},
                           QAnyStringView source = {}, uint8_t slot = 0);
    // A block given as two hex digits per byte.
    void writeBlock(DeviceTag tag, const QByteArray &hexText, uint16_t byteCount);
    void writeBlockRecord(WriteRequest &request, QByteArray hexText, uint16_t byteCount);
    // Raw text to a serial PLC port (connections 1, 2 and 4); at most buffer.size() bytes go out.
    void sendRaw(uint8_t connection, const QByteArray &buffer, uint16_t length);

    bool clearRetentiveFile(bool whole);

    // True when the station switch is on and the station is marked disabled for the connection.
    static bool stationDisabled(uint8_t connection, uint8_t station);

    void setWriteRecorder(WriteRecorder recorder) { m_recorder = std::move(recorder); }
    const EthernetWriteSlot &ethernetWriteSlot(int index) const { return m_ethernetBlock[index & 1]; }

    // Back to a fresh program's state: no images, drivers, ports, recorder or Ethernet block.
    void reset();

private:
    template <typename T> static T loadDevice(const DeviceTag &tag) {
        const uint8_t *p = images::address(tag.connection, tag.station, tag.offset, sizeof(T));
        if (!p) [[unlikely]]
            return 0;
        return loadField<T>(p, 0);
    }
    template <typename T> static bool storeDeviceAs(const DeviceTag &tag) {
        uint8_t *p = images::address(tag.connection, tag.station, tag.offset, sizeof(T));
        if (!p) [[unlikely]]
            return false;
        storeField<T>(p, 0, static_cast<T>(tag.value));
        return true;
    }

    // The channel's settings block from the project information, always zero-terminated.
    static std::array<char, 33> settingsBlock(uint8_t connection);
    static bool hasPlcType(uint8_t connection);

    std::array<DriverApi *, kConnectionCount> m_drivers{};
    // The libraries that loadDrivers loaded, by connection; m_drivers points at them.
    std::array<std::unique_ptr<DriverApi>, kConnectionCount> m_libraries;
    std::array<drv::DriverPort *, kConnectionCount> m_ports{};
    std::array<EthernetWriteSlot, 2> m_ethernetBlock{};
    WriteRecorder m_recorder;
};

// The program's one device service.
extern PlcAccess plcAccess;

// Resets the device service and its globals (simulation mode, port-open flag, sram file).
void resetDeviceService();
