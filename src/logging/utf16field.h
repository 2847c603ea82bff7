#pragma once
// The text of a fixed-width UTF-16 field of a packed record, cut at its first zero unit. The
// units are copied one by one because a packed record does not align them.
#include <QString>
#include <cstdint>
#include <cstring>

inline QString utf16Field(const uint16_t *units, int count) {
    QString text;
    for (int i = 0; i < count; ++i) {
        uint16_t u;
        std::memcpy(&u, units + i, sizeof u);
        if (u == 0) break;
        text.append(QChar(u));
    }
    return text;
}
