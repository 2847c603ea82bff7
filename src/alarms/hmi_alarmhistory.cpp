/*
 * Shows one alarm history group of the manager as a grid of child QLabel cells: a header row plus
 * m_rows data rows, one column per shown column block. The constructor reads every setting from
 * the group record at fixed byte offsets and builds the cells once through setColumns. event()
 * routes refresh events to rebuild (gated by the refresh interval), tick events to blink and list
 * commands to command, which is followed by rebuild when it returns true. The cursor state
 * (m_cursorMode, m_cursorRow, m_top) is shared by command, rebuild, blink and mousePressEvent. The
 * record list is fetched again from the manager on each pass.
 */
#include "alarms/hmi_alarmhistory.h"

#include "alarms/alarmhistorymanager.h"
#include "alarms/alarmlook.h"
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
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr const char *kFontFamily = "AR HeiU20 Medium";
constexpr int kBeepHz = 4000;
constexpr int kBeepMs = 150;

// Seconds on the clk clock, stored as the check and restore times of records.
int64_t nowSeconds() {
    return clk::now().toSecsSinceEpoch();
}

// Today's date as yyyyMMdd digits; rebuild compares its integer value with m_storedDate to notice
// a change of day.
QString todayText() {
    return clk::now().date().toString(QStringLiteral("yyyyMMdd"));
}

// The colour is the four bytes at byte 2 of the comment entry; memcpy reads them without any
// alignment need.
uint32_t entryColour(const CommentEntry &entry) {
    uint32_t colour;
    std::memcpy(&colour, entry.data() + 2, sizeof colour);
    return colour;
}

} // namespace

// A function-local static, so every part shares one hook set, created on the first call.
AlarmHistoryScreenHooks &alarmHistoryScreenHooks() {
    static AlarmHistoryScreenHooks hooks;
    return hooks;
}

// The settings must be read before setColumns runs at the end, because it lays out the cells from
// m_rows, m_rowHeight, m_fontSize, m_optionA and m_columns.
HMI_AlarmHistory::HMI_AlarmHistory(QWidget *parent, const AlarmHistoryGroupRecord &record)
    : QLabel(parent), m_record(record) {
    setObjectName(QStringLiteral("alarmhistory"));
    resize(record.at<uint16_t>(3930), record.at<uint16_t>(3932));
    setFrameStyle(QFrame::Panel | QFrame::Plain);
    setIndent(0);
    setAutoFillBackground(false);
    m_securityLevel = record.at<uint8_t>(67);
    m_group = record.groupNumber();
    m_frameStyle = alarmlook::penStyle(record.at<uint8_t>(65));
    m_frameWidth = record.at<uint8_t>(66);
    m_frameColour = record.at<uint32_t>(61);
    m_headerColour = record.at<uint32_t>(57);
    m_optionB = record.optionB();
    m_optionA = record.optionA();
    m_storedDate = todayText();
    m_rows = record.at<uint16_t>(200);
    m_rowHeight = record.at<uint16_t>(3934);
    m_interval = record.at<uint16_t>(202);
    m_fontSize = record.at<uint16_t>(55);
    m_condition = record.condition();
    // The six column blocks lie 554 bytes apart from offset 313, so block 2 starts at 313 + 1108 =
    // 1421.
    for (int k = 0; k < 6; ++k)
        m_columns[k] = record.at<AlarmHistoryColumnBlock>(313 + 554 * k);

    QPalette p = palette();
    // The part's own text is made transparent, so only the child cells show text.
    p.setColor(QPalette::WindowText, Qt::transparent);
    setPalette(p);
    QFont font(QString::fromLatin1(kFontFamily));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    // Pixel size from the configured size: 12 gives int(11 * 1.105 + 0.5) = 12, and it never goes
    // below 1.
    font.setPixelSize(std::max(1, int((m_fontSize - 1) * 1.105 + 0.5)));
    setFont(font);
    setLineWidth(m_frameWidth);
    setColumns();
}

void HMI_AlarmHistory::setBackground(const QByteArray &picture) {
    // The old pixmap is dropped first, so an empty or unreadable picture leaves no background at
    // all.
    m_picture = QPixmap();
    if (!picture.isEmpty()) m_picture.loadFromData(picture);
}

// The alpha for every colour of the part is the top byte of the frame colour.
QColor HMI_AlarmHistory::withAlpha(uint32_t rgb) const {
    return partframe::colorWithAlpha(rgb, int(m_frameColour >> 24));
}

// Bit 17 of option A turns the frame on, and while it is on, cells and row lines shift by the
// frame width.
int HMI_AlarmHistory::frameOffset() const {
    return (m_optionA & (1u << 17)) ? m_frameWidth : 0;
}

QString HMI_AlarmHistory::utf16Text(int offset, int units) const {
    return utf16Field(reinterpret_cast<const uint16_t *>(m_record.bytes.data() + offset), units);
}

// Reads the device through a copy of the tag stored in the record and returns the value that was
// read.
int32_t HMI_AlarmHistory::readTag(int offset) const {
    DeviceTag tag = m_record.at<DeviceTag>(offset);
    plcAccess.readDevice(tag);
    return tag.value;
}

// Rows run from 0 to m_rows inclusive because row 0 is the header. Cells are stored row by row:
// with 3 shown columns, row 2 column 1 is index 7. value() gives nullptr past the end.
QLabel *HMI_AlarmHistory::cell(int row, int column) const {
    const int columns = int(m_shownColumns.size());
    if (row < 0 || row > m_rows || column < 0 || column >= columns) return nullptr;
    return m_cells.value(row * columns + column);
}

QString HMI_AlarmHistory::cellText(int row, int column) const {
    const QLabel *c = cell(row, column);
    return c ? c->text() : QString();
}

bool HMI_AlarmHistory::cellFilled(int row, int column) const {
    const QLabel *c = cell(row, column);
    return c && c->autoFillBackground();
}

bool HMI_AlarmHistory::cellVisible(int row, int column) const {
    const QLabel *c = cell(row, column);
    return c && !c->isHidden();
}

void HMI_AlarmHistory::setColumns() {
    // Occur and Message always come first, then Restore to Count in that order where the block's
    // shown bit is set. Labels are appended, so this is meant to run once.
    m_shownColumns = {OccurColumn, MessageColumn};
    for (int k = RestoreColumn; k <= CountColumn; ++k)
        if (m_columns[k].shown()) m_shownColumns.append(k);
    const int offset = frameOffset();
    // Count can only be last when it is shown, so this test tells whether it is shown; that
    // column's data cells are right-aligned.
    const bool countShown = m_shownColumns.last() == CountColumn;
    // The low four bits of option A are the indent of the first column.
    const int indent = int(m_optionA & 0xF);
    for (int row = 0; row <= m_rows; ++row) {
        int x = offset;
        for (int place = 0; place < m_shownColumns.size(); ++place) {
            const int k = m_shownColumns[place];
            const int width = m_record.at<uint16_t>(3936 + 2 * k);
            auto *label = new QLabel(this);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            QFont f = font();
            f.setPixelSize(std::max(1, int(m_fontSize) - 1));
            label->setFont(f);
            QPalette p = label->palette();
            if (row == 0) {
                // With a frame, the header starts one pixel above the frame offset.
                label->setGeometry(x, offset ? offset - 1 : 0, width, m_rowHeight);
                label->setText(utf16Field(m_columns[k].title, 128));
                p.setColor(QPalette::WindowText, withAlpha(m_headerColour));
            } else {
                // Data row r sits at rowHeight * r + offset: with a height of 20 and an offset of
                // 2, row 3 is at y = 62.
                label->setGeometry(x, m_rowHeight * row + offset, width, m_rowHeight);
                // Data cells start in column 0's colour. rebuild later recolours the message cells
                // and the restore and check cells.
                p.setColor(QPalette::WindowText, withAlpha(m_columns[0].colour));
                // White is the fill of the cursor row. rebuild turns autoFillBackground on only
                // for that row.
                p.setColor(QPalette::Window, Qt::white);
                label->setAutoFillBackground(false);
                if (countShown && place == m_shownColumns.size() - 1)
                    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            if (place == 0) label->setIndent(indent);
            label->setPalette(p);
            m_cells.append(label);
            x += width;
        }
    }
}

// Display mode 3 shows the block's fixed text whatever the time. Otherwise the format is read up
// to 30 chars without needing a terminator and applied in local time.
QString HMI_AlarmHistory::formatTime(int column, int64_t seconds) const {
    const AlarmHistoryColumnBlock &block = m_columns[column];
    if (block.displayMode() == 3) return utf16Field(block.fixedText, 128);
    const QString format =
        QString::fromLatin1(block.format, int(qstrnlen(block.format, sizeof block.format)));
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).toString(format);
}

// ---- events ----

bool HMI_AlarmHistory::event(QEvent *e) {
    // Deferred deletion is passed on before the shrink is touched.
    if (e->type() == QEvent::DeferredDelete) return QLabel::event(e);
    // The shrink is applied on every event, on whether the part's security level exceeds the
    // current user's.
    m_shrunk = m_shrink.apply(*this, m_securityLevel > securityStore.currentLevel());
    const int type = int(e->type());
    if (e->type() == partevents::PartRefreshEvent) {
        // The gate uses the milliseconds within the current minute against interval * 100 ms: an
        // interval of 5 allows a rebuild at most every 500 ms. The difference is absolute, so a
        // wrap past the minute counts as a large gap.
        const QTime t = clk::now().time();
        const int now = t.second() * 1000 + t.msec();
        if (std::abs(now - m_lastRebuild) >= int(m_interval) * 100) {
            m_lastRebuild = now;
            rebuild();
        }
        return true;
    }
    if (e->type() == partevents::PartTickEvent) {
        blink();
        return true;
    }
    if (partevents::isListCommand(type)) {
        // A user below the part's level reaches neither the history nor the PLC through it.
        if (!m_shrunk && command(type)) rebuild();
        return true;
    }
    // While shrunk, every other event is swallowed, mouse presses included.
    if (m_shrunk) return true;
    return QLabel::event(e);
}

bool HMI_AlarmHistory::command(int type) {
    // Returns true when the view must be rebuilt. index is the record under the cursor, and
    // atRecord guards every command that uses it.
    const std::vector<AlarmHistoryRecord *> list = alarmHistoryManager.records(m_group);
    const int n = int(list.size());
    const int rows = m_rows;
    const int index = m_top + m_cursorRow;
    const bool atRecord = index >= 0 && index < n;
    switch (type) {
    case 11600:
        // Cursor mode starts only when the group holds records.
        if (n == 0) return false;
        m_cursorMode = true;
        return true;
    case 11601:
        m_cursorMode = false;
        m_cursorRow = 0;
        m_top = 0;
        return true;
    case 11602:
        // At row 0 the view scrolls back by one record; otherwise the cursor moves up within the
        // page.
        if (!m_cursorMode) return false;
        if (m_cursorRow == 0 && m_top > 0) --m_top;
        if (m_cursorRow > 0) --m_cursorRow;
        return true;
    case 11603:
        // With 5 rows, 10 records, cursor row 4 and top 0: the row becomes 5, which equals rows,
        // so top becomes 1 and the row returns to 4. The cursor stays on the last row while the
        // view scrolls.
        if (!m_cursorMode) return false;
        if (m_cursorRow < n - 1) ++m_cursorRow;
        if (m_cursorRow == rows && rows > 0) {
            if (m_top + m_cursorRow < n) ++m_top;
            --m_cursorRow;
        }
        return true;
    case 11604:
        // Pages back only when a whole page lies above.
        if (!m_cursorMode) return false;
        if (m_top >= rows) m_top -= rows;
        return true;
    case 11605:
        // Pages forward only when a whole next page fits: with 5 rows and 12 records, top 0 goes
        // to 5, but top 5 stays because 15 > 12.
        if (!m_cursorMode || n <= rows) return false;
        if (m_top + 2 * rows <= n) m_top += rows;
        return true;
    case 11606: {
        // Only an inactive record can be deleted. The cursor and top step back when the deletion
        // left them past the end, and an empty group leaves cursor mode.
        if (!m_cursorMode || !atRecord || list[std::size_t(index)]->active) return false;
        alarmHistoryManager.deleteRecord(m_group, uint16_t(index));
        const int left = n - 1;
        if (index >= left && index > 0) --m_cursorRow;
        if (m_top + rows > left && m_top > 0) --m_top;
        if (left == 0) {
            m_cursorMode = false;
            m_cursorRow = 0;
        }
        m_cursorRow = std::max(m_cursorRow, 0);
        return true;
    }
    case 11607:
        // Clears the whole group, works without the cursor and rewrites the group's file.
        alarmHistoryManager.clearGroup(m_group);
        m_cursorMode = false;
        m_cursorRow = 0;
        m_top = 0;
        alarmHistoryManager.rewriteFile(m_group);
        return true;
    case 11608:
        if (!m_cursorMode || !atRecord) return false;
        // Stamps the check time and stores the record in the file.
        list[std::size_t(index)]->checkTime = nowSeconds();
        alarmHistoryManager.updateRecordInFile(m_group, list[std::size_t(index)]);
        return true;
    case 11609:
        // The Detail message is allowed only while the touch action (low nibble of option B) is 1.
        if (!m_cursorMode || !atRecord || (m_optionB & 0xF) != 1) return false;
        showMessage(*list[std::size_t(index)], true);
        return true;
    case 11610:
        if (!(m_optionA & (1u << 14))) return false;
        exportCsv();
        return true;
    case 11611:
        if (!m_cursorMode || !atRecord) return false;
        return resetRecord(list[std::size_t(index)]);
    case 11612:
        // With bit 27 of option A, the group is suspended and the archive of the date read from
        // the PLC is shown. Command 11613 goes back to the current records.
        if (m_optionA & (1u << 27)) {
            m_cursorMode = false;
            m_top = 0;
            alarmHistoryManager.setSuspended(m_group, 1);
            readArchiveDate();
            alarmHistoryManager.showArchive(m_group, m_archiveDate);
        }
        return true;
    case 11613:
        if (m_optionA & (1u << 27)) {
            m_cursorMode = false;
            m_top = 0;
            alarmHistoryManager.showCurrent(m_group);
            alarmHistoryManager.setSuspended(0, 0);
        }
        return true;
    default:
        return false;
    }
}

bool HMI_AlarmHistory::resetRecord(AlarmHistoryRecord *record) {
    // A reset is done once per record: the record must track restoring and have no restore time
    // yet. Afterwards the restore time is set and blinking stops.
    if (!record->restoreTracking || record->restoreTime != 0) return false;
    const AlarmHistoryDeviceRecord *device =
        alarmHistoryManager.device(uint8_t(record->group), uint8_t(record->device));
    if (!device) return false;
    DeviceTag tag = device->tag;
    int32_t value = int32_t(alarmHistoryManager.resetValue(uint8_t(record->group), uint8_t(record->device)));
    tag.value = value;
    // For a bit write into a word, the bits below and above bit b are kept. With b = 3, a word of
    // 0xAF and a value of 0: low = 7, high = 0xA, giving (0xA << 4) + 0 + 7 = 0xA7. high is cut to
    // 16 bits.
    if (tag.kind == 2 && tag.writeMode() == 1) {
        // Only bit b of the word changes; the bits around it are written back as they are.
        const int b = tag.bitNumber();
        plcAccess.readDevice(tag);
        const uint32_t current = uint32_t(tag.value);
        const uint32_t low = uint16_t(current & ((1u << b) - 1));
        const uint32_t high = uint16_t(current >> (b + 1));
        value = int32_t((high << (b + 1)) + (uint32_t(value) << b) + low);
    }
    plcAccess.writeDevice(tag, value, {}, QStringLiteral("AlarmHistory Reset"));
    record->restoreTime = nowSeconds();
    record->blink = 0;
    alarmHistoryManager.updateRecordInFile(m_group, record);
    return true;
}

void HMI_AlarmHistory::readArchiveDate() {
    // Reads three words in a row from the tag at 246, moving the address by 1 and the byte offset
    // by 2 each time. The first word stays unpadded and the next two are padded to two digits: 1,
    // 2, 3 gives "10203".
    DeviceTag tag = m_record.at<DeviceTag>(246);
    QString parts[3];
    for (QString &part : parts) {
        plcAccess.readDevice(tag);
        part = QString::number(uint32_t(tag.value));
        tag.address += 1;
        tag.offset += 2;
    }
    m_archiveDate = parts[0] + parts[1].rightJustified(2, QLatin1Char('0')) +
                    parts[2].rightJustified(2, QLatin1Char('0'));
}

uint16_t HMI_AlarmHistory::actionNumber(const AlarmHistoryRecord &record) const {
    // With bit 14 of option B, the value of the tag at 4000 is added to the record's action
    // number.
    const int32_t extra = (m_optionB & (1u << 14)) ? readTag(4000) : 0;
    return uint16_t(record.actionNumber + extra);
}

void HMI_AlarmHistory::showMessage(const AlarmHistoryRecord &record, bool setButtonSize) {
    // Does nothing without a global message box. When bits 20-21 of option B are 0, the text comes
    // by number alone. Otherwise it uses a comment group from the tag at 4021 (bit 22) or the
    // record at 3954, and group 0 shows an empty box.
    HMI_MessageBox *box = globalMessageBox.data();
    if (!box) return;
    const uint16_t number = actionNumber(record);
    if (((m_optionB >> 20) & 0x3) == 0) {
        box->setTextById(number, 0, true);
        box->setTitle(QStringLiteral("%1").arg(number));
    } else {
        const uint16_t group =
            (m_optionB & (1u << 22)) ? uint16_t(readTag(4021)) : m_record.at<uint16_t>(3954);
        if (group != 0) {
            box->setTextById(number, group, true);
            box->setTitle(QStringLiteral("%1-%2").arg(group).arg(record.actionNumber));
        } else {
            box->setText(QString(), true);
            box->setTitle(QString());
        }
    }
    if (setButtonSize) {
        // The 60 x 20 button is scaled by the screen against 320: a 640 x 480 page gives 120 x 30.
        // The hook wins over the current page.
        QPointF scale(1, 1);
        if (alarmHistoryScreenHooks().screenScale)
            scale = alarmHistoryScreenHooks().screenScale();
        else if (currentPage)
            scale = QPointF(currentPage->width() / 320.0, currentPage->height() / 320.0);
        box->setButtonSize(uint16_t(60 * scale.x()), uint16_t(20 * scale.y()));
    }
    box->show();
}

// ---- rebuild ----

void HMI_AlarmHistory::rebuild() {
    const QString today = todayText();
    // A new day clears the group and rewrites its file before the list is read.
    if (today.toInt() != m_storedDate.toInt()) {
        m_storedDate = today;
        alarmHistoryManager.clearGroup(m_group);
        alarmHistoryManager.rewriteFile(m_group);
    }
    const std::vector<AlarmHistoryRecord *> list = alarmHistoryManager.records(m_group);
    // A blocking condition stops here and leaves the cells as they were, but only after the day
    // check has run.
    if (m_condition.mode() != 0 && ValueHelpers::conditionBlocked(m_condition)) return;
    checkTriggers();
    if (m_optionA & (1u << 21)) updateTitlesFromComments();

    const int n = int(list.size());
    const int columns = int(m_shownColumns.size());
    const QString parentName = parentWidget() ? parentWidget()->objectName() : QString();
    for (int r = 0; r < m_rows; ++r) {
        const int index = m_top + r;
        // Equal to index >= n: rows past the last record are emptied and unfilled.
        if (r >= n - m_top) {
            for (int c = 0; c < columns; ++c) {
                QLabel *label = cell(r + 1, c);
                label->setAutoFillBackground(false);
                label->setText(QString());
            }
            continue;
        }
        const AlarmHistoryRecord &record = *list[std::size_t(index)];
        // Only the cursor row is filled, with the white window colour set in setColumns.
        const bool marked = m_cursorMode && r == m_cursorRow;
        for (int c = 0; c < columns; ++c)
            cell(r + 1, c)->setAutoFillBackground(marked);
        cell(r + 1, 0)->setText(formatTime(OccurColumn, record.occurTime));

        int number = record.commentNumber;
        // With bit 13 of option B, the value of the tag at 3979 is added to the comment number.
        if (m_optionB & (1u << 13)) number += readTag(3979);
        int size = 0;
        QString text;
        // Bits 4-5 of option B pick between the list comment and a group comment. The group comes
        // from the tag at 3958 (bit 15) or the record at 3956.
        if (((m_optionB >> 4) & 0x3) == 0) {
            text = commentStore.listText(number, &size);
        } else {
            const int group = (m_optionB & (1u << 15)) ? readTag(3958) : m_record.at<uint16_t>(3956);
            text = commentStore.text(parentName, group, number, &size);
        }
        QString joined;
        // Comment lines are joined with spaces, keeping a trailing one: "A\nB" becomes "A B ".
        if (!text.isEmpty())
            for (const QString &piece : text.split(QLatin1Char('\n')))
                joined += piece + QLatin1Char(' ');
        QLabel *message = cell(r + 1, 1);
        QFont f(QString::fromLatin1(kFontFamily));
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        // The comment's own size wins; otherwise the cell size of m_fontSize - 1 is used.
        f.setPixelSize(std::max(1, size > 0 ? size : int(m_fontSize) - 1));
        message->setFont(f);
        QPalette p = message->palette();
        p.setColor(QPalette::WindowText, withAlpha(entryColour(record.commentEntry)));
        message->setPalette(p);
        message->setText(joined);

        // The other columns are filled by column number. Restore and check stay empty while their
        // time is 0, and each time column takes its block's colour.
        for (int c = 2; c < columns; ++c) {
            const int k = m_shownColumns[c];
            QLabel *label = cell(r + 1, c);
            QString value;
            if (k == RestoreColumn || k == CheckColumn) {
                const int64_t t = k == RestoreColumn ? record.restoreTime : record.checkTime;
                if (t != 0) value = formatTime(k, t);
                QPalette cp = label->palette();
                cp.setColor(QPalette::WindowText, withAlpha(m_columns[k].colour));
                label->setPalette(cp);
            } else if (k == AccumulatedColumn) {
                value = record.accumulatedText();
            } else {
                value = QString::number(record.count);
            }
            label->setText(value);
        }
    }
}

void HMI_AlarmHistory::updateTitlesFromComments() {
    // Bit 23 of option A takes titles from a comment group instead of the list. The group comes
    // from the tag at 292 (bit 24) or the byte at 290. Unlike message cells, lines are joined with
    // no trailing space.
    const bool fromGroup = m_optionA & (1u << 23);
    const int group = (m_optionA & (1u << 24)) ? readTag(292) : m_record.at<uint8_t>(290);
    const QString parentName = parentWidget() ? parentWidget()->objectName() : QString();
    for (int c = 0; c < m_shownColumns.size(); ++c) {
        const uint16_t number = m_columns[m_shownColumns[c]].titleComment;
        int size = 0;
        const QString text = fromGroup ? commentStore.text(parentName, group, number, &size)
                                       : commentStore.listText(number, &size);
        const CommentEntry entry =
            fromGroup ? commentStore.groupEntry(group, number) : commentStore.entry(number);
        QLabel *label = cell(0, c);
        QFont f = label->font();
        f.setPixelSize(std::max(1, size > 0 ? size : int(m_fontSize) - 1));
        label->setFont(f);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, withAlpha(entryColour(entry)));
        label->setPalette(p);
        label->setText(text.split(QLatin1Char('\n')).join(QLatin1Char(' ')));
    }
}

void HMI_AlarmHistory::blink() {
    // The tick count drives blinking. Byte 10 of the comment entry picks a period of 8, 4 or 2
    // ticks, and the message is hidden on one tick of each period: with period 4, on ticks 4, 8
    // and so on.
    ++m_tickCount;
    const std::vector<AlarmHistoryRecord *> list = alarmHistoryManager.records(m_group);
    const int n = int(list.size());
    const int shown = std::min<int>(m_rows, n);
    for (int r = 0; r < shown; ++r) {
        QLabel *message = cell(r + 1, 1);
        if (!message) continue;
        const int index = m_top + r;
        if (index >= n) {
            message->show();
            continue;
        }
        const AlarmHistoryRecord &record = *list[std::size_t(index)];
        const uint8_t code = record.commentEntry[10];
        if (record.blink && code >= 1 && code <= 3) {
            m_blinkPeriod = code == 1 ? 8 : code == 2 ? 4 : 2;
            message->setVisible(m_tickCount % m_blinkPeriod != 0);
        } else {
            message->show();
        }
    }
}

// ---- touch and painting ----

void HMI_AlarmHistory::mousePressEvent(QMouseEvent *e) {
    // A press that only wakes the backlight does nothing more. Bit 12 of option B enables touch.
    // The row is y / rowHeight, where row 0 is the header and row r holds record top + r - 1.
    if (m_shrunk) return;
    if (presshooks::wakeBacklight()) return;
    if (!(m_optionB & (1u << 12)) || m_rowHeight == 0) return;
    const std::vector<AlarmHistoryRecord *> list = alarmHistoryManager.records(m_group);
    const int r = int(e->position().y()) / m_rowHeight;
    if (r <= 0 || r > m_rows || m_top + r - 1 >= int(list.size())) return;
    const AlarmHistoryRecord &record = *list[std::size_t(m_top + r - 1)];
    const uint8_t action = m_optionB & 0xF;
    // The beep sounds only for a non-zero action and when touch sound is on.
    if (action != 0 && systemValues.touchSound) platform::beep(kBeepHz, kBeepMs);
    const uint16_t number = actionNumber(record);
    AlarmHistoryScreenHooks &hooks = alarmHistoryScreenHooks();
    if (action == 1) {
        showMessage(record, false);
    } else if (action == 2) {
        // Action 2 toggles popup window 1: it closes the window when that number is already shown
        // there and opens it otherwise. Hooks take over from the screen loader when they are set.
        const uint16_t shown =
            stationScreenField(systemValues.stationNumber, StationScreenField::PopupWindow1);
        if (shown == number) {
            if (hooks.closePopup1)
                hooks.closePopup1(number);
            else
                screenLoader.closeOverlapWin(0, number);
        } else if (hooks.openPopup1) {
            hooks.openPopup1(number);
        } else {
            screenLoader.openOverlapWin(0, number);
        }
    } else if (action == 3) {
        // Action 3 changes to the page with the action number, through the hook when one is set.
        if (hooks.changePage)
            hooks.changePage(number);
        else
            screenControl.changeScreen(number);
    }
}

void HMI_AlarmHistory::paintEvent(QPaintEvent *e) {
    // The picture (bit 16 of option A) is drawn inside the frame. A separator sits under each row,
    // including the header. The frame pen is twice the frame width because the drawn rectangle is
    // the widget's edge.
    QLabel::paintEvent(e);
    QPainter painter(this);
    const bool framed = m_optionA & (1u << 17);
    if ((m_optionA & (1u << 16)) && !m_picture.isNull()) {
        const int inset = framed ? m_frameWidth : 0;
        painter.drawPixmap(rect().adjusted(inset, inset, -inset, -inset), m_picture);
    }
    QPen pen(withAlpha(m_frameColour));
    painter.setPen(pen);
    const int offset = framed ? m_frameWidth : 0;
    for (int i = 1; i <= m_rows; ++i)
        painter.drawLine(0, i * m_rowHeight + offset, width(), i * m_rowHeight + offset);
    if (framed) {
        QPen framePen(withAlpha(m_frameColour), 2 * m_frameWidth, m_frameStyle);
        painter.setPen(framePen);
        painter.drawRect(rect());
    }
}
