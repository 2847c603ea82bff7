#pragma once
// HMI_BitComment shows the OFF or the ON text of one bit: a comment of the list or of a fixed
// or device-chosen group, or its own text, each state with its colour and blinking. An
// interlock freezes the text; a change of the comment text set rebuilds it.
#include "core/conditions.h"
#include "core/devicetypes.h"
#include "parts/display/commentlook.h"
#include "parts/display/partframe.h"

#include <QLabel>
#include <QPixmap>
#include <cstdint>

class HMI_BitComment : public QLabel {
public:
    static constexpr int kPayloadSize = 2479;

    HMI_BitComment(QWidget *parent, const char *payload);
    ~HMI_BitComment() override;

    void setOptionsAndFont(uint8_t option, uint8_t alignment, uint8_t fontSize, uint8_t level);
    void setBorder(uint8_t style, uint8_t width);
    void loadBackgroundPicture(const uchar *bytes, uint32_t length);

    void refresh();
    void updateText();
    void blinkStep();

    uint8_t state() const { return m_state; }
    uint16_t currentFontSize() const { return m_currentFontSize; }
    uint32_t currentTextColor() const { return m_textColor; }
    uint8_t blinkMode() const { return m_blink.mode; }
    const partframe::SecurityGate &gate() const { return m_gate; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    partframe::SecurityGate m_gate;
    QPixmap m_background;
    uint16_t m_designFontSize = 0;
    uint16_t m_currentFontSize = 0;
    uint8_t m_option = 0;
    uint8_t m_state = 1;
    bool m_frameFlag = false;
    bool m_pictureFlag = false;
    uint8_t m_borderWidth = 0;
    Qt::PenStyle m_borderStyle = Qt::SolidLine;
    commentlook::Blink m_blink;
    bool m_force = true;
    int32_t m_lastValue = 0;
    uint16_t m_fixedGroup = 0;
    DeviceTag m_groupTag{};
    DeviceTag m_bitTag{};
    uint32_t m_textColor = 0;
    uint32_t m_frameColor = 0;
    ConditionBlock m_condition{};
    commentlook::StateBlock m_onBlock;
    commentlook::StateBlock m_offBlock;
};
