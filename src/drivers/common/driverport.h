#pragma once
// The serial port as a driver sees it: the few blocking operations a request/reply exchange needs.
#include <cstdint>

namespace drv {

// Line speed in bits per second (9600, 19200, 38400, ...).
using BaudRate = std::int32_t;

// How a refusal is built, which tells how far the port may trust it.
enum class Refusal {
    Framed, // a frame of its own: a station, an end or error code, a length or a check
    Bare,   // one byte with no check
};

// The runtime owns the port object and its settings; a driver only talks through it.
// readData must return once maxLength bytes have come or the port's read time-out has
// passed, with the number of bytes received (0 when nothing came, negative on a port error).
// writeData must write the whole frame and return its length, or a negative number on failure.
class DriverPort {
public:
    virtual ~DriverPort() = default;
    virtual std::int64_t writeData(const char *data, std::int64_t length) = 0;
    virtual std::int64_t readData(char *buffer, std::int64_t maxLength) = 0;
    // For a reply whose end only the reply time marks (the protocol gives it no length): reads
    // as readData does, and a port that keeps track of the line takes a reply that came and then
    // stopped as whole rather than cut short. A reply that never came is still a fault.
    virtual std::int64_t readToTimeout(char *buffer, std::int64_t maxLength) {
        return readData(buffer, maxLength);
    }
    // A driver calls this once it has read an answer and judged it: a read's data or a write's
    // acknowledgement. An answer it found wrong (a bad check, a garbled frame, another station's
    // echo, a wrong length) tells the port that the exchange failed: the line may no longer be
    // in step with the PLC, and the rest of what the PLC sends may still be coming. A
    // well-formed answer stands unless the port cannot be sure that it belongs to the request
    // just sent (after a fault, the first answer only shows that the line is in step again); the
    // driver then fails the read or the write as on a time-out. A port that cannot tell lets
    // every well-formed answer stand.
    virtual bool answerStands(bool wellFormed) { return wellFormed; }
    // In place of answerStands, for a whole, well-formed refusal read to its end. A framed refusal
    // (an exception answer, an end or error code: it carries a station, a length or a check) is
    // an answer like a good one: where the port was in step it stands at once and the next
    // request need not wait. A bare refusal (a lone NAK byte) could have come from anything: in
    // step the next answer still has to stand on its own, and where the port was already out of
    // step (a late answer may still be coming) it is judged as any answer there is.
    virtual void answerRefused(Refusal kind) { (void)kind; }
    // A driver calls this when it stops reading an answer before its end because its first
    // characters show it to be garbled (a start that no answer to the request opens with): the
    // rest of it may still be coming. A port that keeps track of the line lets it fall quiet
    // before the next request goes out, so that the request does not meet the rest on the wire.
    // An answer read to its end (a refusal included) needs no such call, and neither does a
    // reply cut short: the port sees that itself. A port that cannot tell does nothing.
    virtual void abandonAnswer() {}
    virtual void setDtr(bool on) = 0;
    virtual void setRts(bool on) = 0;
    virtual void setBaudRate(BaudRate rate) = 0;
    virtual BaudRate baudRate() const = 0;
};

} // namespace drv
