/*
 * Hex conversion, the byte sum and an ASCII FrameBuilder, with thin wrappers that send a frame,
 * read a bounded answer and tell the DriverPort how an answer was judged. The read wrappers fold a
 * missing port, a port error and silence into a count of 0 and never report more than was asked
 * for, so callers only compare the count with what they expected.
 */
#include "drivers/common/framing.h"

#include <cstring>

namespace drv {

char hexDigit(unsigned value) {
    // Only the low nibble counts: hexDigit(0x1A3) is '3'.
    return "0123456789ABCDEF"[value & 0xF];
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool allHex(const char *text, std::size_t count) {
    if (!text) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (hexValue(text[i]) < 0) return false;
    return true;
}

bool allFlags(const char *text, std::size_t count) {
    if (!text) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (text[i] != '0' && text[i] != '1') return false;
    return true;
}

bool parseHexWords(const char *text, int words, std::uint16_t *out) {
    if (!text || words <= 0) return false;
    const std::size_t digits = 4 * static_cast<std::size_t>(words);
    // strnlen stops at the wanted length, so a text shorter than words * 4 digits is refused
    // without reading past its NUL; characters after them are ignored.
    if (strnlen(text, digits) != digits) return false;
    for (int w = 0; w < words; ++w) {
        unsigned value = 0;
        for (int k = 0; k < 4; ++k) {
            const int d = hexValue(text[4 * w + k]);
            if (d < 0) return false;
            value = value << 4 | static_cast<unsigned>(d);
        }
        out[w] = static_cast<std::uint16_t>(value);
    }
    return true;
}

bool parseHexWordsLowFirst(const char *text, int words, std::uint8_t *bytes) {
    if (!text || words <= 0) return false;
    for (int w = 0; w < words; ++w) {
        std::uint16_t word = 0;
        if (!parseHexWords(text + 4 * w, 1, &word)) return false;
        // The text "1234" becomes the bytes 0x34, 0x12.
        bytes[2 * w] = static_cast<std::uint8_t>(word);
        bytes[2 * w + 1] = static_cast<std::uint8_t>(word >> 8);
    }
    return true;
}

std::uint8_t byteSum(const char *begin, const char *end) {
    unsigned sum = 0;
    for (const char *p = begin; p < end; ++p)
        sum += static_cast<unsigned char>(*p);
    return static_cast<std::uint8_t>(sum);
}

FrameBuilder::FrameBuilder(char *buffer, std::size_t capacity) : m_buffer(buffer), m_capacity(capacity) {
    // Zeroing the whole buffer here means every byte put is followed by a NUL without one being
    // written.
    std::memset(m_buffer, 0, m_capacity);
}

FrameBuilder &FrameBuilder::put(char c) {
    // One byte always stays free so the frame remains a NUL-terminated text.
    if (!m_ok || m_size + 1 >= m_capacity) {
        // !m_ok is tested first: after one refused byte every later put is refused too, even one
        // that would fit, so no frame has a byte missing from its middle.
        m_ok = false;
        return *this;
    }
    m_buffer[m_size++] = c;
    return *this;
}

FrameBuilder &FrameBuilder::put(const char *text) {
    for (; *text; ++text)
        put(*text);
    return *this;
}

FrameBuilder &FrameBuilder::putHex(std::uint32_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i)
        put(hexDigit(value >> (4 * i)));
    return *this;
}

bool sendFrame(DriverPort *port, const char *frame, std::size_t length) {
    return port && port->writeData(frame, static_cast<std::int64_t>(length)) >= 0;
}

std::size_t receive(DriverPort *port, char *buffer, std::size_t capacity, std::size_t want) {
    if (!port) return 0;
    if (want > capacity) want = capacity;
    if (want == 0) return 0;
    const std::int64_t got = port->readData(buffer, static_cast<std::int64_t>(want));
    // A port error (negative) and silence (0) both give 0.
    if (got <= 0) return 0;
    // A port that claims more than was asked for is not believed past the buffer.
    return static_cast<std::size_t>(got) > want ? want : static_cast<std::size_t>(got);
}

std::size_t receiveToTimeout(DriverPort *port, char *buffer, std::size_t capacity) {
    if (!port || capacity == 0) return 0;
    const std::int64_t got = port->readToTimeout(buffer, static_cast<std::int64_t>(capacity));
    if (got <= 0) return 0;
    return static_cast<std::size_t>(got) > capacity ? capacity : static_cast<std::size_t>(got);
}

bool answerStands(DriverPort *port, bool wellFormed) {
    return port && port->answerStands(wellFormed);
}

bool answerStands(DriverPort *port, bool wellFormed, bool refused) {
    if (wellFormed || !refused) return answerStands(port, wellFormed);
    // Only a wrong answer that is a framed refusal comes here: the port hears of the refusal and
    // the caller still gets false.
    if (port) port->answerRefused(Refusal::Framed);
    return false;
}

void bareRefusal(DriverPort *port) {
    if (port) port->answerRefused(Refusal::Bare);
}

void abandonAnswer(DriverPort *port) {
    if (port) port->abandonAnswer();
}

} // namespace drv
