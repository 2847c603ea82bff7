/*
 * Runs the system setup page: a touch sound toggle, a ticking page clock that opens the date and
 * time entry page, and brightness, contrast, auto-time and auto-run controls that are created
 * hidden. Every button press goes through ButtonOption. Changes to touch sound, brightness or
 * contrast set bits in m_changed, and Back writes each marked setting into the system parameters
 * and saves them. Each show seeds the page clock from the computer's clock, and a timer advances
 * it one second per tick while the page is shown. A time entered on the date and time page
 * replaces it until the next show.
 */
#include "sysmenu/systempage.h"

#include "core/params.h"
#include "sysmenu/commpages.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/switchbutton.h"
#include "sysmenu/timepages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>

namespace {
constexpr int kClockMs = 1000;
constexpr int kDateTimePageIndex = 11;
constexpr int kSystemPageIndex = 1;

QPushButton *flatButton(QWidget *parent, const QRect &rect) {
    auto *button = new QPushButton(parent);
    button->setGeometry(rect);
    button->setFlat(true);
    return button;
}

QPushButton *flatButton(QWidget *parent, const QRect &rect, PictureName icon) {
    QPushButton *button = flatButton(parent, rect);
    button->setIcon(QIcon(iconPath(icon)));
    button->setIconSize(QSize(80, 80));
    return button;
}

// The one-digit settings keep whatever follows their first character.
void setFirstCharacter(ParamKey key, int digit) {
    // Digit 1 turns "0,x" into "1,x", and an empty parameter becomes the single digit.
    QByteArray text = SystemParameters[std::size_t(key)].bytes();
    const char c = char('0' + digit);
    if (text.isEmpty())
        text.append(c);
    else
        text[0] = c;
    SystemParameters[std::size_t(key)].set(text);
}

// The brightness ends at 90 on the models whose version names a '6' at the model digit.
int brightnessMaximum() {
    const QByteArray version = SystemParameters[VERSION_ID].bytes();
    // For a version starting with "ZV" or "ZR" the digit checked is at index 5, otherwise at index
    // 2. "ZR0006" therefore gives 90, and a version too short to reach the index gives 100.
    const int position = (version.startsWith("ZV") || version.startsWith("ZR")) ? 5 : 2;
    return version.size() > position && version[position] == '6' ? 90 : 100;
}
} // namespace

SystemPage::SystemPage(QWidget *parent) : SetupPage(parent) {
    m_clock = new QTimer(this);
    m_clock->setInterval(kClockMs);
    connect(m_clock, &QTimer::timeout, this, &SystemPage::setTime);

    m_captions[0] = shownLabel(this, QRect(30, 0, 260, 60), Qt::cyan, true);
    addPicture("system", QRect(30, 270, 150, 150));
    m_captions[1] = shownLabel(this, QRect(360, 50, 238, 60), Qt::white, true);
    m_captions[2] = shownLabel(this, QRect(360, 155, 238, 60), Qt::white, false);
    m_captions[3] = shownLabel(this, QRect(360, 260, 238, 60), Qt::white, false);
    // Brightness and contrast share one place, and so do their two sliders below.
    m_captions[4] = shownLabel(this, QRect(360, 260, 238, 60), Qt::white, false);
    m_captions[5] = shownLabel(this, QRect(360, 365, 238, 60), Qt::white, false);
    m_captions[6] = shownLabel(this, QRect(650, 365, 100, 60), Qt::white, false);

    auto *back = new SwitchButton(this);
    back->setObjectName(QStringLiteral("back"));
    back->setGeometry(740, 0, 60, 60);
    back->setPixmaps(iconPath("back_on"), iconPath("back_off"), 60, 60);
    m_back = back;
    auto *dateTime = new SwitchButton(this);
    dateTime->setGeometry(250, 145, 80, 80);
    dateTime->setPixmaps(iconPath("datetime_on"), iconPath("datetime_off"), 80, 80);
    dateTime->hide();
    m_dateTime = dateTime;
    m_sound = flatButton(this, QRect(250, 40, 80, 80));
    QPushButton *brightness = flatButton(this, QRect(250, 250, 80, 80), "brightness_off");
    brightness->hide();
    QPushButton *autoTime = flatButton(this, QRect(250, 355, 80, 80), "autotime_off");
    autoTime->hide();
    QPushButton *autoRun = flatButton(this, QRect(340, 365, 200, 60));
    // The text is read once when the page is built.
    autoRun->setText(SystemParameters[AUTORUN].value());
    autoRun->hide();

    m_brightness = new QScrollBar(Qt::Horizontal, this);
    // Brightness runs from 10 to 90 or 100 and contrast from 0 to 90, in steps of 10, so a stored
    // level is the slider value divided by 10.
    m_brightness->setRange(10, brightnessMaximum());
    m_contrast = new QScrollBar(Qt::Horizontal, this);
    m_contrast->setRange(0, 90);
    for (QScrollBar *slider : {m_brightness, m_contrast}) {
        slider->setGeometry(340, 260, 400, 60);
        slider->setSingleStep(10);
        QPalette pal = slider->palette();
        pal.setColor(QPalette::Window, Qt::yellow);
        slider->setPalette(pal);
        slider->hide();
    }

    // The ids come from the page's Id enum rather than the order of insertion, and button() looks
    // them up here.
    m_group = new QButtonGroup(this);
    m_group->addButton(m_back, Back);
    m_group->addButton(m_sound, TouchSound);
    m_group->addButton(m_dateTime, DateTime);
    m_group->addButton(brightness, Brightness);
    m_group->addButton(autoTime, AutoTime);
    m_group->addButton(autoRun, AutoRunSeconds);
    connect(m_group, &QButtonGroup::idClicked, this, &SystemPage::ButtonOption);
    connect(m_brightness, &QScrollBar::valueChanged, this, &SystemPage::brightnessOption);
    connect(m_contrast, &QScrollBar::valueChanged, this, &SystemPage::contrastOption);
    switchTextShow();
    setFixedSize(menuScreenSize());
}

QPushButton *SystemPage::button(int id) const {
    return qobject_cast<QPushButton *>(m_group->button(id));
}

void SystemPage::showSoundIcon() {
    m_soundIcon = systemValues.touchSound ? iconPath("sound_on") : iconPath("sound_off");
    m_sound->setIcon(QIcon(m_soundIcon));
    m_sound->setIconSize(QSize(80, 80));
}

void SystemPage::switchTextShow() {
    if (!m_fontGiven) {
        m_fontGiven = true;
        // The application font is taken only on the first call, and later language changes keep
        // it.
        setFont(QApplication::font());
    }
    m_captions[0]->setText(tr("System Setup"));
    m_captions[1]->setText(tr("Touch Sound"));
    m_captions[2]->setText(tr("Date & Time"));
    m_captions[3]->setText(tr("Brightness"));
    m_captions[4]->setText(tr("Contrast"));
    m_captions[5]->setText(tr("Auto Run Time"));
    m_captions[6]->setText(tr("Sec"));
    showSoundIcon();
    m_back->setText(QStringLiteral("Back"));
}

void SystemPage::showEvent(QShowEvent *e) {
    // The page clock starts again from the computer's clock on every show.
    m_pageClock = QDateTime::currentDateTime();
    m_dateTime->setText(m_pageClock.toString(QLatin1String(kPageClockFormat)));
    m_clock->start(kClockMs);
    // A level changed on a user screen since the last show marks itself through the slider.
    m_brightness->setValue(int(systemValues.brightLevel) * 10);
    // Through contrastOption a level of 7 puts the slider at 70 and 70 / 10 = 7 goes back into the
    // level. The only other effect is the mark.
    m_contrast->setValue(int(systemValues.contrastLevel) * 10);
    // The flag may have been read from the file again while the page was away.
    showSoundIcon();
    SetupPage::showEvent(e);
}

void SystemPage::hideEvent(QHideEvent *e) {
    // While the page is hidden its time stands still until showEvent seeds it again.
    m_clock->stop();
    SetupPage::hideEvent(e);
}

void SystemPage::setTime() {
    // The page keeps its own time instead of rereading the computer's, so an entered time goes on
    // running from the value entered.
    m_pageClock = m_pageClock.addSecs(1);
    m_dateTime->setText(m_pageClock.toString(QLatin1String(kPageClockFormat)));
}

void SystemPage::brightnessOption(int) {
    // This only marks the change; Back writes systemValues.brightLevel as it stands.
    m_changed |= BrightnessChanged;
}

void SystemPage::contrastOption(int val) {
    // A slider value of 70 stores level 7, and values between the steps are cut down, so 75 also
    // gives 7.
    systemValues.contrastLevel = uint16_t(val / 10);
    m_changed |= ContrastChanged;
}

void SystemPage::ButtonOption(int id) {
    if (!acceptTouch()) return;
    switch (id) {
    case TouchSound:
        // This touch has already sounded (or not) with the flag as it was. The parameter's text
        // changes with the flag: another page's save re-reads the file, which must give back
        // this choice, not the one of the last Back.
        systemValues.touchSound = systemValues.touchSound ? 0 : 1;
        setFirstCharacter(SOUND, systemValues.touchSound);
        showSoundIcon();
        m_changed |= SoundChanged;
        return;
    case Back:
        // The page leaves first and the parameters are written afterwards.
        if (QStackedWidget *stack = menuSystemStack()) stack->setCurrentIndex(0);
        // Each set bit writes one parameter. Sound and contrast go in as a first digit, and
        // brightness as the whole decimal number, so level 8 becomes "8".
        if (m_changed & SoundChanged) setFirstCharacter(SOUND, systemValues.touchSound);
        if (m_changed & BrightnessChanged)
            SystemParameters[BRIGHT_LEVEL].set(QByteArray::number(systemValues.brightLevel));
        if (m_changed & ContrastChanged) setFirstCharacter(CONTRAST_LEVEL, systemValues.contrastLevel);
        // Clearing the bits means the next Back writes only later changes. The save runs even when
        // nothing changed.
        m_changed = 0;
        saveSystemParameter();
        return;
    case DateTime: {
        if (QStackedWidget *stack = menuSystemStack()) stack->setCurrentIndex(kDateTimePageIndex);
        auto *entry = qobject_cast<SystemTimeSetup *>(systemStackPage(kDateTimePageIndex));
        if (!entry) return;
        // The link lasts for this one emit, so the time page receives this page's clock text once.
        const auto link = connect(this, &SystemPage::outputDataTimeStr, entry, &SystemTimeSetup::setTextStr);
        emit outputDataTimeStr(m_dateTime->text());
        disconnect(link);
        // UniqueConnection stops repeated presses from stacking links, and setTimeStr removes the
        // link once an answer arrives.
        connect(entry, &SystemTimeSetup::timeSetSignal, this, &SystemPage::setTimeStr, Qt::UniqueConnection);
        return;
    }
    default:
        // Brightness, AutoTime and AutoRunSeconds, whose buttons are created hidden, show the
        // not-opened notice.
        showNotOpenedWarnning();
        return;
    }
}

void SystemPage::setTimeStr(QString Str) {
    // An empty answer keeps the page's text and clock. Either way the link to the time page is
    // dropped and this page comes back to the front.
    if (!Str.isEmpty()) {
        m_dateTime->setText(Str);
        m_pageClock = QDateTime::fromString(Str, QLatin1String(kPageClockFormat));
    }
    if (auto *entry = qobject_cast<SystemTimeSetup *>(systemStackPage(kDateTimePageIndex)))
        disconnect(entry, &SystemTimeSetup::timeSetSignal, this, &SystemPage::setTimeStr);
    // Showing the page again puts its clock back at the computer's time.
    if (QStackedWidget *stack = menuSystemStack()) stack->setCurrentIndex(kSystemPageIndex);
}
