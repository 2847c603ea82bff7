#pragma once
// Stateless value operations shared by parts, managers and macros: conversion by data
// format, BCD, the mask/shift/formula pipeline, limit and condition tests, bit tests and
// the station-disable files.
#include "core/conditions.h"
#include "core/devicetypes.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

#pragma pack(push, 1)
// One operand of a five-operand formula.
struct FormulaOperand {
    uint8_t kind; // 1 the current value, 3 a device, other a constant
    DeviceTag tag;
    double value;
};

// The value pipeline of a part record.
struct ValueOperationBlock {
    uint32_t modeWord; // bits 0-3 mask, 4-7 shift, 8-15 shift count, 20-23 pattern,
                       // 24-25 format, 26 32-bit data, 27 block present
    uint32_t maskConstant;
    uint8_t reserved[154];
    uint8_t operators[4];
    FormulaOperand operands[5];

    uint8_t maskMode() const { return modeWord & 0x0F; }
    uint8_t shiftMode() const { return (modeWord >> 4) & 0x0F; }
    uint8_t shiftCount() const { return (modeWord >> 8) & 0xFF; }
    uint8_t pattern() const { return (modeWord >> 20) & 0x0F; }
    uint8_t format() const { return (modeWord >> 24) & 0x03; }
    bool is32Bit() const { return (modeWord >> 26) & 1; }
};

// The formula section of a simple-macro data step.
struct MacroFormulaSection {
    uint32_t modeWord; // bits 16-19 pattern, 24-25 format, 26 32-bit data
    uint8_t reserved[4];
    uint8_t operators[4];
    FormulaOperand operands[5];
};
#pragma pack(pop)
static_assert(sizeof(FormulaOperand) == 30);
static_assert(sizeof(ValueOperationBlock) == 316);
static_assert(sizeof(MacroFormulaSection) == 162);

class ValueHelpers {
public:
    // Conversion by data format; size 0 means 16-bit data.
    static double toDouble(uint8_t format, uint8_t size, int32_t raw);
    static double readValue(uint8_t format, uint8_t size, DeviceTag &tag);
    static int32_t bcdToBinary(int32_t value);
    static int32_t binaryToBcd(int32_t value);

    // The value pipeline.
    static int32_t applyMask(int32_t value, uint8_t mode, int32_t constant);
    static uint32_t applyShift(uint32_t value, uint8_t mode, uint16_t count, uint8_t is32Bit);
    static int32_t evalFormula(const ValueOperationBlock &block);
    static int32_t evalMacroFormula(const MacroFormulaSection &section);
    // Mask, shift, operand fill and formula of a part's block, in that order.
    static int32_t applyPipeline(ValueOperationBlock &block, uint32_t raw);
    static bool spanCheck(int32_t a, uint8_t n, int32_t b, int32_t c);

    // 0 done, 1 cannot open, 2 no memory, 3 short read.
    static int readWholeFile(const QString &path, QByteArray &buffer, qint64 &size);
    static QByteArray copyBlock(const char *source, qsizetype count);

    // Conditions and limits.
    static bool conditionBlocked(ConditionBlock &block);
    static int32_t conditionBit(LimitBlock &block);
    static bool conditionWord(LimitBlock &block);
    static bool conditionPattern(ConditionBlock &block);
    static void conditionEdge(ConditionBlock &block);
    static bool compareWithLimits(double value, double upper, double lower, uint8_t secondCode,
                                  uint8_t firstCode);
    static bool checkLimitsValue(LimitBlock &block, double value);
    static bool checkLimits(LimitBlock &block);

    // Bit tests.
    static bool bitEquals(DeviceTag &tag, uint8_t state);
    static int32_t readBit(DeviceTag &tag);
    static int32_t readBitAt(DeviceTag &tag, uint8_t bitNumber);
    static bool bitStateEquals(const DeviceTag &tag, uint8_t state);
    static bool requestBitEquals(const WriteRequest &request, uint8_t state);

    // Station-disable files of COM1 and COM2; index 0 COM1, 1 COM2.
    static void loadStationFlags(const std::array<uint8_t, 2> &stationCounts);
    static void saveStationFlags(const std::array<uint8_t, 2> &stationCounts);
    static QString stationFlagFile(int port);

    // Rounds to five decimals the way a "%.5f" print read back does.
    static double roundTo5(double v);
    // A double rounded to the nearest integer, halves away from zero, through 64 bits, the low
    // 32 bits kept. Only for values the panel rounds that way; a value the panel prints with no
    // decimals and reads back goes through printedInt32.
    static int32_t roundToInt32(double v);

    // C's printf texts in the C locale, whatever locale the process runs in: "%.<decimals>f"
    // and "%.<digits>G". Ties round to even, as printf does ("%.0f" of 2.5 is "2").
    static QByteArray printFixed(double v, int decimals);
    static QByteArray printGeneral(double v, int digits);
    // The integer the "%.0f" text of v reads back as: 64 bits, saturating beyond them, and
    // 0 for NaN. printedInt32 keeps the low 32 bits, as a "%u" or "%d" read back does (a
    // negative value becomes its two's complement).
    static int64_t printedInt64(double v);
    static int32_t printedInt32(double v);
    // The BCD pattern a constant stands for: its "%.0f" digits read as hexadecimal (12 gives
    // 0x12). False, and no pattern, when the text is not all digits (a negative value) or the
    // pattern is above 0x9999 (16-bit) or 0x99999999 (32-bit).
    static bool printedBcd(double v, bool is32Bit, uint32_t &pattern);

    // Called after a touch changed the contrast, brightness or buzzer setting. The simulated
    // panel has no such hardware to apply them to.
    static void systemSettingsHook() {}
};
