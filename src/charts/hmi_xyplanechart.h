#pragma once
// The XY plane chart: up to 8 lines, each the recent history of an (X, Y) device pair sampled
// by the chart's own clock, joined in time order or shown as dots.
#include "charts/plotchart.h"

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

class HMI_XYPlaneChart : public charts::SampledChart {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 622;
    static constexpr int kMaxLines = 8;
    static constexpr int kMaxPoints = 150;

    HMI_XYPlaneChart(QWidget *parent, const char *payload);

    void setXYRangeBlock(const char *block);
    void setLineCounts(uint8_t lines, uint8_t pointsKept);
    void allocateLines(uint8_t count, uint16_t recordSize);
    void setLine(uint8_t index, const char *record);

    // What the paint uses (tests).
    int pointCount() const { return m_count; } // -1 while empty
    int lineCount() const { return m_lines; }
    int pointsKept() const { return m_kept; }
    QPointF storedPoint(int line, int r) const { return m_store[std::size_t(line)][std::size_t(r)]; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void hidden() override;
    void refresh() override;
    void emptyStore();
    void drawLines(QPainter &painter, bool append);

    XYRangeBlock m_range{};
    double m_xMinimum = 0, m_xMaximum = 0, m_yMinimum = 0, m_yMaximum = 0;
    double m_xSpan = 0, m_ySpan = 0;
    int m_lines = 0;
    int m_kept = 0;
    int m_count = -1; // index of the oldest point, -1 while empty
    std::array<XYLineRecord, kMaxLines> m_lineRecords{};
    std::array<uint32_t, kMaxLines> m_currentX{}, m_currentY{};
    std::array<std::array<QPointF, kMaxPoints>, kMaxLines> m_store{};
};
