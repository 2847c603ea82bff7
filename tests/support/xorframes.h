#pragma once
// Frames of the ASCII protocols closed by a two-digit XOR check, built from their text the way a
// PLC builds them; for peers written in the tests.
#include <QByteArray>

namespace xorframes {

// The XOR of every byte of text as two upper-case hex digits.
inline QByteArray check(const QByteArray &text) {
    unsigned x = 0;
    for (char c : text)
        x ^= static_cast<unsigned char>(c);
    return QByteArray::number(x, 16).toUpper().rightJustified(2, '0');
}

// A host-link frame: the text ("@", unit, header, ...), its FCS, "*" and CR.
inline QByteArray hostLink(const QByteArray &text) {
    return text + check(text) + "*\r";
}

// True when a host-link frame ends with its own FCS, "*" and CR.
inline bool hostLinkIntact(const QByteArray &frame) {
    return frame.size() >= 7 && frame.startsWith('@') && frame.endsWith("*\r") &&
           check(frame.left(frame.size() - 4)) == frame.mid(frame.size() - 4, 2);
}

// An FP frame: the text ("%", station, "#" or "$", ...), its check and CR.
inline QByteArray fp(const QByteArray &text) {
    return text + check(text) + "\r";
}

inline bool fpIntact(const QByteArray &frame) {
    return frame.size() >= 7 && frame.startsWith('%') && frame.endsWith('\r') &&
           check(frame.left(frame.size() - 3)) == frame.mid(frame.size() - 3, 2);
}

// A 16-bit word as four upper-case hex digits.
inline QByteArray hex4(unsigned value) {
    return QByteArray::number(value & 0xFFFF, 16).toUpper().rightJustified(4, '0');
}

} // namespace xorframes
