#pragma once
// System stack page 2, "Power Setup", which is also the login prompt of the whole runtime: a
// refused security check or the hidden gesture calls buttonOption, the keypad takes the
// password and the security store logs the user in. Only the password entry is shown; the
// stand-by minutes and the wake-up schedule are built but hidden.
#include "sysmenu/setuppage.h"

#include <QMetaObject>
#include <QString>
#include <array>
#include <cstdint>

class QButtonGroup;
class QLabel;
class QPushButton;

class PowerPage : public SetupPage {
    Q_OBJECT
public:
    // Button ids of the page's group.
    enum Id { StandByField = 0, PasswordField, StandBySwitch, PasswordSwitch, WakeUpButton, Back, Save };
    // What the keypad answers: the stand-by minutes, a password of the page or the gesture, or
    // the login prompt of a refused check.
    enum Entry { StandByMinutes = 0, Password = 1, LoginPrompt = 2 };

    explicit PowerPage(QWidget *parent = nullptr);

    QPushButton *button(int id) const;
    QLabel *passwordLabel() const { return m_passwordLabel; }
    QLabel *standByLabel() const { return m_standByLabel; }
    int askedEntry() const { return m_askedEntry; }
    bool passwordPanelOpen() const { return m_passwordPanelOpen != 0; }
    bool savePending() const { return m_savePending != 0; }
    uint8_t changedBits() const { return m_changed; }
    QString standByText() const { return m_standByText; }
    // Empty once a login is done: the typed password is not kept.
    bool holdsPassword() const { return !m_passwordText.isEmpty(); }

public slots:
    void buttonOption(int id);
    void pressOption(int id);
    void setTextStr(QString Str);
    void switchTextShow() override;
    void Setting();

signals:
    void keyBoard_InputInf(int numMin, int numMax, int byteNum, char keyType);

private:
    void askKeyboard(int id);
    void setPasswordPanel(bool open);
    void closeStandByPanel();
    void connectGroup();
    void disconnectGroup();
    void showLoginResult(int level);

    QButtonGroup *m_group = nullptr;
    QMetaObject::Connection m_groupLink;
    std::array<QPushButton *, 7> m_buttons{};
    QLabel *m_title = nullptr;
    QLabel *m_standByLabel = nullptr;
    QLabel *m_passwordLabel = nullptr;
    QLabel *m_minutesLabel = nullptr;
    QLabel *m_wakeUpLabel = nullptr;
    QString m_standByText;
    QString m_passwordText;
    int m_askedEntry = 0;
    int m_standByPanelOpen = 0;
    int m_passwordPanelOpen = 0;
    uint8_t m_changed = 0;
    int m_savePending = 0;
};
