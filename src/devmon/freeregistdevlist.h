#pragma once
// The device monitor's list of devices registered by hand, in runs of consecutive points. Every
// change of its rows posts one command to the polling thread's mailbox, so that the thread reads
// the registered devices while monitoring is on: entry k of the thread's list is row k here.
#include "core/devicetypes.h"
#include "devmon/devicetables.h"
#include "devmon/devlistbaseinf.h"

class QComboBox;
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

private:
    // The on-line rule: a command goes out only while none waits; off-line a new one replaces
    // a waiting one. False when the command was refused.
    static bool postCommand(const MailboxCommand &command);

    QPushButton *m_regist = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_deleteAll = nullptr;
    QComboBox *m_channel = nullptr;
    DeviceTables m_tables;
    DeviceTag m_regTag{};
    uint8_t m_points = 1;
    uint8_t m_mode = PlainPoints;
};
