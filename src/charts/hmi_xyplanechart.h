#pragma once
// The XY plane chart: up to 8 lines, each the recent history of an (X, Y) device pair sampled
// by the chart's own clock, joined in time order or shown as dots.
#include "charts/chartcommon.h"
#include "parts/display/partframe.h"

#include <QByteArray>
#include <QLabel>
#include <QPointF>
#include <array>

#pragma pack(push, 1)
struct XYRangeBlock {
    uint8_t flags; // bits 4..7 dynamic X minimum, X maximum, Y minimum, Y maximum
    double xMinimum;
    double xMaximum;
    DeviceTag xMinimumTag;
    DeviceTag xMaximumTag;
    double yMinimum;
    double yMaximum;
    DeviceTag yMinimumTag;
    DeviceTag yMaximumTag;
};

struct XYLineRecord {
    uint32_t colour;
    uint8_t style;
    uint8_t width; // also the diameter of the dots
    DeviceTag xTag;
    DeviceTag yTag;
};
#pragma pack(pop)
static_assert(sizeof(XYRangeBlock) == 117);
static_assert(sizeof(XYLineRecord) == 48);

class HMI_XYPlaneChart : public QLabel {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 622;
    static constexpr int kMaxLines = 8;
    static constexpr int kMaxPoints = 150;

    HMI_XYPlaneChart(QWidget *parent, const char *payload);

    void setColors(uint32_t colour1, uint32_t colour2, uint32_t fill, uint32_t frame);
    void setFrameLine(uint8_t style, uint8_t width);
    void setOptions(uint16_t options);
    void setScaleBlock(const char *block);
    void setXYRangeBlock(const char *block);
    void setPlotArea(int16_t x, int16_t y, uint16_t width, uint16_t height);
    void setLineCounts(uint8_t lines, uint8_t pointsKept);
    void setTriggerDevice(const char *tag);
    void allocateLines(uint8_t count, uint16_t recordSize);
    void setLine(uint8_t index, const char *record);
    void setSampleInterval(uint16_t seconds);
    void setSampleMode(uint8_t code);
    void setSampleConditionDevice(const char *tag);
    void setValueOperations(const char *block);
    void allocatePictureData(uint32_t length);
    char *pictureData() { return m_picture.data(); }

    // What the paint uses (tests).
    int pointCount() const { return m_count; } // -1 while empty
    int lineCount() const { return m_lines; }
    int pointsKept() const { return m_kept; }
    uint32_t sampleIntervalMs() const { return m_clock.intervalMs; }
    QPointF storedPoint(int line, int r) const { return m_store[std::size_t(line)][std::size_t(r)]; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void emptyStore();
    void drawLines(QPainter &painter, bool append);
    uint8_t dataFormat() const { return m_options & 0x3; }
    uint8_t sizeField() const { return (m_options >> 2) & 0x3; }

    partframe::SecurityGate m_gate;
    uint32_t m_colour1 = 0, m_colour2 = 0, m_fill = 0, m_frame = 0;
    int m_alpha = 255;
    uint8_t m_frameStyle = 0, m_frameWidth = 0;
    uint16_t m_options = 0;
    charts::ScaleBlock46 m_scale{};
    XYRangeBlock m_range{};
    double m_xMinimum = 0, m_xMaximum = 0, m_yMinimum = 0, m_yMaximum = 0;
    double m_xSpan = 0, m_ySpan = 0;
    int m_plotX = 0, m_plotY = 0, m_plotW = 0, m_plotH = 0;
    int m_lines = 0;
    int m_kept = 0;
    int m_count = -1; // index of the oldest point, -1 while empty
    std::array<XYLineRecord, kMaxLines> m_lineRecords{};
    std::array<uint32_t, kMaxLines> m_currentX{}, m_currentY{};
    std::array<std::array<QPointF, kMaxPoints>, kMaxLines> m_store{};
    charts::EdgeTrigger m_trigger;
    charts::SamplingClock m_clock;
    charts::SamplingCondition m_condition;
    ValueOperationBlock m_operations{};
    QByteArray m_picture;
};
