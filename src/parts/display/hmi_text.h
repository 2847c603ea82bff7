#pragma once
// HMI_Text owns one fixed text of a screen: a rendered text picture or comment lines drawn
// in rows or columns, with an optional background and pattern, optionally rotated.
#include <QLabel>
#include <cstdint>

class HMI_Text : public QLabel {
public:
    static constexpr int kPayloadSize = 122;

    // payload: the 122-byte record, read during construction only.
    HMI_Text(QWidget *parent, const char *payload);
    ~HMI_Text() override;

    // The in-page window origin the record's coordinates are shifted by; (0, 0) elsewhere.
    void setSlotOffset(int16_t x, int16_t y);

    uint16_t textSource() const { return m_options & 0x0F; }
    bool verticalText() const { return m_options & 0x100; }
    uint16_t lineCount() const { return m_lineCount; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    uint16_t m_centreX = 0;
    uint16_t m_centreY = 0;
    int16_t m_boxX = 0;
    int16_t m_boxY = 0;
    uint16_t m_boxWidth = 0;
    uint16_t m_boxHeight = 0;
    int32_t m_angle = 0;
    uint16_t m_options = 0;
    uint32_t m_textColor = 0;
    uint32_t m_backColor = 0;
    uint32_t m_patternColor = 0;
    int32_t m_brushStyle = Qt::NoBrush;
    uint16_t m_lineCount = 0;
    uint16_t m_gap = 0;
    uint16_t m_group = 0;
    uint16_t m_number = 0;
    uint16_t m_fontSize = 0;
    uint16_t m_fillCode = 0;
    int16_t m_slotX = 0;
    int16_t m_slotY = 0;
};
