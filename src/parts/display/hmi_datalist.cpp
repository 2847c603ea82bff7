/*
 * Shows a table of device rows with a number column, a label column taken from comments, and up to
 * kMaxDataColumns value columns. Setup runs through the setters: setOptions comes before
 * createCells, which uses the row count and indent, and createCells comes before setLabelTitle and
 * setColumn, which write titles into row 0; allocateRows and allocateColorRanges come before their
 * per-entry setters. Each refresh reads the devices, runs each column's value pipeline, sorts the
 * rows and fills the visible cells. Tick events blink label cells by the mode kept in their object
 * name, and command events move the cursor and page.
 */
#include "parts/display/hmi_datalist.h"

#include "core/clock.h"
#include "core/plcaccess.h"
#include "parts/display/commentlook.h"
#include "screen/partevents.h"
#include "screen/screenstate.h"

#include <QEvent>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Reads a value at a byte offset by memcpy, so no alignment is needed; the bytes are taken in
// native order.
template <typename T> T at(const char *base, int offset) {
    T value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}

// The list command events the page and window forwarders pass on.
constexpr int kCursorOn = 11600;
constexpr int kCursorOff = 11601;
constexpr int kCursorUp = 11602;
constexpr int kCursorDown = 11603;
constexpr int kPageUp = 11604;
constexpr int kPageDown = 11605;

QFont panelFont(int pixelSize) {
    QFont font(QString::fromLatin1(partframe::kPanelFontFamily));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    if (pixelSize > 0) font.setPixelSize(pixelSize);
    return font;
}

} // namespace

HMI_DataList::HMI_DataList(QWidget *parent, const char *payload) : QLabel(parent) {
    setObjectName(QStringLiteral("datalist"));
    setFrameStyle(QFrame::Panel | QFrame::Plain);
    if (!payload) return;
    resize(at<uint16_t>(payload, 566), at<uint16_t>(payload, 568));
    m_gate.level = uint8_t(payload[67]);
    // With no payload the part keeps its default size, security level and alpha.
    m_alpha = partframe::alphaOf(at<uint32_t>(payload, 57));
}

// The cells are children and go with the part.
HMI_DataList::~HMI_DataList() = default;

void HMI_DataList::setBorder(uint8_t style, uint8_t width) {
    m_borderWidth = width;
    setLineWidth(width);
    partframe::mapBorderStyle(style, m_borderStyle);
}

void HMI_DataList::setFontSize(uint16_t size) {
    m_fontSize = size;
    setFont(panelFont(partframe::scaledFontPixels(size)));
}

void HMI_DataList::setCellSizes(uint16_t rowHeight, uint16_t numberWidth, uint8_t kept, const char *widths) {
    m_rowHeight = rowHeight;
    m_numberWidth = numberWidth;
    m_kept = kept;
    // Copies the raw bytes of the whole width table.
    if (widths) std::memcpy(m_widths.data(), widths, sizeof m_widths);
}

void HMI_DataList::setOptions(uint32_t options, uint8_t visibleRows) {
    m_options = options;
    m_indent = options & 0x0F;
    m_visibleRows = visibleRows;
}

void HMI_DataList::setColors(uint32_t lineColor, uint32_t textColor) {
    m_lineColor = lineColor;
    m_textColor = textColor;
    QPalette p = palette();
    // The part's own text is made transparent, so only the cell labels show text.
    p.setColor(QPalette::WindowText, Qt::transparent);
    setPalette(p);
}

void HMI_DataList::setCommentGroup(const char *groupTag, uint16_t groupNumber) {
    if (groupTag) std::memcpy(&m_groupTag, groupTag, sizeof m_groupTag);
    m_groupNumber = groupNumber;
}

// One header row plus m_visibleRows rows, each with a number cell, a label cell and the data
// cells: 3 data columns and 5 visible rows give 6 rows of 5 labels. Object name "0" marks a cell
// that does not blink, as blinkTick reads it.
void HMI_DataList::createCells(int dataColumns) {
    dataColumns = std::clamp(dataColumns, 0, kMaxDataColumns);
    m_columns.assign(size_t(dataColumns), Column{});
    const int perRow = dataColumns + 2;
    m_cells.assign(size_t(m_visibleRows + 1), {});
    QPalette look;
    look.setColor(QPalette::WindowText, partColor(m_textColor));
    look.setColor(QPalette::Window, Qt::white);
    for (int r = 0; r <= m_visibleRows; ++r) {
        for (int j = 0; j < perRow; ++j) {
            auto *c = new QLabel(this);
            c->setFrameStyle(QFrame::NoFrame);
            c->setAutoFillBackground(false);
            c->setIndent(m_indent);
            c->setPalette(look);
            c->setTextFormat(Qt::PlainText);
            if (j == 0) {
                c->setAlignment(Qt::AlignCenter);
            } else {
                c->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                c->setObjectName(QStringLiteral("0"));
            }
            m_cells[size_t(r)].push_back(c);
        }
    }
    placeCells();
    if (QLabel *number = cell(0, 0)) number->setText(QStringLiteral("No."));
}

// The number cell sits at x 0; the label and data cells follow from m_numberWidth onward. Example:
// number width 40 and widths 100, 60 place the label at 40 and the first data cell at 140. Cells
// past the width table reuse its last width.
void HMI_DataList::placeCells() {
    const int shift = borderOn() ? m_borderWidth : 0;
    for (size_t r = 0; r < m_cells.size(); ++r) {
        int x = 0;
        for (size_t j = 0; j < m_cells[r].size(); ++j) {
            const int w = j == 0 ? m_numberWidth : m_widths[std::min<size_t>(j - 1, m_widths.size() - 1)];
            if (j == 1) x = m_numberWidth;
            // The y offset of -1 matches the row lines that paintEvent draws at i * rowHeight - 1.
            m_cells[r][j]->setGeometry(x + shift, int(r) * m_rowHeight - 1 + shift, w, m_rowHeight);
            if (j >= 1) x += w;
        }
    }
}

QLabel *HMI_DataList::cell(int row, int column) const {
    if (row < 0 || size_t(row) >= m_cells.size()) return nullptr;
    const auto &line = m_cells[size_t(row)];
    return column >= 0 && size_t(column) < line.size() ? line[size_t(column)] : nullptr;
}

void HMI_DataList::setLabelTitle(const char *title, uint32_t color) {
    QLabel *c = cell(0, 1);
    if (!c || !title) return;
    c->setText(commentlook::utf16Text(reinterpret_cast<const uint8_t *>(title), 168));
    QPalette p = c->palette();
    p.setColor(QPalette::WindowText, partColor(color));
    c->setPalette(p);
}

void HMI_DataList::setColumn(int index, const char *bytes) {
    if (index < 0 || index >= dataColumns() || !bytes) return;
    Column &col = m_columns[size_t(index)];
    col.flags = at<uint16_t>(bytes, 0);
    // The title comes from 32 bytes starting at offset 2; byte 37 is not read.
    col.title = commentlook::utf16Text(reinterpret_cast<const uint8_t *>(bytes + 2), 32);
    col.red = uint8_t(bytes[34]);
    col.green = uint8_t(bytes[35]);
    col.blue = uint8_t(bytes[36]);
    col.digits = uint8_t(bytes[38]);
    col.decimals = uint8_t(bytes[39]);
    col.alignment = uint8_t(bytes[40]);
    std::memcpy(&col.operations, bytes + 41, sizeof col.operations);
    if (QLabel *title = cell(0, index + 2)) {
        title->setText(col.title);
        QPalette p = title->palette();
        p.setColor(QPalette::WindowText, QColor(col.red, col.green, col.blue, m_alpha));
        title->setPalette(p);
    }
    // The alignment goes to every row of the column, the title cell included.
    const Qt::Alignment align = partframe::alignmentFromCode(col.alignment);
    for (size_t r = 0; r < m_cells.size(); ++r)
        if (QLabel *c = cell(int(r), index + 2)) c->setAlignment(align);
}

void HMI_DataList::allocateRows(uint16_t count) {
    m_rows.assign(count, Row{});
    m_shown.assign(count, Shown{});
}

void HMI_DataList::setRow(int index, const char *bytes) {
    if (index < 0 || size_t(index) >= m_rows.size() || !bytes) return;
    Row &row = m_rows[size_t(index)];
    row.number = at<uint16_t>(bytes, 0);
    // Tags beyond the data columns are not part of the row.
    for (int k = 0; k < dataColumns(); ++k)
        std::memcpy(&row.tags[size_t(k)], bytes + 2 + k * int(sizeof(DeviceTag)), sizeof(DeviceTag));
}

void HMI_DataList::allocateColorRanges(uint16_t count) {
    m_ranges.assign(count, Range{});
}

void HMI_DataList::setColorRange(int index, const char *entry) {
    if (index < 0 || size_t(index) >= m_ranges.size() || !entry) return;
    std::memcpy(m_ranges[size_t(index)].data(), entry, partframe::kColorRangeEntrySize);
}

void HMI_DataList::setConditionBlock(const char *block) {
    if (block) std::memcpy(&m_condition, block, sizeof m_condition);
}

// Lists row numbers in their current sorted order.
std::vector<uint16_t> HMI_DataList::rowOrder() const {
    std::vector<uint16_t> order;
    order.reserve(m_rows.size());
    for (const Row &row : m_rows)
        order.push_back(row.number);
    return order;
}

void HMI_DataList::processValues() {
    for (Row &row : m_rows) {
        for (int k = 0; k < dataColumns(); ++k) {
            Column &col = m_columns[size_t(k)];
            DeviceTag &tag = row.tags[size_t(k)];
            plcAccess.readDevice(tag);
            // Formula operands take the value as a float for float columns, else unsigned.
            const uint8_t operandFormat = col.dataFormat() == kFormatFloat ? kFormatFloat : kFormatUnsigned;
            // Values are rewritten in place, so the comparison, sorting and display all see the
            // processed value rather than the raw device value.
            tag.value = partframe::runValuePipeline(col.operations, uint32_t(tag.value), operandFormat,
                                                    col.shiftWidth() != 0);
        }
    }
}

// Compares by row position, not by row number, so after sorting a reordering alone counts as a
// change.
bool HMI_DataList::compareShown() {
    bool changed = false;
    for (size_t p = 0; p < m_rows.size(); ++p) {
        for (int k = 0; k < dataColumns(); ++k) {
            const uint32_t v = uint32_t(m_rows[p].tags[size_t(k)].value);
            if (m_shown[p][size_t(k)] != v) {
                m_shown[p][size_t(k)] = v;
                changed = true;
            }
        }
    }
    return changed;
}

void HMI_DataList::sortRows() {
    switch (sortMode()) {
    case 0: {
        if (dataColumns() == 0) return;
        // Mode 0 sorts descending by the first column and breaks ties by ascending row number:
        // values 5, 9, 5 on rows 3, 1, 2 order as row 1, row 2, row 3. The size argument is 1 when
        // bits 12–13 of the tag flags equal 2.
        const auto key = [](const Row &row) {
            const DeviceTag &t = row.tags[0];
            return ValueHelpers::toDouble(t.format(), ((t.flags >> 12) & 0x03) == 2 ? 1 : 0, t.value);
        };
        std::stable_sort(m_rows.begin(), m_rows.end(), [&key](const Row &a, const Row &b) {
            const double ka = key(a), kb = key(b);
            if (ka != kb) return ka > kb;
            return a.number < b.number;
        });
        break;
    }
    case 1:
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [](const Row &a, const Row &b) { return a.number < b.number; });
        break;
    case 2:
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [](const Row &a, const Row &b) { return a.number > b.number; });
        break;
    default:
        break;
    }
}

void HMI_DataList::refresh() {
    if (m_condition.mode() != 0 && ValueHelpers::conditionBlocked(m_condition)) return;
    ++m_refreshCount;
    processValues();
    // Compared once before sorting for new values and again after sorting, so rows that only
    // changed position also repaint.
    if (compareShown()) m_repaintPending = true;
    sortRows();
    if (labelFromGroup() && groupFromDevice()) {
        plcAccess.readDevice(m_groupTag);
        const uint16_t group = uint16_t(m_groupTag.value);
        if (group != m_lastGroup) {
            m_lastGroup = group;
            m_repaintPending = true;
        }
    }
    if (compareShown()) m_repaintPending = true;
    showRows();
    // The global repaintAllParts flag forces a repaint even when nothing changed.
    if (m_repaintPending || repaintAllParts) repaint();
}

void HMI_DataList::showRows() {
    for (int v = 1; v <= m_visibleRows && size_t(v) < m_cells.size(); ++v) {
        // Visible row v shows record m_firstRow + v - 1, and its number cell shows the 1-based
        // position v + m_firstRow.
        const size_t p = size_t(v - 1 + m_firstRow);
        auto &line = m_cells[size_t(v)];
        // The cursor row is highlighted by filling its background, which is white by the palette
        // set in createCells.
        const bool filled = m_cursorMode && v - 1 == m_cursorRow;
        for (QLabel *c : line)
            c->setAutoFillBackground(filled);
        // Positions past the last row record show nothing.
        if (p >= m_rows.size()) {
            for (QLabel *c : line)
                c->setText(QString());
            continue;
        }
        line[0]->setText(QStringLiteral("%1").arg(v + m_firstRow));
        if (line.size() > 1) showLabel(*line[1], m_rows[p].number);
        for (int k = 0; k < dataColumns() && size_t(k + 2) < line.size(); ++k) {
            const uint32_t value = uint32_t(m_rows[p].tags[size_t(k)].value);
            QLabel &c = *line[size_t(k + 2)];
            c.setText(formatValue(value, k));
            applyColorRange(value, k, c);
        }
    }
}

void HMI_DataList::showLabel(QLabel &c, uint16_t number) {
    const bool group = labelFromGroup();
    uint16_t g = 0;
    if (group) {
        g = m_groupNumber;
        // With the group read from the device, each label re-reads the group tag, so every row
        // uses its current value.
        if (groupFromDevice()) {
            plcAccess.readDevice(m_groupTag);
            g = uint16_t(m_groupTag.value);
        }
    }
    const QString parentName = parentWidget() ? parentWidget()->objectName() : QString();
    const commentlook::CommentText found = commentlook::lookup(group, g, number, parentName);
    const commentlook::Look look = commentlook::lookupLook(group, g, number);
    // A comment of several lines shows on one line, each piece followed by a space.
    QString text;
    for (const QString &piece : found.text.split(QLatin1Char('\n')))
        text += piece + QLatin1Char(' ');
    c.setFont(panelFont(found.fontSize > 0 ? found.fontSize : m_fontSize));
    // Only the colour of the label shown last stays in m_labelColor.
    m_labelColor = look.color;
    QPalette p = c.palette();
    p.setColor(QPalette::WindowText, partColor(look.color));
    c.setPalette(p);
    // The blink mode is kept in the object name so that blinkTick can find it.
    c.setObjectName(QString::number(look.blinkMode));
    c.setText(text);
}

// Display format 0 is hexadecimal, 2 octal, 3 binary, 1 decimal without a fraction, and 4 fixed
// point. Any other format returns an empty string.
QString HMI_DataList::formatValue(uint32_t value, int k) const {
    if (k < 0 || k >= dataColumns()) return {};
    const Column &col = m_columns[size_t(k)];
    double d = ValueHelpers::toDouble(col.dataFormat(), col.is32Bit() ? 1 : 0, int32_t(value));
    const QChar fill = col.leadingZeros() ? QLatin1Char('0') : QLatin1Char(' ');
    const int width = col.leadingZeros() ? col.digits : 0;
    QString text;
    switch (col.displayFormat()) {
    case 0:
    case 2:
    case 3: {
        uint32_t n;
        if (col.dataFormat() == kFormatFloat) {
            // Float columns in a radix format show the raw bit pattern.
            n = value;
        } else {
            // Values beyond the 64-bit range saturate instead of overflowing the conversion.
            const double t = std::trunc(std::clamp(d, -9.2e18, 9.2e18));
            n = uint32_t(int64_t(t));
            // A narrow column keeps the low 16 bits: 0x12345 shows as 2345 in hexadecimal.
            if (!col.wideInteger()) n &= 0xFFFF;
        }
        const int base = col.displayFormat() == 0 ? 16 : col.displayFormat() == 2 ? 8 : 2;
        text = QString::number(n, base);
        if (col.leadingZeros() && text.size() < col.digits)
            text.prepend(QString(col.digits - text.size(), QLatin1Char('0')));
        break;
    }
    case 1:
        text = QStringLiteral("%1").arg(d, width, 'f', 0, fill);
        break;
    case 4:
        // Integer columns are scaled by the decimal count: 1234 with 2 decimals shows 12.34.
        if (col.dataFormat() != kFormatFloat) d /= std::pow(10.0, col.decimals);
        text = QStringLiteral("%1").arg(d, width, 'f', col.decimals, fill);
        break;
    default:
        return {};
    }
    // Text too long keeps only its last digits characters: "12345" with 3 digits shows "345".
    if (text.size() > col.digits) text = text.right(col.digits);
    return text;
}

// The first range that contains the value sets the colour; with no match the text colour is used.
// A limit is either a stored constant or read from a device, and a changed device limit asks for a
// repaint.
void HMI_DataList::applyColorRange(uint32_t value, int k, QLabel &c) {
    if (m_ranges.empty()) return;
    const Column &col = m_columns[size_t(k)];
    const uint8_t size = col.is32Bit() ? 1 : 0;
    const double d = ValueHelpers::toDouble(col.dataFormat(), size, int32_t(value));
    const auto limit = [&](const uint8_t *tagAt, bool fromDevice, const uint8_t *constantAt, double &last) {
        if (!fromDevice) return at<double>(reinterpret_cast<const char *>(constantAt), 0);
        DeviceTag tag;
        std::memcpy(&tag, tagAt, sizeof tag);
        const double v = ValueHelpers::readValue(col.dataFormat(), size, tag);
        // The last lower and upper values are shared by every range and column, so one device
        // limit that differs from another also counts as a change.
        if (v != last) {
            last = v;
            m_repaintPending = true;
        }
        return v;
    };
    uint32_t color = m_textColor;
    for (const Range &range : m_ranges) {
        const uint8_t *head = range.data();
        const uint16_t modes = at<uint16_t>(reinterpret_cast<const char *>(head), 0);
        const double lower = limit(head + 2, (modes & 0x3) == 1, head + 46, m_lastLower);
        const double upper = limit(head + 23, ((modes >> 2) & 0x3) == 1, head + 54, m_lastUpper);
        // compareWithLimits reports a value outside the bounds.
        if (!ValueHelpers::compareWithLimits(d, upper, lower, head[45], head[44])) {
            color = at<uint32_t>(reinterpret_cast<const char *>(head), 71);
            break;
        }
    }
    QPalette p = c.palette();
    p.setColor(QPalette::WindowText, partColor(color));
    c.setPalette(p);
}

void HMI_DataList::blinkTick() {
    ++m_blinkCounter;
    for (int v = 1; v <= m_visibleRows; ++v) {
        QLabel *c = cell(v, 1);
        if (!c) continue;
        bool ok = false;
        const int kind = c->objectName().toInt(&ok);
        // Only label cells blink; mode 0 or a name that is not a number keeps the cell visible.
        if (!ok || kind == 0) {
            c->setVisible(true);
            continue;
        }
        if (kind < 1 || kind > 3) continue;
        const uint32_t period = kind == 1 ? 8 : kind == 2 ? 4 : 2;
        // The cell is hidden on ticks that divide evenly by the period: with period 2 it hides on
        // every other tick.
        c->setVisible(m_blinkCounter % period != 0);
    }
}

bool HMI_DataList::event(QEvent *e) {
    if (m_gate.consumes(*this)) return true;
    const int type = int(e->type());
    if (type == PartRefreshEvent) {
        // Condition mode 7 throttles refreshes: with a delay of 2 a refresh runs only once more
        // than 2 seconds have passed since the last one.
        if (m_condition.mode() == 7) {
            const qint64 now = clk::now().toSecsSinceEpoch();
            if (now - m_lastThrottled <= m_condition.delay) return true;
            m_lastThrottled = now;
        }
        refresh();
        return true;
    }
    if (type == PartTickEvent) {
        blinkTick();
        return true;
    }
    // List commands from the page and pop-up forwarders, and any later command number.
    if (type >= kCursorOn) {
        const int rows = int(m_rows.size());
        switch (type) {
        case kCursorOn:
            m_cursorMode = true;
            break;
        case kCursorOff:
            m_cursorMode = false;
            break;
        default:
            // Moving needs the cursor.
            if (type <= kPageDown && !m_cursorMode) return true;
            if (type == kCursorUp) {
                if (m_cursorRow == 0 && m_firstRow > 0)
                    --m_firstRow;
                else if (m_cursorRow > 0)
                    --m_cursorRow;
            } else if (type == kCursorDown) {
                // Example with 5 visible rows: a cursor on row 4 moves to 5, which is past the
                // window, so the list scrolls by one if rows remain and the cursor returns to 4.
                if (m_cursorRow < rows - 1) ++m_cursorRow;
                if (m_cursorRow >= m_visibleRows) {
                    if (m_cursorRow + m_firstRow < rows) ++m_firstRow;
                    --m_cursorRow;
                }
            } else if (type == kPageUp) {
                if (m_firstRow >= m_visibleRows) m_firstRow -= m_visibleRows;
            } else if (type == kPageDown) {
                // Pages down only when a whole further page exists: with 12 rows and 5 visible,
                // the first row goes 0 to 5 and then stays, since 5 + 10 exceeds 12.
                if (m_firstRow + 2 * m_visibleRows <= rows) m_firstRow += m_visibleRows;
            }
            break;
        }
        m_repaintPending = true;
        refresh();
        return true;
    }
    return QLabel::event(e);
}

void HMI_DataList::paintEvent(QPaintEvent *e) {
    ++m_paintCount;
    // The label paints its frame and background first, and the grid lines are drawn over it.
    QLabel::paintEvent(e);
    QPainter painter(this);
    const int shift = borderOn() ? m_borderWidth : 0;
    painter.setPen(QPen(partColor(m_lineColor), 1, Qt::SolidLine));
    for (int i = 1; i <= m_visibleRows; ++i) {
        const int y = i * m_rowHeight - 1 + shift;
        painter.drawLine(0, y, width(), y);
    }
    painter.drawLine(m_numberWidth + shift, 0, m_numberWidth + shift, height());
    int x = m_numberWidth;
    for (int j = 0; j < dataColumns(); ++j) {
        const int w = m_widths[size_t(j)];
        x += w;
        // Zero-width columns get no divider.
        if (w != 0) painter.drawLine(x + shift, 0, x + shift, height());
    }
    if (borderOn()) {
        painter.setPen(QPen(partColor(m_lineColor), 2 * m_borderWidth, m_borderStyle));
        painter.drawRect(rect());
    }
    // The pending flag is cleared only by painting, so it stays set across refreshes until a paint
    // happens.
    m_repaintPending = false;
}
