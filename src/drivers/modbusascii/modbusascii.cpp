// The Modbus ASCII master: one register (or 16 coils) per request, LRC-checked frames.
#include "drivers/common/modbusmaster.h"

namespace {
const drv::modbus::Transport &kFraming = drv::modbus::kAscii;
constexpr int kWordsPerRequest = 1;
} // namespace

#include "drivers/common/modbusentries.h"
