/*
 * Builds the two wake-up pages and moves data between them and the system parameters. The list
 * loads the enabled slot and all eight ON/OFF pairs once, shows them four rows per view, and
 * records edits in m_changed: bit 0 for the enabled slot, bit n for slot n's times. Tapping a time
 * field hands that row's "ON/OFF" text to the entry page through a one-shot connection and listens
 * for the entry page's timeSetSignal, which setTimeStr takes back before the list is shown again.
 * Save writes only flagged parameters and stores them; Back reloads only flagged ones and leaves
 * for the power page.
 */
#include "sysmenu/wakeuppages.h"

#include "core/params.h"
#include "sysmenu/commpages.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/numkeyboard.h"
#include "sysmenu/switchbutton.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>

namespace {
constexpr int kPowerPageIndex = 2;
constexpr int kListPageIndex = 13;
constexpr int kEntryPageIndex = 14;
constexpr int kSlots = 8;
constexpr PictureName kSwitchOn = "wakeup_switch_on";
constexpr PictureName kSwitchOff = "wakeup_switch_off";

// The parameter slots of slot n (1..8).
ParamKey onKey(int slot) {
    // Each slot owns two neighbouring keys after STANDBY_WAKEUP_TIME_A_ON, ON first: slot 3 gives
    // A_ON+4 here and A_ON+5 in offKey.
    return ParamKey(STANDBY_WAKEUP_TIME_A_ON + 2 * (slot - 1));
}
ParamKey offKey(int slot) {
    return ParamKey(STANDBY_WAKEUP_TIME_A_ON + 2 * (slot - 1) + 1);
}

// Pads a one-character text with a leading zero ("7" becomes "07"); an empty text becomes "0" and
// longer texts pass unchanged.
QString twoDigits(const QString &text) {
    return text.size() < 2 ? QStringLiteral("0") + text : text;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Slot list

AutoWakeTimeShow::AutoWakeTimeShow(QWidget *parent) : SetupPage(parent) {
    // The enabled slot is 0 for none or 1..8; anything outside that range starts as none.
    m_selected = SystemParameters[STANDBY_WAKEUP_TIME_ENABLE_ID].value().toInt();
    if (m_selected < 0 || m_selected > kSlots) m_selected = 0;
    for (int slot = 1; slot <= kSlots; ++slot) {
        m_on[std::size_t(slot - 1)] = SystemParameters[std::size_t(onKey(slot))].value();
        m_off[std::size_t(slot - 1)] = SystemParameters[std::size_t(offKey(slot))].value();
    }
    m_title = pageLabel(this, QRect(30, 0, 260, 60), Qt::cyan);
    // Row r sits at y = 90 + 80r, and its ON, OFF and switch buttons take ids 3r+2, 3r+3 and 3r+4,
    // so the rows fill ids 2..13 between NextPrev and Back (0, 1) and Save (14).
    for (int row = 0; row < 4; ++row) {
        const int y = 90 + 80 * row;
        m_letters[std::size_t(row)] = pageLabel(this, QRect(160, y, 60, 60), Qt::white);
        m_letters[std::size_t(row)]->setText(QString(QChar('A' + row)));
        pageLabel(this, QRect(225, y, 60, 60), Qt::white)->setText(QStringLiteral("ON:"));
        pageLabel(this, QRect(460, y, 60, 60), Qt::white)->setText(QStringLiteral("OFF:"));
        m_buttons[std::size_t(onId(row))] = fieldButton(this, QRect(280, y + 10, 150, 40));
        m_buttons[std::size_t(offId(row))] = fieldButton(this, QRect(530, y + 10, 150, 40));
        // The page opens on view 0, where row r shows slot r+1, so the arrays can be indexed by
        // row here.
        m_buttons[std::size_t(onId(row))]->setText(m_on[std::size_t(row)]);
        m_buttons[std::size_t(offId(row))]->setText(m_off[std::size_t(row)]);
        auto *toggle = new SwitchButton(this);
        toggle->setGeometry(80, y, 60, 60);
        m_buttons[std::size_t(switchId(row))] = toggle;
    }
    m_buttons[NextPrev] = pictureButton(this, QRect(320, 405, 160, 55), "next_off", "next_on");
    m_buttons[Back] = pictureButton(this, QRect(740, 0, 60, 60), "back_off", "back_on");
    m_buttons[Save] = pictureButton(this, QRect(650, 0, 60, 60), "save_off", "save_on");
    m_group = groupButtons(this, m_buttons);
    connect(m_group, &QButtonGroup::idClicked, this, &AutoWakeTimeShow::buttonOption);
    // Switches depend on m_selected, so they are drawn only after the slots are loaded.
    showSwitches();
    switchTextShow();
    setFixedSize(menuScreenSize());
}

QPushButton *AutoWakeTimeShow::button(int id) const {
    return buttonAt(m_buttons, id);
}

QString AutoWakeTimeShow::title() const {
    return m_title->text();
}

QString AutoWakeTimeShow::rowLetter(int row) const {
    return row >= 0 && row < 4 ? m_letters[std::size_t(row)]->text() : QString();
}

void AutoWakeTimeShow::switchTextShow() {
    if (!m_fontGiven) {
        // The list sets the panel font's size; pages built later take it as it is now.
        m_fontGiven = true;
        QFont panelFont = QApplication::font();
        panelFont.setPixelSize(16);
        QApplication::setFont(panelFont);
        setFont(panelFont);
    }
    m_title->setText(m_view == 0 ? tr("Setup(1/2)") : tr("Setup(2/2)"));
}

void AutoWakeTimeShow::paintEvent(QPaintEvent *e) {
    SetupPage::paintEvent(e);
    QPainter painter(this);
    painter.setPen(Qt::cyan);
    // Cyan frames around the letter and the two time fields of each row, on the same 80-pixel
    // steps as the rows.
    for (int row = 0; row < 4; ++row)
        painter.drawRect(210, 90 + 80 * row, 485, 60);
}

void AutoWakeTimeShow::setSwitch(int row, bool on) {
    const QString icon = iconPath(on ? kSwitchOn : kSwitchOff);
    // The path is kept so switchIcon can report it; both pixmap states get the same picture, so
    // the switch only changes when this is called again.
    m_switchIcons[std::size_t(row)] = icon;
    static_cast<SwitchButton *>(m_buttons[std::size_t(switchId(row))])->setPixmaps(icon, icon, 60, 60);
}

void AutoWakeTimeShow::showSwitches() {
    // A row's switch is on only when the slot it currently shows is the enabled one, so this must
    // run after every view change.
    for (int row = 0; row < 4; ++row)
        setSwitch(row, slotOfRow(row) == m_selected);
}

void AutoWakeTimeShow::setView(int view) {
    m_view = view;
    auto *nextPrev = static_cast<SwitchButton *>(m_buttons[NextPrev]);
    // View 0 shows slots A..D with the button at the bottom as Next; view 1 shows E..H with the
    // button moved to the top as Prev.
    if (view == 0) {
        nextPrev->setGeometry(320, 405, 160, 55);
        nextPrev->setPixmaps(iconPath("next_on"), iconPath("next_off"), 160, 55);
    } else {
        nextPrev->setGeometry(320, 30, 160, 55);
        nextPrev->setPixmaps(iconPath("prev_on"), iconPath("prev_off"), 160, 55);
    }
    m_title->setText(view == 0 ? tr("Setup(1/2)") : tr("Setup(2/2)"));
    for (int row = 0; row < 4; ++row) {
        const int slot = slotOfRow(row);
        // Letters follow the view: on view 1, row 0 is slot 5 and reads "E.".
        m_letters[std::size_t(row)]->setText(QString(QChar('A' + slot - 1)) + QLatin1Char('.'));
        m_buttons[std::size_t(onId(row))]->setText(m_on[std::size_t(slot - 1)]);
        m_buttons[std::size_t(offId(row))]->setText(m_off[std::size_t(slot - 1)]);
    }
    showSwitches();
}

void AutoWakeTimeShow::buttonOption(int id) {
    if (!acceptTouch()) return;
    if (id == NextPrev) {
        setView(m_view == 0 ? 1 : 0);
        return;
    }
    if (id == Back) {
        // Back discards unsaved edits: it leaves for the power page, returns to view 0 and reloads
        // from the parameters only what m_changed flags, so unflagged slots keep their copies.
        showStackIndex(kPowerPageIndex);
        if (m_view == 1) setView(0);
        if (m_changed) {
            m_selected = SystemParameters[STANDBY_WAKEUP_TIME_ENABLE_ID].value().toInt();
            if (m_selected < 0 || m_selected > kSlots) m_selected = 0;
            for (int slot = 1; slot <= kSlots; ++slot) {
                // Bit n marks slot n's times as edited; editing slot 3 sets bit 3 (value 8).
                if (!(m_changed & (1 << slot))) continue;
                m_on[std::size_t(slot - 1)] = SystemParameters[std::size_t(onKey(slot))].value();
                m_off[std::size_t(slot - 1)] = SystemParameters[std::size_t(offKey(slot))].value();
            }
            // Redraws the current view with the reloaded texts and switch states.
            setView(m_view);
        }
        m_changed = 0;
        return;
    }
    if (id == Save) {
        // Save stays on this page; with nothing flagged nothing is written, otherwise only flagged
        // parameters are set, the flags clear and saveSystemParameter stores them.
        if (m_view == 1) setView(0);
        if (m_changed) {
            if (m_changed & 1) {
                // The enabled slot is kept as the first character of the parameter.
                QByteArray value = SystemParameters[STANDBY_WAKEUP_TIME_ENABLE_ID].bytes();
                // m_selected is kept within 0..8, so the digit is one of '0'..'8'; the other
                // stored bytes are kept, and an empty value becomes just that digit.
                const char digit = char('0' + m_selected);
                if (value.isEmpty())
                    value = QByteArray(1, digit);
                else
                    value[0] = digit;
                SystemParameters[STANDBY_WAKEUP_TIME_ENABLE_ID].set(value);
            }
            for (int slot = 1; slot <= kSlots; ++slot) {
                if (!(m_changed & (1 << slot))) continue;
                SystemParameters[std::size_t(onKey(slot))].set(m_on[std::size_t(slot - 1)]);
                SystemParameters[std::size_t(offKey(slot))].set(m_off[std::size_t(slot - 1)]);
            }
            m_changed = 0;
            saveSystemParameter();
        }
        return;
    }
    // Only row buttons remain: id 7 gives row (7-2)/3 = 1, and since switchId(1) is 7 it is that
    // row's switch, for slot 2 on view 0 or slot 6 on view 1.
    if (id < 2 || id > 13) return;
    const int row = (id - 2) / 3;
    const int slot = slotOfRow(row);
    const bool isSwitch = id == switchId(row);
    // While a slot is enabled, only its own switch answers.
    if (m_selected != 0 && !(isSwitch && slot == m_selected)) return;
    // A toggle sets bit 0; a switch can turn on only while no slot is enabled, so at most one slot
    // is enabled, and time fields answer only while none is.
    if (isSwitch) {
        m_changed |= 1;
        if (m_selected == 0) {
            m_selected = slot;
            setSwitch(row, true);
        } else {
            m_selected = 0;
            setSwitch(row, false);
        }
        return;
    }
    // The tapped id is remembered so setTimeStr knows which row the answer belongs to; either
    // field of a row opens both times of its slot.
    m_edited = id;
    showStackIndex(kEntryPageIndex);
    auto *entry = qobject_cast<AutoWakeTimeSetup *>(systemStackPage(kEntryPageIndex));
    if (!entry) return;
    // A connection made only for this emit hands the row's "ON/OFF" text to the entry page and is
    // removed right after, so no later emit reaches it.
    const auto times =
        connect(this, &AutoWakeTimeShow::outputWakeTimeStr, entry, &AutoWakeTimeSetup::setTextStr);
    emit outputWakeTimeStr(m_buttons[std::size_t(onId(row))]->text() + QLatin1Char('/') +
                           m_buttons[std::size_t(offId(row))]->text());
    disconnect(times);
    // UniqueConnection keeps repeated taps from stacking links; setTimeStr removes the link once
    // an answer arrives.
    connect(entry, &AutoWakeTimeSetup::timeSetSignal, this, &AutoWakeTimeShow::setTimeStr,
            Qt::UniqueConnection);
}

void AutoWakeTimeShow::setTimeStr(QString Str) {
    // An empty answer or no remembered field changes nothing, but the link is still removed and
    // the list shown again.
    if (!Str.isEmpty() && m_edited >= 2 && m_edited <= 13) {
        // The answer has the form "hh:mm:ss/hh:mm:ss"; a missing half becomes an empty text
        // through QStringList::value.
        const QStringList parts = Str.split(QLatin1Char('/'));
        const int row = (m_edited - 2) / 3;
        const int slot = slotOfRow(row);
        // With m_edited 3 on view 0 the row is 0 and the slot 1, so bit 1 (value 2) is set.
        m_changed |= 1 << slot;
        const QString on = parts.value(0);
        const QString off = parts.value(1);
        m_buttons[std::size_t(onId(row))]->setText(on);
        m_buttons[std::size_t(offId(row))]->setText(off);
        m_on[std::size_t(slot - 1)] = on;
        m_off[std::size_t(slot - 1)] = off;
        m_edited = 0;
    }
    if (auto *entry = qobject_cast<AutoWakeTimeSetup *>(systemStackPage(kEntryPageIndex)))
        disconnect(entry, &AutoWakeTimeSetup::timeSetSignal, this, &AutoWakeTimeShow::setTimeStr);
    showStackIndex(kListPageIndex);
}

// ---------------------------------------------------------------------------------------------
// Time entry

AutoWakeTimeSetup::AutoWakeTimeSetup(QWidget *parent) : SetupPage(parent) {
    // The entry page keeps no copy of the times: its six fields are filled by setTextStr and read
    // back on Save.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    m_title = pageLabel(this, QRect(30, 0, 260, 60), Qt::cyan);
    addPicture("timesetting_on", QRect(70, 120, 620, 100));
    addPicture("timesetting_off", QRect(70, 240, 620, 100));
    // Ids 2..4 are the ON hour, minute and second on the upper row at y 140; ids 5..7 are the OFF
    // ones at y 260, at the same three x positions.
    static constexpr int kFieldX[] = {300, 430, 555};
    for (int i = 0; i < 6; ++i) {
        auto *field = new QPushButton(this);
        field->setGeometry(kFieldX[i % 3], i < 3 ? 140 : 260, 75, 60);
        field->setFlat(true);
        m_buttons[std::size_t(OnHour + i)] = field;
    }
    m_buttons[Back] = pictureButton(this, QRect(740, 0, 60, 60), "back_off", "back_on");
    m_buttons[Save] = pictureButton(this, QRect(650, 0, 60, 60), "save_off", "save_on");
    m_group = groupButtons(this, m_buttons);
    connectGroup();
    switchTextShow();
    setFixedSize(menuScreenSize());
}

QPushButton *AutoWakeTimeSetup::button(int id) const {
    return buttonAt(m_buttons, id);
}

QString AutoWakeTimeSetup::fieldText(int id) const {
    return id >= OnHour && id <= OffSecond ? m_buttons[std::size_t(id)]->text() : QString();
}

void AutoWakeTimeSetup::connectGroup() {
    // The link is made only when none is held, so reattaching after each keypad entry never
    // doubles the button handler.
    if (!m_groupLink)
        m_groupLink =
            connect(m_group, &QButtonGroup::idClicked, this, &AutoWakeTimeSetup::autoWakeTimeSetOption);
}

void AutoWakeTimeSetup::switchTextShow() {
    m_title->setText(tr("Time Setting"));
}

void AutoWakeTimeSetup::setTextStr(QString Str) {
    // Texts of two characters or fewer are ignored and leave the fields as they were.
    if (Str.size() <= 2) return;
    const QStringList halves = Str.split(QLatin1Char('/'));
    for (int half = 0; half < 2; ++half) {
        const QStringList parts = halves.value(half).split(QLatin1Char(':'));
        // Each of the six parts is padded, so "7:5:0/..." fills 07, 05 and 00; a missing part
        // shows "0".
        for (int i = 0; i < 3; ++i)
            m_buttons[std::size_t(OnHour + 3 * half + i)]->setText(twoDigits(parts.value(i)));
    }
}

void AutoWakeTimeSetup::setTimeString(QString Str) {
    // The keypad's answer is padded and cut to its last two characters: "5" becomes "05" and "123"
    // becomes "23"; an empty answer leaves the field unchanged.
    if (!Str.isEmpty() && m_field >= OnHour && m_field <= OffSecond)
        m_buttons[std::size_t(m_field)]->setText(twoDigits(Str).right(2));
    // After the keypad is closed, connectGroup reattaches the page's buttons, which
    // autoWakeTimeSetOption detached while the keypad was open.
    closeKeypad(this, &AutoWakeTimeSetup::setTimeString);
    connectGroup();
}

void AutoWakeTimeSetup::autoWakeTimeSetOption(int id) {
    if (!acceptTouch()) return;
    if (id >= OnHour && id <= OffSecond) {
        NumKeyBoard *keyboard = numKeyBoardWindow();
        // Without a keypad window the tap does nothing and the field stays as it is.
        if (!keyboard) return;
        m_field = id;
        const bool hour = id == OnHour || id == OffHour;
        // Hours take at most 23, minutes and seconds at most 59.
        openKeypad(keyboard, this, &AutoWakeTimeSetup::setTimeString, hour ? 23 : 59);
        // While the keypad is open the page's buttons are detached, so further taps here do
        // nothing until setTimeString reattaches them.
        disconnect(m_groupLink);
        m_groupLink = {};
        return;
    }
    if (id == Save) {
        const auto text = [this](int first) {
            return fieldText(first) + QLatin1Char(':') + fieldText(first + 1) + QLatin1Char(':') +
                   fieldText(first + 2);
        };
        // Sends "hh:mm:ss/hh:mm:ss" built from the field texts, the shape setTextStr reads; the
        // list's setTimeStr takes it and shows the list, so Save does not switch pages itself.
        emit timeSetSignal(text(OnHour) + QLatin1Char('/') + text(OffHour));
        return;
    }
    // Back only returns to the list; nothing is emitted, so the list's copies are unchanged.
    if (id == Back) showStackIndex(kListPageIndex);
}
