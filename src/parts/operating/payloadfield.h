#pragma once
// A field of a part's packed payload, read at its byte offset (the payload carries no
// alignment, so the bytes are copied out).
#include <cstring>

namespace payloadfield {

template <typename T> T at(const char *base, int offset) {
    T value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}

} // namespace payloadfield
