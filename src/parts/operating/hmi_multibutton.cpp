/*
 * Runs a list of action records through a hidden HMI_Button executor that carries only this part's
 * two looks. A press passes the touch, interlock, sound, backlight, level and hold checks in
 * pressflow, then an optional delay, then runActions: an optional confirmation, the press macro,
 * the look, and each record loaded into the executor and pressed. A release runs the release macro
 * and each record's release, ending after a record that replaces or closes this part's own window.
 * Refresh events apply the visibility bit, poll the hold and follow a watched device for the look;
 * tick events drive blinking.
 */
#include "parts/operating/hmi_multibutton.h"

#include "core/params.h"
#include "core/plcaccess.h"
#include "core/valuehelpers.h"
#include "parts/operating/buttonlook.h"
#include "parts/operating/hmi_button.h"
#include "parts/operating/payloadfield.h"
#include "parts/operating/pressflow.h"
#include "platform/beep.h"
#include "screen/hmi_messageboxdialog.h"
#include "screen/partevents.h"
#include "screen/screenstate.h"

#include <QMouseEvent>
#include <QPainter>
#include <cstring>

namespace {

using payloadfield::at;

constexpr int kDelayPollMs = 20;

using buttonlook::parentNamed;

} // namespace

HMI_MultiButton::HMI_MultiButton(QWidget *parent, const char *payload) : QLabel(parent) {
    setObjectName(QStringLiteral("multibutton"));
    m_delayTimer.setInterval(kDelayPollMs);
    connect(&m_delayTimer, &QTimer::timeout, this, &HMI_MultiButton::checkDelay);

    // Reads settings at the same offsets HMI_KeypadButton uses for size, touch area, levels, delay
    // and hold.
    resize(at<uint16_t>(payload, 964), at<uint16_t>(payload, 966));
    m_gate.level = uint8_t(payload[976]);
    m_operateLevel = uint8_t(payload[977]);
    m_delay = at<uint16_t>(payload, 978);
    m_hold = at<uint16_t>(payload, 980);
    m_touch = QRect(at<uint16_t>(payload, 968), at<uint16_t>(payload, 970), at<uint16_t>(payload, 972),
                    at<uint16_t>(payload, 974));
    std::memcpy(m_onLook.data(), payload + 43, m_onLook.size());
    std::memcpy(m_offLook.data(), payload + 523, m_offLook.size());
    std::memcpy(&m_watch, payload + 996, sizeof m_watch);
    m_alpha = uint8_t(payload[993]);
    std::memcpy(&m_interlock, payload + 1103, sizeof m_interlock);
    std::memcpy(&m_visibilityTag, payload + 1082, sizeof m_visibilityTag);
    // Sized by the count at offset 1472 and filled later by setAction.
    m_actions.assign(at<uint16_t>(payload, 1472), ButtonActionRecord{});
    std::memcpy(m_onBoxes.data(), payload + 1392, sizeof m_onBoxes);
    std::memcpy(m_offBoxes.data(), payload + 1432, sizeof m_offBoxes);
    m_pressMacro = at<uint16_t>(payload, 986);
    m_releaseMacro = at<uint16_t>(payload, 988);

    // The executor carries only the two looks: no options, levels, interlock, macros, device
    // or function of its own.
    QByteArray executorPayload(HMI_Button::kPayloadSize, '\0');
    // The looks keep their offsets, 43 and 523, in the executor's payload.
    std::memcpy(executorPayload.data() + 43, payload + 43, partframe::kAppearanceRecordSize);
    std::memcpy(executorPayload.data() + 523, payload + 523, partframe::kAppearanceRecordSize);
    m_executor = new HMI_Button(this, executorPayload.constData());
    m_executor->hide();

    // Runs after the executor exists because bit 8 is stored in the executor's engine.
    decodeOptions(at<uint16_t>(payload, 982));
    m_autoReject = at<uint16_t>(payload, 984);
}

HMI_MultiButton::~HMI_MultiButton() {
    // Stops setPressedLook from scheduling repaints during destruction.
    m_destroying = true;
    // A momentary write whose release never came is ended here.
    if (m_pressed && m_modeByte != 0) releaseActions();
    delete m_executor.data();
}

HMI_Button *HMI_MultiButton::executor() const {
    return m_executor.data();
}

void HMI_MultiButton::decodeOptions(uint16_t options) {
    // The low 4 bits give the blink period, and 0 turns blinking off. For example, options 0x0203
    // set blink period 3 and bit 9, the press macro.
    m_blinkPeriod = buttonlook::blinkPeriodOrSlowest(options & 0x0Fu);
    m_blinkEnabled = (options & 0x0Fu) != 0;
    m_noLook = options & (1u << 4);
    m_confirm = options & (1u << 6);
    m_visibleByBit = options & (1u << 7);
    if (m_executor) m_executor->engine().functionsOnPress = options & (1u << 8);
    m_runPressMacro = options & (1u << 9);
    m_runReleaseMacro = options & (1u << 10);
    m_shownWhenSet = options & (1u << 11);
}

void HMI_MultiButton::setAction(uint16_t index, const char *record) {
    // Out-of-range indexes and null records are ignored.
    if (index >= m_actions.size() || !record) return;
    std::memcpy(&m_actions[index], record, sizeof(ButtonActionRecord));
    const TouchFunction &f = m_actions[index].function;
    // A touch that activates an input gives that input's own sound.
    if (f.group == 0 && f.subcode == 6) m_beep = false;
}

void HMI_MultiButton::setStatePicture(uint8_t flag, const uchar *bytes, int length) {
    QPixmap &target = flag ? m_onPicture : m_offPicture;
    target = QPixmap();
    if (bytes && length > 0) target.loadFromData(bytes, uint(length));
}

bool HMI_MultiButton::runActions() {
    // Returns false only when this part was destroyed during the run. A declined confirmation also
    // returns true.
    const QPointer<HMI_MultiButton> self(this);
    if (m_confirm) {
        int answer = 0;
        if (HMI_MessageBoxDialog *dialog = globalMessageBoxDialog.data()) {
            dialog->setText(QStringLiteral("continue?"), true);
            dialog->setAutoRejectSeconds(m_autoReject);
            answer = dialog->exec();
            if (!self) return false;
        }
        // Without a dialog to ask, nothing is confirmed.
        m_confirmResult = answer;
        // A result of 0 means declined. It is kept in m_confirmResult so mousePressEvent knows
        // whether to release for itself.
        if (answer == 0) return true;
    }
    if (!m_executor) return true;
    m_executor->setExecutorMode(true);
    if (m_runPressMacro) {
        presshooks::runMacro(m_pressMacro);
        if (!self) return false;
    }
    // Without a watch the press look is set directly; with one, the watched device decides it.
    if (!watchEnabled()) setPressedLook(1);
    // The records are copied: a record may close the part's screen.
    const std::vector<ButtonActionRecord> actions = m_actions;
    for (const ButtonActionRecord &record : actions) {
        if (!m_executor) return bool(self);
        m_executor->loadAction(&record);
        m_executor->pressAction();
        if (!self) return false;
        if (!m_executor) return true;
        // The mode byte of the last record pressed is what is kept.
        m_modeByte = m_executor->engine().modeByte;
    }
    m_executor->setExecutorMode(false);
    return true;
}

bool HMI_MultiButton::releaseActions() {
    const QPointer<HMI_MultiButton> self(this);
    if (!m_executor) return true;
    m_executor->setExecutorMode(true);
    if (m_runReleaseMacro) {
        presshooks::runMacro(m_releaseMacro);
        if (!self) return false;
    }
    if (!watchEnabled()) setPressedLook(0);
    // Mode 2 marks a momentary write; releasing ends it.
    if (m_modeByte == 2) m_modeByte = 0;

    const bool inPopup1 = parentNamed(*this, "overlay1");
    const bool inPopup2 = !inPopup1 && parentNamed(*this, "overlay2");
    const QString ownName = objectName();
    const std::vector<ButtonActionRecord> actions = m_actions;
    for (const ButtonActionRecord &record : actions) {
        const TouchFunction &f = record.function;
        // Records of group 0 and subcode 0 are skipped unless their device action code is 2.
        if (record.device.actionCode != 2 && f.group == 0 && f.subcode == 0) continue;
        bool stop = false;
        if (f.subcode == 2) {
            // A window record that replaces or closes the window this part lives in ends the
            // list: what follows belonged to the screen that is going.
            const uint32_t slot = f.slotMode & 0x0Fu;
            const uint32_t operation = (f.slotMode >> 4) & 0x03u;
            if (inPopup1) {
                // Inside an overlay, slots above 1 are skipped. The list ends when a record aims
                // at this overlay's own slot with another target or a nonzero operation.
                if (slot > 1) continue;
                if (slot == 0 && (f.target != popupSlotNumber[0] || operation != 0)) stop = true;
            } else if (inPopup2) {
                if (slot > 1) continue;
                if (slot == 1 && (f.target != popupSlotNumber[1] || operation != 0)) stop = true;
            } else if ((ownName.contains(QLatin1String("sp1")) && slot == 2) ||
                       (ownName.contains(QLatin1String("sp2")) && slot == 3)) {
                stop = true;
            }
        }
        if (!m_executor) return bool(self);
        m_executor->loadAction(&record);
        m_executor->releaseAction();
        if (!self) return false;
        // The stopping record's own release still runs before the loop ends.
        if (stop || !m_executor) break;
    }
    if (m_executor) m_executor->setExecutorMode(false);
    return true;
}

void HMI_MultiButton::mousePressEvent(QMouseEvent *event) {
    if (!m_holdReached) {
        // After the hold is reached, the re-entered press skips these checks.
        if (!pressflow::touchInside(*this, m_touch, event->position().toPoint())) return;
        if (m_interlock.mode() != 0 && ValueHelpers::conditionBlocked(m_interlock)) return;
        if (systemValues.touchSound != 0 && m_beep) platform::beep(4000, 150);
        if (presshooks::wakeBacklight()) return;
        if (!pressflow::takePress(*this, m_operateLevel, m_pressed, m_pressTime, m_hold)) return;
    }
    // Returns here when the delay postpones the press; checkDelay runs it later.
    if (pressflow::deferPress(m_delay, m_delayPending, m_delayDue, m_delayTimer)) return;
    const QPointer<HMI_MultiButton> self(this);
    if (!runActions() || !self) return;
    // The real release went to the modal dialog.
    if (m_confirm && m_confirmResult != 0) mouseReleaseEvent(event);
}

void HMI_MultiButton::mouseReleaseEvent(QMouseEvent *) {
    if (!pressflow::releaseAccepted(*this, m_operateLevel, m_delayPending, m_hold, m_holdReached, m_pressed))
        return;
    if (!m_pressed) return;
    m_pressed = false;
    releaseActions();
}

void HMI_MultiButton::checkDelay() {
    // Polled every 20 ms while a delayed press waits.
    if (pressflow::delayElapsed(m_delayPending, m_delayDue, m_delayTimer)) doPress();
}

void HMI_MultiButton::doPress() {
    pressflow::runDelayedPress(*this, m_delayPending, m_delayTimer, [this] { return runActions(); });
}

void HMI_MultiButton::startAction() {
    // Called from each refresh while pressed with a hold time.
    if (pressflow::holdElapsed(m_holdReached, m_pressTime, m_hold)) EndAction();
}

void HMI_MultiButton::EndAction() {
    pressflow::endHold(*this, m_holdReached);
}

bool HMI_MultiButton::watchHolds() {
    // Head type 1 compares a bit with head[1]; any other type checks the limits.
    if (m_watch.head[0] == 1) return ValueHelpers::bitEquals(m_watch.tag, m_watch.head[1]);
    return ValueHelpers::checkLimits(m_watch);
}

void HMI_MultiButton::updateWatchLook() {
    plcAccess.readDevice(m_watch.tag);
    // A blinking look belongs to the blink steps until the watch lets go.
    if (m_blinking) return;
    // Only watch types 1 and 2 drive the look.
    if (m_watch.head[0] != 1 && m_watch.head[0] != 2) return;
    if (watchHolds()) {
        setPressedLook(1);
    } else {
        setPressedLook(0);
        m_blinking = false;
    }
}

void HMI_MultiButton::blinkStep() {
    if (!m_blinkEnabled) return;
    if (!m_blinking) {
        if (m_look != 1) return;
        m_blinking = true;
    }
    // The counter is read before it is incremented, so the look toggles every period plus one
    // ticks. With period 2, for example, ticks 0, 1 and 2 go by and the third tick toggles.
    const uint8_t taken = m_blinkCounter++;
    if (taken == m_blinkPeriod) {
        setPressedLook(m_look == 1 ? 0 : 1);
        m_blinkCounter = 0;
    }
    if (m_watch.head[0] != 1 && m_watch.head[0] != 2) return;
    // Blinking stops once the watch no longer holds, leaving the look as the last toggle set it.
    if (!watchHolds()) m_blinking = false;
}

void HMI_MultiButton::setPressedLook(uint8_t look) {
    // The look is stored even when it will not be painted.
    m_look = look;
    if (m_noLook || m_destroying) return;
    buttonlook::scheduleRepaint(*this);
}

bool HMI_MultiButton::applyVisibilityBit() {
    return pressflow::applyVisibilityBit(*this, m_visibleByBit, m_visibilityTag, m_shownWhenSet);
}

bool HMI_MultiButton::event(QEvent *event) {
    if (m_gate.consumes(*this)) return true;
    if (event->type() == QEvent::MouseButtonDblClick) {
        // Double clicks are ignored and are not passed to QLabel.
        event->ignore();
        return false;
    }
    if (event->type() == PartRefreshEvent) {
        // A hidden part does nothing more on this refresh.
        if (!applyVisibilityBit()) return true;
        if (m_pressed && m_hold != 0) startAction();
        if (!watchEnabled()) return true;
        plcAccess.readDevice(m_watch.tag);
        // The first refresh always sets the look; later ones do only when the watched value
        // changes.
        if (m_firstRefresh || m_watch.tag.value != m_lastWatched) {
            m_firstRefresh = false;
            m_lastWatched = m_watch.tag.value;
            updateWatchLook();
        }
        return true;
    }
    if (event->type() == PartTickEvent) {
        blinkStep();
        return true;
    }
    return QLabel::event(event);
}

void HMI_MultiButton::paintEvent(QPaintEvent *) {
    if (m_noLook) return;
    QPainter p(this);
    const bool on = m_look == 1;
    // A null picture draws nothing, and the state texts still paint over it.
    p.drawPixmap(0, 0, on ? m_onPicture : m_offPicture);
    partframe::paintStateTexts(p, *this, on ? m_onLook.data() : m_offLook.data(),
                               on ? m_onBoxes.data() : m_offBoxes.data(), m_alpha);
}

void HMI_MultiButton::hideEvent(QHideEvent *event) {
    // A part hidden while a momentary write is on releases it.
    if (m_modeByte == 2 && !releaseActions()) return;
    QLabel::hideEvent(event);
}
