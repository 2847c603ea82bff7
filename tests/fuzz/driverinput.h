#pragma once
// The driver harness's input, one call into a driver library: a fixed header (which entry, the
// settings block, the request record, the call's arguments), a block write's hex text, and then
// the bytes the PLC answers with. Seeds and fault inputs are written in this layout.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace fuzzdriver {

enum Entry : std::uint8_t { Read = 0, Write = 1, BlockWrite = 2, SetupThenRead = 3 };
inline constexpr int kEntryCount = 4;
// Set in the entry byte: the port refuses every write, as with the cable pulled.
inline constexpr std::uint8_t kBrokenPort = 0x80;

#pragma pack(push, 1)
struct Header {
    std::uint8_t entry = Read;
    char settings[32] = {};
    // A WriteRequest; a read takes its first 17 bytes as the ReadRequest.
    std::uint8_t request[24] = {};
    std::int32_t value = 0;  // the write's value, or Initial_Setting's baud rate
    std::uint16_t count = 1; // the write's count, the block write's word count, or the receive time
    std::uint8_t writeMode = 0;
    std::uint8_t hexLength = 0; // bytes of hex text that follow the header
};
#pragma pack(pop)
static_assert(sizeof(Header) == 65);

// One input from its parts; the hex text is cut to what its length byte can say.
inline std::string encode(Header header, std::string_view hexText = {}, std::string_view replies = {}) {
    hexText = hexText.substr(0, 255);
    header.hexLength = static_cast<std::uint8_t>(hexText.size());
    std::string bytes(reinterpret_cast<const char *>(&header), sizeof header);
    bytes.append(hexText);
    bytes.append(replies);
    return bytes;
}

template <typename Record> void setRequest(Header &header, const Record &record) {
    static_assert(sizeof(Record) <= sizeof header.request);
    std::memcpy(header.request, &record, sizeof record);
}

} // namespace fuzzdriver
