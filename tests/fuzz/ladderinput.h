#pragma once
// The ladder harness's input. Decode: the rest is a program block's text as the PLC sends it.
// Link: the rest is what the PLC answers, one answer per request the tools send: each a u16
// whose top two bits say what it is (a frame of that many data characters that follow, the
// same with a wrong sum, a NAK, an ACK). When the answers run out the PLC answers with NOP words.
#include "fuzzinput.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace fuzzladder {

enum Mode : std::uint8_t { Decode = 0, Link = 1, kModeCount };

enum Answer : std::uint16_t { Frame = 0x0000, BadSum = 0x4000, Nak = 0x8000, Ack = 0xC000 };
inline constexpr std::uint16_t kAnswerKind = 0xC000;
inline constexpr std::uint16_t kAnswerLength = 0x3FFF;

#pragma pack(push, 1)
struct Header {
    std::uint8_t mode = Decode;
    std::uint8_t family = 3; // the PLC family, modulo the six the tools know
    std::uint16_t firstStep = 0;
    std::uint8_t wordBit = 0xFF; // the bit of a monitored word, 0xFF none
};
#pragma pack(pop)
static_assert(sizeof(Header) == 5);

// One answer in the input's form.
inline std::string answer(Answer kind, std::string_view data = {}) {
    const std::uint16_t head = static_cast<std::uint16_t>(
        kind | (kind == Frame || kind == BadSum ? data.size() & kAnswerLength : 0));
    std::string bytes{static_cast<char>(head & 0xFF), static_cast<char>(head >> 8)};
    if (kind == Frame || kind == BadSum) bytes.append(data.substr(0, kAnswerLength));
    return bytes;
}

} // namespace fuzzladder
