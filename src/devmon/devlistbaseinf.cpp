/*
 * Shows one device list as an eight-column table, with a pop-up numeric keypad for entering
 * values. addDeviceRow keeps a write record per row in m_records and, while the view is enabled, a
 * model row plus four table codes in m_codes that fillRowTexts turns into translated texts.
 * getDevice runs repeatedly and refreshes one row per call in round-robin order, first sending any
 * value left pending by a Change-column click or the keypad's Enter key. Edits typed into a Value
 * cell are written at once by itemChangedManage. m_settingCell is raised around programmatic cell
 * changes so that handler ignores them.
 */
#include "devmon/devlistbaseinf.h"

#include "core/plcaccess.h"
#include "core/segments.h"
#include "devmon/devicenames.h"
#include "devmon/devmonstate.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// Indexed by a row's connection code, 0 to 3; any higher code leaves the Com Port cell unchanged.
constexpr const char *kPortNames[] = {
    QT_TRANSLATE_NOOP("DevListBaseInf", "HMI"), QT_TRANSLATE_NOOP("DevListBaseInf", "COM1"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "COM2"), QT_TRANSLATE_NOOP("DevListBaseInf", "ETHERNET")};
constexpr int kPortNameCount = 4;
constexpr const char *kTypeNames[] = {QT_TRANSLATE_NOOP("DevListBaseInf", "Bit"),
                                      QT_TRANSLATE_NOOP("DevListBaseInf", "Word(16)"),
                                      QT_TRANSLATE_NOOP("DevListBaseInf", "Word(32)")};
constexpr int kTypeNameCount = 3;
// One header per column, in column order; setAllShowString sets them by index, so this order must
// match the column constants.
constexpr const char *kHeaders[] = {
    QT_TRANSLATE_NOOP("DevListBaseInf", "Object"),      QT_TRANSLATE_NOOP("DevListBaseInf", "Position"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Device Kind"), QT_TRANSLATE_NOOP("DevListBaseInf", "Device"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Com Port"),    QT_TRANSLATE_NOOP("DevListBaseInf", "Type"),
    QT_TRANSLATE_NOOP("DevListBaseInf", "Value"),       QT_TRANSLATE_NOOP("DevListBaseInf", "Change")};

QString translated(const char *text) {
    return QCoreApplication::translate("DevListBaseInf", text);
}

struct KeyPlace {
    const char *text;
    int x, y, w, h;
};
// Fixed geometry of the 21 listed keys inside the 200 x 220 dialog, indexed by button id. Ids 0 to
// 15 are the digits 0 to F, so devValueInputKeyPad can insert an id's hex digit directly; ids 16
// to 20 are the control keys named below.
constexpr KeyPlace kKeys[DevListBaseInf::kKeyCount] = {
    {"0", 10, 135, 85, 25},    {"1", 10, 105, 25, 25},   {"2", 40, 105, 25, 25},
    {"3", 70, 105, 25, 25},    {"4", 10, 75, 25, 25},    {"5", 40, 75, 25, 25},
    {"6", 70, 75, 25, 25},     {"7", 10, 45, 25, 25},    {"8", 40, 45, 25, 25},
    {"9", 70, 45, 25, 25},     {"A", 105, 75, 25, 25},   {"B", 135, 75, 25, 25},
    {"C", 165, 75, 25, 25},    {"D", 105, 45, 25, 25},   {"E", 135, 45, 25, 25},
    {"F", 165, 45, 25, 25},    {"BK", 105, 105, 25, 25}, {"CL", 135, 105, 25, 25},
    {"+/-", 165, 105, 25, 25}, {"ENT", 10, 180, 85, 25}, {"Cancel", 105, 180, 85, 25}};
constexpr int kKeyBack = 16, kKeyClear = 17, kKeySign = 18, kKeyEnter = 19, kKeyCancel = 20;

// The name field may fill its whole size without a terminator, and qstrnlen stops at the field
// size.
QString deviceName(const DeviceTag &tag) {
    return QString::fromLatin1(tag.name, int(qstrnlen(tag.name, sizeof tag.name)));
}

} // namespace

// setAllShowString must run after buildKeypad, because it also sets the keypad's title and key
// texts.
DevListBaseInf::DevListBaseInf(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    m_view = new QTableView(this);
    m_model = new QStandardItemModel(0, kColumnCount, m_view);
    m_view->setModel(m_model);
    m_view->verticalHeader()->hide();
    // The columns take the width of their texts (fillRowTexts); the last one takes what is left.
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // On the still empty model this index is invalid, so no cell is current until one is pressed.
    m_view->setCurrentIndex(m_model->index(0, 0));
    // A press starts the editing path in setDeviceListEdit; itemChanged passes typed Value edits
    // to itemChangedManage.
    connect(m_view, &QTableView::pressed, this, &DevListBaseInf::setDeviceListEdit);
    connect(m_model, &QStandardItemModel::itemChanged, this, &DevListBaseInf::itemChangedManage);
    buildKeypad();
    setAllShowString();
}

DevListBaseInf::~DevListBaseInf() = default;

void DevListBaseInf::buildKeypad() {
    m_keypad = new QDialog(this, Qt::WindowFlags(7));
    m_keypad->setWindowModality(Qt::WindowModal);
    m_keypad->setFixedSize(200, 220);
    m_keypadEntry = new QLineEdit(m_keypad);
    m_keypadEntry->setGeometry(10, 10, 180, 25);
    m_keypadEntry->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_keypadEntry->setFocusPolicy(Qt::StrongFocus);
    // The entry takes focus for the dialog and the keys take none, so typed digits and key clicks
    // both land in the entry.
    m_keypad->setFocusProxy(m_keypadEntry);
    m_keys = new QButtonGroup(m_keypad);
    for (int id = 0; id < kKeyCount; ++id) {
        auto *key = new QPushButton(QString::fromLatin1(kKeys[id].text), m_keypad);
        key->setGeometry(kKeys[id].x, kKeys[id].y, kKeys[id].w, kKeys[id].h);
        key->setFocusPolicy(Qt::NoFocus);
        m_keys->addButton(key, id);
    }
    connect(m_keys, &QButtonGroup::idClicked, this, &DevListBaseInf::devValueInputKeyPad);
}

QAbstractButton *DevListBaseInf::keypadKey(int id) const {
    return m_keys->button(id);
}

// While the monitor word is 0 or the run state is not running, reads and writes are skipped and
// presses are ignored.
bool DevListBaseInf::monitoring() {
    return deviceMonitorWord() != 0 && runState() == RunRunning;
}

// Always unsigned and upper case: 255 gives "FF" in radix 16 and "11111111" in radix 2.
QString DevListBaseInf::valueText(uint32_t value, int radix) {
    return QString::number(value, radix).toUpper();
}

// Type column code: 2 for a tag two words wide, otherwise 1 for write mode 2 and up and 0 below
// it. The keypad's range check also reads this code.
uint8_t DevListBaseInf::typeIndex(const DeviceTag &tag) {
    if (tag.wordsPerValue() == 2) return 2;
    return tag.writeMode() >= 2 ? 1 : 0;
}

// The record kept per row and handed to writeDeviceRecord; getDevice later reads the device into
// the tag inside it.
WriteRequest DevListBaseInf::rowRecord(const DeviceTag &tag) {
    WriteRequest r{};
    r.writeMode = tag.writeMode();
    r.reserved[0] = 0;
    r.reserved[1] = 1;
    r.tag = tag;
    return r;
}

// The address follows the device name in the notation of the tag's point grouping: grouping 1 is
// lower-case hex, 2 is octal and anything else decimal, so address 20 shows as "14", "24" or "20".
// A word tag in write mode 1 gets " Bit" and its bit number appended.
QString DevListBaseInf::deviceText(const DeviceTag &tag) {
    QString address;
    switch (tag.pointGrouping()) {
    case 1:
        address = QString::number(uint32_t(tag.address), 16);
        break;
    case 2:
        address = QString::number(uint32_t(tag.address), 8);
        break;
    default:
        address = QString::number(tag.address);
        break;
    }
    QString text = deviceName(tag) + address;
    if (tag.kind == kKindWord && tag.writeMode() == 1)
        text += QStringLiteral(" Bit") + QString::number(tag.bitNumber());
    return text;
}

void DevListBaseInf::addDeviceRow(const DeviceListEntry &entry) {
    const DeviceTag &t = entry.tag;
    // An entry with an empty device name adds nothing, not even a record.
    if (t.name[0] == '\0') return;
    const WriteRequest record = rowRecord(t);
    // With the view disabled only the record is kept, so m_records can then hold more entries than
    // the model has rows; the row-based code below checks sizes and null cells for that case.
    if (m_view->isEnabled()) {
        QList<QStandardItem *> cells;
        for (int c = 0; c < kColumnCount; ++c) {
            auto *cell = new QStandardItem;
            cell->setTextAlignment(c == ValueCol ? (Qt::AlignRight | Qt::AlignVCenter)
                                                 : (Qt::AlignLeft | Qt::AlignVCenter));
            cell->setFlags(c == ValueCol ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable)
                                         : Qt::ItemIsEnabled);
            cells << cell;
        }
        cells[PositionCol]->setText(QString::number(entry.posX) + QStringLiteral(", ") +
                                    QString::number(entry.posY));
        cells[DeviceCol]->setText(deviceText(t));
        cells[ValueCol]->setText(valueText(uint32_t(t.value), devmon::displayRadix()));
        // Codes rather than texts are kept, so a language change can rebuild the texts. Object,
        // Kind, Port and Type stay empty until fillRowTexts runs.
        m_codes.push_back({uint8_t(devnames::objectNameIndex(entry.objectType)),
                           uint8_t(entry.deviceKind - 1), t.connection, typeIndex(t)});
        m_settingCell = true;
        m_model->appendRow(cells);
        m_settingCell = false;
    }
    m_records.push_back(record);
}

// n is a one-based row number, or 0 for all rows: n = 3 fills row index 2 only, while n = 0 fills
// every row that has both a model row and codes. A code outside its table leaves that cell
// unchanged.
void DevListBaseInf::fillRowTexts(uint16_t n) {
    const int rows = std::min<int>(m_model->rowCount(), int(m_codes.size()));
    const int first = n == 0 ? 0 : n - 1;
    const int last = n == 0 ? rows : std::min<int>(n, rows);
    m_settingCell = true;
    for (int row = first; row < last; ++row) {
        const RowCodes &c = m_codes[size_t(row)];
        if (const char *name = devnames::objectName(c[0]))
            m_model->item(row, ObjectCol)->setText(translated(name));
        if (const char *name = devnames::deviceKindName(c[1] + 1))
            m_model->item(row, KindCol)->setText(translated(name));
        if (c[2] < kPortNameCount) m_model->item(row, PortCol)->setText(translated(kPortNames[c[2]]));
        if (c[3] < kTypeNameCount) m_model->item(row, TypeCol)->setText(translated(kTypeNames[c[3]]));
    }
    m_settingCell = false;
    m_view->resizeColumnsToContents();
}

// Dropping the pending write together with the rows keeps it from landing on a row added later.
void DevListBaseInf::clearRows() {
    m_settingCell = true;
    m_model->removeRows(0, m_model->rowCount());
    m_settingCell = false;
    m_records.clear();
    m_codes.clear();
    m_refreshPosition = 0;
    m_writePending = false;
    m_inPlaceEditing = false;
}

// Removes row r from the records, the codes and the model together. The refresh cursor moves back
// with the rows after r, so removing row 1 while it points at row 3 keeps it on the same record,
// now row 2; past the end it wraps to 0.
void DevListBaseInf::removeRowAt(int r) {
    if (r < 0 || size_t(r) >= m_records.size()) return;
    m_records.erase(m_records.begin() + r);
    if (size_t(r) < m_codes.size()) m_codes.erase(m_codes.begin() + r);
    if (m_refreshPosition > r) --m_refreshPosition;
    if (size_t(m_refreshPosition) >= m_records.size()) m_refreshPosition = 0;
    // A value waiting for the removed row is dropped; one for a later row follows its row.
    if (m_editRow == r) {
        m_writePending = false;
        m_inPlaceEditing = false;
    } else if (m_editRow > r) {
        --m_editRow;
    }
    m_settingCell = true;
    m_model->removeRow(r);
    m_settingCell = false;
}

// Unlike clearRows, this leaves the model rows and the in-place edit flag as they are.
void DevListBaseInf::clearRecords() {
    m_records.clear();
    m_codes.clear();
    m_refreshPosition = 0;
    m_writePending = false;
}

void DevListBaseInf::setValueCell(int row, const QString &text) {
    QStandardItem *cell = m_model->item(row, ValueCol);
    if (!cell) return;
    m_settingCell = true;
    cell->setText(text);
    m_settingCell = false;
    // A value wider than its column widens the column, so no digit is cut off.
    const int needed = m_view->sizeHintForIndex(cell->index()).width() + (m_view->showGrid() ? 1 : 0);
    if (needed > m_view->columnWidth(ValueCol)) m_view->resizeColumnToContents(ValueCol);
}

// A bit tag uses its address modulo 8, a word tag its stored bit number, and any other kind bit 0.
uint8_t DevListBaseInf::bitOf(const DeviceTag &tag) const {
    if (tag.kind == kKindBit) return uint8_t(uint32_t(tag.address) % 8);
    if (tag.kind == kKindWord) return tag.bitNumber();
    return 0;
}

// Each call first writes any pending value to its edit row, then reads the row at the refresh
// cursor and advances the cursor, so with 5 rows each row is refreshed every fifth call. When
// monitoring is off, the pending value is dropped instead.
void DevListBaseInf::getDevice() {
    if (!monitoring()) {
        m_writePending = false;
        m_pendingValue = 0;
        return;
    }
    emit updateDevListInf();
    if (m_records.empty()) return;
    // The pending value goes only to the row it was set for; if that row no longer exists, it is
    // discarded.
    if (m_writePending && m_editRow >= 0 && size_t(m_editRow) < m_records.size())
        plcAccess.writeDeviceRecord(m_records[size_t(m_editRow)], m_pendingValue, objectName(),
                                    QStringLiteral("MonList"), 0);
    m_writePending = false;

    // Rows may have been removed since the last call, so the cursor is brought back into range
    // first.
    if (m_refreshPosition < 0 || size_t(m_refreshPosition) >= m_records.size()) m_refreshPosition = 0;
    const int row = m_refreshPosition;
    WriteRequest &r = m_records[size_t(row)];
    plcAccess.readDevice(r.tag);
    const int radix = devmon::displayRadix();
    // A write mode 1 row shows only the selected bit. For a word tag of value 0x24 and bit 2,
    // (0x24 >> 2) & 1 is 1, so Change shows ON and Value shows 1.
    if (r.writeMode == 1) {
        const int bitNumber = r.tag.kind == kKindWord ? r.tag.bitNumber() : int(uint32_t(r.tag.address) % 8);
        const uint32_t bit = (uint32_t(r.tag.value) >> bitNumber) & 1;
        if (QStandardItem *change = m_model->item(row, ChangeCol)) {
            m_settingCell = true;
            change->setText(bit ? tr("ON") : tr("OFF"));
            m_settingCell = false;
        }
        // m_pendingValue follows the shown value, but it is only written once m_writePending is
        // set.
        m_pendingValue = int32_t(bit);
        setValueCell(row, valueText(bit, radix));
    } else {
        m_pendingValue = r.tag.value;
        if (QStandardItem *change = m_model->item(row, ChangeCol)) {
            m_settingCell = true;
            change->setText(tr("Input"));
            m_settingCell = false;
        }
        setValueCell(row, valueText(uint32_t(r.tag.value), radix));
    }
    if (++m_refreshPosition >= int(m_records.size())) m_refreshPosition = 0;
}

// On Value, opens the in-place editor; on Change, opens the keypad for write modes from 2 up, or
// flips the bit and leaves the result pending for the next getDevice.
void DevListBaseInf::setDeviceListEdit(const QModelIndex &id) {
    if (!monitoring() || !id.isValid()) return;
    if (id.column() == ValueCol) {
        m_inPlaceEditing = true;
        m_editRow = id.row();
        m_view->edit(id);
    } else if (id.column() == ChangeCol) {
        m_editRow = id.row();
        if (size_t(m_editRow) >= m_records.size()) return;
        const WriteRequest &r = m_records[size_t(m_editRow)];
        if (r.writeMode >= 2) {
            openValueKeypad();
            return;
        }
        const uint8_t b = bitOf(r.tag);
        const uint32_t value = uint32_t(r.tag.value);
        // A bit tag's pending value is the new bit alone, while a word tag's is the whole word
        // with bit b flipped: 0x5 with b = 2 becomes 0x1.
        if ((value >> b) & 1)
            m_pendingValue = r.tag.kind == kKindBit ? 0 : int32_t(value & ~(1u << b));
        else
            m_pendingValue = r.tag.kind == kKindBit ? 1 : int32_t(value | (1u << b));
        m_writePending = true;
    }
}

void DevListBaseInf::itemChangedManage(QStandardItem *item) {
    if (m_settingCell || !item) return;
    // Acts only on a typed edit of the Value cell in the row pressed last; while monitoring, the
    // value is written at once rather than through getDevice.
    if (item->row() != m_editRow || m_view->currentIndex().column() != ValueCol || !m_inPlaceEditing) return;
    const QString text = item->text().toUpper();
    setValueCell(item->row(), text);
    if (!monitoring()) return;
    if (size_t(m_editRow) >= m_records.size()) return;
    WriteRequest &r = m_records[size_t(m_editRow)];
    bool ok = false;
    // Parsed unsigned in the display radix: in radix 16, "1A" gives 26, while "-1" and "G" fail.
    const uint32_t entered = text.toUInt(&ok, devmon::displayRadix());
    m_inPlaceEditing = false;
    if (!ok) {
        // Not a number in the radix: nothing is written and the cell shows the device again.
        setValueCell(item->row(), valueText(uint32_t(r.tag.value), devmon::displayRadix()));
        return;
    }
    m_pendingValue = int32_t(entered);
    // For a write mode 1 row only the lowest bit of the entry counts, so 2 is taken as 0. If the
    // bit already has that state, nothing is written.
    if (r.writeMode == 1) {
        const uint8_t b = bitOf(r.tag);
        const uint32_t wanted = entered & 1;
        const uint32_t value = uint32_t(r.tag.value);
        if (wanted == ((value >> b) & 1)) return;
        m_pendingValue = r.tag.kind == kKindWord
                             ? int32_t(wanted ? (value | (1u << b)) : (value & ~(1u << b)))
                             : int32_t(wanted);
    }
    plcAccess.writeDeviceRecord(r, m_pendingValue, objectName(), QStringLiteral("MonList"), 0);
}

// Enables only the digits valid in the radix: in radix 8, keys 2 to 7 are on and 8 to F off. Keys
// 0 and 1 are always on, and the sign key only in decimal.
void DevListBaseInf::openValueKeypad() {
    const int radix = devmon::displayRadix();
    m_keys->button(kKeySign)->setEnabled(radix == 10);
    for (int id = 2; id < 16; ++id)
        m_keys->button(id)->setEnabled(id < radix);
    m_keys->button(0)->setEnabled(true);
    m_keys->button(1)->setEnabled(true);
    QStandardItem *cell = m_model->item(m_editRow, ValueCol);
    m_keypadEntry->setText(cell ? cell->text() : QString());
    devmon::showCentred(m_keypad);
    m_keypadEntry->setFocus();
}

void DevListBaseInf::devValueInputKeyPad(int id) {
    const int radix = devmon::displayRadix();
    if (id >= 0 && id < 16) {
        // Digit ids 0 to 15 insert their upper-case hex character at the cursor.
        m_keypadEntry->insert(QString::number(id, 16).toUpper());
    } else if (id == kKeyBack) {
        m_keypadEntry->backspace();
    } else if (id == kKeyClear) {
        m_keypadEntry->clear();
    } else if (id == kKeySign) {
        // Toggles a leading '-' and shifts the cursor with it, so the cursor stays on the same
        // character.
        QString text = m_keypadEntry->text();
        const int cursor = m_keypadEntry->cursorPosition();
        if (text.startsWith(QLatin1Char('-'))) {
            m_keypadEntry->setText(text.mid(1).toUpper());
            m_keypadEntry->setCursorPosition(std::max(0, cursor - 1));
        } else {
            m_keypadEntry->setText((QStringLiteral("-") + text).toUpper());
            m_keypadEntry->setCursorPosition(cursor + 1);
        }
    } else if (id == kKeyEnter) {
        const QString text = m_keypadEntry->text();
        // The text must be at most 32 characters in binary, 8 in hex, or 11 in any other radix,
        // and must parse as a signed number; otherwise the keypad stays open.
        const int limit = radix == 2 ? 32 : radix == 16 ? 8 : 11;
        if (text.size() > limit) return;
        bool ok = false;
        const qlonglong value = text.toLongLong(&ok, radix);
        if (!ok) return; // not a number: the keypad stays open
        const bool wide = size_t(m_editRow) < m_codes.size() && m_codes[size_t(m_editRow)][3] == 2;
        // Word(32) rows accept -2147483648 to 4294967295 and other rows -32768 to 65535, so both
        // signed and unsigned notations fit.
        if (wide ? (value < -2147483648LL || value > 4294967295LL) : (value < -32768 || value > 65535))
            return;
        // Keeps the low 32 bits, so -1 becomes 0xFFFFFFFF; the next getDevice writes it.
        m_pendingValue = int32_t(uint32_t(quint64(value) & 0xFFFFFFFFu));
        setValueCell(m_editRow, QString::number(uint32_t(m_pendingValue), radix));
        m_writePending = true;
        m_keypad->close();
    } else if (id == kKeyCancel) {
        m_keypad->close();
    }
}

// Re-renders every Value cell from the old radix into the new one: "FF" in radix 16 becomes "255"
// in radix 10, and a cell that does not parse in the old radix becomes "0".
void DevListBaseInf::manageDeviceValueShow(int oldValType, int newValType) {
    if (oldValType == newValType) return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem *cell = m_model->item(row, ValueCol);
        if (!cell) continue;
        bool ok = false;
        const uint32_t value = cell->text().toUInt(&ok, oldValType);
        setValueCell(row, ok ? valueText(value, newValType) : QStringLiteral("0"));
    }
    m_view->resizeColumnToContents(ValueCol);
}

void DevListBaseInf::setAllShowString() {
    for (int c = 0; c < kColumnCount; ++c)
        m_model->setHeaderData(c, Qt::Horizontal, translated(kHeaders[c]));
    m_keypad->setWindowTitle(tr("Input Device Value"));
    m_keys->button(kKeyEnter)->setText(tr("ENT"));
    m_keys->button(kKeyCancel)->setText(tr("Cancel"));
}

// The close is refused: the widget emits closeEmit with itself and stays open, leaving the
// reaction to the receiver.
void DevListBaseInf::closeEvent(QCloseEvent *event) {
    emit closeEmit(this);
    event->ignore();
}

// On a language change, headers, keypad texts and all row texts are rebuilt from the stored codes
// before changeLanguage goes out. On a window state change, the view scrolls to the top and then
// back to the current cell.
void DevListBaseInf::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        setAllShowString();
        fillRowTexts(0);
        emit changeLanguage();
    } else if (event->type() == QEvent::WindowStateChange) {
        m_view->scrollTo(m_model->index(0, 0));
        m_view->scrollTo(m_view->currentIndex());
    }
    QWidget::changeEvent(event);
}
