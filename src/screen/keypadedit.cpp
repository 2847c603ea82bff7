/*
 * Holds the keypad edit of one host, either a page or a pop-up window. It keeps the typed text,
 * the attached input part and a copy of that input's info bytes. Typing, stepping and the sign
 * keys change the buffer and echo it to the input part and to each child of the host whose name
 * contains valuedisplay. Enter hands the buffer to the part's commitEdit, and cancel drops it.
 * Inputs are told apart by object name (numinput, asciiinput), and only numeric inputs are
 * filtered by format and masked. attachInput fills the displays from the info bytes held at that
 * moment.
 */
#include "screen/keypadedit.h"

#include "core/securitystore.h"
#include "core/valuehelpers.h"
#include "screen/screenstate.h"

#include <QWidget>
#include <cstring>

namespace {
// One byte of the buffer size is held back, so typed text is at most kKeypadBufferSize - 1 bytes.
constexpr int kMaxTyped = kKeypadBufferSize - 1;

// Visits only direct children whose name contains name and that are KeypadDisplay objects; a null
// host visits nothing.
template <typename F> void forEachChild(QWidget *host, const char *name, F f) {
    if (!host) return;
    const QObjectList children = host->children();
    for (QObject *child : children)
        if (child->objectName().contains(QLatin1String(name)))
            if (auto *display = dynamic_cast<KeypadDisplay *>(child)) f(display);
}
} // namespace

void KeypadEditState::setInputInfo(const uint8_t *info) {
    // A null info zeroes the copy, and with a maximum length of 0, inputChar then takes no
    // characters.
    if (info)
        std::memcpy(m_info.data(), info, kInputInfoSize);
    else
        m_info.fill(0);
}

void KeypadEditState::attachInput(QWidget *input) {
    // Attaching always starts from an empty buffer, even when the input is the same one.
    m_input = input;
    m_buffer.clear();
    KeypadInput *p = part();
    if (!p) return;
    const QString text = p->inputText();
    // ASCII inputs show their current text but no range.
    if (isAsciiInput()) {
        forEachChild(m_host, "valuedisplay", [&](KeypadDisplay *d) { d->showValue(m_info.data(), text); });
        return;
    }
    forEachChild(m_host, "rangedisplay",
                 [&](KeypadDisplay *d) { d->showRange(p->inputBlock(), m_info.data()); });
    // Numeric text goes through echo, so a masked entry shows as stars.
    forEachChild(m_host, "valuedisplay", [&](KeypadDisplay *d) { d->showValue(m_info.data(), echo(text)); });
}

void KeypadEditState::detachInput() {
    // Only a page clears the part's editing mark; a window leaves the mark as it is.
    if (m_kind == Host::Page)
        if (KeypadInput *p = part()) p->setEditingMark(false);
    m_input = nullptr;
}

void KeypadEditState::inputChar(char ch) {
    KeypadInput *p = part();
    if (!p) return;
    // A leading sign does not count toward the maximum length: with a maximum of 3, -123 is
    // allowed.
    const int signLength = m_buffer.startsWith('-') ? 1 : 0;
    const int length = int(m_buffer.size()) - signLength;
    if (length >= m_info[kInputInfoMaxChars] || m_buffer.size() >= kMaxTyped) return;
    if (isNumInput()) {
        // The editing mark is set even when the character is then refused.
        p->setEditingMark(true);
        if (!accepts(ch)) return;
    }
    keypadEditing = 1;
    QByteArray text = m_buffer + ch;
    // Below the part's operate level the buffer and value displays still change, but the input
    // itself is not updated.
    if (levelReached()) {
        if (isNumInput()) {
            if (m_buffer == "0" && ch != '.') text = QByteArray(1, ch); // a leading zero is replaced
            showOnInput(QString::fromLatin1(text));
        } else if (isAsciiInput()) {
            p->setInputText(QString::fromLatin1(text));
        }
    }
    // setBuffer cuts the text to kMaxTyped bytes.
    setBuffer(text);
    showOnValueDisplays(QString::fromLatin1(m_buffer));
}

void KeypadEditState::backSpace() {
    if (!part() || m_buffer.isEmpty()) return;
    m_buffer.chop(1);
    // Echo masks the input's text as well.
    showOnInput(QString::fromLatin1(m_buffer));
    showOnValueDisplays(QString::fromLatin1(m_buffer));
}

void KeypadEditState::clear() {
    m_buffer.clear();
    // A page clears its value displays directly, while a window writes an empty value through
    // them.
    if (KeypadInput *p = part()) p->setInputText(QString());
    if (m_kind == Host::Page)
        forEachChild(m_host, "valuedisplay", [](KeypadDisplay *d) { d->clearLabelText(); });
    else
        showOnValueDisplays(QString());
}

void KeypadEditState::clearInputText() {
    keypadEditing = 0;
    KeypadInput *p = part();
    if (!p) return;
    // Only page inputs whose names contain num drop the editing mark.
    if (m_kind == Host::Page && m_input->objectName().contains(QLatin1String("num")))
        p->setEditingMark(false);
    p->setInputText(QString());
}

void KeypadEditState::step(int delta) {
    // Only numeric inputs step. The start value is the buffer, or the input's own text when
    // nothing has been typed.
    if (!part() || !isNumInput()) return;
    const QString source = m_buffer.isEmpty() ? part()->inputText() : QString::fromLatin1(m_buffer);
    // Text that does not parse reads as 0, so a step from it starts at 1 or -1; the result is
    // printed with no decimals.
    const double value = source.toDouble() + delta;
    setBuffer(ValueHelpers::printFixed(value, 0));
    showOnInput(QString::fromLatin1(m_buffer));
    showOnValueDisplays(QString::fromLatin1(m_buffer));
}

// Callers check part() first. With nothing typed, text that reads as integer 0 leaves the buffer
// empty and returns false, so no -0 is made.
bool KeypadEditState::takeInputTextIfEmpty() {
    if (!m_buffer.isEmpty()) return true;
    bool ok = false;
    const QString text = part()->inputText();
    // " 0 " trims to 0 and is refused; "0.5" fails toInt and is taken as it is.
    if (text.trimmed().toInt(&ok) == 0 && ok) return false;
    setBuffer(text.toLatin1());
    return true;
}

void KeypadEditState::toggleSign() {
    if (!part() || !isNumInput()) return;
    if (!takeInputTextIfEmpty()) return;
    if (m_buffer.startsWith('-'))
        m_buffer.remove(0, 1);
    else
        setBuffer('-' + m_buffer);
    showOnInput(QString::fromLatin1(m_buffer));
    showOnValueDisplays(QString::fromLatin1(m_buffer));
}

void KeypadEditState::negative() {
    if (!part() || !isNumInput()) return;
    // With nothing typed, a page ignores the key, while a window starts from the input's text.
    if (m_buffer.isEmpty()) {
        if (m_kind == Host::Page) return;
        if (!takeInputTextIfEmpty()) return;
    }
    // A value that is already negative stays as it is.
    if (!m_buffer.startsWith('-')) setBuffer('-' + m_buffer);
    showOnInput(QString::fromLatin1(m_buffer));
    showOnValueDisplays(QString::fromLatin1(m_buffer));
}

void KeypadEditState::cancel() {
    keypadEditing = 0;
    m_buffer.clear();
    if (KeypadInput *p = part()) {
        p->setInputText(QString());
        p->cancelEdit();
    }
    clearDisplays(true);
}

void KeypadEditState::enter() {
    keypadEditing = 0;
    // The text is copied and the buffer cleared before commitEdit runs.
    const QByteArray text = m_buffer;
    m_buffer.clear();
    // The commit may close the keypad window and, with it, change the screen.
    const QPointer<QWidget> host(m_host);
    if (KeypadInput *p = part()) p->commitEdit(text);
    // Displays are cleared only if the host still exists after the commit.
    if (host) clearDisplays(true);
}

KeypadInput *KeypadEditState::part() const {
    // Null when no input is attached or the input is not a KeypadInput.
    return dynamic_cast<KeypadInput *>(m_input.data());
}

bool KeypadEditState::isNumInput() const {
    return m_input && m_input->objectName().contains(QLatin1String("numinput"));
}

bool KeypadEditState::isAsciiInput() const {
    return m_input && m_input->objectName().contains(QLatin1String("asciiinput"));
}

bool KeypadEditState::levelReached() const {
    const KeypadInput *p = part();
    return p && securityStore.currentLevel() >= p->operateLevel();
}

bool KeypadEditState::accepts(char ch) const {
    const bool digit = ch >= '0' && ch <= '9';
    // The format byte picks the characters allowed: 0 digits and upper-case A-F, 1 digits and '-',
    // 2 digits 0-7, 3 only 0 and 1, 4 digits and '.'. Any other value accepts everything.
    switch (m_info[kInputInfoFormat]) {
    case 0:
        return digit || (ch >= 'A' && ch <= 'F');
    case 1:
        return digit || ch == '-';
    case 2:
        return ch >= '0' && ch <= '7';
    case 3:
        return ch == '0' || ch == '1';
    case 4:
        return digit || ch == '.';
    default:
        return true;
    }
}

QString KeypadEditState::echo(const QString &text) const {
    // A masked entry (a password) is never shown in clear, on any layer or display.
    if (keypadMaskedEntry && isNumInput()) return QString(text.size(), QLatin1Char('*'));
    return text;
}

void KeypadEditState::showOnInput(const QString &text) {
    if (KeypadInput *p = part()) p->setInputText(echo(text));
}

void KeypadEditState::showOnValueDisplays(const QString &text) {
    const QString shown = echo(text);
    forEachChild(m_host, "valuedisplay", [&](KeypadDisplay *d) { d->showValue(m_info.data(), shown); });
}

void KeypadEditState::clearDisplays(bool ranges) {
    forEachChild(m_host, "valuedisplay", [](KeypadDisplay *d) { d->clearLabelText(); });
    // Range displays are cleared only when ranges is true.
    if (ranges) forEachChild(m_host, "rangedisplay", [](KeypadDisplay *d) { d->clearLabelText(); });
}

void KeypadEditState::setBuffer(const QByteArray &text) {
    // Keeps at most the first kMaxTyped bytes.
    m_buffer = text.left(kMaxTyped);
}
