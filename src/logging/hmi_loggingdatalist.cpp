/*
 * Shows samples of one logging block as a Qt table. The constructor reads position, size, colours
 * and counts from fixed byte offsets of a packed payload; setOptions, allocateColumns and
 * setColumn then supply option bits and per-column records, and buildTable uses those columns, so
 * they must be set before it runs. On tick events refreshRows pulls new samples from loggingEngine
 * into a local oldest-first copy (m_raw, m_times), computes per-column shown values, and showRows
 * writes them as text. While the user's security level is too low the widget shrinks to zero size
 * and ignores events.
 */
#include "logging/hmi_loggingdatalist.h"

#include "core/commentstore.h"
#include "core/params.h"
#include "core/plcaccess.h"
#include "core/securitystore.h"
#include "logging/loggingengine.h"
#include "platform/beep.h"
#include "screen/partevents.h"

#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr const char *kFontFamily = "AR HeiU20 Medium";
constexpr int kBeepHz = 4000;
constexpr int kBeepMs = 150;

// Copies sizeof(T) bytes from byte offset at, so odd offsets such as 43 or 87 read correctly
// whatever their alignment; nothing checks the payload length.
template <typename T> T field(const char *payload, int at) {
    T value;
    std::memcpy(&value, payload + at, sizeof value);
    return value;
}

// Bits 3-4 of the options pick one of four formats; for example options 0x10 gives (0x10 >> 3) & 3
// = 2, which is "dd:hh:mm".
QString timeFormat(uint32_t options) {
    static const char *const formats[] = {"hh:mm:ss", "hh:mm", "dd:hh:mm", "hh"};
    return QString::fromLatin1(formats[(options >> 3) & 3]);
}

// Bits 5-6 pick the date order; for example options 0x60 gives 3, which is "yyyy/MM/dd".
QString dateFormat(uint32_t options) {
    static const char *const formats[] = {"MM/dd/yyyy", "dd/MM/yyyy", "dd.MM.yyyy", "yyyy/MM/dd"};
    return QString::fromLatin1(formats[(options >> 5) & 3]);
}

// Display kinds 0 to 4 are numbers; formatValue prints kinds 5 and 6 as characters and leaves any
// other kind blank.
bool numericKind(uint8_t kind) {
    return kind <= 4;
}

} // namespace

// The stored x and y are applied only in buildTable, after setOptions has supplied the offsets dx
// and dy.
HMI_LoggingDataList::HMI_LoggingDataList(QWidget *parent, const char *payload) : QTableWidget(parent) {
    setObjectName(QStringLiteral("LoggingDataList"));
    m_x = field<int16_t>(payload, 43);
    m_y = field<int16_t>(payload, 45);
    m_width = field<uint16_t>(payload, 47);
    m_height = field<uint16_t>(payload, 49);
    m_tableColour = field<uint32_t>(payload, 55);
    m_fontSize = field<uint16_t>(payload, 63);
    m_rowHeight = field<uint16_t>(payload, 71);
    m_highlightColour = field<uint32_t>(payload, 73);
    m_securityLevel = field<uint8_t>(payload, 77);
    m_rows = field<uint16_t>(payload, 82);
    m_columnCount = field<uint8_t>(payload, 84);
    m_commentGroup = field<uint16_t>(payload, 85);
    m_groupTag = field<DeviceTag>(payload, 87);
    resize(m_width, m_height);
}

void HMI_LoggingDataList::setOptions(uint32_t options, int16_t dx, int16_t dy) {
    m_options = options;
    m_dx = dx;
    m_dy = dy;
}

// A record size that differs from LoggingListColumn leaves the list empty, so every later
// setColumn call is ignored and the table gets no columns.
void HMI_LoggingDataList::allocateColumns(uint16_t count, uint16_t recordSize) {
    if (recordSize != sizeof(LoggingListColumn)) count = 0;
    m_columns.assign(count, LoggingListColumn{});
}

void HMI_LoggingDataList::setColumn(uint16_t index, const char *record) {
    // An index past the allocated count or a null record is ignored; otherwise the bytes are
    // copied raw and must hold a whole LoggingListColumn.
    if (index < m_columns.size() && record) std::memcpy(&m_columns[index], record, sizeof(LoggingListColumn));
}

void HMI_LoggingDataList::allocatePictureData(uint32_t length) {
    m_picture = QByteArray(qsizetype(length), '\0');
}

QColor HMI_LoggingDataList::withAlpha(uint32_t rgb) const {
    // Red is in the low byte, blue in bits 16-23, and the alpha always comes from the top byte of
    // m_tableColour, not from rgb, so every colour in the table shares one transparency.
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF), int(m_tableColour >> 24));
}

Qt::Alignment HMI_LoggingDataList::columnAlignment(int column) const {
    // Alignment code 1 centres, 2 aligns right, and anything else, including a column without a
    // record, aligns left.
    const uint8_t a = column < int(m_columns.size()) ? m_columns[std::size_t(column)].alignment() : 0;
    const Qt::Alignment h = a == 1 ? Qt::AlignHCenter : a == 2 ? Qt::AlignRight : Qt::AlignLeft;
    return h | Qt::AlignVCenter;
}

void HMI_LoggingDataList::buildTable() {
    // The column count is what the record announces and the columns that came with it.
    const int columns = std::min<int>(m_columnCount, int(m_columns.size()));
    int width = 0;
    for (int c = 0; c < columns; ++c)
        width += m_columns[std::size_t(c)].width;
    // One header row plus m_rows data rows, capped at the stored height; for example 10 rows of 20
    // px give 220, or m_height if smaller.
    const int height = std::min<int>((m_rows + 1) * m_rowHeight, m_height);
    width = std::min<int>(width, m_width);

    QFont font(QString::fromLatin1(kFontFamily));
    font.setPixelSize(std::max<int>(1, m_fontSize));
    setFont(font);
    setGeometry(m_x + m_dx, m_y + m_dy, width, height);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::Box);
    setRowCount(m_rows);
    setColumnCount(columns);

    for (int c = 0; c < columns; ++c) {
        auto *item = new QTableWidgetItem;
        item->setTextAlignment(columnAlignment(c));
        setHorizontalHeaderItem(c, item);
    }
    horizontalHeader()->setFixedHeight(m_rowHeight + 4);
    verticalHeader()->setFixedWidth(0);
    verticalHeader()->hide();

    // Cells use the table colour, and the window behind them is white with the same alpha.
    QPalette p = palette();
    p.setColor(QPalette::Base, withAlpha(m_tableColour));
    QColor white(Qt::white);
    white.setAlpha(int(m_tableColour >> 24));
    p.setColor(QPalette::Window, white);
    setPalette(p);

    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(columnAlignment(c));
            item->setBackground(withAlpha(m_tableColour));
            // The text colour starts equal to the background; showRows sets each column's own
            // colour once a row has data.
            item->setForeground(withAlpha(m_tableColour));
            setItem(r, c, item);
        }
        setRowHeight(r, m_rowHeight);
    }
    for (int c = 0; c < columns; ++c)
        setColumnWidth(c, m_columns[std::size_t(c)].width);
    setTitles();

    // A bar that is disabled at this point gets no sound. valueChanged is connected too, so every
    // scroll step beeps, including those made by the up and down events.
    for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()}) {
        if (!bar->isEnabled()) continue;
        connect(bar, &QScrollBar::sliderPressed, this, &HMI_LoggingDataList::sliderSound);
        connect(bar, &QScrollBar::sliderReleased, this, &HMI_LoggingDataList::sliderSound);
        connect(bar, &QScrollBar::sliderMoved, this, &HMI_LoggingDataList::sliderSound);
        connect(bar, &QScrollBar::valueChanged, this, &HMI_LoggingDataList::sliderSound);
    }
    // Columns 0, 1 and 2 hold the row number, date and time (see showRows); option bits 2, 1 and 0
    // show them, and bit 15 shows the header.
    setColumnHidden(2, !(m_options & 0x1));
    setColumnHidden(1, !(m_options & 0x2));
    setColumnHidden(0, !(m_options & 0x4));
    if (!(m_options & 0x8000)) horizontalHeader()->hide();
    show();
}

void HMI_LoggingDataList::setTitles() {
    // Bit 13 uses comments instead of each column's own title; bits 8-9 choose the comment source,
    // and with a non-zero source bit 10 takes the group number from the PLC device instead of the
    // stored m_commentGroup.
    const bool comments = m_options & (1u << 13);
    const uint8_t source = (m_options >> 8) & 3;
    int group = m_commentGroup;
    if (comments && source != 0 && (m_options & (1u << 10))) {
        DeviceTag tag = m_groupTag;
        plcAccess.readDevice(tag);
        group = tag.value;
    }
    for (int c = 0; c < columnCount(); ++c) {
        QTableWidgetItem *item = horizontalHeaderItem(c);
        if (!item) continue;
        const LoggingListColumn &column = m_columns[std::size_t(c)];
        if (!comments) {
            QString title;
            // The title is a fixed array of UTF-16 units ending at the first zero unit.
            for (uint16_t unit : column.title) {
                if (unit == 0) break;
                title.append(QChar(unit));
            }
            item->setText(title);
            item->setForeground(withAlpha(column.colour));
            continue;
        }
        int size = 0;
        QString text;
        uint32_t colour = 0;
        if (source == 0) {
            text = commentStore.listText(column.commentNumber, &size);
            // The header colour is the four bytes after the first two of the comment entry.
            std::memcpy(&colour, commentStore.entryAt(column.commentNumber)->data() + 2, 4);
        } else {
            const QString parentName = parentWidget() ? parentWidget()->objectName() : QString();
            text = commentStore.text(parentName, group, column.commentNumber, &size);
            std::memcpy(&colour, commentStore.groupEntryAt(group, column.commentNumber)->data() + 2, 4);
        }
        QString joined;
        // Lines of a multi-line comment become one header line, each followed by a space, so the
        // title ends in a space.
        for (const QString &piece : text.split(QLatin1Char('\n')))
            joined += piece + QLatin1Char(' ');
        QFont font(QString::fromLatin1(kFontFamily));
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        // The comment's own size when positive, else the list's font size, and never below 1
        // pixel.
        font.setPixelSize(std::max(1, size > 0 ? size : int(m_fontSize)));
        item->setFont(font);
        item->setText(joined);
        item->setForeground(withAlpha(colour));
    }
}

void HMI_LoggingDataList::sliderSound() {
    if (systemValues.touchSound) platform::beep(kBeepHz, kBeepMs);
}

bool HMI_LoggingDataList::event(QEvent *e) {
    // Deletion is passed on first so a list hidden by security can still be destroyed.
    if (e->type() == QEvent::DeferredDelete) return QTableWidget::event(e);
    // Below the required level every other event is swallowed and the size is saved once; the
    // first event after the level suffices restores it.
    if (m_securityLevel > securityStore.currentLevel()) {
        // The show and hide bookkeeping still happens, so the list refreshes after a login.
        if (e->type() == QEvent::Show) m_divisor = 2;
        if (e->type() == QEvent::Hide) m_initialised = false;
        if (width() != 0 || height() != 0) {
            m_savedWidth = width();
            m_savedHeight = height();
            resize(0, 0);
        }
        return true;
    }
    if (m_savedWidth != 0 && m_savedHeight != 0) {
        resize(m_savedWidth, m_savedHeight);
        m_savedWidth = m_savedHeight = 0;
    }
    const int type = int(e->type());
    if (e->type() == partevents::PartTickEvent) {
        // With m_divisor at 2, every second tick refreshes.
        if (m_divisor != 0 && ++m_tickCount >= m_divisor) {
            m_tickCount = 0;
            refreshRows();
        }
        return true;
    }
    // kLoggingListUp scrolls up one step and the event number after it scrolls down one step.
    if (type == partevents::kLoggingListUp || type == partevents::kLoggingListUp + 1) {
        QScrollBar *bar = verticalScrollBar();
        if (bar->isEnabled()) bar->setValue(bar->value() + (type == partevents::kLoggingListUp ? -1 : 1));
        return true;
    }
    return QTableWidget::event(e);
}

void HMI_LoggingDataList::showEvent(QShowEvent *e) {
    m_divisor = 2;
    QTableWidget::showEvent(e);
}

void HMI_LoggingDataList::hideEvent(QHideEvent *e) {
    // Makes the next refresh reread the whole buffer instead of appending only the new slots.
    m_initialised = false;
    QTableWidget::hideEvent(e);
}

void HMI_LoggingDataList::clearCells() {
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem *it = item(r, c)) it->setText(QString());
}

bool HMI_LoggingDataList::acknowledgeClear() {
    // A changed generation means the engine cleared the block since last seen. It is recorded and
    // the engine flag reset even before any copy exists; true is returned only when a copy was
    // wiped, which ends that refresh.
    const uint32_t generation = loggingEngine.clearGeneration(m_blockId);
    if (generation == m_clearGeneration) return false;
    m_clearGeneration = generation;
    loggingEngine.resetClearedFlag(m_blockId);
    if (!m_allocated) return false;
    std::fill(m_raw.begin(), m_raw.end(), 0);
    std::fill(m_shown.begin(), m_shown.end(), 0);
    std::fill(m_times.begin(), m_times.end(), 0);
    m_full = m_initialised = false;
    m_held = 0;
    m_lastN = 0;
    clearCells();
    return true;
}

void HMI_LoggingDataList::fillCopy(const LoggingSampleTable &table, int first, int count) {
    // Copies count ring slots starting at first into positions 0 upward, oldest first; with
    // capacity 5, first 3 and count 5 the slots are 3, 4, 0, 1, 2.
    for (int i = 0; i < count; ++i) {
        const int slot = (first + i) % m_capacity;
        std::copy_n(&table.values[std::size_t(slot) * m_channels], m_channels,
                    &m_raw[std::size_t(i) * m_channels]);
        m_times[std::size_t(i)] = table.times[std::size_t(slot)];
    }
}

void HMI_LoggingDataList::putSlot(const LoggingSampleTable &table, int slot) {
    // When the copy is full, everything moves one place toward the front, dropping the oldest, and
    // the new slot goes last; capacity 3 holding A, B, C becomes B, C, D.
    int place = m_held;
    if (m_full) {
        std::move(m_raw.begin() + m_channels, m_raw.end(), m_raw.begin());
        std::move(m_times.begin() + 1, m_times.end(), m_times.begin());
        place = m_capacity - 1;
    } else {
        m_held = std::min(m_held + 1, m_capacity);
        m_full = m_held == m_capacity;
    }
    std::copy_n(&table.values[std::size_t(slot) * m_channels], m_channels,
                &m_raw[std::size_t(place) * m_channels]);
    m_times[std::size_t(place)] = table.times[std::size_t(slot)];
}

void HMI_LoggingDataList::refreshRows() {
    const LoggingEngine::Block *block = loggingEngine.blockById(m_blockId);
    if (!block || !block->laidOut) return;
    const LoggingBlockRecord &rec = block->record;
    const int cap = block->capacity();
    const int channels = block->channelCount();

    // A clear is handled before the new-sample check, so it is seen even when no sample arrived.
    if (rec.clearInUse() && acknowledgeClear()) return;
    if (!loggingEngine.newSampleFlag(m_blockId)) return;
    // Sample kind 3 refreshes only while the trigger bit is on, and kind 4 only while it is off.
    if (rec.sampleKind() == 3 || rec.sampleKind() == 4) {
        DeviceTag trigger = rec.sampleTrigger;
        const bool on = ValueHelpers::readBit(trigger) != 0;
        if (on != (rec.sampleKind() == 3)) return;
    }
    // The header count plus one, clamped to 1 through cap; a count of 7 with capacity 5 gives 5.
    const int n = std::clamp(int(loggingEngine.readHeader(m_blockId).count) + 1, 1, cap);
    // After stop-when-full, a full buffer no longer refreshes; refreshing resumes once n falls
    // below cap, as after a clear.
    if (m_stopped) {
        if (n == cap) return;
        m_stopped = false;
    }
    // An unchanged n means no new slots, except in a one-slot block, where every sample overwrites
    // slot 0 and n stays 1.
    if (n == m_lastN && cap != 1) {
        viewport()->update();
        return;
    }

    LoggingSampleTable table;
    table.resize(cap, channels);
    // A copy made for another shape of block is never indexed with this one's.
    if (m_allocated && (cap != m_capacity || channels != m_channels)) m_allocated = false;
    if (!m_allocated) {
        m_capacity = cap;
        m_channels = channels;
        m_raw.assign(std::size_t(cap) * channels, 0);
        m_times.assign(std::size_t(cap), 0);
        m_allocated = true;
        loggingEngine.readSamples(table, m_blockId);
        fillCopy(table, 0, n);
        m_held = n;
        m_initialised = true;
        m_full = n == cap;
    } else if (!m_initialised) {
        loggingEngine.readSamples(table, m_blockId);
        m_initialised = true;
        // If the copy was full or the count went backwards, the buffer has wrapped, so all cap
        // slots are copied with the oldest at n % cap; capacity 5 and n 2 give slots 2, 3, 4, 0,
        // 1.
        if (m_full || n < m_held) {
            fillCopy(table, n % cap, cap);
            m_held = cap;
            m_full = true;
        } else {
            fillCopy(table, 0, n);
            m_held = n;
            m_full = n == cap;
        }
    } else {
        // Every slot since the last refresh, in the order the buffer filled them.
        const int first = m_lastN % cap;
        // For example capacity 5, m_lastN 3 and n 1 give first 3 and count ((1 - 3) % 5 + 5) % 5 =
        // 3, that is slots 3, 4, 0. A count of 0 means a full lap, so all cap slots are read.
        int count = ((n - first) % cap + cap) % cap;
        if (count == 0) count = cap;
        for (int i = 0; i < count; ++i) {
            const int slot = (first + i) % cap;
            // readSample takes a slot number counted from 1.
            loggingEngine.readSample(table, m_blockId, uint16_t(slot + 1));
            putSlot(table, slot);
        }
    }
    m_lastN = n;

    // Shown values are per column: two columns may show one channel, one through a formula.
    const int columns = std::min<int>(columnCount(), int(m_columns.size()));
    // Indexed as position times columns plus column; columns 0-2 are never filled, since the loop
    // starts at 3.
    m_shown.assign(std::size_t(m_capacity) * std::size_t(std::max(columns, 1)), 0);
    for (int c = 3; c < columns; ++c) {
        const LoggingListColumn &column = m_columns[std::size_t(c)];
        if (column.channel < 0 || column.channel >= m_channels) continue;
        // A signed, narrow numeric column keeps only the low 16 bits; raw 0x0001FFFF becomes
        // 0xFFFF.
        const bool cut =
            column.dataFormat() == kFormatSigned && numericKind(column.displayKind()) && !column.wide();
        const bool formula = column.operations.pattern() != 0;
        for (int p = 0; p < m_held; ++p) {
            int32_t &shown = m_shown[std::size_t(p) * columns + c];
            const int32_t raw = m_raw[std::size_t(p) * m_channels + column.channel];
            shown = cut ? (raw & 0xFFFF) : raw;
            if (!formula) continue;
            ValueOperationBlock ops = column.operations;
            // The operation block is copied for each row. Operand kind 1 takes that row's raw
            // sample, kind 3 reads its PLC device again for every row, and other kinds keep their
            // stored value.
            for (FormulaOperand &operand : ops.operands) {
                if (operand.kind == 1) {
                    operand.value = double(uint32_t(raw));
                } else if (operand.kind == 3) {
                    DeviceTag tag = operand.tag;
                    plcAccess.readDevice(tag);
                    operand.value = double(uint32_t(tag.value));
                }
            }
            shown = ValueHelpers::evalFormula(ops);
        }
    }
    m_stopped = rec.stopWhenFull() && n == cap;
    setTitles();
    showRows();
    viewport()->update();
}

void HMI_LoggingDataList::showRows() {
    const int columns = std::min<int>(columnCount(), int(m_columns.size()));
    const int shownRows = std::min<int>(m_held, rowCount());
    const bool newestFirst = m_options & 0x80;
    const uint8_t highlight = (m_options >> 16) & 3;
    if (highlight == 1 || highlight == 2) {
        // Mode 1 always marks the oldest shown row and mode 2 the newest, whatever the row order;
        // no other mode changes backgrounds.
        const int marked = (highlight == 1) == newestFirst ? shownRows - 1 : 0;
        for (int r = 0; r < rowCount(); ++r)
            for (int c = 0; c < columns; ++c)
                if (QTableWidgetItem *it = item(r, c))
                    it->setBackground(withAlpha(r == marked ? m_highlightColour : m_tableColour));
    }
    for (int r = 0; r < shownRows; ++r) {
        // Newest first, row r shows position m_held - 1 - r. Otherwise the last rows are shown
        // oldest at the top; 8 held samples in 5 rows show positions 3 to 7.
        const int p = newestFirst ? m_held - 1 - r : m_held - shownRows + r;
        const QDateTime when = QDateTime::fromSecsSinceEpoch(m_times[std::size_t(p)]);
        for (int c = 0; c < columns; ++c) {
            QTableWidgetItem *it = item(r, c);
            if (!it) continue;
            const LoggingListColumn &column = m_columns[std::size_t(c)];
            it->setForeground(withAlpha(column.colour));
            QString text;
            // The number column shows the position counted from 1, so after the copy wraps it
            // counts within the copy, not from the first sample ever logged.
            if (c == 0)
                text = QString::number(p + 1);
            else if (c == 1)
                text = when.toString(dateFormat(m_options));
            else if (c == 2)
                text = when.toString(timeFormat(m_options));
            else if (column.channel >= 0 && column.channel < m_channels)
                text = formatValue(m_shown[std::size_t(p) * columns + c], r, c);
            it->setText(text);
        }
    }
}

QString HMI_LoggingDataList::formatValue(int32_t raw, int, int columnIndex) const {
    if (columnIndex < 0 || columnIndex >= int(m_columns.size())) return {};
    const LoggingListColumn &column = m_columns[std::size_t(columnIndex)];
    const uint8_t kind = column.displayKind();
    const uint8_t format = column.dataFormat();
    const double v = ValueHelpers::toDouble(format, column.wide() ? 1 : 0, raw);

    if (kind == 5 || kind == 6) {
        // Kind 5 prints byte 1 before byte 0 and byte 3 before byte 2, while kind 6 keeps the
        // bytes in order; a column with size bits set prints four characters, otherwise two.
        static const int order5[] = {1, 0, 3, 2};
        static const int order6[] = {0, 1, 2, 3};
        const int *order = kind == 5 ? order5 : order6;
        const int count = column.sizeBits() ? 4 : 2;
        QString text;
        for (int i = 0; i < count; ++i)
            text.append(QChar::fromLatin1(char((uint32_t(raw) >> (8 * order[i])) & 0xFF)));
        return text;
    }
    if (!numericKind(kind)) return {};

    QString text;
    const int digits = column.digits;
    // Kinds 0, 2 and 3 print in hexadecimal, octal and binary. A float column prints its bit
    // pattern and any other format its rounded value, and 16-bit columns keep the low 16 bits; a
    // value of 255 in kind 0 prints "ff".
    if (kind == 0 || kind == 2 || kind == 3) {
        int64_t i;
        if (format == kFormatFloat)
            i = uint32_t(raw);
        else
            i = int64_t(ValueHelpers::roundToInt32(v));
        if (column.sizeBits() == 0) i &= 0xFFFF;
        const int base = kind == 0 ? 16 : kind == 2 ? 8 : 2;
        text = QString::number(uint32_t(i), base);
        if (column.zeroFill()) text = text.rightJustified(digits, QLatin1Char('0'));
    } else {
        // Kind 4 treats an integer as scaled by 10 to the power of decimals, so raw 1234 with 2
        // decimals prints "12.34"; kind 1 prints with no decimals.
        const int decimals = kind == 4 ? column.decimals : 0;
        const double shown = kind == 4 && format != kFormatFloat ? v / std::pow(10.0, decimals) : v;
        text = column.zeroFill() ? QStringLiteral("%1").arg(shown, digits, 'f', decimals, QLatin1Char('0'))
                                 : QString::number(shown, 'f', decimals);
    }
    // Text longer than the digit count keeps its rightmost characters; with 3 digits, "12.34"
    // becomes ".34".
    if (text.size() > digits) text = text.right(digits);
    return text;
}
