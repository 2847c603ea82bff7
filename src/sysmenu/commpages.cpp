/*
 * Builds the Communication page and the two serial pages of each port, and moves settings between
 * their buttons and the shared SystemParameters slots. Each serial page reads its port's slots
 * when it is built and keeps its own codes and texts. Every field the user edits sets a bit in the
 * page's change mask. Save on the Communication page shows a notice, then sends
 * writeComParameter(false), so each page with a nonzero mask writes its marked fields into the
 * slots and saves the file. Back sends writeComParameter(true), so each page with edits clears its
 * mask and reloads from the slots. These signal links, like the Information page reports, are
 * connected for one emission and removed right after it.
 */
#include "sysmenu/commpages.h"

#include "core/globals.h"
#include "core/params.h"
#include "core/screengeometry.h"
#include "screen/hmi_messagebox.h"
#include "sysmenu/informationpage.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/numkeyboard.h"
#include "sysmenu/switchbutton.h"

#include <QApplication>
#include <QButtonGroup>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace {
// The stack index that the Back button of every serial page returns to.
constexpr int kCommPageIndex = 3;
constexpr int kInformationPageIndex = 9;
// The serial pages in the order the Communication page commits them.
constexpr int kSerialPageIndexes[] = {16, 17, 26, 18, 19, 27};
// Indexed by port minus one: COM3's first page is 26 and its second page is 27.
constexpr int kFirstPageIndex[] = {16, 17, 26};
constexpr int kSecondPageIndex[] = {18, 19, 27};
// How long the Save notice stays up, handed to the message box's auto-hide.
constexpr uint8_t kSavingNoticeSeconds = 1;

// The keys of one port follow its baud rate key in this order.
enum PortKey {
    // Each value is added to the port's baud rate slot index, so the slot order in
    // SystemParameters must match this order.
    BaudKey = 0,
    DataLengthKey,
    InterfaceKey,
    ParityKey,
    ReceiveTimeKey,
    RetryKey,
    SelectKey,
    StopBitKey
};

// The port must be 1 to 3. For example, port 2 with StopBitKey resolves to slot COM2_BAUDRATE + 7.
ParameterSlot &portSlot(int port, PortKey key) {
    static constexpr int kFirst[] = {COM1_BAUDRATE, COM2_BAUDRATE, COM3_BAUDRATE};
    return SystemParameters[std::size_t(kFirst[port - 1] + key)];
}

// Reads the slot's bytes as a number through atoiText. The serial pages use this for the baud
// rate, data length and stop bit.
int slotNumber(int port, PortKey key) {
    return atoiText(portSlot(port, key).bytes());
}

// Sets the digit that leads the slot, keeping what follows it; a slot that does not start with
// a single digit gets the whole number, so the link never reads a different number than shown.
void setLeadingDigit(ParameterSlot &slot, int value) {
    QByteArray text = slot.bytes();
    // For example, slot "8" with value 7 becomes "7". Slot "12" with value 7 becomes "7", and slot
    // "8" with value 10 becomes "10".
    const bool singleDigit = !text.isEmpty() && text[0] >= '0' && text[0] <= '9' &&
                             (text.size() == 1 || text[1] < '0' || text[1] > '9');
    if (singleDigit && value >= 0 && value <= 9)
        text[0] = char('0' + value);
    else
        text = QByteArray::number(value);
    slot.set(text);
}

// The communication pages' captions also paint their button role: black behind a cyan title.
QLabel *commLabel(QWidget *parent, const QRect &rect, const QColor &colour) {
    QLabel *label = pageLabel(parent, rect, colour);
    QPalette pal = label->palette();
    // Any colour other than cyan is also used for the button role.
    pal.setColor(QPalette::Button, colour == Qt::cyan ? QColor(Qt::black) : colour);
    label->setPalette(pal);
    return label;
}

// A plain flat QPushButton with a square icon and no pressed picture. The Communication page swaps
// its icon itself.
QPushButton *iconButton(QWidget *parent, const QRect &rect, PictureName icon, int iconSize) {
    auto *button = new QPushButton(parent);
    button->setGeometry(rect);
    button->setFlat(true);
    button->setIcon(QIcon(iconPath(icon)));
    button->setIconSize(QSize(iconSize, iconSize));
    return button;
}

// Black text on white, used for every value button on the serial pages.
QPushButton *valueButton(QWidget *parent, const QRect &rect) {
    auto *button = new QPushButton(parent);
    button->setGeometry(rect);
    button->setAutoFillBackground(true);
    button->setStyleSheet(QStringLiteral("color: black;background-color: white;"));
    return button;
}

// Picks the rectangle of the page's layout: main, compact landscape or compact portrait.
struct Rects {
    QRect main;
    QRect landscape;
    QRect portrait;
    // Uses the main rectangle unless the panel is compact; a compact panel then picks by
    // verticalModel.
    QRect pick() const {
        if (!compactPanelModel()) return main;
        return verticalModel ? portrait : landscape;
    }
};

// The pieces both serial pages of a port share, in the panel's layout.
QLabel *serialTitle(QWidget *page) {
    return commLabel(page, Rects{{30, 0, 260, 60}, {1, 1, 200, 24}, {1, 1, 200, 24}}.pick(), Qt::cyan);
}

// N is deduced from both arrays, so a rectangle table that does not match the label array will not
// compile.
template <std::size_t N>
void serialCaptions(QWidget *page, std::array<QLabel *, N> &labels, const Rects (&rects)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        labels[i] = commLabel(page, rects[i].pick(), Qt::white);
}

SwitchButton *serialBack(QWidget *page) {
    const bool compact = compactPanelModel();
    // The compact panel uses the "_205" pictures at 38 by 38 pixels.
    return pictureButton(page, Rects{{740, 0, 60, 60}, {430, 1, 38, 38}, {230, 1, 38, 38}}.pick(),
                         compact ? PictureName("back_off_205") : PictureName("back_off"),
                         compact ? PictureName("back_on_205") : PictureName("back_on"));
}

// The button that turns to the port's other serial page: onward from the first, back from the second.
SwitchButton *serialTurn(QWidget *page, bool onward) {
    const bool compact = compactPanelModel();
    // Indexed by [onward][compact].
    static constexpr PictureName kReleased[2][2] = {{"up_off", "prev_off_205"}, {"down_off", "next_off_205"}};
    static constexpr PictureName kPressed[2][2] = {{"up_on", "prev_on_205"}, {"down_on", "next_on_205"}};
    // For example, onward on a main panel gives "down_off" and "down_on", and backward on a
    // compact panel gives "prev_off_205" and "prev_on_205".
    const PictureName released = kReleased[onward][compact];
    const PictureName pressed = kPressed[onward][compact];
    return pictureButton(page, Rects{{650, 0, 60, 60}, {310, 10, 38, 25}, {170, 12, 38, 25}}.pick(), released,
                         pressed);
}

QFont serialPageFont() {
    QFont font = QApplication::font();
    font.setPixelSize(serialPageFontPixels());
    return font;
}

InformationPage *informationPage() {
    // Null when there is no stack, no page at that index, or a page of another type.
    return qobject_cast<InformationPage *>(systemStackPage(kInformationPageIndex));
}

} // namespace

QWidget *systemStackPage(int index) {
    QStackedWidget *stack = menuSystemStack();
    // QStackedWidget::widget returns null for an index outside the stack.
    return stack ? stack->widget(index) : nullptr;
}

bool compactPanelModel() {
    // Compares the first six characters of panelModelName on every call. CommPage keeps the result
    // in m_compact.
    return panelModelName.left(6) == QLatin1String("ZR-305");
}

int serialPageFontPixels() {
    // Integer division: widths from 800 to 1599 give 28 pixels, 1600 gives 42, and a width below
    // 800 gives 14.
    return (menuScreenSize().width() / 800) * 14 + 14;
}

// ---------------------------------------------------------------------------------------------
// Communication page

CommPage::CommPage(QWidget *parent) : SetupPage(parent), m_compact(compactPanelModel()) {
    // Read once here. getSystemInf reports this value, not the slot's current one.
    m_station = atoiText(SystemParameters[STATION_ID].bytes());
    setFixedSize(menuScreenSize());
    m_group = new QButtonGroup(this);
    // The two layouts use overlapping button ids and different handlers, so only one of them may
    // be built.
    if (m_compact)
        buildCompact();
    else
        buildMain();
    // Runs after the widgets exist because it fills the captions that the build created.
    switchTextShow();
}

void CommPage::buildMain() {
    addPicture("communication", QRect(40, 280, 145, 147));
    m_title = commLabel(this, QRect(30, 0, 260, 60), Qt::cyan);
    m_ethernetCaption = commLabel(this, QRect(380, 50, 200, 60), Qt::white);
    m_serialCaption = commLabel(this, QRect(380, 170, 200, 60), Qt::white);
    m_stationCaption = commLabel(this, QRect(380, 290, 200, 60), Qt::white);
    m_group->addButton(pictureButton(this, {650, 0, 60, 60}, "save_off", "save_on"), Save);
    SwitchButton *back = pictureButton(this, {740, 0, 60, 60}, "back_off", "back_on");
    back->setObjectName(QStringLiteral("back"));
    m_group->addButton(back, Back);
    m_group->addButton(pictureButton(this, {280, 40, 80, 80}, "ethernet_off", "ethernet_on"), Ethernet);
    m_serialIcon = iconPath("comport_off");
    m_serialButton = iconButton(this, {280, 160, 80, 80}, "comport_off", 80);
    m_group->addButton(m_serialButton, Serial);
    // These buttons sit on the Serial caption's row and stay hidden until toggleSerialPanel swaps
    // them with the caption.
    const int comIds[] = {Com1, Com2, Com3};
    for (int i = 0; i < 3; ++i) {
        SwitchButton *button =
            pictureButton(this, {380 + 140 * i, 170, 120, 60}, kComReleased[i], kComPressed[i]);
        button->hide();
        m_group->addButton(button, comIds[i]);
        m_comButtons << button;
    }
    // Like the Ethernet and Next buttons, this only answers with the not-opened notice.
    m_group->addButton(iconButton(this, {280, 280, 80, 80}, "hmi_st_off", 80), HmiStation);
    m_group->addButton(pictureButton(this, {310, 405, 160, 55}, "next_off", "next_on"), Next);
    connect(m_group, &QButtonGroup::idClicked, this, &CommPage::buttonOption);
}

void CommPage::buildCompact() {
    const bool portrait = verticalModel != 0;
    auto at = [portrait](QRect landscape, QRect upright) { return portrait ? upright : landscape; };
    m_title = commLabel(this, QRect(1, 1, 200, 24), Qt::cyan);
    m_serialCaption = commLabel(this, at({150, 121, 200, 44}, {60, 200, 200, 44}), Qt::white);
    m_group->addButton(
        pictureButton(this, at({370, 1, 38, 38}, {170, 1, 38, 38}), "save_off_205", "save_on_205"), Save);
    m_group->addButton(
        pictureButton(this, at({430, 1, 38, 38}, {230, 1, 38, 38}), "back_off_205", "back_on_205"), Back);
    m_serialIcon = iconPath("comport_off");
    m_serialButton = iconButton(this, at({100, 121, 44, 44}, {10, 200, 44, 44}), "comport_off", 44);
    // This id equals the main layout's Ethernet id; the separate handler buttonOption_205 keeps
    // them apart.
    m_group->addButton(m_serialButton, CompactSerial);
    SwitchButton *com2 =
        pictureButton(this, at({190, 126, 70, 35}, {100, 205, 70, 35}), "com2_off_205", "com2_on_205");
    SwitchButton *com3 =
        pictureButton(this, at({280, 126, 70, 35}, {190, 205, 70, 35}), "com3_off_205", "com3_on_205");
    // The compact layout has no COM1 button, only COM2 and COM3.
    for (auto [button, id] : {std::pair{com2, int(CompactCom2)}, std::pair{com3, int(CompactCom3)}}) {
        button->hide();
        m_group->addButton(button, id);
        m_comButtons << button;
    }
    connect(m_group, &QButtonGroup::idClicked, this, &CommPage::buttonOption_205);
}

QPushButton *CommPage::button(int id) const {
    // Null when the id is not in the group or its button is not a QPushButton.
    return qobject_cast<QPushButton *>(m_group->button(id));
}

void CommPage::switchTextShow() {
    // The application font is applied only on the first call; later language switches keep it.
    if (!m_fontGiven) {
        m_fontGiven = true;
        setFont(QApplication::font());
    }
    m_title->setText(tr("Communication"));
    // Only the main layout has the Ethernet and station captions, so these are null on a compact
    // panel.
    if (m_ethernetCaption) m_ethernetCaption->setText(tr("Ethernet Setup"));
    m_serialCaption->setText(tr("Serial Setup"));
    if (m_stationCaption) m_stationCaption->setText(tr("HMI St.No."));
    for (QLabel *caption : {m_title, m_ethernetCaption, m_serialCaption, m_stationCaption})
        if (caption) fitCaption(caption);
    // Refreshed on every language switch so that Save shows the notice in the current language.
    m_savingNotice = tr("10140");
}

void CommPage::toggleSerialPanel() {
    // Opening shows the COM buttons, hides the Serial caption and lights the icon; closing
    // reverses all three.
    const bool open = m_serialState == 0;
    m_serialState = open ? 1 : 0;
    m_serialIcon = open ? iconPath("comport_on") : iconPath("comport_off");
    m_serialButton->setIcon(QIcon(m_serialIcon));
    for (QPushButton *button : m_comButtons)
        button->setVisible(open);
    m_serialCaption->setVisible(!open);
}

void CommPage::showSavingNotice() {
    // Without a global message box no notice appears, but the commit below still runs.
    if (HMI_MessageBox *box = globalMessageBox) {
        box->setAutoHideSeconds(kSavingNoticeSeconds);
        box->hide();
        box->setText(m_savingNotice, false);
        box->show();
    }
    // The commit runs once the press has been handled, with the notice already up.
    QTimer::singleShot(0, this, &CommPage::Setting);
}

void CommPage::buttonOption(int id) {
    // Any press that acceptTouch refuses is dropped before the switch.
    if (!acceptTouch()) return;
    switch (id) {
    case Save:
        showSavingNotice();
        return;
    case Back:
        showStackIndex(0);
        // Closes the port buttons so that the next visit starts with the caption shown.
        if (m_serialState) toggleSerialPanel();
        // Runs after leaving, so every serial page throws away its unsaved edits and reloads from
        // the slots.
        sendWriteCommand(true);
        return;
    case Com1:
        showStackIndex(kFirstPageIndex[0]);
        return;
    case Com2:
        showStackIndex(kFirstPageIndex[1]);
        return;
    case Com3:
        showStackIndex(kFirstPageIndex[2]);
        return;
    case Serial:
        toggleSerialPanel();
        return;
    case Ethernet:
    case HmiStation:
    case Next:
        showNotOpened();
        return;
    default:
        return;
    }
}

// Same as buttonOption, except that CompactCom2 leads to 17 and CompactCom3 leads to 26.
void CommPage::buttonOption_205(int id) {
    if (!acceptTouch()) return;
    switch (id) {
    case Save:
        showSavingNotice();
        return;
    case Back:
        showStackIndex(0);
        if (m_serialState) toggleSerialPanel();
        sendWriteCommand(true);
        return;
    case CompactSerial:
        toggleSerialPanel();
        return;
    case CompactCom2:
        showStackIndex(kFirstPageIndex[1]);
        return;
    case CompactCom3:
        showStackIndex(kFirstPageIndex[2]);
        return;
    default:
        return;
    }
}

void CommPage::sendWriteCommand(bool writeEnable) {
    QList<QMetaObject::Connection> links;
    // Pages that are missing or of another type are skipped. The order is the first pages of COM1
    // to COM3, then their second pages.
    for (int index : kSerialPageIndexes) {
        QWidget *page = systemStackPage(index);
        if (auto *first = qobject_cast<ComSetPage *>(page))
            links << connect(this, &CommPage::emitWriteCommand, first, &ComSetPage::writeComParameter);
        else if (auto *second = qobject_cast<ComSetPage2 *>(page))
            links << connect(this, &CommPage::emitWriteCommand, second, &ComSetPage2::writeComParameter);
    }
    // While the pages live in this thread, each connected slot runs during this emit, before the
    // links are removed.
    emit emitWriteCommand(writeEnable);
    for (const QMetaObject::Connection &link : links)
        disconnect(link);
}

// With false, each page with edits writes and saves the file itself. The file is then saved once
// more, even when no page had edits.
void CommPage::Setting() {
    sendWriteCommand(false);
    saveSystemParameter();
}

void CommPage::getSystemInf() {
    // The compact layout has no station number of its own to report.
    if (m_compact) return;
    InformationPage *info = informationPage();
    if (!info) return;
    const auto link = connect(this, &CommPage::emitComPortInf, info, &InformationPage::showSystemInf);
    // Reports id 1 with the station number in decimal.
    emit emitComPortInf(1, QString::number(m_station, 10));
    disconnect(link);
}

// ---------------------------------------------------------------------------------------------
// First serial page

const std::array<const char *, 9> ComSetPage::kBaudRates = {"600",   "1200",  "2400",  "4800",  "9600",
                                                            "19200", "38400", "57600", "115200"};

namespace {
// The position of each text is the code: parity None is code 2, and select None is code 0.
const char *const kParityStored[] = {"Even", "Odd", "None"};
const char *const kSelectStored[] = {"None", "CR", "LF", "CR&LF"};
const char *const kInterfaceNames[] = {"RS232", "RS422", "RS485"};
} // namespace

// readSlots fills only members, so it can run before the buttons exist. showValues and
// switchTextShow need the buttons.
ComSetPage::ComSetPage(int port, QWidget *parent) : SetupPage(parent), m_port(port) {
    setFixedSize(menuScreenSize());
    readSlots();
    buildLayout();
    showValues();
    switchTextShow();
}

void ComSetPage::readSlots() {
    baudRateNum(slotNumber(m_port, BaudKey));
    m_parityText = portSlot(m_port, ParityKey).value();
    m_selectText = portSlot(m_port, SelectKey).value();
    // A slot reading 7 or 8 gives code 0 or 1.
    m_dataLengthCode = slotNumber(m_port, DataLengthKey) - 7;
    // A slot reading 1 or 2 gives code 0 or 1.
    m_stopBitCode = slotNumber(m_port, StopBitKey) - 1;
    setParameter();
}

void ComSetPage::buildLayout() {
    m_title = serialTitle(this);
    const Rects captions[] = {{{50, 100, 200, 60}, {60, 50, 150, 30}, {1, 100, 130, 30}},
                              {{50, 170, 200, 60}, {60, 94, 150, 30}, {1, 160, 130, 30}},
                              {{50, 240, 200, 60}, {60, 140, 150, 30}, {1, 220, 130, 30}},
                              {{50, 310, 200, 60}, {60, 186, 150, 30}, {1, 280, 130, 30}},
                              {{50, 380, 200, 60}, {60, 232, 150, 30}, {1, 340, 130, 30}}};
    serialCaptions(this, m_captions, captions);
    const Rects units[] = {{{600, 100, 100, 60}, {335, 50, 80, 30}, {226, 100, 40, 30}},
                           {{600, 240, 100, 60}, {335, 140, 80, 30}, {226, 220, 40, 30}},
                           {{600, 310, 100, 60}, {335, 186, 80, 30}, {226, 280, 40, 30}}};
    serialCaptions(this, m_units, units);
    const Rects values[] = {{{300, 100, 240, 60}, {229, 50, 90, 30}, {140, 100, 80, 30}},
                            {{300, 170, 240, 60}, {229, 94, 90, 30}, {140, 160, 80, 30}},
                            {{300, 240, 240, 60}, {229, 140, 90, 30}, {140, 220, 80, 30}},
                            {{300, 310, 240, 60}, {229, 186, 90, 30}, {140, 280, 80, 30}},
                            {{300, 380, 240, 60}, {229, 232, 90, 30}, {140, 340, 80, 30}}};
    // Ids 1 to 5 map to rows 0 to 4. Back and NextPage are picture buttons.
    for (int id = BaudRate; id <= Select; ++id)
        m_buttons[std::size_t(id)] = valueButton(this, values[id - BaudRate].pick());
    m_buttons[Back] = serialBack(this);
    m_buttons[NextPage] = serialTurn(this, true);
    m_group = groupButtons(this, m_buttons);
    connect(m_group, &QButtonGroup::idClicked, this, &ComSetPage::CommSetOption);
}

void ComSetPage::showValues() {
    // Parity and select are left to switchTextShow because their texts need the translated names.
    baudRateSet(m_baudIndex);
    m_buttons[DataLength]->setText(QString::number(m_dataLengthCode + 7));
    m_buttons[StopBit]->setText(QString::number(m_stopBitCode + 1));
}

QPushButton *ComSetPage::button(int id) const {
    return buttonAt(m_buttons, id);
}

QString ComSetPage::titleText() const {
    return m_title->text();
}

void ComSetPage::baudRateSet(int baud_rate) {
    // An index outside the table falls back to 4, so 9 becomes 4 and the button reads "9600".
    m_baudIndex = baud_rate >= 0 && baud_rate < int(kBaudRates.size()) ? baud_rate : 4;
    m_baudText = QString::fromLatin1(kBaudRates[std::size_t(m_baudIndex)]);
    m_buttons[BaudRate]->setText(m_baudText);
}

void ComSetPage::baudRateNum(int baudrate_num) {
    m_baudIndex = 4; // a rate the panel does not offer reads as 9600
    for (std::size_t i = 0; i < kBaudRates.size(); ++i)
        if (QByteArray(kBaudRates[i]).toInt() == baudrate_num) m_baudIndex = int(i);
}

void ComSetPage::setParameter() {
    // A text that names no choice reads as "None" and stays in the slot until it is edited.
    m_parityCode = 2;
    for (int code = 0; code < 3; ++code)
        if (m_parityText == QLatin1String(kParityStored[code])) m_parityCode = code;
    m_selectCode = 0;
    for (int code = 0; code < 4; ++code)
        if (m_selectText == QLatin1String(kSelectStored[code])) m_selectCode = code;
}

// Runs after every handled press, so the stored texts always follow the current codes.
void ComSetPage::getParameter() {
    m_parityText = QString::fromLatin1(kParityStored[m_parityCode]);
    m_selectText = QString::fromLatin1(kSelectStored[m_selectCode]);
}

void ComSetPage::switchTextShow() {
    setFont(serialPageFont());
    m_title->setText(m_port == 1 ? tr("COM1 Setup") : m_port == 2 ? tr("COM2 Setup") : tr("COM3 Setup"));
    m_captions[0]->setText(tr("Baudrate"));
    m_captions[1]->setText(tr("Parity"));
    m_captions[2]->setText(tr("DataLength"));
    m_captions[3]->setText(tr("StopBit"));
    m_captions[4]->setText(tr("CR/LF Select"));
    m_units[0]->setText(tr("Bps"));
    m_units[1]->setText(tr("Bits"));
    m_units[2]->setText(tr("Bits"));
    // Rebuilt on each language switch; list positions match the codes.
    m_parityNames = {tr("even"), tr("odd"), tr("None")};
    m_selectNames = {tr("None"), tr("CR only"), tr("LF only"), tr("CR&LF")};
    m_buttons[Parity]->setText(m_parityNames[m_parityCode]);
    m_buttons[Select]->setText(m_selectNames[m_selectCode]);
}

// Each value press moves its field one step forward and wraps. For example, baud index 8 (115200)
// goes to 0 (600), and parity goes Even, Odd, None, then Even again.
void ComSetPage::CommSetOption(int id) {
    if (!acceptTouch()) return;
    switch (id) {
    case Back:
        showStackIndex(kCommPageIndex);
        break;
    case BaudRate:
        m_mask |= BaudBit;
        baudRateSet(m_baudIndex + 1 >= int(kBaudRates.size()) ? 0 : m_baudIndex + 1);
        break;
    case Parity:
        m_mask |= ParityBit;
        m_parityCode = m_parityCode + 1 >= 3 ? 0 : m_parityCode + 1;
        m_buttons[Parity]->setText(m_parityNames[m_parityCode]);
        break;
    case DataLength:
        m_mask |= DataLengthBit;
        // Data length alternates between 7 and 8, and the stop bit alternates between 1 and 2.
        m_dataLengthCode = m_dataLengthCode + 1 >= 2 ? 0 : m_dataLengthCode + 1;
        m_buttons[DataLength]->setText(QString::number(m_dataLengthCode + 7));
        break;
    case StopBit:
        m_mask |= StopBitBit;
        m_stopBitCode = m_stopBitCode + 1 >= 2 ? 0 : m_stopBitCode + 1;
        m_buttons[StopBit]->setText(QString::number(m_stopBitCode + 1));
        break;
    case Select:
        m_mask |= SelectBit;
        m_selectCode = m_selectCode + 1 >= 4 ? 0 : m_selectCode + 1;
        m_buttons[Select]->setText(m_selectNames[m_selectCode]);
        break;
    case NextPage:
        showStackIndex(kSecondPageIndex[m_port - 1]);
        break;
    default:
        return;
    }
    // Runs for every handled id, including Back and NextPage; only unknown ids skip it.
    getParameter();
}

void ComSetPage::writeComParameter(bool writeEnable) {
    // A page without edits ignores both commit and discard.
    if (m_mask == 0) return;
    if (!writeEnable) {
        if (m_mask & BaudBit) portSlot(m_port, BaudKey).set(m_baudText);
        if (m_mask & ParityBit) portSlot(m_port, ParityKey).set(m_parityText);
        // For example, code 0 on a slot reading "8" writes "7" and keeps anything after the digit.
        if (m_mask & DataLengthBit) setLeadingDigit(portSlot(m_port, DataLengthKey), m_dataLengthCode + 7);
        if (m_mask & StopBitBit) setLeadingDigit(portSlot(m_port, StopBitKey), m_stopBitCode + 1);
        if (m_mask & SelectBit) portSlot(m_port, SelectKey).set(m_selectText);
        // The mask stays: a later Save writes the same fields again.
        saveSystemParameter();
        return;
    }
    // Discarding clears the mask before the reload, so the page shows the slot values again.
    m_mask = 0;
    readSlots();
    showValues();
    // showValues does not set these two, so they are refreshed here with the names already
    // translated.
    m_buttons[Parity]->setText(m_parityNames[m_parityCode]);
    m_buttons[Select]->setText(m_selectNames[m_selectCode]);
}

void ComSetPage::getSystemInf() {
    InformationPage *info = informationPage();
    if (!info) return;
    // Uses the shown, translated button texts, for example "9600/None/8/1".
    const QString text = QStringList{m_buttons[BaudRate]->text(), m_buttons[Parity]->text(),
                                     m_buttons[DataLength]->text(), m_buttons[StopBit]->text()}
                             .join(QLatin1Char('/'));
    const auto link = connect(this, &ComSetPage::emitComPortInf, info, &InformationPage::showSystemInf);
    // The ids are port plus 2: COM1 is 3, COM2 is 4 and COM3 is 5.
    emit emitComPortInf(m_port + 2, text);
    disconnect(link);
}

// ---------------------------------------------------------------------------------------------
// Second serial page

ComSetPage2::ComSetPage2(int port, QWidget *parent) : SetupPage(parent), m_port(port) {
    setFixedSize(menuScreenSize());
    readSlots();
    buildLayout();
    // This page has no showValues, so the constructor sets the texts directly.
    m_buttons[Timeout]->setText(m_timeoutText);
    m_buttons[RetryCount]->setText(m_retryText);
    m_buttons[Interface]->hide();
    switchTextShow();
}

void ComSetPage2::readSlots() {
    // Time-out and retry are kept as the slots' raw text, with no number check.
    m_timeoutText = portSlot(m_port, ReceiveTimeKey).value();
    m_retryText = portSlot(m_port, RetryKey).value();
    m_interfaceText = portSlot(m_port, InterfaceKey).value();
    setParameter();
}

void ComSetPage2::buildLayout() {
    m_title = serialTitle(this);
    const Rects captions[] = {{{50, 170, 200, 60}, {60, 50, 150, 30}, {1, 100, 130, 30}},
                              {{50, 240, 200, 60}, {60, 94, 150, 30}, {1, 160, 130, 30}},
                              {{50, 310, 200, 60}, {60, 140, 150, 30}, {1, 220, 130, 30}}};
    serialCaptions(this, m_captions, captions);
    const Rects units[] = {{{600, 240, 200, 60}, {335, 94, 80, 30}, {226, 160, 40, 30}},
                           {{600, 310, 200, 60}, {335, 140, 80, 30}, {226, 220, 40, 30}}};
    serialCaptions(this, m_units, units);
    const Rects values[] = {{{300, 170, 240, 60}, {229, 50, 90, 30}, {140, 100, 80, 30}},
                            {{300, 240, 240, 60}, {229, 94, 90, 30}, {140, 160, 80, 30}},
                            {{300, 310, 240, 60}, {229, 140, 90, 30}, {140, 220, 80, 30}}};
    // Ids 1 to 3 map to rows 0 to 2.
    for (int id = Interface; id <= RetryCount; ++id)
        m_buttons[std::size_t(id)] = valueButton(this, values[id - Interface].pick());
    m_buttons[Back] = serialBack(this);
    m_buttons[PrevPage] = serialTurn(this, false);
    m_group = groupButtons(this, m_buttons);
    connectGroup();
}

void ComSetPage2::connectGroup() {
    // Connects only when there is no live link, so the call after the keypad closes does not add a
    // second connection.
    if (!m_groupLink)
        m_groupLink = connect(m_group, &QButtonGroup::idClicked, this, &ComSetPage2::CommSetOption);
}

QPushButton *ComSetPage2::button(int id) const {
    return buttonAt(m_buttons, id);
}

void ComSetPage2::setParameter() {
    // The compact panel's COM1 has one interface only; its text is not read.
    if (m_port == 1 && compactPanelModel()) return;
    // On the compact COM1 the early return keeps the previous code, which is 0 after construction.
    m_interfaceCode = 0;
    for (int code = 0; code < 3; ++code)
        if (m_interfaceText == QLatin1String(kInterfaceNames[code])) m_interfaceCode = code;
}

void ComSetPage2::getParameter() {
    m_interfaceText = QString::fromLatin1(kInterfaceNames[m_interfaceCode]);
}

void ComSetPage2::switchTextShow() {
    setFont(serialPageFont());
    m_title->setText(m_port == 1 ? tr("COM1 Setup") : m_port == 2 ? tr("COM2 Setup") : tr("COM3 Setup"));
    m_captions[0]->setText(tr("Interface"));
    m_captions[1]->setText(tr("Timeout"));
    m_captions[2]->setText(tr("Retry count"));
    m_units[0]->setText(tr("*10msec"));
    m_units[1]->setText(tr("time"));
    m_interfaceNames = {tr("RS232"), tr("RS422"), tr("RS485")};
    // Port 3 always shows RS232, whatever its code.
    m_buttons[Interface]->setText(m_port == 3 ? tr("RS232") : m_interfaceNames[m_interfaceCode]);
}

void ComSetPage2::askKeyboard(int id) {
    NumKeyBoard *keyboard = numKeyBoardWindow();
    // Without a keypad window nothing changes and no mask bit is set.
    if (!keyboard) return;
    m_target = id;
    // The field counts as edited as soon as the keypad opens, even if nothing is typed.
    m_mask |= id == Timeout ? TimeoutBit : RetryBit;
    // The link keeps both values in one byte: a larger number cannot be typed.
    openKeypad(keyboard, this, &ComSetPage2::setTextStr, 255);
    // The page's buttons stay deaf while the keypad is open; setTextStr connects them again.
    disconnect(m_groupLink);
    m_groupLink = {};
}

void ComSetPage2::setTextStr(QString Str) {
    // An empty entry keeps the old text, but the keypad still closes and the mask bit stays set.
    if (!Str.isEmpty()) {
        if (m_target == Timeout)
            m_timeoutText = Str;
        else
            m_retryText = Str;
        m_buttons[std::size_t(m_target == Timeout ? Timeout : RetryCount)]->setText(Str);
    }
    closeKeypad(this, &ComSetPage2::setTextStr);
    connectGroup();
}

// Interface has no case, so its hidden button does nothing if pressed.
void ComSetPage2::CommSetOption(int id) {
    if (!acceptTouch()) return;
    switch (id) {
    case Back:
        showStackIndex(kCommPageIndex);
        return;
    case Timeout:
    case RetryCount:
        askKeyboard(id);
        return;
    case PrevPage:
        // Returns to the first page of the same port.
        showStackIndex(kFirstPageIndex[m_port - 1]);
        return;
    default:
        return;
    }
}

void ComSetPage2::writeComParameter(bool writeEnable) {
    // As on the first page, a page with no edits ignores both commands.
    if (m_mask == 0) return;
    if (!writeEnable) {
        // The interface is never edited, so its slot is never written.
        if (m_mask & TimeoutBit) portSlot(m_port, ReceiveTimeKey).set(m_timeoutText);
        if (m_mask & RetryBit) portSlot(m_port, RetryKey).set(m_retryText);
        saveSystemParameter();
        return;
    }
    // Clears the mask and rereads the slots, dropping any keypad entries made since the last Save.
    m_mask = 0;
    readSlots();
    m_buttons[Timeout]->setText(m_timeoutText);
    m_buttons[RetryCount]->setText(m_retryText);
    m_buttons[Interface]->setText(m_interfaceNames[m_interfaceCode]);
}

void ComSetPage2::getSystemInf() {
    InformationPage *info = informationPage();
    if (!info) return;
    const auto link = connect(this, &ComSetPage2::emitComPortInf, info, &InformationPage::showSystemInf);
    // The ids are port plus 5: COM1 is 6, COM2 is 7 and COM3 is 8. The text comes from the hidden
    // Interface button.
    emit emitComPortInf(m_port + 5, m_buttons[Interface]->text());
    disconnect(link);
}
