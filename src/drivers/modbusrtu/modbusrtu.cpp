// The Modbus RTU master: up to eight words per request, CRC-16-checked frames.
#include "drivers/common/modbusmaster.h"

namespace {
const drv::modbus::Transport &kFraming = drv::modbus::kRtu;
constexpr int kWordsPerRequest = 8;
} // namespace

#include "drivers/common/modbusentries.h"
