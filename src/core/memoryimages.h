#pragma once
// The memory images: the internal memory and one image per PLC connection, their
// addressing, and the fixed layout of the internal memory with its system words.
#include "core/devicetypes.h"
#include "core/segments.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

inline constexpr std::size_t kInternalImageSize = 98878;

// Byte offsets of the internal devices and system words.
namespace imem {
inline constexpr std::size_t kHX = 0;
inline constexpr std::size_t kHY = 32;
inline constexpr std::size_t kHM = 64;
inline constexpr std::size_t kHD = 8256;
inline constexpr std::size_t kHDR = 73790;
inline constexpr std::size_t kHB = 74302;
inline constexpr std::size_t kHW = 82494;

inline constexpr std::size_t kYear = 73790; // HDR0
inline constexpr std::size_t kMonth = 73792;
inline constexpr std::size_t kDay = 73794;
inline constexpr std::size_t kHour = 73796;
inline constexpr std::size_t kMinute = 73798;
inline constexpr std::size_t kSecond = 73800;
inline constexpr std::size_t kDayOfWeek = 73910;        // HDR60
inline constexpr std::size_t kLanguageWord = 73912;     // HDR61
inline constexpr std::size_t kStationErrorBase = 73802; // connection c from 73802 + 18 x (c - 1)
inline constexpr std::size_t kStationErrorStride = 18;
inline constexpr std::size_t kDisabledStationBase = 73856; // COM1, COM2 from 73874
inline constexpr std::size_t kDisabledStationBytes = 54;

// The control byte, HB65000-HB65007.
inline constexpr std::size_t kControlByte = 82427;
inline constexpr uint8_t kCtlClockUpdate = 0x01;
inline constexpr uint8_t kCtlNoErrorLine = 0x02;
inline constexpr uint8_t kCtlInputFinished = 0x10;
inline constexpr uint8_t kCtlFollowLanguage = 0x20;
inline constexpr uint8_t kCtlBuzzer = 0x40;

// The byte offset of an internal device ("HX", "HDR", ...) at an address, or nothing
// when the name is not an internal device or the address is beyond its capacity.
std::optional<std::size_t> deviceOffset(const char *name, int32_t address);
} // namespace imem

// One image as a reader sees it: null data when it does not exist.
struct ImageView {
    uint8_t *data = nullptr;
    std::size_t size = 0;
    std::size_t areaSize = 0;  // connection images: bytes per station
    uint32_t stationCount = 0; // connection images: highest accepted station number
};

namespace images {

namespace detail {
// Published connection images. A reader loads `data` first (acquire); the sizes were
// stored before it, so a reader that sees an image also sees its sizes.
struct ConnectionImage {
    std::atomic<uint8_t *> data{nullptr};
    std::atomic<std::size_t> size{0};
    std::atomic<std::size_t> areaSize{0};
    std::atomic<uint32_t> stationCount{0};
};
extern ConnectionImage connectionImages[kConnectionCount];
} // namespace detail

// The image of a connection (0 internal), or an empty view.
inline ImageView view(uint8_t connection) {
    ImageView v;
    if (connection == ConnInternal) {
        v.data = segmentData(SegmentId::InternalImage);
        v.size = v.data ? kInternalImageSize : 0;
        return v;
    }
    if (connection >= kConnectionCount) return v;
    const detail::ConnectionImage &c = detail::connectionImages[connection];
    v.data = c.data.load(std::memory_order_acquire);
    if (!v.data) return v;
    v.size = c.size.load(std::memory_order_relaxed);
    v.areaSize = c.areaSize.load(std::memory_order_relaxed);
    v.stationCount = c.stationCount.load(std::memory_order_relaxed);
    return v;
}

// The first byte of a device of `width` bytes, or null when any of it falls outside:
// internal image at the absolute offset; connection images at station x area size + offset,
// the device wholly inside its station's area, the station not above the station count.
// Every device read and store passes here, so it stays in the header and takes no detour.
inline uint8_t *address(const ImageView &image, uint8_t connection, uint8_t station, int64_t offset,
                        std::size_t width) {
    // A negative offset becomes a value of at least 2^63 and fails the upper bound.
    const uint64_t off = static_cast<uint64_t>(offset);
    if (connection == ConnInternal)
        return width <= image.size && off <= image.size - width ? image.data + off : nullptr;
    if (station > image.stationCount || width > image.areaSize || off > image.areaSize - width)
        return nullptr;
    const uint64_t at = static_cast<uint64_t>(station) * image.areaSize + off;
    if (at + width > image.size) return nullptr;
    return image.data + at;
}

// The same for the image of a connection looked up on the way.
inline uint8_t *address(uint8_t connection, uint8_t station, int64_t offset, std::size_t width) {
    if (connection == ConnInternal) [[likely]] {
        uint8_t *data = segmentData(SegmentId::InternalImage);
        const uint64_t off = static_cast<uint64_t>(offset);
        return data && width <= kInternalImageSize && off <= kInternalImageSize - width ? data + off
                                                                                        : nullptr;
    }
    return address(view(connection), connection, station, offset, width);
}

// The image byte of a device of `width` bytes, or nothing when any of it falls outside
// (the rules of address).
inline std::optional<std::size_t> locate(const ImageView &image, uint8_t connection, uint8_t station,
                                         int64_t offset, std::size_t width) {
    const uint8_t *p = address(image, connection, station, offset, width);
    if (!p) return std::nullopt;
    return static_cast<std::size_t>(p - image.data);
}

// Creates and zeroes the four connection images. Index = connection number (0 unused).
// Each image is sized for stations 0 to the station count, so the PLC link's guard,
// which lets a station equal to the count through, stays inside the image. A size of
// zero, or one beyond kMaxConnectionImage, leaves that image absent.
inline constexpr std::size_t kMaxConnectionImage = 64u * 1024u * 1024u;
void createImages(const std::array<uint32_t, kConnectionCount> &areaSizes,
                  const std::array<uint32_t, kConnectionCount> &stationCounts);
// Detaches the connection images and clears their pointers.
void detachImages();

// The segment key name of a connection image ("key_sharedM2001" for COM1 ...).
const char *segmentName(uint8_t connection);

} // namespace images
