#pragma once
// What the line, trend and XY plane charts share: the payload head, colours, frame line, options,
// the 46-byte scale, the plot area and the value operations; and, for the two charts that sample
// on their own clock, the edge trigger, the sampling clock with its condition and the picture.
#include "charts/chartcommon.h"
#include "parts/display/partframe.h"

#include <QByteArray>
#include <QLabel>
#include <QRect>

namespace charts {

class PlotChart : public QLabel {
public:
    void setColors(uint32_t colour1, uint32_t colour2, uint32_t fill, uint32_t frame);
    void setFrameLine(uint8_t style, uint8_t width);
    void setScaleBlock(const char *block);
    void setPlotArea(int16_t x, int16_t y, uint16_t width, uint16_t height);
    void setValueOperations(const char *block);

protected:
    PlotChart(QWidget *parent, const char *payload, const QString &name);

    uint8_t dataFormat() const { return m_options & 0x3; }
    uint8_t sizeField() const { return (m_options >> 2) & 0x3; }
    QRect plotRect() const { return {m_plotX, m_plotY, m_plotW, m_plotH}; }

    partframe::SecurityGate m_gate;
    uint32_t m_colour1 = 0, m_colour2 = 0, m_fill = 0, m_frame = 0;
    int m_alpha = 255;
    uint8_t m_frameStyle = 0, m_frameWidth = 0;
    uint16_t m_options = 0;
    ScaleBlock46 m_scale{};
    int m_plotX = 0, m_plotY = 0, m_plotW = 0, m_plotH = 0;
    ValueOperationBlock m_operations{};
};

class SampledChart : public PlotChart {
public:
    void setOptions(uint16_t options);
    void setTriggerDevice(const char *tag);
    void setSampleInterval(uint16_t seconds);
    void setSampleMode(uint8_t code);
    void setSampleConditionDevice(const char *tag);
    void allocatePictureData(uint32_t length);
    char *pictureData() { return m_picture.data(); }

    uint32_t sampleIntervalMs() const { return m_clock.intervalMs; }

protected:
    using PlotChart::PlotChart;

    // Hidden, the chart stops showing; refreshed, it reads its devices and asks for a repaint at
    // each sample tick.
    bool event(QEvent *event) override;
    // What else the chart forgets when it is hidden.
    virtual void hidden() = 0;
    virtual void refresh() = 0;

    EdgeTrigger m_trigger;
    SamplingClock m_clock;
    SamplingCondition m_condition;
    QByteArray m_picture;
};

} // namespace charts
