#pragma once
// HMI_MultiButton is a touch button that runs a whole list of touch actions on one touch:
// each record is loaded into a hidden button of its own, the executor, and pressed or
// released there, so every record acts as the same action on a touch button would. Around
// the list it keeps a button's looks, gate, visibility bit, interlock, delay, hold,
// confirmation, macros, watched look and blinking.
#include "core/conditions.h"
#include "parts/display/partframe.h"
#include "parts/operating/touchactions.h"

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <array>
#include <cstdint>
#include <vector>

class HMI_Button;

class HMI_MultiButton : public QLabel {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 1474;

    HMI_MultiButton(QWidget *parent, const char *payload);
    ~HMI_MultiButton() override;

    void setAction(uint16_t index, const char *record);
    void setStatePicture(uint8_t flag, const uchar *bytes, int length);

    uint16_t actionCount() const { return uint16_t(m_actions.size()); }
    HMI_Button *executor() const;
    uint8_t modeByte() const { return m_modeByte; }
    uint8_t currentLook() const { return m_look; }
    bool isBlinking() const { return m_blinking; }
    bool beeps() const { return m_beep; }
    bool isPressed() const { return m_pressed; }
    bool noLook() const { return m_noLook; }
    int32_t confirmationResult() const { return m_confirmResult; }

signals:
    void enterID(int option);

public slots:
    void doPress();
    void doRelease() {}
    void EndAction();
    void startAction();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void decodeOptions(uint16_t options);
    // Each returns false when the part was deleted while it ran.
    bool runActions();
    bool releaseActions();
    void setPressedLook(uint8_t look);
    void updateWatchLook();
    bool watchHolds();
    bool watchEnabled() const { return m_watch.head[2] != 0; }
    void blinkStep();
    bool applyVisibilityBit();
    void checkDelay();

    partframe::SecurityGate m_gate;
    bool m_noLook = false;
    uint8_t m_modeByte = 0;
    qint64 m_pressTime = 0;
    QRect m_touch;
    int32_t m_lastWatched = 0;
    uint16_t m_delay = 0;
    uint16_t m_hold = 0;
    uint8_t m_alpha = 0;
    uint8_t m_look = 0;
    bool m_pressed = false;
    bool m_firstRefresh = true;
    bool m_beep = true;
    bool m_holdReached = false;
    bool m_delayPending = false;
    LimitBlock m_watch{};
    uint8_t m_operateLevel = 0;
    uint8_t m_blinkPeriod = 0;
    uint8_t m_blinkCounter = 0;
    bool m_blinking = false;
    bool m_blinkEnabled = false;
    QPixmap m_onPicture;
    QPixmap m_offPicture;
    std::vector<ButtonActionRecord> m_actions;
    QPointer<HMI_Button> m_executor;
    ConditionBlock m_interlock{};
    std::array<uint8_t, partframe::kAppearanceRecordSize> m_onLook{};
    std::array<uint8_t, partframe::kAppearanceRecordSize> m_offLook{};
    std::array<partframe::TextBox, partframe::kStateTextItems> m_onBoxes{};
    std::array<partframe::TextBox, partframe::kStateTextItems> m_offBoxes{};
    uint16_t m_autoReject = 0;
    bool m_confirm = false;
    int32_t m_confirmResult = 0;
    bool m_visibleByBit = false;
    DeviceTag m_visibilityTag{};
    bool m_shownWhenSet = false;
    uint16_t m_pressMacro = 0;
    uint16_t m_releaseMacro = 0;
    bool m_runPressMacro = false;
    bool m_runReleaseMacro = false;

    qint64 m_delayDue = 0;
    QTimer m_delayTimer;
    bool m_destroying = false;
};
