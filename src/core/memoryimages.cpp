/*
 * Holds the table of published connection images and the table of internal devices, turns internal
 * device names and addresses into byte offsets, and creates or detaches the named segments behind
 * the connection images. createImages publishes each image by storing its sizes first and its data
 * pointer last with release, so a reader that sees the pointer also sees matching sizes.
 * detachImages clears the pointer before detaching, so readers stop seeing an image before its
 * segment goes.
 */
#include "core/memoryimages.h"

#include "core/segments.h"

#include <QString>
#include <atomic>
#include <cstring>

images::detail::ConnectionImage images::detail::connectionImages[kConnectionCount];

namespace {

using images::detail::connectionImages;
using ConnectionImage = images::detail::ConnectionImage;

struct InternalDevice {
    const char *name;
    std::size_t base;
    bool bitDevice;
    int32_t capacity;
};
constexpr InternalDevice kInternalDevices[] = {
    {"HX", imem::kHX, true, 256},    {"HY", imem::kHY, true, 256},    {"HM", imem::kHM, true, 65536},
    {"HD", imem::kHD, false, 32767}, {"HDR", imem::kHDR, false, 256}, {"HB", imem::kHB, true, 65536},
    {"HW", imem::kHW, false, 8192},
};

} // namespace

std::optional<std::size_t> imem::deviceOffset(const char *name, int32_t address) {
    // Only the first four characters of the name take part in the comparison; text[4] stays zero
    // as the terminator.
    char text[5] = {};
    std::memcpy(text, name, 4);
    for (const InternalDevice &d : kInternalDevices) {
        if (std::strcmp(text, d.name) != 0) continue;
        if (address < 0 || address >= d.capacity) return std::nullopt;
        // Bit devices pack eight addresses per byte and word devices take two bytes each; e.g. HM
        // at address 20 is byte 64 + 20/8 = 66, and HD at address 3 is byte 8256 + 3 x 2 = 8262.
        return d.base +
               (d.bitDevice ? static_cast<std::size_t>(address) / 8 : static_cast<std::size_t>(address) * 2);
    }
    return std::nullopt;
}

const char *images::segmentName(uint8_t connection) {
    static const char *const names[kConnectionCount] = {
        "key_sharedM2005", "key_sharedM2001", "key_sharedM2002", "key_sharedM2003", "key_sharedM2004"};
    return connection < kConnectionCount ? names[connection] : nullptr;
}

void images::createImages(const std::array<uint32_t, kConnectionCount> &areaSizes,
                          const std::array<uint32_t, kConnectionCount> &stationCounts) {
    for (uint8_t conn = ConnCom1; conn < kConnectionCount; ++conn) {
        ConnectionImage &c = connectionImages[conn];
        // The pointer is cleared first, so no reader sees this image while its sizes change.
        c.data.store(nullptr, std::memory_order_release);
        // Stations 0 to the count each get one area, e.g. area 100 with 3 stations gives (3 + 1) x
        // 100 = 400 bytes; the product is taken in 64 bits so it cannot wrap before the size
        // check.
        const uint64_t bytes = (static_cast<uint64_t>(stationCounts[conn]) + 1) * areaSizes[conn];
        if (bytes == 0 || bytes > kMaxConnectionImage) {
            // An image that stays absent still detaches its named segment.
            detachNamedSegment(QString::fromLatin1(segmentName(conn)));
            continue;
        }
        uint8_t *data = createNamedSegment(QString::fromLatin1(segmentName(conn)), bytes, true);
        c.size.store(bytes, std::memory_order_relaxed);
        c.areaSize.store(areaSizes[conn], std::memory_order_relaxed);
        c.stationCount.store(stationCounts[conn], std::memory_order_relaxed);
        c.data.store(data, std::memory_order_release);
    }
}

void images::detachImages() {
    for (uint8_t conn = ConnCom1; conn < kConnectionCount; ++conn) {
        ConnectionImage &c = connectionImages[conn];
        // exchange both clears the pointer and tells whether there was an image, so a second call
        // does not detach the segment again.
        if (c.data.exchange(nullptr, std::memory_order_acq_rel))
            detachNamedSegment(QString::fromLatin1(segmentName(conn)));
        c.size.store(0, std::memory_order_relaxed);
        c.areaSize.store(0, std::memory_order_relaxed);
        c.stationCount.store(0, std::memory_order_relaxed);
    }
}
