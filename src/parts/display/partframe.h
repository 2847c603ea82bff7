#pragma once
// What every screen part shares: the security gate, the colour, border, font and alignment
// codes, the state text painting, the range head and the value pipeline of a part record.
#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <Qt>
#include <cstdint>
#include <functional>

class QPainter;
class QWidget;
struct ValueOperationBlock;

namespace partframe {

inline constexpr int kAppearanceRecordSize = 437;
inline constexpr int kColorRangeEntrySize = 76;
inline constexpr int kRangeHeadSize = 62;
inline constexpr int kDeviceLimitRecordSize = 86;
inline constexpr int kStateTextItems = 5;
inline constexpr const char *kPanelFontFamily = "AR HeiU20 Medium";

// The level a part needs and the size it had before the gate hid it (0 x 0 while shown).
struct SecurityGate {
    uint8_t level = 0;
    uint16_t savedWidth = 0;
    uint16_t savedHeight = 0;

    // Runs at the top of event(): true when the event is consumed unhandled because the part
    // was just hidden; restores the saved size once the user level reaches the part's.
    bool consumes(QWidget &part);
    // True while the current user level is below the part's.
    bool low() const;
};

// A colour word: red in the low byte, then green, blue and alpha in the top byte.
QColor colorWord(uint32_t word);
// The same colour's red, green and blue with an alpha kept apart.
QColor colorWithAlpha(uint32_t word, int alpha);
inline int alphaOf(uint32_t word) {
    return int(word >> 24);
}

// Border style code 0..4 to pen styles solid..dash-dot-dot; false (style untouched) above 4.
bool mapBorderStyle(uint8_t code, Qt::PenStyle &style);
// Alignment code 0..8 as a 3 x 3 grid; above 8 no flags at all.
Qt::Alignment alignmentFromCode(uint8_t code);
// Font size at design scale to the pixel size the panel draws.
int scaledFontPixels(int size);
// Fill codes 2..12 of colour ranges and texts to their hatch or dense brush style; 0 and 1
// (plain fill) and codes above 12 give NoBrush.
Qt::BrushStyle fillPatternStyle(uint8_t code);

// The 8-byte text box of one state text, in the coordinates of the part's screen.
struct TextBox {
    int16_t x = 0;
    int16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
};

// Where in-page window slot 1 or 2 sits on the shown page; the page installs the source.
void setSlotOriginSource(std::function<QPoint(int slot)> source);
void resetSlotOriginSource();
// The slot origin a part adds to its screen coordinates ("sp1" or "sp2" in its name).
QPoint slotOriginFor(const QWidget &part);

// Paints the five texts of an AppearanceRecord into their boxes, after the state picture.
// translateBySlot false: the box only loses the part's own position (keys never sit in a slot).
void paintStateTexts(QPainter &painter, const QWidget &part, const uint8_t *appearance, const TextBox *boxes,
                     int partAlpha, bool translateBySlot = true);

// A colour range (or comment item) head: true when value lies inside its bounds. Bound
// devices are read in the given format and size; both bounds are divided by divisor.
bool rangeHeadMatches(const uint8_t *head, double value, uint8_t format, uint8_t size, double divisor = 1.0);
// A DeviceLimitRecord's bounds against value, read and compared as the range head.
bool limitRecordPasses(const uint8_t *record, double value, uint8_t format, uint8_t size);

// Mask, then shift, then formula, each only when its mode bits are set. deviceFormat picks
// how the current value enters the formula (as a float's bits, else unsigned).
int32_t runValuePipeline(ValueOperationBlock &block, uint32_t raw, uint8_t deviceFormat, bool is32Bit);

// The library picture "Parts/<number>.png" of the project folder; empty when missing,
// undecodable or when the resolved path leaves the "Parts/" folder.
QPixmap loadLibraryPicture(uint16_t number);
// root joined with relative when the result stays inside root; else an empty string.
QString resolveInside(const QString &root, const QString &relative);

} // namespace partframe
