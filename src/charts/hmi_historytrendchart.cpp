/*
 * Implements a Qt label that plots one logging block's samples as one trace per pen and lets the
 * operator freeze and browse them. The setters copy the screen record into fields. Tick events
 * reach refresh(), which copies the block's ring from the logging engine into oldest-first live
 * buffers, applies each pen's formula and the BCD check, and tracks how far the time window and
 * the page have filled. Command events go through command(): Hold copies the live rows into a
 * separate snapshot, and the cursor, step, page, zoom and log-file commands move start, end, page
 * and cursor indexes over that snapshot. After each of those commands, writeOutputs() writes the
 * shown times and per-pen statistics to PLC devices.
 */
#include "charts/hmi_historytrendchart.h"

#include "core/plcaccess.h"
#include "screen/partevents.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
// Bytes per channel descriptor in a log file's header. loadLogFile skips these after the 6-byte
// row and channel counts to reach the first row.
constexpr int kDescriptorSize = 11;

// ceil(x / 2) for any sign: integer division already rounds a negative half up.
int ceilHalf(int x) {
    // For example, 5 gives 3, and -3 gives -1 because -3 / 2 truncates toward zero.
    return x > 0 ? (x + 1) / 2 : x / 2;
}

// True when any of the eight 4-bit nibbles is above 9, so the value is not a valid BCD number. For
// example, 0x12A4 has a nibble of 10 and returns true.
bool hasLetterDigit(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 4)
        if (((value >> shift) & 0xF) > 9) return true;
    return false;
}

// Two numbers of two decimal digits each as four BCD digits: 24 and 5 give 0x2405.
int32_t bcdPair(int high, int low) {
    // Each argument must lie in 0..99 for each digit to stay in its own nibble, which is why
    // writeTimes passes the year modulo 100.
    return ((high / 10) << 12) | ((high % 10) << 8) | ((low / 10) << 4) | (low % 10);
}

// Word k of a run of 16-bit words starting at tag.
DeviceTag wordAfter(const DeviceTag &tag, int k) {
    DeviceTag t = tag;
    t.address += k;
    // The address advances by k, while the byte offset advances by 2k, two bytes per 16-bit word.
    t.offset += 2 * k;
    return t;
}

// A name that stays one entry of the folder it is put in.
bool oneComponent(const QString &name) {
    // Rejects separators, "." and "..", and names over 255 UTF-8 bytes, so that folder + '/' +
    // name cannot leave the folder.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..") && name.toUtf8().size() <= 255;
}
} // namespace

// The object name set here is also passed as the writer of every device write in writeTimes and
// writeStatistics.
HMI_HistoryTrendChart::HMI_HistoryTrendChart(QWidget *parent, const char *payload) : QLabel(parent) {
    setObjectName(QString::fromLatin1(partevents::kHistoryTrendChartName));
    charts::applyPayloadHead(*this, m_gate, payload, 75);
}

void HMI_HistoryTrendChart::setPlotArea(int16_t x, int16_t y, uint16_t width, uint16_t height) {
    m_plotX = x;
    m_plotY = y;
    m_plotW = width;
    m_plotH = height;
}

void HMI_HistoryTrendChart::setColors(uint32_t fill, uint32_t frame, uint32_t cursor, uint32_t verticalGrid,
                                      uint32_t horizontalGrid) {
    m_fillColour = fill;
    m_frameColour = frame;
    m_cursorColour = cursor;
    m_vGridColour = verticalGrid;
    m_hGridColour = horizontalGrid;
    // The alpha comes from the top byte of the frame colour, not the fill: 0x80FF0000 gives 128.
    m_alpha = int(frame >> 24);
}

void HMI_HistoryTrendChart::setLineStyles(uint8_t frameStyle, uint8_t frameWidth, uint8_t cursorStyle,
                                          uint8_t cursorWidth, uint8_t verticalGrid, uint8_t horizontalGrid,
                                          uint16_t points, uint16_t pens) {
    m_frameStyle = frameStyle;
    m_frameWidth = frameWidth;
    m_cursorStyle = cursorStyle;
    m_cursorWidth = cursorWidth;
    m_vGrid = verticalGrid;
    m_hGrid = horizontalGrid;
    m_points = points;
    // The shown count starts equal to the point count; only zoomIn makes it smaller.
    m_shown = points;
    m_penCount = pens;
}

void HMI_HistoryTrendChart::setTimeOutputDevices(const char *cursor, const char *start, const char *end) {
    // Each tag is a raw byte copy, so each pointer must hold at least sizeof(DeviceTag) bytes.
    std::memcpy(&m_timeTags[0], cursor, sizeof(DeviceTag));
    std::memcpy(&m_timeTags[1], start, sizeof(DeviceTag));
    std::memcpy(&m_timeTags[2], end, sizeof(DeviceTag));
}

void HMI_HistoryTrendChart::setDisplayCondition(const char *block) {
    std::memcpy(&m_reference, block, sizeof m_reference);
    // The configured values are copied so that followDevices can overwrite the device-driven ones
    // while m_reference keeps the originals.
    for (int i = 0; i < 3; ++i)
        m_referenceValues[std::size_t(i)] = m_reference.values[i];
}

void HMI_HistoryTrendChart::setScaleBlock(const char *block) {
    std::memcpy(&m_scale, block, sizeof m_scale);
}

void HMI_HistoryTrendChart::setRangeBlock(const char *block) {
    charts::loadRange(m_range, block, m_minimum, m_maximum, m_span);
}

void HMI_HistoryTrendChart::setFileSelectDevice(const char *tag) {
    std::memcpy(&m_fileSelect, tag, sizeof m_fileSelect);
}

void HMI_HistoryTrendChart::allocatePens(uint16_t count, uint16_t) {
    // The second parameter is ignored. fillPositions reads m_points, the plot area and the
    // direction bits of m_options, so those must be set before this call for the position table to
    // match them.
    m_pens.assign(count, HistoryTrendPen{});
    m_penCount = count;
    fillPositions(m_positions, m_points);
}

void HMI_HistoryTrendChart::setPen(uint16_t index, const char *record) {
    // An index past the allocated pens is ignored.
    if (index >= m_pens.size()) return;
    std::memcpy(&m_pens[index], record, sizeof(HistoryTrendPen));
}

void HMI_HistoryTrendChart::allocatePictureData(uint32_t length) {
    // Zero-filled buffer that the caller fills through pictureData().
    m_picture = QByteArray(qsizetype(length), '\0');
}

// Example: with plot Y 10, height 100, 5 points and direction 0, the spacing d is 25. That gives
// 10, 35, 60, 85 and 110, and the clamp turns 110 into 109. Direction 1 gives the same positions
// in reverse order.
void HMI_HistoryTrendChart::fillPositions(std::vector<int> &table, int points) const {
    // Fewer than two points have no spacing: the one position is point 0's.
    const int count = std::max(points, 1);
    const double length = horizontalTime() ? m_plotW : m_plotH;
    const double d = points >= 2 ? length / (points - 1) : 0.0;
    table.assign(std::size_t(count), 0);
    for (int k = 0; k < count; ++k) {
        int v = 0;
        switch (direction()) {
        case 0:
            v = int(m_plotY + k * d);
            break;
        case 1:
            v = int(m_plotY + m_plotH - k * d);
            break;
        case 2:
            v = int(m_plotX + k * d);
            break;
        default:
            v = int(m_plotX + m_plotW - k * d);
            break;
        }
        // Keeps every position, including the last one, inside the plot's last pixel row or
        // column.
        if (horizontalTime())
            v = std::max(m_plotX, std::min(v, m_plotX + m_plotW - 1));
        else
            v = std::max(m_plotY, std::min(v, m_plotY + m_plotH - 1));
        table[std::size_t(k)] = v;
    }
}

void HMI_HistoryTrendChart::computeZoomPositions() {
    fillPositions(m_zoomPositions, m_shown);
}

int HMI_HistoryTrendChart::timePosition(int k, bool zoomed) const {
    const std::vector<int> &table = zoomed ? m_zoomPositions : m_positions;
    if (k >= 0 && k < int(table.size())) return table[std::size_t(k)];
    // An index outside the table falls back to the plot's starting edge.
    return horizontalTime() ? m_plotX : m_plotY;
}

bool HMI_HistoryTrendChart::penValid(int pen, bool snapshot) const {
    if (pen < 0 || pen >= int(m_pens.size())) return false;
    // In a snapshot, validity is the flag stored at hold or file load. Live, a pen is valid only
    // with allocated buffers and a channel inside the block's channel count.
    if (snapshot) return pen < int(m_snapPenValid.size()) && m_snapPenValid[std::size_t(pen)];
    const int channel = m_pens[std::size_t(pen)].channel;
    return m_allocated && channel >= 0 && channel < m_channels;
}

int32_t HMI_HistoryTrendChart::liveValue(int row, int pen) const {
    if (row < 0 || row >= m_live || pen < 0 || pen >= int(m_pens.size())) return 0;
    // Rows are laid out row-major, with one int32 per pen.
    return m_values[std::size_t(row) * m_pens.size() + std::size_t(pen)];
}

int32_t HMI_HistoryTrendChart::snapshotValue(int row, int pen) const {
    if (row < 0 || row >= m_total || pen < 0 || pen >= int(m_pens.size())) return 0;
    return m_snapValues[std::size_t(row) * m_pens.size() + std::size_t(pen)];
}

int64_t HMI_HistoryTrendChart::snapshotTime(int row) const {
    if (row < 0 || row >= m_total) return 0;
    return m_snapTimes[std::size_t(row)];
}

HMI_HistoryTrendChart::View HMI_HistoryTrendChart::view() const {
    View v;
    v.hold = m_hold;
    v.zoomed = m_zoomed;
    v.total = m_total;
    v.count = m_count;
    v.full = m_full;
    v.start = m_start;
    v.end = m_end;
    v.pageCount = m_pageCount;
    v.pageEnd = m_pageEnd;
    v.cursor = m_cursor;
    v.shown = m_shown;
    return v;
}

bool HMI_HistoryTrendChart::event(QEvent *e) {
    // Deferred deletion is always passed on, even while the gate swallows every other event.
    if (e->type() == QEvent::DeferredDelete) return QLabel::event(e);
    if (m_gate.consumes(*this)) {
        // The show and hide bookkeeping still happens, so the chart follows after a login.
        if (e->type() == QEvent::Show) m_divider = 2;
        if (e->type() == QEvent::Hide) m_readOnce = false;
        return true;
    }
    const int type = int(e->type());
    if (e->type() == partevents::PartTickEvent) {
        // m_divider is 0 until the first Show sets it to 2, so ticks do nothing before then. After
        // that, every second tick refreshes.
        if (m_divider != 0 && ++m_ticks >= m_divider) {
            m_ticks = 0;
            refresh();
        }
        return true;
    }
    if (partevents::isHistoryTrendCommand(type)) {
        command(type);
        return true;
    }
    return QLabel::event(e);
}

void HMI_HistoryTrendChart::showEvent(QShowEvent *e) {
    m_divider = 2;
    QLabel::showEvent(e);
}

void HMI_HistoryTrendChart::hideEvent(QHideEvent *e) {
    // Clearing m_readOnce sends the next refresh down the full-ring branch instead of the per-slot
    // branch.
    m_readOnce = false;
    QLabel::hideEvent(e);
}

// ---------------------------------------------------------------------------------------------
// Live refresh

void HMI_HistoryTrendChart::clearLive() {
    std::fill(m_raw.begin(), m_raw.end(), 0);
    std::fill(m_values.begin(), m_values.end(), 0);
    std::fill(m_times.begin(), m_times.end(), 0);
    // m_allocated stays set, so the next refresh reuses the buffers and takes the full-read branch
    // with m_live and m_lastN at 0.
    m_live = 0;
    m_windowFull = false;
    m_wrapped = false;
    m_readOnce = false;
    m_lastN = 0;
    m_fill = 0;
}

void HMI_HistoryTrendChart::copySlot(const LoggingSampleTable &table, int slot, int row) {
    const std::size_t pens = m_pens.size();
    for (std::size_t p = 0; p < pens; ++p) {
        const int channel = m_pens[p].channel;
        // A pen whose channel is outside the table gets 0, but the row's time is still copied.
        m_raw[std::size_t(row) * pens + p] =
            channel >= 0 && channel < table.channels ? table.value(slot, channel) : 0;
    }
    m_times[std::size_t(row)] = table.times[std::size_t(slot)];
}

void HMI_HistoryTrendChart::placeSlot(const LoggingSampleTable &table, int slot) {
    // Before the wrap, a slot is appended as a new row. After it, every row shifts up by one and
    // the slot lands in the last row. For example, a full four-row buffer a, b, c, d plus e
    // becomes b, c, d, e. m_values is not shifted; computeValueRows rebuilds it.
    if (!m_wrapped) {
        copySlot(table, slot, m_live);
        ++m_live;
        m_wrapped = m_live == m_capacity;
        return;
    }
    const std::size_t pens = m_pens.size();
    std::move(m_raw.begin() + std::ptrdiff_t(pens), m_raw.end(), m_raw.begin());
    std::move(m_times.begin() + 1, m_times.end(), m_times.begin());
    copySlot(table, slot, m_capacity - 1);
}

void HMI_HistoryTrendChart::refresh() {
    const LoggingEngine::Block *block = loggingEngine.blockById(m_blockId);
    // With no laid-out block, the widget only repaints what it already holds.
    if (!block || !block->laidOut || block->capacity() < 1) {
        update();
        return;
    }
    const LoggingBlockRecord &rec = block->record;
    // Sample kind 3 proceeds only while the trigger bit is on, and kind 4 only while it is off.
    // Any other kind always proceeds.
    if (rec.sampleKind() == 3 || rec.sampleKind() == 4) {
        DeviceTag trigger = rec.sampleTrigger;
        const bool on = ValueHelpers::readBitAt(trigger, trigger.bitNumber()) != 0;
        if (on != (rec.sampleKind() == 3)) {
            update();
            return;
        }
    }
    if (rec.clearInUse()) {
        // Each display keeps its own generation, so a second chart on the block sees the clear too.
        const uint32_t generation = loggingEngine.clearGeneration(m_blockId);
        if (generation != m_clearGeneration) {
            m_clearGeneration = generation;
            loggingEngine.resetClearedFlag(m_blockId);
            if (m_allocated) clearLive();
        }
    }
    // Before the block's first sample the ring holds nothing of this run: nothing is shown.
    if (!loggingEngine.newSampleFlag(m_blockId)) {
        update();
        return;
    }
    const int cap = block->capacity();
    const int channels = block->channelCount();
    // n is one past the newest slot. For example, header count 4 on a 10-slot ring gives n = 5:
    // slots 0-4 hold samples, and slot 4 is the newest.
    const int n = std::clamp(int(loggingEngine.readHeader(m_blockId).count) + 1, 1, cap);
    if (m_stopped) {
        // Once a stop-when-full block has filled, refreshes are skipped while n stays at capacity.
        // A smaller n resumes them.
        if (n == cap) {
            update();
            return;
        }
        m_stopped = false;
    }
    // After a hide the whole ring is read again even when its position did not move: it may
    // have gone round a whole lap meanwhile.
    if (m_allocated && m_readOnce && n == m_lastN && cap != 1) {
        update();
        return;
    }
    // A copy made for another shape of block is never indexed with this one's.
    if (m_allocated && (cap != m_capacity || channels != m_channels)) m_allocated = false;
    // The engine's table is reshaped only when the block's shape differs from the last read.
    if (m_table.slotCount != cap || m_table.channels != channels) m_table.resize(cap, channels);

    int newSamples = 0;
    // On the first read, slots 0..n-1 become rows 0..n-1, and every one of them counts as new.
    if (!m_allocated) {
        m_capacity = cap;
        m_channels = channels;
        m_raw.assign(std::size_t(cap) * m_pens.size(), 0);
        m_values.assign(std::size_t(cap) * m_pens.size(), 0);
        m_times.assign(std::size_t(cap), 0);
        m_allocated = true;
        loggingEngine.readSamples(m_table, m_blockId);
        for (int r = 0; r < n; ++r)
            copySlot(m_table, r, r);
        m_live = n;
        m_readOnce = true;
        m_wrapped = n == cap;
        newSamples = n;
    } else if (!m_readOnce) {
        loggingEngine.readSamples(m_table, m_blockId);
        m_readOnce = true;
        // The distance is taken modulo the capacity. For example, m_lastN 8, n 3 and capacity 10
        // give ((3 - 8) % 10 + 10) % 10 = 5 new samples.
        newSamples = ((n - m_lastN) % cap + cap) % cap;
        // The ring went past the newest row held when that row's slot holds another sample.
        const bool lapped = m_live > 0 && m_live <= cap &&
                            m_table.times[std::size_t(m_live - 1)] != m_times[std::size_t(m_live - 1)];
        if (!m_wrapped && (n < m_live || lapped)) {
            m_wrapped = true;
            if (newSamples == 0) newSamples = cap;
        }
        if (m_wrapped) {
            // Oldest first: the slots after the newest, then the slots up to it.
            for (int i = 0; i < cap - n; ++i)
                copySlot(m_table, n + i, i);
            for (int i = 0; i < n; ++i)
                copySlot(m_table, i, cap - n + i);
            m_live = cap;
        } else {
            for (int r = 0; r < n; ++r)
                copySlot(m_table, r, r);
            m_live = n;
            m_wrapped = n == cap;
        }
    } else {
        // Every slot since the last refresh, in the order the ring filled them.
        const int first = m_lastN % cap;
        int count = ((n - first) % cap + cap) % cap;
        if (count == 0) count = cap;
        for (int i = 0; i < count; ++i) {
            const int slot = (first + i) % cap;
            loggingEngine.readSample(m_table, m_blockId, uint16_t(slot + 1));
            placeSlot(m_table, slot);
        }
        newSamples = count;
    }
    m_lastN = n;

    // Every held row is recomputed each refresh, because placeSlot shifts only the raw words and
    // times.
    computeValueRows();
    // Stays true until clearLive resets it.
    if (m_live >= m_points) m_windowFull = true;
    // Each new sample grows m_fill toward the point count, bounded by the live rows. In page mode,
    // a sample arriving on a full page starts a new page at 1. For example, with 4 points, fill 4
    // and two new samples, fill becomes 1 and then 2.
    for (int i = 0; i < newSamples; ++i) {
        if (m_fill < m_points)
            m_fill = std::min(m_fill + 1, m_live);
        else if (pageMode())
            m_fill = 1;
    }
    followDevices();
    // Arms the skip at the top of refresh once a stop-when-full block reaches capacity.
    m_stopped = rec.stopWhenFull() && n == cap;
    update();
}

void HMI_HistoryTrendChart::computeValueRows() {
    const std::size_t pens = m_pens.size();
    const bool bcd = dataFormat() == kFormatBcd;
    for (std::size_t p = 0; p < pens; ++p) {
        // A nonzero pattern marks a pen whose raw words pass through its formula. Each pen
        // evaluates a local copy of its operation block, so the stored block keeps its operand
        // values.
        const bool formula = m_pens[p].operations.pattern() != 0;
        ValueOperationBlock ops = m_pens[p].operations;
        if (formula) {
            // A device operand reads the same value for every row of one refresh.
            for (FormulaOperand &operand : ops.operands) {
                if (operand.kind != 3) continue;
                DeviceTag tag = operand.tag;
                plcAccess.readDevice(tag);
                operand.value = double(uint32_t(tag.value));
            }
        }
        for (int r = 0; r < m_live; ++r) {
            const int32_t raw = m_raw[std::size_t(r) * pens + p];
            int32_t value = raw;
            if (formula) {
                for (FormulaOperand &operand : ops.operands)
                    if (operand.kind == 1) operand.value = double(uint32_t(raw));
                value = ValueHelpers::evalFormula(ops);
            }
            // In BCD format, a result containing a nibble above 9 is stored as 0.
            if (bcd && hasLetterDigit(uint32_t(value))) value = 0;
            m_values[std::size_t(r) * pens + p] = value;
        }
    }
}

void HMI_HistoryTrendChart::followDevices() {
    const uint8_t size = sizeField();
    for (int i = 0; i < 3; ++i) {
        // Only the lines whose from-device bit (27 to 29) is set are re-read, each refresh.
        if (!(m_reference.bits & (1u << (27 + i)))) continue;
        const double v = ValueHelpers::readValue(dataFormat(), size, m_reference.tags[i]);
        if (v != m_referenceValues[std::size_t(i)]) m_referenceValues[std::size_t(i)] = v;
    }
    // The span is recomputed only when followRange reports that the range changed.
    if (charts::followRange(m_range, m_minimum, m_maximum, dataFormat(), size))
        m_span = m_maximum - m_minimum;
}

// ---------------------------------------------------------------------------------------------
// Hold and commands

void HMI_HistoryTrendChart::takeSnapshot() {
    // The window ends at the newest row and starts up to one point count earlier. The cursor
    // counts rows back from the window end: with 7 points it is 4, so end 20 puts the cursor on
    // row 16.
    m_total = m_count = m_live;
    m_full = m_windowFull;
    m_start = std::max(0, m_live - m_points);
    m_end = m_live;
    m_pageCount = m_fill;
    m_pageEnd = m_live;
    m_cursor = pageMode() ? m_pageCount : std::min(m_count, (m_points + 1) / 2);
    // With no live rows, m_hold is never set, so command() leaves the chart live.
    if (m_total == 0) return;
    // Size field 0 keeps only the low 16 bits of each live value before the copy.
    if (sizeField() == 0) {
        const std::size_t used = std::size_t(m_live) * m_pens.size();
        for (std::size_t i = 0; i < used; ++i)
            m_values[i] &= 0xFFFF;
    }
    m_snapValues = m_values;
    m_snapTimes = m_times;
    m_snapPenValid.assign(m_pens.size(), false);
    for (std::size_t p = 0; p < m_pens.size(); ++p)
        m_snapPenValid[p] = penValid(int(p), false);
    m_hold = true;
    m_shown = m_points;
    m_zoomed = m_zoomArmed = false;
}

void HMI_HistoryTrendChart::releaseSnapshot() {
    // shrink_to_fit hands back the snapshot memory as well as emptying it.
    m_snapValues.clear();
    m_snapValues.shrink_to_fit();
    m_snapTimes.clear();
    m_snapTimes.shrink_to_fit();
    m_snapPenValid.clear();
}

void HMI_HistoryTrendChart::command(int type) {
    switch (type) {
    case Hold:
        if (!m_hold) {
            takeSnapshot();
            // takeSnapshot leaves m_hold false on an empty buffer; no outputs are written then.
            if (!m_hold) return;
        }
        break;
    case Release:
        // Release neither writes outputs nor keeps the snapshot; the chart goes back to the live
        // buffer.
        if (!m_hold) return;
        m_hold = m_zoomed = m_zoomArmed = false;
        m_shown = m_points;
        releaseSnapshot();
        m_total = m_count = 0;
        update();
        return;
    case ZoomIn:
        // ZoomIn is refused in page mode, when not held, with 3 or fewer points, or on a one-row
        // snapshot.
        if (pageMode() || !m_hold || m_points <= 3 || m_count == 1) return;
        zoomIn();
        break;
    case ZoomOut:
        if (pageMode() || !m_hold) return;
        zoomOut();
        break;
    case LoadLogFile:
        // Option bit 19 must be set for LoadLogFile to run.
        if (pageMode() || !m_hold || !(m_options & (1u << 19))) return;
        loadLogFile();
        break;
    default:
        if (!m_hold) return;
        // Every other command, Page included, falls through to windowPage.
        if (type == CursorBack)
            cursorBack();
        else if (type == CursorForward)
            cursorForward();
        else if (type == Step || type == StepBack)
            windowStep(type == StepBack);
        else
            windowPage(type == PageBack);
        break;
    }
    writeOutputs();
    update();
}

void HMI_HistoryTrendChart::cursorBack() {
    // m_cursor falls by one. When it would reach 0, it is put back to 1 and the view slides
    // instead. In page mode, the page end drops one row while it is above the page count.
    // Otherwise, the window moves one row toward newer rows while its end is below the total.
    if (--m_cursor > 0) return;
    m_cursor = 1;
    if (pageMode()) {
        if (m_pageEnd > m_pageCount) --m_pageEnd;
    } else if (m_end < m_total) {
        ++m_start;
        ++m_end;
    }
}

void HMI_HistoryTrendChart::cursorForward() {
    // For example, window 10..17 with cursor 7: the cursor would become 8, past the window's 7
    // rows, so it stays at 7 and the window becomes 9..16 if start is above 0.
    ++m_cursor;
    if (pageMode()) {
        if (m_cursor <= m_pageCount) return;
        --m_cursor;
        if (m_pageEnd < m_end) ++m_pageEnd;
    } else {
        if (m_cursor <= m_end - m_start) return;
        --m_cursor;
        if (m_start > 0) {
            --m_start;
            --m_end;
        }
    }
}

void HMI_HistoryTrendChart::windowStep(bool older) {
    if (pageMode()) {
        // In page mode, only the page end moves, one row at a time, kept between the page count
        // and m_end.
        if (!older && m_pageEnd > m_pageCount) --m_pageEnd;
        if (older && m_pageEnd < m_end) ++m_pageEnd;
        return;
    }
    if (!older && m_end < m_total) {
        ++m_start;
        ++m_end;
    }
    if (older && m_start > 0) {
        --m_start;
        --m_end;
    }
}

// For example, in page mode with page count 5 and page end 12, a forward page gives 7, and the
// next gives 5, the floor. Outside page mode the step is shown - 1, so one row overlaps: shown 10,
// window 0..10 and total 25 become 9..19, then 15..25.
void HMI_HistoryTrendChart::windowPage(bool older) {
    if (pageMode()) {
        const int a = m_pageCount;
        if (!older)
            m_pageEnd = m_pageEnd - a >= a ? m_pageEnd - a : a;
        else
            m_pageEnd = m_pageEnd + a <= m_end ? m_pageEnd + a : m_end;
        return;
    }
    const int step = std::max(0, m_shown - 1);
    if (!older && m_end < m_total) {
        if (m_end + step <= m_total) {
            m_start += step;
            m_end += step;
        } else {
            m_end = m_total;
            m_start = std::max(0, m_total - m_shown);
        }
    }
    if (older && m_start > 0) {
        if (m_start >= step) {
            m_start -= step;
            m_end -= step;
        } else {
            m_start = 0;
            m_end = std::min(m_shown, m_total);
        }
    }
}

void HMI_HistoryTrendChart::zoomIn() {
    m_zoomed = true;
    // Only the first ZoomIn of a zoom recomputes the window; repeats just keep m_zoomed set.
    if (m_zoomArmed) return;
    m_zoomArmed = true;
    if (m_full) {
        // m_before counts the window's rows older than the cursor row, and m_after the rows newer
        // than it. For example, shown 10, end 30 and cursor 4 give k 26, before 6 and after 3. The
        // new window is 23..29 with cursor 3 and shown 6.
        const int k = m_end - m_cursor; // the cursor row
        m_before = m_shown - m_cursor;
        m_after = m_shown - 1 - m_before;
        m_end = std::clamp(k + ceilHalf(m_after) + 1, 0, m_total);
        m_start = std::clamp(k - ceilHalf(m_before), 0, m_end);
        m_cursor = std::max(1, m_end - k);
        m_shown = m_end - m_start;
    } else {
        // A snapshot that never filled the window zooms to all of its rows.
        m_before = m_count - m_cursor;
        m_after = m_count - 1 - m_before;
        m_start = 0;
        m_end = m_count;
        m_shown = m_count;
    }
    computeZoomPositions();
}

void HMI_HistoryTrendChart::zoomOut() {
    if (!m_zoomed) return;
    m_zoomed = m_zoomArmed = false;
    // Restores m_before and m_after rows around the cursor row, capped at the page end. The cursor
    // is then clamped into the restored window.
    const int k = m_end - m_cursor;
    m_start = std::max(0, k - m_before);
    m_end = m_start + m_before + m_after + 1;
    if (m_end >= m_pageEnd) {
        m_end = m_pageEnd;
        m_start = m_pageEnd - m_pageCount;
    }
    m_end = std::clamp(m_end, 0, m_total);
    m_start = std::clamp(m_start, 0, m_end);
    m_cursor = std::clamp(m_end - k, 1, std::max(1, m_end - m_start));
    m_shown = m_points;
}

// ---------------------------------------------------------------------------------------------
// Log files

QString HMI_HistoryTrendChart::buildFileSelector() {
    // Reads three consecutive words from the file-select device. The first is written plainly, and
    // the other two are zero-padded to two digits, so 3, 12 and 9 give "31209".
    uint16_t words[3];
    for (int i = 0; i < 3; ++i) {
        DeviceTag tag = wordAfter(m_fileSelect, i);
        plcAccess.readDevice(tag);
        words[i] = uint16_t(tag.value);
    }
    return QString::number(words[0]) + QStringLiteral("%1").arg(words[1], 2, 10, QLatin1Char('0')) +
           QStringLiteral("%1").arg(words[2], 2, 10, QLatin1Char('0'));
}

void HMI_HistoryTrendChart::loadLogFile() {
    m_selector = buildFileSelector();
    const LoggingEngine::Block *block = loggingEngine.blockById(m_blockId);
    if (!block) return;
    const QString folder = loggingEngine.blockFolder(*block);
    const QString name = block->record.base() + QLatin1Char('_') + m_selector;
    // An empty folder or a name that would leave the folder abandons the load and keeps the
    // current snapshot.
    if (folder.isEmpty() || !oneComponent(name)) return;
    // Read where it lies: the day's log is never copied, moved or removed.
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly)) return;
    char head[6];
    // The header holds a 4-byte row count and a 2-byte channel count, copied in host byte order.
    if (file.read(head, 6) != 6) return;
    uint32_t rows;
    uint16_t channels;
    std::memcpy(&rows, head, 4);
    std::memcpy(&channels, head + 4, 2);
    // No log writer makes a larger file; a count beyond it is not a day's log.
    if (rows > kAppendFileLimit) return;

    const std::size_t pens = m_pens.size();
    std::vector<int32_t> values(std::size_t(rows) * pens, 0);
    std::vector<int64_t> times(rows, 0);
    std::vector<bool> valid(pens, false);
    for (std::size_t p = 0; p < pens; ++p)
        valid[p] = m_pens[p].channel >= 0 && m_pens[p].channel < channels;

    // Each row holds one int32 per channel followed by an 8-byte time. Three channels give 20
    // bytes.
    const qint64 rowSize = 4 * qint64(channels) + 8;
    // If the seek fails, the rows stay zero but the file is still loaded as the snapshot.
    if (rows > 0 && file.seek(6 + qint64(kDescriptorSize) * channels)) {
        // Whole rows in blocks of about 64 KiB; what the file does not hold stays 0.
        const qint64 perBlock = std::max<qint64>(1, 65536 / rowSize);
        std::vector<char> buffer(std::size_t(perBlock * rowSize));
        for (qint64 row = 0; row < qint64(rows);) {
            const qint64 want = std::min<qint64>(perBlock, qint64(rows) - row);
            std::fill(buffer.begin(), buffer.end(), 0);
            const qint64 got = file.read(buffer.data(), want * rowSize);
            if (got <= 0) break;
            // Rounding up takes a trailing partial row, and its missing bytes stay as the buffer's
            // zeros.
            const qint64 present = (got + rowSize - 1) / rowSize;
            for (qint64 i = 0; i < present; ++i) {
                const char *r = buffer.data() + i * rowSize;
                for (std::size_t p = 0; p < pens; ++p)
                    if (valid[p])
                        std::memcpy(&values[std::size_t(row + i) * pens + p], r + 4 * m_pens[p].channel, 4);
                std::memcpy(&times[std::size_t(row + i)], r + 4 * qint64(channels), 8);
            }
            row += present;
            // A short read ends the file, so the remaining rows stay 0.
            if (got < want * rowSize) break;
        }
    }
    file.close();

    // The snapshot is replaced as takeSnapshot would do it, except that the page count is
    // min(rows, points) rather than the live fill.
    releaseSnapshot();
    m_snapValues = std::move(values);
    m_snapTimes = std::move(times);
    m_snapPenValid = std::move(valid);
    const int m = int(rows);
    m_total = m_count = m;
    m_start = std::max(0, m - m_points);
    m_end = m;
    m_full = m >= m_points;
    m_pageCount = std::min(m, m_points);
    m_pageEnd = m;
    m_cursor = std::min((m_points + 1) / 2, m_count);
    m_zoomed = m_zoomArmed = false;
    m_shown = m_points;
}

// ---------------------------------------------------------------------------------------------
// Outputs

int HMI_HistoryTrendChart::cursorRow() const {
    // In page mode the cursor counts forward from the page's first row; otherwise it counts back
    // from the window end. For example, page end 20, page count 5 and cursor 1 give row 15.
    return pageMode() ? m_pageEnd - m_pageCount + m_cursor - 1 : m_end - m_cursor;
}

void HMI_HistoryTrendChart::shownRows(int &first, int &count) const {
    int a = pageMode() ? m_pageEnd - m_pageCount : m_start;
    int b = pageMode() ? m_pageEnd : m_end;
    // Clamping keeps the range inside the snapshot even when the indexes overshoot it.
    a = std::clamp(a, 0, m_total);
    b = std::clamp(b, a, m_total);
    first = a;
    count = b - a;
}

int HMI_HistoryTrendChart::weekdayNumber(const QDate &date) {
    const int day = date.dayOfWeek(); // 1 Monday .. 7 Sunday
    // Sunday, which QDate numbers 7, becomes 0.
    return day >= 1 && day <= 6 ? day : 0;
}

void HMI_HistoryTrendChart::writeOutputs() {
    writeTimes();
    writeStatistics();
}

void HMI_HistoryTrendChart::writeTimes() {
    if (!m_hold) return;
    const int startRow = pageMode() ? m_pageEnd - m_pageCount : m_start;
    const int endRow = pageMode() ? m_pageEnd - 1 : m_end - 1;
    struct Output {
        uint32_t bit;
        int tag;
        int row;
    };
    // Option bits 17, 18 and 16 enable the start, end and cursor outputs. Each enabled output
    // writes four words to its tag: year-month, day-hour and minute-second as BCD pairs, then the
    // weekday.
    const Output outputs[] = {{1u << 17, 1, startRow}, {1u << 18, 2, endRow}, {1u << 16, 0, cursorRow()}};
    const QString writer = objectName();
    for (const Output &o : outputs) {
        if (!(m_options & o.bit) || o.row < 0 || o.row >= m_total) continue;
        const QDateTime when =
            QDateTime::fromSecsSinceEpoch(qint64(uint32_t(m_snapTimes[std::size_t(o.row)])));
        const QDate d = when.date();
        const QTime t = when.time();
        const int32_t words[4] = {bcdPair(d.year() % 100, d.month()), bcdPair(d.day(), t.hour()),
                                  bcdPair(t.minute(), t.second()), weekdayNumber(d)};
        const DeviceTag &tag = m_timeTags[std::size_t(o.tag)];
        for (int k = 0; k < 4; ++k)
            plcAccess.writeDevice(wordAfter(tag, k), words[k], {}, writer);
    }
}

namespace {
int32_t statisticWord(double v, uint8_t format) {
    // NaN is written as 0.
    if (std::isnan(v)) v = 0;
    if (format == kFormatFloat) {
        const float f = float(v);
        int32_t bits;
        // Float format writes the float's bit pattern, not a converted integer.
        std::memcpy(&bits, &f, sizeof bits);
        return bits;
    }
    if (format == kFormatBcd) {
        if (v < 0) v = 0;
        return ValueHelpers::binaryToBcd(int32_t(std::min(std::trunc(v), 2147483647.0)));
    }
    // The value is truncated and clamped to the signed-low through unsigned-high 32-bit range,
    // then stored as its 32-bit pattern. For example, -1.7 gives -1, and 5e9 gives 4294967295,
    // which becomes -1 as int32.
    const double cut = std::clamp(std::trunc(v), -2147483648.0, 4294967295.0);
    return int32_t(uint32_t(int64_t(cut)));
}
} // namespace

void HMI_HistoryTrendChart::writeStatistics() {
    if (!m_hold) return;
    int first, count;
    shownRows(first, count);
    const int cursor = cursorRow();
    const QString writer = objectName();
    const uint8_t format = dataFormat();
    const uint8_t size = sizeField();
    for (std::size_t p = 0; p < m_pens.size(); ++p) {
        const HistoryTrendPen &pen = m_pens[p];
        // Any of flag bits 4-7 turns on statistics, but only for pens the snapshot holds.
        if (!(pen.flags & 0xF0) || !penValid(int(p), true)) continue;
        // A double-word statistics tag places the outputs two words apart: cursor at word 0,
        // maximum at 1, minimum at 2 and average at 3, each multiplied by the step.
        const int step = pen.statistics.width() == kWidthDword ? 2 : 1;
        auto put = [&](int k, double v) {
            plcAccess.writeDevice(wordAfter(pen.statistics, k * step), statisticWord(v, format), {}, writer);
        };
        if ((pen.flags & 0x10) && cursor >= 0 && cursor < m_total)
            put(0, ValueHelpers::toDouble(format, size, snapshotValue(cursor, int(p))));
        // An empty window has no maximum, minimum or average to write.
        if (count <= 0) continue;
        double maximum = ValueHelpers::toDouble(format, size, snapshotValue(first, int(p)));
        double minimum = maximum;
        double sum = 0;
        for (int r = first; r < first + count; ++r) {
            const double v = ValueHelpers::toDouble(format, size, snapshotValue(r, int(p)));
            if (v >= maximum) maximum = v;
            if (v <= minimum) minimum = v;
            sum += v;
        }
        if (pen.flags & 0x20) put(1, maximum);
        if (pen.flags & 0x40) put(2, minimum);
        // The average is the mean over the shown rows. For example, 2, 4 and 9 give a maximum of
        // 9, a minimum of 2 and an average of 5.
        if (pen.flags & 0x80) put(3, sum / count);
    }
}
