#pragma once
// The stack machine that runs compiled macros: 8-byte slots, a value stack of doubles, an
// argument stack for the built-ins, a selector for multi-way branches and two tables of
// 256 programs (macros by id, sub-macros by number). One object per kind of caller; each
// object is used by one thread only.
#include "core/devicetypes.h"
#include "macro/macrooperand.h"

#include <QByteArray>
#include <array>
#include <atomic>
#include <cstdint>

class HMI_Script;

// A compiled macro: the bytes of its file cut to whole 8-byte slots.
using MacroProgram = QByteArray;

// One cell of the argument stack.
struct MacroArgument {
    int32_t kind = 0; // 0 constant, 1 device, 2 negated device
    double constant = 0;
    int32_t operandSlot = 0;
};

class MacroVm {
public:
    static constexpr int kTableSize = 256;
    static constexpr int kStackSize = 1024;
    static constexpr int kArgumentCells = 8;
    static constexpr int kProgramCounterLimit = 32767;
    static constexpr int kMaxNesting = 64;

    enum Result {
        Done = 0,
        StackUnderflow = 1,
        StackOverflow = 2,
        DivideByZero = 3,
        PcLimit = 4,
        NotLoaded = 5
    };

    MacroVm();

    // The name tables device operands are placed with; null: every operand is unplaced.
    void setDeviceTable(const MacroDeviceTable *table) { m_devices = table; }
    // Checked at every taken jump: when it reads true the macro ends (the scheduler's stop).
    void setStopFlag(const std::atomic_bool *stop) { m_stop = stop; }
    // The scheduler whose device, text-buffer and delay methods the built-ins use; null: the
    // built-ins that need it take their arguments and do nothing.
    void setScript(HMI_Script *script) { m_script = script; }

    // Reads "macro/byte_<id>.mco" from the project folder into slot id of the main table
    // (isSub 0) or of the sub-macro table. An unreadable file or an id outside the table
    // leaves everything as it was. The record index is not used.
    void loadMacro(int recordIndex, int id, int isSub);
    // The same with the program bytes given.
    void setProgram(int id, bool isSub, const QByteArray &bytes);
    // The main-table program of slot id, or null.
    const MacroProgram *macroAt(int id) const;

    int runMacro(int n, int &failMacro, int &failIndex);
    int runSubMacro(int n, int &failMacro, int &failIndex);
    // A page or window program; the result is not used.
    bool runProgram(const QByteArray &program);
    int execute(const QByteArray &program, int &failMacro, int &failIndex);
    int callBuiltin(int n, const QByteArray &program, int pc, int &failMacro, int &failIndex);

    double readDevice(const MacroDeviceOperand &operand) const;
    void writeDevice(const MacroDeviceOperand &operand, double value) const;
    void incrementDevice(const MacroDeviceOperand &operand) const;
    void decrementDevice(const MacroDeviceOperand &operand) const;

    // Half away from zero; NaN gives 0 and values beyond the 32-bit range saturate.
    static int32_t roundToInt(double x);
    // Toward zero, with the same NaN and range rules.
    static int32_t truncToInt(double x);

    bool pushCheck() const { return m_sp < kStackSize; }
    bool popCheck(int count = 1) const { return m_sp >= count; }

    double selector = 0;
    uint8_t pageClosing = 0;

    // Inspection for tests and the built-ins.
    int stackDepth() const { return m_sp; }
    double stackValue(int index) const { return m_stack[index]; }
    int argumentCount() const { return m_argc; }

private:
    static QByteArray wholeSlots(const QByteArray &bytes);
    bool operandAt(const QByteArray &program, int32_t slot, MacroDeviceOperand &operand) const;
    bool integerArgument(const QByteArray &program, const MacroArgument &argument, uint16_t &value) const;
    // A real argument converted by the device's data format (built-ins 14-26).
    bool realArgument(const QByteArray &program, const MacroArgument &argument, double &value) const;
    // A real argument whose device value is the bit pattern of a single (27-29, 35).
    bool floatBitsArgument(const QByteArray &program, const MacroArgument &argument, double &value) const;
    // A constant, a device's raw value read unsigned, or that negated (34, 37).
    bool rawArgument(const QByteArray &program, const MacroArgument &argument, double &value) const;
    bool rawDevice(const QByteArray &program, const MacroArgument &argument, DeviceTag &tag) const;
    bool pushResult(double value);
    int windowBuiltin(int n, uint16_t slot, uint16_t window);

    std::array<MacroProgram, kTableSize> m_main;
    std::array<MacroProgram, kTableSize> m_sub;
    std::array<bool, kTableSize> m_mainLoaded{};
    std::array<bool, kTableSize> m_subLoaded{};
    double m_stack[kStackSize];
    int m_sp = 0;
    MacroArgument m_args[kArgumentCells];
    int m_argc = 0;
    int m_depth = 0;
    const MacroDeviceTable *m_devices = nullptr;
    const std::atomic_bool *m_stop = nullptr;
    HMI_Script *m_script = nullptr;
};
