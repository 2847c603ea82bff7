// Opcode 42: the built-in functions of compiled macros. Arguments come off the argument stack
// from the top, so args[0] is the first one pushed.
#include "core/plcaccess.h"
#include "core/valuehelpers.h"
#include "macro/hmi_script.h"
#include "macro/macroscreendoor.h"
#include "macro/macrovm.h"

#include <cmath>
#include <cstring>

namespace {
// The arguments each built-in takes off the argument stack; 0 for numbers outside 1..37.
constexpr int8_t kBuiltinArguments[38] = {0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 1, 1, 1, 1, 1, 1, 1,
                                          2, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 3, 1, 2, 0, 2};
constexpr int kSubMacroNumberLimit = 9999;
constexpr int kPageLimit = 1024;
constexpr int kWindowLimit = 1024;

// The 32-bit device value is reinterpreted as a single-precision float.
double floatOfBits(int32_t raw) {
    float f;
    std::memcpy(&f, &raw, 4);
    return double(f);
}
} // namespace

// Returns false only when the operand slot lies outside the program. Missing a device table or a
// place still returns true, with a value of 0.
bool MacroVm::rawDevice(const QByteArray &program, const MacroArgument &argument, DeviceTag &tag) const {
    MacroDeviceOperand operand;
    if (!operandAt(program, argument.operandSlot, operand)) return false;
    // An operand without a place reads 0.
    std::memset(&tag, 0, sizeof tag);
    if (m_devices && m_devices->makeDeviceTag(tag, operand))
        plcAccess.readDevice(tag);
    else
        tag.value = 0;
    return true;
}

bool MacroVm::realArgument(const QByteArray &program, const MacroArgument &argument, double &value) const {
    if (argument.kind == 0) {
        value = argument.constant;
        return true;
    }
    DeviceTag tag;
    if (!rawDevice(program, argument, tag)) return false;
    // The value is converted by the device's data format, and a two-word device is read as a
    // double word. Kind 2 negates the result.
    value = ValueHelpers::toDouble(tag.format(), tag.wordsPerValue() == 2 ? 1 : 0, tag.value);
    if (argument.kind == 2) value = -value;
    return true;
}

bool MacroVm::floatBitsArgument(const QByteArray &program, const MacroArgument &argument,
                                double &value) const {
    if (argument.kind == 0) {
        value = argument.constant;
        return true;
    }
    DeviceTag tag;
    if (!rawDevice(program, argument, tag)) return false;
    // The float bit pattern is used whatever data format the device declares.
    value = floatOfBits(tag.value);
    if (argument.kind == 2) value = -value;
    return true;
}

bool MacroVm::rawArgument(const QByteArray &program, const MacroArgument &argument, double &value) const {
    if (argument.kind == 0) {
        value = argument.constant;
        return true;
    }
    DeviceTag tag;
    if (!rawDevice(program, argument, tag)) return false;
    // The value is read as unsigned: a raw -1 becomes 4294967295.
    value = double(uint32_t(tag.value));
    if (argument.kind == 2) value = -value;
    return true;
}

bool MacroVm::pushResult(double value) {
    // A failed pushCheck leaves the stack unchanged, and the caller reports StackOverflow.
    if (!pushCheck()) return false;
    m_stack[m_sp++] = value;
    return true;
}

int MacroVm::windowBuiltin(int n, uint16_t slot, uint16_t window) {
    // Outside slots 1-2 or windows 1..1024, nothing is requested.
    if ((slot != 1 && slot != 2) || window < 1 || window > kWindowLimit) return Done;
    MacroScreenDoor &door = macroscreen::door();
    // Built-in 6 opens a popup, 7 opens a sub-window, 8 closes a popup and 9 closes a sub-window.
    const bool popup = n == 6 || n == 8;
    const bool open = n == 6 || n == 7;
    // A close macro's requests leave the marks alone, so its closes apply at once.
    if (pageClosing == 0) {
        if (popup)
            door.markPopupRequest();
        else
            door.markSupWinRequest();
    }
    const bool controlled = popup ? door.popupControlled(slot) : door.supWinControlled(slot);
    if (!controlled) door.setOpenMode(open ? 1 : 0);
    // A close on a controlled slot passes window 0. An uncontrolled slot passes the window number
    // either way.
    const uint16_t number = open || !controlled ? window : 0;
    if (popup)
        door.requestOverlapWin(slot, number, open);
    else
        door.requestSupWin(slot, number, open);
    return Done;
}

int MacroVm::callBuiltin(int n, const QByteArray &program, int pc, int &failMacro, int &failIndex) {
    // Numbers outside 1..37 do nothing and leave the argument stack as it is.
    if (n < 1 || n > 37) return Done;
    const int wanted = kBuiltinArguments[n];
    // Too few arguments pushed: the built-in does nothing with what there is.
    if (m_argc < wanted) {
        // Every pending argument is dropped along with the call.
        m_argc = 0;
        return Done;
    }
    // Example: with m_argc 5, built-in 10 takes 3, which leaves m_argc 2 and args at m_args[2..4].
    m_argc -= wanted;
    const MacroArgument *args = m_args + m_argc; // in push order

    auto integer = [&](int i, uint16_t &value) { return integerArgument(program, args[i], value); };
    auto device = [&](int i, MacroDeviceOperand &operand) {
        return operandAt(program, args[i].operandSlot, operand);
    };
    // An argument naming a slot outside the program ends the macro as a bad program counter.
    auto badOperand = [&] {
        failIndex = pc;
        return int(PcLimit);
    };

    if (n == 4) {
        uint16_t number = 0;
        if (!integer(0, number)) return badOperand();
        // Sub-macro numbers above 9999 are ignored.
        if (number > kSubMacroNumberLimit) return Done;
        // Nesting is checked before descending, so a deep chain ends with StackOverflow at this
        // call.
        if (m_depth >= kMaxNesting) {
            failIndex = pc;
            return StackOverflow;
        }
        return runSubMacro(number, failMacro, failIndex);
    }

    if (n >= 14 && n <= 29) {
        double x = 0;
        double r = 0;
        // Built-ins 27-29 read a device argument as float bits. Built-ins 14-26 convert it by the
        // device's data format.
        if (n >= 27) {
            if (!floatBitsArgument(program, args[0], x)) return badOperand();
        } else if (!realArgument(program, args[0], x)) {
            return badOperand();
        }
        switch (n) {
        case 14:
            r = std::sin(x);
            break;
        case 15:
            r = std::cos(x);
            break;
        case 16:
            r = std::tan(x);
            break;
        case 17:
            r = std::log(x);
            break;
        case 18:
            r = std::exp(x);
            break;
        case 19: {
            double exponent = 0;
            if (!realArgument(program, args[1], exponent)) return badOperand();
            r = std::pow(x, exponent);
            break;
        }
        case 20:
            r = std::fabs(x);
            break;
        case 21:
            r = std::asin(x);
            break;
        case 22:
            r = std::acos(x);
            break;
        case 23:
            r = std::atan(x);
            break;
        case 24:
            r = std::log10(x);
            break;
        case 25: {
            uint16_t exponent = 0;
            if (!integer(1, exponent)) return badOperand();
            // The integer is taken as signed 16-bit: 0xFFFF gives -1, so x is halved.
            r = std::ldexp(x, int16_t(exponent));
            break;
        }
        case 26:
            r = std::sqrt(x);
            break;
        case 27:
            r = roundToInt(x);
            break;
        case 28:
            r = std::floor(x);
            break;
        default:
            r = std::ceil(x);
            break;
        }
        // A full stack ends the macro as StackOverflow, with failIndex left as it is.
        return pushResult(r) ? int(Done) : int(StackOverflow);
    }

    switch (n) {
    case 5: {
        uint16_t page = 0;
        if (!integer(0, page)) return badOperand();
        // Pages above 1024 are ignored.
        if (page <= kPageLimit) macroscreen::door().requestScreen(page, true);
        return Done;
    }
    case 6:
    case 7:
    case 8:
    case 9: {
        uint16_t slot = 0;
        uint16_t window = 0;
        if (!integer(0, slot) || !integer(1, window)) return badOperand();
        return windowBuiltin(n, slot, window);
    }
    case 12: {
        uint16_t ms = 0;
        if (!integer(0, ms)) return badOperand();
        // The interpreter's own stop flag is passed, and only the scheduler's flag makes the wait
        // end early.
        if (m_script) m_script->sleepMs(ms, m_stop);
        return Done;
    }
    default:
        break;
    }

    // The rest work through the scheduler's device and text methods.
    MacroDeviceOperand first;
    MacroDeviceOperand second;
    uint16_t a = 0;
    uint16_t b = 0;
    switch (n) {
    case 1:
    case 2:
    case 3:
    case 13:
        if (!device(0, first)) return badOperand();
        // Without a scheduler, the operand is still checked but nothing else happens.
        if (!m_script) return Done;
        if (n == 1) m_script->setBit(first);
        if (n == 2) m_script->resetBit(first);
        if (n == 3) m_script->toggleBit(first);
        if (n == 13) m_script->readSevenWords(first);
        return Done;
    case 10:
        if (!integer(0, a) || !device(1, first) || !integer(2, b)) return badOperand();
        // The fill value is cast to 16 bits signed: 0xFFFF fills with -1.
        if (m_script) m_script->fillDevices(int16_t(a), first, b);
        return Done;
    case 11:
        if (!device(0, first) || !device(1, second) || !integer(2, a)) return badOperand();
        if (m_script) m_script->copyDevices(first, second, a);
        return Done;
    case 30:
    case 31:
    case 32:
        if (!integer(0, a)) return badOperand();
        if (!m_script) return Done;
        if (n == 30) m_script->sendTextBuffer(a);
        if (n == 31) m_script->sendAndClearTextBuffer(a);
        if (n == 32) m_script->appendPresetString(a);
        return Done;
    case 33:
        if (!device(0, first) || !integer(1, a) || !integer(2, b)) return badOperand();
        if (m_script) m_script->appendDeviceText(first, a, b);
        return Done;
    case 34: {
        double v = 0;
        if (!rawArgument(program, args[0], v)) return badOperand();
        // The raw unsigned device value is truncated to an integer before it is formatted.
        if (m_script) m_script->appendInteger(truncToInt(v));
        return Done;
    }
    case 35: {
        double v = 0;
        // Built-in 35 reads its value as float bits, while 37 reads the raw integer.
        if (!floatBitsArgument(program, args[0], v) || !integer(1, a)) return badOperand();
        if (m_script) m_script->appendFixed(v, a);
        return Done;
    }
    case 36:
        if (m_script) m_script->clearTextBuffer();
        return Done;
    case 37: {
        double v = 0;
        if (!rawArgument(program, args[0], v) || !integer(1, a)) return badOperand();
        if (m_script) m_script->appendDeviceFixed(truncToInt(v), a);
        return Done;
    }
    default:
        return Done;
    }
}
