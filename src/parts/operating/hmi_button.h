#pragma once
// HMI_Button owns a touch button: its touch path (touch area, interlock, sound, back-light,
// security, hold time and delay), its two looks, and the touch-action engine that acts.
// Created hidden, it is the executor of other parts' action lists.
#include "core/conditions.h"
#include "parts/display/partframe.h"
#include "parts/operating/touchactions.h"

#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <QTimer>
#include <array>
#include <cstdint>

class HMI_Button : public QLabel {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 1538;

    // payload may be null: a hidden executor with no action until one is loaded.
    HMI_Button(QWidget *parent, const char *payload);
    ~HMI_Button() override;

    void setStatePicture(uint8_t flag, const uchar *bytes, uint32_t length);

    void loadAction(const ButtonActionRecord *record);
    void setFunction(uint16_t group, uint16_t subcode, uint32_t slotMode, uint32_t target);
    void setDeviceBlock(const DeviceActionBlock *block);
    void setSecurityLevels(uint8_t operateLevel, uint8_t displayLevel);
    void setDelaySeconds(uint16_t seconds);
    void setHoldSeconds(uint16_t seconds);

    void pressAction();
    void releaseAction();
    void checkHoldTime();
    void setPressedLook(uint8_t look);
    // Asks the login prompt for a plain log-in (enterID(1) over a passing connection).
    void requestLogin();
    // Opens the login prompt for the operate level (a hidden executor asks on behalf of its owner).
    void requestOperateLevel() { requestLevel(); }
    void goToSystemMenu();

    TouchActionEngine &engine() { return m_engine; }
    bool executorMode() const { return m_engine.executorMode; }
    void setExecutorMode(bool on) { m_engine.executorMode = on; }
    bool isPressed() const { return m_pressed; }
    bool holdReached() const { return m_holdReached; }
    bool delayPending() const { return m_delayPending; }
    uint8_t currentLook() const { return m_look; }
    uint8_t watchState() const { return m_watchState; }
    bool isBlinking() const { return m_blinking; }
    bool noLook() const { return m_noLook; }
    uint8_t operateLevel() const { return m_operateLevel; }
    QRect touchRect() const { return m_touch; }
    const partframe::SecurityGate &gate() const { return m_gate; }

signals:
    void enterID(int option);

public slots:
    void doPress();
    void doRelease() {}
    void EndAction();
    void doFunc();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void wireEngine();
    void requestLevel();
    void checkDelay();
    void updateLookFromWatch();
    bool watchHolds();
    // False when the visibility bit hides the part (it is then hidden).
    bool applyVisibilityBit();
    void blinkStep();
    void askPrompt(int option);

    partframe::SecurityGate m_gate;
    TouchActionEngine m_engine;
    QPixmap m_onPicture;
    QPixmap m_offPicture;
    std::array<uint8_t, partframe::kAppearanceRecordSize> m_onLook{};
    std::array<uint8_t, partframe::kAppearanceRecordSize> m_offLook{};
    std::array<partframe::TextBox, partframe::kStateTextItems> m_onBoxes{};
    std::array<partframe::TextBox, partframe::kStateTextItems> m_offBoxes{};
    LimitBlock m_watch{};
    DeviceTag m_visibilityTag{};
    ConditionBlock m_interlock{};
    QRect m_touch;
    uint8_t m_operateLevel = 0;
    uint16_t m_delay = 0;
    uint16_t m_hold = 0;
    uint16_t m_options = 0;
    uint8_t m_alpha = 0;
    bool m_noLook = false;
    uint8_t m_look = 0;
    uint8_t m_watchState = 0;
    bool m_visibleByBit = false;
    bool m_shownWhenSet = false;
    bool m_blinkEnabled = false;
    uint8_t m_blinkPeriod = 0;
    uint8_t m_blinkCounter = 0;
    bool m_blinking = false;

    bool m_pressed = false;
    qint64 m_pressTime = 0;
    bool m_holdReached = false;
    bool m_delayPending = false;
    qint64 m_delayDue = 0;
    QTimer m_delayTimer;
    bool m_destroying = false;
};
