/*
 * Shows active advance alarms in a strip at the bottom of the current page, driven by a private
 * copy of its part record whose settings are read at fixed offsets. Each refresh event, once the
 * record's interval has passed, showPopup picks the groups, hides the strip when nothing is
 * active, and then either lists every filtered active alarm as scrolling text or steps round-robin
 * to the next one and blinks it. A touch opens a screen or window, or cycles the displayed message
 * and runs the item's action, then writes a field block to devices. createFromCoreTables replaces
 * the global popup.
 */
#include "alarms/hmi_advancealarmpopup.h"

#include "core/clock.h"
#include "core/commentstore.h"
#include "core/coretables.h"
#include "core/params.h"
#include "core/plcaccess.h"
#include "core/screengeometry.h"
#include "core/securitystore.h"
#include "core/stationscreen.h"
#include "parts/display/partframe.h"
#include "platform/beep.h"
#include "screen/hmi_basewindow.h"
#include "screen/hmi_messagebox.h"
#include "screen/hmi_userpage.h"
#include "screen/panelscreen.h"
#include "screen/partevents.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>
#include <vector>

namespace {

constexpr const char *kFontFamily = "AR HeiU20 Medium";
constexpr int kBeepHz = 4000;
constexpr int kBeepMs = 150;
const QString kWriter = QStringLiteral("Advance Alarm Popup");
// A third text field has no format text of its own in the record.
const QString kThirdFieldFormat = QStringLiteral("yyyy/MM/dd HH:mm:ss");

// Offsets in the record.
constexpr int kRefresh = 8;
constexpr int kScreen = 10;
constexpr int kShowLevel = 12;
constexpr int kTouchLevel = 13;
constexpr int kBackground = 14;
constexpr int kTextColour = 18;
constexpr int kColourTable = 22;
constexpr int kDeviceFlags = 1051;
// Device tags follow each other every kTagBytes bytes. Index 0 selects the displayed message, 1
// and 2 give the level and group filters, 4 gives a single group, and 5 to 7 give offsets for
// messages 0 to 2.
constexpr int kDevices = 1052;
constexpr int kWriteOn = 1220;
constexpr int kWriteFlags = 1221;
constexpr int kWriteFirst = 1223;
constexpr int kWriteCondition = 1244;
constexpr int kWriteConditionBit = 1245;
constexpr int kFormats = 1268;
constexpr int kTagBytes = 21;

// Bits of the option word at offset 0.
constexpr uint32_t kSingleMode = 1u << 2;
constexpr uint32_t kListMode = 1u << 3;
constexpr uint32_t kToggleWindow = 1u << 20;
constexpr uint32_t kFillBackground = 1u << 21;

bool widePanel() {
    return screenWidth == 800;
}

} // namespace

HMI_AdvanceAlarmPopup::HMI_AdvanceAlarmPopup(QWidget *parent) : QLabel(parent) {
    setObjectName(QStringLiteral("advalarmpopup"));
    setAutoFillBackground(false);
    m_blinkTimer.setSingleShot(true);
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] { update(); });
}

void HMI_AdvanceAlarmPopup::setPopupRecord(const uint8_t *record) {
    // The caller must pass at least kRecordSize bytes; createFromCoreTables checks the table's
    // size first.
    std::memcpy(m_record.data(), record, m_record.size());
    m_option = at<uint32_t>(0);
    m_textTypes = at<uint32_t>(4);
    m_deviceFlags = at<uint8_t>(kDeviceFlags);
    // Bits 16-17 give the starting message; 3 is out of range and falls back to 0.
    m_displayed = uint8_t((m_option >> 16) & 0x3);
    if (m_displayed == 3) m_displayed = 0;
}

int32_t HMI_AdvanceAlarmPopup::readDeviceValue(int k) const {
    // Reads into a copy of the k-th tag, so the stored record never changes.
    DeviceTag tag = at<DeviceTag>(kDevices + kTagBytes * k);
    plcAccess.readDevice(tag);
    return tag.value;
}

uint8_t HMI_AdvanceAlarmPopup::readDisplayedMessage() {
    if (deviceOn(0)) {
        // Values are taken modulo 4, with 3 mapped to 0; for example, a device value of 7 selects
        // message 0.
        const uint8_t v = uint8_t(readDeviceValue(0) & 0x3);
        m_displayed = v == 3 ? 0 : v;
    }
    for (int k = 0; k < 3; ++k)
        m_messageOffsets[std::size_t(k)] = deviceOn(5 + k) ? readDeviceValue(5 + k) : 0;
    return m_displayed;
}

uint16_t HMI_AdvanceAlarmPopup::groupLimit() const {
    // The popup never reaches past the groups the manager actually holds.
    return std::min(m_groupCount, advanceAlarmManager.groupCount());
}

bool HMI_AdvanceAlarmPopup::groupShown(uint16_t g) const {
    const AdvanceAlarmGroupRecord *group = advanceAlarmManager.groupRecord(g);
    return group && (group->options & 0x10);
}

bool HMI_AdvanceAlarmPopup::passes(const AdvanceAlarmItem &item, bool listMode) const {
    auto match = [listMode](int32_t filter, uint16_t value) {
        // In list mode only the filter's low byte counts, and 0 means any: filter 0x105 matches 5.
        // In step mode any filter outside 1 to 255 matches everything, so 0x105 lets every item
        // through.
        if (listMode) return (filter & 0xFF) == 0 || value == uint16_t(filter & 0xFF);
        return filter < 1 || filter > 255 || value == uint16_t(filter);
    };
    return match(m_levelFilter, item.level) && match(m_groupFilter, item.alarmGroup);
}

uint16_t HMI_AdvanceAlarmPopup::commentGroup(uint16_t g, int message) const {
    const AdvanceAlarmGroupRecord *group = advanceAlarmManager.groupRecord(g);
    if (!group) return 0;
    const int32_t offset = m_messageOffsets[std::size_t(message % 3)];
    // Only a non-zero offset's low byte is added. Comment group 10 with offset 0x102 gives 12.
    return uint16_t(group->commentGroup(message) + (offset != 0 ? (offset & 0xFF) : 0));
}

QString HMI_AdvanceAlarmPopup::buildText(uint16_t g, const AdvanceAlarmRecord &record,
                                         const AdvanceAlarmItem &item) const {
    // Option bits 6-7 give 0 to 3 fields. Each field's type sits in two bits of m_textTypes, 12
    // bits apart per field.
    const int fields = int((m_option >> 6) & 0x3);
    const QString parentName = parentWidget() ? parentWidget()->objectName() : QString();
    QString text;
    for (int k = 0; k < fields; ++k) {
        if (((m_textTypes >> (12 * k)) & 0x3) == 1) {
            text +=
                commentStore.text(parentName, commentGroup(g, m_displayed), item.messageNumber(m_displayed));
        } else {
            QString format = kThirdFieldFormat;
            if (k < 2) {
                const char *f = reinterpret_cast<const char *>(m_record.data() + kFormats + 32 * k);
                // The format is at most 32 bytes and stops at the first NUL.
                format = QString::fromLatin1(f, int(qstrnlen(f, 32)));
            }
            const int64_t occur = record.occurTime;
            text += QDateTime::fromSecsSinceEpoch(occur, Qt::LocalTime).toString(format);
        }
        // Each field, the last included, is followed by one space.
        text += QLatin1Char(' ');
    }
    return text;
}

QColor HMI_AdvanceAlarmPopup::penFor(uint16_t g, const AdvanceAlarmRecord &record,
                                     const AdvanceAlarmItem &item) const {
    // Four record bytes give the colour's components in QColor's red, green, blue, alpha order.
    const QColor fixed(at<uint8_t>(kTextColour), at<uint8_t>(kTextColour + 1), at<uint8_t>(kTextColour + 2),
                       at<uint8_t>(kTextColour + 3));
    auto table = [&](uint16_t index) {
        // Indexes past the 256 entries use the fixed colour.
        return index < 256 ? partframe::colorWord(at<uint32_t>(kColourTable + 4 * index)) : fixed;
    };
    // Option bits 12-15 choose the colour source: 1 uses the level, 2 uses the alarm group, 3 uses
    // the comment entry, and any other value uses the fixed colour.
    switch ((m_option >> 12) & 0xF) {
    case 1:
        return table(record.level);
    case 2:
        return table(record.alarmGroup);
    case 3: {
        const CommentEntry *entry =
            commentStore.groupEntryAt(commentGroup(g, m_displayed), item.messageNumber(m_displayed));
        if (!entry) return fixed;
        uint32_t colour;
        // The comment entry's bytes 2-5 hold a colour word, which is drawn fully opaque.
        std::memcpy(&colour, entry->data() + 2, sizeof colour);
        QColor c = partframe::colorWord(colour);
        c.setAlpha(255);
        return c;
    }
    default:
        return fixed;
    }
}

// ---- the refresh ----

bool HMI_AdvanceAlarmPopup::event(QEvent *e) {
    if (e->type() == partevents::PartRefreshEvent) {
        const int64_t now = clk::now().toSecsSinceEpoch();
        // The absolute difference also lets a clock set backwards trigger a refresh instead of
        // stalling it. The event is always passed on to QLabel.
        if (std::llabs(now - m_lastRefresh) >= int64_t(at<uint16_t>(kRefresh))) {
            m_lastRefresh = now;
            showPopup();
        }
    }
    return QLabel::event(e);
}

void HMI_AdvanceAlarmPopup::showPopup() {
    // With no current page in the station table, the strip is left exactly as it is.
    if (stationScreenField(stationRow(), StationScreenField::CurrentPage) == 0) return;
    if (securityStore.currentLevel() < at<uint8_t>(kShowLevel)) {
        hide();
        // A hidden strip starts its next round-robin pass from the first record of the group.
        m_recordPos = 0;
        return;
    }
    const uint16_t limit = groupLimit();
    std::vector<uint16_t> groups;
    if (deviceOn(4)) {
        const int32_t v = readDeviceValue(4);
        // The device holds a 1-based group number; 0 or any value past the limit hides the strip.
        if (v <= 0 || v > limit) {
            hide();
            return;
        }
        groups.push_back(uint16_t(v - 1));
    } else {
        for (uint16_t g = 0; g < limit; ++g)
            if (groupShown(g)) groups.push_back(g);
    }
    m_levelFilter = deviceOn(1) ? readDeviceValue(1) : 0;
    m_groupFilter = deviceOn(2) ? readDeviceValue(2) : 0;

    auto activeAt = [](uint16_t g, uint16_t r, AdvanceAlarmItem &item) {
        const AdvanceAlarmRecord &record = advanceAlarmManager.records(g)[r];
        // A record of an item the group does not have is never shown.
        return record.active && advanceAlarmManager.item(item, g, record.item);
    };
    // This count ignores the filters. An alarm that is active but filtered out keeps the strip
    // visible, which is the case noted at the end.
    int active = 0;
    for (uint16_t g : groups) {
        AdvanceAlarmItem item{};
        for (uint16_t r = 0; r < advanceAlarmManager.listedCount(g); ++r)
            if (activeAt(g, r, item)) ++active;
    }
    if (active == 0) {
        hide();
        return;
    }

    // The list is rebuilt on every refresh, while the scroll position carries over to the next
    // paint.
    if (m_option & kListMode) {
        readDisplayedMessage();
        m_list.clear();
        for (uint16_t g : groups) {
            for (uint16_t r = 0; r < advanceAlarmManager.listedCount(g); ++r) {
                AdvanceAlarmItem item{};
                if (!activeAt(g, r, item) || !passes(item, true)) continue;
                const AdvanceAlarmRecord &record = advanceAlarmManager.records(g)[r];
                ListEntry entry;
                // The padding separates one alarm's text from the next in the scroll.
                entry.text = buildText(g, record, item) + QStringLiteral("    ");
                entry.colour = penFor(g, record, item);
                entry.group = g;
                entry.position = r;
                entry.record = record;
                m_list.append(entry);
            }
        }
        showOnPage();
        update();
        return;
    }

    // The step goes on from where the last one stopped, through the shown groups in order and
    // round to the start, so every active alarm gets its turn.
    const int n = int(groups.size());
    // groups isn't empty here, because active is non-zero, so the modulo below is defined. In
    // single mode each pass starts at the first record of the first group.
    int start = 0;
    if (!(m_option & kSingleMode)) {
        while (start < n && groups[std::size_t(start)] < m_groupPos)
            ++start;
        // When the remembered group is no longer shown, the search starts at the next shown group,
        // or wraps to the first one, from its first record.
        if (start == n || groups[std::size_t(start)] != m_groupPos) {
            if (start == n) start = 0;
            m_recordPos = 0;
        }
    }
    const uint16_t firstFrom = (m_option & kSingleMode) ? 0 : m_recordPos;
    for (int i = 0; i <= n; ++i) {
        const uint16_t g = groups[std::size_t((start + i) % n)];
        const uint16_t count = advanceAlarmManager.listedCount(g);
        const uint16_t from = i == 0 ? firstFrom : 0;
        // The extra pass i == n returns to the start group and covers only the records skipped at
        // the beginning. For groups {1,3} with position 3:2, the pass runs group 3 from record 2,
        // then all of group 1, then group 3 records 0-1.
        const uint16_t to = i == n ? std::min(firstFrom, count) : count;
        for (uint16_t r = from; r < to; ++r) {
            AdvanceAlarmItem item{};
            if (!activeAt(g, r, item) || !passes(item, false)) continue;
            if (!(m_option & kSingleMode)) {
                m_groupPos = g;
                m_recordPos = uint16_t(r + 1);
                if (m_recordPos >= count) {
                    m_recordPos = 0;
                    // The next group number may not be shown; on the next refresh the search moves
                    // on to the first shown group at or after it.
                    m_groupPos = uint16_t(g + 1 >= limit ? 0 : g + 1);
                }
            }
            takeAlarm(g, r, advanceAlarmManager.records(g)[r]);
            return;
        }
    }
    // Every active alarm failed the filters: the popup stays as it was.
}

void HMI_AdvanceAlarmPopup::takeAlarm(uint16_t g, uint16_t position, const AdvanceAlarmRecord &record) {
    m_hasShown = true;
    m_shownGroup = g;
    m_shownPosition = position;
    m_shownRecord = record;
    advanceAlarmManager.item(m_shownItem, g, record.item);
    readDisplayedMessage();
    m_text = buildText(g, m_shownRecord, m_shownItem);
    // Clearing the phase makes the first paint after a new alarm blank, which starts the blink.
    m_textPhase = false;
    showOnPage();
    update();
}

void HMI_AdvanceAlarmPopup::showOnPage() {
    // Moving to the current page keeps the strip over whichever page is showing; raise puts it
    // above that page's parts.
    if (currentPage && parentWidget() != currentPage) setParent(currentPage);
    // An 800-pixel panel gets a 40-pixel strip, and any other panel gets a 20-pixel one.
    if (widePanel())
        setGeometry(0, screenHeight - 40, 800, 40);
    else
        setGeometry(0, screenHeight - 20, screenWidth, 20);
    raise();
    show();
}

// ---- painting ----

void HMI_AdvanceAlarmPopup::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Each paint reads the message devices again, so a change made from the device shows without a
    // new alarm.
    readDisplayedMessage();
    QFont f = QGuiApplication::font();
    f.setFamily(QString::fromLatin1(kFontFamily));
    painter.setFont(f);
    if (m_option & kFillBackground)
        painter.fillRect(rect(), QColor(at<uint8_t>(kBackground), at<uint8_t>(kBackground + 1),
                                        at<uint8_t>(kBackground + 2), at<uint8_t>(kBackground + 3)));
    const int baseline = widePanel() ? 35 : 15;
    const int stripWidth = widePanel() ? 800 : width();
    const QFontMetrics metrics(f);
    if (!(m_option & kListMode)) {
        m_textDrawn = false;
        if (!m_hasShown) return;
        m_text = buildText(m_shownGroup, m_shownRecord, m_shownItem);
        // A blink per refresh: the first paint after a change is blank, the timed one shows the text.
        if (!m_textPhase) {
            m_textPhase = true;
            // The single-shot timer repaints after refresh × 500 ms, half the refresh interval.
            // That paint finds the phase set and draws the text, and the text stays drawn until
            // takeAlarm clears the phase.
            m_blinkTimer.start(int(at<uint16_t>(kRefresh)) * 500);
            return;
        }
        painter.setPen(penFor(m_shownGroup, m_shownRecord, m_shownItem));
        painter.drawText((stripWidth - metrics.horizontalAdvance(m_text)) / 2, baseline, m_text);
        m_textDrawn = true;
        return;
    }
    int x = stripWidth - m_scroll;
    int drawn = 0;
    int total = 0;
    for (ListEntry &entry : m_list) {
        const int w = metrics.horizontalAdvance(entry.text);
        total += w;
        // Only the texts that have come into the strip are drawn, and only they can be touched.
        if (drawn >= m_scroll) {
            entry.startX = entry.width = 0;
            continue;
        }
        painter.setPen(entry.colour);
        painter.drawText(x, baseline, entry.text);
        entry.startX = x;
        entry.width = w;
        x += w;
        drawn += w;
    }
    m_textDrawn = drawn > 0;
    // Option bits 4-5 set the speed: bits of 1 move the text 40 pixels on each paint, not on each
    // tick.
    m_scroll += int(((m_option >> 4) & 0x3) + 1) * 20;
    // The scroll restarts once the whole list has passed the left edge.
    if (m_scroll > stripWidth + total) m_scroll = 0;
}

// ---- touch ----

void HMI_AdvanceAlarmPopup::mousePressEvent(QMouseEvent *e) {
    // Touch mode comes from option bits 18-19. 0 ignores touches, 1 changes screen or window, and
    // 2 cycles the message. Every mode other than 0 ends with writeBlock.
    const uint8_t mode = uint8_t((m_option >> 18) & 0x3);
    if (mode == 0 || securityStore.currentLevel() < at<uint8_t>(kTouchLevel)) return;
    // m_list is filled only in list mode. There the touched entry becomes the shown alarm, the
    // last matching entry wins, and a touch between texts does nothing.
    if (!m_list.isEmpty()) {
        const int x = int(e->position().x());
        const ListEntry *hit = nullptr;
        for (const ListEntry &entry : m_list)
            if (entry.width > 0 && entry.startX < x && x < entry.startX + entry.width) hit = &entry;
        if (!hit) return;
        m_hasShown = true;
        m_shownGroup = hit->group;
        m_shownPosition = hit->position;
        m_shownRecord = hit->record;
        advanceAlarmManager.item(m_shownItem, hit->group, hit->record.item);
    }
    const uint16_t screen = at<uint16_t>(kScreen);
    if (mode == 1) {
        if (m_option & kToggleWindow)
            screenLoader.operateOverlapWin(0, 2, screen);
        else
            screenLoader.changeScreen(screen, 1);
    } else if (mode == 2) {
        // The message cycles 0, 1, 2, 0 and is written back to device 0 so the device follows the
        // touch.
        m_displayed = uint8_t((readDisplayedMessage() + 1) % 3);
        itemTouchAction();
        if (deviceOn(0)) plcAccess.writeDevice(at<DeviceTag>(kDevices), m_displayed, {}, kWriter);
        update();
    }
    writeBlock();
}

void HMI_AdvanceAlarmPopup::itemTouchAction() {
    if (!m_hasShown) return;
    // The beep sounds before the checks below, so an action that does nothing still beeps.
    if (systemValues.touchSound) platform::beep(kBeepHz, kBeepMs);
    // Item flag bits 4-7 give the action, and message 3 gives its number: 1 shows a detail message
    // box, 2 changes screen, 3 toggles a popup window.
    const uint8_t action = (m_shownItem.flags >> 4) & 0xF;
    const uint16_t number = m_shownItem.messageNumber(3);
    if (action == 1) {
        HMI_MessageBox *box = globalMessageBox.data();
        const AdvanceAlarmGroupRecord *group = advanceAlarmManager.groupRecord(m_shownGroup);
        if (number == 0 || !box || !group) return;
        const uint16_t detailGroup = group->commentGroup(3);
        box->setTextById(number, detailGroup, true);
        box->setTitle(QStringLiteral("%1-%2").arg(detailGroup).arg(number));
        box->show();
    } else if (action == 2) {
        screenLoader.changeScreen(number, 1);
    } else if (action == 3) {
        // A window already open as popup window 1 is closed, and any other is opened.
        if (stationScreenField(stationRow(), StationScreenField::PopupWindow1) == number)
            screenLoader.closeOverlapWin(0, number);
        else
            screenLoader.openOverlapWin(0, number);
    }
}

void HMI_AdvanceAlarmPopup::writeBlock() {
    // The block is written only when an alarm has been shown, writing is on in the record, and the
    // record's condition holds.
    if (!m_hasShown || !at<uint8_t>(kWriteOn)) return;
    if (!advancealarmblock::conditionHolds(at<uint8_t>(kWriteCondition), at<DeviceTag>(kWriteConditionBit)))
        return;
    advancealarmblock::Fields fields;
    // The group is written 1-based, matching the numbering of the group device.
    fields.values[1] = uint32_t(m_shownGroup + 1);
    fields.values[2] = commentGroup(m_shownGroup, m_displayed);
    fields.values[3] = m_shownItem.messageNumber(m_displayed);
    fields.values[4] = 1;
    advancealarmblock::fillRecordFields(fields, m_shownRecord);
    // The list gives no single alarm's counters: their words stay as they are.
    if (m_option & kListMode) fields.skipped = 1u << 13 | 1u << 14 | 1u << 15;
    advancealarmblock::write(at<DeviceTag>(kWriteFirst), at<uint16_t>(kWriteFlags), fields, kWriter);
}

namespace advancealarmpopup {

void createFromCoreTables() {
    // deleteLater defers the deletion, so a popup still handling an event isn't freed under it.
    if (advanceAlarmPopup) {
        advanceAlarmPopup->hide();
        advanceAlarmPopup->deleteLater();
        advanceAlarmPopup = nullptr;
    }
    const AdvanceAlarmTables &tables = advanceAlarmTables;
    // No popup is built unless the part is present, the record has exactly kRecordSize bytes, and
    // the base window exists to parent it.
    if (!advanceAlarmPopupPresent || tables.popupRecord.size() != HMI_AdvanceAlarmPopup::kRecordSize ||
        !baseWindow)
        return;
    auto *popup = new HMI_AdvanceAlarmPopup(baseWindow);
    popup->hide();
    popup->setPopupRecord(reinterpret_cast<const uint8_t *>(tables.popupRecord.constData()));
    if (!tables.groups.empty())
        popup->setGroupCount(uint16_t(std::min<std::size_t>(tables.groups.size(), 0xFFFF)));
    advanceAlarmPopup = popup;
}

} // namespace advancealarmpopup
