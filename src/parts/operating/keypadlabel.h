#pragma once
// KeypadLabel owns what the keypad's value and range labels share: the 103-byte record's
// colours, font, border, frame rectangle and picture flags, and their painting.
#include "screen/keypadedit.h"

#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <cstdint>

class KeypadLabel : public QLabel, public KeypadDisplay {
public:
    static constexpr int kPayloadSize = 103;

    KeypadLabel(QWidget *parent, const char *payload, const char *name);

    void setFontAndAlignment(uint16_t size, uint8_t code);
    void setBorder(uint8_t width, uint8_t style);
    void setTextOptions(uint8_t unused, uint8_t spacing, uint8_t options);
    void setColors(uint32_t a, uint32_t b, uint32_t frame, uint32_t text);

    uint8_t displayMode() const { return m_mode; }

    // KeypadDisplay
    void clearLabelText() override { setText(QString()); }
    void setLabelText(const QString &text) override { setText(text); }

protected:
    void paintEvent(QPaintEvent *event) override;
    // The picture painted this time; empty when none.
    virtual QPixmap picture() const = 0;
    virtual QString paintedText() const { return text(); }

private:
    uint32_t m_colorA = 0;
    uint32_t m_colorB = 0;
    uint32_t m_frameColor = 0;
    uint32_t m_textColor = 0;
    uint16_t m_fontSize = 0;
    bool m_pictureFlag = false;
    uint8_t m_spacing = 1;
    uint8_t m_unused = 0;
    uint8_t m_mode = 0;
    bool m_frameAround = false;
    uint8_t m_borderWidth = 0;
    uint8_t m_borderCode = 0;
    Qt::PenStyle m_penStyle = Qt::SolidLine;
    QRect m_frame;
    uint8_t m_alpha = 0;
};
