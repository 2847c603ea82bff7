#pragma once
// The per-model tables of the bezel: screen size, picture and placement, and the active areas.
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>

namespace panelmodels {

// How a row picks its models: the model text starts with `text`, or equals it when `whole`.
struct ModelTest {
    const char *text;
    bool whole;
    bool matches(const QString &model) const;
};

struct ScreenSizeRow {
    ModelTest test;
    uint16_t width;
    uint16_t height;
    int orientation; // -1 leaves the orientation flag as it is
};
// The first row that matches; none when the model text is unknown.
std::optional<ScreenSizeRow> screenSizeFor(const QString &model);

struct BezelRow {
    ModelTest test;
    const char *picture; // empty: no picture
    QSize size;
    QPoint screenPos;
    QPoint lampPos;
    int lampDiameter;
    int rx; // corner radii; 0 when the corners are square
    int ry;
};
// The first matching row, or the fallback row.
const BezelRow &bezelFor(const QString &model);

// Areas that the window system's own messages act on: drag band, swallowed right clicks, tips.
struct NativeAreas {
    ModelTest test;
    int dragBandHeight;
    QPoint screenPos;
    int hotSpotAX;
    int hotSpotBX;
    int hotSpotY;
    QSize hotSpotSize;
};
const NativeAreas &nativeAreasFor(const QString &model);

// Areas that left-button presses act on: the function-key column and the run and exit spots.
struct PressAreas {
    ModelTest test;
    int keyX;
    int firstKeyY;
    QSize keySize;
    int keyPitch;
    int keyCount;
    int runX;
    int exitX;
    int hotSpotY;
    QSize hotSpotSize;
};
const PressAreas &pressAreasFor(const QString &model);

// Models of the "ZR" line have square corners and no running lamp.
bool isZrModel(const QString &model);

// Bezel rectangles include their right and bottom edges too.
bool inArea(const QRect &area, QPoint pos);

QRect functionKeyRect(const PressAreas &areas, int key);
// The key under pos, tested in the column's order; -1 for none.
int functionKeyAt(const PressAreas &areas, QPoint pos);
QRect runHotSpot(const PressAreas &areas);
QRect exitHotSpot(const PressAreas &areas);

// What a point of the window is for the window system's messages.
QRect nativeScreenRect(const NativeAreas &areas, QSize screenSize);
QRect dragBand(const NativeAreas &areas, int windowWidth);
enum class TipSpot { None, HotSpotA, HotSpotB };
TipSpot tipSpotAt(const NativeAreas &areas, QPoint pos);

// The bezel rectangle with each corner cut where it lies outside the ellipse of 2rx x 2ry
// that touches that corner.
QRegion roundedCornerMask(QSize size, int rx, int ry);

} // namespace panelmodels
