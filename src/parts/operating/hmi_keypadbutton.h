/*
 * Declares one keypad key: its two looks, its press path with hold time and delay, and its action
 * on the keypad layer of the input being edited. Mouse handlers and bare self-sent events both
 * lead into press and release, while the hold timer's update and the delay's doPress finish a
 * touch.
 */
#pragma once
// HMI_KeypadButton owns one keypad key: its two looks, its press path with hold time and
// delay, and its action on the keypad layer of the input being edited.
#include "core/conditions.h"
#include "parts/display/partframe.h"

#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <QTimer>
#include <array>
#include <cstdint>

class HMI_KeypadButton : public QLabel {
    Q_OBJECT
public:
    static constexpr int kPayloadSize = 1364;

    HMI_KeypadButton(QWidget *parent, const char *payload);
    ~HMI_KeypadButton() override;

    void setStatePicture(uint8_t look, const uchar *bytes, uint32_t length);
    void keyAction();

    uint8_t kind() const { return m_kind; }
    char character() const { return m_char; }
    uint8_t functionCode() const { return m_function; }
    bool isPressed() const { return m_pressed; }
    bool pressedLook() const { return m_look; }
    bool delayPending() const { return m_delayPending; }

signals:
    void enterID(int option);

public slots:
    void EndAction();
    void doPress();
    // The hold timer's poll.
    void update();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void press(const QPoint *position);
    void release();
    void endPress();
    bool interlocked();
    void askLogin();
    void showLook(bool pressed);
    void refreshWindowValues(QWidget *window);
    void otherKeypad(QWidget *window);

    partframe::SecurityGate m_gate;
    // Raw appearance records copied from the payload and handed to paintStateTexts.
    std::array<uint8_t, partframe::kAppearanceRecordSize> m_pressedLook{};
    std::array<uint8_t, partframe::kAppearanceRecordSize> m_releasedLook{};
    std::array<partframe::TextBox, partframe::kStateTextItems> m_pressedBoxes{};
    std::array<partframe::TextBox, partframe::kStateTextItems> m_releasedBoxes{};
    QPixmap m_pressedPicture;
    QPixmap m_releasedPicture;
    QRect m_touch;
    uint8_t m_operateLevel = 0;
    // Seconds: the delay is multiplied by 1000 for its single shot, and the hold is compared with
    // seconds since the press.
    uint16_t m_delay = 0;
    uint16_t m_hold = 0;
    uint8_t m_alpha = 0;
    uint8_t m_kind = 0;
    char m_char = 0;
    uint8_t m_function = 0;
    uint16_t m_keypadNumber = 0;
    ConditionBlock m_condition{};
    // Which look paints; it is separate from m_pressed, which tracks the touch.
    bool m_look = false;
    bool m_pressed = false;
    qint64 m_pressTime = 0;
    // Set once the hold time has passed so the bare press skips the checks; cleared by release.
    bool m_holdDone = false;
    // Set while the delayed press waits; blocks further presses and releases.
    bool m_delayPending = false;
    QTimer m_holdTimer;
};
