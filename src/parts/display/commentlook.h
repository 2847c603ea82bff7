#pragma once
// What the bit comment and the word comment share: the state block that says where a text
// comes from and how it looks, the lookup of that text in the comment store, the blinking by
// blanking the label, and the painting of the label's lines over an optional picture and frame.
#include <QPixmap>
#include <QString>
#include <Qt>
#include <array>
#include <cstdint>

class QLabel;

namespace commentlook {

inline constexpr int kStateBlockSize = 1036;
inline constexpr int kOwnTextBytes = 1024;

// One CommentStateBlock, kept as the file gives it.
struct StateBlock {
    std::array<uint8_t, kStateBlockSize> bytes{};

    bool ownLook() const { return bytes[0] != 0; }
    uint8_t source() const { return bytes[1] & 0x03; }
    uint8_t blinkMode() const { return (bytes[1] >> 4) & 0x03; }
    uint32_t color() const;
    uint16_t number() const;
    QString ownText() const;
};

// UTF-16 text of at most `bytes` bytes, ending at its first NUL or, without one, at the end
// of the block.
QString utf16Text(const uint8_t *data, int bytes);

// Blink period in ticks of a blink mode; 0 for no blink (mode 0, and modes above 3, which
// have no period of their own).
uint8_t blinkPeriod(uint8_t mode);

// The colour and blink mode a text takes: its own, or those of its comment entry.
struct Look {
    uint32_t color = 0;
    uint8_t blinkMode = 0;
};
// The comment entry's colour (u32 at 2) and blink mode (byte at 10).
Look entryLook(const uint8_t *entry);

// A text of the comment store with the font size it carries (0 when it has none).
struct CommentText {
    QString text;
    int fontSize = 0;
};
// groupMode: comment `number` of `group` in the text set of the screen named parentName;
// otherwise the comment list's text of `number`.
CommentText lookup(bool groupMode, uint16_t group, uint16_t number, const QString &parentName);
Look lookupLook(bool groupMode, uint16_t group, uint16_t number);

// The blank-and-restore blinking of a comment label.
struct Blink {
    uint8_t mode = 0;
    uint32_t counter = 0;
    QString currentText; // what the label shows outside its blank phase

    // One PartTickEvent: false when the mode does not blink (nothing changed).
    bool step(QLabel &label);
};

// What the painting needs of a comment part.
struct PaintLook {
    const QPixmap *picture = nullptr;
    bool pictureFlag = false;
    bool frameFlag = false;
    int borderWidth = 0;
    Qt::PenStyle borderStyle = Qt::SolidLine;
    int fontSize = 0; // design scale
    uint32_t textColor = 0;
    uint32_t frameColor = 0; // its alpha byte is also the text's
};
void paint(QLabel &label, const PaintLook &look);

} // namespace commentlook
