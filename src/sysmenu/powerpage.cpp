/*
 * Runs the Power Setup page, which is also the runtime's login prompt; only the password switch,
 * Back and Save are visible. Clicks in the group reach pressOption; the password switch opens the
 * password field, and a field opens the keypad. Outside callers enter through buttonOption.
 * setTextStr takes the keypad's answer: stand-by minutes are held in m_standByText and marked in
 * m_changed, while any other entry is passed to securityStore.login, wiped, and its level is shown
 * in the global message box. Save defers Setting on a timer; Setting writes the changed minutes
 * and saves the system parameters.
 */
#include "sysmenu/powerpage.h"

#include "core/params.h"
#include "core/securitystore.h"
#include "screen/hmi_messagebox.h"
#include "screen/screenstate.h"
#include "screen/menuflags.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/menuwindow.h"
#include "sysmenu/numkeyboard.h"
#include "sysmenu/switchbutton.h"

#include <QApplication>
#include <QButtonGroup>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace {
constexpr int kSaveDelayMs = 50;
// Bits of m_changed; only kStandByChanged is read, by Setting and by Back.
constexpr uint8_t kStandByChanged = 1;
constexpr uint8_t kPasswordEntered = 2;
constexpr uint8_t kLoginMessageSeconds = 1;

// A black switch on the black page: only its icon shows.
QPushButton *switchButton(QWidget *parent, const QRect &rect) {
    auto *button = new QPushButton(parent);
    button->setGeometry(rect);
    button->setFlat(true);
    button->setAutoFillBackground(true);
    button->setStyleSheet(QStringLiteral("color: black;background-color: black;"));
    return button;
}

void setIcon(QPushButton *button, PictureName picture, int size) {
    button->setIcon(QIcon(iconPath(picture)));
    button->setIconSize(QSize(size, size));
}
} // namespace

// The stand-by field starts with the stored STANDBY_TIME value.
PowerPage::PowerPage(QWidget *parent) : SetupPage(parent) {
    addPicture("power", QRect(40, 280, 133, 136));
    m_title = shownLabel(this, QRect(30, 0, 260, 60), Qt::cyan, true);
    m_standByLabel = shownLabel(this, QRect(360, 70, 280, 60), Qt::white, false);
    m_passwordLabel = shownLabel(this, QRect(360, 190, 280, 60), Qt::white, true);
    m_minutesLabel = shownLabel(this, QRect(640, 70, 100, 60), Qt::white, false);
    m_wakeUpLabel = shownLabel(this, QRect(360, 310, 440, 60), Qt::white, false);

    m_group = new QButtonGroup(this);
    m_standByText = SystemParameters[STANDBY_TIME].value();
    auto *standByField = fieldButton(this, QRect(360, 70, 220, 60));
    standByField->setText(m_standByText);
    standByField->hide();
    auto *passwordField = fieldButton(this, QRect(360, 190, 220, 60));
    passwordField->setText(QStringLiteral("********"));
    passwordField->hide();
    auto *standBySwitch = switchButton(this, QRect(250, 60, 80, 80));
    setIcon(standBySwitch, "sleep_off", 80);
    standBySwitch->hide();
    auto *passwordSwitch = switchButton(this, QRect(250, 180, 80, 80));
    setIcon(passwordSwitch, "password_off", 80);

    auto *wakeUp = new SwitchButton(this);
    wakeUp->setGeometry(250, 300, 80, 80);
    wakeUp->setPixmaps(iconPath("wakeup_on"), iconPath("wakeup_off"), 80, 80);
    wakeUp->hide();
    auto *back = new SwitchButton(this);
    back->setObjectName(QStringLiteral("back"));
    back->setGeometry(740, 0, 60, 60);
    back->setPixmaps(iconPath("back_on"), iconPath("back_off"), 60, 60);
    auto *save = new SwitchButton(this);
    save->setObjectName(QStringLiteral("save"));
    save->setGeometry(650, 0, 60, 60);
    save->setPixmaps(iconPath("save_on"), iconPath("save_off"), 60, 60);

    // This order must follow the Id enum, because each button's group id is its index here.
    m_buttons = {standByField, passwordField, standBySwitch, passwordSwitch, wakeUp, back, save};
    for (int id = 0; id < int(m_buttons.size()); ++id)
        m_group->addButton(m_buttons[std::size_t(id)], id);
    connectGroup();
    switchTextShow();
}

QPushButton *PowerPage::button(int id) const {
    return buttonAt(m_buttons, id);
}

void PowerPage::connectGroup() {
    // Connects only when not already connected, so that one click never reaches pressOption twice.
    if (!m_groupLink) m_groupLink = connect(m_group, &QButtonGroup::idClicked, this, &PowerPage::pressOption);
}

void PowerPage::disconnectGroup() {
    disconnect(m_groupLink);
    m_groupLink = {};
}

void PowerPage::switchTextShow() {
    // Static, so only the first call on any PowerPage sets the font.
    static bool fontGiven = false;
    if (!fontGiven) {
        fontGiven = true;
        setFont(QApplication::font());
    }
    m_title->setText(tr("Power Setup"));
    m_standByLabel->setText(tr("StandBy Mode"));
    m_passwordLabel->setText(tr("Password Setting"));
    m_minutesLabel->setText(tr("Min"));
    m_wakeUpLabel->setText(tr("Auto StandBy Wake-up Setting"));
}

void PowerPage::askKeyboard(int id) {
    NumKeyBoard *keyboard = numKeyBoardWindow();
    if (!keyboard) return;
    m_askedEntry = id;
    // StandByField and StandByMinutes are both 0, and PasswordField equals Password, so a button
    // id passed by pressOption also names the entry. Every entry other than the minutes is a
    // password with masked echo.
    const bool password = id != StandByMinutes;
    if (password) keyboard->setPasswordEcho(true);
    openKeypad(keyboard, this, &PowerPage::setTextStr, password ? 15 : 999, password ? 1 : 0);
    // A login verdict still on show stays above the keypad.
    if (globalMessageBox && globalMessageBox->isVisible()) globalMessageBox->raise();
    disconnectGroup();
}

void PowerPage::buttonOption(int id) {
    // Unlike pressOption, there is no touch gate here. Ids 0..2 pick an Entry, and any other id is
    // ignored.
    if (id < 0 || id >= 3) return;
    askKeyboard(id);
}

void PowerPage::setPasswordPanel(bool open) {
    m_passwordPanelOpen = open ? 1 : 0;
    setIcon(m_buttons[PasswordSwitch], open ? PictureName("password_on") : PictureName("password_off"), 80);
    m_buttons[PasswordField]->setVisible(open);
    m_passwordLabel->setVisible(!open);
}

void PowerPage::closeStandByPanel() {
    m_standByPanelOpen = 0;
    setIcon(m_buttons[StandBySwitch], "sleep_off", 80);
    m_buttons[StandByField]->hide();
    m_standByLabel->show();
    m_minutesLabel->hide();
}

void PowerPage::pressOption(int id) {
    if (!acceptTouch()) return;
    switch (id) {
    case StandByField:
    case PasswordField:
        askKeyboard(id);
        return;
    case StandBySwitch:
    case WakeUpButton:
        showNotOpened();
        return;
    case PasswordSwitch:
        setPasswordPanel(m_passwordPanelOpen == 0);
        return;
    case Back:
        // The flag makes the next Back go to the user screen once and then clears itself;
        // otherwise the stack returns to its first page.
        if (powerPageBackToUser) {
            powerPageBackToUser = 0;
            returnToUserScreen();
        } else if (QStackedWidget *stack = menuSystemStack()) {
            stack->setCurrentIndex(0);
        }
        // Minutes that were typed but not saved are dropped: the field shows the stored parameter
        // again.
        if (m_changed & kStandByChanged) {
            m_standByText = SystemParameters[STANDBY_TIME].value();
            m_buttons[StandByField]->setText(m_standByText);
        }
        m_changed = 0;
        if (m_standByPanelOpen) closeStandByPanel();
        if (m_passwordPanelOpen) setPasswordPanel(false);
        return;
    default:
        // Reached by Save and by any unlisted id. Presses within the 50 ms delay schedule no
        // second Setting.
        if (!m_savePending) {
            m_savePending = 1;
            QTimer::singleShot(kSaveDelayMs, this, &PowerPage::Setting);
        }
        return;
    }
}

void PowerPage::Setting() {
    // The parameter is written only when the minutes changed, but saveSystemParameter runs every
    // time.
    if (m_changed & kStandByChanged) SystemParameters[STANDBY_TIME].set(m_standByText.toLatin1());
    m_changed = 0;
    m_savePending = 0;
    saveSystemParameter();
}

void PowerPage::showLoginResult(int level) {
    if (!globalMessageBox) return;
    QString text = tr("Security LEVEL") + QLatin1Char(' ') + QString::number(level);
    // The verdict is added only for the login prompt. For example, level 3 against a required
    // level of 5 reads "Security LEVEL 3,Security Error", and the box hides after one second.
    if (m_askedEntry == LoginPrompt)
        text += QLatin1Char(',') +
                (level >= int(requiredSecurityLevel) ? tr("Security Right") : tr("Security Error"));
    globalMessageBox->setText(text, false);
    globalMessageBox->setAutoHideSeconds(kLoginMessageSeconds);
    globalMessageBox->show();
    globalMessageBox->raise();
}

void PowerPage::setTextStr(QString Str) {
    // An empty answer only closes the keypad and reconnects the group. Both Password and
    // LoginPrompt answers log in.
    if (!Str.isEmpty()) {
        if (m_askedEntry == StandByMinutes) {
            m_standByText = Str;
            m_buttons[StandByField]->setText(Str);
            m_changed |= kStandByChanged;
        } else {
            m_passwordText = Str;
            m_changed |= kPasswordEntered;
            const int level = securityStore.login(m_passwordText);
            // The typed password is not kept once it has been compared.
            m_passwordText.fill(QLatin1Char('\0'));
            m_passwordText.clear();
            Str.fill(QLatin1Char('\0'));
            showLoginResult(level);
        }
    }
    if (NumKeyBoard *keyboard = closeKeypad(this, &PowerPage::setTextStr)) keyboard->setPasswordEcho(false);
    connectGroup();
}
