#pragma once
// The request work of the QnA and Q series DLE drivers, one object per library: the frames of
// its variant, the connection sequence before the first read, and the library's state block.
#include "drivers/common/driverabi.h"
#include "drivers/common/drivertexts.h"

#include <cstddef>
#include <cstdint>

namespace melq {

enum class Variant {
    QnA,  // QnA header, baud probe, challenge and keyword answer
    Q,    // Q header, baud probe, CPU model query, keyword by model
    Q25H, // Q header, baud probe, the fixed keyword frame; ZR extension 0xB0
    Q01,  // the 4C frame (frame ID 0xF8); no sequence
};

// The largest frame or answer on the wire before DLE doubling; doubling at most doubles it.
inline constexpr std::size_t kMostLogicalFrame = 168;

class Driver {
public:
    explicit Driver(Variant variant) : m_variant(variant) {}

    std::int32_t initialSetting(std::int32_t baudRate, std::int32_t receiveTime);
    const char *read(drv::DriverPort *port, const drv::ReadRequest &request);
    std::int32_t write(drv::DriverPort *port, const drv::DeviceTag &tag, std::int32_t value,
                       std::uint16_t count, std::uint8_t writeMode);
    std::int32_t writeBlock(drv::DriverPort *port, const drv::DeviceTag &tag, const char *hexText,
                            std::uint16_t wordCount);
    const char *errorText() const { return m_state.error; }

private:
    struct Frame;
    bool hasSequence() const { return m_variant != Variant::Q01; }
    std::size_t replyHeader() const;
    std::size_t writeReplySize() const { return replyHeader() + 4; }
    std::size_t requestHeader() const;
    std::int64_t highestNumber() const;
    std::size_t buildFrame(const Frame &frame);
    bool refused(const drv::DeviceTag &tag) const;
    std::int32_t sendWrite(drv::DriverPort *port, const Frame &frame);

    void connect(drv::DriverPort *port);
    void connectQnA(drv::DriverPort *port);
    void connectQ(drv::DriverPort *port);
    bool probeQ(drv::DriverPort *port);
    bool exchange(drv::DriverPort *port, const char *frame, std::size_t length, std::size_t replyMost,
                  std::size_t &got);

    Variant m_variant;
    drv::DriverState<2 * kMostLogicalFrame, 2 * kMostLogicalFrame> m_state;
    bool m_connected = false;
    // Kept for the record; the port's own read time-out is what bounds a reply.
    std::int32_t m_baudRate = 0;
    std::int32_t m_replyTimeout = 0;
};

} // namespace melq
