#pragma once
// Host-link framing shared by the two host-link drivers: "@", the unit as two decimal digits,
// the frame's text, the FCS (XOR of everything from "@"), "*" and CR.
#include "drivers/common/framing.h"

#include <cstddef>

namespace drv::hostlink {

// Units are written as two decimal digits; a larger station has no unit number.
inline constexpr int kMostUnit = 99;

// Starts a frame with "@" and the unit digits.
void begin(FrameBuilder &frame, int unit);
// Ends a frame with its FCS, "*" and CR.
void finish(FrameBuilder &frame);
// Whether an answer of length characters is a whole host-link frame from this unit: "@", the
// unit's digits, a matching FCS, "*" and CR.
bool answerFramed(const char *answer, std::size_t length, int unit);

} // namespace drv::hostlink
