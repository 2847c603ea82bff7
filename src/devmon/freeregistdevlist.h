#pragma once
// The device monitor's list of devices registered by hand, in runs of consecutive points. Every
// change of its rows posts one command to the polling thread's mailbox, so that the thread reads
// the registered devices while monitoring is on: entry k of the thread's list is row k here.
#include "core/devicetypes.h"
#include "devmon/devicetables.h"
#include "devmon/devlistbaseinf.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QSpinBox;
class SpecialSpinBox;
struct MailboxCommand;
class QPushButton;

class FreeRegistDevList : public DevListBaseInf {
    Q_OBJECT
public:
    // How a registration steps from point to point.
    enum RegistrationMode : uint8_t { PlainPoints = 0, BitsOfWord = 1, BitDeviceAsWords = 2 };
    static constexpr int kListType = 6;

    FreeRegistDevList();
    ~FreeRegistDevList() override;

    QPushButton *registButton() const { return m_regist; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *deleteAllButton() const { return m_deleteAll; }
    QComboBox *channelSelector() const { return m_channel; }
    const DeviceTables &deviceTables() const { return m_tables; }
    void setDeviceTables(const DeviceTables &tables);

    // What the registration dialogs choose: the first point, the point count (1 to 100) and
    // the registration mode.
    void setRegistration(const DeviceTag &first, uint8_t points, uint8_t mode);
    const DeviceTag &registrationTag() const { return m_regTag; }
    uint8_t registrationPoints() const { return m_points; }
    uint8_t registrationMode() const { return m_mode; }
    const DeviceTag &settingTag() const { return m_setTag; }

    QDialog *registDialog() const { return m_regDlg; }
    QDialog *settingDialog() const { return m_setDlg; }
    QMessageBox *messageBox() const { return m_msg; }
    QComboBox *typeSelector() const { return m_typeSel; }
    QLineEdit *deviceField() const { return m_deviceField; }
    QSpinBox *pointBox() const { return m_pointBox; }
    QComboBox *nameSelector() const { return m_nameSel; }
    SpecialSpinBox *numberBox() const { return m_number; }
    QLineEdit *rangeField() const { return m_rangeField; }
    QComboBox *bitPosition() const { return m_bitPos; }
    QAbstractButton *numberKey(int id) const;

    // The channel text's connection and table position: "COM1" 1, "COM2" 2, anything else 0.
    static int channelConnection(const QString &channel);
    // One point further by the registration mode.
    static DeviceTag nextPoint(const DeviceTag &t, uint8_t mode);

public slots:
    void setTextInf();
    void freeWinCreat(int freeWinType);
    void getFreeRegistDeviceInfo(int id);
    void deleteFreeRegist();
    void deleteAllFreeRegist();
    void showRegistDevDlg();
    void showDevSetupDlg();
    void deviceTypeSelect(int id);
    void devicePointsSet(int val);
    void regDevOkButton();
    void regDevCancelButton();
    void deviceNameSelect(int id);
    void deviceNumberSetting(int val);
    void deviceNumberSetting(const QString &valStr);
    void devicePositionSetting(int id);
    void plcStationSetting(int val);
    void hmiChannelSelect(int id);
    void devSetupOkButton();
    void devSetupCancelButton();
    void devNumSettingKeyPad(int id);
    bool judgeDeviceNumberRange(int devNum, int bitPos);
    void setDeviceSetupLineEdit(int id);
    void deviceListInfSelect(int id, int devId);
    void judgeDevBitPosAndRange(int id);
    void manageDevNumOutRange();

private:
    // The on-line rule: a command goes out only while none waits; off-line a new one replaces
    // a waiting one. False when the command was refused.
    static bool postCommand(const MailboxCommand &command);
    void buildDialogs();
    void setDialogTexts();
    void showMessage(const QString &text, QWidget *over);
    QString settingName() const;

    QPushButton *m_regist = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_deleteAll = nullptr;
    QComboBox *m_channel = nullptr;
    DeviceTables m_tables;
    DeviceTag m_regTag{};
    uint8_t m_points = 1;
    uint8_t m_mode = PlainPoints;

    DeviceTag m_setTag{};
    uint8_t m_setPoints = 1;
    bool m_typeChosen = false;
    QStringList m_names;
    QStringList m_nameTexts;
    QStringList m_attributes;

    QDialog *m_regDlg = nullptr;
    QLabel *m_typeLabel = nullptr;
    QComboBox *m_typeSel = nullptr;
    QPushButton *m_deviceBtn = nullptr;
    QLineEdit *m_deviceField = nullptr;
    QLabel *m_pointsLabel = nullptr;
    QSpinBox *m_pointBox = nullptr;
    QPushButton *m_regOk = nullptr;
    QPushButton *m_regCancel = nullptr;
    QDialog *m_setDlg = nullptr;
    QLabel *m_stationLabel = nullptr;
    QSpinBox *m_station = nullptr;
    QLabel *m_channelLabel = nullptr;
    QGroupBox *m_group = nullptr;
    QComboBox *m_nameSel = nullptr;
    SpecialSpinBox *m_number = nullptr;
    QButtonGroup *m_keys = nullptr;
    QLabel *m_rangeLabel = nullptr;
    QLineEdit *m_rangeField = nullptr;
    QLabel *m_bitLabel = nullptr;
    QComboBox *m_bitPos = nullptr;
    QPushButton *m_setOk = nullptr;
    QPushButton *m_setCancel = nullptr;
    QMessageBox *m_msg = nullptr;
};
