/*
 * Reads a fixed text part from its 122-byte record in the constructor and draws it in paintEvent.
 * The low nibble of the options picks the source: 0 draws the label's pixmap, 1 a list text and 2
 * a group comment from commentStore. Other sources draw only the background. Bit 0x100 lays the
 * lines out as columns instead of rows, bit 0x200 fills the box, and bits 4–7 give the alignment.
 * The painter is rotated by the record's angle about its centre.
 */
#include "parts/display/hmi_text.h"

#include "core/commentstore.h"
#include "parts/display/partframe.h"

#include <QFontMetrics>
#include <QPainter>
#include <cstring>

namespace {

// Copies sizeof(T) bytes from payload + offset, so fields at any alignment can be read.
template <typename T> T at(const char *payload, int offset) {
    T value;
    std::memcpy(&value, payload + offset, sizeof value);
    return value;
}

} // namespace

HMI_Text::HMI_Text(QWidget *parent, const char *payload) : QLabel(parent) {
    setObjectName(QStringLiteral("text"));
    if (!payload) return;
    m_boxX = at<int16_t>(payload, 0);
    m_boxY = at<int16_t>(payload, 2);
    m_boxWidth = at<uint16_t>(payload, 4);
    m_boxHeight = at<uint16_t>(payload, 6);
    m_options = at<uint16_t>(payload, 8);
    m_fontSize = at<uint16_t>(payload, 74);
    m_lineCount = at<uint8_t>(payload, 77);
    m_group = at<uint16_t>(payload, 78);
    m_number = at<uint16_t>(payload, 80);
    m_gap = at<uint8_t>(payload, 82);
    m_textColor = at<uint32_t>(payload, 83);
    m_backColor = at<uint32_t>(payload, 87);
    m_patternColor = at<uint32_t>(payload, 91);
    m_fillCode = at<uint8_t>(payload, 95);
    m_angle = at<int32_t>(payload, 96);
    m_centreX = at<uint16_t>(payload, 116);
    m_centreY = at<uint16_t>(payload, 118);
    // Fill code 1 is the plain background; codes above 12 have no pattern of their own.
    m_brushStyle = partframe::fillPatternStyle(uint8_t(std::min<uint16_t>(m_fillCode, 255)));

    // Codes 0, 1 and 2 mean start, centre and end (top to bottom when vertical, left to right
    // otherwise); larger codes keep QLabel's default alignment.
    const int code = (m_options >> 4) & 0x0F;
    if (verticalText()) {
        static constexpr Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignCenter, Qt::AlignBottom};
        if (code <= 2) setAlignment(vertical[code]);
    } else {
        static constexpr Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignCenter, Qt::AlignRight};
        if (code <= 2) setAlignment(horizontal[code]);
    }
}

HMI_Text::~HMI_Text() = default;

void HMI_Text::setSlotOffset(int16_t x, int16_t y) {
    m_slotX = x;
    m_slotY = y;
}

void HMI_Text::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // Translating to the centre, rotating by the angle in degrees and translating back turns the
    // drawing about that point; an angle of 0 leaves it unchanged.
    p.translate(m_centreX, m_centreY);
    p.rotate(m_angle);
    p.translate(-int(m_centreX), -int(m_centreY));

    const bool rotated = m_angle != 0;
    // When rotated, the box is placed at its record position plus the slot offset, minus the
    // widget's own position. For example, box x 120, slot 10 and widget x 100 give bx 30;
    // unrotated, the box starts at the widget origin.
    const int bx = rotated ? m_boxX + m_slotX - x() : 0;
    const int by = rotated ? m_boxY + m_slotY - y() : 0;
    const uint16_t source = textSource();

    if (source == 0) {
        const QPixmap picture = pixmap();
        if (!picture.isNull()) p.drawPixmap(bx, by, picture);
        return;
    }

    const QRect box(bx, by, m_boxWidth, m_boxHeight);
    // The box is filled only when bit 0x200 is set and the fill code is non-zero: first the back
    // colour, then the pattern brush over it.
    if ((m_options & 0x200) && m_fillCode > 0) {
        p.fillRect(box, partframe::colorWord(m_backColor));
        p.fillRect(box, QBrush(partframe::colorWord(m_patternColor), Qt::BrushStyle(m_brushStyle)));
    }
    if (source != 1 && source != 2) return;
    // Rows or columns share the box; without any there is nothing to divide it into.
    if (m_lineCount == 0) return;

    int commentFontSize = 0;
    // Source 1 looks a list text up by number, and source 2 by the parent's object name, group and
    // number. A non-zero font size returned by the store overrides the record's size.
    const QString text = source == 1
                             ? commentStore.listText(m_number, &commentFontSize)
                             : commentStore.text(parentWidget() ? parentWidget()->objectName() : QString(),
                                                 m_group, m_number, &commentFontSize);
    QFont font(QString::fromLatin1(partframe::kPanelFontFamily));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    const int pixels = commentFontSize > 0 ? commentFontSize : m_fontSize;
    if (pixels > 0) font.setPixelSize(pixels);
    p.setFont(font);
    p.setPen(partframe::colorWord(m_textColor));
    const QFontMetrics metrics(font);
    const int lineHeight = metrics.height();

    QStringList lines = text.split(QLatin1Char('\n'));
    // Lines beyond the line count are not drawn.
    const int n = std::min<int>(int(lines.size()), m_lineCount);
    const int shared = m_lineCount - 1;

    if (!verticalText()) {
        // Row pitch is the height left after the gaps, divided by the line count. For example,
        // height 60, 3 lines and gap 3 give (60 - 6) / 3 = 18, so rows start at 0, 21 and 42.
        const uint8_t pitch = uint8_t((int(m_boxHeight) - shared * int(m_gap)) / int(m_lineCount));
        for (int i = 0; i < n; ++i) {
            int top = i * (pitch + m_gap);
            // Rotated group comments step by the font's line height instead of the pitch.
            if (rotated && source == 2) top = i * (lineHeight + m_gap);
            int height = lineHeight;
            // List texts at font size 11 or 12 get one extra pixel of row height when not rotated.
            if (!rotated && source == 1 && (m_fontSize == 11 || m_fontSize == 12)) ++height;
            const QRect row =
                rotated ? QRect(bx, by + top + 1, m_boxWidth, height) : QRect(0, top, m_boxWidth, height);
            // A line wider than the box is left-aligned, so it starts at the box edge before
            // wrapping.
            const bool wide = metrics.horizontalAdvance(lines[i]) > int(m_boxWidth);
            const Qt::Alignment align = wide ? Qt::Alignment(Qt::AlignLeft) : alignment();
            p.drawText(row, int(align | Qt::TextWrapAnywhere), lines[i]);
        }
        return;
    }

    const uint8_t pitch = uint8_t((int(m_boxWidth) - shared * int(m_gap)) / int(m_lineCount));
    // Column width is the font size rounded down to an odd number: 12 gives 11, and 11 stays 11.
    const int columnWidth = (m_fontSize % 2 == 0) ? m_fontSize - 1 : m_fontSize;
    for (int i = 0; i < n; ++i) {
        QString line = lines[i];
        // Spaces become ideographic spaces (U+3000), so a blank keeps a full-width cell in a
        // vertical column.
        line.replace(QLatin1Char(' '), QChar(0x3000));
        const int left = i * (pitch + m_gap);
        const QRect column = rotated ? QRect(bx + left + 1, by, columnWidth, m_boxHeight)
                                     : QRect(left, 0, columnWidth, m_boxHeight);
        // A column whose characters times the line height exceed the box height is aligned to the
        // top.
        const bool tall = qsizetype(line.size()) * lineHeight > qsizetype(m_boxHeight);
        const Qt::Alignment align = tall ? Qt::Alignment(Qt::AlignTop) : alignment();
        p.drawText(column, int(align | Qt::TextWrapAnywhere), line);
    }
}
