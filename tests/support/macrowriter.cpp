/*
 * Assembles macro code as a run of 8-byte slots, each with the opcode in byte 0 and a
 * little-endian operand in bytes 4 to 7. Device operands become 16-byte records, pooled without
 * duplicates, and are placed after the code only by bytes(). Each emitting call returns its slot
 * index, which patch can use later to fill in a jump target.
 */
#include "support/macrowriter.h"

#include <cstring>

namespace macrowriter {
namespace {
void putI32(QByteArray &b, qsizetype at, int32_t v) {
    // Writes the low byte first; b must already reach at + 4.
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(uint32_t(v) >> (8 * i));
}
QByteArray slot(uint8_t opcode, int32_t operand) {
    QByteArray s(8, '\0');
    s[0] = char(opcode);
    putI32(s, 4, operand);
    return s;
}
} // namespace

QByteArray operandBytes(const Device &d) {
    QByteArray b(16, '\0');
    for (int i = 0; i < 4 && i < d.name.size(); ++i)
        b[i] = d.name[i];
    putI32(b, 4, d.address);
    b[8] = char(d.dataType);
    b[9] = char(d.access);
    b[10] = char(d.bit);
    b[12] = char(d.connection);
    b[13] = char(d.station);
    return b;
}

int Assembler::op(Op opcode, int32_t operand) {
    return raw(opcode, operand);
}

int Assembler::raw(uint8_t opcode, int32_t operand) {
    const int at = here();
    m_code += slot(opcode, operand);
    return at;
}

int Assembler::constant(Op opcode, double value) {
    const int at = raw(opcode, 0);
    QByteArray c(8, '\0');
    // The double's raw bytes fill a second slot, so a constant takes two slots and the returned
    // index is the first of them.
    std::memcpy(c.data(), &value, 8);
    m_code += c;
    return at;
}

int Assembler::device(Op opcode, const Device &d) {
    const QByteArray bytes = operandBytes(d);
    // Identical operand bytes share one pool entry, so a device used twice is stored once.
    int index = int(m_devices.indexOf(bytes));
    if (index < 0) {
        index = int(m_devices.size());
        m_devices << bytes;
    }
    const int at = raw(opcode, 0);
    m_deviceUses.append({at, index});
    return at;
}

void Assembler::patch(int at, int32_t target) {
    putI32(m_code, qsizetype(at) * 8 + 4, target);
}

QByteArray Assembler::bytes() const {
    QByteArray code = m_code;
    const int first = int(code.size() / 8);
    // Each device record spans two slots, so device i starts at slot first + 2*i. For example,
    // with 5 code slots, device 1 resolves to slot 7.
    for (const auto &[at, index] : m_deviceUses)
        putI32(code, qsizetype(at) * 8 + 4, first + 2 * index);
    for (const QByteArray &d : m_devices)
        code += d;
    return code;
}

QByteArray recordBytes(const Record &r) {
    QByteArray b(340, '\0');
    putI32(b, 0, r.id);
    b[69] = char(r.subMacro ? 1 : 0);
    b[70] = char(r.noRoundRobin ? 1 : 0);
    // The condition is cut to 265 bytes, which ends at 337 where the periodic flag starts, so the
    // record stays 340 bytes.
    b.replace(72, qMin<qsizetype>(r.condition.size(), 265), r.condition.left(265));
    b[337] = char(r.periodic);
    b[338] = char(r.periodSeconds & 0xFF);
    b[339] = char(r.periodSeconds >> 8);
    return b;
}

QByteArray macroDat(const QList<Record> &records) {
    QByteArray b(2, '\0');
    b[0] = char(records.size() & 0xFF);
    b[1] = char(records.size() >> 8);
    for (const Record &r : records)
        b += recordBytes(r);
    return b;
}

QByteArray deviceAddressSection(const QList<AddressEntry> &entries) {
    QByteArray b(17, '\0');
    // The entry count takes a single byte; the 9-byte entries follow the 17-byte header.
    b[16] = char(entries.size());
    for (const AddressEntry &e : entries) {
        QByteArray entry(9, '\0');
        entry[0] = char(e.type);
        for (int i = 0; i < 4 && i < e.name.size(); ++i)
            entry[1 + i] = e.name[i];
        putI32(entry, 5, e.base);
        b += entry;
    }
    return b;
}

} // namespace macrowriter
