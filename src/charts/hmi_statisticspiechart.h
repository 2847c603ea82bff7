#pragma once
// The statistics pie chart: a circle cut into one slice per channel by the channel's share of
// the sum of the absolute values, from 12 o'clock, with an optional ring of percentage labels.
#include "charts/statisticscommon.h"
#include "parts/display/partframe.h"

#include <QByteArray>
#include <QLabel>
#include <QPoint>

class HMI_StatisticsPieChart : public QLabel {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 694;

    HMI_StatisticsPieChart(QWidget *parent, const char *payload);

    void setPlotArea(int16_t x, int16_t y, uint16_t width, uint16_t height, int16_t centreX, int16_t centreY,
                     uint16_t radius);
    void setOptions(uint16_t options);
    void setScaleBlock(const char *block);
    void setFrameLine(uint8_t style, uint8_t width, uint32_t frame, uint32_t background);
    void allocateChannels(uint32_t count, uint16_t recordSize);
    void setChannel(uint32_t index, const char *record);
    void setConditionBlock(const char *block);
    void setValueOperations(const char *block);
    void allocatePictureData(uint32_t length);
    char *pictureData() { return m_picture.data(); }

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
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setPenStyle(QPainter &painter) const;
    void drawRing(QPainter &painter);
    QPoint onCircle(double angle, double radius) const;
    uint8_t dataFormat() const { return m_options & 0x3; }
    uint8_t sizeField() const { return (m_options >> 2) & 0x3; }

    partframe::SecurityGate m_gate;
    QRect m_rect;
    int m_cx = 0, m_cy = 0, m_radius = 0;
    uint16_t m_options = 0;
    charts::PercentScale m_scale{};
    uint8_t m_frameStyle = 0, m_frameWidth = 0;
    uint32_t m_frame = 0, m_background = 0;
    int m_alpha = 255;
    charts::StatisticsChannels m_shares;
    QByteArray m_picture;
};
