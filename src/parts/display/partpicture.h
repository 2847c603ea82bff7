#pragma once
// What the bit part and the word part share: their pictures (the library's "Parts/" folder and
// the emulated SD card and USB stick), white-pixel tinting, the page-data lookups of a moving
// part, its ten-entry trail and the page and window requests they make.
#include "core/devicetypes.h"

#include <QImage>
#include <QPixmap>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class QWidget;

namespace partpicture {

inline constexpr int kTrailSize = 10;

// Library picture "Parts/<n>.png"; null when missing or undecodable.
QPixmap library(uint16_t number);

// A 64-byte UTF-16 text ending with a 0 unit (or the 32 units whole).
QString textOf(const char *utf16Bytes64);

// "<number>" padded on the left with "0" to digits; never cut. Numbers print unsigned.
QString numberText(uint16_t number, int digits);

// "project/<pid>/sd|usb/<folder>/<prefix><number>.png" (storage 1 SD card, 2 USB stick; any
// other code "<number>.png"). Empty when folder or prefix would lead outside the card.
QString storagePath(int storage, const QString &folder, const QString &prefix, uint16_t number, int digits);
QPixmap storagePicture(int storage, const QString &folder, const QString &prefix, uint16_t number,
                       int digits);

// A copy of the picture in which every pixel with red, green and blue all 255 (whatever its
// alpha) becomes the colour word's red, green and blue, opaque.
QImage tinted(const QPixmap &picture, uint32_t colourWord);

// The start and end points of the data-address line id, and value[index] of data table id,
// where the part finds them: its pop-up window when the parent's name holds "overlay", else
// the shown page's group ("sp1" group 1, "sp2" group 2, otherwise 0). An index past the
// table's own length is clamped to its last value. False when the id is not there.
struct Line {
    int16_t x1, y1, x2, y2;
};
bool lineOf(const QWidget &part, uint16_t id, Line &line);
bool pointOf(const QWidget &part, uint16_t id, int index, int16_t &x, int16_t &y);

// Where value v puts a part on a line from minimum to maximum (clamped to that range, to the
// limits truncated toward zero when truncateLimits; a range of width 0 or an undefined one
// puts it at the start).
void placeOnLine(const Line &line, double v, double maximum, double minimum, bool truncateLimits, int16_t &x,
                 int16_t &y);
// The point index a motion value picks: below count, not below 0 (count 0 gives 0).
int pointIndex(double v, uint16_t count);
// A double truncated toward zero, through 64 bits, low 16 bits kept.
int16_t truncate16(double v);
// The device value as a double by the format of its tag, 32-bit when its width field is 3;
// truncated toward zero when truncate.
double motionValue(const DeviceTag &tag, bool truncate);

// Reads x from the tag's value and y from the word two bytes further; the tag is restored.
void readDevicePair(DeviceTag &tag, int16_t &x, int16_t &y);

// Where a moving part's source puts it: a device pair (0), a value on a line (1) or a point of a
// table (2). Reads the device first. False when the source gives no position this scan (an
// unknown source, or a line or table the screen does not hold): the part stays where it was.
struct MotionSource {
    int kind = 0;
    uint16_t lineId = 0;
    uint16_t tableId = 0;
    double maximum = 0;
    double minimum = 0;
    uint16_t pointCount = 0;
    bool truncate = false;
};
bool motionPosition(const QWidget &part, DeviceTag &tag, const MotionSource &source, int16_t &x, int16_t &y);

// Up to ten recorded entries, oldest first; the eleventh drops the oldest.
struct TrailEntry {
    int16_t x = 0;
    int16_t y = 0;
    uint16_t number = 0; // state or state number
    uint32_t colour = 0;
};
struct Trail {
    std::array<TrailEntry, kTrailSize> entries{};
    int count = 0;
    void append(const TrailEntry &entry);
};

// Page and window requests of the parts. By default they go to screen control and the
// screen loader; a request repeated with the number of the last one does not raise the
// login prompt again when the screen's security check refuses it.
struct Navigation {
    std::function<void(uint16_t page, bool quiet)> changeScreen;
    std::function<void(uint16_t window, bool quiet)> openWindow; // pop-up slot 0
    std::function<void(uint16_t window)> closeWindow;            // pop-up slot 0
};
Navigation &navigation();
void resetNavigation();

} // namespace partpicture
