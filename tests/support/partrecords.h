#pragma once
// Screen-file records of the parts that draw without a device: shapes, a line, a text (its
// picture rendered here) and a clock. Shared by the tests and the demo-project writer.
#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>

namespace partrecords {

// Red, green, blue and alpha bytes in file order.
inline uint32_t colour(int r, int g, int b, int a = 255) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// A rectangle (type 10), ellipse (12) or rounded rectangle (11), filled (pattern 1) or not.
QByteArray closedShape(uint16_t type, QRect r, uint32_t fill, uint8_t pattern = 1, uint8_t border = 1);
QByteArray lineShape(QPoint a, QPoint b, uint32_t colour, uint8_t width = 3);
// A text part whose text is the rendered picture the editor stores with it (needs a GUI application).
QByteArray textRecord(QRect r, const QString &text, int pixelSize = 18, uint32_t ink = colour(0, 0, 0));
// A clock showing the wall time in `format` (Qt date-time format) in rectangle r.
QByteArray clockRecord(QRect r, const QByteArray &format);

} // namespace partrecords
