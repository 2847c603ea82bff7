/*
 * Shows the records of one advance alarm group as a grid of FloatLabel cells, with a title row 0
 * above the data rows 1 to m_rows, built from a fixed-size record copied at construction and from
 * column entries set through allocateColumns and setColumn. buildTable reads those columns and
 * creates the cells; rebuild and command do nothing until it has run. Each refresh checks the
 * display condition, resolves the group (optionally from a PLC device), reads the option devices,
 * then collects, filters and sorts the manager's records and fills the visible rows from m_top.
 * Commands move a cursor or act on the selected record, then rebuild. Touches select a row, run
 * the item's touch action and write the selection block.
 */
#include "alarms/hmi_advancealarmtable.h"

#include "alarms/alarmlook.h"
#include "alarms/floatlabel.h"
#include "core/clock.h"
#include "core/commentstore.h"
#include "core/params.h"
#include "core/plcaccess.h"
#include "core/securitystore.h"
#include "core/stationscreen.h"
#include "core/valuehelpers.h"
#include "logging/utf16field.h"
#include "parts/display/partframe.h"
#include "parts/operating/presscontext.h"
#include "platform/beep.h"
#include "screen/hmi_messagebox.h"
#include "screen/hmi_userpage.h"
#include "screen/partevents.h"
#include "screen/screencontrol.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace advancealarmtable {
// These live at namespace scope, so every table shares them. buildTable reseeds them from its own
// option word, and readDevices and touch mode 2 overwrite them, so whichever table ran last
// decides. The static lessThan reads sortKey, sortDirection and displayedMessage from here.
uint8_t displayedMessage = 0;
uint8_t sortKey = 0;
uint8_t sortDirection = 0;
} // namespace advancealarmtable

namespace {

using namespace advancealarmtable;

constexpr const char *kFontFamily = "AR HeiU20 Medium";
// Tone and length of the touch beep, used only when systemValues.touchSound is set.
constexpr int kBeepHz = 4000;
constexpr int kBeepMs = 150;
// Writer label passed with the selection block and the displayed-message device write.
const QString kWriter = QStringLiteral("Advance Alarm Table");

// Offsets in the record.
constexpr int kFontSize = 55;
// Colours are four bytes, red, green, blue, then alpha; colourAt reads them in that order.
constexpr int kFrameColour = 57;
constexpr int kFrameStyle = 61;
constexpr int kFrameWidth = 62;
constexpr int kSeparatorColour = 63;
constexpr int kSeparatorStyle = 67;
constexpr int kSeparatorWidth = 68;
constexpr int kShowLevel = 69;
constexpr int kTouchLevel = 70;
// 32-bit option word: bit 3 moving message text, bits 4-5 scroll step minus one, 6-7 displayed
// message, 8-9 touch mode, 10-11 display condition, 12-15 sort key, 16-17 sort direction, 18-19
// titles from comments, 20-23 x of the first column.
constexpr int kOption = 71;
// Layout bits: 7 draws the frame and insets the cells, 4-5 choose the row colour mode, 8 draws row
// separators.
constexpr int kLayout = 75;
constexpr int kRowCount = 77;
constexpr int kGroupId = 79;
constexpr int kTitleGroup = 81;
constexpr int kTitleColour = 83;
constexpr int kCellColour = 91;
constexpr int kActiveColour = 99;
constexpr int kRestoredColour = 103;
constexpr int kCheckedColour = 107;
constexpr int kColourTable = 107;
constexpr int kDisplayBit = 1135;
constexpr int kDeviceFlags = 1157;
// Eight device tags of kTagBytes each, enabled by bits 0 to 7 of kDeviceFlags: 0 displayed
// message, 1 level filter, 2 alarm group filter, 3 sort key, 4 group id, 5 to 7 message offsets.
// 1158 + 8 × 21 = 1326, where kWriteOn begins.
constexpr int kDevices = 1158;
constexpr int kWriteOn = 1326;
constexpr int kWriteFlags = 1327;
constexpr int kWriteFirst = 1329;
constexpr int kWriteCondition = 1350;
constexpr int kWriteConditionBit = 1351;
constexpr int kWidth = 1400;
constexpr int kHeight = 1402;
constexpr int kRowHeight = 1404;
constexpr int kTagBytes = 21;
// The colour table ends where the display condition device begins.
constexpr uint32_t kColourTableEntries = (kDisplayBit - kColourTable) / 4;

// Column kind, taken from the low four bits of the first 16-bit word of a column entry; the values
// run 0 to 9 in this order.
enum ColumnType {
    OccurCol,
    MessageCol,
    StateCol,
    RestoreCol,
    CheckCol,
    CountCol,
    AccumulatedCol,
    DurationCol,
    LevelCol,
    AlarmGroupCol
};

// memcpy reads a value that may sit at an odd offset without an unaligned access.
uint16_t u16(const uint8_t *p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Column entry layout as read here and below: title of 16 UTF-16 units from byte 2, title comment
// number at 34, width at 37, date format text at 39.
QString columnTitle(const HMI_AdvanceAlarmTable::Column &c) {
    return utf16Field(reinterpret_cast<const uint16_t *>(c.data() + 2), 16);
}

// qstrnlen stops at the first zero or at 32 bytes, so an unterminated format takes the whole
// field.
QString columnFormat(const HMI_AdvanceAlarmTable::Column &c) {
    const char *text = reinterpret_cast<const char *>(c.data() + 39);
    return QString::fromLatin1(text, int(qstrnlen(text, 32)));
}

// Zero means the event has not happened, so the cell stays empty instead of showing the epoch.
QString timeText(int64_t seconds, const QString &format) {
    if (seconds == 0) return QString();
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).toString(format);
}

// Wraps at one day: 90000 s gives 90000 % 86400 = 3600, shown as "01:00"; whole days are dropped.
QString clockText(int64_t seconds) {
    return QTime(0, 0).addSecs(int(seconds % 86400)).toString(QStringLiteral("HH:mm"));
}

// The message number of an item for the displayed message (Detail is 3).
} // namespace

// Copies m_record.size() bytes, so the caller's record must be at least that long. Only size and
// frame look are taken here; the rest waits for buildTable.
HMI_AdvanceAlarmTable::HMI_AdvanceAlarmTable(QWidget *parent, const uint8_t *record) : QLabel(parent) {
    std::memcpy(m_record.data(), record, m_record.size());
    setObjectName(QStringLiteral("advancealarmtable"));
    resize(at<uint16_t>(kWidth), at<uint16_t>(kHeight));
    setFrameStyle(QFrame::Panel | QFrame::Plain);
    setLineWidth(1);
    setAutoFillBackground(false);
    m_frameWidth = at<uint8_t>(kFrameWidth);
    m_frameStyle = alarmlook::penStyle(at<uint8_t>(kFrameStyle));
    m_separatorStyle = alarmlook::penStyle(at<uint8_t>(kSeparatorStyle));
}

HMI_AdvanceAlarmTable::~HMI_AdvanceAlarmTable() = default;

// Replaces every column with a zeroed entry; a negative count leaves no columns.
void HMI_AdvanceAlarmTable::allocateColumns(int count) {
    m_columns.assign(std::size_t(std::max(0, count)), Column{});
}

// Indices outside the allocated columns are ignored; entry must hold kColumnSize bytes.
void HMI_AdvanceAlarmTable::setColumn(int index, const uint8_t *entry) {
    if (index < 0 || std::size_t(index) >= m_columns.size()) return;
    std::memcpy(m_columns[std::size_t(index)].data(), entry, kColumnSize);
}

int HMI_AdvanceAlarmTable::frameInset() const {
    return (m_layout & 0x80) ? m_frameWidth : 0;
}

// With opaque set the fourth byte is skipped and the colour keeps QColor's full alpha.
QColor HMI_AdvanceAlarmTable::colourAt(int offset, bool opaque) const {
    QColor c(at<uint8_t>(offset), at<uint8_t>(offset + 1), at<uint8_t>(offset + 2));
    if (!opaque) c.setAlpha(at<uint8_t>(offset + 3));
    return c;
}

// The table holds (1135 − 107) / 4 = 257 words, so indices 0 to 256 are looked up; a level of 300
// falls back to the cell colour.
QColor HMI_AdvanceAlarmTable::tableColour(uint32_t index) const {
    // Entries past the table would read the devices that follow it.
    if (index >= kColourTableEntries) return colourAt(kCellColour);
    return partframe::colorWord(at<uint32_t>(kColourTable + 4 * int(index)));
}

// Mode 1 colours by state, with checked before active, so a checked record that is still active
// takes the checked colour. Mode 2 indexes the colour table by level, mode 3 by alarm group, mode
// 0 uses the cell colour.
QColor HMI_AdvanceAlarmTable::rowColour(const AdvanceAlarmRecord &r) const {
    switch ((m_layout >> 4) & 0x3) {
    case 1:
        if (r.checkTime != 0) return colourAt(kCheckedColour);
        if (r.active) return colourAt(kActiveColour, true);
        return colourAt(kRestoredColour);
    case 2:
        return tableColour(r.level);
    case 3:
        return tableColour(r.alarmGroup);
    default:
        return colourAt(kCellColour);
    }
}

QFont HMI_AdvanceAlarmTable::cellFont() const {
    QFont f(QString::fromLatin1(kFontFamily));
    // A zero or negative size still yields a usable 1-pixel font.
    f.setPixelSize(std::max<int>(1, m_fontSize));
    return f;
}

// Row 0 is the title row, so row equal to m_rows is valid. Cells are stored row by row, giving
// index row × columnCount + column; value() returns null past the end.
FloatLabel *HMI_AdvanceAlarmTable::cell(int row, int column) const {
    const int n = columnCount();
    if (row < 0 || row > m_rows || column < 0 || column >= n) return nullptr;
    return m_cells.value(row * n + column);
}

QString HMI_AdvanceAlarmTable::cellText(int row, int column) const {
    const FloatLabel *c = cell(row, column);
    return c ? c->text() : QString();
}

// ---- build ----

void HMI_AdvanceAlarmTable::buildTable() {
    // Reseeds the shared displayed message, sort key and direction from this table's option word.
    m_option = at<uint32_t>(kOption);
    m_layout = at<uint16_t>(kLayout);
    m_rows = at<uint16_t>(kRowCount);
    m_rowHeight = at<uint16_t>(kRowHeight);
    m_fontSize = at<uint16_t>(kFontSize);
    displayedMessage = uint8_t((m_option >> 6) & 0x3);
    sortKey = uint8_t((m_option >> 12) & 0xF);
    sortDirection = uint8_t((m_option >> 16) & 0x3);
    if (!(m_layout & 0x80)) {
        setFrameStyle(QFrame::NoFrame);
        setLineWidth(0);
    }
    // Deletes the cells of any earlier build so a second call does not stack labels.
    qDeleteAll(m_cells);
    m_cells.clear();

    const int n = columnCount();
    const int inset = frameInset();
    // Example: bits 20-23 holding 3 with frame on and a frame width of 2 start the first column at
    // x = 5.
    const int first = int((m_option >> 20) & 0xF) + inset;
    const uint8_t rowMode = (m_layout >> 4) & 0x3;
    // Scroll step of 1 to 4 pixels from option bits 4-5.
    const uint8_t step = uint8_t(((m_option >> 4) & 0x3) + 1);
    // Builds m_rows + 1 rows, appending cells in row-major order, which cell() relies on.
    for (int r = 0; r <= m_rows; ++r) {
        int x = first;
        for (int c = 0; c < n; ++c) {
            const Column &column = m_columns[std::size_t(c)];
            const int width = u16(column.data() + 37);
            const int type = u16(column.data()) & 0xF;
            FloatLabel *label = FloatLabel::create();
            label->setParent(this);
            // Presses pass through the cells to this widget's mousePressEvent.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            label->setFont(cellFont());
            QPalette p = label->palette();
            p.setColor(QPalette::Window, Qt::white);
            if (r == 0) {
                label->setGeometry(x, inset, width, m_rowHeight);
                p.setColor(QPalette::WindowText, colourAt(kTitleColour));
                label->setText(columnTitle(column));
            } else {
                label->setGeometry(x, r * m_rowHeight + inset, width, m_rowHeight);
                QColor ink = colourAt(kCellColour);
                // In state mode the time columns start in their state colour; fillRow later gives
                // the whole row one colour from rowColour.
                if (rowMode == 1 && type == OccurCol) ink = colourAt(kActiveColour, true);
                if (rowMode == 1 && type == RestoreCol) ink = colourAt(kRestoredColour);
                if (rowMode == 1 && type == CheckCol) ink = colourAt(kCheckedColour);
                p.setColor(QPalette::WindowText, ink);
                if (c == 0) label->setIndent(m_frameWidth);
                if (type == MessageCol && (m_option & 0x8)) label->setMoving(step);
            }
            label->setAutoFillBackground(false);
            label->setPalette(p);
            label->show();
            m_cells.append(label);
            x += width;
        }
    }
    // Title text from the comment store replaces the titles stored in the column entries.
    if ((m_option >> 18) & 0x3) setTitles(true);
    // Device and write flags are read only here, so the devices in use are fixed per build.
    m_deviceFlags = at<uint8_t>(kDeviceFlags);
    m_writeFlags = at<uint16_t>(kWriteFlags);
    m_built = true;
}

// The title comment group comes from the record and each column's number from byte 34; a size
// returned by the store overrides the font size.
void HMI_AdvanceAlarmTable::setTitles(bool fromComments) {
    if (!fromComments) return;
    const QString parentName = parentWidget() ? parentWidget()->objectName() : QString();
    const int group = at<uint16_t>(kTitleGroup);
    for (int c = 0; c < columnCount(); ++c) {
        FloatLabel *label = cell(0, c);
        if (!label) continue;
        int size = 0;
        const QString text =
            commentStore.text(parentName, group, u16(m_columns[std::size_t(c)].data() + 34), &size);
        QFont f = cellFont();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        if (size > 0) f.setPixelSize(size);
        label->setFont(f);
        label->setText(text);
    }
}

// ---- devices and the list ----

int32_t HMI_AdvanceAlarmTable::readDeviceValue(int k) const {
    // Builds the k-th tag from the record and reads its current value from the PLC.
    DeviceTag tag = tagAt(kDevices + kTagBytes * k);
    plcAccess.readDevice(tag);
    return tag.value;
}

// When device 4 is on and reads nonzero, its value replaces the stored id. An id of 0 or above the
// group count returns false and keeps the previous group. m_groupNumber is 1-based; callers
// subtract one.
bool HMI_AdvanceAlarmTable::resolveGroup() {
    uint16_t id = at<uint16_t>(kGroupId);
    m_groupDevice = 0;
    if (deviceOn(4)) {
        m_groupDevice = readDeviceValue(4);
        if (m_groupDevice != 0) id = uint16_t(m_groupDevice);
    }
    if (id == 0 || id > advanceAlarmManager.groupCount()) return false;
    m_groupId = id;
    m_groupNumber = advanceAlarmManager.indexOfGroupId(id);
    // An id under the group count that names no group shows an empty table.
    m_groupMissing = m_groupNumber == 0;
    return true;
}

// A displayed message outside 0 to 2 becomes 0, so 5 shows message 0. The sort key changes only on
// a nonzero value and keeps its low four bits, so 0x13 gives 3. Filters of 0 are off.
void HMI_AdvanceAlarmTable::readDevices() {
    if (deviceOn(0)) {
        const int32_t v = readDeviceValue(0);
        displayedMessage = uint8_t(v >= 0 && v <= 2 ? v : 0);
    }
    m_levelFilter = deviceOn(1) ? readDeviceValue(1) : 0;
    m_alarmGroupFilter = deviceOn(2) ? readDeviceValue(2) : 0;
    if (deviceOn(3)) {
        const int32_t v = readDeviceValue(3);
        if (v != 0) sortKey = uint8_t(v & 0xF);
    }
    for (int k = 0; k < 3; ++k)
        m_messageOffsets[std::size_t(k)] = deviceOn(5 + k) ? readDeviceValue(5 + k) : 0;
}

// Non-history groups skip records that never occurred; history groups keep every listed record.
void HMI_AdvanceAlarmTable::collect() {
    m_list.clear();
    m_listCount = 0;
    if (m_groupMissing || m_groupNumber == 0) return;
    const uint16_t g = uint16_t(m_groupNumber - 1);
    const AdvanceAlarmGroupRecord *group = advanceAlarmManager.groupRecord(g);
    const AdvanceAlarmRecord *records = advanceAlarmManager.records(g);
    if (!group || !records) return;
    const bool history = group->isHistory();
    const uint16_t count = advanceAlarmManager.listedCount(g);
    auto passes = [this](const AdvanceAlarmRecord &r) {
        // A nonzero level filter wins, and the alarm group filter is then ignored.
        if (m_levelFilter != 0) return int32_t(r.level) == m_levelFilter;
        if (m_alarmGroupFilter != 0) return int32_t(r.alarmGroup) == m_alarmGroupFilter;
        return true;
    };
    for (uint16_t k = 0; k < count; ++k) {
        const AdvanceAlarmRecord &r = records[k];
        if (!history && r.occurTime == 0) continue;
        if (passes(r)) m_list.push_back(r);
    }
    // For history groups the count stays the listed count even when filters drop records, so users
    // of m_list also check its size.
    m_listCount = history ? count : int(m_list.size());
    // Stable sort keeps the manager's order among records with equal keys.
    std::stable_sort(
        m_list.begin(), m_list.end(),
        [g](const AdvanceAlarmRecord &a, const AdvanceAlarmRecord &b) { return lessThan(a, b, g); });
}

// Key 1 sorts by the item's number for the displayed message, and items the manager cannot find
// count as 0. Keys above 6 compare false, leaving the order unchanged. Direction 0 is ascending,
// anything else descending.
bool HMI_AdvanceAlarmTable::lessThan(const AdvanceAlarmRecord &a, const AdvanceAlarmRecord &b,
                                     uint16_t group) {
    auto key = [group](const AdvanceAlarmRecord &r) -> int64_t {
        switch (sortKey) {
        case 0:
            return r.occurTime;
        case 1: {
            AdvanceAlarmItem item{};
            if (!advanceAlarmManager.item(item, group, r.item)) return 0;
            return item.messageNumber(displayedMessage);
        }
        case 2:
            return r.active;
        case 3:
            return r.restoreTime;
        case 4:
            return r.checkTime;
        case 5:
            return r.count;
        case 6:
            return r.accumulated;
        default:
            return 0;
        }
    };
    if (sortKey > 6) return false;
    const int64_t ka = key(a);
    const int64_t kb = key(b);
    return sortDirection == 0 ? ka < kb : ka > kb;
}

// ---- rebuild ----

void HMI_AdvanceAlarmTable::rebuild(bool gated) {
    // The display condition gates every rebuild. A gated rebuild runs at most once per whole
    // second, so a second refresh within the same second is skipped. If the group cannot be
    // resolved, the rows keep their last texts.
    if (!m_built) return;
    const uint8_t condition = uint8_t((m_option >> 10) & 0x3);
    if (!advancealarmblock::conditionHolds(condition, tagAt(kDisplayBit))) return;
    const int64_t now = clk::now().toSecsSinceEpoch();
    if (gated) {
        if (now <= m_lastRebuild) return;
        m_lastRebuild = now;
    }
    if (!resolveGroup()) return;
    readDevices();
    collect();
    if ((m_option >> 18) & 0x3) setTitles(true);
    // Visible rows take list positions from m_top; positions past the list are cleared.
    for (int i = 0; i < m_rows; ++i) {
        const int p = m_top + i;
        const bool filled = p < m_listCount && p < int(m_list.size());
        fillRow(i, filled ? &m_list[std::size_t(p)] : nullptr);
    }
}

// row is the 0-based data row, drawn in cell row + 1. The cursor row gets a filled white
// background and its record is copied to m_selected.
void HMI_AdvanceAlarmTable::fillRow(int row, const AdvanceAlarmRecord *record) {
    const int n = columnCount();
    if (!record) {
        for (int c = 0; c < n; ++c) {
            FloatLabel *label = cell(row + 1, c);
            label->setText(QString());
            label->setAutoFillBackground(false);
        }
        return;
    }
    const uint16_t g = uint16_t(m_groupNumber - 1);
    AdvanceAlarmItem item{};
    advanceAlarmManager.item(item, g, record->item);
    const bool marked = m_cursorOn && m_cursorRow == row;
    if (marked) m_selected = *record;
    const QColor ink = rowColour(*record);
    const uint8_t step = uint8_t(((m_option >> 4) & 0x3) + 1);
    for (int c = 0; c < n; ++c) {
        FloatLabel *label = cell(row + 1, c);
        const int type = u16(m_columns[std::size_t(c)].data()) & 0xF;
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, ink);
        p.setColor(QPalette::Window, Qt::white);
        label->setPalette(p);
        label->setAutoFillBackground(marked);
        int size = 0;
        const QString text = cellTextFor(c, *record, item, &size);
        QFont f = cellFont();
        if (type == MessageCol) {
            f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
            if (size > 0) f.setPixelSize(size);
            // Moving text scrolls only while the alarm is not restored; step 0 stops it.
            if (m_option & 0x8) label->setMoving(record->restoreTime == 0 ? step : 0);
        }
        label->setFont(f);
        label->setText(text);
    }
}

// Message text uses the group's comment group for the displayed message plus the low byte of that
// message's offset device: comment group 10 with a device value of 0x105 reads group 15.
QString HMI_AdvanceAlarmTable::cellTextFor(int column, const AdvanceAlarmRecord &r,
                                           const AdvanceAlarmItem &item, int *size) const {
    const Column &c = m_columns[std::size_t(column)];
    switch (u16(c.data()) & 0xF) {
    case OccurCol:
        return timeText(r.occurTime, columnFormat(c));
    case MessageCol: {
        const AdvanceAlarmGroupRecord *group = advanceAlarmManager.groupRecord(uint16_t(m_groupNumber - 1));
        if (!group) return QString();
        const int message = displayedMessage;
        const int offset = m_messageOffsets[std::size_t(message)] & 0xFF;
        const QString parentName = parentWidget() ? parentWidget()->objectName() : QString();
        return commentStore.text(parentName, group->commentGroup(message) + offset,
                                 item.messageNumber(message), size);
    }
    case StateCol:
        if (r.checkTime != 0) return QStringLiteral("CHECK");
        return r.active ? QStringLiteral("OCCURRENCE") : QStringLiteral("RESET");
    case RestoreCol:
        return timeText(r.restoreTime, columnFormat(c));
    case CheckCol:
        return timeText(r.checkTime, columnFormat(c));
    case CountCol:
        return QStringLiteral("%1").arg(r.count);
    case AccumulatedCol:
        return clockText(r.accumulated);
    case DurationCol:
        return clockText(r.lastDuration);
    case LevelCol:
        return QStringLiteral("%1").arg(r.level);
    case AlarmGroupCol:
        return QStringLiteral("%1").arg(r.alarmGroup);
    default:
        return QString();
    }
}

// ---- events and commands ----

bool HMI_AdvanceAlarmTable::securityShrunk() {
    // The shrink applies while the table's show level is above the current security level; the
    // return value says whether it applies.
    return m_shrink.apply(*this, at<uint8_t>(kShowLevel) > securityStore.currentLevel());
}

// Only refresh, tick, table command and mouse press events pass through the security check;
// anything else goes straight to QLabel.
bool HMI_AdvanceAlarmTable::event(QEvent *e) {
    const int type = int(e->type());
    const bool ours = e->type() == partevents::PartRefreshEvent || e->type() == partevents::PartTickEvent ||
                      partevents::isAdvanceAlarmTableCommand(type) || e->type() == QEvent::MouseButtonPress;
    if (!ours) return QLabel::event(e);
    // A user below the table's level neither sees it nor reaches the alarms or the PLC through it.
    if (securityShrunk()) return true;
    if (e->type() == partevents::PartRefreshEvent) {
        rebuild(true);
        return true;
    }
    if (e->type() == partevents::PartTickEvent) {
        // Tick advances the cells' scrolling only when moving text is enabled.
        if (m_option & 0x8)
            for (int r = 1; r <= m_rows; ++r)
                for (int c = 0; c < columnCount(); ++c)
                    if (FloatLabel *label = cell(r, c)) label->advance();
        return true;
    }
    if (partevents::isAdvanceAlarmTableCommand(type)) {
        // A command that changed something is redrawn at once, without the one-second gate.
        if (command(type)) rebuild(false);
        return QLabel::event(e);
    }
    return QLabel::event(e);
}

// Counts without the level or group filters: history groups give the stored count, other groups
// the listed records that have occurred. Paging and cursor limits use this count while m_list is
// filtered.
uint16_t HMI_AdvanceAlarmTable::commandCount() const {
    if (m_groupNumber == 0) return 0;
    const uint16_t g = uint16_t(m_groupNumber - 1);
    const AdvanceAlarmGroupRecord *group = advanceAlarmManager.groupRecord(g);
    if (!group) return 0;
    if (group->isHistory()) return advanceAlarmManager.storedCount(g);
    const AdvanceAlarmRecord *records = advanceAlarmManager.records(g);
    uint16_t n = 0;
    for (uint16_t k = 0; k < advanceAlarmManager.listedCount(g); ++k)
        if (records[k].occurTime != 0) ++n;
    return n;
}

// Null when the cursor position lies outside the collected list.
const AdvanceAlarmRecord *HMI_AdvanceAlarmTable::selected() const {
    const int p = m_top + m_cursorRow;
    if (p < 0 || p >= m_listCount || p >= int(m_list.size())) return nullptr;
    return &m_list[std::size_t(p)];
}

// Without the cursor only 11700 and 11710 run. deleteRecord, resetGroup and checkRecord take the
// 1-based group number; item, groupRecord and exportCsv take it minus one.
bool HMI_AdvanceAlarmTable::command(int type) {
    if (!m_built) return false;
    // Commands act on the records as they are now, not as the last rebuild saw them.
    if (!resolveGroup() || m_groupNumber == 0) return false;
    readDevices();
    collect();
    if (!m_cursorOn && type != 11700 && type != 11710) return false;
    const int c = commandCount();
    const int rows = m_rows;
    switch (type) {
    case 11700:
        if (m_listCount == 0) return false;
        m_cursorOn = true;
        writeSelection(selected());
        return true;
    case 11701:
        m_cursorOn = false;
        m_cursorRow = 0;
        m_top = 0;
        return true;
    case 11702:
        if (m_cursorRow > 0)
            --m_cursorRow;
        else if (m_top > 0)
            --m_top;
        writeSelection(selected());
        return true;
    // Moves down until position c − 1, scrolling when the cursor is on the last visible row: with
    // 5 rows, cursor 4, top 0 and c = 8, top becomes 1.
    case 11703:
        if (m_top + m_cursorRow < c - 1) {
            if (m_cursorRow >= rows - 1)
                ++m_top;
            else
                ++m_cursorRow;
        }
        writeSelection(selected());
        return true;
    case 11704:
        if (m_top < rows) return false;
        m_top -= rows;
        return true;
    // Pages down only while a whole further page fits: with 5 rows and c = 12, top 0 gives 10 ≤ 12
    // and moves to 5, then 15 > 12 refuses.
    case 11705:
        if (m_top + 2 * rows > c) return false;
        m_top += rows;
        return true;
    // Only restored records are deleted; the cursor then moves up one, or the view scrolls, and
    // the cursor turns off when no record is left.
    case 11706: {
        const AdvanceAlarmRecord *r = selected();
        if (!r || r->active) return false;
        advanceAlarmManager.deleteRecord(m_groupNumber, *r);
        if (m_cursorRow == 0) {
            if (m_top > 0)
                --m_top;
            else if (c <= 1)
                m_cursorOn = false;
        } else if (c > 1) {
            --m_cursorRow;
        }
        return true;
    }
    case 11707:
        advanceAlarmManager.resetGroup(m_groupNumber);
        m_cursorOn = false;
        m_cursorRow = 0;
        m_top = 0;
        return true;
    case 11708: {
        const AdvanceAlarmRecord *r = selected();
        if (!r) return false;
        advanceAlarmManager.checkRecord(m_groupNumber, r->displayNumber);
        return true;
    }
    case 11709: {
        const AdvanceAlarmRecord *r = selected();
        AdvanceAlarmItem item{};
        if (!r || !advanceAlarmManager.item(item, uint16_t(m_groupNumber - 1), r->item)) return false;
        const uint16_t number = item.messageNumber(3);
        HMI_MessageBox *box = globalMessageBox.data();
        if (number == 0 || !box) return false;
        const AdvanceAlarmGroupRecord *group = advanceAlarmManager.groupRecord(uint16_t(m_groupNumber - 1));
        box->setTextById(number, group->commentGroup(3), true);
        box->setTitle(QStringLiteral("%1").arg(number));
        box->show();
        return true;
    }
    case 11710:
        advanceAlarmManager.exportCsv(uint16_t(m_groupNumber - 1));
        return true;
    case 11711: {
        const AdvanceAlarmRecord *r = selected();
        return r && resetAtSource(*r);
    }
    default:
        return false;
    }
}

// Only items with flag 0x100 whose alarm is active and unrestored are reset. The reset value is
// clamped to 32 bits, so 3e9 writes 2147483647, and NaN or infinity writes 0.
bool HMI_AdvanceAlarmTable::resetAtSource(const AdvanceAlarmRecord &r) {
    AdvanceAlarmItem item{};
    if (!advanceAlarmManager.item(item, uint16_t(m_groupNumber - 1), r.item)) return false;
    if (!(item.flags & 0x100) || !r.active || r.restoreTime != 0) return false;
    DeviceTag tag = item.observed;
    const double reset = item.resetValue;
    int32_t value = std::isfinite(reset) ? int32_t(std::clamp(reset, -2147483648.0, 2147483647.0)) : 0;
    if (tag.kind == kKindWord && tag.writeMode() == 1) {
        // Only the item's bit of the word changes; the others are written back as read now.
        const int b = tag.bitNumber();
        plcAccess.readDevice(tag);
        const uint32_t mask = 1u << b;
        // Example: reading 0x00F0 with bit 2 and a reset value of 1 writes 0x00F4.
        value = int32_t((uint32_t(tag.value) & ~mask) | ((uint32_t(value) & 1u) << b));
    }
    plcAccess.writeDevice(tag, value, {}, QStringLiteral("AdvanceAlarm Reset"));
    // Scans straight away so the manager's records reflect the write.
    advanceAlarmManager.scan();
    return true;
}

// Writes only when the write-on byte is set and the write condition holds. Fields 2 to 4 carry the
// comment group plus offset, the message number and the active state.
void HMI_AdvanceAlarmTable::writeSelection(const AdvanceAlarmRecord *record) {
    if (!record || !at<uint8_t>(kWriteOn)) return;
    if (!advancealarmblock::conditionHolds(at<uint8_t>(kWriteCondition), tagAt(kWriteConditionBit))) return;
    const uint16_t g = uint16_t(m_groupNumber - 1);
    const AdvanceAlarmGroupRecord *group = advanceAlarmManager.groupRecord(g);
    AdvanceAlarmItem item{};
    advanceAlarmManager.item(item, g, record->item);
    advancealarmblock::Fields fields;
    // With group selection the block gets the record's group id plus the device value.
    fields.values[1] = m_groupDevice != 0 ? uint32_t(at<uint16_t>(kGroupId) + m_groupDevice) : m_groupId;
    const int message = displayedMessage;
    fields.values[2] =
        group ? uint32_t(group->commentGroup(message) + (m_messageOffsets[std::size_t(message)] & 0xFF)) : 0;
    fields.values[3] = item.messageNumber(message);
    fields.values[4] = record->active;
    advancealarmblock::fillRecordFields(fields, *record);
    advancealarmblock::write(tagAt(kWriteFirst), m_writeFlags, fields, kWriter);
}

// The action comes from bits 4-7 of the item flags: 1 message box, 2 screen change, 3 overlap
// window toggle; all need a nonzero message number 3.
void HMI_AdvanceAlarmTable::itemTouchAction(const AdvanceAlarmRecord &record) {
    const uint16_t g = uint16_t(m_groupNumber - 1);
    AdvanceAlarmItem item{};
    if (!advanceAlarmManager.item(item, g, record.item)) return;
    const uint8_t action = (item.flags >> 4) & 0xF;
    const uint16_t number = item.messageNumber(3);
    if (number == 0 || action < 1 || action > 3) return;
    if (action == 1) {
        HMI_MessageBox *box = globalMessageBox.data();
        const AdvanceAlarmGroupRecord *group = advanceAlarmManager.groupRecord(g);
        if (!box || !group) return;
        const uint16_t commentGroup = group->commentGroup(3);
        box->setTextById(number, commentGroup, true);
        box->setTitle(QStringLiteral("%1-%2").arg(commentGroup).arg(number));
        // Button size scales from a 320-pixel base: a 640 × 480 page gives a 120 × 30 button.
        const double scaleX = currentPage ? currentPage->width() / 320.0 : 1.0;
        const double scaleY = currentPage ? currentPage->height() / 320.0 : 1.0;
        box->setButtonSize(uint16_t(60 * scaleX), uint16_t(20 * scaleY));
        box->show();
    } else if (action == 2) {
        screenControl.changeScreen(number);
    } else {
        // Closes the overlap window when popup window 1 already shows that number, otherwise opens
        // it.
        const uint16_t shown = stationScreenField(stationRow(), StationScreenField::PopupWindow1);
        if (shown == number)
            screenLoader.closeOverlapWin(0, number);
        else
            screenLoader.openOverlapWin(0, number);
    }
}

// Touch mode 0 ignores presses; a press that wakes the backlight does nothing else.
void HMI_AdvanceAlarmTable::mousePressEvent(QMouseEvent *e) {
    const uint8_t mode = uint8_t((m_option >> 8) & 0x3);
    if (mode == 0 || securityStore.currentLevel() < at<uint8_t>(kTouchLevel) || m_rowHeight == 0 || !m_built)
        return;
    if (presshooks::wakeBacklight()) return;
    // Example: with a row height of 20, y = 45 gives 2 − 1 = 1, the second data row; the title
    // band gives −1 and is ignored.
    int row = int(e->position().y()) / m_rowHeight - 1;
    // The band under the last row belongs to it.
    if (row >= m_rows) row = m_rows - 1;
    if (row < 0 || row >= m_listCount || m_top + row >= int(m_list.size())) return;
    // Copied because rebuild below refills m_list.
    const AdvanceAlarmRecord record = m_list[std::size_t(m_top + row)];
    if (mode == 1) {
        m_cursorRow = row;
        m_cursorOn = true;
        if (systemValues.touchSound) platform::beep(kBeepHz, kBeepMs);
        itemTouchAction(record);
    } else if (mode == 2) {
        // Mode 2 cycles the displayed message 0, 1, 2, 0 and mirrors it to device 0, whose tag
        // starts at kDevices.
        displayedMessage = uint8_t((displayedMessage + 1) % 3);
        if (deviceOn(0)) plcAccess.writeDevice(tagAt(kDevices), displayedMessage, {}, kWriter);
    }
    writeSelection(&record);
    rebuild(false);
}

void HMI_AdvanceAlarmTable::paintEvent(QPaintEvent *e) {
    QLabel::paintEvent(e);
    QPainter painter(this);
    const int inset = frameInset();
    // Separators sit on each boundary from below the title row to below the last row, shifted by
    // the frame inset.
    if (m_layout & 0x100) {
        painter.setPen(QPen(colourAt(kSeparatorColour), at<uint8_t>(kSeparatorWidth), m_separatorStyle));
        for (int r = 1; r <= m_rows; ++r)
            painter.drawLine(0, r * m_rowHeight + inset, width(), r * m_rowHeight + inset);
    }
    if (m_layout & 0x80) {
        // A pen centred on the widget's edge has half its width clipped, so doubling it leaves
        // m_frameWidth visible.
        painter.setPen(QPen(colourAt(kFrameColour), 2 * m_frameWidth, m_frameStyle));
        painter.drawRect(rect());
    }
}
