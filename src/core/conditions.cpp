// Condition, limit and bit tests of ValueHelpers.
#include "core/clock.h"
#include "core/plcaccess.h"
#include "core/valuehelpers.h"

#include <cstdlib>

namespace {

// Takes the bit from the value already held, with no device read: a word tag uses its bit number,
// a bit tag its position in the byte, and any other kind gives 0.
int32_t heldBit(const DeviceTag &tag) {
    if (tag.kind == kKindWord) return (tag.value >> tag.bitNumber()) & 1;
    if (tag.kind == kKindBit) return (tag.value >> tag.bitInByte()) & 1;
    return 0;
}

double floatOf(int32_t raw) {
    return ValueHelpers::toDouble(kFormatFloat, 0, raw);
}
double u16Of(int32_t raw) {
    return static_cast<uint16_t>(raw);
}
// Keeps the low 16 bits as a signed value: 0x0000FFFF gives -1 and 0x00018000 gives -32768.
double i16Of(int32_t raw) {
    return static_cast<int16_t>(static_cast<uint16_t>(raw));
}
double u32Of(int32_t raw) {
    return static_cast<uint32_t>(raw);
}

// A limit device's value converted by the flags of the block's own tag (checkLimitsValue).
double limitByWords(const DeviceTag &flagsOf, int32_t raw) {
    // The unsigned format takes all 32 bits even for a one-word tag; a signed two-word tag keeps
    // raw as it is, and anything else is sign-extended from 16 bits.
    if (flagsOf.format() == kFormatUnsigned) return u32Of(raw);
    return flagsOf.wordsPerValue() == 2 ? raw : i16Of(raw);
}

// A limit device's value converted by the block tag's format (conditionWord).
double limitByFormat(const DeviceTag &flagsOf, int32_t raw) {
    switch (flagsOf.format()) {
    case kFormatFloat:
        return floatOf(raw);
    case kFormatBcd:
        return ValueHelpers::bcdToBinary(raw);
    case kFormatUnsigned:
        return u32Of(raw);
    default:
        // Here the tag's width decides, not its words per value as in limitByWords.
        return flagsOf.width() == kWidthDword ? raw : i16Of(raw);
    }
}

int32_t readRaw(DeviceTag &tag) {
    // The read updates the tag's value as a side effect.
    plcAccess.readDevice(tag);
    return tag.value;
}

uint32_t currentSeconds() {
    return static_cast<uint32_t>(clk::now().toSecsSinceEpoch());
}

bool elapsedAtLeast(uint32_t stamp, uint32_t now, uint16_t delay) {
    // The difference is absolute, so a clock that moved backwards also counts once the gap reaches
    // the delay: stamp 100, now 95, delay 5 gives true.
    return std::llabs(static_cast<long long>(stamp) - static_cast<long long>(now)) >= delay;
}

// Modes 8 and 9: blocked until the watched state has held for the delay.
bool holdBlocked(ConditionBlock &block, bool stateHeld) {
    // When the state drops, latch and phase are cleared, which restarts the wait.
    if (!stateHeld) {
        block.latch = 0;
        block.phase = 0;
        return true;
    }
    // Once the hold has completed, the block stays open until the state drops.
    if (block.phase == 1) return false;
    const uint32_t now = currentSeconds();
    // The first held call only records the time, so at least two calls are needed before it opens,
    // even with a delay of 0.
    if (block.latch != 1) {
        block.stamp = now;
        block.latch = 1;
        return true;
    }
    if (elapsedAtLeast(block.stamp, now, block.delay)) {
        block.phase = 1;
        return false;
    }
    return true;
}

// Codes 0 to 3 are ==, <, <= and !=; any other code sets ok to false.
bool compareCode(uint8_t code, double a, double b, bool &ok) {
    ok = true;
    switch (code) {
    case 0:
        return a == b;
    case 1:
        return a < b;
    case 2:
        return a <= b;
    case 3:
        return a != b;
    default:
        ok = false;
        return false;
    }
}

} // namespace

bool ValueHelpers::compareWithLimits(double value, double upper, double lower, uint8_t secondCode,
                                     uint8_t firstCode) {
    const double v = roundTo5(value), u = roundTo5(upper), l = roundTo5(lower);
    bool ok;
    // True means the value fails. If the first test (lower against value) fails or has an unknown
    // code, the result is true; secondCode 0 then skips the upper test. With codes 2 and 2, lower
    // 10 and upper 20, a value of 15 gives false and 25 gives true.
    if (!compareCode(firstCode, l, v, ok) || !ok) return true;
    if (secondCode == 0) return false;
    return !compareCode(secondCode, v, u, ok) || !ok;
}

bool ValueHelpers::checkLimitsValue(LimitBlock &block, double value) {
    // Device limits are read fresh from their own tags but converted by the block tag's flags.
    const double lower =
        block.lowerIsDevice() ? limitByWords(block.tag, readRaw(block.lowerTag)) : block.lowerConstant;
    const double upper =
        block.upperIsDevice() ? limitByWords(block.tag, readRaw(block.upperTag)) : block.upperConstant;
    // The result is negated so that true means the value passed its limits.
    return !compareWithLimits(value, upper, lower, block.secondCode, block.firstCode);
}

bool ValueHelpers::checkLimits(LimitBlock &block) {
    // Uses the value the tag already holds, without a device read; only device limits are read.
    const DeviceTag &t = block.tag;
    double v;
    switch (t.format()) {
    case kFormatFloat:
        v = floatOf(t.value);
        break;
    case kFormatBcd:
        v = bcdToBinary(t.value);
        break;
    case kFormatUnsigned:
        v = t.width() == kWidthDword ? u32Of(t.value) : u16Of(t.value);
        break;
    default:
        v = t.wordsPerValue() == 2 ? t.value : i16Of(t.value);
        break;
    }
    return checkLimitsValue(block, v);
}

bool ValueHelpers::conditionWord(LimitBlock &block) {
    // Unlike checkLimits, the block's own device is read before converting.
    const int32_t raw = readRaw(block.tag);
    const DeviceTag &t = block.tag;
    const bool wide = t.width() == kWidthDword;
    double v;
    switch (t.format()) {
    case kFormatFloat:
        v = floatOf(raw);
        break;
    case kFormatBcd:
        v = bcdToBinary(raw);
        break;
    case kFormatUnsigned:
        v = wide ? u32Of(raw) : u16Of(raw);
        break;
    default:
        v = wide ? raw : i16Of(raw);
        break;
    }
    const double lower =
        block.lowerIsDevice() ? limitByFormat(t, readRaw(block.lowerTag)) : block.lowerConstant;
    const double upper =
        block.upperIsDevice() ? limitByFormat(t, readRaw(block.upperTag)) : block.upperConstant;
    return !compareWithLimits(v, upper, lower, block.secondCode, block.firstCode);
}

int32_t ValueHelpers::conditionBit(LimitBlock &block) {
    return readBitAt(block.tag, block.tag.bitNumber());
}

int32_t ValueHelpers::readBit(DeviceTag &tag) {
    plcAccess.readDevice(tag);
    return heldBit(tag);
}

int32_t ValueHelpers::readBitAt(DeviceTag &tag, uint8_t bitNumber) {
    plcAccess.readDevice(tag);
    // The bit number is masked to 0..31. For a bit tag the argument is not used, and tag.value
    // stays shifted after the call.
    if (tag.kind == kKindWord) return (tag.value >> (bitNumber & 31)) & 1;
    if (tag.kind == kKindBit) {
        tag.value = tag.value >> tag.bitInByte();
        return tag.value & 1;
    }
    return 0;
}

bool ValueHelpers::bitEquals(DeviceTag &tag, uint8_t state) {
    return readBit(tag) == state;
}

bool ValueHelpers::bitStateEquals(const DeviceTag &tag, uint8_t state) {
    // Tags of other kinds test their lowest bit; no device is read.
    const int32_t bit = tag.kind == kKindWord || tag.kind == kKindBit ? heldBit(tag) : tag.value & 1;
    return bit == state;
}

bool ValueHelpers::requestBitEquals(const WriteRequest &request, uint8_t state) {
    return bitStateEquals(request.tag, state);
}

void ValueHelpers::conditionEdge(ConditionBlock &block) {
    const int32_t b = conditionBit(block.limit);
    // A rising bit sets phase 1 and pattern bits 1, a falling bit sets phase 2 and pattern bits 2,
    // and an unchanged bit keeps following the bit with phase 0.
    if (block.latch == 0 && b == 1) {
        block.latch = 1;
        block.phase = 1;
        block.patternBits = 1;
    } else if (block.latch == 1 && b == 0) {
        block.latch = 0;
        block.phase = 2;
        block.patternBits = 2;
    } else {
        block.latch = static_cast<uint8_t>(b);
        block.phase = 0;
    }
    const uint8_t mode = block.mode();
    // Mode 5 clears the pattern bits while the latch is low, and mode 6 while it is high.
    if ((mode == 5 && block.latch == 0) || (mode == 6 && block.latch == 1)) block.patternBits = 0;
}

bool ValueHelpers::conditionPattern(ConditionBlock &block) {
    // The record holds eight pattern devices; a larger count from a file stops at them.
    const int count = std::min<int>(block.patternCount(), 8);
    const bool anyMatch = block.patternAnyMatch();
    for (int i = 0; i < count; ++i) {
        DeviceTag &tag = block.patternTags[i];
        // Devices that are neither bit nor word are skipped and never decide the result.
        if (tag.kind != kKindBit && tag.kind != kKindWord) continue;
        // Bit i of patternBits is the wanted state of device i. In all-match mode the first
        // mismatch blocks; in any-match mode the first match opens, and reaching the last device
        // without a match blocks.
        const bool match = readBit(tag) == ((block.patternBits >> i) & 1);
        if (!anyMatch && !match) return true;
        if (anyMatch && match) return false;
        if (anyMatch && i == count - 1) return true;
    }
    return false;
}

bool ValueHelpers::conditionBlocked(ConditionBlock &block) {
    // Returns true while the condition blocks. Mode 3 blocks when the word fails its limits, modes
    // 5 and 6 open only on the rising or falling edge, and unknown modes always block.
    switch (block.mode()) {
    case 1:
        return conditionBit(block.limit) == 0;
    case 2:
        return conditionBit(block.limit) != 0;
    case 3:
        return !conditionWord(block.limit);
    case 4:
        return conditionPattern(block);
    case 5:
        conditionEdge(block);
        return block.phase != 1;
    case 6:
        conditionEdge(block);
        return block.phase != 2;
    case 7: {
        // Mode 7 opens at most once per delay and restarts the period each time it opens.
        const uint32_t now = currentSeconds();
        if (!elapsedAtLeast(block.stamp, now, block.delay)) return true;
        block.stamp = now;
        return false;
    }
    case 8:
        return holdBlocked(block, conditionBit(block.limit) != 0);
    case 9:
        return holdBlocked(block, conditionBit(block.limit) == 0);
    default:
        return true;
    }
}
