// The two dialogs that choose a registration ("Regist Device", "Device Setting"), the checks
// that keep every point of a run inside the device's address range, and their message box.
#include "devmon/devmonstate.h"
#include "devmon/freeregistdevlist.h"
#include "sysmenu/specialspinbox.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <cstring>

namespace {

// Indexed by the type combo's order (Bit, Word(16), Word(32)); deviceTypeSelect assigns the whole
// flags word, so an earlier bit position and notation are replaced too.
constexpr uint16_t kTypeFlags[3] = {0x0420, 0x1820, 0x2830};

// Each separator becomes a unit-separator character, then empty pieces are dropped: "Y=0-377;8"
// split on "=-;" gives Y, 0, 377 and 8.
QStringList pieces(const QString &line, const QString &separators) {
    QString s = line;
    for (QChar c : separators)
        s.replace(c, QLatin1Char('\x1f'));
    return s.split(QLatin1Char('\x1f'), Qt::SkipEmptyParts);
}

// A comma list with empty entries dropped: "X,,Y" gives X and Y.
QStringList names(const QString &text) {
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// The same pairing of notation numbers and radixes that judgeDevBitPosAndRange writes into the
// flags.
int notationRadix(const DeviceTag &t) {
    const int n = t.pointGrouping();
    return n == 2 ? 8 : n == 1 ? 16 : 10;
}

// Zero-fills, then copies at most the field's size in Latin-1 bytes; a name that fills the field
// has no terminating zero, which is why readers use qstrnlen.
void setName(DeviceTag &t, const QString &name) {
    std::memset(t.name, 0, sizeof t.name);
    const QByteArray bytes = name.toLatin1().left(int(sizeof t.name));
    std::memcpy(t.name, bytes.constData(), size_t(bytes.size()));
}

// Window modal and of fixed size; parented to owner so Qt deletes it with the owner.
QDialog *fixedDialog(QWidget *owner, int w, int h) {
    auto *d = new QDialog(owner, Qt::WindowFlags(7));
    d->setWindowModality(Qt::WindowModal);
    d->setFixedSize(w, h);
    return d;
}

// Returns the widget so creating and positioning fit in one expression.
template <typename W> W *placed(W *w, int x, int y, int width, int height) {
    w->setGeometry(x, y, width, height);
    return w;
}

} // namespace

QString FreeRegistDevList::settingName() const {
    return QString::fromLatin1(m_setTag.name, int(qstrnlen(m_setTag.name, sizeof m_setTag.name)));
}

QAbstractButton *FreeRegistDevList::numberKey(int id) const {
    return m_keys->button(id);
}

// The setting dialog is a child of the regist dialog and the message box a child of the setting
// dialog, so each opens modal over the one that raises it.
void FreeRegistDevList::buildDialogs() {
    m_regDlg = fixedDialog(this, 220, 180);
    m_typeLabel = placed(new QLabel(m_regDlg), 15, 10, 60, 25);
    m_typeSel = placed(new QComboBox(m_regDlg), 95, 10, 110, 25);
    m_deviceBtn = placed(new QPushButton(m_regDlg), 15, 50, 60, 25);
    m_deviceField = placed(new QLineEdit(m_regDlg), 95, 50, 110, 25);
    m_deviceField->setReadOnly(true);
    m_pointsLabel = placed(new QLabel(m_regDlg), 15, 90, 60, 25);
    m_pointBox = placed(new QSpinBox(m_regDlg), 95, 90, 80, 25);
    m_pointBox->setRange(1, 100);
    m_regOk = placed(new QPushButton(m_regDlg), 35, 140, 60, 25);
    m_regCancel = placed(new QPushButton(m_regDlg), 145, 140, 60, 25);
    connect(m_typeSel, &QComboBox::activated, this, &FreeRegistDevList::deviceTypeSelect);
    connect(m_deviceBtn, &QPushButton::clicked, this, &FreeRegistDevList::showDevSetupDlg);
    connect(m_pointBox, &QSpinBox::valueChanged, this, &FreeRegistDevList::devicePointsSet);
    connect(m_regOk, &QPushButton::clicked, this, &FreeRegistDevList::regDevOkButton);
    connect(m_regCancel, &QPushButton::clicked, this, &FreeRegistDevList::regDevCancelButton);

    m_setDlg = fixedDialog(m_regDlg, 260, 380);
    m_stationLabel = placed(new QLabel(m_setDlg), 20, 10, 60, 25);
    m_station = placed(new QSpinBox(m_setDlg), 90, 10, 60, 25);
    m_station->setRange(0, 255);
    m_channelLabel = placed(new QLabel(m_setDlg), 20, 45, 60, 25);
    m_channel = placed(new QComboBox(m_setDlg), 90, 45, 60, 25);
    m_group = placed(new QGroupBox(m_setDlg), 10, 80, 240, 240);
    m_nameSel = placed(new QComboBox(m_group), 10, 25, 60, 25);
    m_number = placed(new SpecialSpinBox(m_group), 80, 25, 150, 25);
    m_keys = new QButtonGroup(m_group);
    // x and y of each digit key by id; key 0 sits alone below the others.
    static constexpr int kKeyPos[16][2] = {{80, 130}, {80, 105}, {105, 105}, {130, 105}, {80, 80},  {105, 80},
                                           {130, 80}, {80, 55},  {105, 55},  {130, 55},  {160, 80}, {185, 80},
                                           {210, 80}, {160, 55}, {185, 55},  {210, 55}};
    // Button ids equal the digit values; 16 and 17 are BK and CL, the ids devNumSettingKeyPad
    // tells apart. NoFocus keeps the keyboard focus in the number box while keys are clicked.
    for (int id = 0; id < 16; ++id) {
        auto *key = placed(new QPushButton(QString::number(id, 16).toUpper(), m_group), kKeyPos[id][0],
                           kKeyPos[id][1], id == 0 ? 70 : 20, 20);
        key->setFocusPolicy(Qt::NoFocus);
        m_keys->addButton(key, id);
    }
    auto *back = placed(new QPushButton(QStringLiteral("BK"), m_group), 160, 105, 32, 20);
    auto *clear = placed(new QPushButton(QStringLiteral("CL"), m_group), 198, 105, 32, 20);
    back->setFocusPolicy(Qt::NoFocus);
    clear->setFocusPolicy(Qt::NoFocus);
    m_keys->addButton(back, 16);
    m_keys->addButton(clear, 17);
    m_rangeLabel = placed(new QLabel(m_group), 10, 170, 60, 25);
    m_rangeField = placed(new QLineEdit(m_group), 80, 170, 150, 25);
    m_rangeField->setReadOnly(true);
    m_bitLabel = placed(new QLabel(m_group), 10, 205, 60, 25);
    m_bitPos = placed(new QComboBox(m_group), 80, 205, 60, 25);
    m_setOk = placed(new QPushButton(m_setDlg), 50, 340, 60, 25);
    m_setCancel = placed(new QPushButton(m_setDlg), 150, 340, 60, 25);
    connect(m_station, &QSpinBox::valueChanged, this, &FreeRegistDevList::plcStationSetting);
    connect(m_channel, &QComboBox::activated, this, &FreeRegistDevList::hmiChannelSelect);
    connect(m_nameSel, &QComboBox::activated, this, &FreeRegistDevList::deviceNameSelect);
    connect(m_bitPos, &QComboBox::activated, this, &FreeRegistDevList::devicePositionSetting);
    connect(m_keys, &QButtonGroup::idClicked, this, &FreeRegistDevList::devNumSettingKeyPad);
    connect(m_setOk, &QPushButton::clicked, this, &FreeRegistDevList::devSetupOkButton);
    connect(m_setCancel, &QPushButton::clicked, this, &FreeRegistDevList::devSetupCancelButton);

    // Its OK button leads to manageDevNumOutRange, which hands focus back to the dialog that
    // raised the message.
    m_msg = new QMessageBox(QMessageBox::Warning, QString(), QString(), QMessageBox::Ok, m_setDlg,
                            Qt::WindowFlags(7));
    m_msg->setWindowModality(Qt::WindowModal);
    m_msg->setFixedSize(224, 87);
    connect(m_msg->button(QMessageBox::Ok), &QAbstractButton::clicked, this,
            &FreeRegistDevList::manageDevNumOutRange);
}

void FreeRegistDevList::setDialogTexts() {
    m_regDlg->setWindowTitle(tr("Regist Device"));
    m_typeLabel->setText(tr("Type:"));
    // Cleared and refilled on every language change, which also resets the combo's current item.
    m_typeSel->clear();
    m_typeSel->addItems({tr("Bit"), tr("Word(16)"), tr("Word(32)")});
    m_deviceBtn->setText(tr("Device"));
    m_pointsLabel->setText(tr("Points:"));
    m_regOk->setText(tr("Ok"));
    m_regCancel->setText(tr("Cancel"));
    m_setDlg->setWindowTitle(tr("Device Setting"));
    m_group->setTitle(tr("Device"));
    m_stationLabel->setText(tr("Station:"));
    m_channelLabel->setText(tr("Channel:"));
    m_rangeLabel->setText(tr("Range:"));
    m_bitLabel->setText(tr("Bit Pos:"));
    m_setOk->setText(tr("Ok"));
    m_setCancel->setText(tr("Cancel"));
    m_msg->button(QMessageBox::Ok)->setText(tr("Ok"));
    m_msg->setWindowTitle(tr("Device Monitor"));
    m_msg->setText(tr("Device No. is out of range"));
}

// Each opening starts from scratch: connection 1, the first bit name of table position 1, one
// point, plain stepping, with the registered tag reset as well.
void FreeRegistDevList::showRegistDevDlg() {
    devmon::showCentred(m_regDlg);
    m_setTag = DeviceTag{};
    m_setTag.connection = 1;
    const QStringList bits = names(m_tables.positions[1].bitText);
    if (!bits.isEmpty()) setName(m_setTag, bits.front());
    m_setPoints = 1;
    m_regTag = m_setTag;
    m_points = 1;
    m_mode = PlainPoints;
    deviceTypeSelect(0);
    m_typeSel->setFocus();
    m_typeSel->setCurrentIndex(0);
    m_pointBox->setValue(1);
}

// Only 0 to 2 match a type flags entry.
void FreeRegistDevList::deviceTypeSelect(int id) {
    if (id < 0 || id > 2) return;
    m_typeChosen = true;
    const int regType = m_regTag.wordsPerValue();
    // The chosen device is kept when the type is unchanged or both old and new are word types:
    // Word(16) to Word(32) keeps name and address, while Bit to a word type clears kind, address,
    // station and value.
    const bool keep = id == regType || (id != 0 && regType != 0);
    if (keep) {
        m_setTag = m_regTag;
        m_setPoints = m_points;
    } else {
        m_setTag.value = 0;
        m_setTag.kind = 0;
        m_setTag.address = 0;
        m_setTag.station = 0;
    }
    m_setTag.flags = kTypeFlags[id];
    // devId 1 makes the rebuilt name list select its first name; 0 keeps the current one.
    deviceListInfSelect(1, keep ? 0 : 1);
    setDeviceSetupLineEdit(0);
}

// Both the setting copy and the registered count follow the spin box, so a change of points
// applies whether or not the setting dialog is confirmed.
void FreeRegistDevList::devicePointsSet(int val) {
    m_setPoints = uint8_t(val);
    m_points = uint8_t(val);
}

// Ids 1 and 2 rebuild the name list from the table position of the connection, clamped to 2; any
// other id only reselects the current name.
void FreeRegistDevList::deviceListInfSelect(int id, int devId) {
    if (id == 1 || id == 2) {
        const size_t p = std::min<size_t>(m_setTag.connection, 2);
        const DeviceTablePosition &pos = m_tables.positions[p];
        m_attributes = pos.attributes;
        m_nameTexts = pos.nameTexts;
        QString list;
        const int type = m_setTag.wordsPerValue();
        // Bit type offers the bit names, then the word names, whose bits can be registered one by
        // one.
        if (type == 0) {
            list = pos.bitText;
            if (!pos.wordText.isEmpty()) list += QLatin1Char(',') + pos.wordText;
        } else {
            // A bit device offers itself as words only where its first range holds a whole value.
            const int needed = type == 1 ? 15 : 31;
            list = pos.wordText;
            for (const QString &bit : names(pos.bitText)) {
                bool shortRange = false;
                for (const QString &line : m_attributes) {
                    const QStringList parts = pieces(line, QStringLiteral("=-;"));
                    if (parts.isEmpty() || parts[0] != bit) continue;
                    if (parts.size() >= 3) {
                        const QStringList radixPart = pieces(line, QStringLiteral(";"));
                        // The radix is the text after the last ';', with 0 or no text read as 10.
                        const int radix = radixPart.size() >= 2 ? radixPart.last().trimmed().toInt() : 10;
                        bool ok = false;
                        const int hi =
                            parts[2].split(QLatin1Char(',')).front().toInt(&ok, radix ? radix : 10);
                        // An attribute line "Y=0-7;8" gives a first high end of 7, below 15, so Y
                        // is not offered as Word(16); a bit name with no attribute line or an
                        // unreadable bound is offered.
                        shortRange = ok && hi < needed;
                    }
                    break;
                }
                if (!shortRange) list += QLatin1Char(',') + bit;
            }
        }
        m_names = names(list);
        m_nameSel->clear();
        m_nameSel->addItems(m_names);
        if (devId != 0 && !m_names.isEmpty()) setName(m_setTag, m_names.front());
    }
    // indexOf gives -1 for a name not in the list, so the first entry is selected then.
    const int index = std::max<int>(0, int(m_names.indexOf(settingName())));
    m_nameSel->setCurrentIndex(index);
    judgeDevBitPosAndRange(index);
}

// Picks the stepping mode and device kind from the type and the name, shows the address ranges,
// and sets the number box, digit keys and bit position to match.
void FreeRegistDevList::judgeDevBitPosAndRange(int id) {
    m_mode = PlainPoints;
    const int type = m_setTag.wordsPerValue();
    const QString name = id >= 0 && id < m_names.size() ? m_names[id] : QString();
    const QStringList bitNames = names(m_nameTexts.value(0));
    const QStringList wordNames = names(m_nameTexts.value(1));
    int a = 0;
    if (type == 0) {
        if (wordNames.contains(name)) {
            m_mode = BitsOfWord;
            m_setTag.kind = kKindWord;
        } else {
            m_setTag.kind = kKindBit;
        }
    } else if (bitNames.contains(name)) {
        m_mode = BitDeviceAsWords;
        m_setTag.kind = kKindBit;
        // A bit device read as words keeps its last value's final bit in range by lowering each
        // upper bound by 15 or 31; a Word(32) word device lowers it by 1 for its second word.
        a = type == 1 ? 15 : 31;
    } else {
        m_setTag.kind = kKindWord;
        a = type == 1 ? 0 : 1;
    }
    QString ranges;
    int radix = 10;
    for (const QString &line : m_attributes) {
        // The attribute line is "name=ranges;radix"; a radix other than 8 or 16 is treated as 10.
        const QStringList parts = pieces(line, QStringLiteral("=;"));
        if (parts.isEmpty() || parts[0] != name) continue;
        ranges = parts.value(1);
        radix = parts.value(2).trimmed().toInt();
        break;
    }
    if (radix != 8 && radix != 16) radix = 10;
    const int notation = radix == 8 ? 2 : radix == 16 ? 1 : 0;
    m_setTag.flags = uint16_t((m_setTag.flags & ~0x0300) | (notation << 8));
    const QStringList numbers = pieces(ranges, QStringLiteral("-,"));
    QList<int> values;
    for (const QString &n : numbers)
        values << n.toInt(nullptr, radix);
    QString text;
    if (values.size() >= 2) {
        // Bounds are lowered but kept at 0 or above: a decimal range 0-1023 for Word(32) over a
        // bit device shows as 0-992.
        values[1] = std::max(0, values[1] - a);
        text = QString::number(values[0], radix) + QLatin1Char('-') + QString::number(values[1], radix);
        if (values.size() >= 4) {
            values[3] = std::max(0, values[3] - a);
            text += QLatin1Char(',') + QString::number(values[2], radix) + QLatin1Char('-') +
                    QString::number(values[3], radix);
        }
    }
    m_rangeField->setText(text);
    m_number->setRadix(radix);
    // The box spans from the first low bound to the last high bound, the fourth number when there
    // are two ranges, so addresses between ranges pass the box and are caught by
    // judgeDeviceNumberRange.
    if (!values.isEmpty()) m_number->setRange(values.front(), values.size() >= 4 ? values[3] : values.last());
    m_number->setValue(m_setTag.address);
    for (int key = 8; key < 16; ++key)
        m_keys->button(key)->setEnabled(radix == 16 || (radix == 10 && key < 10));
    m_bitPos->clear();
    // The bit position choice exists only when registering single bits of a word.
    m_bitPos->setEnabled(m_mode == BitsOfWord);
    if (m_mode == BitsOfWord) {
        for (int b = 0; b < 16; ++b)
            m_bitPos->addItem(QString::number(b));
        m_bitPos->setCurrentIndex(m_setTag.bitNumber());
    }
}

// Returns true when the run does not fit, reading the ranges as shown, already lowered; bitPos 0
// to 15 counts bits of words, -1 counts whole points, and any other value checks only the first
// point.
bool FreeRegistDevList::judgeDeviceNumberRange(int devNum, int bitPos) {
    const int radix = notationRadix(m_setTag);
    const QStringList numbers = pieces(m_rangeField->text(), QStringLiteral("-,"));
    const int n = std::max<int>(1, m_setPoints);
    int64_t last = devNum;
    if (bitPos >= 0) {
        // From bit 12, ten points end at bit 21, one word further: (12 + 10 - 1) / 16 = 1.
        last = int64_t(devNum) + (bitPos + n - 1) / 16;
    } else if (bitPos == -1) {
        const int w = m_setTag.wordsPerValue();
        const int64_t step = m_mode == BitDeviceAsWords ? 16 * (w / 2 + 1) : (w == 2 ? 2 : 1);
        // A Word(32) run of 5 points from word 100 ends at 108; a Word(32) bit device as words
        // steps 32 bits per point.
        last = int64_t(devNum) + int64_t(n - 1) * step;
    }
    // Every point of the run lies in the range that holds its first point.
    for (int i = 0; i + 1 < numbers.size(); i += 2) {
        const int64_t lo = numbers[i].toLongLong(nullptr, radix);
        const int64_t hi = numbers[i + 1].toLongLong(nullptr, radix);
        if (lo <= devNum && devNum <= hi) return !(lo <= last && last <= hi);
    }
    // A first point in no range is out of range.
    return true;
}

void FreeRegistDevList::setDeviceSetupLineEdit(int) {
    // The name, then the address in the device's notation, the bit number in bits-of-word mode
    // and, for a nonzero connection, the channel combo's text at that index.
    QString text = settingName() + QString::number(uint32_t(m_setTag.address), notationRadix(m_setTag));
    if (m_mode == BitsOfWord) text += QStringLiteral("  bit") + QString::number(m_setTag.bitNumber());
    if (m_setTag.connection != 0) text += QLatin1Char(',') + m_channel->itemText(m_setTag.connection);
    m_deviceField->setText(text);
}

void FreeRegistDevList::showDevSetupDlg() {
    // A type not picked since the last opening is reapplied so the lists match the current type;
    // the flag is cleared for the next opening.
    if (!m_typeChosen) deviceTypeSelect(m_setTag.wordsPerValue());
    m_typeChosen = false;
    m_station->setValue(m_setTag.station);
    // The channel combo index is the connection number.
    m_channel->setCurrentIndex(m_setTag.connection);
    devmon::showCentred(m_setDlg);
    m_number->setFocus();
}

void FreeRegistDevList::hmiChannelSelect(int id) {
    // Choosing the registered channel brings the registered device back; another channel clears
    // address, kind, value, bit position and notation and selects its first name.
    if (id == m_regTag.connection) {
        m_setTag = m_regTag;
        m_setPoints = m_points;
    } else {
        m_setTag.value = 0;
        m_setTag.address = 0;
        m_setTag.kind = 0;
        m_setTag.flags = uint16_t(m_setTag.flags & ~0x030F);
    }
    m_setTag.connection = uint8_t(id);
    deviceListInfSelect(2, id == m_regTag.connection ? 0 : 1);
    m_number->setValue(m_setTag.address);
    m_number->setFocus();
}

// A newly chosen name starts at address 0, bit 0, with the notation set again from its attribute
// line.
void FreeRegistDevList::deviceNameSelect(int id) {
    if (id < 0 || id >= m_names.size()) return;
    setName(m_setTag, m_names[id]);
    m_setTag.flags = uint16_t(m_setTag.flags & ~0x030F);
    m_setTag.kind = 0;
    m_setTag.address = 0;
    judgeDevBitPosAndRange(id);
    m_number->setFocus();
}

void FreeRegistDevList::deviceNumberSetting(int) {}
void FreeRegistDevList::deviceNumberSetting(const QString &) {}

void FreeRegistDevList::devicePositionSetting(int id) {
    // The bit combo lists 0 to 15 in order, so its index is the bit number for the low four flag
    // bits.
    m_setTag.flags = uint16_t((m_setTag.flags & ~0x0F) | (id & 0x0F));
}

void FreeRegistDevList::plcStationSetting(int val) {
    m_setTag.station = uint8_t(val);
}

// The digit goes in at the cursor of the number box's own line edit in the notation's radix; keys
// past the radix are disabled, so each insert is one digit.
void FreeRegistDevList::devNumSettingKeyPad(int id) {
    QLineEdit *edit = m_number->findChild<QLineEdit *>();
    if (!edit) return;
    if (id >= 0 && id < 16)
        edit->insert(QString::number(id, notationRadix(m_setTag)));
    else if (id == 16)
        edit->backspace();
    else if (id == 17)
        m_number->clear();
}

void FreeRegistDevList::showMessage(const QString &text, QWidget *over) {
    m_msg->setText(text);
    m_msg->adjustSize();
    // Centred on the dialog that raised the message.
    if (over) m_msg->move(over->geometry().center() - m_msg->rect().center());
    m_msg->show();
}

void FreeRegistDevList::devSetupOkButton() {
    // Commits text typed into the box so value() reflects it.
    m_number->interpretText();
    const int v = m_number->value();
    // A device the tables give no place in the memory image cannot be registered either.
    const bool placed =
        m_tables.positions[std::min<size_t>(m_setTag.connection, 2)].baseOffset(settingName()).has_value();
    // -2 checks only the first point; the point count is checked when the regist dialog's OK is
    // pressed.
    if (!placed || judgeDeviceNumberRange(v, -2)) {
        showMessage(tr("Device No. is out of range"), m_setDlg);
        return;
    }
    // Only an accepted address reaches the registered tag, and the field in the regist dialog is
    // redrawn from it.
    m_setTag.address = v;
    m_regTag = m_setTag;
    m_points = m_setPoints;
    m_setDlg->close();
    setDeviceSetupLineEdit(0);
}

void FreeRegistDevList::devSetupCancelButton() {
    m_setDlg->close();
}

void FreeRegistDevList::regDevOkButton() {
    // In bits-of-word mode the run is counted from the chosen bit; otherwise in whole points.
    const int bit = m_mode == BitsOfWord ? m_setTag.bitNumber() : -1;
    if (judgeDeviceNumberRange(m_setTag.address, bit)) {
        showMessage(tr("Device point is out of range"), m_regDlg);
        return;
    }
    m_regTag = m_setTag;
    m_points = m_setPoints;
    m_regDlg->close();
    // The dialog closes before registering; getFreeRegistDeviceInfo can still add nothing, when on
    // line with a command waiting or when the device has no base offset.
    getFreeRegistDeviceInfo(0);
}

void FreeRegistDevList::regDevCancelButton() {
    m_regDlg->close();
}

void FreeRegistDevList::manageDevNumOutRange() {
    // The setting dialog is tested first because it opens over the regist dialog; the number box
    // returns to the last accepted address.
    if (m_setDlg->isVisible()) {
        m_number->setValue(m_setTag.address);
        m_number->setFocus();
    } else if (m_regDlg->isVisible()) {
        m_pointBox->setFocus();
    }
}
