#pragma once
// System stack page 9, "System Information": the version, the computer's date and time ticking
// every second (shown or not), the HMI station number, the security level and the three serial
// channels. It keeps no settings: each time it is shown it asks the Communication page and the
// six serial pages for their texts, through a signal connected only for that moment.
#include "sysmenu/setuppage.h"

#include <QString>
#include <array>

class QLabel;
class QTimer;
class SwitchButton;

class InformationPage : public SetupPage {
    Q_OBJECT
public:
    static constexpr int kValueCount = 11;

    explicit InformationPage(QWidget *parent = nullptr);

    // Value labels 0..10: version, date, time, station, level, COM1..3 settings, COM1..3 interface.
    QLabel *valueLabel(int index) const;
    QTimer *clockTimer() const { return m_clock; }
    SwitchButton *backButton() const { return m_back; }

public slots:
    void showSystemInf(int id, QString str);
    void showTime();
    void switchTextShow() override;
    void RunMenu();

signals:
    void getSystemInf();

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    QString m_version;
    QTimer *m_clock = nullptr;
    QLabel *m_title = nullptr;
    std::array<QLabel *, 5> m_captions{};
    std::array<QLabel *, kValueCount> m_values{};
    SwitchButton *m_back = nullptr;
};
