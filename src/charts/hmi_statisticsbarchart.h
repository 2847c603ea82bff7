#pragma once
// The statistics bar chart: one bar filling the plot area, cut into one segment per channel by
// the channel's share of the sum of the absolute values, with an optional 0-100 % scale.
#include "charts/statisticscommon.h"
#include "parts/display/partframe.h"

#include <QByteArray>
#include <QLabel>
#include <QPen>

class HMI_StatisticsBarChart : public QLabel {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 684;

    HMI_StatisticsBarChart(QWidget *parent, const char *payload);

    void setPlotArea(int16_t x, int16_t y, uint16_t width, uint16_t height);
    void setOptions(uint16_t options);
    void setScaleBlock(const char *block);
    void setFrameLine(uint8_t style, uint8_t width, uint32_t frame);
    void allocateChannels(uint32_t count, uint16_t recordSize);
    void setChannel(uint32_t index, const char *record);
    void setConditionBlock(const char *block);
    void setValueOperations(const char *block);
    void allocatePictureData(uint32_t length);
    char *pictureData() { return m_picture.data(); }

    int channelCount() const { return int(m_shares.channels.size()); }
    // The segments the paint lays, in laying order: offset and length along the bar.
    struct Segment {
        double offset, length;
        charts::ShareEntry entry;
    };
    std::vector<Segment> segments() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPen setPenStyle(QPainter &painter) const;
    void drawScale(QPainter &painter);
    uint8_t dataFormat() const { return m_options & 0x3; }
    uint8_t sizeField() const { return (m_options >> 2) & 0x3; }
    int direction() const { return (m_options >> 8) & 0x3; }

    partframe::SecurityGate m_gate;
    int m_plotX = 0, m_plotY = 0, m_plotW = 0, m_plotH = 0;
    uint16_t m_options = 0;
    charts::PercentScale m_scale{};
    uint8_t m_frameStyle = 0, m_frameWidth = 0;
    uint32_t m_frame = 0;
    int m_alpha = 255;
    charts::StatisticsChannels m_shares;
    QByteArray m_picture;
};
