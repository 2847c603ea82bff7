#pragma once
// The communication settings of the system menu: the Communication page (system stack index 3),
// which commits or drops the edits of the serial pages, and the two serial pages of each panel
// port (COM1 16 and 18, COM2 17 and 19, COM3 26 and 27). Edits stay inside a serial page until
// the Communication page's Save writes them into the parameter slots and the parameter file, or
// its Back reloads the pages from the slots.
#include "sysmenu/setuppage.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class QButtonGroup;
class QLabel;
class QPushButton;
class SwitchButton;

// The page at a system stack index (null when there is no stack or no such page).
QWidget *systemStackPage(int index);
// The compact layout is for the smallest panel models.
bool compactPanelModel();
// The pixel size of the serial pages' font: (screen width / 800) x 14 + 14.
int serialPageFontPixels();

class CommPage : public SetupPage {
    Q_OBJECT
public:
    // Button ids of the main layout.
    enum Id {
        Save = 0,
        Back = 1,
        Ethernet = 2,
        Com1 = 3,
        Com2 = 4,
        Com3 = 12,
        Serial = 13,
        HmiStation = 14,
        Next = 15
    };
    // Button ids of the compact layout (Save and Back as above).
    enum CompactId { CompactSerial = 2, CompactCom2 = 3, CompactCom3 = 4 };

    explicit CommPage(QWidget *parent = nullptr);

    bool compact() const { return m_compact; }
    bool serialPanelOpen() const { return m_serialState != 0; }
    int stationNumber() const { return m_station; }
    QString savingNotice() const { return m_savingNotice; }
    QPushButton *button(int id) const;
    QLabel *serialCaption() const { return m_serialCaption; }
    QString serialIcon() const { return m_serialIcon; }

public slots:
    void buttonOption(int id);
    void buttonOption_205(int id);
    void switchTextShow() override;
    void Setting();
    void getSystemInf();
    // A multi-station client of the panel; this panel creates none, so the slot does nothing.
    void client_press() {}

signals:
    void emitWriteCommand(bool writeEnable);
    void emitComPortInf(int id, QString str);

private:
    void buildMain();
    void buildCompact();
    void showSavingNotice();
    void toggleSerialPanel();
    // Connects the six serial pages for one emission of `writeEnable`.
    void sendWriteCommand(bool writeEnable);

    bool m_compact = false;
    bool m_fontGiven = false;
    int m_serialState = 0;
    int m_station = 0;
    QString m_savingNotice;
    QString m_serialIcon;
    QButtonGroup *m_group = nullptr;
    QPushButton *m_serialButton = nullptr;
    QList<QPushButton *> m_comButtons;
    QLabel *m_title = nullptr;
    QLabel *m_ethernetCaption = nullptr;
    QLabel *m_serialCaption = nullptr;
    QLabel *m_stationCaption = nullptr;
};

// The first serial page of a port: baud rate, parity, data length, stop bit, CR/LF select.
class ComSetPage : public SetupPage {
    Q_OBJECT
public:
    enum Id { Back = 0, BaudRate, Parity, DataLength, StopBit, Select, NextPage };
    enum Mask : uint8_t { BaudBit = 1, ParityBit = 2, DataLengthBit = 4, StopBitBit = 8, SelectBit = 16 };

    explicit ComSetPage(int port, QWidget *parent = nullptr);
    int port() const { return m_port; }
    uint8_t changeMask() const { return m_mask; }
    QPushButton *button(int id) const;
    QString titleText() const;

    static const std::array<const char *, 9> kBaudRates;

public slots:
    void CommSetOption(int id);
    void baudRateSet(int baud_rate);
    void baudRateNum(int baudrate_num);
    void setParameter();
    void getParameter();
    void switchTextShow() override;
    void writeComParameter(bool writeEnable);
    void getSystemInf();

signals:
    void emitComPortInf(int id, QString str);

private:
    void readSlots();
    void showValues();
    void buildLayout();

    int m_port = 0;
    int m_baudIndex = 4;
    int m_parityCode = 2;
    int m_dataLengthCode = 1;
    int m_stopBitCode = 0;
    int m_selectCode = 0;
    QString m_baudText;
    QString m_parityText;
    QString m_selectText;
    uint8_t m_mask = 0;
    QStringList m_parityNames;
    QStringList m_selectNames;
    QButtonGroup *m_group = nullptr;
    std::array<QPushButton *, 7> m_buttons{};
    QLabel *m_title = nullptr;
    std::array<QLabel *, 5> m_captions{};
    std::array<QLabel *, 3> m_units{};
};

// The second serial page of a port: receive time-out and retry count through the keypad, and
// the port's interface name, which is shown nowhere but reported to the Information page.
class ComSetPage2 : public SetupPage {
    Q_OBJECT
public:
    enum Id { Back = 0, Interface, Timeout, RetryCount, PrevPage };
    enum Mask : int { TimeoutBit = 2, RetryBit = 4 };

    explicit ComSetPage2(int port, QWidget *parent = nullptr);
    int port() const { return m_port; }
    int changeMask() const { return m_mask; }
    int interfaceCode() const { return m_interfaceCode; }
    QPushButton *button(int id) const;

public slots:
    void CommSetOption(int id);
    void setTextStr(QString Str);
    void setParameter();
    void getParameter();
    void switchTextShow() override;
    void writeComParameter(bool writeEnable);
    void getSystemInf();

signals:
    void emitComPortInf(int id, QString str);
    void keyBoard_InputInf(int numMin, int numMax, int byteNum, char keyType);

private:
    void readSlots();
    void buildLayout();
    void askKeyboard(int id);
    void connectGroup();

    int m_port = 0;
    int m_interfaceCode = 0;
    int m_target = 0;
    QString m_timeoutText;
    QString m_retryText;
    QString m_interfaceText;
    int m_mask = 0;
    QStringList m_interfaceNames;
    QButtonGroup *m_group = nullptr;
    QMetaObject::Connection m_groupLink;
    std::array<QPushButton *, 5> m_buttons{};
    QLabel *m_title = nullptr;
    std::array<QLabel *, 3> m_captions{};
    std::array<QLabel *, 2> m_units{};
};
