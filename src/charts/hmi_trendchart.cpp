/*
 * Keeps a scrolling history for each pen. refresh reads each pen's device value and marks the
 * values as read. The next paint that shows pens shifts each history one place, puts the new
 * sample at index 0 and draws lines between neighbouring samples. allocatePens fixes the x of each
 * sample slot, and hidden and a firing trigger empty the history by resetting the count.
 */
#include "charts/hmi_trendchart.h"

#include "charts/chartpaint.h"
#include "screen/partevents.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <cstring>

using namespace charts;

HMI_TrendChart::HMI_TrendChart(QWidget *parent, const char *payload)
    : SampledChart(parent, payload, QStringLiteral("trendchart")) {}

void HMI_TrendChart::setRangeBlock(const char *block) {
    // Kept whole, not truncated: a range of 0 to 0.5 still draws.
    loadRange(m_range, block, m_minimum, m_maximum, m_span);
}

void HMI_TrendChart::setPenCounts(uint8_t pens, uint8_t samples) {
    // The sample store holds 8 pens of 50 samples; larger counts are cut to it.
    m_pens = std::min<int>(pens, kMaxPens);
    m_samples = std::min<int>(samples, kMaxSamples);
}

// The x positions use m_samples and the plot area as they stand at this call, with index 0 at the
// newest edge. Example: plot x 10, width 100, 5 samples, newest on the right gives 110, 85, 60,
// 35, 10, and 110 is then pulled in to 109, the last column inside the plot.
void HMI_TrendChart::allocatePens(uint8_t count, uint16_t) {
    m_pens = std::min<int>(count, kMaxPens);
    const int n = m_samples;
    for (int j = 0; j < n; ++j) {
        double x;
        if (n == 1)
            x = newestLeft() ? m_plotX : m_plotX + m_plotW; // one sample sits at the newest edge
        else if (newestLeft())
            x = std::trunc(m_plotX + j * double(m_plotW) / (n - 1));
        else
            x = std::trunc(m_plotX + m_plotW - j * double(m_plotW) / (n - 1));
        m_x[std::size_t(j)] = std::min<double>(x, m_plotX + m_plotW - 1);
    }
}

void HMI_TrendChart::setPen(uint8_t index, const char *record) {
    // An index beyond the allocated pens is ignored. The tag's stored value and the pen's current
    // value start at 0.
    if (index >= m_pens) return;
    std::memcpy(&m_penRecords[index], record, sizeof(TrendPenRecord));
    m_penRecords[index].tag.value = 0;
    m_current[index] = 0;
}

void HMI_TrendChart::hidden() {
    m_clock.sampleDue = false;
    // Option 0x1000 keeps the history across hiding; otherwise the count goes back to empty. The
    // stored y values are left as they are.
    if (!(m_options & 0x1000)) m_count = -1;
}

void HMI_TrendChart::refresh() {
    // While the condition stops the chart, no values are read and nothing is marked as read.
    if (m_condition.stops()) return;
    if (m_trigger.present && m_trigger.fires()) {
        m_count = -1;
        m_clock.display = false;
    }
    for (int i = 0; i < m_pens; ++i) {
        DeviceTag &tag = m_penRecords[std::size_t(i)].tag;
        m_current[std::size_t(i)] = cutToSize(readChartValue(tag, m_operations, dataFormat()), sizeField());
        // The value cut to size is also written back to the tag's value field.
        tag.value = int32_t(m_current[std::size_t(i)]);
    }
    // The span is recomputed only when followRange reports a moved bound.
    if (followRange(m_range, m_minimum, m_maximum, dataFormat(), sizeField())) m_span = m_maximum - m_minimum;
    m_clock.valuesRead = true;
}

void HMI_TrendChart::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (m_options & 0x400) {
        QPixmap picture;
        if (!m_picture.isEmpty() && picture.loadFromData(m_picture)) painter.drawPixmap(rect(), picture);
    }
    const QRect plot = plotRect();
    if (m_options & 0x200) painter.fillRect(plot, colourWord(m_fill));
    painter.setPen(framePen(m_frame, m_frameStyle, m_frameWidth, m_alpha));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
    if (m_options & 0x10) drawScale46(painter, m_scale, m_alpha, plot, newestLeft());
    // A span of 0 or less (maximum not above minimum) has no pixel mapping: no pens, no samples.
    if (m_clock.display && m_span > 0) {
        // The read flag is cleared only when pens are drawn. Values read while the display is off
        // or the span is not positive still append at the next paint that draws.
        const bool append = m_clock.valuesRead;
        m_clock.valuesRead = false;
        drawPens(painter, append);
    }
}

void HMI_TrendChart::drawPens(QPainter &painter, bool append) {
    // A sample is added only when new values were read and a sample is due. The count grows to
    // m_samples - 1 and then stays, so the shift drops the oldest. Example with 3 samples: -1, 0,
    // 1, 2, 2.
    const bool shift = append && m_clock.sampleDue;
    if (shift && m_count < m_samples - 1) ++m_count;
    for (int p = 0; p < m_pens; ++p) {
        const TrendPenRecord &record = m_penRecords[std::size_t(p)];
        auto &ys = m_y[std::size_t(p)];
        if (shift && m_count >= 0) {
            // Copying from the oldest end down moves each sample before it is overwritten.
            for (int r = m_count; r >= 1; --r)
                ys[std::size_t(r)] = ys[std::size_t(r) - 1];
            const double v =
                ValueHelpers::toDouble(dataFormat(), sizeField(), int32_t(m_current[std::size_t(p)]));
            // The clamp puts an out-of-range value on the plot's top or bottom edge.
            ys[0] = std::clamp(valueToY(v, m_maximum, m_plotY, m_plotH, m_span), m_plotY, m_plotY + m_plotH);
        }
        if (m_count < 0) continue;
        QPen pen(rgbWithAlpha(record.colour, m_alpha));
        applyLineStyle(pen, record.style);
        pen.setWidth(record.width);
        painter.setPen(pen);
        // A single sample is drawn as a zero-length line, which shows as one dot.
        if (m_count == 0) {
            const QPoint dot{int(m_x[0]), int(ys[0])};
            painter.drawLine(dot, dot);
            continue;
        }
        for (int r = 0; r < m_count; ++r)
            painter.drawLine(int(m_x[std::size_t(r)]), int(ys[std::size_t(r)]), int(m_x[std::size_t(r) + 1]),
                             int(ys[std::size_t(r) + 1]));
    }
    // A due sample that found no new values stays due.
    if (append) m_clock.sampleDue = false;
}
