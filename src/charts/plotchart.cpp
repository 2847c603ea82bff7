/*
 * Holds PlotChart's setters, which copy colours, frame line, scale, plot area and value
 * operations, and SampledChart's sampling setup, whose event handler drives each subclass's hidden
 * and refresh hooks. Block setters copy with memcpy, so each pointer must hold at least the size
 * of its target.
 */
#include "charts/plotchart.h"

#include "screen/partevents.h"

#include <cstring>

namespace charts {

PlotChart::PlotChart(QWidget *parent, const char *payload, const QString &name) : QLabel(parent) {
    setObjectName(name);
    // Passes 69 where StatisticsChart and ValueChart take the security offset from their caller.
    applyPayloadHead(*this, m_gate, payload, 69);
}

void PlotChart::setColors(uint32_t colour1, uint32_t colour2, uint32_t fill, uint32_t frame) {
    m_colour1 = colour1;
    m_colour2 = colour2;
    m_fill = fill;
    m_frame = frame;
    // The frame colour's top byte becomes the alpha: frame 0x80FF0000 gives 128.
    m_alpha = int(frame >> 24);
}

void PlotChart::setFrameLine(uint8_t style, uint8_t width) {
    m_frameStyle = style;
    m_frameWidth = width;
}

void PlotChart::setScaleBlock(const char *block) {
    std::memcpy(&m_scale, block, sizeof m_scale);
}

void PlotChart::setPlotArea(int16_t x, int16_t y, uint16_t width, uint16_t height) {
    m_plotX = x;
    m_plotY = y;
    m_plotW = width;
    m_plotH = height;
}

void PlotChart::setValueOperations(const char *block) {
    std::memcpy(&m_operations, block, sizeof m_operations);
}

void SampledChart::setOptions(uint16_t options) {
    m_options = options;
    // Bit 5 sets the trigger present, and any nonzero bits 6-7 set falling: options 0x60 sets
    // both.
    m_trigger.present = options & 0x20;
    m_trigger.falling = ((options >> 6) & 0x3) != 0;
}

void SampledChart::setTriggerDevice(const char *tag) {
    std::memcpy(&m_trigger.tag, tag, sizeof m_trigger.tag);
}

void SampledChart::setSampleInterval(uint16_t seconds) {
    m_condition.setSeconds(seconds);
}

void SampledChart::setSampleMode(uint8_t code) {
    m_condition.setMode(code);
}

void SampledChart::setSampleConditionDevice(const char *tag) {
    DeviceTag device;
    std::memcpy(&device, tag, sizeof device);
    m_condition.setDevice(device, m_clock);
}

void SampledChart::allocatePictureData(uint32_t length) {
    m_picture = QByteArray(qsizetype(length), '\0');
}

bool SampledChart::event(QEvent *e) {
    // An event the gate consumes reaches neither the hooks nor QLabel.
    if (m_gate.consumes(*this)) return true;
    if (e->type() == QEvent::Hide) {
        // Clears the clock's display flag before the subclass forgets its state; the event still
        // goes on to QLabel.
        m_clock.display = false;
        hidden();
    } else if (e->type() == partevents::PartRefreshEvent) {
        // Every refresh reads the devices, but a repaint is requested only when the clock's step
        // returns true.
        refresh();
        if (m_clock.step()) requestRepaint(*this);
        return true;
    } else if (e->type() == partevents::PartTickEvent) {
        return true;
    }
    return QLabel::event(e);
}

} // namespace charts
