/*
 * Builds the hand-registered device list on the shared device table and keeps it in step with the
 * polling thread's mailbox. A registration turns the chosen first tag into a run of rows, one per
 * point, stepping with nextPoint, after one append command for the whole run has been accepted.
 * Delete and Delete All post a remove or clear command first and change the rows only when it is
 * accepted, so row k and the thread's entry k stay paired. Rows are refreshed one per tick of the
 * shell's timer once freeWinCreat has connected it.
 */
#include "devmon/freeregistdevlist.h"

#include "core/devicemonitormailbox.h"
#include "core/simmode.h"
#include "devmon/devmonstate.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>

namespace {

// The object index and kind index that every registered row is made with.
constexpr uint16_t kFreeRegistObject = 17;
constexpr uint8_t kFreeRegistKind = 1;

} // namespace

FreeRegistDevList::FreeRegistDevList() : DevListBaseInf(nullptr, {}) {
    m_regist = new QPushButton(this);
    m_delete = new QPushButton(this);
    m_deleteAll = new QPushButton(this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_regist);
    buttons->addSpacing(10);
    buttons->addWidget(m_delete);
    buttons->addSpacing(10);
    buttons->addWidget(m_deleteAll);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(tableView());

    // buildDialogs creates m_channel and the widgets that setTextInf labels, so it has to run
    // before setDeviceTables and setTextInf.
    buildDialogs();
    setDeviceTables(readDeviceTables());

    connect(m_delete, &QPushButton::clicked, this, &FreeRegistDevList::deleteFreeRegist);
    connect(m_deleteAll, &QPushButton::clicked, this, &FreeRegistDevList::deleteAllFreeRegist);
    connect(m_regist, &QPushButton::clicked, this, &FreeRegistDevList::showRegistDevDlg);
    setTextInf();
    connect(this, &DevListBaseInf::changeLanguage, this, &FreeRegistDevList::setTextInf);
}

FreeRegistDevList::~FreeRegistDevList() = default;

void FreeRegistDevList::setDeviceTables(const DeviceTables &tables) {
    m_tables = tables;
    m_channel->clear();
    m_channel->addItems(tables.channels);
    // Index 1 when there are at least two channels, else 0; the dialogs read this combo's index as
    // the connection.
    m_channel->setCurrentIndex(m_channel->count() > 1 ? 1 : 0);
}

void FreeRegistDevList::setRegistration(const DeviceTag &first, uint8_t points, uint8_t mode) {
    m_regTag = first;
    m_points = points;
    m_mode = mode;
}

void FreeRegistDevList::setTextInf() {
    m_regist->setText(tr("Regist"));
    m_delete->setText(tr("Delete"));
    m_deleteAll->setText(tr("Delete All"));
    setDialogTexts();
}

void FreeRegistDevList::freeWinCreat(int freeWinType) {
    if (freeWinType != kListType) return;
    for (int c : {ObjectCol, PositionCol, KindCol})
        tableView()->setColumnHidden(c, true);
    // A new list starts without rows: the polling thread's list follows at its next step.
    deviceMonitorMailbox().clear();
    // Without a timer the rows are listed but never refreshed.
    if (QTimer *timer = devmon::refreshTimer().data())
        connect(timer, &QTimer::timeout, this, &DevListBaseInf::getDevice);
}

int FreeRegistDevList::channelConnection(const QString &channel) {
    if (channel == QLatin1String("COM1")) return 1;
    if (channel == QLatin1String("COM2")) return 2;
    return 0;
}

bool FreeRegistDevList::postCommand(const MailboxCommand &command) {
    DeviceMonitorMailbox &mailbox = deviceMonitorMailbox();
    if (simulationMode.load() >= SimOnline) return mailbox.postIfIdle(command);
    mailbox.post(command);
    return true;
}

DeviceTag FreeRegistDevList::nextPoint(const DeviceTag &t, uint8_t mode) {
    DeviceTag n = t;
    // wordsPerValue 0 or 1 gives a step of 1 and 2 gives a step of 2, since 0/2 and 1/2 are both
    // 0.
    const int32_t step = t.wordsPerValue() / 2 + 1;
    if (mode == BitsOfWord) {
        // Bit 15 wraps to bit 0 of the next word, two bytes on: bit 15 of word 100 at offset 200
        // becomes bit 0 of word 101 at offset 202.
        if (t.bitNumber() == 15) {
            n.flags = uint16_t(t.flags & ~0x0F);
            n.address += 1;
            n.offset += 2;
        } else {
            n.flags = uint16_t((t.flags & ~0x0F) | (t.bitNumber() + 1));
        }
    } else if (mode == BitDeviceAsWords) {
        // Each value covers 16 bits per step: with step 2 the address moves by 32 and the offset
        // by 4 bytes.
        n.address += 16 * step;
        n.offset += 2 * step;
    } else {
        n.address += step;
        if (t.kind == kKindBit) {
            // Eight bits share a byte, so the offset grows only when the address enters a new
            // byte: address 7 to 8 moves it by one, 8 to 9 does not.
            if (n.address % 8 == 0) n.offset += 1;
        } else {
            n.offset += 2 * step;
        }
    }
    return n;
}

void FreeRegistDevList::getFreeRegistDeviceInfo(int) {
    // On line, a command still waiting in the mailbox makes the whole registration return before
    // any row is added.
    if (simulationMode.load() >= SimOnline && deviceMonitorMailbox().pending() != MailboxIdle) return;
    DeviceTag a = m_regTag;
    // The channel combo's text picks both the connection and the table position the base offset is
    // looked up in.
    const int connection = channelConnection(m_channel->currentText());
    a.connection = uint8_t(connection);
    const QString name = QString::fromLatin1(a.name, int(qstrnlen(a.name, sizeof a.name)));
    // A device the tables give no place in the memory image is not registered: it would be
    // read and written at an offset that belongs to another device.
    const std::optional<int32_t> base = m_tables.positions[size_t(connection)].baseOffset(name);
    // Zero points registers nothing.
    if (!base || m_points == 0) return;
    a.offset = *base;
    // The append carries the base offset and the point count; rows are added only after it is
    // accepted, so a refused command leaves the list and the thread unchanged.
    if (!postCommand({a, MailboxAppend, int32_t(m_points)})) return;
    // Moves from the device base to the first point: bits pack eight per byte, words take two
    // bytes, so base 1000 with word address 20 gives 1040 and with bit address 20 gives 1002.
    a.offset += a.kind == kKindBit ? a.address / 8 : a.address * 2;
    DeviceTag t = a;
    for (int i = 0; i < m_points; ++i) {
        addDeviceRow(DeviceListEntry::make(t, kFreeRegistObject, 0, 0, kFreeRegistKind));
        fillRowTexts(uint16_t(model()->rowCount()));
        t = nextPoint(t, m_mode);
    }
}

void FreeRegistDevList::deleteFreeRegist() {
    if (model()->rowCount() == 0) return;
    const int r = tableView()->currentIndex().row();
    // row() is -1 without a current cell; the bound against the records keeps r a row that both
    // sides hold.
    if (r < 0 || size_t(r) >= rowRecords().size()) return;
    // The remove command carries the row index, which is also the thread's entry index; the row
    // goes only once the command is accepted.
    if (!postCommand({DeviceTag{}, MailboxRemove, r})) return;
    removeRowAt(r);
}

void FreeRegistDevList::deleteAllFreeRegist() {
    if (model()->rowCount() == 0) return;
    // Same order as a single delete: the thread's list is cleared first, the rows only if that was
    // accepted.
    if (!postCommand({DeviceTag{}, MailboxClear, 0})) return;
    clearRows();
}
