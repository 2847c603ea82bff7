/*
 * Edits one byte of the shared station table, picked by port and station. The Port, Station and
 * State buttons choose the entry and the value. readState loads the entry's byte into the page,
 * SET writes the page's state back, and Save passes the current project's COM1 and COM2 station
 * counts to the station flag writer. Every button goes through ButtonOption after acceptTouch. The
 * station number comes from the shared keypad, whose Enter reaches setTextStr until that slot
 * closes the keypad.
 */
#include "sysmenu/stationpage.h"

#include "core/projectinfo.h"
#include "core/segments.h"
#include "core/valuehelpers.h"
#include "sysmenu/commpages.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/numkeyboard.h"
#include "sysmenu/switchbutton.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <algorithm>

namespace {
constexpr int kCommPageIndex = 3;
constexpr int kPorts = 4;
constexpr unsigned kStations = 128;

// The table byte of a port's station; null without the shared table.
uint8_t *stationEntry(int port, unsigned station) {
    // One byte comes before the port blocks and each port owns 128 bytes, so port 2, station 5 is
    // byte 1 + 2*128 + 5 = 262. A port or station out of range gives null, never a byte past the
    // table.
    uint8_t *table = segmentData(SegmentId::FaStations);
    if (!table || port < 0 || port >= kPorts || station >= kStations) return nullptr;
    return table + 1 + std::size_t(port) * kStations + station;
}
} // namespace

DevStationSetPage::DevStationSetPage(QWidget *parent) : SetupPage(parent) {
    m_title = pageLabel(this, QRect(30, 0, 260, 60), Qt::cyan);
    for (int i = 0; i < 3; ++i) {
        m_captions[std::size_t(i)] = pageLabel(this, QRect(50, 100 + 90 * i, 200, 60), Qt::white);
        auto *value = new QPushButton(this);
        value->setGeometry(320, 100 + 90 * i, 220, 60);
        value->setFlat(true);
        value->setAutoFillBackground(true);
        value->setStyleSheet(QStringLiteral("color: black;background-color: white;"));
        m_buttons[std::size_t(i)] = value;
    }
    m_buttons[Station]->setText(QStringLiteral("0"));
    auto *set = new SwitchButton(this);
    set->setGeometry(360, 370, 120, 63);
    set->setWholeButtonCaption(true);
    set->setPixmaps(iconPath("setin_on"), iconPath("setin_off"), 120, 63);
    m_buttons[Set] = set;
    m_buttons[Save] = pictureButton(this, QRect(650, 0, 60, 60), "save_off", "save_on");
    m_buttons[Back] = pictureButton(this, QRect(740, 0, 60, 60), "back_off", "back_on");
    // The group ids are the array indices, so the order of m_buttons must follow the Id enum for
    // ButtonOption's cases to match.
    m_group = groupButtons(this, m_buttons);
    connect(m_group, &QButtonGroup::idClicked, this, &DevStationSetPage::ButtonOption);
    switchTextShow();
    setFixedSize(menuScreenSize());
}

QPushButton *DevStationSetPage::button(int id) const {
    return buttonAt(m_buttons, id);
}

void DevStationSetPage::readState() {
    const uint8_t *entry = stationEntry(m_port, m_station);
    // A missing table reads as 0. Any nonzero byte shows the second state text and 0 shows the
    // first.
    m_state = entry ? *entry : 0;
    m_buttons[State]->setText(m_stateTexts[m_state ? 1 : 0]);
}

void DevStationSetPage::switchTextShow() {
    QFont font(QStringLiteral("AR HeiU20 Medium"));
    font.setPixelSize(serialPageFontPixels());
    setFont(font);
    m_title->setText(tr("Dev.Station Set"));
    m_captions[0]->setText(tr("Com Port"));
    m_captions[1]->setText(tr("Station"));
    m_captions[2]->setText(tr("State"));
    // Listed by port index, so index 2 is Ethernet and index 3 is COM3.
    m_portNames = {tr("COM1"), tr("COM2"), tr("Ethernet"), tr("COM3")};
    m_stateTexts = {tr("Using"), tr("UnUsing")};
    static_cast<SwitchButton *>(m_buttons[Set])->setTextArea(tr("SET"), 22, Qt::AlignCenter);
    // This runs on every language change, and readState then reloads the state from the table, so
    // a flip that SET has not stored is dropped.
    m_buttons[Port]->setText(m_portNames[std::size_t(m_port)]);
    readState();
}

void DevStationSetPage::setTextStr(QString Str) {
    if (!Str.isEmpty()) {
        bool ok = false;
        const unsigned station = Str.toUInt(&ok);
        // The keypad keeps answers within the table; anything else leaves the station as it was.
        if (ok && station < kStations) {
            m_station = station;
            m_buttons[Station]->setText(Str);
            readState();
        }
    }
    // The keypad closes on every Enter, including an empty or rejected one, and that also detaches
    // its Enter from this page.
    closeKeypad(this, &DevStationSetPage::setTextStr);
}

void DevStationSetPage::ButtonOption(int id) {
    if (!acceptTouch()) return;
    switch (id) {
    case Port:
        // Cycles 0, 1, 2, 3, 0. The same station's entry under the new port is read at once.
        m_port = (m_port + 1) % kPorts;
        m_buttons[Port]->setText(m_portNames[std::size_t(m_port)]);
        readState();
        return;
    case Station: {
        NumKeyBoard *keyboard = numKeyBoardWindow();
        if (!keyboard) return;
        // The keypad's maximum is 127, the last station the table holds.
        openKeypad(keyboard, this, &DevStationSetPage::setTextStr, int(kStations - 1));
        return;
    }
    case State:
        // Only the page's copy flips here; the table changes on Set.
        m_state = m_state ? 0 : 1;
        m_buttons[State]->setText(m_stateTexts[m_state]);
        return;
    case Set:
        if (uint8_t *entry = stationEntry(m_port, m_station)) *entry = m_state;
        return;
    case Save: {
        const ProjectInfo info = currentProjectInfo();
        // Counts above 255 are clamped to fit a byte, so 300 becomes 255.
        ValueHelpers::saveStationFlags({uint8_t(std::min<uint16_t>(info.com1StationCount, 255)),
                                        uint8_t(std::min<uint16_t>(info.com2StationCount, 255))});
        return;
    }
    default:
        // Back lands here and returns to the communication page at stack index 3.
        if (QStackedWidget *stack = menuSystemStack()) stack->setCurrentIndex(kCommPageIndex);
        return;
    }
}
