#pragma once
// Modbus on a serial line, shared by the Modbus drivers: the message without framing, the two
// transports (ASCII with LRC, RTU with CRC-16) and one request/reply exchange over either.
#include "drivers/common/driverport.h"
#include "drivers/common/drivertexts.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace drv::modbus {

enum Function : std::uint8_t {
    kReadCoils = 0x01,
    kReadDiscreteInputs = 0x02,
    kReadHoldingRegisters = 0x03,
    kReadInputRegisters = 0x04,
    kWriteSingleCoil = 0x05,
    kWriteSingleRegister = 0x06,
    kWriteMultipleCoils = 0x0F,
    kWriteMultipleRegisters = 0x10,
};
inline constexpr std::uint8_t kExceptionFlag = 0x80;
inline constexpr std::uint8_t kIllegalDataAddress = 0x02;
// The answer to every write function here: station, function, address, quantity or value.
inline constexpr std::size_t kWriteReplySize = 6;
// An exception answer: station, function with the exception flag, exception code.
inline constexpr std::size_t kExceptionReplySize = 3;

// Two's complement of the byte sum (the ASCII check code).
std::uint8_t lrc(const std::uint8_t *data, std::size_t size);
// CRC-16 with the reflected polynomial 0xA001 from 0xFFFF (the RTU check code, sent low byte first).
std::uint16_t crc16(const std::uint8_t *data, std::size_t size);

// A message as the transports carry it: station, function code and fields, big-endian.
// Once something does not fit it is marked broken and stays so.
class Message {
public:
    static constexpr std::size_t kCapacity = 256;
    Message() = default;
    Message(std::uint8_t station, std::uint8_t function);

    Message &put8(unsigned value);
    Message &put16(unsigned value);
    void clear();

    const std::uint8_t *data() const { return m_bytes.data(); }
    std::size_t size() const { return m_size; }
    bool ok() const { return m_ok; }
    std::uint8_t operator[](std::size_t i) const { return i < m_size ? m_bytes[i] : 0; }
    // Big-endian word of the fields at byte position i.
    unsigned word(std::size_t i) const { return static_cast<unsigned>((*this)[i] << 8 | (*this)[i + 1]); }

private:
    std::array<std::uint8_t, kCapacity> m_bytes{};
    std::size_t m_size = 0;
    bool m_ok = true;
};

// One serial transport, as a table of the same few operations; the exchange never knows which.
struct Transport {
    // Frames the message into frame; the frame's length, or 0 when it does not fit.
    std::size_t (*encode)(const Message &message, char *frame, std::size_t capacity);
    // Length on the wire of a message of messageSize bytes.
    std::size_t (*wireLength)(std::size_t messageSize);
    // Unwraps what came off the wire; false when the framing or the check code is wrong.
    bool (*decode)(const char *wire, std::size_t size, Message &message);
    // True when the start of an answer (an exception answer's length of it) names an exception.
    bool (*isException)(const char *wire, std::size_t size);
};
extern const Transport kAscii;
extern const Transport kRtu;

enum class Outcome {
    Good,
    PortFailed,       // the frame could not be written
    DataAddressError, // exception 02 to a holding-register read
    OtherException,   // another exception code to a holding-register read
    Failed,           // no, short, garbled or foreign answer
};

// The frame and reply buffers of the driver's state block that one exchange uses.
struct Buffers {
    char *frame;
    std::size_t frameCapacity;
    char *wire;
    std::size_t wireCapacity;
};

// Sends request and reads an answer of replySize message bytes into reply. Good means only that
// a frame with a sound check code came; what it says is the caller's to judge.
Outcome transact(DriverPort *port, const Transport &transport, const Buffers &buffers, const Message &request,
                 std::size_t replySize, Message &reply);
// Sends request and reads its answer, as writes do: the answer changes nothing of the result, but
// the port learns whether the exchange failed. False when nothing could be sent.
bool sendAndDrain(DriverPort *port, const Transport &transport, const Buffers &buffers,
                  const Message &request, std::size_t replySize);

// Whether a decoded answer is the request's station refusing its function with an exception:
// a whole refusal, after which nothing more is on its way.
bool refuses(const Message &reply, const Message &request);

// Judges a read answer: the request's station and function and exactly dataBytes of data.
Outcome checkReadReply(const Message &reply, std::uint8_t station, std::uint8_t function,
                       std::size_t dataBytes);

// Error text for a failed read: "Data address error" for exception 02, unchanged for another
// exception code, the communication error otherwise.
void reportFailure(DriverTexts &texts, Outcome outcome, int connection, int station);

} // namespace drv::modbus
