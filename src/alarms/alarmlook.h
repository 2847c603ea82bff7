#pragma once
// The line style code the alarm displays draw their frames and separators with.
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

} // namespace alarmlook
