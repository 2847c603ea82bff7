/*
 * Helpers shared by the display parts. They cover the security gate that shrinks a part below the
 * user's level, conversions of colour, border, alignment and fill codes, the state texts painted
 * from an appearance record, and range and limit tests on byte records. They also cover the value
 * pipeline of mask, shift and formula, and loading library pictures kept inside the project's
 * Parts folder. An installed slot origin source shifts the texts of parts named with sp1 or sp2.
 */
#include "parts/display/partframe.h"

#include "core/commentstore.h"
#include "core/devicetypes.h"
#include "core/plcaccess.h"
#include "core/securitystore.h"
#include "core/valuehelpers.h"
#include "screen/screenloader.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstring>

namespace partframe {

namespace {

// A function-local static, so it exists before its first use; it stays empty until
// setSlotOriginSource is called.
std::function<QPoint(int)> &slotOriginSource() {
    static std::function<QPoint(int)> source;
    return source;
}

template <typename T> T readAt(const uint8_t *base, int offset) {
    T value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}

// A bound is the double at constantAt unless fromDevice is set, in which case the tag at tagAt is
// read.
double boundValue(const uint8_t *tagAt, bool fromDevice, const uint8_t *constantAt, uint8_t format,
                  uint8_t size) {
    if (!fromDevice) return readAt<double>(constantAt, 0);
    DeviceTag tag;
    std::memcpy(&tag, tagAt, sizeof tag);
    return ValueHelpers::readValue(format, size, tag);
}

} // namespace

bool SecurityGate::low() const {
    return securityStore.currentLevel() < level;
}

// Saves the size and shrinks the part once when the level drops, and restores it once when the
// level is met. It returns true only on the shrinking call. A part that is already 0×0 saves
// nothing, so each low call counts as the first.
bool SecurityGate::consumes(QWidget &part) {
    const bool isLow = low();
    if (isLow && savedWidth == 0 && savedHeight == 0) {
        savedWidth = uint16_t(part.width());
        savedHeight = uint16_t(part.height());
        part.resize(0, 0);
        return true;
    }
    if (!isLow && savedWidth != 0 && savedHeight != 0) {
        // Cleared before the resize: the resize event it sends comes through here again.
        const QSize size(savedWidth, savedHeight);
        savedWidth = savedHeight = 0;
        part.resize(size);
    }
    return false;
}

QColor colorWord(uint32_t word) {
    // Red is in the low byte, then green, blue and alpha: 0x80FF0000 is blue with alpha 128.
    return QColor(int(word & 0xFF), int((word >> 8) & 0xFF), int((word >> 16) & 0xFF), int(word >> 24));
}

QColor colorWithAlpha(uint32_t word, int alpha) {
    // alpha replaces the word's top byte, and only its low 8 bits count, so 256 gives 0.
    return QColor(int(word & 0xFF), int((word >> 8) & 0xFF), int((word >> 16) & 0xFF), alpha & 0xFF);
}

bool mapBorderStyle(uint8_t code, Qt::PenStyle &style) {
    // Codes 0–4 map to the Qt pen style one higher: 0 → SolidLine, 4 → DashDotDotLine.
    if (code > 4) return false;
    style = static_cast<Qt::PenStyle>(code + 1);
    return true;
}

Qt::Alignment alignmentFromCode(uint8_t code) {
    // The row is code / 3 and the column is code % 3: 5 → vertical centre, right. Codes above 8
    // give no alignment.
    if (code > 8) return {};
    static constexpr Qt::AlignmentFlag vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    static constexpr Qt::AlignmentFlag horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    return vertical[code / 3] | horizontal[code % 3];
}

int scaledFontPixels(int size) {
    // Scales by 1.105 and rounds half up for non-negative sizes: 12 → 13.26 + 0.5 → 13.
    return int(std::trunc(size * 1.105 + 0.5));
}

Qt::BrushStyle fillPatternStyle(uint8_t code) {
    static constexpr Qt::BrushStyle styles[] = {Qt::HorPattern,    Qt::VerPattern,    Qt::FDiagPattern,
                                                Qt::BDiagPattern,  Qt::CrossPattern,  Qt::DiagCrossPattern,
                                                Qt::Dense6Pattern, Qt::Dense5Pattern, Qt::Dense4Pattern,
                                                Qt::Dense3Pattern, Qt::Dense2Pattern};
    // Codes 2–12 map onto the eleven patterns; 0, 1 and codes above 12 give no pattern.
    if (code < 2 || code > 12) return Qt::NoBrush;
    return styles[code - 2];
}

void setSlotOriginSource(std::function<QPoint(int slot)> source) {
    slotOriginSource() = std::move(source);
}

void resetSlotOriginSource() {
    slotOriginSource() = nullptr;
}

QPoint slotOriginFor(const QWidget &part) {
    const QString name = part.objectName();
    // A name containing sp1 gives slot 1 and one containing sp2 gives slot 2, tested in that
    // order; other parts, or an unset source, get (0, 0).
    const int slot = name.contains(QLatin1String("sp1")) ? 1 : name.contains(QLatin1String("sp2")) ? 2 : 0;
    if (slot == 0 || !slotOriginSource()) return {};
    return slotOriginSource()(slot);
}

void paintStateTexts(QPainter &painter, const QWidget &part, const uint8_t *appearance, const TextBox *boxes,
                     int partAlpha, bool translateBySlot) {
    if (!appearance || !boxes) return;
    const uint16_t recordFontSize = readAt<uint16_t>(appearance, 66);
    // Font size is at byte 66, text RGB at 69–71 and fill RGB at 73–75; the fill shows only when
    // byte 76 is non-zero, otherwise its alpha is 0.
    const QColor textColor(appearance[69], appearance[70], appearance[71], partAlpha & 0xFF);
    const QColor fillColor(appearance[73], appearance[74], appearance[75],
                           appearance[76] ? partAlpha & 0xFF : 0);

    QFont font(QString::fromLatin1(kPanelFontFamily));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    const QString parentName = part.parentWidget() ? part.parentWidget()->objectName() : QString();
    const QPoint slot = translateBySlot ? slotOriginFor(part) : QPoint();

    painter.save();
    for (int i = 0; i < kStateTextItems; ++i) {
        // Each item is 72 bytes, starting at offset 141. Source 1 takes a list comment, 2 a
        // grouped comment under the parent's name, and any other source is skipped.
        const uint8_t *item = appearance + 141 + 72 * i;
        const uint8_t source = item[0] & 0x0F;
        if (source != 1 && source != 2) continue;
        const int horizontal = (item[0] >> 4) % 3;
        const uint8_t mostLines = item[3];
        const uint16_t group = readAt<uint16_t>(item, 4);
        const uint16_t number = readAt<uint16_t>(item, 6);

        int commentFontSize = 0;
        const QString text = source == 1 ? commentStore.listText(number, &commentFontSize)
                                         : commentStore.text(parentName, group, number, &commentFontSize);
        const QStringList lines = text.split(QLatin1Char('\n'));
        // A comment's own font size wins over the record's; when both are 0, the font keeps the
        // size an earlier item set.
        const int pixels = commentFontSize > 0 ? commentFontSize : recordFontSize;
        if (pixels > 0) font.setPixelSize(pixels);
        painter.setFont(font);
        const QFontMetrics metrics(font);
        const int lineHeight = metrics.height();

        const TextBox &b = boxes[i];
        // Boxes are in screen coordinates; subtracting the part's position and adding the slot
        // origin gives part coordinates.
        const QRect box(b.x - part.x() + slot.x(), b.y - part.y() + slot.y(), b.width, b.height);
        painter.fillRect(box, fillColor);

        // At most mostLines lines, centred as a block: 3 lines of 16 pixels in a 100-high box at y
        // 0 start at 50 − 24 = 26.
        const int n = std::min<int>(mostLines, int(lines.size()));
        const int top = box.y() + box.height() / 2 - (n * lineHeight) / 2;
        static constexpr Qt::AlignmentFlag aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        painter.setPen(textColor);
        for (int j = 0; j < n; ++j) {
            const QRect lineRect(box.x(), top + j * lineHeight, box.width(), lineHeight);
            const bool wide = metrics.horizontalAdvance(lines[j]) > box.width();
            // A line wider than its box is left-aligned so its start stays visible.
            const Qt::Alignment align = (wide ? Qt::AlignLeft : aligns[horizontal]) | Qt::AlignVCenter;
            painter.drawText(lineRect, int(align), lines[j]);
        }
    }
    painter.restore();
}

// Mode word at 0, lower tag at 2 and constant at 46, upper tag at 23 and constant at 54,
// comparison codes at 45 and 44. A divisor of 0 or 1 leaves the bounds unchanged.
bool rangeHeadMatches(const uint8_t *head, double value, uint8_t format, uint8_t size, double divisor) {
    if (!head) return false;
    const uint16_t modes = readAt<uint16_t>(head, 0);
    double lower = boundValue(head + 2, (modes & 0x3) == 1, head + 46, format, size);
    double upper = boundValue(head + 23, ((modes >> 2) & 0x3) == 1, head + 54, format, size);
    if (divisor != 0.0 && divisor != 1.0) {
        lower /= divisor;
        upper /= divisor;
    }
    return !ValueHelpers::compareWithLimits(value, upper, lower, head[45], head[44]);
}

// The same test as a range head, but laid out from offset 24 and with no divisor.
bool limitRecordPasses(const uint8_t *record, double value, uint8_t format, uint8_t size) {
    if (!record) return false;
    const uint16_t modes = readAt<uint16_t>(record, 24);
    const double lower = boundValue(record + 26, (modes & 0x3) == 1, record + 70, format, size);
    const double upper = boundValue(record + 47, ((modes >> 2) & 0x3) == 1, record + 78, format, size);
    return !ValueHelpers::compareWithLimits(value, upper, lower, record[69], record[68]);
}

// Mask, then shift, then the formula when the pattern is non-zero. Kind 1 operands take the
// shifted value and kind 3 operands a fresh device read, each read as a float for float devices.
// Operand values are written back into block.
int32_t runValuePipeline(ValueOperationBlock &block, uint32_t raw, uint8_t deviceFormat, bool is32Bit) {
    uint32_t value = raw;
    if (block.maskMode())
        value =
            uint32_t(ValueHelpers::applyMask(int32_t(value), block.maskMode(), int32_t(block.maskConstant)));
    if (block.shiftMode())
        value = ValueHelpers::applyShift(value, block.shiftMode(), block.shiftCount(), is32Bit);
    if (block.pattern() == 0) return int32_t(value);
    const auto asOperand = [deviceFormat](uint32_t bits) {
        if (deviceFormat == kFormatFloat) {
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return double(f);
        }
        return double(bits);
    };
    for (FormulaOperand &operand : block.operands) {
        if (operand.kind == 1) {
            operand.value = asOperand(value);
        } else if (operand.kind == 3) {
            DeviceTag tag = operand.tag;
            plcAccess.readDevice(tag);
            operand.value = asOperand(uint32_t(tag.value));
        }
    }
    return ValueHelpers::evalFormula(block);
}

// Returns the joined path only when it lies strictly below root: an empty relative, "..", or a
// path leading out of root gives an empty string.
QString resolveInside(const QString &root, const QString &relative) {
    if (root.isEmpty()) return {};
    const QString rootPath = QDir::cleanPath(QDir(root).absolutePath());
    const QString joined = QDir::cleanPath(rootPath + QLatin1Char('/') + relative);
    if (!joined.startsWith(rootPath + QLatin1Char('/'))) return {};
    // Links are followed only as far as they stay inside the root.
    const QFileInfo rootInfo(rootPath);
    const QFileInfo target(joined);
    // The canonical check needs both paths to exist, so a missing file passes on the text check
    // alone.
    if (target.exists() && rootInfo.exists()) {
        const QString realRoot = rootInfo.canonicalFilePath();
        const QString realTarget = target.canonicalFilePath();
        if (!realTarget.startsWith(realRoot + QLatin1Char('/'))) return {};
    }
    return joined;
}

QPixmap loadLibraryPicture(uint16_t number) {
    // Pictures are looked up as <number>.png under Parts/; a refused path or a failed load returns
    // a null pixmap.
    const QString root = ScreenLoader::projectFilePath("Parts/");
    const QString path = resolveInside(root, QStringLiteral("%1.png").arg(number));
    QPixmap pixmap;
    if (!path.isEmpty()) pixmap.load(path);
    return pixmap;
}

} // namespace partframe
