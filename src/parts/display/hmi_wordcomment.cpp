/*
 * Shows a comment text chosen by a word device's value. The factory setters fill the devices,
 * items, colours and blocks. On each refresh event, the condition block may freeze the part.
 * Otherwise refresh reads the device, runs the value operations and picks the first item whose
 * range holds the result. That item's state block, or a block built from the part's defaults,
 * decides whether the text comes from the comment lookup, the last text, or the block's own text
 * and colour. setText runs only when the colour, the text or, for a matched item, the value or
 * group has changed.
 */
#include "parts/display/hmi_wordcomment.h"

#include "core/plcaccess.h"
#include "screen/pagetick.h"
#include "screen/partevents.h"

#include <cstring>

namespace {
// Copies sizeof(T) bytes from base + offset, so fields at any alignment can be read.
template <typename T> T at(const char *base, int offset) {
    T value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}

constexpr int kItemStateAt = 62; // the item's CommentStateBlock follows its range head
} // namespace

HMI_WordComment::HMI_WordComment(QWidget *parent, const char *payload) : QLabel(parent) {
    setObjectName(QStringLiteral("wordcomment"));
    setTextFormat(Qt::PlainText);
    if (!payload) return;
    // Payload bytes 730 and 732 hold the width and height, and byte 99 holds the security level.
    resize(at<uint16_t>(payload, 730), at<uint16_t>(payload, 732));
    m_gate.level = uint8_t(payload[99]);
}

HMI_WordComment::~HMI_WordComment() = default;

void HMI_WordComment::setExtraDevice(const char *tag) {
    // Copies the raw DeviceTag bytes; tag must point at a full tag, as it is not checked for null.
    std::memcpy(&m_wordTag, tag, sizeof m_wordTag);
}

void HMI_WordComment::setFontAndAlignment(uint16_t option, uint8_t alignment, uint8_t fontSize) {
    m_option = option;
    // Bits 0x04 and 0x08 are read here. Refresh also reads other bits: 0x01 for group mode, 0x02
    // for reading the group device, and 0x30, 0x300 and 0x1000 for the default state block.
    m_pictureFlag = option & 0x04;
    m_frameFlag = option & 0x08;
    // The current size is replaced on each refresh by the comment's size or the design size.
    m_designFontSize = m_currentFontSize = fontSize;
    setAlignment(partframe::alignmentFromCode(alignment));
}

void HMI_WordComment::setValueDevice(const char *groupTag, uint16_t fixedGroup, uint16_t defaultNumber) {
    std::memcpy(&m_groupTag, groupTag, sizeof m_groupTag);
    m_fixedGroup = fixedGroup;
    m_defaultNumber = defaultNumber;
}

void HMI_WordComment::setColors(uint32_t kept1, uint32_t kept2, uint32_t frame, uint32_t defaultText,
                                uint32_t kept3) {
    m_colors = {kept1, kept2, frame, defaultText, kept3};
}

void HMI_WordComment::setFontSize(uint16_t size) {
    m_designFontSize = size;
}

void HMI_WordComment::allocateItems(uint16_t count) {
    // Every item starts zeroed, and any earlier items are discarded.
    m_items.assign(count, Item{});
}

void HMI_WordComment::setLookupTable(const char *ownText) {
    // Copies kOwnTextBytes of ownText, used as the default text when no item matches.
    std::memcpy(m_defaultText.data(), ownText, m_defaultText.size());
}

void HMI_WordComment::setBorder(uint8_t style, uint8_t width) {
    m_borderWidth = width;
    partframe::mapBorderStyle(style, m_borderStyle);
}

void HMI_WordComment::setItem(uint16_t index, const char *item) {
    if (index >= m_items.size() || !item) return;
    // An index past the allocated items or a null item is ignored.
    std::memcpy(m_items[index].data(), item, kItemSize);
}

void HMI_WordComment::setConditionBlock(const char *block) {
    std::memcpy(&m_condition, block, sizeof m_condition);
}

void HMI_WordComment::setValueOperations(const char *block) {
    std::memcpy(&m_operations, block, sizeof m_operations);
}

void HMI_WordComment::setBackground(const QPixmap &picture) {
    m_background = picture;
}

void HMI_WordComment::refresh() {
    plcAccess.readDevice(m_wordTag);
    // A 16-bit device is masked to its low word, so a value held as -1 enters the pipeline as
    // 0xFFFF.
    uint32_t raw = uint32_t(m_wordTag.value);
    const uint8_t width = m_wordTag.width();
    const bool wide = width == kWidthDword;
    if (width == kWidthWord) raw &= 0xFFFF;
    // Formula operands take the value as an unsigned number whatever the device holds.
    const uint32_t processed =
        uint32_t(partframe::runValuePipeline(m_operations, raw, kFormatUnsigned, wide));

    // A 16-bit device is compared as a 16-bit number, whatever the value operations made of it.
    const uint8_t format = m_wordTag.format();
    double v;
    // For signed devices the bits are reinterpreted, so 0xFFFF on a 16-bit device compares as -1.
    // For other formats it compares as 65535.
    if (format == kFormatSigned)
        v = wide ? double(int32_t(processed)) : double(int16_t(uint16_t(processed)));
    else
        v = double(processed);

    m_matched = 0;
    // The first item whose range holds v wins; m_matched stores its index + 1, and 0 means no
    // match.
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (partframe::rangeHeadMatches(m_items[i].data(), v, format, wide ? 1 : 0)) {
            m_matched = uint16_t(i + 1);
            break;
        }
    }

    commentlook::StateBlock defaults;
    const commentlook::StateBlock *state = nullptr;
    // A match copies the item's state block from offset 62. Otherwise the defaults are built: byte
    // 0 from bit 0x1000, byte 1 from bits 4–5 plus bits 8–9 moved to bits 4–5, bytes 2–5 the
    // default text colour, bytes 10–11 the default number, and the default text from byte 12.
    if (m_matched) {
        std::memcpy(defaults.bytes.data(), m_items[m_matched - 1].data() + kItemStateAt,
                    commentlook::kStateBlockSize);
    } else {
        defaults.bytes[0] = (m_option & 0x1000) ? 1 : 0;
        defaults.bytes[1] = uint8_t(((m_option >> 4) & 0x03) | (((m_option >> 8) & 0x03) << 4));
        std::memcpy(defaults.bytes.data() + 2, &m_colors[3], sizeof(uint32_t));
        std::memcpy(defaults.bytes.data() + 10, &m_defaultNumber, sizeof(uint16_t));
        std::memcpy(defaults.bytes.data() + 12, m_defaultText.data(), m_defaultText.size());
    }
    state = &defaults;

    QString text;
    int fontSize = 0;
    switch (state->source()) {
    case 0:
    case 2: {
        // Source 0 uses the low 16 bits of the processed value as the comment number, and source 2
        // uses the block's own number.
        const uint16_t number = state->source() == 0 ? uint16_t(processed) : state->number();
        const bool groupMode = m_option & 0x01;
        uint16_t group = 0;
        // In group mode the group is the fixed group, or is read from the group device when bit
        // 0x02 is set. A group change sets m_dirty, so a matched item's text is set again even if
        // it is unchanged.
        if (groupMode) {
            group = m_fixedGroup;
            if (m_option & 0x02) {
                plcAccess.readDevice(m_groupTag);
                group = uint16_t(m_groupTag.value);
            }
            if (group != m_currentGroup) {
                m_currentGroup = group;
                m_dirty = true;
            }
        }
        const commentlook::Look look = state->ownLook()
                                           ? commentlook::Look{state->color(), state->blinkMode()}
                                           : commentlook::lookupLook(groupMode, group, number);
        m_textColor = look.color;
        m_blink.mode = look.blinkMode;
        const QString parentName = parentWidget() ? parentWidget()->objectName() : QString();
        const commentlook::CommentText found = commentlook::lookup(groupMode, group, number, parentName);
        text = found.text;
        fontSize = found.fontSize;
        break;
    }
    case 1:
        // Source 1 keeps the previous text and its font size.
        text = m_lastText;
        fontSize = m_lastFontSize;
        break;
    // Any other source takes the block's own colour, blink mode and text.
    default:
        m_textColor = state->color();
        m_blink.mode = state->blinkMode();
        text = state->ownText();
        break;
    }
    m_currentFontSize = fontSize != 0 ? uint16_t(fontSize) : m_designFontSize;

    // With a match, a new processed value or m_dirty also counts as a change; without one, only
    // the colour and the text count.
    const bool changed = m_matched ? (m_textColor != m_lastTextColor || int32_t(processed) != m_lastValue ||
                                      m_dirty || text != m_lastText)
                                   : (m_textColor != m_lastTextColor || text != m_lastText);
    if (!changed) return;
    m_lastFontSize = m_currentFontSize;
    m_dirty = false;
    m_lastTextColor = m_textColor;
    if (m_matched) m_lastValue = int32_t(processed);
    m_lastText = text;
    // The blink phase shows what was set last, not a text from before the change.
    m_blink.currentText = text;
    setText(text);
}

void HMI_WordComment::blinkStep() {
    // A blink step that reports true forces the next refresh to reload the last value from the
    // device.
    if (m_blink.step(*this)) m_force = true;
}

bool HMI_WordComment::event(QEvent *event) {
    if (m_gate.consumes(*this)) return true;
    if (event->type() == PartRefreshEvent) {
        // While the condition blocks, nothing is read or refreshed. m_force is set so the value is
        // reloaded once unblocked, and the part repaints only if it shows text.
        if (m_condition.mode() != 0 && ValueHelpers::conditionBlocked(m_condition)) {
            m_force = true;
            if (!text().isEmpty()) update();
            return true;
        }
        plcAccess.readDevice(m_wordTag);
        // Refresh runs once more before the final call when the group comes from a device, and
        // again when textSetChanged is set.
        if (m_option & 0x02) refresh();
        if (textSetChanged) refresh();
        if (m_force) {
            // A forced refresh first copies the raw device value into m_lastValue.
            m_lastValue = m_wordTag.value;
            m_force = false;
        }
        refresh();
        return true;
    }
    if (event->type() == PartTickEvent) {
        blinkStep();
        return true;
    }
    return QLabel::event(event);
}

void HMI_WordComment::showEvent(QShowEvent *event) {
    // Showing the part forces the next refresh to reload the last value.
    m_force = true;
    QLabel::showEvent(event);
}

void HMI_WordComment::paintEvent(QPaintEvent *) {
    commentlook::PaintLook look;
    look.picture = &m_background;
    look.pictureFlag = m_pictureFlag;
    look.frameFlag = m_frameFlag;
    look.borderWidth = m_borderWidth;
    look.borderStyle = m_borderStyle;
    look.fontSize = m_currentFontSize;
    look.textColor = m_textColor;
    // The frame colour is the third entry of m_colors.
    look.frameColor = m_colors[2];
    commentlook::paint(*this, look);
}
