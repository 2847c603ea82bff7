/*
 * Builds Modbus request messages, wraps them for the ASCII (LRC) or RTU (CRC-16) transport and
 * runs one exchange: transact sends the request, reads an answer of the expected length and
 * decodes it into a reply, which checkReadReply judges and reportFailure turns into error text.
 * Each Transport bundles an encoder, the wire length for a message size, a decoder and an
 * exception test, so the exchange code serves either. sendAndDrain serves writes whose answer only
 * has to be read and judged for the port.
 */
#include "drivers/common/modbus.h"

#include "drivers/common/framing.h"

#include <cstdio>
#include <cstring>

namespace drv::modbus {

std::uint8_t lrc(const std::uint8_t *data, std::size_t size) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum += data[i];
    // The two's complement of the byte sum, so the bytes plus the LRC sum to 0 modulo 256: bytes
    // summing to 0x05 get the LRC 0xFB.
    return static_cast<std::uint8_t>(-sum);
}

std::uint16_t crc16(const std::uint8_t *data, std::size_t size) {
    unsigned crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return static_cast<std::uint16_t>(crc);
}

Message::Message(std::uint8_t station, std::uint8_t function) {
    put8(station).put8(function);
}

Message &Message::put8(unsigned value) {
    // Like FrameBuilder, a Message once full stays broken; both encoders then give 0 bytes, so
    // nothing is sent.
    if (!m_ok || m_size >= kCapacity) {
        m_ok = false;
        return *this;
    }
    m_bytes[m_size++] = static_cast<std::uint8_t>(value);
    return *this;
}

Message &Message::put16(unsigned value) {
    // High byte first: 0x1234 is put as 0x12 then 0x34, put8 keeping the low 8 bits of each.
    return put8(value >> 8).put8(value);
}

void Message::clear() {
    m_size = 0;
    m_ok = true;
}

namespace {

// ":" + two hex digits per byte + LRC + CR LF.
std::size_t asciiEncode(const Message &message, char *frame, std::size_t capacity) {
    FrameBuilder out(frame, capacity);
    out.put(':');
    for (std::size_t i = 0; i < message.size(); ++i)
        out.putHex(message[i], 2);
    out.putHex(lrc(message.data(), message.size()), 2).put('\r').put('\n');
    return message.ok() && out.ok() ? out.size() : 0;
}

std::size_t asciiWireLength(std::size_t messageSize) {
    // A colon, two digits for each message byte and for the LRC, then CR LF: a 6-byte message
    // takes 1 + 14 + 2 = 17 characters.
    return 1 + 2 * (messageSize + 1) + 2;
}

bool asciiDecode(const char *wire, std::size_t size, Message &message) {
    message.clear();
    // At least station, function and LRC between ":" and CR LF, in whole bytes.
    if (size < 1 + 6 + 2 || wire[0] != ':' || wire[size - 2] != '\r' || wire[size - 1] != '\n') return false;
    const std::size_t digits = size - 3;
    if (digits % 2 != 0) return false;
    unsigned sum = 0;
    for (std::size_t i = 0; i < digits; i += 2) {
        const int high = hexValue(wire[1 + i]), low = hexValue(wire[2 + i]);
        if (high < 0 || low < 0) return false;
        const unsigned byte = static_cast<unsigned>(high << 4 | low);
        sum += byte;
        // The last pair is the LRC: summed for the check but not put into the message.
        if (i + 2 < digits) message.put8(byte);
    }
    // The LRC makes the sum of every byte, itself included, zero.
    return (sum & 0xFF) == 0 && message.ok();
}

bool asciiIsException(const char *wire, std::size_t size) {
    // The function code is the second byte, its high digit the third character after ":".
    return size >= 5 && wire[0] == ':' && hexValue(wire[3]) >= 8;
}

// The bytes + CRC-16, low byte first.
std::size_t rtuEncode(const Message &message, char *frame, std::size_t capacity) {
    if (!message.ok() || message.size() + 2 > capacity) return 0;
    std::memcpy(frame, message.data(), message.size());
    const std::uint16_t crc = crc16(message.data(), message.size());
    frame[message.size()] = static_cast<char>(crc & 0xFF);
    frame[message.size() + 1] = static_cast<char>(crc >> 8);
    return message.size() + 2;
}

std::size_t rtuWireLength(std::size_t messageSize) {
    return messageSize + 2;
}

bool rtuDecode(const char *wire, std::size_t size, Message &message) {
    message.clear();
    // At least station, function and two CRC bytes; size - 2 is checked against the capacity so
    // every message byte fits.
    if (size < 4 || size - 2 > Message::kCapacity) return false;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(wire);
    const std::uint16_t crc = crc16(bytes, size - 2);
    if (bytes[size - 2] != (crc & 0xFF) || bytes[size - 1] != (crc >> 8)) return false;
    for (std::size_t i = 0; i + 2 < size; ++i)
        message.put8(bytes[i]);
    return true;
}

bool rtuIsException(const char *wire, std::size_t size) {
    return size >= 2 && (static_cast<std::uint8_t>(wire[1]) & kExceptionFlag) != 0;
}

} // namespace

const Transport kAscii{asciiEncode, asciiWireLength, asciiDecode, asciiIsException};
const Transport kRtu{rtuEncode, rtuWireLength, rtuDecode, rtuIsException};

namespace {

bool sendRequest(DriverPort *port, const Transport &transport, const Buffers &buffers,
                 const Message &request) {
    std::memset(buffers.frame, 0, buffers.frameCapacity);
    const std::size_t length = transport.encode(request, buffers.frame, buffers.frameCapacity);
    return length > 0 && sendFrame(port, buffers.frame, length);
}

// Reads an answer of replySize message bytes into the wire buffer; the wire bytes received.
// An exception answer is shorter than any answer asked for here, so the answer is read up to an
// exception's length first and no further when it is one: it fails at once, not at the time-out.
std::size_t receiveAnswer(DriverPort *port, const Transport &transport, const Buffers &buffers,
                          std::size_t replySize) {
    std::memset(buffers.wire, 0, buffers.wireCapacity);
    const std::size_t want = transport.wireLength(replySize);
    const std::size_t head = transport.wireLength(kExceptionReplySize);
    // When the whole answer is no longer than an exception answer, one read takes it.
    if (want <= head) return receive(port, buffers.wire, buffers.wireCapacity, want);
    const std::size_t got = receive(port, buffers.wire, buffers.wireCapacity, head);
    // A short read means the line fell quiet and an exception answer is already whole, so reading
    // stops there and decode judges what came.
    if (got < head || transport.isException(buffers.wire, got)) return got;
    return got + receive(port, buffers.wire + got, buffers.wireCapacity - got, want - got);
}

} // namespace

Outcome transact(DriverPort *port, const Transport &transport, const Buffers &buffers, const Message &request,
                 std::size_t replySize, Message &reply) {
    if (!sendRequest(port, transport, buffers, request)) return Outcome::PortFailed;
    if (transport.wireLength(replySize) > buffers.wireCapacity) return Outcome::Failed;
    const std::size_t got = receiveAnswer(port, transport, buffers, replySize);
    // A refusal that decodes is Good here; the caller tells it apart with checkReadReply or
    // refuses.
    return transport.decode(buffers.wire, got, reply) ? Outcome::Good : Outcome::Failed;
}

bool sendAndDrain(DriverPort *port, const Transport &transport, const Buffers &buffers,
                  const Message &request, std::size_t replySize) {
    if (!sendRequest(port, transport, buffers, request)) return false;
    const std::size_t got = receiveAnswer(port, transport, buffers, replySize);
    Message reply;
    const bool decoded = transport.decode(buffers.wire, got, reply);
    // A write's answer stands only when it decodes to exactly replySize bytes with the request's
    // station and function.
    const bool echoed = decoded && reply.size() == replySize && reply[0] == request[0] && reply[1] == request[1];
    // A refusal that decodes counts as a framed refusal for the port; anything else wrong fails
    // the answer. The result is not returned: only a failure to send gives false.
    answerStands(port, echoed, decoded && refuses(reply, request));
    return true;
}

bool refuses(const Message &reply, const Message &request) {
    // The station must match and the function come back with the exception flag added to the
    // request's.
    return reply.size() == kExceptionReplySize && request.size() >= 2 && reply[0] == request[0] &&
           reply[1] == (request[1] | kExceptionFlag);
}

Outcome checkReadReply(const Message &reply, std::uint8_t station, std::uint8_t function,
                       std::size_t dataBytes) {
    if (reply.size() < 3 || reply[0] != station) return Outcome::Failed;
    if (reply[1] == (function | kExceptionFlag)) {
        // Only the holding-register read tells an address fault apart.
        if (function != kReadHoldingRegisters || reply.size() != 3) return Outcome::Failed;
        return reply[2] == kIllegalDataAddress ? Outcome::DataAddressError : Outcome::OtherException;
    }
    // The byte count must equal dataBytes and the reply hold exactly that many after the three
    // header bytes: dataBytes 10 needs a reply of 13.
    if (reply[1] != function || reply[2] != dataBytes || reply.size() != 3 + dataBytes)
        return Outcome::Failed;
    return Outcome::Good;
}

void reportFailure(DriverTexts &texts, Outcome outcome, int connection, int station) {
    switch (outcome) {
    case Outcome::DataAddressError:
        std::snprintf(texts.error, sizeof texts.error, "com%d station %d : Data address error", connection,
                      station);
        break;
    case Outcome::OtherException:
        // OtherException leaves the error text as it stands; every other outcome, Good included,
        // sets the communication error.
        break;
    default:
        texts.setCommError(connection, station);
        break;
    }
}

} // namespace drv::modbus
