#pragma once
// The five entry points of one PLC driver library, in the shapes the core calls them.
// The driver binding implements this over a loaded library; tests implement it with fakes.
#include "core/devicetypes.h"
#include "drivers/common/driverport.h"

#include <cstdint>

class DriverApi {
public:
    virtual ~DriverApi() = default;

    // Serial channel: baud rate, receive time in units of 10 ms, select text.
    virtual void Initial_Setting(int32_t baudRate, uint32_t receiveTime, const char *selectText) = 0;
    // Ethernet channel: the set-up text and the integer 1.
    virtual void Initial_Setting(const char *setupText, int32_t one) = 0;

    // Reads the requested devices; returns 4 hex digits per word (or "0"/"1" for a one-point
    // bit read); an empty text or null is a failed read. `port` is null on the Ethernet channel.
    virtual const char *OnReaddata(drv::DriverPort *port, ReadRequest *request, const char *settings) = 0;

    // Writes one value; the result is not used by the core.
    virtual int32_t OnWritedata(drv::DriverPort *port, WriteRequest *request, int32_t value, int32_t count,
                                uint8_t writeMode, const char *settings) = 0;

    // Writes `count` words given as 4 hex digits each, or, for a raw send, `count` bytes of text.
    virtual int32_t cOnWritedata(drv::DriverPort *port, WriteRequest *request, const char *text,
                                 uint16_t count, const char *settings) = 0;

    // The driver's current communication error text.
    virtual const char *Communication_String() = 0;
};
