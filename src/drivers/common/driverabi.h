#pragma once
// The plain-C face every driver library shows the runtime: the request records it reads and
// the five entry points it exports under fixed names.
#include "drivers/common/driverport.h"

#include <cstddef>
#include <cstdint>

namespace drv {

#pragma pack(push, 1)

// Packed device reference; the unit of every device read and write.
struct DeviceTag {
    std::uint8_t connection; // 0 internal memory, 1 COM1, 2 COM2, 3 Ethernet, 4 COM3
    char device[4];          // device name, NUL-padded when shorter than four characters
    std::int32_t address;
    std::uint8_t station;
    std::uint8_t kind; // 1 bit device, 2 word device
    std::int32_t value;
    std::int32_t offset; // byte offset inside the station's area of the image
    std::uint16_t flags;
};

// The record handed to the write entries.
struct WriteRequest {
    std::uint8_t writeMode;
    std::uint8_t reserved[2];
    DeviceTag tag;
};

// One device run of a poll table or a device-monitor read.
struct ReadRequest {
    std::uint8_t connection; // 1 COM1, 2 COM2, 3 Ethernet, 4 COM3
    char device[4];
    std::int32_t address; // first address
    std::uint8_t station;
    std::uint8_t kind;   // 1 bit, 2 word
    std::uint16_t count; // words, or 8- or 16-point groups for bit devices
    std::int32_t offset; // where the reply lands in the station's area
};

#pragma pack(pop)

static_assert(sizeof(DeviceTag) == 21);
static_assert(offsetof(DeviceTag, device) == 1 && offsetof(DeviceTag, address) == 5 &&
              offsetof(DeviceTag, station) == 9 && offsetof(DeviceTag, kind) == 10 &&
              offsetof(DeviceTag, value) == 11 && offsetof(DeviceTag, offset) == 15 &&
              offsetof(DeviceTag, flags) == 19);
static_assert(sizeof(WriteRequest) == 24);
static_assert(offsetof(WriteRequest, tag) == 3);
static_assert(sizeof(ReadRequest) == 17);
static_assert(offsetof(ReadRequest, device) == 1 && offsetof(ReadRequest, address) == 5 &&
              offsetof(ReadRequest, station) == 9 && offsetof(ReadRequest, kind) == 10 &&
              offsetof(ReadRequest, count) == 11 && offsetof(ReadRequest, offset) == 13);

// Flag-word fields of a DeviceTag that drivers look at.
inline constexpr int flagWidth(std::uint16_t flags) {
    return (flags >> 4) & 0x3;
}
inline constexpr int flagWriteMode(std::uint16_t flags) {
    return (flags >> 10) & 0x3;
}

// Buffer sizes shared by the drivers and the runtime that copies their texts.
inline constexpr std::size_t kResultTextSize = 168;
inline constexpr std::size_t kErrorTextSize = 64;
// The settings text is the connection's settings block.
inline constexpr std::size_t kSettingsTextSize = 32;

// The entry points as the runtime resolves them by name.
using InitialSettingFn = std::int32_t (*)(std::int32_t baudRate, std::int32_t receiveTime,
                                          const char *select);
using OnReaddataFn = const char *(*)(DriverPort *port, const ReadRequest *request, const char *settings);
using OnWritedataFn = std::int32_t (*)(DriverPort *port, const WriteRequest *request, std::int32_t value,
                                       std::uint16_t count, std::uint8_t writeMode, const char *settings);
using COnWritedataFn = std::int32_t (*)(DriverPort *port, const WriteRequest *request, const char *hexText,
                                        std::uint16_t wordCount, const char *settings);
using CommunicationStringFn = const char *(*)();

} // namespace drv

#define PANEL_DRIVER_EXPORT __attribute__((visibility("default")))

// Every driver library defines these five; none of them lets an exception out.
extern "C" {
PANEL_DRIVER_EXPORT std::int32_t Initial_Setting(std::int32_t baudRate, std::int32_t receiveTime,
                                                 const char *select);
PANEL_DRIVER_EXPORT const char *OnReaddata(drv::DriverPort *port, const drv::ReadRequest *request,
                                           const char *settings);
PANEL_DRIVER_EXPORT std::int32_t OnWritedata(drv::DriverPort *port, const drv::WriteRequest *request,
                                             std::int32_t value, std::uint16_t count, std::uint8_t writeMode,
                                             const char *settings);
PANEL_DRIVER_EXPORT std::int32_t cOnWritedata(drv::DriverPort *port, const drv::WriteRequest *request,
                                              const char *hexText, std::uint16_t wordCount,
                                              const char *settings);
PANEL_DRIVER_EXPORT const char *Communication_String();
}
