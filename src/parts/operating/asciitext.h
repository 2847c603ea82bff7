#pragma once
// The character strings the ASCII parts keep in consecutive 16-bit device words: reading one
// back into text and packing typed text into the hexadecimal form of a block write.
#include "core/devicetypes.h"

#include <QByteArray>
#include <QPainter>
#include <QString>
#include <cstdint>

namespace asciitext {

inline constexpr int kDisplayMaxChars = 63; // the display's read buffer holds 64 bytes
inline constexpr int kInputMaxChars = 34;   // the input's write text holds 68 digits

// Reads count characters from the tag's words (two per word, low byte first or high byte first);
// a byte 0 ends the text. The tag's offset is kept.
QString read(DeviceTag tag, int count, bool lowByteFirst);

// Only printable ASCII (0x20-0x7E) is written, at most count characters of it.
QByteArray printable(const QByteArray &typed, int count);

// The text as two upper-case hex digits per byte in word order, padded to 2 x count digits
// ("20" per missing byte with padSpaces, else "0" per missing digit).
QByteArray hexText(const QByteArray &text, int count, bool lowByteFirst, bool padSpaces);

// How both parts draw: the frame and the text, over the kept picture when there is one.
struct Look {
    uint32_t textColor = 0;
    uint32_t frameColor = 0;
    uint8_t borderWidth = 0;
    Qt::PenStyle penStyle = Qt::SolidLine;
    int spacing = 1;
    int fontSize = 0;
    bool picture = false;
    bool frameAroundPicture = false;
};
void paint(QPainter &p, const QRect &whole, const Look &look, const QByteArray &pictureBytes,
           const QString &text, Qt::Alignment alignment, bool textInWholeOverPicture);

} // namespace asciitext
