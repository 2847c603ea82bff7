#pragma once
// The panel as a Modbus master over the four data tables "MB", "MBR", "MW" and "MWR", on
// whichever transport its driver library speaks.
#include "drivers/common/driverabi.h"
#include "drivers/common/drivertexts.h"
#include "drivers/common/modbus.h"

#include <cstdint>

namespace drv::modbus {

// Owns nothing: it works in the driver library's one state block.
class Master {
public:
    // wordsPerRequest: how many reply words one read request covers at most.
    Master(const Transport &transport, int wordsPerRequest, DriverState<> &state);

    // The read entry: the reply text, the empty text on a failed read, null when a frame could not be
    // written.
    const char *read(DriverPort *port, const ReadRequest &request);
    // The single-value write entry: 1 once the frame went out and its answer was read, 0 otherwise.
    std::int32_t writeValue(DriverPort *port, const DeviceTag &tag, std::int32_t value);
    // The block write entry ("MW" only).
    std::int32_t writeBlock(DriverPort *port, const DeviceTag &tag, const char *hexText, int wordCount);

private:
    std::int32_t sendWrite(DriverPort *port, const Message &request);
    Buffers buffers();

    const Transport &m_transport;
    int m_wordsPerRequest;
    DriverState<> &m_state;
};

} // namespace drv::modbus
