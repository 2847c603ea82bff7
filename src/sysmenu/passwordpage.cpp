/*
 * Runs the password edit page, in which the user picks a security level, proves the old password
 * when one is needed, types the new one twice and presses SET. Clicks in the button group reach
 * buttonOption; a value field opens the keypad and detaches the group, and the keypad's answer
 * comes back through setTextStr. setTextStr sends it by m_entryField to the level, old, new or
 * check step, each of which moves m_state forward or back. set acts only in the Confirmed state,
 * changes both the security store and its block image, writes the file, and restores both if the
 * write fails.
 */
#include "sysmenu/passwordpage.h"

#include "core/securitystore.h"
#include "screen/screenloader.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/numkeyboard.h"
#include "sysmenu/switchbutton.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <algorithm>
#include <cstring>

namespace {
// Each icon is 80 high and each value field 60, so an icon drawn 10 px higher sits centred on its
// row: icon 20..100 around field 30..90.
constexpr int kRowY[4] = {30, 130, 230, 330};
constexpr int kIconY[4] = {20, 120, 220, 320};
// Indexed by row 0..3 in the same order as LevelValue..CheckValue and LevelRow..CheckRow, so that
// row + LevelRow or row + LevelValue gives the matching button id.
constexpr PictureName kRowOff[4] = {"PW_level_off", "PW_old_off", "PW_new_off", "PW_check_off"};
constexpr PictureName kRowOn[4] = {"PW_level_on", "PW_old_on", "PW_new_on", "PW_check_on"};
// Shown in the old-password field when no old password is needed; answerOld compares the field's
// text with it to ignore input. kMasked stands in for any accepted entry, so a typed password is
// never shown.
const QString kNotNeeded = QStringLiteral("--------");
const QString kMasked = QStringLiteral("********");

QString rowPicture(int row, bool on) {
    return iconPath(on ? kRowOn[row] : kRowOff[row]);
}

// Overwrites every character with NUL and then empties the string; every place that drops a typed
// password goes through it.
void forget(QString &secret) {
    secret.fill(QLatin1Char('\0'));
    secret.clear();
}

// The block has one leading byte, then one field of kPasswordFieldSize per level starting at level
// 1, so level 3 starts at 1 + 2 * kPasswordFieldSize. The level must be at least 1, which set
// checks before calling.
uint8_t *imageSlot(int level) {
    return securityStore.passwordBlock().data() + 1 + kPasswordFieldSize * (level - 1);
}
} // namespace

PasswordPage::PasswordPage(QWidget *parent) : SetupPage(parent) {
    addPicture("password", QRect(30, 240, 148, 156));
    m_title = pageLabel(this, QRect(30, 0, 260, 60), Qt::cyan);
    m_group = new QButtonGroup(this);

    SwitchButton *set = pictureButton(this, QRect(650, 0, 60, 60), "save_off", "save_on");
    set->setObjectName(QStringLiteral("set"));
    SwitchButton *back = pictureButton(this, QRect(740, 0, 60, 60), "back_off", "back_on");
    back->setObjectName(QStringLiteral("back"));
    m_buttons[Set] = set;
    m_buttons[Back] = back;
    // Each row gets an icon button, a caption and a hidden value field in the caption's place;
    // toggleRow swaps the field and the caption.
    for (int row = 0; row < 4; ++row) {
        auto *icon = new QPushButton(this);
        icon->setGeometry(250, kIconY[row], 80, 80);
        icon->setFlat(true);
        icon->setIcon(QIcon(rowPicture(row, false)));
        icon->setIconSize(QSize(80, 80));
        m_buttons[std::size_t(LevelRow + row)] = icon;
        m_captions[std::size_t(row)] = pageLabel(this, QRect(360, kRowY[row], 300, 60), Qt::white);
        auto *value = new QPushButton(this);
        value->setGeometry(360, kRowY[row], 250, 60);
        value->setFlat(true);
        value->setAutoFillBackground(true);
        value->setStyleSheet(QStringLiteral("color: black;background-color: white;"));
        value->hide();
        m_buttons[std::size_t(LevelValue + row)] = value;
    }
    // The group id of each button is its index in m_buttons, so buttonOption's switch on Id
    // matches the button that was clicked.
    for (int id = 0; id < int(m_buttons.size()); ++id)
        m_group->addButton(m_buttons[std::size_t(id)], id);
    // The connection is kept so that askKeyboard can detach the group while the keypad is open and
    // setTextStr can attach it again.
    m_groupLink = connect(m_group, &QButtonGroup::idClicked, this, &PasswordPage::buttonOption);

    m_warning = new QLabel(this);
    m_warning->setGeometry(30, 420, 45, 40);
    m_warning->setPixmap(QPixmap(iconPath("warning_signal")));
    m_warning->hide();
    m_message = pageLabel(this, QRect(80, 420, 560, 60), Qt::white);
    // Fills m_prompts; showPrompt indexes that array, so this call has to happen before any prompt
    // is shown.
    switchTextShow();
}

QPushButton *PasswordPage::button(int id) const {
    return buttonAt(m_buttons, id);
}

void PasswordPage::switchTextShow() {
    // The flag is static, so only the first call on any PasswordPage sets the font; later language
    // switches only translate the texts again.
    static bool fontGiven = false;
    if (!fontGiven) {
        fontGiven = true;
        setFont(QApplication::font());
    }
    m_title->setText(tr("Password Edit"));
    const QString captions[4] = {tr("Security Level"), tr("Old Password"), tr("New Password"),
                                 tr("Check Password")};
    for (int row = 0; row < 4; ++row)
        m_captions[std::size_t(row)]->setText(captions[row]);
    // The order must follow the Prompt enum, because showPrompt picks the text by its enum value.
    m_prompts = {tr("Password level from 1 to 15."),
                 tr("Please input old password."),
                 tr("Please input new password."),
                 tr("Please input again."),
                 tr("Please press SET button for writing file."),
                 tr("Setting successful.press BACK button to exit."),
                 tr("Input password is wrong.Please input again."),
                 tr("Password not match.Please input again."),
                 tr("Please input password level.")};
}

// The warning icon stays visible after this; only Back hides it again.
void PasswordPage::showPrompt(Prompt p) {
    m_message->setText(m_prompts[std::size_t(p)]);
    m_warning->show();
}

// Opening a row shows its "on" picture and the value field over the caption; closing it brings the
// caption back.
void PasswordPage::toggleRow(int row) {
    const bool on = !m_rowOpen[std::size_t(row)];
    m_rowOpen[std::size_t(row)] = on;
    m_buttons[std::size_t(LevelRow + row)]->setIcon(QIcon(rowPicture(row, on)));
    m_buttons[std::size_t(LevelValue + row)]->setVisible(on);
    m_captions[std::size_t(row)]->setVisible(!on);
}

// Without a keypad window nothing changes and the group stays connected. Every field except the
// level is a password, so its echo is masked; the echo is reset in setTextStr.
void PasswordPage::askKeyboard(int id) {
    NumKeyBoard *keyboard = numKeyBoardWindow();
    if (!keyboard) return;
    m_entryField = id;
    const bool password = id != LevelValue;
    if (password) keyboard->setPasswordEcho(true);
    openKeypad(keyboard, this, &PasswordPage::setTextStr, 15, password ? 1 : 0);
    // Until setTextStr reconnects the group, no page button reacts while the keypad is open.
    disconnect(m_groupLink);
    m_groupLink = {};
}

// Rows that are open and the message line are left as they are; Back handles those itself.
void PasswordPage::clearEntries() {
    forget(m_newPassword);
    m_state = PasswordEntryState::Idle;
    m_level = 0;
    for (int id = LevelValue; id <= CheckValue; ++id)
        m_buttons[std::size_t(id)]->setText(QString());
}

void PasswordPage::buttonOption(int id) {
    // The touch gate is checked before any button, including Set and Back.
    if (!acceptTouch()) return;
    switch (id) {
    case Set:
        set();
        return;
    case Back:
        // Back leaves the page and resets everything, so the next visit starts at Idle with every
        // row closed.
        if (QStackedWidget *stack = menuSystemStack()) stack->setCurrentIndex(0);
        clearEntries();
        m_message->clear();
        m_warning->hide();
        for (int row = 0; row < 4; ++row)
            if (m_rowOpen[std::size_t(row)]) toggleRow(row);
        return;
    case LevelValue:
    case OldValue:
    case NewValue:
    case CheckValue:
        askKeyboard(id);
        return;
    case LevelRow:
    case OldRow:
    case NewRow:
    case CheckRow:
        toggleRow(id - LevelRow);
        return;
    default:
        return;
    }
}

// A "0" is refused with the range prompt. Choosing the same level again changes nothing, which
// keeps the progress made so far. Any other level wipes the old, new and check entries.
void PasswordPage::answerLevel(const QString &answer) {
    if (answer == QLatin1String("0")) {
        showPrompt(LevelRange);
        return;
    }
    const int n = answer.toInt();
    if (n == m_level) return;
    m_state = PasswordEntryState::AwaitOld;
    m_buttons[LevelValue]->setText(answer);
    m_level = n;
    for (int id : {OldValue, NewValue, CheckValue})
        m_buttons[std::size_t(id)]->setText(QString());
    forget(m_newPassword);
    // No old password is needed when the chosen level is at or below the level now logged in, or
    // when that level has no stored password. For example, logged in at 5, choosing 3 skips the
    // step, while choosing 7 with a stored password asks for it.
    if (n <= int(securityStore.currentLevel()) || securityStore.passwordSlot(n).isEmpty()) {
        m_buttons[OldValue]->setText(kNotNeeded);
        m_state = PasswordEntryState::OldNotNeeded;
        showPrompt(InputNew);
    } else {
        showPrompt(InputOld);
    }
}

// Compares the Latin-1 bytes of the answer with the stored slot.
void PasswordPage::answerOld(const QString &answer) {
    if (m_buttons[OldValue]->text() == kNotNeeded) return;
    const bool right = answer.toLatin1() == securityStore.passwordSlot(m_level);
    if (m_state == PasswordEntryState::AwaitOld) {
        if (right) {
            m_state = PasswordEntryState::OldConfirmed;
            m_buttons[OldValue]->setText(kMasked);
            showPrompt(InputNew);
        } else {
            showPrompt(WrongOld);
        }
        return;
    }
    // Once the old password has been confirmed, typing it right again changes nothing. Typing it
    // wrong sends the page back to AwaitOld and drops the new and check entries.
    if (m_state == PasswordEntryState::Idle || right) return;
    m_state = PasswordEntryState::AwaitOld;
    forget(m_newPassword);
    m_buttons[NewValue]->setText(QString());
    m_buttons[CheckValue]->setText(QString());
    showPrompt(WrongOld);
}

void PasswordPage::setTextStr(QString Str) {
    using S = PasswordEntryState;
    // An empty answer skips every step, but the keypad is still closed and the group reconnected
    // below.
    if (!Str.isEmpty()) {
        // In Idle, every handler below ignores a non-level answer, so only this prompt changes.
        if (m_state == S::Idle && m_entryField != LevelValue) showPrompt(InputLevel);
        switch (m_entryField) {
        case LevelValue:
            answerLevel(Str);
            break;
        case OldValue:
            answerOld(Str);
            break;
        case NewValue:
            // This relies on the enum order: OldNotNeeded, OldConfirmed, NewEntered and Confirmed
            // all accept a new password. Entering one again after Confirmed falls back to
            // NewEntered and clears the check field.
            if (m_state >= S::OldNotNeeded) {
                m_newPassword = Str;
                m_state = S::NewEntered;
                m_buttons[CheckValue]->setText(QString());
                m_buttons[NewValue]->setText(kMasked);
                showPrompt(InputAgain);
            }
            break;
        case CheckValue:
            // A mismatch falls back to OldConfirmed, which is still at least OldNotNeeded, so a
            // new password can be typed straight away.
            if (m_state == S::NewEntered || m_state == S::Confirmed) {
                if (Str == m_newPassword) {
                    m_state = S::Confirmed;
                    m_buttons[CheckValue]->setText(kMasked);
                    showPrompt(PressSet);
                } else {
                    forget(m_newPassword);
                    m_state = S::OldConfirmed;
                    m_buttons[NewValue]->setText(QString());
                    m_buttons[CheckValue]->setText(QString());
                    showPrompt(NotMatch);
                }
            }
            break;
        default:
            break;
        }
        forget(Str);
    }
    // Resets the echo so that the next keypad use is not masked. The group is reconnected only
    // when it was disconnected, so that buttonOption does not fire twice per click.
    if (NumKeyBoard *keyboard = closeKeypad(this, &PasswordPage::setTextStr))
        keyboard->setPasswordEcho(false);
    if (!m_groupLink)
        m_groupLink = connect(m_group, &QButtonGroup::idClicked, this, &PasswordPage::buttonOption);
}

bool PasswordPage::writePasswordFile() {
    const QString path = ScreenLoader::projectFilePath("/himitz.jap");
    if (path.isEmpty()) return false;
    QFile file(path);
    // Read and write: an existing file is not truncated, so whatever follows the table stays.
    if (!file.open(QIODevice::ReadWrite)) return false;
    const auto &image = securityStore.passwordBlock();
    // Writes kPasswordFileSize bytes of the block image from the start of the file. The result
    // needs the full write, the flush and no error on the file after closing it.
    const bool written =
        file.write(reinterpret_cast<const char *>(image.data()), kPasswordFileSize) == kPasswordFileSize &&
        file.flush();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

void PasswordPage::set() {
    // Does nothing unless both entries matched and the level lies in 1..kMaxUserLevel.
    if (m_state != PasswordEntryState::Confirmed || m_level < 1 || m_level > kMaxUserLevel) return;
    const QByteArray newPassword = m_newPassword.toLatin1();
    const QByteArray oldSlot = securityStore.passwordSlot(m_level);
    // The old store slot and the old image bytes are saved first, so that a failed write can put
    // both back.
    std::array<uint8_t, kPasswordFieldSize> oldImage{};
    uint8_t *slot = imageSlot(m_level);
    std::memcpy(oldImage.data(), slot, kPasswordFieldSize);

    securityStore.setPasswordSlot(m_level, newPassword);
    // The slot is zeroed and at most kPasswordFieldSize - 1 bytes are copied, so its last byte
    // always stays 0. A longer password is cut to that length in the image.
    std::memset(slot, 0, kPasswordFieldSize);
    std::memcpy(slot, newPassword.constData(),
                std::min<qsizetype>(newPassword.size(), kPasswordFieldSize - 1));
    if (!writePasswordFile()) {
        // Nothing claims a password that the next load would not find: memory goes back to
        // the file, and SET may be pressed again.
        securityStore.setPasswordSlot(m_level, oldSlot);
        std::memcpy(slot, oldImage.data(), kPasswordFieldSize);
        showPrompt(PressSet);
        return;
    }
    // A successful SET returns to Idle, so pressing SET again does nothing until the entries are
    // made anew.
    clearEntries();
    showPrompt(Success);
}
