#pragma once
// The screen server harness's input: the main window's size and whether a modal dialog is open,
// then the client's mouse messages, ten bytes each (a short last one included).
#include "fuzzinput.h"

#include <cstdint>

namespace fuzzscreenserver {

// Set in the options: a modal dialog of the window's own is open while the messages arrive.
inline constexpr std::uint8_t kModalDialog = 0x01;

#pragma pack(push, 1)
struct Header {
    std::uint16_t width = 200; // the main window's size (taken modulo kMostSide + 1)
    std::uint16_t height = 150;
    std::uint8_t options = 0;
};
#pragma pack(pop)
static_assert(sizeof(Header) == 5);

inline constexpr std::uint16_t kMostSide = 1200;

} // namespace fuzzscreenserver
