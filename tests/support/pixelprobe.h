#pragma once
// Pixel checks on rendered widgets: a white page to put parts on, its image, and colour
// comparison with a small tolerance for blended pixels.
#include <QColor>
#include <QImage>
#include <QPalette>
#include <QWidget>
#include <cstdlib>

// A plain white page of the given size, the parent parts are placed on.
inline void makeWhitePage(QWidget &page, int width, int height) {
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, Qt::white);
    page.setPalette(palette);
    page.setAutoFillBackground(true);
    page.setFixedSize(width, height);
}

inline QImage pageImage(QWidget &page) {
    return page.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

inline bool near(const QColor &a, const QColor &b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// How many pixels of the rectangle have (about) the colour.
inline int countColour(const QImage &image, const QRect &area, const QColor &colour, int tolerance = 3) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y) && near(image.pixelColor(x, y), colour, tolerance)) ++n;
    return n;
}

// A colour word of the screen files: red in the low byte, then green, blue and alpha.
inline uint32_t colourWord(int r, int g, int b, int a = 255) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}
