#pragma once
// The drawing codes the alarm displays share: the line style code of frames and separators and
// the colour word of the records (red in the low byte, then green, blue and alpha).
#include <QColor>
#include <Qt>
#include <cstdint>

namespace alarmlook {

// Qt pen style of a line style code (1 dash, 2 dot, 3 dash dot, 4 dash dot dot); any other code
// draws solid.
inline Qt::PenStyle penStyle(uint8_t style) {
    switch (style) {
    case 1:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

inline QColor rgba(uint32_t v) {
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int((v >> 24) & 0xFF));
}

} // namespace alarmlook
