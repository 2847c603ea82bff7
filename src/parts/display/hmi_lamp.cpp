/*
 * Builds a two-state lamp from a fixed-layout payload and keeps its state in step with one device.
 * The constructor copies the size, security level, both states' looks and text boxes, the limit
 * block, alpha and blink code out of the record. A refresh event reads the limit block's device,
 * and decideState then picks ON or OFF; a tick event drives blinkStep. setState is the one place
 * the state changes, and it asks the holder to repaint. paintEvent draws the current state's
 * picture and texts.
 */
#include "parts/display/hmi_lamp.h"

#include "core/plcaccess.h"
#include "core/valuehelpers.h"
#include "parts/display/screenholder.h"
#include "screen/partevents.h"

#include <QPainter>
#include <cstring>

namespace {
// Copies the bytes instead of casting, so fields at odd offsets in the record read without any
// alignment assumption.
template <typename T> T at(const char *base, int offset) {
    T value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}
} // namespace

HMI_Lamp::HMI_Lamp(QWidget *parent, const char *payload) : QLabel(parent) {
    setObjectName(QStringLiteral("lamp"));
    // Without a payload the lamp keeps its defaults: OFF, no blink and a zeroed limit block, so
    // refresh events read nothing.
    if (!payload) return;
    resize(at<uint16_t>(payload, 964), at<uint16_t>(payload, 966));
    m_gate.level = uint8_t(payload[976]);
    std::memcpy(m_onLook.data(), payload + 43, m_onLook.size());
    std::memcpy(m_offLook.data(), payload + 523, m_offLook.size());
    std::memcpy(&m_limit, payload + 984, sizeof m_limit);
    std::memcpy(m_onBoxes.data(), payload + 1094, sizeof m_onBoxes);
    std::memcpy(m_offBoxes.data(), payload + 1134, sizeof m_offBoxes);
    m_alpha = uint8_t(payload[981]);
    setBlink(uint8_t(payload[977]));
}

HMI_Lamp::~HMI_Lamp() = default;

void HMI_Lamp::setStatePicture(uint8_t flag, const uchar *bytes, uint32_t length) {
    QPixmap &target = flag ? m_onPicture : m_offPicture;
    // Cleared first, so an absent or empty image leaves no earlier picture behind.
    target = QPixmap();
    if (bytes && length) target.loadFromData(bytes, length);
}

void HMI_Lamp::setBlink(uint8_t code) {
    const uint8_t nibble = code & 0x0F;
    // Only the low nibble counts and 0 turns blinking off; for example, code 0x12 gives nibble 2
    // and a period of 4.
    m_blinkOn = nibble != 0;
    // Codes above 3 blink at the slowest rate.
    m_blinkPeriod = nibble == 2 ? 4 : nibble == 3 ? 2 : 8;
}

void HMI_Lamp::decideState() {
    bool holds;
    if (m_limit.head[0] == 1)
        holds = ValueHelpers::bitEquals(m_limit.tag, m_limit.head[1]);
    else if (m_limit.head[0] == 2)
        holds = ValueHelpers::checkLimits(m_limit);
    else
        return;
    if (holds) {
        setState(1);
    } else {
        setState(0);
        // Blinking stops when the condition fails, and blinkStep starts it again only once the
        // state is ON.
        m_blinking = false;
    }
}

void HMI_Lamp::setState(uint8_t state) {
    if (state == m_state) return;
    m_state = state;
    screenholder::repaintHolder(*this);
}

void HMI_Lamp::blinkStep() {
    if (!m_blinkOn) return;
    if (!m_blinking) {
        if (m_state != 1) return;
        m_blinking = true;
    }
    // The compare uses the post-increment value, so with period 8 the counter runs from 0 to 8 and
    // the state flips every 9 ticks.
    if (m_blinkCounter++ == m_blinkPeriod) {
        setState(m_state == 1 ? 0 : 1);
        m_blinkCounter = 0;
    }
}

bool HMI_Lamp::event(QEvent *event) {
    if (m_gate.consumes(*this)) return true;
    if (event->type() == PartRefreshEvent) {
        if (m_limit.head[2] != 0) {
            plcAccess.readDevice(m_limit.tag);
            decideState();
        }
        return true;
    }
    if (event->type() == PartTickEvent) {
        blinkStep();
        return true;
    }
    return QLabel::event(event);
}

void HMI_Lamp::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const bool on = m_state == 1;
    p.drawPixmap(0, 0, on ? m_onPicture : m_offPicture);
    partframe::paintStateTexts(p, *this, on ? m_onLook.data() : m_offLook.data(),
                               on ? m_onBoxes.data() : m_offBoxes.data(), m_alpha);
}
