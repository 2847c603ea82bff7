/*
 * Builds a touch button from a fixed-layout payload, copying geometry, security levels, delay,
 * hold, option bits and several blocks from fixed offsets. The pressflow helpers decide whether a
 * press or release counts, and the TouchActionEngine m_engine performs the action. wireEngine
 * gives the engine callbacks into this button for its look, watch and repeat. Refresh events
 * re-check visibility, hold time and the watched device, and tick events advance the blink. A
 * press passes the touch area, interlock, sound, back-light wake, security and delay before
 * reaching the engine's pressAction.
 */
#include "parts/operating/hmi_button.h"
#include "parts/operating/touchfunctions.h"

#include "core/params.h"
#include "core/plcaccess.h"
#include "core/valuehelpers.h"
#include "parts/operating/buttonlook.h"
#include "parts/operating/payloadfield.h"
#include "parts/operating/pressflow.h"
#include "platform/beep.h"
#include "screen/partevents.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <cstring>

namespace {

using payloadfield::at;

// How often the delay is checked against the clock.
constexpr int kDelayPollMs = 20;

// Blink codes 1, 2, 3: the period in ticks.
uint8_t blinkPeriod(uint16_t code) {
    switch (code) {
    case 1:
        return 8;
    case 2:
        return 4;
    case 3:
        return 2;
    default:
        // Any other code, 0 included, returns 0, which the constructor takes as blinking switched
        // off.
        return 0;
    }
}

} // namespace

// The timer and engine wiring come before the null check, so a payload-less executor still has
// delay polling and engine callbacks.
HMI_Button::HMI_Button(QWidget *parent, const char *payload) : QLabel(parent), m_engine(this) {
    setObjectName(QStringLiteral("button"));
    m_delayTimer.setInterval(kDelayPollMs);
    connect(&m_delayTimer, &QTimer::timeout, this, &HMI_Button::checkDelay);
    wireEngine();
    if (!payload) return;

    resize(at<uint16_t>(payload, 964), at<uint16_t>(payload, 966));
    // The origin is read as signed, so the touch rectangle may start to the left of or above the
    // widget.
    m_touch = QRect(at<int16_t>(payload, 968), at<int16_t>(payload, 970), at<uint16_t>(payload, 972),
                    at<uint16_t>(payload, 974));
    m_gate.level = uint8_t(payload[976]);
    m_operateLevel = uint8_t(payload[977]);
    m_delay = at<uint16_t>(payload, 978);
    m_hold = at<uint16_t>(payload, 980);
    m_options = at<uint16_t>(payload, 982);
    m_engine.confirmation.autoRejectSeconds = at<uint16_t>(payload, 984);
    m_engine.pressMacro.number = at<uint16_t>(payload, 986);
    m_engine.releaseMacro.number = at<uint16_t>(payload, 988);
    m_alpha = uint8_t(payload[993]);
    DeviceActionBlock device;
    std::memcpy(&device, payload + 996, sizeof device);
    m_engine.setDeviceBlock(device);
    std::memcpy(&m_watch, payload + 1050, sizeof m_watch);
    TouchFunction function;
    std::memcpy(&function, payload + 1136, sizeof function);
    m_engine.setFunction(function.group, function.subcode, function.slotMode, function.target);
    std::memcpy(&m_visibilityTag, payload + 1148, sizeof m_visibilityTag);
    std::memcpy(&m_interlock, payload + 1169, sizeof m_interlock);
    std::memcpy(m_onLook.data(), payload + 43, m_onLook.size());
    std::memcpy(m_offLook.data(), payload + 523, m_offLook.size());
    std::memcpy(m_onBoxes.data(), payload + 1458, sizeof m_onBoxes);
    std::memcpy(m_offBoxes.data(), payload + 1498, sizeof m_offBoxes);

    // The low four bits pick the blink code. For example, options 0x0242 give code 2 (period 4)
    // with confirmation (bit 6) and the press macro (bit 9) enabled.
    m_blinkPeriod = blinkPeriod(m_options & 0x0Fu);
    m_blinkEnabled = m_blinkPeriod != 0;
    m_noLook = m_options & (1u << 4);
    m_visibleByBit = m_options & (1u << 7);
    m_shownWhenSet = m_options & (1u << 11);
    m_engine.confirmation.enabled = m_options & (1u << 6);
    m_engine.pressMacro.enabled = m_options & (1u << 9);
    m_engine.releaseMacro.enabled = m_options & (1u << 10);
    // Bit 8 asks for functions on press, but a button's functions always act on the release.
    m_engine.functionsOnPress = false;
}

HMI_Button::~HMI_Button() {
    // Set first, so that if the release below calls back into setPressedLook, m_look still changes
    // but nothing is painted on a widget being destroyed.
    m_destroying = true;
    // A momentary write whose release never came is ended here.
    if (m_pressed && m_engine.modeByte != 0) m_engine.releaseAction();
}

void HMI_Button::wireEngine() {
    // Kept in step with the parent by the ParentChange case in event().
    m_engine.screenContext = parent();
    m_engine.setLook = [this](bool on) { setPressedLook(on ? 1 : 0); };
    m_engine.lookWatchEnabled = [this] { return m_watch.head[2] != 0; };
    m_engine.updateLookFromWatch = [this] { updateLookFromWatch(); };
    // Each repeat re-enters doFunc after 200 ms, which presses again only while m_pressed holds,
    // so a release ends the chain.
    m_engine.armRepeat = [this] { QTimer::singleShot(200, this, &HMI_Button::doFunc); };
}

void HMI_Button::setStatePicture(uint8_t flag, const uchar *bytes, uint32_t length) {
    // A nonzero flag selects the on picture. The old picture is cleared first, so null bytes or a
    // zero length leave that state with an empty pixmap.
    QPixmap &target = flag ? m_onPicture : m_offPicture;
    target = QPixmap();
    if (bytes && length) target.loadFromData(bytes, length);
}

void HMI_Button::loadAction(const ButtonActionRecord *record) {
    if (record) m_engine.loadAction(*record);
}

void HMI_Button::setFunction(uint16_t group, uint16_t subcode, uint32_t slotMode, uint32_t target) {
    m_engine.setFunction(group, subcode, slotMode, target);
}

void HMI_Button::setDeviceBlock(const DeviceActionBlock *block) {
    if (block) m_engine.setDeviceBlock(*block);
}

void HMI_Button::setSecurityLevels(uint8_t operateLevel, uint8_t displayLevel) {
    m_operateLevel = operateLevel;
    m_gate.level = displayLevel;
}

void HMI_Button::setDelaySeconds(uint16_t seconds) {
    m_delay = seconds;
}

void HMI_Button::setHoldSeconds(uint16_t seconds) {
    m_hold = seconds;
}

void HMI_Button::pressAction() {
    m_engine.pressAction();
}

void HMI_Button::releaseAction() {
    m_engine.releaseAction();
}

void HMI_Button::askPrompt(int option) {
    presshooks::askLoginPrompt(*this, option);
}

void HMI_Button::requestLevel() {
    presshooks::requestLevel(*this, m_operateLevel);
}

void HMI_Button::requestLogin() {
    askPrompt(1);
}

void HMI_Button::goToSystemMenu() {
    touchfunctions::goToSystemMenu();
}

void HMI_Button::mousePressEvent(QMouseEvent *event) {
    // Once the hold time has been reached, a press skips the touch-area, interlock, sound and
    // security checks and goes straight to the delay step.
    if (!m_holdReached) {
        if (!pressflow::touchInside(*this, m_touch, event->position().toPoint())) return;
        m_engine.repeat = false;
        if (m_interlock.mode() != 0 && ValueHelpers::conditionBlocked(m_interlock)) return;
        if (!m_engine.executorMode) {
            const TouchFunction &f = m_engine.function();
            // Function group 0, subcode 6 presses silently; any other function beeps when touch
            // sound is on.
            if (systemValues.touchSound != 0 && !(f.group == 0 && f.subcode == 6)) platform::beep(4000, 150);
            // A press that wakes the back-light is used up here and acts no further.
            if (presshooks::wakeBacklight()) return;
        }
        if (!pressflow::takePress(*this, m_operateLevel, m_pressed, m_pressTime, m_hold)) return;
    }
    // A press taken by deferPress resumes later through checkDelay and doPress, which run the
    // engine's pressAction.
    if (pressflow::deferPress(m_delay, m_delayPending, m_delayDue, m_delayTimer)) return;
    // The engine may run a modal dialog during which the button can be deleted; the QPointer
    // catches that before any member is touched.
    const QPointer<HMI_Button> self(this);
    if (!m_engine.pressAction() || !self) return;
    // The real release went to the modal dialog.
    if (m_engine.confirmation.enabled && m_engine.confirmation.answer != 0) mouseReleaseEvent(event);
}

void HMI_Button::mouseReleaseEvent(QMouseEvent *) {
    if (!pressflow::releaseAccepted(*this, m_operateLevel, m_delayPending, m_hold, m_holdReached, m_pressed))
        return;
    // An executor has no real touch, so its release counts as following a press.
    if (m_engine.executorMode) m_pressed = true;
    if (!m_pressed) return;
    m_pressed = false;
    const QPointer<HMI_Button> self(this);
    if (!m_engine.releaseAction() || !self) return;
    m_engine.repeat = false;
}

void HMI_Button::checkDelay() {
    if (pressflow::delayElapsed(m_delayPending, m_delayDue, m_delayTimer)) doPress();
}

void HMI_Button::doPress() {
    pressflow::runDelayedPress(*this, m_delayPending, m_delayTimer,
                               [this] { return m_engine.pressAction(); });
}

void HMI_Button::checkHoldTime() {
    if (pressflow::holdElapsed(m_holdReached, m_pressTime, m_hold)) EndAction();
}

void HMI_Button::EndAction() {
    pressflow::endHold(*this, m_holdReached);
}

void HMI_Button::doFunc() {
    if (m_pressed) m_engine.pressAction();
}

bool HMI_Button::watchHolds() {
    // Watch mode 1 compares the device bit with head[1]; any other mode checks the limits.
    if (m_watch.head[0] == 1) return ValueHelpers::bitEquals(m_watch.tag, m_watch.head[1]);
    return ValueHelpers::checkLimits(m_watch);
}

void HMI_Button::updateLookFromWatch() {
    plcAccess.readDevice(m_watch.tag);
    // A blinking look belongs to the blink steps until the watch lets go.
    if (m_blinking) return;
    // Only watch modes 1 and 2 drive the look; for other modes the device is still read.
    if (m_watch.head[0] != 1 && m_watch.head[0] != 2) return;
    const bool holds = watchHolds();
    m_watchState = holds ? 1 : 0;
    setPressedLook(m_watchState);
}

bool HMI_Button::applyVisibilityBit() {
    return pressflow::applyVisibilityBit(*this, m_visibleByBit, m_visibilityTag, m_shownWhenSet);
}

void HMI_Button::blinkStep() {
    if (!m_blinkEnabled || m_watch.head[2] == 0) return;
    if (!m_blinking) {
        // Blinking starts only from the on look. Once started, it keeps running while the look is
        // off.
        if (m_look != 1) return;
        m_blinking = true;
    }
    // The counter is read before it increments. With period 4, the steps take 0 to 4, the look
    // flips on the fifth, and the count restarts at 0.
    const uint8_t taken = m_blinkCounter++;
    if (taken == m_blinkPeriod) {
        const uint8_t next = m_look == 1 ? 0 : 1;
        m_watchState = next;
        setPressedLook(next);
        m_blinkCounter = 0;
    }
    if (m_watch.head[0] != 1 && m_watch.head[0] != 2) return;
    // When the watch stops holding, blinking ends and the next watch update sets the look again.
    if (!watchHolds()) m_blinking = false;
}

void HMI_Button::setPressedLook(uint8_t look) {
    // A part without looks keeps m_look unchanged, so the engine's look callbacks have no effect
    // on it.
    if (look == m_look || m_noLook) return;
    m_look = look;
    if (m_destroying) return;
    // Device action code 2 and a held button repaint at once; otherwise buttonlook schedules the
    // repaint.
    if (m_engine.deviceBlock().actionCode == 2 || m_pressed) {
        repaint();
        return;
    }
    buttonlook::scheduleRepaint(*this);
}

bool HMI_Button::event(QEvent *event) {
    if (m_gate.consumes(*this)) return true;
    if (event->type() == QEvent::MouseButtonDblClick) {
        // The second press of a double click is no touch; the parent gets it.
        event->ignore();
        return false;
    }
    if (event->type() == PartRefreshEvent) {
        // A part hidden by its bit skips the hold and watch checks, but the refresh is still
        // consumed.
        if (!applyVisibilityBit()) return true;
        if (m_pressed && m_hold != 0) checkHoldTime();
        if (m_watch.head[2] != 0) updateLookFromWatch();
        return true;
    }
    if (event->type() == PartTickEvent) {
        blinkStep();
        return true;
    }
    // After tracking the new parent, the event still falls through to QLabel.
    if (event->type() == QEvent::ParentChange) m_engine.screenContext = parent();
    return QLabel::event(event);
}

void HMI_Button::paintEvent(QPaintEvent *) {
    if (m_noLook) return;
    QPainter p(this);
    const bool on = m_look == 1;
    p.drawPixmap(0, 0, on ? m_onPicture : m_offPicture);
    // The state's texts are drawn over the picture with m_alpha.
    partframe::paintStateTexts(p, *this, on ? m_onLook.data() : m_offLook.data(),
                               on ? m_onBoxes.data() : m_offBoxes.data(), m_alpha);
}

void HMI_Button::hideEvent(QHideEvent *event) {
    // A button hidden while held releases its momentary device.
    if (m_engine.modeByte == 2) m_engine.releaseAction();
    QLabel::hideEvent(event);
}
