#pragma once
// HMI_Clock owns the date and time text of a screen: it renews it once per second from
// the PC clock in its stored format and draws it over an optional picture and frame.
#include "parts/display/partframe.h"

#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <cstdint>

class HMI_Clock : public QLabel {
public:
    static constexpr int kPayloadSize = 136;
    static constexpr int kFormatSize = 32;

    HMI_Clock(QWidget *parent, const char *payload);
    ~HMI_Clock() override;

    void setFrameRect(int16_t x, int16_t y, uint16_t width, uint16_t height);
    void setColors(uint32_t reserved1, uint32_t reserved2, uint32_t frameColor, uint32_t textColor);
    void setOptions(uint16_t options);
    void setFormat(const QString &format);
    void setFontAndAlignment(uint16_t size, uint8_t alignment, uint8_t spacing, uint8_t penStyle,
                             uint8_t penWidth);
    void setBackground(const QPixmap &picture);
    void updateText();

    const partframe::SecurityGate &gate() const { return m_gate; }
    QRect frameRect() const { return m_frame; }
    QString format() const { return m_format; }
    bool pictureFlag() const { return m_pictureFlag; }
    bool frameFlag() const { return m_frameFlag; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    partframe::SecurityGate m_gate;
    QString m_lastText;
    qint64 m_lastUpdate = 0;
    QPixmap m_background;
    QRect m_frame;
    uint32_t m_frameColor = 0;
    uint32_t m_textColor = 0;
    uint16_t m_fontSize = 0;
    uint8_t m_alignment = 0;
    uint8_t m_spacing = 1;
    uint8_t m_penStyleCode = 0;
    uint8_t m_penWidth = 0;
    Qt::PenStyle m_penStyle = Qt::SolidLine;
    QString m_format;
    bool m_pictureFlag = false;
    bool m_frameFlag = false;
};
