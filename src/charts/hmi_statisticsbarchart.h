#pragma once
// The statistics bar chart: one bar filling the plot area, cut into one segment per channel by
// the channel's share of the sum of the absolute values, with an optional 0-100 % scale.
#include "charts/statisticschart.h"

#include <QPen>

class HMI_StatisticsBarChart : public charts::StatisticsChart {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 684;

    HMI_StatisticsBarChart(QWidget *parent, const char *payload);

    void setPlotArea(int16_t x, int16_t y, uint16_t width, uint16_t height);
    void setFrameLine(uint8_t style, uint8_t width, uint32_t frame);

    int channelCount() const { return int(m_shares.channels.size()); }
    // The segments the paint lays, in laying order: offset and length along the bar.
    struct Segment {
        double offset, length;
        charts::ShareEntry entry;
    };
    std::vector<Segment> segments() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPen setPenStyle(QPainter &painter) const;
    void drawScale(QPainter &painter);
    int direction() const { return (m_options >> 8) & 0x3; }

    int m_plotX = 0, m_plotY = 0, m_plotW = 0, m_plotH = 0;
};
