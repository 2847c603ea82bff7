/*
 * Implements the ASCII input. The constructor reads its whole setup from fixed payload offsets.
 * Refresh events show or hide the part by a visibility bit and reread the device string, and a
 * touch opens a keypad after the condition and level checks. The keypad comes back through
 * commitEdit, which writes printable typed text as a hex block and records the write, or through
 * cancelEdit; both release the keypad first. m_editing stays set from the touch until then, so
 * refresh leaves the typed text on screen.
 */
#include "parts/operating/hmi_asciiinput.h"

#include "core/historyhooks.h"
#include "core/params.h"
#include "core/plcaccess.h"
#include "core/securitystore.h"
#include "core/valuehelpers.h"
#include "parts/operating/hmi_keypad.h"
#include "parts/operating/keypadglobals.h"
#include "parts/operating/payloadfield.h"
#include "parts/operating/presscontext.h"
#include "platform/beep.h"
#include "screen/partevents.h"
#include "screen/screenloader.h"

#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cstring>

using payloadfield::at;

HMI_AsciiInput::HMI_AsciiInput(QWidget *parent, const char *payload) : QLabel(parent) {
    setObjectName(QStringLiteral("asciiinput"));
    setFrameStyle(QFrame::Panel | QFrame::Raised); // style 34
    setAutoFillBackground(false);
    setIndent(0);
    setMargin(0);
    m_info.displayFormat = 5; // text
    if (!payload) return;
    // Width and height sit at offsets 413 and 415, after the rest of the setup fields.
    resize(at<uint16_t>(payload, 413), at<uint16_t>(payload, 415));
    std::memcpy(m_stored.data(), payload + 43, 12);
    m_look.spacing = uint8_t(payload[58]) + 1;
    m_look.textColor = at<uint32_t>(payload, 59);
    m_look.frameColor = at<uint32_t>(payload, 63);
    m_info.displayLevel = uint8_t(payload[69]);
    m_info.operateLevel = uint8_t(payload[70]);
    // The display level both gates the part's events and is passed to the keypad in m_info.
    m_gate.level = m_info.displayLevel;
    // The write text holds 34 characters; a larger count is held to it.
    m_info.maxChars = std::min<uint8_t>(uint8_t(payload[71]), asciitext::kInputMaxChars);
    m_info.spacing = uint8_t(m_look.spacing);
    // Option bits: 0x01 picture, 0x02 frame around picture, 0x08 low byte first, 0x10 visibility
    // by bit, 0x20 inverts that bit, 0x40 pad the write with spaces.
    m_options = uint8_t(payload[72]);
    m_look.picture = m_options & 0x01;
    m_info.picture = m_look.picture ? 1 : 0;
    m_look.frameAroundPicture = m_options & 0x02;
    m_lowByteFirst = m_options & 0x08;
    m_inputId = at<uint16_t>(payload, 73);
    m_keypadOption = uint8_t(payload[75]);
    m_keypadNumber = at<uint16_t>(payload, 76);
    std::memcpy(&m_tag, payload + 78, sizeof m_tag);
    std::memcpy(&m_visibilityTag, payload + 99, sizeof m_visibilityTag);
    std::memcpy(&m_condition, payload + 120, sizeof m_condition);
    // These setters also fill m_info's font size and alignment, which the keypad later receives.
    setFontAndAlignment(uint8_t(payload[55]), uint8_t(payload[57]));
    setBorder(uint8_t(payload[67]), uint8_t(payload[68]));
}

HMI_AsciiInput::~HMI_AsciiInput() = default;

void HMI_AsciiInput::setFontAndAlignment(uint8_t size, uint8_t alignment) {
    m_look.fontSize = size;
    m_info.fontSize = size;
    m_info.alignment = alignment;
    setAlignment(partframe::alignmentFromCode(alignment));
}

void HMI_AsciiInput::setBorder(uint8_t style, uint8_t width) {
    m_look.borderWidth = width;
    partframe::mapBorderStyle(style, m_look.penStyle);
}

void HMI_AsciiInput::allocatePictureData(uint32_t length) {
    m_picture = QByteArray(qsizetype(length), '\0');
}

QString HMI_AsciiInput::parentName() const {
    return parentWidget() ? parentWidget()->objectName() : QString();
}

void HMI_AsciiInput::setInputText(const QString &shown) {
    setText(shown);
    update();
}

void HMI_AsciiInput::refresh() {
    const QString shown = asciitext::read(m_tag, m_info.maxChars, m_lowByteFirst);
    // While the keypad edits the input it keeps showing the typed text.
    if (m_editing) return;
    if (shown != text()) setText(shown);
}

bool HMI_AsciiInput::event(QEvent *e) {
    if (m_gate.consumes(*this)) return true;
    if (e->type() == PartRefreshEvent) {
        // With 0x10 set, the part hides while the visibility bit is ON, or while it is OFF when
        // 0x20 is also set. A hidden part skips its refresh.
        if (m_options & 0x10) {
            const bool on = ValueHelpers::bitEquals(m_visibilityTag, 1);
            const bool hidden = (m_options & 0x20) ? !on : on;
            if (hidden) {
                setVisible(false);
                return true;
            }
        }
        // Every other case shows the part again before the read, so it reappears once the bit
        // changes.
        setVisible(true);
        refresh();
        return true;
    }
    // A press is handled here in full and never reaches QLabel.
    if (e->type() == QEvent::MouseButtonPress) {
        touch();
        return true;
    }
    return QLabel::event(e);
}

void HMI_AsciiInput::touch() {
    // A blocking condition drops the touch before the beep. A level below operateLevel beeps and
    // then asks for that level instead of opening a keypad.
    if (m_condition.mode() != 0 && ValueHelpers::conditionBlocked(m_condition)) return;
    if (systemValues.touchSound != 0) platform::beep(4000, 150);
    if (securityStore.currentLevel() < m_info.operateLevel) {
        presshooks::requestLevel(*this, m_info.operateLevel);
        return;
    }
    // While a keypad window is open, a second touch opens nothing.
    if (keypadOpenFlag && keypadWindow) return;
    const QString layerName = parentName();
    // When the parent's name has a layer state, it learns which input is editing and gets m_info
    // as raw bytes.
    if (KeypadEditState *layer = keypad::layerState(layerName)) {
        layer->attachInput(this);
        layer->setInputInfo(reinterpret_cast<const uint8_t *>(&m_info));
    }
    m_editing = true;
    // Keypad option bit 0x02 makes no keypad window here; only keypadBusy is set.
    if (m_keypadOption & 0x02) {
        keypadBusy = 1;
        return;
    }
    // Options 4 and above select the user keypad m_keypadNumber, lower ones keypad 0. Bit 0x01
    // goes to both setup and present.
    const bool user = m_keypadOption >= 4;
    const uint16_t number = user ? m_keypadNumber : 0;
    // self guards against the input being deleted during the security check, before any member is
    // used again.
    const QPointer<HMI_AsciiInput> self(this);
    if (!screenLoader.checkKeypadSecurity("ascii_keypad", number) || !self) return;

    // The keypad has no parent; it is kept in keypadWindow and shown by present.
    auto *pad = new HMI_Keypad(nullptr, layerName);
    keypadWindow = pad;
    pad->setObjectName(QStringLiteral("ascii_keypad"));
    pad->setup(number, m_keypadOption & 0x01);
    pad->setWindowTitle(QString());
    keypadBusy = 1;
    HMI_Keypad::present(pad, m_keypadOption & 0x01);
}

void HMI_AsciiInput::releaseKeypad() {
    // An open keypad window is released by the layer's name; otherwise the layer only detaches
    // this input.
    if (keypadOpenFlag && keypadWindow)
        keypad::releaseWindow(parentName());
    else if (KeypadEditState *layer = keypad::layerState(parentName()))
        layer->detachInput();
    m_editing = false;
}

void HMI_AsciiInput::commitEdit(const char *typed) {
    releaseKeypad();
    const int count = m_info.maxChars;
    // Only printable characters, at most as many as the device words hold.
    const QByteArray text = asciitext::printable(QByteArray(typed ? typed : ""), count);
    // Text with no printable character writes and records nothing, although the keypad has already
    // been released.
    if (text.isEmpty()) return;
    // The hex text always covers count bytes, so padding overwrites the tail of a longer old
    // string: "AB" with count 4 writes four bytes.
    const QByteArray hex = asciitext::hexText(text, count, m_lowByteFirst, m_options & 0x40);
    const QByteArray parent = parentName().toLatin1();
    const QByteArray own = objectName().toLatin1();
    // The history entry is made before the write and holds the plain text with the parent's name
    // and the part's own name.
    opshistory::recordTextWrite(m_tag, text.constData(), uint16_t(count), parent.constData(),
                                own.constData());
    plcAccess.writeBlock(m_tag, hex, uint16_t(count));
}

void HMI_AsciiInput::cancelEdit() {
    releaseKeypad();
    // Nothing is written: the device keeps its string and the next refresh shows it again.
    setText(QString());
}

void HMI_AsciiInput::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // true lets the typed text run across the border over a framed picture.
    asciitext::paint(p, rect(), m_look, m_picture, text(), alignment(), true);
}
