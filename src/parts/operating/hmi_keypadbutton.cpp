/*
 * Runs one keypad key. The constructor decodes the payload at fixed offsets into the key's looks,
 * text boxes, touch rectangle, levels, delay and hold times, kind, character and function. A press
 * passes touch-area, interlock, backlight and level checks. It then waits out the hold time
 * (polled by a 50 ms timer), defers by the delay with a single shot, or runs keyAction at once.
 * keyAction finds the edit layer (an overlay named by the parent, otherwise the keypad window's
 * layer) and either types the key's character or performs its function. Hold and delay completions
 * re-enter through bare press and release events.
 */
#include "parts/operating/hmi_keypadbutton.h"

#include "core/clock.h"
#include "core/params.h"
#include "core/securitystore.h"
#include "core/valuehelpers.h"
#include "parts/operating/hmi_keypad.h"
#include "parts/operating/keypadglobals.h"
#include "parts/operating/payloadfield.h"
#include "parts/operating/presscontext.h"
#include "platform/beep.h"
#include "screen/keypadedit.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <cstring>

namespace {
using payloadfield::at;

// Each box takes 8 bytes (two signed, then two unsigned 16-bit fields), so box i starts at 8*i;
// box 2, for example, covers bytes 16 to 23.
void readBoxes(const char *p, std::array<partframe::TextBox, partframe::kStateTextItems> &boxes) {
    for (int i = 0; i < partframe::kStateTextItems; ++i) {
        boxes[std::size_t(i)] = {at<int16_t>(p, 8 * i), at<int16_t>(p, 8 * i + 2), at<uint16_t>(p, 8 * i + 4),
                                 at<uint16_t>(p, 8 * i + 6)};
    }
}

// Only the direct parent's name is checked, so a key on an overlay has no keypad window.
bool inKeypadWindow(const QWidget *key) {
    return key->parentWidget() && key->parentWidget()->objectName().contains(QLatin1String("keypad"));
}
} // namespace

HMI_KeypadButton::HMI_KeypadButton(QWidget *parent, const char *payload) : QLabel(parent) {
    setObjectName(QStringLiteral("keypadbutton"));
    m_holdTimer.setInterval(50);
    connect(&m_holdTimer, &QTimer::timeout, this, &HMI_KeypadButton::update);
    // A null payload leaves every setting at zero; only the name and the timer are set.
    if (!payload) return;
    std::memcpy(m_pressedLook.data(), payload + 43, m_pressedLook.size());
    std::memcpy(m_releasedLook.data(), payload + 523, m_releasedLook.size());
    resize(at<uint16_t>(payload, 964), at<uint16_t>(payload, 966));
    m_touch = QRect(at<uint16_t>(payload, 968), at<uint16_t>(payload, 970), at<uint16_t>(payload, 972),
                    at<uint16_t>(payload, 974));
    m_gate.level = uint8_t(payload[976]);
    m_operateLevel = uint8_t(payload[977]);
    m_delay = at<uint16_t>(payload, 978);
    m_hold = at<uint16_t>(payload, 980);
    m_alpha = uint8_t(payload[986]);
    m_kind = uint8_t(payload[989]);
    m_char = payload[990];
    m_function = uint8_t(payload[992]);
    m_keypadNumber = at<uint16_t>(payload, 993);
    std::memcpy(&m_condition, payload + 995, sizeof m_condition);
    readBoxes(payload + 1284, m_pressedBoxes);
    readBoxes(payload + 1324, m_releasedBoxes);
    // Function 15 becomes a plain character key typing a space, since keyAction types for any kind
    // up to 3.
    if (m_function == 15) {
        m_kind = 0;
        m_char = ' ';
    }
}

HMI_KeypadButton::~HMI_KeypadButton() = default;

// A nonzero look picks the pressed picture. Missing or unloadable bytes store a null pixmap, which
// paintEvent skips.
void HMI_KeypadButton::setStatePicture(uint8_t look, const uchar *bytes, uint32_t length) {
    QPixmap pixmap;
    if (bytes && length) pixmap.loadFromData(bytes, length);
    (look ? m_pressedPicture : m_releasedPicture) = pixmap;
}

bool HMI_KeypadButton::interlocked() {
    // Mode 0 means the key has no interlock.
    return m_condition.mode() != 0 && ValueHelpers::conditionBlocked(m_condition);
}

void HMI_KeypadButton::askLogin() {
    presshooks::requestLevel(*this, m_operateLevel);
}

void HMI_KeypadButton::showLook(bool pressed) {
    m_look = pressed;
    repaint();
}

bool HMI_KeypadButton::event(QEvent *e) {
    if (m_gate.consumes(*this)) return true;
    // The bare press and release a key sends itself after its hold time or delay.
    if (e->type() == QEvent::MouseButtonPress && !dynamic_cast<QMouseEvent *>(e)) {
        press(nullptr);
        return true;
    }
    if (e->type() == QEvent::MouseButtonRelease && !dynamic_cast<QMouseEvent *>(e)) {
        release();
        return true;
    }
    return QLabel::event(e);
}

void HMI_KeypadButton::mousePressEvent(QMouseEvent *event) {
    const QPoint p = event->position().toPoint();
    press(&p);
}

void HMI_KeypadButton::press(const QPoint *position) {
    // Once the hold time has passed, the bare press skips every check and goes straight to the
    // delay or the action.
    if (!m_holdDone) {
        const QRect touch = m_touch.translated(-pos());
        if (!position || !touch.contains(*position)) return;
        if (interlocked()) return;
        if (presshooks::wakeBacklight()) return;
        if (securityStore.currentLevel() < m_operateLevel) {
            askLogin();
            return;
        }
        // The timer starts only on the first press. The press time is kept in whole seconds.
        if (!m_pressed) m_holdTimer.start();
        m_pressed = true;
        m_pressTime = clk::now().toSecsSinceEpoch();
        if (m_hold != 0) return;
    }
    // The delay is in seconds; 2, for example, schedules doPress after 2000 ms. Presses made while
    // it is pending are dropped.
    if (m_delay != 0) {
        if (m_delayPending) return;
        m_delayPending = true;
        QTimer::singleShot(int(m_delay) * 1000, this, &HMI_KeypadButton::doPress);
        return;
    }
    keyAction();
}

void HMI_KeypadButton::update() {
    if (interlocked()) return;
    // Polled every 50 ms. With hold 3 and a press at second 100, the first poll at second 103 or
    // later ends the hold. An interlock pauses the check.
    if (m_pressed && m_hold != 0 && !m_holdDone && clk::now().toSecsSinceEpoch() - m_pressTime >= m_hold)
        EndAction();
}

void HMI_KeypadButton::EndAction() {
    // Guards against a second bare press for the same hold. The bare press goes through event()
    // into press().
    if (m_holdDone) return;
    m_holdDone = true;
    QEvent bare(QEvent::MouseButtonPress);
    event(&bare);
}

void HMI_KeypadButton::doPress() {
    m_delayPending = false;
    // The guard stops the key from touching itself if keyAction led to its destruction.
    const QPointer<HMI_KeypadButton> self(this);
    keyAction();
    if (!self) return;
    endPress();
    // The bare release reaches release() after m_delayPending is cleared, so the delayed press
    // ends its own touch.
    QEvent bare(QEvent::MouseButtonRelease);
    event(&bare);
}

void HMI_KeypadButton::mouseReleaseEvent(QMouseEvent *) {
    release();
}

void HMI_KeypadButton::release() {
    // While a delay is pending, doPress owns the release.
    if (m_delayPending) return;
    if (securityStore.currentLevel() < m_operateLevel) {
        askLogin();
        return;
    }
    // Resets the hold so the next press must wait again.
    if (m_hold != 0) m_holdDone = false;
    if (m_pressed) {
        m_pressed = false;
        endPress();
    }
}

void HMI_KeypadButton::endPress() {
    showLook(false);
    if (m_holdTimer.isActive()) m_holdTimer.stop();
}

void HMI_KeypadButton::refreshWindowValues(QWidget *window) {
    if (!window) return;
    KeypadEditState *layer = keypad::layerState(static_cast<HMI_Keypad *>(window)->layerName());
    if (!layer) return;
    // The layer's buffer is read as Latin-1.
    QString shown = QString::fromLatin1(layer->buffer());
    // A masked entry is never echoed in clear, not even on the keypad.
    if (keypadMaskedEntry && layer->input() &&
        layer->input()->objectName().contains(QLatin1String("numinput")))
        shown = QString(shown.size(), QLatin1Char('*'));
    for (QObject *child : window->children())
        if (child->objectName().contains(QLatin1String("valuedisplay")))
            if (auto *display = dynamic_cast<KeypadDisplay *>(child))
                display->showValue(layer->inputInfo().data(), shown);
}

void HMI_KeypadButton::otherKeypad(QWidget *window) {
    auto *old = static_cast<HMI_Keypad *>(window);
    const QString name = old->objectName();
    const QString layerName = old->layerName();
    // The replacement keypad is as guarded as the first one.
    if (!screenLoader.checkKeypadSecurity(name.toLatin1().constData(), m_keypadNumber)) return;
    // keypadWindow is cleared before the old window goes, so its destructor later sees the new pad
    // in keypadWindow and leaves keypadOpenFlag alone.
    if (keypadWindow == old) keypadWindow = nullptr;
    old->close();
    old->deleteLater();
    // The new pad takes the old layer name and object name, so it edits the same input; it is
    // always titled.
    auto *pad = new HMI_Keypad(nullptr, layerName);
    keypadWindow = pad;
    pad->setObjectName(name);
    pad->setup(m_keypadNumber, 1);
    HMI_Keypad::present(pad, true);
}

void HMI_KeypadButton::keyAction() {
    showLook(true);
    // The touch sound is a 4000 Hz beep of 150 ms. It and the pressed look come before any check
    // of kind, so even a key of kind above 7 shows them.
    if (systemValues.touchSound != 0) platform::beep(4000, 150);
    QWidget *window = inKeypadWindow(this) ? parentWidget() : nullptr;
    const QString parentName = parentWidget() ? parentWidget()->objectName() : QString();
    const QString layerName = window ? static_cast<HMI_Keypad *>(window)->layerName() : QString();
    // A parent named overlay1 or overlay2 picks that overlay's layer. Otherwise the keypad
    // window's layer is used, which is an empty name when the key is not in one.
    QString which = parentName;
    if (!parentName.contains(QLatin1String("overlay1")) && !parentName.contains(QLatin1String("overlay2")))
        which = layerName;
    KeypadEditState *layer = keypad::layerState(which);

    // Kinds 0 to 3 type the character, kinds 4 to 7 run the function, and higher kinds stop here.
    if (m_kind <= 3) {
        if (layer) layer->inputChar(m_char);
        refreshWindowValues(window);
        return;
    }
    if (m_kind > 7) return;
    switch (m_function) {
    case 1:
        if (layer) layer->enter();
        // Enter marks the input complete only when keypadBusy was set.
        if (keypadBusy) {
            keypadBusy = 0;
            if (!keypad::inputComplete()) keypad::setInputComplete(true);
        }
        break;
    case 2:
        if (layer) layer->backSpace();
        refreshWindowValues(window);
        break;
    case 3:
        if (layer) layer->clear();
        // Clear empties the value displays directly instead of redrawing them from the buffer.
        if (window)
            for (QObject *child : window->children())
                if (child->objectName().contains(QLatin1String("valuedisplay")))
                    if (auto *display = dynamic_cast<KeypadDisplay *>(child)) display->clearLabelText();
        break;
    case 4:
        if (layer) layer->cancel();
        keypadBusy = 0;
        break;
    case 9:
        if (window) otherKeypad(window);
        break;
    case 10: {
        if (layer) layer->clearInputText();
        // With a keypad window open, the window is released under the overlay's name, or else
        // under this key's object name. Without one, only the layer's input is detached.
        if (keypadOpenFlag && keypadWindow) {
            QString detachName = objectName();
            if (which.contains(QLatin1String("overlay1")))
                detachName = QStringLiteral("overlay1");
            else if (which.contains(QLatin1String("overlay2")))
                detachName = QStringLiteral("overlay2");
            keypad::releaseWindow(detachName);
        } else if (layer) {
            layer->detachInput();
        }
        keypadBusy = 0;
        break;
    }
    case 11:
        if (layer) layer->negative();
        refreshWindowValues(window);
        break;
    case 12:
        if (layer) layer->toggleSign();
        refreshWindowValues(window);
        break;
    case 13:
        if (layer) layer->decrement();
        refreshWindowValues(window);
        break;
    case 14:
        if (layer) layer->increment();
        refreshWindowValues(window);
        break;
    default:
        break;
    }
}

void HMI_KeypadButton::paintEvent(QPaintEvent *) {
    // The picture is drawn first and the state texts over it.
    QPainter p(this);
    const QPixmap &picture = m_look ? m_pressedPicture : m_releasedPicture;
    if (!picture.isNull()) p.drawPixmap(0, 0, picture);
    const auto &look = m_look ? m_pressedLook : m_releasedLook;
    const auto &boxes = m_look ? m_pressedBoxes : m_releasedBoxes;
    partframe::paintStateTexts(p, *this, look.data(), boxes.data(), m_alpha, false);
}
