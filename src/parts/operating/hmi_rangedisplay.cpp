/*
 * Shows a numeric input's allowed range as text, for example "0 <= $W <= 100". The range comes
 * from the raw limit block and the optional format block. Device limits are read and constant
 * limits taken as stored; then both are scaled by decimals and shown in decimal or hexadecimal.
 * picture decodes the stored bytes each time it is called.
 */
#include "parts/operating/hmi_rangedisplay.h"

#include "core/conditions.h"
#include "core/valuehelpers.h"
#include "parts/operating/inputinfo.h"

#include <cmath>
#include <cstring>

namespace {
// Codes 1 to 3 map to <, <= and !=; any other code gives no sign.
const char *lowerText(uint8_t code) {
    switch (code) {
    case 1:
        return "<";
    case 2:
        return "<=";
    case 3:
        return "!=";
    default:
        return "";
    }
}

// The upper side names equality too, which the lower side leaves unwritten.
const char *upperText(uint8_t code) {
    return code == 0 ? "==" : lowerText(code);
}

// Keeps the low 32 bits of the whole part, so -1 prints as ffffffff. Non-finite and huge values
// print 0.
QString hexOf(double v) {
    if (!std::isfinite(v) || std::fabs(v) > 9.2e18) return QStringLiteral("0");
    return QString::number(uint32_t(uint64_t(int64_t(v))), 16);
}
} // namespace

void HMI_RangeDisplay::showRange(const uint8_t *inputBlock, const uint8_t *inputInfo) {
    if (!inputBlock) return;
    LimitBlock block;
    std::memcpy(&block, inputBlock, sizeof block);
    InputInfo info{};
    if (inputInfo) std::memcpy(&info, inputInfo, sizeof info);
    const uint8_t format = block.tag.format();
    // Width code 3 reads device limits with size flag 1; every other width uses 0.
    const uint8_t size = block.tag.width() == 3 ? 1 : 0;
    double low =
        block.lowerIsDevice() ? ValueHelpers::readValue(format, size, block.lowerTag) : block.lowerConstant;
    double high =
        block.upperIsDevice() ? ValueHelpers::readValue(format, size, block.upperTag) : block.upperConstant;
    // Scaled the same way as the input: only format 4 on a non-float device.
    if (info.displayFormat == 4 && format != kFormatFloat) {
        const double d = std::pow(10.0, info.decimals);
        low /= d;
        high /= d;
    }
    QString lowText, highText;
    if (displayMode() == 0) {
        lowText = QString::number(low, 'g', 6);
        highText = QString::number(high, 'g', 6);
    } else {
        // A constant limit shows its own constant; a device limit the value read.
        lowText = hexOf(block.lowerIsDevice() ? low : block.lowerConstant);
        highText = hexOf(block.upperIsDevice() ? high : block.upperConstant);
    }
    // The multi-argument arg fills %1, %2, %5 and %6 in order. A second code of 0 shows only the
    // lower side.
    if (block.secondCode != 0)
        setText(QStringLiteral("%1 %2 $W %5 %6")
                    .arg(lowText, QLatin1String(lowerText(block.firstCode)),
                         QLatin1String(upperText(block.secondCode)), highText));
    else
        setText(QStringLiteral("%1 %2 $W").arg(lowText, QLatin1String(lowerText(block.firstCode))));
    update();
}

// Empty bytes, or bytes that fail to decode, give a null pixmap.
QPixmap HMI_RangeDisplay::picture() const {
    QPixmap pixmap;
    if (!m_bytes.isEmpty())
        pixmap.loadFromData(reinterpret_cast<const uchar *>(m_bytes.constData()), uint(m_bytes.size()));
    return pixmap;
}
