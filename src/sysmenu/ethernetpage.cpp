/*
 * Edits the panel's IP address and gateway as eight octet buttons filled from two system parameter
 * slots. A touch on an octet opens the number keypad and cuts the group's click link. setTextStr
 * then puts the typed octet on the remembered button, flags which address it belongs to and
 * restores the link. Save joins each row with dots and writes only the flagged slots. Back refills
 * the buttons from the texts last read or saved.
 */
#include "sysmenu/ethernetpage.h"

#include "core/params.h"
#include "sysmenu/commpages.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/numkeyboard.h"
#include "sysmenu/switchbutton.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>

namespace {
constexpr int kCommPageIndex = 3;
constexpr int kOctetX[] = {275, 385, 495, 605};

// The four octets of a stored text; empty parts are skipped, missing ones stay empty.
QStringList octets(const QString &text) {
    // Skipped empty parts shift later ones left: "10..5" gives 10, 5 and two empty octets, not an
    // empty second octet.
    QStringList parts = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    while (parts.size() < 4)
        parts << QString();
    // A text with more than four parts keeps only its first four.
    return parts.mid(0, 4);
}
} // namespace

EthernetPage::EthernetPage(QWidget *parent) : SetupPage(parent) {
    m_address = SystemParameters[NET_IP_ADDRESS].value();
    m_gateway = SystemParameters[NET_GATE].value();

    addPicture("enthernet_bg", QRect(90, 140, 620, 110));
    addPicture("enthernet_bg", QRect(90, 284, 620, 110));
    m_title = pageLabel(this, QRect(30, 0, 260, 60), Qt::cyan);
    m_addressLabel = pageLabel(this, QRect(100, 162, 200, 60), Qt::white);
    m_gatewayLabel = pageLabel(this, QRect(100, 309, 200, 60), Qt::white);

    auto *save = new SwitchButton(this);
    save->setGeometry(650, 0, 60, 60);
    save->setPixmaps(iconPath("save_on"), iconPath("save_off"), 60, 60);
    auto *back = new SwitchButton(this);
    back->setGeometry(740, 0, 60, 60);
    back->setPixmaps(iconPath("back_on"), iconPath("back_off"), 60, 60);
    m_buttons[Save] = save;
    m_buttons[Back] = back;
    // Octets i 0..3 form the address row at y 162 and 4..7 the gateway row at y 309, sharing the
    // four x positions; each takes id FirstAddress + i, so i = 5 is the second gateway octet.
    for (int i = 0; i < 8; ++i) {
        auto *octet = new QPushButton(this);
        octet->setGeometry(kOctetX[i % 4], i < 4 ? 162 : 309, 70, 60);
        octet->setFlat(true);
        octet->setAutoFillBackground(true);
        octet->setStyleSheet(QStringLiteral("color: black;background-color: white;"));
        m_buttons[std::size_t(FirstAddress + i)] = octet;
    }
    // EthernetSetOption and setTextStr use a clicked group id directly as an index into m_buttons.
    m_group = groupButtons(this, m_buttons);
    connectGroup();
    switchTextShow();
    fill();
    setFixedSize(menuScreenSize());
}

QPushButton *EthernetPage::button(int id) const {
    return buttonAt(m_buttons, id);
}

void EthernetPage::connectGroup() {
    // The validity check keeps a single connection; connecting again while linked would run
    // EthernetSetOption twice per click.
    if (!m_groupLink)
        m_groupLink = connect(m_group, &QButtonGroup::idClicked, this, &EthernetPage::EthernetSetOption);
}

void EthernetPage::switchTextShow() {
    QFont font(QStringLiteral("AR HeiU20 Medium"));
    font.setPixelSize(serialPageFontPixels());
    setFont(font);
    m_title->setText(tr("Ethernet"));
    m_addressLabel->setText(tr("IP Address"));
    m_gatewayLabel->setText(tr("Gate"));
}

// Each stored text fills its own four buttons, so that a short address cannot push a gateway
// octet onto an address button (and a later Save cannot then corrupt both slots).
void EthernetPage::fill() {
    const QStringList address = octets(m_address);
    const QStringList gateway = octets(m_gateway);
    for (int i = 0; i < 4; ++i) {
        m_buttons[std::size_t(FirstAddress + i)]->setText(address[i]);
        m_buttons[std::size_t(FirstGateway + i)]->setText(gateway[i]);
    }
}

void EthernetPage::setTextStr(QString Str) {
    // Text longer than four characters is spread over all eight buttons; this path sets no changed
    // flag and does not close the keypad.
    if (Str.size() > 4) {
        // A whole "address.gateway" text: its parts go onto the octet buttons in order.
        const QStringList parts = Str.split(QLatin1Char('.'), Qt::SkipEmptyParts);
        for (int i = 0; i < 8; ++i)
            m_buttons[std::size_t(FirstAddress + i)]->setText(i < parts.size() ? parts[i] : QString());
        return;
    }
    // Empty input changes no button but still falls through to closing the keypad and
    // reconnecting. Example: m_entry 7 is at least FirstGateway, so typing 1 puts "1" on the
    // second gateway octet and sets GatewayChanged.
    if (!Str.isEmpty() && m_entry >= FirstAddress && m_entry <= FirstGateway + 3) {
        m_buttons[std::size_t(m_entry)]->setText(Str);
        m_changed |= m_entry < FirstGateway ? AddressChanged : GatewayChanged;
    }
    closeKeypad(this, &EthernetPage::setTextStr);
    connectGroup();
}

void EthernetPage::EthernetSetOption(int id) {
    if (!acceptTouch()) return;
    if (id >= FirstAddress && id <= FirstGateway + 3) {
        NumKeyBoard *keyboard = numKeyBoardWindow();
        // Without a keypad window the press is dropped before m_entry or the link changes.
        if (!keyboard) return;
        m_entry = id;
        openKeypad(keyboard, this, &EthernetPage::setTextStr, 255);
        // While the keypad is open, clicks on the page's buttons reach no slot; clearing the
        // handle lets connectGroup in setTextStr connect again.
        disconnect(m_groupLink);
        m_groupLink = {};
        return;
    }
    if (id == Save) {
        if (m_changed) {
            QStringList address, gateway;
            for (int i = 0; i < 4; ++i) {
                address << m_buttons[std::size_t(FirstAddress + i)]->text();
                gateway << m_buttons[std::size_t(FirstGateway + i)]->text();
            }
            // Both texts are rebuilt from the buttons even when only one flag is set, but only
            // flagged slots reach the parameters.
            m_address = address.join(QLatin1Char('.'));
            m_gateway = gateway.join(QLatin1Char('.'));
            if (m_changed & AddressChanged) SystemParameters[NET_IP_ADDRESS].set(m_address);
            if (m_changed & GatewayChanged) SystemParameters[NET_GATE].set(m_gateway);
        }
        saveSystemParameter();
        m_changed = 0;
        showStackIndex(kCommPageIndex);
        return;
    }
    if (id == Back) {
        showStackIndex(kCommPageIndex);
        if (m_changed) {
            // Refilling from m_address and m_gateway restores the texts read at construction or
            // written by the last Save.
            fill();
            m_changed = 0;
        }
    }
}
