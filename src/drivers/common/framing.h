#pragma once
// Frame assembly and exchange helpers shared by the ASCII and binary drivers.
#include "drivers/common/driverport.h"

#include <cstddef>
#include <cstdint>

namespace drv {

inline constexpr char kStx = 0x02;
inline constexpr char kEtx = 0x03;
inline constexpr char kAck = 0x06;
inline constexpr char kNak = 0x15;

// Upper-case hex digit of the low nibble.
char hexDigit(unsigned value);
// Value of a hex digit of either case, or -1.
int hexValue(char c);
// True when count characters from text are all hex digits; a NUL stops the check, so a
// shorter text is refused without reading past its end.
bool allHex(const char *text, std::size_t count);
// True when count characters from text are all "0" or "1", as answers carry one flag each.
bool allFlags(const char *text, std::size_t count);
// Four hex digits per 16-bit word, high nibble first, as a block write's text carries them;
// false when fewer than words * 4 hex digits are there.
bool parseHexWords(const char *text, int words, std::uint16_t *out);
// The same words as bytes, each word low byte first.
bool parseHexWordsLowFirst(const char *text, int words, std::uint8_t *bytes);
// Byte sum modulo 256 of [begin, end).
std::uint8_t byteSum(const char *begin, const char *end);

// Builds a frame in a fixed buffer. Once something does not fit, the frame is marked
// broken and stays so: the caller sends nothing rather than a truncated frame.
class FrameBuilder {
public:
    FrameBuilder(char *buffer, std::size_t capacity);
    FrameBuilder &put(char c);
    FrameBuilder &put(const char *text);
    FrameBuilder &putHex(std::uint32_t value, int digits);
    const char *data() const { return m_buffer; }
    std::size_t size() const { return m_size; }
    bool ok() const { return m_ok; }

private:
    char *m_buffer;
    std::size_t m_capacity;
    std::size_t m_size = 0;
    bool m_ok = true;
};

// Writes the frame; false when the port is missing or reports a failure.
bool sendFrame(DriverPort *port, const char *frame, std::size_t length);
// Reads up to want bytes (bounded by the buffer); the count received, 0 for nothing or a port error.
std::size_t receive(DriverPort *port, char *buffer, std::size_t capacity, std::size_t want);
// Reads a reply that only the reply time ends, up to the buffer's size (DriverPort::readToTimeout);
// the count received, 0 for nothing or a port error.
std::size_t receiveToTimeout(DriverPort *port, char *buffer, std::size_t capacity);
// Ends an answer, a read's or a write's, once it has been judged (DriverPort::answerStands);
// false without a port.
bool answerStands(DriverPort *port, bool wellFormed);
// The same for an answer that is either good, a whole framed refusal of the request (`refused`,
// DriverPort::answerRefused) or wrong; true only for a good answer that stands.
bool answerStands(DriverPort *port, bool wellFormed, bool refused);
// Ends an answer that was a bare refusal (a lone NAK byte).
void bareRefusal(DriverPort *port);
// Gives up an answer at its garbled start, before its end (DriverPort::abandonAnswer).
void abandonAnswer(DriverPort *port);

// Runs an entry point's body so that nothing thrown below it reaches the C caller.
template <typename Result, typename Body> Result guardEntry(Result fallback, Body &&body) noexcept {
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

} // namespace drv
