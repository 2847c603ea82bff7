/*
 * Keeps a fixed set of 103-byte alarm entries and shows the active ones, either one per row label
 * or, when the record asks for a single line, in one label. allocateAlarms must run first, then
 * setAlarm fills the entries. Each refresh event checks the entries against device values and
 * flips an entry's active flag and timestamp when its state changes. When anything changed, it
 * sorts the entries and refills the labels from the comment store. Cursor mode, cursor row and
 * scroll offset are shared by command, resetAlarm, mousePressEvent and the rebuilds, and a scroll
 * change sets m_scrollChanged so rows are rebuilt even while the part's condition blocks scanning.
 */
#include "alarms/hmi_alarmlist.h"

#include "alarms/alarmlook.h"
#include "core/clock.h"
#include "core/commentstore.h"
#include "core/params.h"
#include "core/plcaccess.h"
#include "core/securitystore.h"
#include "core/stationscreen.h"
#include "core/valuehelpers.h"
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
#include <algorithm>
#include <cmath>

namespace {

constexpr const char *kFontFamily = "AR HeiU20 Medium";
constexpr int kBeepHz = 4000;
constexpr int kBeepMs = 150;

// Reads the comment entry's 32-bit colour from byte 2; with no entry the colour is 0.
uint32_t entryColour(const CommentEntry *entry) {
    uint32_t colour = 0;
    if (entry) std::memcpy(&colour, entry->data() + 2, sizeof colour);
    return colour;
}

// Byte 10 of the comment entry is the blink code that blink() later reads back from the label's
// object name; with no entry it is 0, which never blinks.
uint8_t blinkCode(const CommentEntry *entry) {
    return entry ? (*entry)[10] : 0;
}

} // namespace

// Copies kPayloadSize bytes, so payload must hold at least that many; every later setting is read
// from this copy through at<T>. Whether m_single exists is fixed here and selects the single-line
// paths everywhere else.
HMI_AlarmList::HMI_AlarmList(QWidget *parent, const uint8_t *payload) : QLabel(parent) {
    std::memcpy(m_record.data(), payload, m_record.size());
    setObjectName(QStringLiteral("alarmlist"));
    resize(at<uint16_t>(361), at<uint16_t>(363));
    setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::transparent);
    setPalette(p);
    m_frameStyle = alarmlook::penStyle(at<uint8_t>(64));
    std::memcpy(&m_condition, m_record.data() + 68, sizeof m_condition);
    if (singleLine()) {
        m_single = new QLabel(this);
        m_single->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_single->setFrameShape(QFrame::NoFrame);
        m_single->setMargin(1);
        m_single->setAutoFillBackground(false);
    }
}

HMI_AlarmList::~HMI_AlarmList() = default;

// Rows stack down from the frame inset: with row height 20 and inset 2, row 3 starts at y 62 and
// spans the width less both insets.
QRect HMI_AlarmList::rowRect(int row) const {
    const int h = at<uint16_t>(57);
    const int inset = frameInset();
    return QRect(inset, row * h + inset, width() - 2 * inset, h);
}

// Clears every entry to zeroes, so all start inactive until setAlarm fills them. A non-zero height
// saved by m_shrink is used instead of the current one, so a shrunk part still gets rows for its
// full size: height 100, inset 2 and row height 20 give 96 / 20 = 4 rows, capped at count. In
// single-line mode m_visible is still set, but no row labels are made.
void HMI_AlarmList::allocateAlarms(uint16_t count) {
    m_entries.assign(count, Entry{});
    const int h = at<uint16_t>(57);
    const int height = (m_shrink.savedHeight != 0 ? m_shrink.savedHeight : this->height()) - 2 * frameInset();
    // A row height of 0 or a height that holds no row leaves the part without rows.
    m_visible = h > 0 && height > 0 ? std::min<int>(height / h, count) : 0;
    qDeleteAll(m_rows);
    m_rows.clear();
    if (singleLine()) return;
    for (int r = 0; r < m_visible; ++r) {
        auto *label = new QLabel(this);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setGeometry(rowRect(r));
        label->setAlignment(Qt::AlignCenter);
        label->setAutoFillBackground(false);
        m_rows.append(label);
    }
}

// Indexes at or past the allocated count are dropped; entry must hold kEntrySize bytes.
void HMI_AlarmList::setAlarm(uint16_t index, const uint8_t *entry) {
    if (index >= m_entries.size()) return;
    std::memcpy(m_entries[index].data(), entry, kEntrySize);
}

// In single-line mode only row 0 exists; otherwise QVector::value gives null for a row out of
// range.
QLabel *HMI_AlarmList::rowLabel(int row) const {
    if (m_single) return row == 0 ? m_single : nullptr;
    return m_rows.value(row);
}

QString HMI_AlarmList::rowText(int row) const {
    const QLabel *label = rowLabel(row);
    return label ? label->text() : QString();
}

int32_t HMI_AlarmList::readTag(int offset) const {
    DeviceTag tag = at<DeviceTag>(offset);
    plcAccess.readDevice(tag);
    return tag.value;
}

// Bit 0x10 of byte 84 is the active flag; bytes 97 to 100 hold the activation seconds and 101 to
// 102 the milliseconds. Clearing zeroes all six bytes, so inactive entries sort with time 0.
// m_changed makes the next refresh rebuild the labels.
void HMI_AlarmList::setActive(Entry &e, bool on) {
    if (on) {
        const QDateTime now = clk::now();
        const uint32_t seconds = uint32_t(now.toSecsSinceEpoch());
        const uint16_t ms = uint16_t(now.time().msec());
        e[84] = uint8_t(e[84] | 0x10);
        std::memcpy(e.data() + 97, &seconds, sizeof seconds);
        std::memcpy(e.data() + 101, &ms, sizeof ms);
    } else {
        e[84] = uint8_t(e[84] & ~0x10);
        std::memset(e.data() + 97, 0, 6);
    }
    m_changed = true;
}

// ---- scans ----

void HMI_AlarmList::scanBitAlarms() {
    // setActive is called only on a state change, so an alarm that stays on keeps the time it
    // first came on. Word tags use the bit number, other tags the bit within the byte.
    for (Entry &e : m_entries) {
        DeviceTag tag = entryField<DeviceTag>(e, 0);
        plcAccess.readDevice(tag);
        const int bit = tag.kind == kKindWord ? tag.bitNumber() : tag.bitInByte();
        const int state = (tag.value >> bit) & 1;
        const uint8_t wanted = e[83];
        // Byte 83 is the wanted state; any value other than 0 or 1 never holds, so such an entry
        // is cleared if it was active.
        const bool holds = (wanted == 0 || wanted == 1) && state == wanted;
        if (holds && !isActive(e)) setActive(e, true);
        if (!holds && isActive(e)) setActive(e, false);
    }
}

void HMI_AlarmList::scanWordAlarms() {
    // Option bits 8 to 9 give the value format, and any non-zero bits 10 to 11 select size 1 for
    // every read in this scan.
    const uint32_t option = at<uint32_t>(365);
    const uint8_t format = uint8_t((option >> 8) & 0x3);
    const uint8_t size = ((option >> 10) & 0x3) ? 1 : 0;
    for (Entry &e : m_entries) {
        DeviceTag tag = entryField<DeviceTag>(e, 0);
        const double value = ValueHelpers::readValue(format, size, tag);
        const uint16_t sources = entryField<uint16_t>(e, 21);
        double first = entryField<double>(e, 67);
        double second = entryField<double>(e, 75);
        // Each limit defaults to the entry's own double at byte 67 or 75, and is read from a
        // device instead when its two source bits equal 1.
        if ((sources & 0x3) == 1) {
            DeviceTag t = entryField<DeviceTag>(e, 23);
            first = ValueHelpers::readValue(format, size, t);
        }
        if (((sources >> 2) & 0x3) == 1) {
            DeviceTag t = entryField<DeviceTag>(e, 44);
            second = ValueHelpers::readValue(format, size, t);
        }
        // The alarm holds when compareWithLimits reports false; the second limit is passed before
        // the first.
        const bool holds = !ValueHelpers::compareWithLimits(value, second, first, e[66], e[65]);
        if (holds && !isActive(e)) setActive(e, true);
        if (!holds && isActive(e)) setActive(e, false);
    }
}

void HMI_AlarmList::sortEntries() {
    // The low two bits of byte 67 pick the order: 0 sorts by alarm number rising, 1 by number
    // falling, 2 oldest first, 3 newest first.
    const uint8_t order = at<uint8_t>(67) & 0x3;
    auto time = [](const Entry &e) {
        // Packs the seconds above the 16-bit milliseconds, so 100 s and 250 ms give 100 * 65536 +
        // 250 and a later time always compares larger.
        return (uint64_t(entryField<uint32_t>(e, 97)) << 16) | entryField<uint16_t>(e, 101);
    };
    // All entries are sorted, inactive ones included; the stable sort keeps equal keys in their
    // current order, and under orders 2 and 3 all inactive entries share time 0.
    std::stable_sort(m_entries.begin(), m_entries.end(), [&](const Entry &a, const Entry &b) {
        switch (order) {
        case 0:
            return entryField<uint16_t>(a, 85) < entryField<uint16_t>(b, 85);
        case 1:
            return entryField<uint16_t>(a, 85) > entryField<uint16_t>(b, 85);
        case 2:
            return time(a) < time(b);
        default:
            return time(a) > time(b);
        }
    });
}

// ---- rows ----

void HMI_AlarmList::fillLabel(QLabel *label, const Entry &e, int width) {
    const uint32_t option = at<uint32_t>(365);
    int number = entryField<uint16_t>(e, 85);
    // Option bit 13 adds the value of the offset device at record offset 394 to the alarm number
    // before the comment lookup.
    if (option & (1u << 13)) number = uint16_t(number + readTag(394));
    int size = 0;
    QString text;
    const CommentEntry *entry = nullptr;
    // Option bits 4 to 5 at 0 take plain list comments; otherwise group comments are used, with
    // the group from the device at offset 373 when option bit 15 is set and from the fixed group
    // at 371 when it is not.
    if (((option >> 4) & 0x3) == 0) {
        text = commentStore.listText(number, &size);
        entry = commentStore.entryAt(number);
    } else {
        const int group = (option & (1u << 15)) ? uint16_t(readTag(373)) : at<uint16_t>(371);
        const QString parentName = parentWidget() ? parentWidget()->objectName() : QString();
        text = commentStore.text(parentName, group, number, &size);
        entry = commentStore.groupEntryAt(group, number);
    }
    const uint32_t colour = entryColour(entry);
    QPalette p = label->palette();
    // The text alpha is the top byte of the record's colour word at 60; the white window colour is
    // what shows when autoFillBackground marks a label as the cursor row.
    p.setColor(QPalette::WindowText, partframe::colorWithAlpha(colour, int(at<uint32_t>(60) >> 24)));
    p.setColor(QPalette::Window, Qt::white);
    label->setPalette(p);
    label->setObjectName(QString::number(blinkCode(entry)));
    QString shown;
    // Each line of the comment becomes a piece followed by a space, so a two-line comment reads as
    // one line with a trailing space.
    for (const QString &piece : text.split(QLatin1Char('\n')))
        shown += piece + QLatin1Char(' ');
    QFont f(QString::fromLatin1(kFontFamily));
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    // A size from the comment store wins; otherwise the record's size at 55 is used, never below 1
    // pixel.
    f.setPixelSize(std::max(1, size > 0 ? size : int(at<uint16_t>(55))));
    label->setFont(f);
    const bool fits = QFontMetrics(f).horizontalAdvance(shown) < width;
    const uint8_t align = at<uint8_t>(59);
    Qt::Alignment h = Qt::AlignLeft;
    // Byte 59 sets the alignment only when the text fits: 1 centres, 2 right-aligns, anything else
    // is left. Text too wide for the label stays left-aligned so its start is shown.
    if (fits) h = align == 1 ? Qt::AlignHCenter : align == 2 ? Qt::AlignRight : Qt::AlignLeft;
    label->setAlignment(h | (label == m_single ? Qt::AlignTop : Qt::AlignVCenter));
    label->setText(shown);
}

void HMI_AlarmList::rebuildRows() {
    m_activeCount = int(std::count_if(m_entries.begin(), m_entries.end(), isActive));
    // With no active entry the view resets. If the cursor position now lies past the last active
    // entry, the scroll steps back a page at a time until it is below the count, and the cursor
    // moves to the last active entry. With 3 active, 4 visible, scroll 4 and cursor 1, the scroll
    // becomes 0 and the cursor 2.
    if (m_activeCount == 0) {
        m_scroll = 0;
        m_cursorRow = 0;
    } else if (m_scroll + m_cursorRow >= m_activeCount) {
        while (m_scroll >= m_activeCount && m_scroll > 0)
            m_scroll = std::max(0, m_scroll - m_visible);
        m_cursorRow = std::max(0, m_activeCount - m_scroll - 1);
    }
    int counted = 0;
    int row = 0;
    for (const Entry &e : m_entries) {
        if (!isActive(e)) continue;
        ++counted;
        // The first m_scroll active entries are skipped and at most m_visible are shown; in cursor
        // mode the row's background marks the cursor.
        if (counted <= m_scroll || row >= m_visible) continue;
        QLabel *label = m_rows[row];
        label->setGeometry(rowRect(row));
        fillLabel(label, e, label->width());
        label->setAutoFillBackground(m_cursorMode && m_cursorRow == row);
        ++row;
    }
    if (m_activeCount == 0) {
        m_cursorMode = false;
        m_cursorRow = 0;
    }
    // Rows past the last filled one are blanked, and a cursor sitting on the first blank row moves
    // up one.
    if (row < m_visible) {
        if (m_cursorRow == row && row > 0) m_cursorRow = row - 1;
        for (int r = row; r < m_visible; ++r) {
            m_rows[r]->setText(QString());
            m_rows[r]->setAutoFillBackground(false);
        }
    }
    // mousePressEvent uses m_filled to ignore touches on rows without an entry.
    m_filled = row;
}

// Shows the last active entry in sorted order, which is what activeEntry(1) returns in single-line
// mode. The label spans the full height rather than the height less the insets.
void HMI_AlarmList::rebuildSingleLine() {
    const int inset = frameInset();
    m_single->setGeometry(inset, inset, width() - 2 * inset, height());
    bool found = false;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (!isActive(*it)) continue;
        fillLabel(m_single, *it, m_single->width());
        found = true;
        break;
    }
    // With nothing active the label empties and cursor mode ends; otherwise the background marks
    // cursor mode.
    if (!found) {
        m_single->setText(QString());
        m_cursorMode = false;
    }
    m_activeCount = int(std::count_if(m_entries.begin(), m_entries.end(), isActive));
    m_filled = found ? 1 : 0;
    m_single->setAutoFillBackground(m_cursorMode);
}

// Repaints only the cursor highlight and leaves the texts unchanged; refresh uses this while the
// condition blocks scanning.
void HMI_AlarmList::applyCursor() {
    for (int r = 0; r < m_rows.size(); ++r)
        m_rows[r]->setAutoFillBackground(m_cursorMode && r == m_cursorRow);
}

void HMI_AlarmList::refresh() {
    if (m_visible == 0 && !m_single) return;
    // A non-zero condition mode that reports blocked skips scanning. Rows are then rebuilt from
    // the stored entries only after a scroll change, and a single-line part does nothing.
    if (m_condition.mode() != 0 && ValueHelpers::conditionBlocked(m_condition)) {
        if (m_single) return;
        if (m_scrollChanged) {
            m_scrollChanged = false;
            rebuildRows();
        } else {
            applyCursor();
        }
        return;
    }
    const uint32_t option = at<uint32_t>(365);
    // Offset and group device values are compared as 16-bit signed numbers, and a change forces a
    // rebuild because the shown texts depend on them.
    if (option & (1u << 13)) {
        const int32_t v = int16_t(readTag(394));
        if (v != m_lastOffset) {
            m_lastOffset = v;
            m_changed = true;
        }
    }
    if (option & (1u << 15)) {
        const int32_t v = int16_t(readTag(373));
        if (v != m_lastGroup) {
            m_lastGroup = v;
            m_changed = true;
        }
    }
    // Option bits 6 to 7 choose the scan: 1 for bit alarms, 2 for word alarms, anything else for
    // none.
    const uint8_t kind = uint8_t((option >> 6) & 0x3);
    if (kind == 1) scanBitAlarms();
    if (kind == 2) scanWordAlarms();
    // m_changed is cleared only in paintEvent, so a change keeps causing rebuilds until the part
    // repaints; repaintAllParts also forces a rebuild.
    if (!m_changed && !repaintAllParts) return;
    sortEntries();
    if (m_single)
        rebuildSingleLine();
    else
        rebuildRows();
}

// Walks the active entries to pair each with the next row label, or with the single label only.
// m_blinkPeriod is shared across labels and keeps the last period set by code 1, 2 or 3 (8, 4 or 2
// ticks). A blinking label toggles on ticks that are a multiple of the period and is shown on all
// others, so with period 4 it is hidden on ticks 4, 8 and 12 and visible in between.
void HMI_AlarmList::blink() {
    ++m_ticks;
    int row = 0;
    for (const Entry &e : m_entries) {
        if (!isActive(e)) continue;
        QLabel *label = m_single ? m_single : m_rows.value(row++);
        if (!label) break;
        const int code = label->objectName().toInt();
        if (code == 0) {
            label->show();
        } else {
            if (code == 1) m_blinkPeriod = 8;
            if (code == 2) m_blinkPeriod = 4;
            if (code == 3) m_blinkPeriod = 2;
            if (m_blinkPeriod == 0 || m_ticks % uint32_t(m_blinkPeriod) != 0)
                label->show();
            else
                label->setVisible(label->isHidden());
        }
        if (m_single) break;
    }
}

// ---- events and commands ----

bool HMI_AlarmList::securityShrunk() {
    // Passes m_shrink whether the part's level in byte 66 is above the current user level, and
    // returns its result.
    return m_shrink.apply(*this, at<uint8_t>(66) > securityStore.currentLevel());
}

bool HMI_AlarmList::event(QEvent *e) {
    const int type = int(e->type());
    // Only part events above 11499 and mouse presses are handled here; all others go straight to
    // QLabel. Mouse presses also pass the security check before reaching mousePressEvent through
    // QLabel::event.
    const bool ours = type > 11499 || e->type() == QEvent::MouseButtonPress;
    if (!ours) return QLabel::event(e);
    // A user below the part's level stops all its processing.
    if (securityShrunk()) return true;
    if (e->type() == partevents::PartRefreshEvent) {
        // Condition mode 7 allows one refresh per delay: with delay 5 and the last refresh at 100
        // s, a refresh at 105 s is skipped and one at 106 s runs.
        if (m_condition.mode() == 7) {
            const int64_t now = clk::now().toSecsSinceEpoch();
            if (now - m_lastRefresh <= int64_t(m_condition.delay)) return true;
            m_lastRefresh = now;
        }
        refresh();
        return true;
    }
    if (e->type() == partevents::PartTickEvent) {
        blink();
        return true;
    }
    // A refused list command is swallowed without a refresh; accepted commands and other types
    // above 11599 set m_changed and refresh at once.
    if (partevents::isListCommand(type)) {
        if (!command(type)) return true;
    }
    if (type > 11599) {
        m_changed = true;
        refresh();
    }
    return QLabel::event(e);
}

// In single-line mode the count runs from the end of the sorted entries, so n equal to 1 is the
// entry rebuildSingleLine shows.
HMI_AlarmList::Entry *HMI_AlarmList::activeEntry(int n) {
    int counted = 0;
    if (m_single) {
        for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
            if (isActive(*it) && ++counted == n) return &*it;
        return nullptr;
    }
    for (Entry &e : m_entries)
        if (isActive(e) && ++counted == n) return &e;
    return nullptr;
}

bool HMI_AlarmList::command(int type) {
    // A part without rows refuses every command.
    if (m_visible == 0 && !m_single) return false;
    // 11600 and 11601 switch cursor mode on and off; every other command needs cursor mode.
    if (type == 11600) {
        m_cursorMode = true;
        return true;
    }
    if (type == 11601) {
        m_cursorMode = false;
        return true;
    }
    if (!m_cursorMode) return false;
    switch (type) {
    // Up: on the top row the list scrolls back one entry; otherwise the cursor moves up.
    case 11602:
        if (m_cursorRow == 0 && m_scroll > 0) {
            --m_scroll;
            m_scrollChanged = true;
        } else if (m_cursorRow > 0) {
            --m_cursorRow;
        }
        return true;
    case 11603:
        if (m_single) return false;
        // Down stops at the last active entry and scrolls when on the bottom row: with 4 visible,
        // 6 active, scroll 0 and cursor 3, the scroll becomes 1.
        if (m_scroll + m_cursorRow + 1 >= m_activeCount) return true;
        if (m_cursorRow >= m_visible - 1) {
            ++m_scroll;
            m_scrollChanged = true;
        } else {
            ++m_cursorRow;
        }
        return true;
    case 11604:
        // Page up moves only when a whole page lies above.
        if (m_scroll >= m_visible) {
            m_scroll -= m_visible;
            m_scrollChanged = true;
        }
        return true;
    case 11605:
        if (m_single) return false;
        // Page down moves only when a whole page remains after the next one: with 4 visible and
        // scroll 0 it moves for 8 active but not for 7.
        if (m_scroll + 2 * m_visible <= m_activeCount) {
            m_scroll += m_visible;
            m_scrollChanged = true;
        }
        return true;
    case 11609:
        // Shows the message for the entry under the cursor, unless presshooks::wakeBacklight
        // returns true.
        if (Entry *e = activeEntry(m_cursorRow + m_scroll + 1)) {
            if (presshooks::wakeBacklight()) return true;
            showMessage(*e, false);
        }
        return true;
    case 11611:
        resetAlarm();
        return true;
    default:
        return false;
    }
}

uint16_t HMI_AlarmList::actionNumber(const Entry &e) const {
    // The action number is the entry's field at 87, plus the device at offset 415 when option bit
    // 14 is set, cut to 16 bits.
    int number = entryField<uint16_t>(e, 87);
    if (at<uint32_t>(365) & (1u << 14)) number += readTag(415);
    return uint16_t(number);
}

void HMI_AlarmList::showMessage(Entry &e, bool sizeButton) {
    const uint32_t option = at<uint32_t>(365);
    const uint16_t number = actionNumber(e);
    // Numbers of 1024 or more do nothing. Numbers above 256 show no box and only beep when any
    // action bit and touch sound are set.
    if (number >= 1024) return;
    if ((option & 0xF) != 0 && systemValues.touchSound) platform::beep(kBeepHz, kBeepMs);
    if (number > 256) return;
    HMI_MessageBox *box = globalMessageBox.data();
    if (!box) return;
    // When option bits 20 to 21 are 0, the text is looked up by number alone. Otherwise it is
    // looked up by group, taken from the low byte of the device at 436 when option bit 22 is set
    // and from record offset 369 when not. Group 0 empties the text.
    if (((option >> 20) & 0x3) == 0) {
        box->setTextById(number, 0, true);
    } else {
        const uint16_t group = (option & (1u << 22)) ? uint16_t(readTag(436) & 0xFF) : at<uint16_t>(369);
        if (group == 0)
            box->setText(QString(), true);
        else
            box->setTextById(number, group, true);
    }
    if (sizeButton) {
        // The 60 by 20 button scales with the page against a 320 base, so a 640 by 480 page gives
        // 120 by 30.
        const double sxf = currentPage ? currentPage->width() / 320.0 : 1.0;
        const double syf = currentPage ? currentPage->height() / 320.0 : 1.0;
        box->setButtonSize(uint16_t(60 * sxf), uint16_t(20 * syf));
    }
    box->setTitle(QStringLiteral("%1").arg(number));
    box->show();
}

void HMI_AlarmList::resetAlarm() {
    // Acts on the entry under the cursor, and only when the low four bits of its byte 84 are not
    // all clear.
    const int n = m_cursorRow + m_scroll + 1;
    Entry *e = activeEntry(n);
    if (!e || (e->at(84) & 0x0F) == 0) return;
    DeviceTag tag = entryField<DeviceTag>(*e, 0);
    const double reset = entryField<double>(*e, 89);
    // The reset value is the entry's double at 89: NaN or infinity is written as 0, and anything
    // else is clamped into the 32-bit range.
    int32_t value = std::isfinite(reset) ? int32_t(std::clamp(reset, -2147483648.0, 2147483647.0)) : 0;
    if (tag.kind == kKindWord && tag.writeMode() == 1) {
        // Only the alarm's bit of the word changes.
        const int b = tag.bitNumber();
        DeviceTag read = tag;
        plcAccess.readDevice(read);
        const uint32_t mask = 1u << b;
        // Only the low bit of the reset value counts: a word reading 0x00F0, bit 2 and reset value
        // 1 writes 0x00F4.
        value = int32_t((uint32_t(read.value) & ~mask) | ((uint32_t(value) & 1u) << b));
    }
    plcAccess.writeDevice(tag, value, {}, QStringLiteral("AlarmList Reset"), 0);
    // When the cursor was on the last active entry it moves up one, or the list scrolls back, so
    // it still points at an entry if this one leaves the list. m_scrollChanged makes the next
    // refresh rebuild rows even while the condition blocks scanning.
    if (n == m_activeCount) {
        if (m_cursorRow == 0 && m_scroll > 0)
            --m_scroll;
        else if (m_cursorRow > 0)
            --m_cursorRow;
    }
    m_scrollChanged = true;
}

void HMI_AlarmList::mousePressEvent(QMouseEvent *e) {
    // A press that wakes the backlight does nothing else; touch actions also need option bit 12
    // and a non-zero row height.
    if (presshooks::wakeBacklight()) return;
    const uint32_t option = at<uint32_t>(365);
    const int h = at<uint16_t>(57);
    if (!(option & (1u << 12)) || h == 0) return;
    const int y = int(e->position().y()) - frameInset();
    if (y < 0) return;
    // The row is the distance below the frame inset divided by the row height: inset 2, height 20
    // and y 45 give row 2, which is the active entry at scroll plus 3.
    const int row = y / h;
    const int rows = m_single ? 1 : m_visible;
    if (row >= rows || row >= m_filled) return;
    Entry *entry = activeEntry(row + m_scroll + 1);
    if (!entry) return;
    const uint16_t number = actionNumber(*entry);
    if (number >= 1024) return;
    // The low four bits of the option pick the action: 1 shows the message, 2 opens or closes the
    // popup window with that number, 3 changes to that screen.
    const uint8_t action = option & 0xF;
    if (action == 1) {
        if (number <= 256) {
            showMessage(*entry, true);
        } else if (systemValues.touchSound) {
            platform::beep(kBeepHz, kBeepMs);
        }
        return;
    }
    if (action != 0 && systemValues.touchSound) platform::beep(kBeepHz, kBeepMs);
    if (action == 2) {
        // The popup closes when the station screen's first popup field already holds this number,
        // and opens otherwise.
        if (stationScreenField(systemValues.stationNumber, StationScreenField::PopupWindow1) == number)
            screenLoader.closeOverlapWin(0, number);
        else
            screenLoader.openOverlapWin(0, number);
    } else if (action == 3) {
        screenControl.changeScreen(number);
    }
}

void HMI_AlarmList::paintEvent(QPaintEvent *e) {
    QLabel::paintEvent(e);
    QPainter painter(this);
    const int inset = frameInset();
    // The picture from setBackground is drawn inside the frame only when byte 67 has bit 0x10 set.
    if ((at<uint8_t>(67) & 0x10) && !m_picture.isNull())
        painter.drawPixmap(rect().adjusted(inset, inset, -inset, -inset), m_picture);
    if (frameShown()) {
        const uint32_t c = at<uint32_t>(60);
        painter.setPen(QPen(partframe::colorWord(c), 2 * at<uint8_t>(65), m_frameStyle));
        painter.drawRect(rect());
    }
    // Clearing m_changed here stops the rebuilds that refresh keeps doing after a change.
    m_changed = false;
}
