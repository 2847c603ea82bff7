/*
 * Builds the system menu's communication page. It has a USB column and an SD column of four
 * caption buttons each, plus Back, Reload and Remove. All of these buttons sit in one group whose
 * clicks go to buttonOption. Back returns the system stack to page 3, and every other button shows
 * the not-opened notice. The download and upload methods fill the status messages, and setPWStr
 * stores a password and replays a pending SD or USB button.
 */
#include "sysmenu/commadvpage.h"

#include "sysmenu/menulinks.h"
#include "sysmenu/numkeyboard.h"
#include "sysmenu/switchbutton.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>

// Zero hides the four USB buttons; it is read only when a page is constructed.
uint8_t usbDevicePresent = 0;

namespace {
// The system-stack page that Back returns to.
constexpr int kCommPageIndex = 3;
// Row tops of the four buttons in each column, 70 pixels apart.
constexpr int kColumnY[] = {180, 250, 320, 390};
constexpr uint16_t kCaptionPixels = 22;

SwitchButton *captionButton(QWidget *parent, const QRect &rect, PictureName released, PictureName pressed) {
    SwitchButton *button = pictureButton(parent, rect, released, pressed);
    // The caption is laid over the whole button rather than part of it.
    button->setWholeButtonCaption(true);
    return button;
}
} // namespace

CommAdvPage::CommAdvPage(QWidget *parent) : SetupPage(parent) {
    setObjectName(QStringLiteral("CommAdvPage"));
    m_title = new QLabel(this);
    m_title->setGeometry(30, 0, 260, 60);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, Qt::cyan);
    m_title->setPalette(pal);
    addPicture("usb", QRect(80, 80, 80, 80))->setAlignment(Qt::AlignCenter);
    addPicture("sdcard", QRect(460, 80, 80, 80))->setAlignment(Qt::AlignCenter);

    auto *back = new SwitchButton(this);
    back->setGeometry(740, 0, 60, 60);
    back->setPixmaps(iconPath("back_on"), iconPath("back_off"), 60, 60);
    m_buttons[Back] = back;
    // Reload and Remove share the same pictures and differ only in their captions.
    m_buttons[Reload] = captionButton(this, QRect(560, 10, 100, 50), "remove_off", "remove_on");
    m_buttons[Remove] = captionButton(this, QRect(440, 10, 100, 50), "remove_off", "remove_on");
    for (int i = 0; i < 4; ++i) {
        m_buttons[std::size_t(FirstUsb + i)] =
            captionButton(this, QRect(60, kColumnY[i], 300, 60), "load_off", "load_on");
        m_buttons[std::size_t(FirstSd + i)] =
            captionButton(this, QRect(440, kColumnY[i], 300, 60), "load_off", "load_on");
        if (!usbDevicePresent) m_buttons[std::size_t(FirstUsb + i)]->hide();
    }
    m_group = groupButtons(this, m_buttons);
    connectGroup();
    switchTextShow();
    setFixedSize(menuScreenSize());
}

SwitchButton *CommAdvPage::button(int id) const {
    return buttonAt(m_buttons, id);
}

void CommAdvPage::connectGroup() {
    // The stored connection makes repeated calls, such as the one from setPWStr, connect only
    // once, so a click never reaches buttonOption twice.
    if (!m_groupLink)
        m_groupLink = connect(m_group, &QButtonGroup::idClicked, this, &CommAdvPage::buttonOption);
}

// Captions come from tr at the time of the call, so calling it again picks up whatever translation
// is installed then.
void CommAdvPage::switchTextShow() {
    m_title->setText(tr("Communication"));
    const int centred = Qt::AlignCenter;
    m_buttons[Reload]->setTextArea(tr("Reload"), kCaptionPixels, centred);
    m_buttons[Remove]->setTextArea(tr("Remove"), kCaptionPixels, centred);
    const QString captions[] = {tr("Image/CSV"), tr("Project Download"), tr("Project Upload"),
                                tr("OS Upgrade")};
    for (int i = 0; i < 4; ++i) {
        m_buttons[std::size_t(FirstUsb + i)]->setTextArea(captions[i], kCaptionPixels, centred);
        m_buttons[std::size_t(FirstSd + i)]->setTextArea(captions[i], kCaptionPixels, centred);
    }
}

void CommAdvPage::paintEvent(QPaintEvent *e) {
    SetupPage::paintEvent(e);
    QPainter painter(this);
    painter.setPen(Qt::cyan);
    // Frames the two columns: x 50 to 370 and 430 to 750, starting 15 pixels above the first row
    // at 180.
    painter.drawRect(50, 165, 320, 300);
    painter.drawRect(430, 165, 320, 300);
}

void CommAdvPage::buttonOption(int id) {
    // Clicks that acceptTouch refuses are dropped before any action.
    if (!acceptTouch()) return;
    if (id == Back) {
        if (QStackedWidget *stack = menuSystemStack()) stack->setCurrentIndex(kCommPageIndex);
        return;
    }
    showNotOpened();
}

void CommAdvPage::sd_download() {
    // Six messages for SD download, in the order detecting, none found, no project, too large,
    // preparing and done.
    m_status = {tr("OS is detecting SD device."),
                tr("OS hasn't detected any SD device."),
                tr("SD device hasn't existed any project."),
                tr("The memory of project in SD device exceed the capacity of internal memory."),
                tr("OS is preparing to copy project from SD device."),
                tr("The project in SD device has already downloaded.")};
}

void CommAdvPage::usb_download() {
    m_status = {tr("OS is detecting USB device."),
                tr("OS hasn't detected any USB device."),
                tr("USB device hasn't existed any project."),
                tr("The memory of project in USB device exceed the capacity of internal memory."),
                tr("OS is preparing to copy project from USB device."),
                tr("The project in USB device has already downloaded.")};
}

void CommAdvPage::usb_upload() {
    // Upload has five messages; it has no size-limit message.
    m_status = {tr("OS is detecting USB device."), tr("OS hasn't detected any USB device."),
                tr("HMI hasn't existed any project."), tr("OS is preparing to copy project to USB device."),
                tr("The project of HMI has already uploaded.")};
}

void CommAdvPage::setPWStr(QString Str) {
    m_password = Str;
    m_passwordEntered = 1;
    if (NumKeyBoard *keyboard = closeKeypad(this, &CommAdvPage::setPWStr)) keyboard->setPasswordEcho(false);
    connectGroup();
    // A pending value of 1 replays the third SD button, 2 the third USB button; any other value
    // replays nothing.
    if (m_pending == 1)
        buttonOption(FirstSd + 2);
    else if (m_pending == 2)
        buttonOption(FirstUsb + 2);
}
