#pragma once
// What the ASCII protocols with a two-digit XOR check share: the check itself, decimal and hex
// fields, and reading an answer whose refusal is shorter than its good form.
#include "drivers/common/driverport.h"
#include "drivers/common/framing.h"

#include <cstddef>
#include <cstdint>

namespace drv::xorascii {

// XOR of every byte of [begin, end).
std::uint8_t xorCheck(const char *begin, const char *end);
// Appends the XOR of everything the frame holds so far as two upper-case hex digits.
void putCheck(FrameBuilder &frame);
// True when the two characters at check are the upper- or lower-case hex XOR of [begin, end).
bool checkMatches(const char *begin, const char *end, const char *check);

// Appends value as digits decimal digits, zero-padded; the caller has made sure it fits.
void putDecimal(FrameBuilder &frame, std::uint32_t value, int digits);
// Whether value can be written in digits decimal or hex digits.
bool fitsDecimal(std::int64_t value, int digits);
bool fitsHex(std::int64_t value, int digits);

// Reads an answer of want characters. A refusal is only refusalLength characters long and ends
// with CR: that much is read first, so that a refusal fails at once instead of at the time-out.
// Returns the number of characters received.
std::size_t receiveAnswer(DriverPort *port, char *buffer, std::size_t capacity, std::size_t refusalLength,
                          std::size_t want);

} // namespace drv::xorascii
