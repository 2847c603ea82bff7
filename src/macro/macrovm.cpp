/*
 * Runs compiled macro bytecode on a stack of doubles, in 8-byte slots. An instruction holds its
 * opcode in byte 0 and a 32-bit operand in bytes 4-7; a constant fills the next whole slot as a
 * double, and a device operand spans two slots at the slot index an instruction names. Main and
 * sub programs sit in two id-indexed tables filled from bytes or macro files. runMacro,
 * runSubMacro and runProgram all go through execute, which works on the member stack, argument
 * cells and selector. Device access turns operands into tags through the table set on the
 * interpreter and reads or writes them through plcAccess.
 */
#include "macro/macrovm.h"

#include "core/plcaccess.h"
#include "core/valuehelpers.h"
#include "screen/screenloader.h"

#include <QFile>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
// Bytes per slot; programs are cut to whole slots, and pc counts slots, so pc 3 starts at byte 24.
constexpr int kSlot = 8;

// The builtin number whose failure keeps the failIndex set by the nested run.
constexpr int kBuiltinSubMacro = 4;

inline uint8_t opcodeAt(const char *code, int pc) {
    return static_cast<uint8_t>(code[pc * kSlot]);
}
inline int32_t operandOf(const char *code, int pc) {
    int32_t v;
    std::memcpy(&v, code + pc * kSlot + 4, 4);
    return v;
}
inline double constantAt(const char *code, int slot) {
    double v;
    std::memcpy(&v, code + slot * kSlot, 8);
    return v;
}

// NaN gives 0 and values at or past the int32 range clamp: 3e9 gives 2147483647.
int32_t saturate(double r) {
    if (std::isnan(r)) return 0;
    if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

// Remainder of truncating division; the one quotient that overflows has remainder 0.
int32_t remainder32(int32_t a, int32_t b) {
    // INT32_MIN % -1 overflows in C++, so any divisor of -1 returns 0 without dividing.
    if (b == -1) return 0;
    return a % b;
}

// Toward zero to 64 bits, then the low 32 bits; NaN gives 0, out-of-range values saturate.
int32_t low32OfTrunc(double v) {
    if (std::isnan(v)) return 0;
    int64_t i;
    if (v >= 9223372036854775807.0)
        i = std::numeric_limits<int64_t>::max();
    else if (v <= -9223372036854775808.0)
        i = std::numeric_limits<int64_t>::min();
    else
        i = static_cast<int64_t>(v);
    // Example: 4294967297.0 truncates to 4294967297 and keeps its low 32 bits, 1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(i)));
}
} // namespace

MacroVm::MacroVm() {
    std::memset(m_stack, 0, sizeof m_stack);
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t MacroVm::roundToInt(double x) {
    if (std::isnan(x)) return 0;
    return saturate(x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5));
}

int32_t MacroVm::truncToInt(double x) {
    return saturate(std::trunc(x));
}

// A trailing partial slot is dropped: 20 bytes keep 16.
QByteArray MacroVm::wholeSlots(const QByteArray &bytes) {
    return bytes.left(bytes.size() / kSlot * kSlot);
}

// Ids outside the table are ignored; a load replaces any earlier program with that id and marks it
// loaded.
void MacroVm::setProgram(int id, bool isSub, const QByteArray &bytes) {
    if (id < 0 || id >= kTableSize) return;
    (isSub ? m_sub : m_main)[id] = wholeSlots(bytes);
    (isSub ? m_subLoaded : m_mainLoaded)[id] = true;
}

// The first argument is ignored; an unreadable file leaves the table entry as it was.
void MacroVm::loadMacro(int, int id, int isSub) {
    if (id < 0 || id >= kTableSize) return;
    QFile file(ScreenLoader::projectFilePath(QStringLiteral("macro/byte_%1.mco").arg(id)));
    if (!file.open(QIODevice::ReadOnly)) return;
    setProgram(id, isSub != 0, file.readAll());
}

const MacroProgram *MacroVm::macroAt(int id) const {
    if (id < 0 || id >= kTableSize || !m_mainLoaded[id]) return nullptr;
    return &m_main[id];
}

// failMacro is set only when no deeper run set it, so the innermost failing macro number is
// reported; NotLoaded returns without touching it.
int MacroVm::runMacro(int n, int &failMacro, int &failIndex) {
    if (n < 0 || n >= kTableSize || !m_mainLoaded[n]) return NotLoaded;
    const MacroProgram program = m_main[n]; // a shared copy: the table may be reloaded meanwhile
    const int result = execute(program, failMacro, failIndex);
    if (result != Done && failMacro < 0) failMacro = n;
    return result;
}

int MacroVm::runSubMacro(int n, int &failMacro, int &failIndex) {
    if (n < 0 || n >= kTableSize || !m_subLoaded[n]) return NotLoaded;
    // m_depth counts nested sub macro runs; at kMaxNesting the call fails before running anything.
    if (m_depth >= kMaxNesting) return StackOverflow;
    const MacroProgram program = m_sub[n];
    ++m_depth;
    const int result = execute(program, failMacro, failIndex);
    --m_depth;
    if (result != Done && failMacro < 0) failMacro = n;
    return result;
}

// The run's result and failure details are discarded, and true is returned whatever happened.
bool MacroVm::runProgram(const QByteArray &program) {
    int failMacro = -1;
    int failIndex = 0;
    execute(wholeSlots(program), failMacro, failIndex);
    return true;
}

bool MacroVm::operandAt(const QByteArray &program, int32_t slot, MacroDeviceOperand &operand) const {
    const int slotCount = int(program.size() / kSlot);
    // The operand spans two slots, so slot + 1 must lie inside the program: a 4-slot program
    // accepts slots 0 to 2.
    if (slot < 0 || slot + 1 >= slotCount) return false;
    std::memcpy(&operand, program.constData() + qsizetype(slot) * kSlot, sizeof operand);
    return true;
}

// No device table or an unplaceable device reads as 0. Float tags reinterpret the 32 bits; write
// mode 1 shifts out one bit, by bitInByte for bit devices and bitNumber for words; other values
// convert by format, with the flag saying whether the value spans two words.
double MacroVm::readDevice(const MacroDeviceOperand &operand) const {
    DeviceTag tag;
    if (!m_devices || !m_devices->makeDeviceTag(tag, operand)) return 0;
    plcAccess.readDevice(tag);
    int32_t value = tag.value;
    if (tag.format() == kFormatFloat) {
        float f;
        std::memcpy(&f, &value, 4);
        return double(f);
    }
    if (tag.writeMode() == 1)
        value = (value >> (tag.kind == kKindBit ? tag.bitInByte() : tag.bitNumber())) & 1;
    return ValueHelpers::toDouble(tag.format(), tag.wordsPerValue() == 2 ? 1 : 0, value);
}

// Writes to an unplaceable device are dropped; floats are stored as their bit pattern and other
// values as the low 32 bits of the truncated value.
void MacroVm::writeDevice(const MacroDeviceOperand &operand, double value) const {
    DeviceTag tag;
    if (!m_devices || !m_devices->makeDeviceTag(tag, operand)) return;
    int32_t raw;
    if (tag.format() == kFormatFloat) {
        const float f = static_cast<float>(value);
        std::memcpy(&raw, &f, 4);
    } else {
        raw = low32OfTrunc(value);
    }
    if (tag.writeMode() == 1 && tag.kind == kKindWord) {
        // A bit of a word is read as that bit, so it is written as that bit: the device
        // service would otherwise store the 0 or 1 over the whole word.
        DeviceTag current = tag;
        plcAccess.readDevice(current);
        const uint32_t mask = 1u << tag.bitNumber();
        raw = static_cast<int32_t>((static_cast<uint32_t>(current.value) & ~mask) | ((raw & 1) ? mask : 0u));
    }
    plcAccess.writeDevice(tag, raw, QString(), QStringLiteral("Script"), 1);
}

void MacroVm::incrementDevice(const MacroDeviceOperand &operand) const {
    // A read followed by a write, so the value passes through the device's conversion both ways.
    writeDevice(operand, readDevice(operand) + 1.0);
}

void MacroVm::decrementDevice(const MacroDeviceOperand &operand) const {
    writeDevice(operand, readDevice(operand) - 1.0);
}

// Returns false only when a device operand's slot lies outside the program; an unplaceable device
// gives 0. A constant is rounded, then narrowed to 16 bits: 70000.4 gives 70000, then 4464.
bool MacroVm::integerArgument(const QByteArray &program, const MacroArgument &argument,
                              uint16_t &value) const {
    if (argument.kind == 0) {
        value = static_cast<uint16_t>(roundToInt(argument.constant));
        return true;
    }
    MacroDeviceOperand operand;
    if (!operandAt(program, argument.operandSlot, operand)) return false;
    DeviceTag tag;
    int32_t raw = 0;
    if (m_devices && m_devices->makeDeviceTag(tag, operand)) {
        plcAccess.readDevice(tag);
        raw = tag.value;
    }
    // Kind 2 negates modulo 2^32 before narrowing: raw 5 gives 65531.
    if (argument.kind == 2) raw = static_cast<int32_t>(0u - static_cast<uint32_t>(raw));
    value = static_cast<uint16_t>(raw);
    return true;
}

// Stack and argument counts restart at 0 on each entry, while selector is kept. Only opcode 43
// returns Done; running off the end, a bad jump or operand slot, the stop flag or the counter
// limit return PcLimit.
int MacroVm::execute(const QByteArray &program, int &failMacro, int &failIndex) {
    m_sp = 0;
    m_argc = 0;
    const char *code = program.constData();
    const int slotCount = int(program.size() / kSlot);
    int pc = 0;
    double *const st = m_stack;

    // A taken jump: a target outside the program, or the scheduler's stop, ends the macro.
#define MACRO_JUMP(target)                                                                                   \
    {                                                                                                        \
        const int32_t to = (target);                                                                         \
        if (to < 0 || to >= slotCount) return PcLimit;                                                       \
        if (m_stop && m_stop->load(std::memory_order_relaxed)) return PcLimit;                               \
        pc = to;                                                                                             \
        continue;                                                                                            \
    }
// Fewer than count values on the stack ends the run, with failIndex at this instruction.
#define MACRO_NEED(count)                                                                                    \
    do {                                                                                                     \
        if (m_sp < (count)) {                                                                                \
            failIndex = pc;                                                                                  \
            return StackUnderflow;                                                                           \
        }                                                                                                    \
    } while (0)
// The device operand lives at the slot this instruction's operand names; a bad slot returns
// PcLimit without setting failIndex.
#define MACRO_OPERAND(var)                                                                                   \
    MacroDeviceOperand var;                                                                                  \
    if (!operandAt(program, operandOf(code, pc), var)) return PcLimit

    for (;;) {
        if (pc >= slotCount) return PcLimit;
        int step = 1;
        switch (opcodeAt(code, pc)) {
        // Binary operations pop the right operand and replace the left: stack 7, 2 with opcode 2
        // leaves 5.
        case 1:
            MACRO_NEED(2);
            --m_sp;
            st[m_sp - 1] = st[m_sp - 1] + st[m_sp];
            break;
        case 2:
            MACRO_NEED(2);
            --m_sp;
            st[m_sp - 1] = st[m_sp - 1] - st[m_sp];
            break;
        case 3:
            MACRO_NEED(2);
            --m_sp;
            st[m_sp - 1] = st[m_sp - 1] * st[m_sp];
            break;
        case 4: {
            MACRO_NEED(2);
            const double b = st[m_sp - 1];
            // The divisor is checked before the pop, so a failing division leaves the stack
            // unchanged.
            if (b == 0) {
                failIndex = pc;
                return DivideByZero;
            }
            --m_sp;
            st[m_sp - 1] = st[m_sp - 1] / b;
            break;
        }
        case 5: {
            MACRO_NEED(2);
            // Both sides are rounded to integers first: 7.6 and 2.4 give 8 % 2 = 0.
            const int32_t b = roundToInt(st[m_sp - 1]);
            if (b == 0) {
                failIndex = pc;
                return DivideByZero;
            }
            --m_sp;
            st[m_sp - 1] = remainder32(roundToInt(st[m_sp - 1]), b);
            break;
        }
        case 6:
            // Unary operations on an empty stack do nothing instead of failing.
            if (m_sp > 0) st[m_sp - 1] = -st[m_sp - 1];
            break;
        case 7: {
            MACRO_OPERAND(operand);
            incrementDevice(operand);
            break;
        }
        case 8: {
            MACRO_OPERAND(operand);
            decrementDevice(operand);
            break;
        }
        case 9:
            MACRO_NEED(2);
            --m_sp;
            // Comparisons and logic operations push 1.0 for true and 0.0 for false.
            st[m_sp - 1] = st[m_sp - 1] > st[m_sp] ? 1.0 : 0.0;
            break;
        case 10:
            MACRO_NEED(2);
            --m_sp;
            st[m_sp - 1] = st[m_sp - 1] >= st[m_sp] ? 1.0 : 0.0;
            break;
        case 11:
            MACRO_NEED(2);
            --m_sp;
            st[m_sp - 1] = st[m_sp - 1] < st[m_sp] ? 1.0 : 0.0;
            break;
        case 12:
            MACRO_NEED(2);
            --m_sp;
            st[m_sp - 1] = st[m_sp - 1] <= st[m_sp] ? 1.0 : 0.0;
            break;
        case 13:
            MACRO_NEED(2);
            --m_sp;
            st[m_sp - 1] = st[m_sp - 1] == st[m_sp] ? 1.0 : 0.0;
            break;
        case 14:
            MACRO_NEED(2);
            --m_sp;
            st[m_sp - 1] = st[m_sp - 1] != st[m_sp] ? 1.0 : 0.0;
            break;
        case 15:
            MACRO_NEED(2);
            --m_sp;
            st[m_sp - 1] = (st[m_sp - 1] != 0 && st[m_sp] != 0) ? 1.0 : 0.0;
            break;
        case 16:
            MACRO_NEED(2);
            --m_sp;
            st[m_sp - 1] = (st[m_sp - 1] != 0 || st[m_sp] != 0) ? 1.0 : 0.0;
            break;
        case 17:
            if (m_sp > 0) st[m_sp - 1] = st[m_sp - 1] == 0 ? 1.0 : 0.0;
            break;
        case 18:
            MACRO_NEED(2);
            --m_sp;
            // The left side is rounded and the right side truncated: 2.6 and 3.9 give 3 & 3 = 3.
            st[m_sp - 1] = roundToInt(st[m_sp - 1]) & truncToInt(st[m_sp]);
            break;
        case 19:
            MACRO_NEED(2);
            --m_sp;
            st[m_sp - 1] = roundToInt(st[m_sp - 1]) | truncToInt(st[m_sp]);
            break;
        case 20:
            MACRO_NEED(2);
            --m_sp;
            st[m_sp - 1] = roundToInt(st[m_sp - 1]) ^ truncToInt(st[m_sp]);
            break;
        case 21:
            if (m_sp > 0) st[m_sp - 1] = ~roundToInt(st[m_sp - 1]);
            break;
        case 22: {
            MACRO_NEED(2);
            --m_sp;
            const uint32_t a = static_cast<uint32_t>(roundToInt(st[m_sp - 1]));
            // The count keeps its low five bits and the shift is done unsigned: 1 shifted by 33
            // gives 2.
            st[m_sp - 1] = static_cast<int32_t>(a << (truncToInt(st[m_sp]) & 31));
            break;
        }
        case 23:
            MACRO_NEED(2);
            --m_sp;
            st[m_sp - 1] = roundToInt(st[m_sp - 1]) >> (truncToInt(st[m_sp]) & 31);
            break;
        case 24:
            MACRO_JUMP(operandOf(code, pc));
        case 25:
            MACRO_NEED(1);
            // The condition is popped whether or not the jump is taken.
            if (st[--m_sp] != 0) MACRO_JUMP(operandOf(code, pc));
            break;
        case 26:
            MACRO_NEED(1);
            if (st[--m_sp] == 0) MACRO_JUMP(operandOf(code, pc));
            break;
        case 27:
            MACRO_NEED(1);
            // Pops a value and jumps when its truncated integer differs from the selector's, so a
            // chain of these acts as a switch: selector 3.7 matches any value from 3.0 to below
            // 4.0.
            if (truncToInt(st[--m_sp]) != truncToInt(selector)) MACRO_JUMP(operandOf(code, pc));
            break;
        case 28:
            // The constant fills the next slot, so this instruction takes two slots; a missing
            // constant slot ends the run.
            if (pc + 1 >= slotCount) return PcLimit;
            if (m_sp >= kStackSize) {
                // failIndex points at the constant's slot rather than the instruction.
                failIndex = pc + 1;
                return StackOverflow;
            }
            st[m_sp++] = constantAt(code, pc + 1);
            step = 2;
            break;
        case 29: {
            MACRO_OPERAND(operand);
            if (m_sp >= kStackSize) {
                failIndex = pc;
                return StackOverflow;
            }
            st[m_sp++] = readDevice(operand);
            break;
        }
        case 30:
            MACRO_NEED(1);
            // The selector lives in a member and is not reset by execute, so it stays set for
            // later case tests.
            selector = st[--m_sp];
            break;
        case 31: {
            MACRO_NEED(1);
            MACRO_OPERAND(operand);
            writeDevice(operand, st[--m_sp]);
            break;
        }
        case 32: {
            MACRO_NEED(1);
            MACRO_OPERAND(operand);
            const double v = st[--m_sp];
            // Compound assignments read the device, combine with the popped value and write the
            // result back.
            writeDevice(operand, readDevice(operand) + v);
            break;
        }
        case 33: {
            MACRO_NEED(1);
            MACRO_OPERAND(operand);
            const double v = st[--m_sp];
            writeDevice(operand, readDevice(operand) - v);
            break;
        }
        case 34: {
            MACRO_NEED(1);
            MACRO_OPERAND(operand);
            const double v = st[--m_sp];
            writeDevice(operand, readDevice(operand) * v);
            break;
        }
        case 35: {
            MACRO_NEED(1);
            MACRO_OPERAND(operand);
            const double v = st[--m_sp];
            if (v == 0) {
                failIndex = pc;
                return DivideByZero;
            }
            writeDevice(operand, readDevice(operand) / v);
            break;
        }
        case 36: {
            MACRO_NEED(1);
            MACRO_OPERAND(operand);
            const int32_t v = roundToInt(st[--m_sp]);
            if (v == 0) {
                failIndex = pc;
                return DivideByZero;
            }
            writeDevice(operand, remainder32(roundToInt(readDevice(operand)), v));
            break;
        }
        case 37:
            MACRO_NEED(1);
            --m_sp;
            break;
        case 38:
        // Opcodes 38 and 40 store a constant argument, 40 negated; 39 and 41 store a device
        // operand slot, 41 marked kind 2 so integerArgument negates it.
        case 40: {
            if (pc + 1 >= slotCount) return PcLimit;
            if (m_argc >= kArgumentCells) {
                failIndex = pc;
                return StackOverflow;
            }
            const double c = constantAt(code, pc + 1);
            m_args[m_argc++] = MacroArgument{0, opcodeAt(code, pc) == 40 ? -c : c, 0};
            step = 2;
            break;
        }
        case 39:
        case 41:
            if (m_argc >= kArgumentCells) {
                failIndex = pc;
                return StackOverflow;
            }
            m_args[m_argc++] = MacroArgument{opcodeAt(code, pc) == 41 ? 2 : 1, 0, operandOf(code, pc)};
            break;
        case 42: {
            const int n = operandOf(code, pc);
            // A builtin gets the current pc; on failure failIndex becomes this pc, except for a
            // sub macro call, whose nested run already set it.
            const int result = callBuiltin(n, program, pc, failMacro, failIndex);
            if (result != Done) {
                if (n != kBuiltinSubMacro) failIndex = pc;
                return result;
            }
            break;
        }
        case 43:
            return Done;
        // Unknown opcodes are skipped as one slot.
        default:
            break;
        }
        pc += step;
        // The limit bounds the counter as it runs on, never a jump's target.
        if (pc >= kProgramCounterLimit) return PcLimit;
    }
#undef MACRO_JUMP
#undef MACRO_NEED
#undef MACRO_OPERAND
}
