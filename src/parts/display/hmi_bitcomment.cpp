/*
 * A QLabel that shows the comment chosen by one bit of a PLC device, using an ON and an OFF state
 * block read from the part's payload. The constructor decodes the payload at fixed offsets. Each
 * PartRefreshEvent reads the device and rebuilds the text through updateText when the value
 * changes or a rebuild is forced. Each PartTickEvent steps the blinking. Painting goes through
 * commentlook::paint, so QLabel never draws its own text.
 */
#include "parts/display/hmi_bitcomment.h"

#include "core/plcaccess.h"
#include "core/valuehelpers.h"
#include "screen/pagetick.h"
#include "screen/partevents.h"

#include <cstring>

namespace {
template <typename T> T at(const char *base, int offset) {
    T value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}

bool namedIsr(const DeviceTag &tag) {
    // The compare is bounded by the name array, so a name that fills the array without a NUL still
    // compares.
    return std::strncmp(tag.name, "ISR", sizeof tag.name) == 0;
}
} // namespace

HMI_BitComment::HMI_BitComment(QWidget *parent, const char *payload) : QLabel(parent) {
    setObjectName(QStringLiteral("bitcomment"));
    setTextFormat(Qt::PlainText);
    // A null payload leaves the label at its defaults: no size, blocks or tags.
    if (!payload) return;
    resize(at<uint16_t>(payload, 2475), at<uint16_t>(payload, 2477));
    // The byte at 55 is passed through but setOptionsAndFont ignores it; the font size is read
    // again below.
    setOptionsAndFont(uint8_t(payload[58]), uint8_t(payload[57]), uint8_t(payload[55]), uint8_t(payload[88]));
    std::memcpy(&m_groupTag, payload + 59, sizeof m_groupTag);
    std::memcpy(&m_bitTag, payload + 89, sizeof m_bitTag);
    m_frameColor = at<uint32_t>(payload, 82);
    m_fixedGroup = at<uint16_t>(payload, 80);
    std::memcpy(m_onBlock.bytes.data(), payload + 375, commentlook::kStateBlockSize);
    // The OFF block follows straight after the ON block: 375 + 1036 = 1411.
    std::memcpy(m_offBlock.bytes.data(), payload + 1411, commentlook::kStateBlockSize);
    std::memcpy(&m_condition, payload + 110, sizeof m_condition);
    // The design size is what the label falls back to whenever the found text carries no font size
    // of its own.
    m_designFontSize = m_currentFontSize = at<uint16_t>(payload, 55);
    setBorder(uint8_t(payload[86]), uint8_t(payload[87]));
}

HMI_BitComment::~HMI_BitComment() = default;

void HMI_BitComment::setOptionsAndFont(uint8_t option, uint8_t alignment, uint8_t, uint8_t level) {
    // option: bit 0 group mode, bit 1 group number from a device, bit 2 picture, bit 3 frame.
    m_option = option;
    m_gate.level = level;
    static constexpr Qt::Alignment aligns[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignCenter,
                                               Qt::AlignRight | Qt::AlignVCenter};
    // Alignment 0 is left, 1 centre, 2 right; any other value gives none.
    setAlignment(alignment <= 2 ? aligns[alignment] : Qt::Alignment());
    m_pictureFlag = option & 0x04;
    m_frameFlag = option & 0x08;
}

void HMI_BitComment::setBorder(uint8_t style, uint8_t width) {
    m_borderWidth = width;
    setIndent(width);
    partframe::mapBorderStyle(style, m_borderStyle);
}

void HMI_BitComment::loadBackgroundPicture(const uchar *bytes, uint32_t length) {
    // The old picture is dropped first, so a null, empty or unreadable input leaves none.
    m_background = QPixmap();
    if (bytes && length) m_background.loadFromData(bytes, length);
}

void HMI_BitComment::refresh() {
    if (m_condition.mode() != 0 && ValueHelpers::conditionBlocked(m_condition)) {
        // While the condition blocks, the next unblocked refresh is forced to rebuild; the text
        // itself is left as it is.
        m_force = true;
        if (!text().isEmpty()) update();
        return;
    }
    plcAccess.readDevice(m_bitTag);
    // The whole device value is compared, so a change in any of its bits rebuilds the text, not
    // only the watched bit.
    const int32_t value = m_bitTag.value;
    // The group number may have changed while the bit did not.
    if (m_option & 0x02) updateText();
    if (textSetChanged) updateText();
    // m_force is set by blinking and by a blocked condition.
    if (m_force || value != m_lastValue) {
        m_lastValue = value;
        updateText();
        m_force = false;
    }
}

void HMI_BitComment::updateText() {
    plcAccess.readDevice(m_bitTag);
    uint8_t bit;
    if (m_bitTag.kind == kKindWord) {
        bit = m_bitTag.bitNumber();
    } else if (namedIsr(m_bitTag)) {
        bit = uint8_t(m_bitTag.address & 0x0F);
        // For an ISR device the bit comes from the address's low four bits and is written into the
        // tag's flags.
        m_bitTag.flags = uint16_t((m_bitTag.flags & ~0x0F) | bit);
    } else {
        bit = m_bitTag.bitInByte();
    }
    // A value of 0x0008 with bit 3 gives state 1, which selects the ON block.
    m_state = uint8_t((uint32_t(m_bitTag.value) >> bit) & 1);

    const commentlook::StateBlock &block = m_state ? m_onBlock : m_offBlock;
    commentlook::CommentText found;
    // Source 2 takes the text from the comment store, 3 from the block itself; any other source
    // leaves the text empty.
    switch (block.source()) {
    case 2: {
        const bool groupMode = m_option & 0x01;
        uint16_t group = m_fixedGroup;
        // The group number is read from its device only when both bit 0 and bit 1 are set;
        // otherwise the fixed group applies.
        if (groupMode && (m_option & 0x02)) {
            plcAccess.readDevice(m_groupTag);
            group = uint16_t(m_groupTag.value);
        }
        const commentlook::Look look = block.ownLook()
                                           ? commentlook::Look{block.color(), block.blinkMode()}
                                           : commentlook::lookupLook(groupMode, group, block.number());
        m_textColor = look.color;
        m_blink.mode = look.blinkMode;
        // The parent's objectName picks the screen whose text set is searched in group mode.
        const QString parentName = parentWidget() ? parentWidget()->objectName() : QString();
        found = commentlook::lookup(groupMode, group, block.number(), parentName);
        break;
    }
    case 3:
        m_textColor = block.color();
        m_blink.mode = block.blinkMode();
        found.text = block.ownText();
        break;
    default:
        break; // no text; colour and blinking stay
    }
    // The blink restores this new text, so a change of text shows through the blinking.
    m_blink.currentText = found.text;
    m_currentFontSize = found.fontSize != 0 ? uint16_t(found.fontSize) : m_designFontSize;
    setText(found.text);
}

void HMI_BitComment::blinkStep() {
    // Any blinking mode forces the next refresh to rebuild the text.
    if (m_blink.step(*this)) m_force = true;
}

bool HMI_BitComment::event(QEvent *event) {
    // An event the gate consumes stops here and reaches neither the handlers below nor QLabel.
    if (m_gate.consumes(*this)) return true;
    if (event->type() == PartRefreshEvent) {
        refresh();
        return true;
    }
    if (event->type() == PartTickEvent) {
        blinkStep();
        return true;
    }
    return QLabel::event(event);
}

void HMI_BitComment::paintEvent(QPaintEvent *) {
    // QLabel::paintEvent is not called, so only commentlook::paint draws the label.
    commentlook::PaintLook look;
    look.picture = &m_background;
    look.pictureFlag = m_pictureFlag;
    look.frameFlag = m_frameFlag;
    look.borderWidth = m_borderWidth;
    look.borderStyle = m_borderStyle;
    look.fontSize = m_currentFontSize;
    look.textColor = m_textColor;
    look.frameColor = m_frameColor;
    commentlook::paint(*this, look);
}
