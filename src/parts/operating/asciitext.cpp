/*
 * Converts between device words and ASCII text, and draws the ASCII parts. read walks the tag word
 * by word through plcAccess, splits each 16-bit value into two bytes in the chosen order and ends
 * the text at the first zero byte. printable and hexText together turn typed text into the digit
 * string of a block write. paint lays the picture, frame and text in the part's rectangle.
 */
#include "parts/operating/asciitext.h"

#include "core/plcaccess.h"
#include "parts/display/numberlook.h"
#include "parts/display/partframe.h"

#include <QPixmap>

namespace asciitext {

QString read(DeviceTag tag, int count, bool lowByteFirst) {
    QByteArray bytes;
    bytes.reserve(count);
    const int32_t first = tag.offset;
    // Each pass reads one word and adds up to two bytes. With an odd count the last word's second
    // byte is dropped: count 3 with lowByteFirst keeps lo, hi, lo.
    while (bytes.size() < count) {
        plcAccess.readDevice(tag);
        const uint16_t word = uint16_t(tag.value);
        const char lo = char(word & 0xFF);
        const char hi = char(word >> 8);
        bytes.append(lowByteFirst ? lo : hi);
        if (bytes.size() < count) bytes.append(lowByteFirst ? hi : lo);
        tag.value = 0;
        tag.offset += 2;
    }
    tag.offset = first;
    // With no zero byte all count bytes are kept; otherwise the text ends just before the first
    // zero.
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0) bytes.truncate(end);
    return QString::fromLatin1(bytes);
}

QByteArray printable(const QByteArray &typed, int count) {
    QByteArray out;
    // Non-printable bytes are skipped rather than counted, so count limits the characters kept,
    // not the ones looked at.
    for (char c : typed) {
        if (out.size() >= count) break;
        if (uchar(c) >= 0x20 && uchar(c) <= 0x7E) out.append(c);
    }
    return out;
}

QByteArray hexText(const QByteArray &text, int count, bool lowByteFirst, bool padSpaces) {
    const char pad = padSpaces ? 0x20 : 0x00;
    QByteArray bytes;
    const qsizetype n = text.size();
    // Low byte first swaps each pair. For "ABC" the bytes become B, A, then the pad byte, then C,
    // so the odd last character takes the high half of its word.
    if (lowByteFirst) {
        for (qsizetype i = 0; i + 1 < n; i += 2) {
            bytes.append(text[i + 1]);
            bytes.append(text[i]);
        }
        if (n % 2) {
            bytes.append(pad);
            bytes.append(text[n - 1]);
        }
    } else {
        bytes = text;
    }
    QByteArray hex = bytes.toHex().toUpper();
    // For count 4 there are 8 digits: "AB" high byte first gives "4142", then "41422020" with
    // padSpaces or "41420000" without.
    const qsizetype digits = qsizetype(2) * count;
    if (padSpaces) {
        while (hex.size() + 2 <= digits)
            hex.append("20");
    }
    if (hex.size() < digits) hex.append(QByteArray(digits - hex.size(), '0'));
    return hex;
}

void paint(QPainter &p, const QRect &whole, const Look &look, const QByteArray &pictureBytes,
           const QString &text, Qt::Alignment alignment, bool textInWholeOverPicture) {
    p.setFont(partframe::numberFont(look.spacing, look.fontSize));
    const int b = look.borderWidth;
    const QRect inner = whole.adjusted(b, b, -b, -b);
    const int frameAlpha = partframe::alphaOf(look.frameColor);
    QRect textArea = inner;
    // Without a picture only the frame line is drawn, and the text stays inside the border.
    if (!look.picture) {
        partframe::paintFrameLine(p, whole, look.frameColor, frameAlpha, b, look.penStyle, false);
    } else {
        // With frameAroundPicture the picture fills the inner area and the frame is drawn over its
        // edge. Otherwise the picture covers the whole rectangle, no frame is drawn and the text
        // uses the whole rectangle.
        const QRect pictureArea = look.frameAroundPicture ? inner : whole;
        QPixmap pixmap;
        // A picture that does not decode leaves only frame and text.
        if (!pictureBytes.isEmpty() &&
            pixmap.loadFromData(reinterpret_cast<const uchar *>(pictureBytes.constData()),
                                uint(pictureBytes.size())))
            p.drawPixmap(pictureArea, pixmap);
        if (look.frameAroundPicture) {
            partframe::paintFrameLine(p, whole, look.frameColor, frameAlpha, b, look.penStyle, true);
            // The input passes true and writes across the border over a framed picture; the
            // display keeps its text to the inner area.
            textArea = textInWholeOverPicture ? whole : inner;
        } else {
            textArea = whole;
        }
    }
    // The text colour is drawn with the alpha taken from its own value.
    p.setPen(partframe::colorWithAlpha(look.textColor, partframe::alphaOf(look.textColor)));
    p.drawText(textArea, int(alignment), text);
}

} // namespace asciitext
