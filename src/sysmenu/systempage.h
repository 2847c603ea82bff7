#pragma once
// System stack page 1, "System Setup": the touch sound, and Back storing the touched settings.
// The date and time entry, brightness, contrast and auto-run controls are built hidden; of them
// only the page clock (the starting value of the date and time entry) and the two level sliders
// (refreshed on every show, marking a level that changed elsewhere) keep working.
#include "sysmenu/setuppage.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

class QButtonGroup;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;

class SystemPage : public SetupPage {
    Q_OBJECT
public:
    enum Id { Back = 0, TouchSound = 1, DateTime = 2, Brightness = 3, AutoTime = 5, AutoRunSeconds = 6 };
    enum Changed : uint8_t { SoundChanged = 0x01, BrightnessChanged = 0x02, ContrastChanged = 0x04 };

    explicit SystemPage(QWidget *parent = nullptr);

    QPushButton *button(int id) const;
    QScrollBar *brightnessSlider() const { return m_brightness; }
    QScrollBar *contrastSlider() const { return m_contrast; }
    QTimer *clockTimer() const { return m_clock; }
    QDateTime pageClock() const { return m_pageClock; }
    uint8_t changedFlags() const { return m_changed; }
    QString soundIcon() const { return m_soundIcon; }

public slots:
    void ButtonOption(int id);
    void setTime();
    void switchTextShow() override;
    void brightnessOption(int val);
    void contrastOption(int val);
    void setTimeStr(QString Str);

signals:
    void outputDataTimeStr(QString dataTimeStr);

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void showSoundIcon();

    QTimer *m_clock = nullptr;
    std::array<QLabel *, 7> m_captions{};
    QButtonGroup *m_group = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_dateTime = nullptr;
    QPushButton *m_sound = nullptr;
    QScrollBar *m_brightness = nullptr;
    QScrollBar *m_contrast = nullptr;
    QDateTime m_pageClock;
    uint8_t m_changed = 0;
    bool m_fontGiven = false;
    QString m_soundIcon;
};

// The text form of the page clock: "yyyy/MM/dd  HH:mm:ss" (two blanks).
inline constexpr const char *kPageClockFormat = "yyyy/MM/dd  HH:mm:ss";
