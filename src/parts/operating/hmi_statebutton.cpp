/*
 * A multi-state button that cycles a switch through up to four positions, one per accepted touch.
 * It writes either one value into a word or one bit on and the other position bits off. After each
 * write, and on every refresh event, it picks the shown state from the state records' watch
 * blocks. On tick events it blinks between state 0 and the current state. A touch passes through
 * shared press-flow helpers: touch area, interlock, backlight wake, operate level, optional press
 * delay and hold time. It can also run one configured touch function on press or on release.
 * Several paths run modal dialogs or screen changes, so each re-checks through a QPointer that the
 * button still exists.
 */
#include "parts/operating/hmi_statebutton.h"

#include "core/params.h"
#include "core/plcaccess.h"
#include "core/valuehelpers.h"
#include "parts/operating/buttonlook.h"
#include "parts/operating/payloadfield.h"
#include "parts/operating/pressflow.h"
#include "parts/operating/touchfunctions.h"
#include "parts/valuecast.h"
#include "platform/beep.h"
#include "screen/hmi_messageboxdialog.h"
#include "screen/hmi_overlaywindow.h"
#include "screen/hmi_userpage.h"
#include "screen/partevents.h"
#include "screen/screenstate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <cstring>

namespace {

using payloadfield::at;

// Polling interval of the press-delay timer; the delay itself is m_delay.
constexpr int kDelayPollMs = 20;
constexpr const char *kSwitchWriter = "StateSwitch";

using buttonlook::parentNamed;

void writeSwitch(const DeviceTag &tag, int32_t value) {
    plcAccess.writeDevice(tag, value, QString(), QLatin1StringView(kSwitchWriter), 0);
}

// Names are compared only up to the field's size. A word-kind tag matches only another word-kind
// tag of the same device with the same bit number.
bool sameDevice(const DeviceTag &a, const DeviceTag &b) {
    if (std::strncmp(a.name, b.name, sizeof a.name) != 0 || a.address != b.address) return false;
    if (a.kind == kKindWord || b.kind == kKindWord) return a.kind == b.kind && a.bitNumber() == b.bitNumber();
    return true;
}

// One position's bit: a bit of a word is put into the word as it is now, a bit device is
// written alone.
void writeBit(const DeviceTag &position, bool on) {
    // Read-modify-write: turning bit 3 on in a word that reads 0x0001 writes 0x0009, leaving the
    // other bits as read.
    if (position.kind == kKindWord) {
        DeviceTag word = position;
        plcAccess.readDevice(word);
        const uint32_t mask = 1u << word.bitNumber();
        const uint32_t value = on ? (uint32_t(word.value) | mask) : (uint32_t(word.value) & ~mask);
        writeSwitch(word, int32_t(value));
        return;
    }
    writeSwitch(position, on ? 1 : 0);
}

} // namespace

// The payload is read without a null check, so it must be a full block. The touch rectangle,
// delays, visibility tag, switch block, touch function and interlock come from fixed offsets.
HMI_StateButton::HMI_StateButton(QWidget *parent, const char *payload) : QLabel(parent), m_engine(this) {
    setObjectName(QStringLiteral("statebutton"));
    m_delayTimer.setInterval(kDelayPollMs);
    connect(&m_delayTimer, &QTimer::timeout, this, &HMI_StateButton::checkDelay);

    resize(at<uint16_t>(payload, 4), at<uint16_t>(payload, 6));
    m_gate.level = uint8_t(payload[16]);
    m_operateLevel = uint8_t(payload[17]);
    m_touch = QRect(at<uint16_t>(payload, 8), at<uint16_t>(payload, 10), at<uint16_t>(payload, 12),
                    at<uint16_t>(payload, 14));
    m_delay = at<uint16_t>(payload, 18);
    m_hold = at<uint16_t>(payload, 20);
    std::memcpy(&m_visibilityTag, payload + 183, sizeof m_visibilityTag);
    std::memcpy(&m_switch, payload + 32, sizeof m_switch);
    TouchFunction function;
    std::memcpy(&function, payload + 171, sizeof function);
    m_engine.setFunction(function.group, function.subcode, function.slotMode, function.target);
    m_engine.screenContext = parent;
    std::memcpy(&m_interlock, payload + 204, sizeof m_interlock);
    m_alpha = uint8_t(payload[29]);
    m_autoReject = at<uint16_t>(payload, 24);
    decodeOptions(at<uint16_t>(payload, 22));
}

HMI_StateButton::~HMI_StateButton() = default;

// The low four bits give the blink period and switch blinking on when non-zero. Bits 4 and 6 to 9
// select no look, confirmation, visibility by bit, functions on press and showing when the bit is
// set.
void HMI_StateButton::decodeOptions(uint16_t options) {
    m_blinkPeriod = buttonlook::blinkPeriodOrSlowest(options & 0x0Fu);
    m_blinkEnabled = (options & 0x0Fu) != 0;
    m_noLook = options & (1u << 4);
    m_confirm = options & (1u << 6);
    m_visibleByBit = options & (1u << 7);
    m_functionsOnPress = options & (1u << 8);
    m_shownWhenSet = options & (1u << 9);
}

// Resets all three per-state vectors to count empty entries, dropping earlier records. The setters
// below ignore an index at or past count.
void HMI_StateButton::allocateStates(uint16_t count) {
    m_states.assign(count, {});
    m_boxes.assign(count, {});
    m_pictures.assign(count, QByteArray());
}

void HMI_StateButton::setStateRecord(uint16_t index, const char *record) {
    if (index < m_states.size() && record) std::memcpy(m_states[index].data(), record, kStateRecordSize);
}

void HMI_StateButton::setStateTextBoxes(uint16_t index, const char *boxes) {
    if (index < m_boxes.size() && boxes) std::memcpy(m_boxes[index].data(), boxes, sizeof m_boxes[index]);
}

void HMI_StateButton::setStatePicture(uint16_t index, int length, const char *bytes) {
    if (index >= m_pictures.size()) return;
    m_pictures[index] = bytes && length > 0 ? QByteArray(bytes, length) : QByteArray();
}

uint8_t HMI_StateButton::positionCount() const {
    // The record holds four positions; a larger count names devices it does not have.
    return m_switch.count > kMaxPositions ? uint8_t(kMaxPositions) : m_switch.count;
}

void HMI_StateButton::writePosition(uint8_t p) {
    const uint8_t n = positionCount();
    if (p >= n) return;
    // In word mode the position's value is written whole; a float-format word gets the float's bit
    // pattern rather than a converted integer.
    if (m_switch.wordMode()) {
        const DeviceTag &word = m_switch.word;
        const double value = m_switch.values[p];
        int32_t written;
        if (word.format() == kFormatFloat) {
            const float f = float(value);
            std::memcpy(&written, &f, sizeof written);
        } else {
            // The digits "%.0f" prints, written as they are (no BCD conversion).
            written = ValueHelpers::printedInt32(value);
        }
        writeSwitch(word, written);
        return;
    }
    // In bit mode the chosen position's bit takes the ON value and every other position takes the
    // opposite. A position sharing the chosen device is skipped so it is not switched back. For
    // example, with three positions, p 1 and ON 1, bit 1 is set and bits 0 and 2 are cleared.
    const bool on = m_switch.onValue() != 0;
    const DeviceTag &own = m_switch.bits[p];
    writeBit(own, on);
    for (uint8_t k = 0; k < n; ++k) {
        if (k == p || sameDevice(m_switch.bits[k], own)) continue;
        writeBit(m_switch.bits[k], !on);
    }
}

bool HMI_StateButton::pressActions() {
    const QPointer<HMI_StateButton> self(this);
    // exec runs a nested event loop that can delete this button, hence the self check. An answer
    // of 0, also used when no dialog exists, cancels without a write but reports the button alive.
    if (m_confirm) {
        int answer = 0;
        if (HMI_MessageBoxDialog *dialog = globalMessageBoxDialog.data()) {
            dialog->setText(QStringLiteral("continue?"), true);
            dialog->setAutoRejectSeconds(m_autoReject);
            answer = dialog->exec();
            if (!self) return false;
        }
        m_confirmResult = answer;
        if (answer == 0) return true;
    }
    if (m_interlock.mode() != 0 && ValueHelpers::conditionBlocked(m_interlock)) return true;
    const uint8_t n = positionCount();
    writePosition(m_position);
    // Positions advance cyclically: with three positions, position 2 is followed by 0. With no
    // positions nothing is written and the position stays.
    if (n != 0) m_position = uint8_t(m_position + 1 == n ? 0 : m_position + 1);
    if (m_states.size() > 1) readState();
    if (m_functionsOnPress) return runFunction(ActionSide::Press);
    return true;
}

// Functions run here only when they are not set to run on press, so each touch runs them once.
bool HMI_StateButton::releaseActions() {
    if (m_interlock.mode() != 0 && ValueHelpers::conditionBlocked(m_interlock)) return true;
    if (m_functionsOnPress) return true;
    return runFunction(ActionSide::Release);
}

void HMI_StateButton::goToSystemMenu() {
    touchfunctions::goToSystemMenu(false);
}

void HMI_StateButton::activateInput(uint32_t target) {
    QWidget *screen = nullptr;
    if (parentNamed(*this, "overlay1"))
        screen = popupSlotWindow[0];
    else if (parentNamed(*this, "overlay2"))
        screen = popupSlotWindow[1];
    else
        screen = currentPage;
    // Hidden inputs with the id are touched too.
    touchfunctions::touchInputs(screen, target, false);
}

// Group 0 subcodes 1, 3 and 6 are handled directly, other group 0 and group 4 functions go to the
// screen's handler when one is set, and the rest become a command event. Each path reports whether
// the button survived.
bool HMI_StateButton::runFunction(ActionSide side) {
    const QPointer<HMI_StateButton> self(this);
    const TouchFunction &f = m_engine.function();
    m_engine.screenContext = parent();
    if (f.group == 0 && f.subcode == 1) {
        touchfunctions::changeScreen(f.target);
        return bool(self);
    }
    if (f.group == 0 && f.subcode == 3) {
        goToSystemMenu();
        return bool(self);
    }
    if (f.group == 0 && f.subcode == 6) {
        activateInput(f.target);
        return bool(self);
    }
    if (f.group == 0 || f.group == 4) {
        if (pressContext.screenFunction) pressContext.screenFunction(m_engine, side);
        return bool(self);
    }
    int type = TouchActionEngine::commandEventType(f.group, f.subcode);
    // The alarm history's commands stop at 11; the later subcodes send the base command.
    if (f.group == 1 && (f.subcode < 1 || f.subcode > 11)) type = partevents::kListCommandFirst;
    // A function with no command event type does nothing.
    if (type == 0) return true;
    QEvent command(static_cast<QEvent::Type>(type));
    presshooks::sendCommand(parent(), TouchActionEngine::commandTag(f.group), command);
    return bool(self);
}

void HMI_StateButton::mousePressEvent(QMouseEvent *event) {
    // Once the hold time has been reached, the touch, interlock, level and hold checks are skipped
    // and the press goes straight to the delay step.
    if (!m_holdReached) {
        if (!pressflow::touchInside(*this, m_touch, event->position().toPoint())) return;
        if (m_interlock.mode() != 0 && ValueHelpers::conditionBlocked(m_interlock)) return;
        const TouchFunction &f = m_engine.function();
        // Activating an input (group 0, subcode 6) does not beep here.
        if (systemValues.touchSound != 0 && !(f.group == 0 && f.subcode == 6)) platform::beep(4000, 150);
        if (presshooks::wakeBacklight()) return;
        if (!pressflow::takePress(*this, m_operateLevel, m_pressed, m_pressTime, m_hold)) return;
    }
    // With a delay configured, the press is parked and the timer later runs it through checkDelay
    // and doPress.
    if (pressflow::deferPress(m_delay, m_delayPending, m_delayDue, m_delayTimer)) return;
    const QPointer<HMI_StateButton> self(this);
    if (!pressActions() || !self) return;
    // The real release went to the modal dialog.
    if (m_confirm && m_confirmResult != 0) mouseReleaseEvent(event);
}

void HMI_StateButton::mouseReleaseEvent(QMouseEvent *) {
    if (!pressflow::releaseAccepted(*this, m_operateLevel, m_delayPending, m_hold, m_holdReached, m_pressed))
        return;
    // A release with no accepted press writes nothing and runs no function.
    if (!m_pressed) return;
    m_pressed = false;
    releaseActions();
}

void HMI_StateButton::checkDelay() {
    if (pressflow::delayElapsed(m_delayPending, m_delayDue, m_delayTimer)) doPress();
}

void HMI_StateButton::doPress() {
    pressflow::runDelayedPress(*this, m_delayPending, m_delayTimer, [this] { return pressActions(); });
}

void HMI_StateButton::checkHoldTime() {
    if (pressflow::holdElapsed(m_holdReached, m_pressTime, m_hold)) EndAction();
}

void HMI_StateButton::EndAction() {
    pressflow::endHold(*this, m_holdReached);
}

// States are tested in index order from 1 using the watch block at offset 43 of each record: a
// head of 2 checks limits, otherwise the bit is compared with head[1]. If state 1 fails and state
// 2 holds, state 2 becomes current and the later states are not read.
void HMI_StateButton::readState() {
    for (std::size_t i = 1; i < m_states.size(); ++i) {
        LimitBlock watch;
        std::memcpy(&watch, m_states[i].data() + 43, sizeof watch);
        plcAccess.readDevice(watch.tag);
        const bool holds = watch.head[0] == 2 ? ValueHelpers::checkLimits(watch)
                                              : ValueHelpers::bitEquals(watch.tag, watch.head[1]);
        if (!holds) continue;
        if (m_current != i) {
            m_current = uint8_t(i);
            setShownState(m_current);
        }
        return;
    }
    // With no state holding, blinking stops and state 0 is shown.
    m_blinking = false;
    m_current = 0;
    setShownState(0);
}

// Blinking starts only once a non-zero state is shown. The counter is compared before it is
// incremented, so a period of 2 toggles on every third tick, alternating between state 0 and the
// current state.
void HMI_StateButton::blinkStep() {
    if (!m_blinkEnabled) return;
    if (!m_blinking) {
        if (m_shown == 0) return;
        m_blinking = true;
    }
    const uint8_t taken = m_blinkCounter++;
    if (taken != m_blinkPeriod) return;
    setShownState(m_current != 0 && m_shown != 0 ? 0 : m_current);
    m_blinkCounter = 0;
}

void HMI_StateButton::setShownState(uint8_t state) {
    // Skipping an unchanged state avoids repaints on every refresh; with no look the shown state
    // never changes.
    if (state == m_shown || m_noLook) return;
    m_shown = state;
    buttonlook::scheduleRepaint(*this);
}

bool HMI_StateButton::applyVisibilityBit() {
    return pressflow::applyVisibilityBit(*this, m_visibleByBit, m_visibilityTag, m_shownWhenSet);
}

bool HMI_StateButton::event(QEvent *event) {
    if (m_gate.consumes(*this)) return true;
    // Double clicks are ignored rather than treated as a second touch.
    if (event->type() == QEvent::MouseButtonDblClick) {
        event->ignore();
        return false;
    }
    if (event->type() == PartRefreshEvent) {
        // When the visibility bit hides the button, refresh does no hold or state work.
        if (!applyVisibilityBit()) return true;
        if (m_pressed && m_hold != 0) checkHoldTime();
        readState();
        return true;
    }
    if (event->type() == PartTickEvent) {
        blinkStep();
        return true;
    }
    return QLabel::event(event);
}

void HMI_StateButton::paintEvent(QPaintEvent *) {
    // Without states there is no look to draw.
    if (m_noLook || m_shown >= m_states.size()) return;
    QPainter p(this);
    QPixmap picture;
    const QByteArray &bytes = m_pictures[m_shown];
    // The stored bytes are decoded on every paint; bytes that fail to decode leave only the state
    // texts, which come from offset 129 of the state record.
    if (!bytes.isEmpty() && picture.loadFromData(bytes)) p.drawPixmap(0, 0, picture);
    partframe::paintStateTexts(p, *this, m_states[m_shown].data() + 129, m_boxes[m_shown].data(), m_alpha);
}

void HMI_StateButton::hideEvent(QHideEvent *event) {
    // The state button holds no momentary write: hiding it runs nothing.
    QLabel::hideEvent(event);
}
