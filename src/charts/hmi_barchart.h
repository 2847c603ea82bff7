#pragma once
// The bar chart: one bar per channel from a base value towards the channel's value, vertical or
// horizontal, optionally sorted by value, with a scale along the value axis.
#include "charts/chartcommon.h"
#include "parts/display/partframe.h"

#include <QByteArray>
#include <QLabel>
#include <vector>

class HMI_BarChart : public QLabel {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 798;

    HMI_BarChart(QWidget *parent, const char *payload);

    void setOptions(uint16_t options);
    void setPlotArea(int16_t x, int16_t y, uint16_t width, uint16_t height, int16_t firstOffset,
                     uint16_t thickness, uint16_t gap);
    void setFrameLineAndBase(uint8_t style, uint8_t width, double base);
    void setScaleBlock(const char *block);
    void setRangeBlock(const char *block);
    void setColors(uint32_t fill, uint32_t frame);
    void setBaseDevice(const char *tag);
    void setConditionBlock(const char *block);
    void setValueOperations(const char *block);
    void allocateChannels(uint16_t count, uint16_t recordSize);
    void setChannel(uint16_t index, const char *record);
    void allocatePictureData(uint32_t length);
    char *pictureData() { return m_picture.data(); }

    // What the paint would use (tests).
    int channelCount() const { return int(m_channels.size()); }
    double baseValue() const { return m_base; }
    double minimum() const { return m_minimum; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void drawScale(QPainter &painter);
    void drawBars(QPainter &painter);
    bool vertical() const { return m_options & 0x100; }
    uint8_t dataFormat() const { return m_options & 0x3; }
    uint8_t sizeField() const { return (m_options >> 2) & 0x3; }

    partframe::SecurityGate m_gate;
    uint16_t m_options = 0;
    int m_plotX = 0, m_plotY = 0, m_plotW = 0, m_plotH = 0;
    int m_firstOffset = 0, m_thickness = 0, m_gap = 0;
    uint8_t m_frameStyle = 0, m_frameWidth = 0;
    uint32_t m_fill = 0, m_frame = 0;
    int m_alpha = 255;
    charts::ScaleBlock26 m_scale{};
    charts::RangeBlock m_range{};
    double m_minimum = 0, m_maximum = 0, m_span = 0;
    double m_drawnMinimum = 0, m_drawnMaximum = 0;
    double m_base = 0;
    DeviceTag m_baseTag{};
    bool m_changed = false;
    ConditionBlock m_interlock{};
    ValueOperationBlock m_operations{};
    std::vector<charts::ChartChannel> m_channels;
    std::vector<uint32_t> m_compared; // last raw value compared, before the 16-bit cut
    std::vector<uint32_t> m_values;   // the cut value the paint draws
    QByteArray m_picture;
};
