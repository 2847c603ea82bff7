#pragma once
// HMI_Lamp owns a two-state light: ON while its bit equals the wanted state or its word lies
// within its limits, each state with its picture and texts, blinking while ON.
#include "core/conditions.h"
#include "parts/display/partframe.h"

#include <QLabel>
#include <QPixmap>
#include <array>
#include <cstdint>

class HMI_Lamp : public QLabel {
public:
    static constexpr int kPayloadSize = 1174;

    HMI_Lamp(QWidget *parent, const char *payload);
    ~HMI_Lamp() override;

    void setStatePicture(uint8_t flag, const uchar *bytes, uint32_t length);
    void setBlink(uint8_t code);
    void decideState();
    void setState(uint8_t state);
    void blinkStep();

    uint8_t state() const { return m_state; }
    bool blinking() const { return m_blinking; }
    uint8_t blinkPeriod() const { return m_blinkPeriod; }
    const QPixmap &picture(bool on) const { return on ? m_onPicture : m_offPicture; }
    const partframe::SecurityGate &gate() const { return m_gate; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    partframe::SecurityGate m_gate;
    QPixmap m_onPicture;
    QPixmap m_offPicture;
    bool m_blinkOn = false;
    uint8_t m_blinkPeriod = 8;
    uint32_t m_blinkCounter = 0;
    bool m_blinking = false;
    uint8_t m_state = 0;
    LimitBlock m_limit{};
    std::array<uint8_t, partframe::kAppearanceRecordSize> m_onLook{};
    std::array<uint8_t, partframe::kAppearanceRecordSize> m_offLook{};
    std::array<partframe::TextBox, partframe::kStateTextItems> m_onBoxes{};
    std::array<partframe::TextBox, partframe::kStateTextItems> m_offBoxes{};
    int m_alpha = 0;
};
