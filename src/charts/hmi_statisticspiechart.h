#pragma once
// The statistics pie chart: a circle cut into one slice per channel by the channel's share of
// the sum of the absolute values, from 12 o'clock, with an optional ring of percentage labels.
#include "charts/statisticschart.h"

#include <QPoint>

class HMI_StatisticsPieChart : public charts::StatisticsChart {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 694;

    HMI_StatisticsPieChart(QWidget *parent, const char *payload);

    void setPlotArea(int16_t x, int16_t y, uint16_t width, uint16_t height, int16_t centreX, int16_t centreY,
                     uint16_t radius);
    void setFrameLine(uint8_t style, uint8_t width, uint32_t frame, uint32_t background);

    // A slice in drawing order: start and span in degrees, counter-clockwise from 3 o'clock.
    struct Slice {
        double start, span;
        charts::ShareEntry entry;
    };
    std::vector<Slice> slices() const;
    // Where a label of text width w and font height h goes for its anchor and angle (degrees):
    // the text's left end and baseline.
    static QPoint placeLabel(QPoint anchor, double angle, int w, int h);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setPenStyle(QPainter &painter) const;
    void drawRing(QPainter &painter);
    QPoint onCircle(double angle, double radius) const;

    QRect m_rect;
    int m_cx = 0, m_cy = 0, m_radius = 0;
    uint32_t m_background = 0;
};
