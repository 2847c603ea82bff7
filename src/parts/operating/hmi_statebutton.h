#pragma once
// HMI_StateButton shows one of several states, the lowest one from 1 whose watch holds (state
// 0 when none does), and on every touch writes the next of up to four switch positions: one
// bit of N, or one value into a word. It can also carry one touch function.
#include "core/conditions.h"
#include "parts/display/partframe.h"
#include "parts/operating/touchactions.h"

#include <QByteArray>
#include <QLabel>
#include <QRect>
#include <QTimer>
#include <array>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)
struct StateSwitchBlock {
    uint8_t flags; // bit 4 word mode, bit 5 the ON value of bit mode
    uint8_t count; // positions
    DeviceTag bits[4];
    DeviceTag word;
    double values[4];

    bool wordMode() const { return flags & 0x10; }
    uint8_t onValue() const { return (flags >> 5) & 1; }
};
#pragma pack(pop)
static_assert(sizeof(StateSwitchBlock) == 139);

class HMI_StateButton : public QLabel {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 495;
    static constexpr int kStateRecordSize = 566;
    static constexpr int kMaxPositions = 4;

    HMI_StateButton(QWidget *parent, const char *payload);
    ~HMI_StateButton() override;

    void allocateStates(uint16_t count);
    void setStateRecord(uint16_t index, const char *record);
    void setStateTextBoxes(uint16_t index, const char *boxes);
    // The bytes are kept and decoded when painted.
    void setStatePicture(uint16_t index, int length, const char *bytes);

    uint16_t stateCount() const { return uint16_t(m_states.size()); }
    uint8_t shownState() const { return m_shown; }
    uint8_t currentState() const { return m_current; }
    uint8_t switchPosition() const { return m_position; }
    bool isBlinking() const { return m_blinking; }
    bool isPressed() const { return m_pressed; }

signals:
    void enterID(int option);

public slots:
    void EndAction();
    void doPress();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void decodeOptions(uint16_t options);
    // Each returns false when the part was deleted while it ran.
    bool pressActions();
    bool releaseActions();
    void writePosition(uint8_t position);
    bool runFunction(ActionSide side);
    void activateInput(uint32_t target);
    void readState();
    void setShownState(uint8_t state);
    void checkHoldTime();
    void blinkStep();
    bool applyVisibilityBit();
    void checkDelay();
    void goToSystemMenu();
    uint8_t positionCount() const;

    partframe::SecurityGate m_gate;
    QRect m_touch;
    uint16_t m_delay = 0;
    uint16_t m_hold = 0;
    bool m_blinking = false;
    bool m_blinkEnabled = false;
    bool m_holdReached = false;
    bool m_delayPending = false;
    bool m_pressed = false;
    uint8_t m_operateLevel = 0;
    uint8_t m_blinkPeriod = 0;
    uint8_t m_blinkCounter = 0;
    bool m_noLook = false;
    uint8_t m_shown = 0;
    uint8_t m_position = 0;
    uint8_t m_current = 0;
    qint64 m_pressTime = 0;
    std::vector<std::array<uint8_t, kStateRecordSize>> m_states;
    StateSwitchBlock m_switch{};
    TouchActionEngine m_engine;
    std::vector<QByteArray> m_pictures;
    uint8_t m_alpha = 0;
    ConditionBlock m_interlock{};
    std::vector<std::array<partframe::TextBox, partframe::kStateTextItems>> m_boxes;
    uint16_t m_autoReject = 0;
    bool m_confirm = false;
    int32_t m_confirmResult = 0;
    bool m_visibleByBit = false;
    DeviceTag m_visibilityTag{};
    bool m_shownWhenSet = false;
    bool m_functionsOnPress = false;

    qint64 m_delayDue = 0;
    QTimer m_delayTimer;
};
