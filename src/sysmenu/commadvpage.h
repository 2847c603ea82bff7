#pragma once
// The memory transfer page (system stack index 25): an SD card column and a USB device column
// for moving a project to and from removable memory. This panel has no removable memory, so every
// button but Back answers with the not-opened notice and the transfer slots only prepare their
// status texts.
#include "sysmenu/setuppage.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class QButtonGroup;
class QLabel;
class SwitchButton;

// Set when a USB device is present; nothing in this panel sets it.
extern uint8_t usbDevicePresent;

class CommAdvPage : public SetupPage {
    Q_OBJECT
public:
    enum Id { Back = 0, Reload = 1, FirstUsb = 2, FirstSd = 6, Remove = 10 };

    explicit CommAdvPage(QWidget *parent = nullptr);

    SwitchButton *button(int id) const;
    // The status texts the last transfer slot prepared, translated.
    QStringList statusTexts() const { return m_status; }

public slots:
    void buttonOption(int id);
    void sd_download();
    void usb_download();
    void usb_upload();
    void sd_upload() {}
    void usb_upgrade() {}
    void sd_upgrade() {}
    void Setting() {}
    bool sd_press() { return false; }
    bool usb_press() { return false; }
    void setPWStr(QString Str);
    void switchTextShow() override;

signals:
    void keyBoard_InputInf(int numMin, int numMax, int byteNum, char keyType);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void connectGroup();

    QString m_password;
    uint8_t m_passwordEntered = 0;
    uint8_t m_pending = 0;
    QStringList m_status;
    QButtonGroup *m_group = nullptr;
    QMetaObject::Connection m_groupLink;
    std::array<SwitchButton *, 11> m_buttons{};
    QLabel *m_title = nullptr;
};
