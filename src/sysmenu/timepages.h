#pragma once
// The date and time entry (system stack index 11) and the clock synchronisation page (index 12).
// The entry edits six fields and hands the composed text back to the System page, which stores
// it nowhere; the synchronisation page writes the computer's clock into the clock devices of the
// PLC on one serial port, or sets the request bits of a clock read.
#include "sysmenu/setuppage.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class QButtonGroup;
class QLabel;
class QPushButton;

class SystemTimeSetup : public SetupPage {
    Q_OBJECT
public:
    enum Id { Year = 0, Month, Day, Hour, Minute, Second, Com1, Com2, Com3, Save, Back };

    explicit SystemTimeSetup(QWidget *parent = nullptr);

    QPushButton *button(int id) const;
    QString fieldText(int field) const;
    int selectedField() const { return m_selected; }

public slots:
    void setTextStr(QString Str);
    void systemSetupShow(int id);
    void switchTextShow() override;

signals:
    void timeSetSignal(QString Str);
    void keyBoard_InputInf(int numMin, int numMax, int byteNum, char keyType);
    void pressComInterface(int com);
    void setflag(int flag);

private:
    void connectGroup();
    void showNotice(const QString &text);

    int m_selected = 0;
    QButtonGroup *m_group = nullptr;
    QMetaObject::Connection m_groupLink;
    std::array<QPushButton *, 11> m_buttons{};
    QLabel *m_title = nullptr;
    QLabel *m_syncLabel = nullptr;
    bool m_fontGiven = false;
};

// What a clock synchronisation hands to the device service, in order.
struct ClockSyncStep {
    enum Kind { Bit, Word, Block, Pause, Read };
    Kind kind = Bit;
    QByteArray device; // "M", "SD", "AR", ...
    int32_t address = 0;
    int32_t value = 0;  // bit or word value; the pause in ms; the word count of a read
    QByteArray words;   // a block: four characters per word
    int32_t offset = 0; // image byte offset
};

namespace clocksync {
// The steps of a clock write (HMI to PLC) or a clock read (PLC to HMI) for a PLC type and model
// at a given local time; empty when the family has none or the time cannot be carried.
QList<ClockSyncStep> writeSteps(const QByteArray &plcType, const QByteArray &model, const QDateTime &now);
QList<ClockSyncStep> readSteps(const QByteArray &plcType, const QByteArray &model);
// True for the families whose protocol carries the port's station number.
bool usesStation(const QByteArray &plcType, const QByteArray &model);
// True for the types the page offers at all.
bool supportedType(const QByteArray &plcType);
// Runs the steps on a connection; nothing at all when any step's device falls outside the image.
bool run(const QList<ClockSyncStep> &steps, uint8_t connection, uint8_t station);

// The clock the page reads and the pause it makes (tests replace them).
std::function<QDateTime()> &clock();
std::function<void(int ms)> &sleep();
} // namespace clocksync

class SynTimeSetup : public SetupPage {
    Q_OBJECT
public:
    enum Id { Station = 0, HmiToPlc, PlcToHmi, Back };

    explicit SynTimeSetup(QWidget *parent = nullptr);

    QPushButton *button(int id) const;
    int port() const { return m_port; }
    int backFlag() const { return m_backFlag; }
    QString stationText(int port) const;
    QString portPicture() const { return m_portPicture; }

public slots:
    void receiveComInf(int com);
    void setBackflag(int flag);
    void setTextStr(QString Str);
    void buttonOption(int id);
    void switchTextShow() override;

signals:
    void keyBoard_InputInf(int numMin, int numMax, int byteNum, char keyType);

private:
    void connectGroup();
    void synchronise(bool write);

    int m_port = 0;
    int m_backFlag = 0;
    uint8_t m_lastEdited = 0;
    std::array<QString, 3> m_stations;
    QString m_portPicture;
    QButtonGroup *m_group = nullptr;
    QMetaObject::Connection m_groupLink;
    std::array<QPushButton *, 4> m_buttons{};
    QLabel *m_title = nullptr;
    QLabel *m_picture = nullptr;
    QLabel *m_stationLabel = nullptr;
    QLabel *m_sourceLabel = nullptr;
    bool m_fontGiven = false;
};
