/*
 * Decodes comment state blocks and comment entries by copying fields out of raw bytes at fixed
 * offsets, turns NUL-ended UTF-16 into QString, and fetches texts and looks from commentStore.
 * Blink::step blanks a label for one tick in each period, and paint draws the label's lines itself
 * over an optional picture, with an optional frame. All of this sits below the bit and word
 * comment parts: they fill a PaintLook and a Blink from their state blocks and call these
 * functions on each tick and paint.
 */
#include "parts/display/commentlook.h"

#include "core/commentstore.h"
#include "parts/display/partframe.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <cstring>

namespace commentlook {

namespace {
// memcpy lets a field sit at any offset, aligned or not; the value is read in host byte order.
template <typename T> T readAt(const uint8_t *base, int offset) {
    T value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}
} // namespace

uint32_t StateBlock::color() const {
    return readAt<uint32_t>(bytes.data(), 2);
}

uint16_t StateBlock::number() const {
    return readAt<uint16_t>(bytes.data(), 10);
}

QString StateBlock::ownText() const {
    // The own text starts at 12 and runs 1024 bytes, so 12 + 1024 = 1036 reaches exactly the end
    // of the block.
    return utf16Text(bytes.data() + 12, kOwnTextBytes);
}

QString utf16Text(const uint8_t *data, int bytes) {
    // An odd byte count drops its last byte: 5 bytes give 2 units.
    const int units = bytes / 2;
    int length = 0;
    while (length < units && readAt<uint16_t>(data, length * 2) != 0)
        ++length;
    QString text(length, Qt::Uninitialized);
    // Each 16-bit unit becomes one QChar, so a surrogate pair stays two units, as UTF-16 in
    // QString expects.
    for (int i = 0; i < length; ++i)
        text[i] = QChar(readAt<uint16_t>(data, i * 2));
    return text;
}

uint8_t blinkPeriod(uint8_t mode) {
    // A higher mode gives a shorter period, so it blinks faster: mode 1 blanks every 8th tick,
    // mode 3 every 2nd.
    switch (mode) {
    case 1:
        return 8;
    case 2:
        return 4;
    case 3:
        return 2;
    default:
        return 0;
    }
}

Look entryLook(const uint8_t *entry) {
    // No entry gives the default Look, colour 0 and no blink, which lookupLook falls back to when
    // the store has none.
    if (!entry) return {};
    return {readAt<uint32_t>(entry, 2), entry[10]};
}

CommentText lookup(bool groupMode, uint16_t group, uint16_t number, const QString &parentName) {
    CommentText t;
    t.text = groupMode ? commentStore.text(parentName, group, number, &t.fontSize)
                       : commentStore.listText(number, &t.fontSize);
    return t;
}

Look lookupLook(bool groupMode, uint16_t group, uint16_t number) {
    const CommentEntry *entry =
        groupMode ? commentStore.groupEntryAt(group, number) : commentStore.entryAt(number);
    return entryLook(entry ? entry->data() : nullptr);
}

bool Blink::step(QLabel &label) {
    // The counter advances before the check, so with period 4 ticks 1 to 3 restore currentText and
    // tick 4 blanks; counter 0 is never tested.
    ++counter;
    const uint8_t period = blinkPeriod(mode);
    if (period == 0) return false;
    if (counter % period == 0) {
        // The shown text is saved just before blanking, so the restore ticks bring back whatever
        // the label last showed.
        currentText = label.text();
        label.setText(QString());
        counter = 0;
    } else {
        label.setText(currentText);
    }
    return true;
}

void paint(QLabel &label, const PaintLook &look) {
    QPainter p(&label);
    const QRect whole = label.rect();
    const int b = look.borderWidth;
    // The content rectangle is inset by the border width on every side; the picture fills it when
    // a frame is drawn, else the whole label.
    const QRect content = whole.adjusted(b, b, -b, -b);
    if (look.pictureFlag && look.picture && !look.picture->isNull())
        p.drawPixmap(look.frameFlag ? content : whole, *look.picture);

    QFont font = QGuiApplication::font();
    const int pixels = partframe::scaledFontPixels(look.fontSize);
    if (pixels > 0) font.setPixelSize(pixels);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    p.setFont(font);
    // The text colour borrows the frame colour's alpha byte.
    QPen pen(partframe::colorWithAlpha(look.textColor, partframe::alphaOf(look.frameColor)));
    pen.setStyle(look.borderStyle);
    p.setPen(pen);
    const QFontMetrics metrics(font);

    const QStringList lines = label.text().split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QRect row = look.frameFlag ? QRect(b, b + i * pixels, whole.width() - 2 * b, pixels)
                                   : QRect(0, i * pixels, whole.width(), pixels);
        const int wide = metrics.horizontalAdvance(lines[i]);
        // A line wider than its row is widened and left-aligned so its start stays in view;
        // narrower lines keep the label's alignment.
        if (wide > row.width()) {
            row.setWidth(wide);
            p.drawText(row, int(Qt::AlignLeft | Qt::AlignVCenter), lines[i]);
        } else {
            p.drawText(row, int(label.alignment()), lines[i]);
        }
    }
    if (look.frameFlag) {
        QPen framePen(partframe::colorWord(look.frameColor));
        // The pen is centred on the outline, so only about b pixels of its 2·b width fall inside
        // the label.
        framePen.setWidth(2 * b);
        framePen.setStyle(look.borderStyle);
        p.setPen(framePen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(whole);
    }
}

} // namespace commentlook
