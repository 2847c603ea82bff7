#pragma once
// The level chart: one device's value as the fill level of the part, a bar growing from one of
// its four edges over a patterned background; colour ranges switch bar and background by value.
#include "charts/colourranges.h"
#include "charts/valuechart.h"

#include <QByteArray>
#include <QLabel>
#include <QRect>
#include <vector>

class HMI_LevelChart : public charts::ValueChart {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 776;

    HMI_LevelChart(QWidget *parent, const char *payload);

    void setPictureOrigin(int16_t x, int16_t y);
    void setColors(uint32_t bar1, uint32_t bar2, uint32_t background1, uint32_t background2, uint32_t frame);
    void setOptions(uint8_t options, uint8_t barPattern, uint8_t backgroundPattern, uint8_t frameStyle,
                    uint8_t frameWidth);
    void allocateColorRanges(uint32_t count, uint16_t entrySize);
    void setColorRange(uint32_t index, const char *entry);

    // What the paint uses (tests).
    // The bar rectangle; empty while the span is not positive.
    QRect barRect() const;
    struct Look {
        uint8_t barPattern = 0;
        uint32_t bar1 = 0, bar2 = 0;
        uint8_t backgroundPattern = 0;
        uint32_t background1 = 0, background2 = 0;
        bool operator==(const Look &) const = default;
    };
    const Look &look() const { return m_current; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void applyColourRanges();

    int m_pictureX = 0, m_pictureY = 0;
    Look m_defaults, m_current;
    uint32_t m_frame = 0;
    int m_alpha = 255;
    uint8_t m_options = 0, m_frameStyle = 0, m_frameWidth = 0;
    std::vector<charts::LevelColorRangeEntry> m_ranges;
    uint32_t m_matched = 0; // 1-based number of the range that matched last, 0 for none
};
