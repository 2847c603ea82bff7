/*
 * Implements the value chart base: setters load range, device, interlock and operations, readValue
 * reads and clamps the value while following dynamic bounds, and repaintIfChanged turns the change
 * flag into at most one repaint request.
 */
#include "charts/valuechart.h"

#include "charts/colourranges.h"

#include <cstring>

namespace charts {

ValueChart::ValueChart(QWidget *parent, const char *payload, int securityAt) : QLabel(parent) {
    applyPayloadHead(*this, m_gate, payload, securityAt);
}

void ValueChart::setRangeBlock(const char *block) {
    loadRange(m_range, block, m_minimum, m_maximum, m_span);
}

void ValueChart::setValueDevice(const char *tag) {
    std::memcpy(&m_tag, tag, sizeof m_tag);
    // Format and size come from the tag itself, and readValue uses them for every read.
    m_format = tagFormat(m_tag);
    m_size = tagSize(m_tag);
}

void ValueChart::setConditionBlock(const char *block) {
    std::memcpy(&m_interlock, block, sizeof m_interlock);
}

void ValueChart::setValueOperations(const char *block) {
    std::memcpy(&m_operations, block, sizeof m_operations);
}

void ValueChart::allocatePictureData(uint32_t length) {
    m_picture = QByteArray(qsizetype(length), '\0');
}

bool ValueChart::readValue(bool &replaced) {
    if (m_interlock.mode() != 0 && ValueHelpers::conditionBlocked(m_interlock)) return false;
    DeviceTag tag = m_tag;
    uint32_t raw = readChartValue(tag, m_operations, m_format);
    // The change test runs on the raw value, before the cut to m_size.
    if (raw != m_lastRaw) {
        m_changed = true;
        m_lastRaw = raw;
    }
    raw = cutToSize(raw, m_size);
    const double v = ValueHelpers::toDouble(m_format, m_size, int32_t(raw));
    replaced = followRange(m_range, m_minimum, m_maximum, m_format, m_size);
    if (boundsRedrawn(m_minimum, m_maximum, m_drawnMinimum, m_drawnMaximum)) m_changed = true;
    if (replaced && m_minimum < m_maximum) m_span = m_maximum - m_minimum;
    // Clamps into the current bounds: with 0 to 100, a reading of 130 stores 100.
    m_value = v > m_maximum ? m_maximum : v < m_minimum ? m_minimum : v;
    return true;
}

void ValueChart::repaintIfChanged() {
    if (!m_changed) return;
    m_changed = false;
    // With a span of zero or less no repaint is asked, though the flag is still cleared.
    if (m_span > 0) requestRepaint(*this);
}

} // namespace charts
