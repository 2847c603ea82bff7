/*
 * Drives a multi-state lamp. States are allocated first, then each one is filled with its record,
 * text boxes and encoded picture. On each refresh event, readState tests the conditions of states
 * 1 and up and picks the lowest that holds, or 0 when none does. It passes the choice to setState,
 * which repaints only when the shown state changes. Tick events advance blinking, which alternates
 * the shown state between the decided state and 0, and paintEvent draws the shown state's picture
 * and texts.
 */
#include "parts/display/hmi_statelamp.h"

#include "core/plcaccess.h"
#include "core/valuehelpers.h"
#include "parts/display/screenholder.h"
#include "screen/partevents.h"

#include <QPainter>
#include <QPixmap>
#include <cstring>

namespace {
// Byte offsets inside a state record: the LimitBlock tested for that state, and the appearance
// block handed to the text painter.
constexpr int kConditionAt = 43;
constexpr int kAppearanceAt = 129;

// Copies sizeof(T) bytes from base + offset, so fields at any alignment inside the payload can be
// read.
template <typename T> T at(const char *base, int offset) {
    T value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}
} // namespace

HMI_StateLamp::HMI_StateLamp(QWidget *parent, const char *payload) : QLabel(parent) {
    setObjectName(QStringLiteral("statelamp"));
    if (!payload) return;
    resize(at<uint16_t>(payload, 4), at<uint16_t>(payload, 6));
    m_gate.level = uint8_t(payload[16]);
    setBlink(uint8_t(payload[17]));
    m_alpha = uint8_t(payload[21]);
}

HMI_StateLamp::~HMI_StateLamp() = default;

void HMI_StateLamp::allocateStates(uint16_t count) {
    // Every state starts with a zeroed record and boxes and no picture, and any earlier states are
    // discarded.
    m_states.assign(count, State{});
}

void HMI_StateLamp::setState(uint16_t index, const char *record) {
    if (index >= m_states.size() || !record) return;
    // An index past the allocated states or a null record is ignored; exactly kStateRecordSize
    // bytes are copied.
    std::memcpy(m_states[index].record.data(), record, kStateRecordSize);
}

void HMI_StateLamp::setStateBlock(uint16_t index, const char *block) {
    if (index >= m_states.size() || !block) return;
    std::memcpy(m_states[index].boxes.data(), block, kStateBlockSize);
}

void HMI_StateLamp::setStatePicture(uint16_t index, uint32_t length, const char *bytes) {
    if (index >= m_states.size()) return;
    // A null pointer or a zero length leaves the state with no picture.
    m_states[index].picture = bytes && length ? QByteArray(bytes, qsizetype(length)) : QByteArray();
}

void HMI_StateLamp::setBlink(uint8_t code) {
    // Only the low nibble counts: 0 turns blinking off, 2 gives period 4, 3 gives period 2 and any
    // other nonzero value gives 8, so code 0x23 gives period 2.
    const uint8_t nibble = code & 0x0F;
    m_blinkOn = nibble != 0;
    m_blinkPeriod = nibble == 2 ? 4 : nibble == 3 ? 2 : 8;
}

bool HMI_StateLamp::conditionHolds(State &state) {
    LimitBlock limit;
    std::memcpy(&limit, state.record.data() + kConditionAt, sizeof limit);
    plcAccess.readDevice(limit.tag);
    // A head byte of 2 selects the range test on the read value; any other value compares the
    // device bit with head[1].
    const bool holds = limit.head[0] == 2 ? ValueHelpers::checkLimits(limit)
                                          : ValueHelpers::bitEquals(limit.tag, limit.head[1]);
    // The stored tag keeps the value read, as the part's own record would.
    std::memcpy(state.record.data() + kConditionAt, &limit, sizeof limit);
    return holds;
}

void HMI_StateLamp::readState() {
    // State 0 is the fallback and is never tested, and the scan stops at 255 to fit the uint8_t
    // state. The first state that holds wins, so if states 2 and 3 both hold, 2 is chosen.
    for (size_t i = 1; i < m_states.size() && i <= 255; ++i) {
        if (!conditionHolds(m_states[i])) continue;
        // A state that is already decided returns without touching m_shown, so a blink phase that
        // is showing 0 keeps running.
        if (i == m_decided) return;
        m_decided = uint8_t(i);
        setState(uint8_t(i));
        return;
    }
    // When no state holds, blinking stops and state 0 is shown.
    m_blinking = false;
    m_decided = 0;
    setState(uint8_t(0));
}

void HMI_StateLamp::setState(uint8_t state) {
    if (state == m_shown) return;
    m_shown = state;
    screenholder::repaintHolder(*this);
}

void HMI_StateLamp::blinkStep() {
    if (!m_blinkOn) return;
    if (!m_blinking) {
        if (m_shown == 0) return;
        m_blinking = true;
    }
    // The counter is compared before it is incremented, so with period 8 the state flips on the
    // 9th tick and then the count restarts.
    if (m_blinkCounter++ == m_blinkPeriod) {
        // Shows 0 while a non-zero decided state is visible, and otherwise shows the decided state
        // again.
        setState(uint8_t(m_decided != 0 && m_shown != 0 ? 0 : m_decided));
        m_blinkCounter = 0;
    }
}

bool HMI_StateLamp::event(QEvent *event) {
    // The security gate is checked first; an event it consumes skips both refresh and blinking.
    if (m_gate.consumes(*this)) return true;
    if (event->type() == PartRefreshEvent) {
        readState();
        return true;
    }
    if (event->type() == PartTickEvent) {
        blinkStep();
        return true;
    }
    return QLabel::event(event);
}

void HMI_StateLamp::paintEvent(QPaintEvent *) {
    // No state to draw (a count of 0) draws nothing.
    if (m_shown >= m_states.size()) return;
    const State &state = m_states[m_shown];
    QPainter p(this);
    QPixmap picture;
    // The picture is decoded on every paint; an empty picture leaves a null pixmap, which draws
    // nothing.
    if (!state.picture.isEmpty()) picture.loadFromData(state.picture);
    p.drawPixmap(0, 0, picture);
    partframe::paintStateTexts(p, *this, state.record.data() + kAppearanceAt, state.boxes.data(), m_alpha);
}
