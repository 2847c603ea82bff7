#pragma once
// The trend chart: the recent history of up to 8 pens, sampled by the chart itself while it is
// shown; the newest sample enters at one edge and the older ones move towards the other.
#include "charts/chartcommon.h"
#include "parts/display/partframe.h"

#include <QByteArray>
#include <QLabel>
#include <array>

#pragma pack(push, 1)
struct TrendPenRecord {
    uint32_t colour;
    uint8_t style;
    uint8_t width;
    DeviceTag tag;
};
#pragma pack(pop)
static_assert(sizeof(TrendPenRecord) == 27);

class HMI_TrendChart : public QLabel {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 564;
    static constexpr int kMaxPens = 8;
    static constexpr int kMaxSamples = 50;

    HMI_TrendChart(QWidget *parent, const char *payload);

    void setColors(uint32_t colour1, uint32_t colour2, uint32_t fill, uint32_t frame);
    void setFrameLine(uint8_t style, uint8_t width);
    void setOptions(uint16_t options);
    void setScaleBlock(const char *block);
    void setRangeBlock(const char *block);
    void setPlotArea(int16_t x, int16_t y, uint16_t width, uint16_t height);
    void setPenCounts(uint8_t pens, uint8_t samples);
    void setTriggerDevice(const char *tag);
    void allocatePens(uint8_t count, uint16_t recordSize);
    void setPen(uint8_t index, const char *record);
    void setSampleInterval(uint16_t seconds);
    void setSampleMode(uint8_t code);
    void setSampleConditionDevice(const char *tag);
    void setValueOperations(const char *block);
    void allocatePictureData(uint32_t length);
    char *pictureData() { return m_picture.data(); }

    // What the paint would use (tests, bench).
    int sampleCount() const { return m_count; } // -1 while empty
    int penCount() const { return m_pens; }
    int samplesShown() const { return m_samples; }
    uint32_t sampleIntervalMs() const { return m_clock.intervalMs; }
    QPointF samplePoint(int pen, int sample) const {
        return {m_x[std::size_t(sample)], m_y[std::size_t(pen)][std::size_t(sample)]};
    }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void drawPens(QPainter &painter, bool append);
    uint8_t dataFormat() const { return m_options & 0x3; }
    uint8_t sizeField() const { return (m_options >> 2) & 0x3; }
    bool newestLeft() const { return m_options & 0x100; }

    partframe::SecurityGate m_gate;
    uint32_t m_colour1 = 0, m_colour2 = 0, m_fill = 0, m_frame = 0;
    int m_alpha = 255;
    uint8_t m_frameStyle = 0, m_frameWidth = 0;
    uint16_t m_options = 0;
    charts::ScaleBlock46 m_scale{};
    charts::RangeBlock m_range{};
    double m_minimum = 0, m_maximum = 0, m_span = 0;
    int m_plotX = 0, m_plotY = 0, m_plotW = 0, m_plotH = 0;
    int m_pens = 0;    // pens allocated
    int m_samples = 0; // samples shown per pen
    int m_count = -1;  // index of the oldest sample, -1 while empty
    std::array<TrendPenRecord, kMaxPens> m_penRecords{};
    std::array<uint32_t, kMaxPens> m_current{};
    std::array<double, kMaxSamples> m_x{};
    std::array<std::array<double, kMaxSamples>, kMaxPens> m_y{};
    charts::EdgeTrigger m_trigger;
    charts::SamplingClock m_clock;
    charts::SamplingCondition m_condition;
    ValueOperationBlock m_operations{};
    QByteArray m_picture;
};
