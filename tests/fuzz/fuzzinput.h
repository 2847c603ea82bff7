#pragma once
// An input made of a harness's fixed header and the bytes that follow it.
#include <string>
#include <string_view>

template <typename Header> std::string withHeader(const Header &header, std::string_view rest) {
    std::string bytes(reinterpret_cast<const char *>(&header), sizeof header);
    bytes.append(rest);
    return bytes;
}
