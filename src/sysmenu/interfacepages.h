#pragma once
// The panel's interface tests: the Interface page (system stack index 6), whose test buttons are
// not opened but whose hidden left-edge gesture starts the display pattern test (index 20); the
// pattern page cycles full-screen colours until a corner gesture leaves it; and the serial
// loop-back page (index 21), whose transfers are not performed in this panel.
#include "sysmenu/setuppage.h"

#include <QDateTime>
#include <QPalette>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QTimer;
class SwitchButton;

namespace interfacetest {
// The clock the hidden gestures stamp their presses with (tests replace it).
std::function<QDateTime()> &clock();

// Five counted presses whose first and fifth fall within five seconds of the same minute.
class Gesture {
public:
    // Counts one press; true when it completes the gesture (the count then starts again).
    bool press();
    uint8_t count() const { return m_count; }

private:
    uint8_t m_count = 0;
    QString m_first;
    QString m_last;
};
} // namespace interfacetest

class InterfacePage : public SetupPage {
    Q_OBJECT
public:
    enum Id { Back = 0, Display, Touch, Port };

    explicit InterfacePage(QWidget *parent = nullptr);

    SwitchButton *button(int id) const;
    int pressCount() const { return m_gesture.count(); }

public slots:
    void buttonOption(int id);
    void switchTextShow() override;
    void TouchCheck();
    void accept() {}

signals:
    void testClick();
    void setrepeat(int flag);

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    interfacetest::Gesture m_gesture;
    std::array<SwitchButton *, 4> m_buttons{};
    QLabel *m_title = nullptr;
    std::array<QLabel *, 3> m_captions{};
};

// The pattern page has a white background, no captions and takes its own presses, so it stands
// outside the setup page frame.
class ScreenPatternTestPage : public QWidget {
    Q_OBJECT
public:
    explicit ScreenPatternTestPage(QWidget *parent = nullptr);

    int step() const { return m_step; }
    int repeatFlag() const { return m_repeat; }
    bool running() const;
    QFrame *colourArea() const { return m_area; }
    int pressCount() const { return m_gesture.count(); }

public slots:
    void timerStart();
    void setrepeatflag(int flag) { m_repeat = flag; }
    void changeScreenPattern();

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    QPalette m_palette;
    int8_t m_step = 0;
    QFrame *m_area = nullptr;
    QTimer *m_timer = nullptr;
    int32_t m_repeat = 0;
    interfacetest::Gesture m_gesture;
};

class ComPortTestPage : public SetupPage {
    Q_OBJECT
public:
    enum Id { Back = 0, Com1, Com2, Com3, Confirm };

    explicit ComPortTestPage(QWidget *parent = nullptr);

    SwitchButton *button(int id) const;
    QFrame *progressFrame() const { return m_frame; }
    QString resultText() const;

public slots:
    void buttonOption(int id);
    void getTransferResult1() {}
    void getTransferResult2() {}
    void getTransferResult3() {}
    void switchTextShow() override;

private:
    std::array<SwitchButton *, 5> m_buttons{};
    QFrame *m_frame = nullptr;
    QLineEdit *m_result = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_frameCaption = nullptr;
    QString m_transferring;
    QString m_success;
    QString m_fail;
};
