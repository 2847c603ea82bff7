#pragma once
// HMI_SliderSwitch is a slider: a track, a filled bar from the track's minimum end and a knob
// at the device's value; touching or dragging moves the value towards the touched point by at
// most a step per touch event.
#include "core/conditions.h"
#include "parts/display/partframe.h"

#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <cstdint>

#pragma pack(push, 1)
// The limits block: constants or devices for the minimum and the maximum.
struct SliderRangeBlock {
    uint8_t flags; // bit 4 minimum from its device, bit 5 maximum from its device
    double minimum;
    double maximum;
    DeviceTag minimumTag;
    DeviceTag maximumTag;
};
#pragma pack(pop)
static_assert(sizeof(SliderRangeBlock) == 59);

class HMI_SliderSwitch : public QLabel {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 493;

    HMI_SliderSwitch(QWidget *parent, const char *payload);
    ~HMI_SliderSwitch() override;

    void setDirection(uint8_t direction, double stepLimit, double unused);
    void setRange(const char *block);
    void setDevice(const char *tag);
    void setCondition(const char *block);
    void readValue();
    void setPicture(const QPixmap &picture) { m_picture = picture; }

    void refresh();
    void placeKnob();

    // For tests.
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    double span() const { return m_span; }
    double currentValue() const { return m_current; }
    QPointF knobPosition() const { return {m_knobX, m_knobY}; }
    QRect trackRect() const { return m_track; }

signals:
    void enterID(int option);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    double deviceValue();
    double limitValue(DeviceTag tag) const;
    bool blocked();
    void moveTowards(const QPoint &point);

    QPixmap m_picture;
    partframe::SecurityGate m_gate;
    bool m_changed = false;
    uint8_t m_operateLevel = 0;
    uint8_t m_direction = 0;
    DeviceTag m_tag{};
    double m_step = 0;
    double m_unused = 0;
    bool m_pressed = false;
    QRect m_track;
    int m_knobWidth = 0;
    int m_knobHeight = 0;
    double m_current = 0;
    double m_target = 0;
    double m_knobX = 0;
    double m_knobY = 0;
    uint32_t m_trackColor = 0;
    uint32_t m_fillColor = 0;
    uint32_t m_knobColor = 0;
    SliderRangeBlock m_range{};
    double m_maximum = 0;
    double m_lastMaximum = 0;
    double m_minimum = 0;
    double m_lastMinimum = 0;
    double m_span = 0;
    ConditionBlock m_condition{};
    int m_width = 0;
    int m_height = 0;
    int m_knobLength = 0;
};
