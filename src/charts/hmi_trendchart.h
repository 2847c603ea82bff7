#pragma once
// The trend chart: the recent history of up to 8 pens, sampled by the chart itself while it is
// shown; the newest sample enters at one edge and the older ones move towards the other.
#include "charts/plotchart.h"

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

class HMI_TrendChart : public charts::SampledChart {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 564;
    static constexpr int kMaxPens = 8;
    static constexpr int kMaxSamples = 50;

    HMI_TrendChart(QWidget *parent, const char *payload);

    void setRangeBlock(const char *block);
    void setPenCounts(uint8_t pens, uint8_t samples);
    void allocatePens(uint8_t count, uint16_t recordSize);
    void setPen(uint8_t index, const char *record);

    // What the paint would use (tests, bench).
    int sampleCount() const { return m_count; } // -1 while empty
    int penCount() const { return m_pens; }
    int samplesShown() const { return m_samples; }
    QPointF samplePoint(int pen, int sample) const {
        return {m_x[std::size_t(sample)], m_y[std::size_t(pen)][std::size_t(sample)]};
    }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void hidden() override;
    void refresh() override;
    void drawPens(QPainter &painter, bool append);
    bool newestLeft() const { return m_options & 0x100; }

    charts::RangeBlock m_range{};
    double m_minimum = 0, m_maximum = 0, m_span = 0;
    int m_pens = 0;    // pens allocated
    int m_samples = 0; // samples shown per pen
    int m_count = -1;  // index of the oldest sample, -1 while empty
    std::array<TrendPenRecord, kMaxPens> m_penRecords{};
    std::array<uint32_t, kMaxPens> m_current{};
    std::array<double, kMaxSamples> m_x{};
    std::array<std::array<double, kMaxSamples>, kMaxPens> m_y{};
};
