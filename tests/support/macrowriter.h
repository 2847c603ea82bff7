#pragma once
// Test-side writer of compiled macros: a small assembler of the 8-byte slot code (opcode in
// byte 0, operand as a little-endian i32 at byte 4, constants as a whole following slot) with
// the 16-byte device operands placed after the code, the schedule file "macro.dat" and the
// device-address file "DeviceAddress.dat".
#include <QByteArray>
#include <QList>
#include <cstdint>

namespace macrowriter {

// The opcodes by what they do.
enum Op : uint8_t {
    Nop = 0,
    Add = 1,
    Sub = 2,
    Mul = 3,
    Div = 4,
    Mod = 5,
    Neg = 6,
    Inc = 7,
    Dec = 8,
    Gt = 9,
    Ge = 10,
    Lt = 11,
    Le = 12,
    Eq = 13,
    Ne = 14,
    LogicAnd = 15,
    LogicOr = 16,
    LogicNot = 17,
    BitAnd = 18,
    BitOr = 19,
    BitXor = 20,
    BitNot = 21,
    Shl = 22,
    Shr = 23,
    Jump = 24,
    JumpIfTrue = 25,
    JumpIfFalse = 26,
    Case = 27,
    Push = 28,
    PushDevice = 29,
    SetSelector = 30,
    Store = 31,
    AddTo = 32,
    SubFrom = 33,
    MulBy = 34,
    DivBy = 35,
    ModBy = 36,
    Drop = 37,
    ArgConst = 38,
    ArgDevice = 39,
    ArgNegConst = 40,
    ArgNegDevice = 41,
    Call = 42,
    End = 43,
};

// A device operand.
struct Device {
    QByteArray name = "HD";
    int32_t address = 0;
    uint8_t dataType = 1; // 2, 4, 8 signed; 7, 8 double word
    uint8_t access = 1;   // 0 bit, 1 word, 2 double word, 3 float
    uint8_t bit = 255;    // bit index within a word, 255 none
    uint8_t connection = 0;
    uint8_t station = 0;
};
QByteArray operandBytes(const Device &d);

// Builds one program. Device operands are laid out after the code, in order of first use.
class Assembler {
public:
    // The slot the next instruction takes.
    int here() const { return int(m_code.size() / 8); }
    // A plain instruction; returns its slot.
    int op(Op opcode, int32_t operand = 0);
    // Opcodes that carry a constant in the following slot (Push, ArgConst, ArgNegConst).
    int constant(Op opcode, double value);
    int push(double value) { return constant(Push, value); }
    // Opcodes that name a device (Inc, Dec, PushDevice, Store, AddTo ... ModBy, ArgDevice,
    // ArgNegDevice); the operand is patched to the device's slot by bytes().
    int device(Op opcode, const Device &d);
    // A jump whose target is given later with patch().
    void patch(int slot, int32_t target);
    // A raw slot (any opcode byte, any operand).
    int raw(uint8_t opcode, int32_t operand = 0);
    int end() { return op(End); }
    // The program: code, then the device operands.
    QByteArray bytes() const;

private:
    QByteArray m_code;
    QList<QByteArray> m_devices;
    QList<QPair<int, int>> m_deviceUses; // code slot, device index
};

// One record of "macro.dat".
struct Record {
    int32_t id = 0;
    bool subMacro = false;
    bool noRoundRobin = false;
    uint8_t periodic = 0;
    uint16_t periodSeconds = 0;
    // The 265-byte run condition block; empty: no condition (mode 0).
    QByteArray condition;
};
QByteArray recordBytes(const Record &r);
QByteArray macroDat(const QList<Record> &records);

// A section of "DeviceAddress.dat".
struct AddressEntry {
    uint8_t type = 2; // 1 bit, 2 word
    QByteArray name;
    int32_t base = 0;
};
QByteArray deviceAddressSection(const QList<AddressEntry> &entries);

} // namespace macrowriter
