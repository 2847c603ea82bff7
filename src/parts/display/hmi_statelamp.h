#pragma once
// HMI_StateLamp owns a multi-state light: the lowest state whose condition holds is shown
// (state 0 when none does), each with its picture and texts, blinking against state 0.
#include "core/conditions.h"
#include "parts/display/partframe.h"

#include <QByteArray>
#include <QLabel>
#include <array>
#include <cstdint>
#include <vector>

class HMI_StateLamp : public QLabel {
public:
    static constexpr int kPayloadSize = 50;
    static constexpr int kStateRecordSize = 566;
    static constexpr int kStateBlockSize = 40;

    HMI_StateLamp(QWidget *parent, const char *payload);
    ~HMI_StateLamp() override;

    void allocateStates(uint16_t count);
    // Copies StateRecord index, and its five text boxes.
    void setState(uint16_t index, const char *record);
    void setStateBlock(uint16_t index, const char *block);
    // Keeps the encoded picture of a state; it is decoded when the state is painted.
    void setStatePicture(uint16_t index, uint32_t length, const char *bytes);
    void setBlink(uint8_t code);

    void readState();
    // The state shown; repaints the screen holding the part when it changes.
    void setState(uint8_t state);
    void blinkStep();

    uint16_t stateCount() const { return uint16_t(m_states.size()); }
    uint8_t shownState() const { return m_shown; }
    uint8_t decidedState() const { return m_decided; }
    const partframe::SecurityGate &gate() const { return m_gate; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct State {
        std::array<uint8_t, kStateRecordSize> record{};
        std::array<partframe::TextBox, partframe::kStateTextItems> boxes{};
        QByteArray picture;
    };
    bool conditionHolds(State &state);

    partframe::SecurityGate m_gate;
    std::vector<State> m_states;
    bool m_blinkOn = false;
    uint8_t m_blinkPeriod = 8;
    uint32_t m_blinkCounter = 0;
    bool m_blinking = false;
    uint8_t m_shown = 0;
    uint8_t m_decided = 0;
    int m_alpha = 0;
};
