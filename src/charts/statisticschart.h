#pragma once
// What the statistics bar and pie charts share as parts: the payload head, options, the
// percentage scale, frame line, channels with their interlock and value operations, the picture
// and the refresh that reads the channels.
#include "charts/statisticscommon.h"
#include "parts/display/partframe.h"

#include <QByteArray>
#include <QLabel>

namespace charts {

class StatisticsChart : public QLabel {
public:
    void setOptions(uint16_t options);
    void setScaleBlock(const char *block);
    void allocateChannels(uint32_t count, uint16_t recordSize);
    void setChannel(uint32_t index, const char *record);
    void setConditionBlock(const char *block);
    void setValueOperations(const char *block);
    void allocatePictureData(uint32_t length);
    char *pictureData() { return m_picture.data(); }

protected:
    StatisticsChart(QWidget *parent, const char *payload, const QString &name, int securityAt);

    bool event(QEvent *event) override;
    uint8_t dataFormat() const { return m_options & 0x3; }
    uint8_t sizeField() const { return (m_options >> 2) & 0x3; }

    partframe::SecurityGate m_gate;
    uint16_t m_options = 0;
    PercentScale m_scale{};
    uint8_t m_frameStyle = 0, m_frameWidth = 0;
    uint32_t m_frame = 0;
    int m_alpha = 255;
    StatisticsChannels m_shares;
    QByteArray m_picture;
};

} // namespace charts
