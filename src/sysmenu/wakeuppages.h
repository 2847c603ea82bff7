#pragma once
// The daily wake-up schedule: the slot list (system stack index 13) shows slots A..H four at a
// time with their ON and OFF times, enables at most one of them and saves; the time entry (index
// 14) edits the two times of one slot field by field. The list's copies are its working state
// until Save writes them into the parameters or Back throws them away.
#include "sysmenu/setuppage.h"

#include <QMetaObject>
#include <QString>
#include <array>

class QButtonGroup;
class QLabel;
class QPushButton;
class SwitchButton;

class AutoWakeTimeShow : public SetupPage {
    Q_OBJECT
public:
    enum Id { NextPrev = 0, Back = 1, Save = 14 };
    static int onId(int row) { return 3 * row + 2; }
    static int offId(int row) { return 3 * row + 3; }
    static int switchId(int row) { return 3 * row + 4; }

    explicit AutoWakeTimeShow(QWidget *parent = nullptr);

    QPushButton *button(int id) const;
    int view() const { return m_view; }
    int selectedSlot() const { return m_selected; }
    int changed() const { return m_changed; }
    QString title() const;
    QString rowLetter(int row) const;
    // The picture a row's switch shows.
    QString switchIcon(int row) const { return m_switchIcons[std::size_t(row)]; }

public slots:
    void buttonOption(int id);
    void setTimeStr(QString Str);
    void switchTextShow() override;

signals:
    void keyBoard_InputInf(int numMin, int numMax, int byteNum, char keyType);
    void outputWakeTimeStr(QString Str);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    int slotOfRow(int row) const { return row + 1 + 4 * m_view; }
    void setView(int view);
    void showSwitches();
    void setSwitch(int row, bool on);

    std::array<QString, 8> m_on;
    std::array<QString, 8> m_off;
    int m_selected = 0;
    int m_changed = 0;
    int m_view = 0;
    int m_edited = 0;
    bool m_fontGiven = false;
    QButtonGroup *m_group = nullptr;
    std::array<QPushButton *, 15> m_buttons{};
    std::array<QString, 4> m_switchIcons;
    std::array<QLabel *, 4> m_letters{};
    QLabel *m_title = nullptr;
};

class AutoWakeTimeSetup : public SetupPage {
    Q_OBJECT
public:
    enum Id { Save = 0, Back = 1, OnHour = 2, OnMinute, OnSecond, OffHour, OffMinute, OffSecond };

    explicit AutoWakeTimeSetup(QWidget *parent = nullptr);

    QPushButton *button(int id) const;
    QString fieldText(int id) const;

public slots:
    void setTimeString(QString Str);
    void setTextStr(QString Str);
    void autoWakeTimeSetOption(int id);
    void switchTextShow() override;

signals:
    void timeSetSignal(QString Str);
    void keyBoard_InputInf(int numMin, int numMax, int byteNum, char keyType);
    void pressComInterface(int com);

private:
    void connectGroup();

    int m_field = 0;
    QButtonGroup *m_group = nullptr;
    QMetaObject::Connection m_groupLink;
    std::array<QPushButton *, 8> m_buttons{};
    QLabel *m_title = nullptr;
};
