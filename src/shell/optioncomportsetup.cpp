/*
 * Edits the serial line settings of one panel port in a small modal drawer. showOptionComPort
 * picks the port from the caller's id, reads that port's five stored texts from SystemParameters
 * into list indices and values, and selects them in the five lists. Each list's activated slot
 * records the new choice and sets its own bit in m_changeMask. setComPortParameter writes all five
 * values back as texts only when some bit is set, then saves the parameter file and hides the
 * drawer. The lists may show translated words, but what is read and written always comes from the
 * constant arrays, so matching never depends on the language shown.
 */
#include "shell/optioncomportsetup.h"

#include "core/params.h"
#include "shell/mainwindow.h"
#include "shell/optiondialog.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace {
// Stored texts are always these untranslated entries, whatever language the lists show.
const char *const kBaudRates[] = {"600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
// Each array's order is its list's order, so a list index and an array index name the same entry;
// parity index 2, for example, is "Odd".
const char *const kParities[] = {"None", "Even", "Odd"};
const char *const kDataLengths[] = {"7", "8"};
const char *const kStopBits[] = {"1", "2"};
const char *const kCrLfChoices[] = {"None", "CR", "LF", "CR&LF"};

// A stored text that is not in its list reads as the list's fallback entry.
constexpr uint8_t kBaudFallback = 4;   // "9600"
constexpr uint8_t kParityFallback = 1; // "Even"
constexpr uint8_t kCrLfFallback = 0;   // "None"

// Offsets of a port's keys from its BAUDRATE key, in the parameter file's order.
constexpr int kDataLengthKey = 1;
// For COM1, parity sits at COM1_BAUDRATE + 3 and the CR/LF choice at COM1_BAUDRATE + 6; offsets 2,
// 4 and 5 are not used in this file.
constexpr int kParityKey = 3;
constexpr int kSelectKey = 6;
constexpr int kStopBitKey = 7;

// Compares bytes exactly and returns the first match: "19200" gives 5, while "19200 " or "14400"
// gives the fallback.
template <std::size_t N>
uint8_t indexOf(const char *const (&list)[N], const QByteArray &text, uint8_t fallback) {
    for (std::size_t i = 0; i < N; ++i)
        if (text == list[i]) return static_cast<uint8_t>(i);
    return fallback;
}

// Works the other way from indexOf; an index past the list's end gives an empty text instead of
// reading outside the array.
template <std::size_t N> QByteArray entryAt(const char *const (&list)[N], uint8_t index) {
    return index < N ? QByteArray(list[index]) : QByteArray();
}

// Entries are added in array order, which keeps list indices and array indices equal.
template <std::size_t N>
QComboBox *makeList(QWidget *parent, const char *const (&list)[N], const char *name) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (const char *entry : list)
        box->addItem(QString::fromLatin1(entry));
    return box;
}
} // namespace

OptionComPortSetup::OptionComPortSetup(QWidget *parent) : QWidget(parent, Qt::Drawer) {
    setObjectName(QStringLiteral("OptionComPortSetup"));
    setFixedSize(200, 265);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(QApplication::font());
    setWindowModality(Qt::ApplicationModal);

    m_baudList = makeList(this, kBaudRates, "baudList");
    m_parityList = makeList(this, kParities, "parityList");
    m_dataLengthList = makeList(this, kDataLengths, "dataLengthList");
    m_stopBitList = makeList(this, kStopBits, "stopBitList");
    m_crLfList = makeList(this, kCrLfChoices, "crLfList");
    QComboBox *lists[] = {m_baudList, m_parityList, m_dataLengthList, m_stopBitList, m_crLfList};
    // Row i puts label i at y = 10 + 40i and its list 3 pixels lower, so the last row sits at 170
    // and 173, above the buttons at 220; the order of lists[] matches the label texts set in
    // switchTextShow.
    for (int i = 0; i < 5; ++i) {
        m_labels[i] = new QLabel(this);
        m_labels[i]->setGeometry(10, 10 + 40 * i, 100, 30);
        lists[i]->setGeometry(105, 13 + 40 * i, 80, 25);
    }
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setGeometry(25, 220, 60, 30);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setGeometry(115, 220, 60, 30);

    connect(m_ok, &QPushButton::clicked, this, &OptionComPortSetup::setComPortParameter);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_baudList, &QComboBox::activated, this, &OptionComPortSetup::ComBaudRateSetup);
    connect(m_parityList, &QComboBox::activated, this, &OptionComPortSetup::ComParitySetup);
    connect(m_dataLengthList, &QComboBox::activated, this, &OptionComPortSetup::ComDataLengthSetup);
    connect(m_stopBitList, &QComboBox::activated, this, &OptionComPortSetup::ComStopBitSetup);
    connect(m_crLfList, &QComboBox::activated, this, &OptionComPortSetup::ComCrAndCfSetup);

    // Captured only after every child has its geometry, so the layout that apply() later grows
    // with the font includes all of them.
    m_fit.capture(this);
    // The port stays 0 until showOptionComPort sets the real one on each opening.
    m_changeMask = 0;
    m_portNumber = 0;
    switchTextShow();
    // The drawer stays hidden until showOptionComPort is called.
    hide();
}

OptionComPortSetup::~OptionComPortSetup() = default;

void OptionComPortSetup::switchTextShow() {
    m_labels[0]->setText(tr("BaudRate:"));
    m_labels[1]->setText(tr("Parity:"));
    m_labels[2]->setText(tr("Data Length:"));
    m_labels[3]->setText(tr("Stop Bit:"));
    m_labels[4]->setText(tr("CR/LF Select:"));
    m_ok->setText(tr("Ok"));
    m_cancel->setText(tr("Cancel"));
    // Only the parity entries and the first CR/LF entry are words to translate; the numbers and
    // "CR", "LF" and "CR&LF" keep the texts they were built with.
    m_parityList->setItemText(0, tr("None"));
    m_parityList->setItemText(1, tr("Even"));
    m_parityList->setItemText(2, tr("Odd"));
    m_crLfList->setItemText(0, tr("None"));
    // Applied again after every text change, because translated texts can have other widths.
    m_fit.apply();
}

// Any port number other than 2 or 3, including the 0 set by the constructor, falls back to COM1's
// keys.
int OptionComPortSetup::firstKey() const {
    switch (m_portNumber) {
    case 3:
        return COM3_BAUDRATE;
    case 2:
        return COM2_BAUDRATE;
    default:
        return COM1_BAUDRATE;
    }
}

void OptionComPortSetup::showOptionComPort(const QString &titleStr, int id) {
    if (optionDialog)
        MainWindow::showCentered(optionDialog, this);
    else
        show();
    // Choices left over from an earlier opening that ended with Cancel are dropped, so only
    // changes made this time are saved.
    m_changeMask = 0;
    setWindowTitle(titleStr);
    // Caller ids map 0 to COM1, 1 to COM2 and 2 to COM3; any other id also gives COM1.
    m_portNumber = id == 2 ? 3 : id == 1 ? 2 : 1;

    const int key = firstKey();
    m_baudIndex = indexOf(kBaudRates, SystemParameters[key].bytes(), kBaudFallback);
    m_parityIndex = indexOf(kParities, SystemParameters[key + kParityKey].bytes(), kParityFallback);
    m_crLfIndex = indexOf(kCrLfChoices, SystemParameters[key + kSelectKey].bytes(), kCrLfFallback);
    // Data length and stop bit are kept as the numbers themselves, not as indices: a stored "8"
    // gives 8 and list index 1.
    m_dataLength = static_cast<uint8_t>(atoiText(SystemParameters[key + kDataLengthKey].bytes()));
    m_stopBit = static_cast<uint8_t>(atoiText(SystemParameters[key + kStopBitKey].bytes()));

    // A value outside a list (data length 5) leaves that list without a current entry.
    auto select = [](QComboBox *box, int index) {
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    };
    select(m_baudList, m_baudIndex);
    select(m_parityList, m_parityIndex);
    select(m_dataLengthList, int(m_dataLength) - 7);
    select(m_stopBitList, int(m_stopBit) - 1);
    select(m_crLfList, m_crLfIndex);
}

// Each setter stores the list index (for data length and stop bit, the value it stands for) and
// sets its own bit: baud 0x01, parity 0x02, data length 0x04, stop bit 0x08, CR/LF 0x10.
void OptionComPortSetup::ComBaudRateSetup(int id) {
    m_baudIndex = static_cast<uint8_t>(id);
    m_changeMask |= 0x01;
}

void OptionComPortSetup::ComParitySetup(int id) {
    m_parityIndex = static_cast<uint8_t>(id);
    m_changeMask |= 0x02;
}

void OptionComPortSetup::ComDataLengthSetup(int id) {
    // Index 0 stands for 7 bits and index 1 for 8 bits.
    m_dataLength = static_cast<uint8_t>(id + 7);
    m_changeMask |= 0x04;
}

void OptionComPortSetup::ComStopBitSetup(int id) {
    // Index 0 stands for one stop bit and index 1 for two.
    m_stopBit = static_cast<uint8_t>(id + 1);
    m_changeMask |= 0x08;
}

void OptionComPortSetup::ComCrAndCfSetup(int id) {
    m_crLfIndex = static_cast<uint8_t>(id);
    m_changeMask |= 0x10;
}

void OptionComPortSetup::setComPortParameter() {
    // A single change rewrites all five keys. With a stored baud of "14400", read as the fallback
    // index 4, and only the parity changed, the baud key is written back as "9600".
    if (m_changeMask != 0) {
        const int key = firstKey();
        SystemParameters[key].set(entryAt(kBaudRates, m_baudIndex));
        SystemParameters[key + kParityKey].set(entryAt(kParities, m_parityIndex));
        SystemParameters[key + kDataLengthKey].set(QByteArray::number(m_dataLength));
        SystemParameters[key + kStopBitKey].set(QByteArray::number(m_stopBit));
        SystemParameters[key + kSelectKey].set(entryAt(kCrLfChoices, m_crLfIndex));
    }
    m_changeMask = 0;
    // The parameter file is saved even when nothing changed.
    saveSystemParameter();
    hide();
}

// A font change only refits the layout; a language change also refits, through switchTextShow.
void OptionComPortSetup::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        switchTextShow();
    else if (event->type() == QEvent::FontChange)
        m_fit.apply();
    QWidget::changeEvent(event);
}
