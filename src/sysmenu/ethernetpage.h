#pragma once
// The panel's own network address and gateway (system stack index 15): eight octet buttons that
// are the working copy, written into the parameter slots only by Save; Back with edits puts the
// last saved texts back on the buttons.
#include "sysmenu/setuppage.h"

#include <QMetaObject>
#include <QString>
#include <array>
#include <cstdint>

class QButtonGroup;
class QLabel;
class QPushButton;

class EthernetPage : public SetupPage {
    Q_OBJECT
public:
    enum Id { Save = 0, Back = 1, FirstAddress = 2, FirstGateway = 6 };
    enum Changed : uint8_t { AddressChanged = 1, GatewayChanged = 2 };

    explicit EthernetPage(QWidget *parent = nullptr);

    QPushButton *button(int id) const;
    uint8_t changedFlags() const { return m_changed; }
    QString addressText() const { return m_address; }
    QString gatewayText() const { return m_gateway; }

public slots:
    void EthernetSetOption(int id);
    void setTextStr(QString Str);
    void switchTextShow() override;

signals:
    void keyBoard_InputInf(int numMin, int numMax, int byteNum, char keyType);
    void pressComInterface(int com);

private:
    void connectGroup();
    void fill();

    QString m_address;
    QString m_gateway;
    uint8_t m_changed = 0;
    int m_entry = 0;
    QButtonGroup *m_group = nullptr;
    QMetaObject::Connection m_groupLink;
    std::array<QPushButton *, 10> m_buttons{};
    QLabel *m_title = nullptr;
    QLabel *m_addressLabel = nullptr;
    QLabel *m_gatewayLabel = nullptr;
};
