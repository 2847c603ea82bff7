#pragma once
// A screen server: sends its one client pictures of the simulator's main window, with the
// window's frame, whenever they change, and replays the client's presses and releases on the
// window's widgets. It serves only when the simulator's settings switch it on, on the address and
// port they name (this machine and 51008 unless told otherwise). Nothing in the program starts
// it; it is complete and waits for a caller.
#include <QByteArray>
#include <QHostAddress>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

class QWidget;

namespace screenserver {

constexpr quint16 kDefaultPort = 51008;
inline constexpr const char *kDefaultAddress = "127.0.0.1";
// Keys of the simulator's settings file.
inline constexpr const char *kEnabledKey = "RemoteScreen/ServerEnabled";
inline constexpr const char *kAddressKey = "RemoteScreen/ServerAddress";
inline constexpr const char *kPortKey = "RemoteScreen/ServerPort";
// Picture ticks: a picture may go out every sixth 20 ms tick.
constexpr int kTickMs = 20;
constexpr int kTicksPerPicture = 6;
// A mouse message: u16 kind, i32 x, i32 y, big-endian.
constexpr int kMouseMessageSize = 10;
constexpr quint16 kRelease = 0;
constexpr quint16 kPress = 1;

struct Settings {
    bool enabled = false;
    // Empty when the setting names no address this machine can listen on.
    QString address = QString::fromLatin1(kDefaultAddress);
    quint16 port = kDefaultPort;
};
// Reads the settings file (the simulator's own, in the current folder, unless named); missing
// keys keep the defaults above, and a port that is no number from 0 to 65535 keeps 51008.
Settings readSettings(const QString &settingsFile = QString());

} // namespace screenserver

class Server : public QTcpServer {
    Q_OBJECT
public:
    explicit Server(QObject *parent = nullptr);
    Server(const screenserver::Settings &settings, QObject *parent = nullptr);
    ~Server() override;

    // Whether the inner server listens, and where.
    bool isServing() const;
    QHostAddress servingAddress() const;
    quint16 servingPort() const;
    QTcpSocket *client() const { return m_client; }

protected:
    void timerEvent(QTimerEvent *event) override;

private slots:
    void sendFortune();
    void managerClientData();
    void updateServerProgress(qint64 numBytes);

private:
    void start(const screenserver::Settings &settings);
    void dropClient();
    // The window whose pictures go out: the simulator's main window, when there is one.
    static QWidget *mainWindow();
    static QByteArray pictureMessage(QWidget *window);
    void replay(quint16 kind, QPoint point);

    QPointer<QTcpSocket> m_client;
    QTcpServer *m_listener = nullptr;
    int m_counter = 0;
    QByteArray m_lastBlock;
    QPoint m_dragOrigin;
    QPointer<QWidget> m_draggedWindow;
    int m_tickTimer = 0;
};
