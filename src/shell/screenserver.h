#pragma once
// A screen server: sends its one client pictures of the simulator's main window, with the
// window's frame, whenever they change, and replays the client's presses and releases on the
// window's widgets. It serves only when the simulator's settings switch it on, on the address and
// port they name (this machine and 51008 unless told otherwise). Nothing in the program starts
// it; it is complete and waits for a caller.
#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <optional>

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
// Unread mouse input held for the client; a client that sends faster waits on its own socket.
constexpr int kMouseBufferBytes = 32 * kMouseMessageSize;

struct MouseMessage {
    quint16 kind = 0;
    qint32 x = -1;
    qint32 y = -1;
};
// One mouse message from the front of bytes; nothing when fewer than its 10 bytes are given.
std::optional<MouseMessage> parseMouseMessage(QByteArrayView bytes);
// A point of the client's brought onto the picture it was sent (the window with its frame), so
// nothing outside what the client sees is touched and later arithmetic stays small.
QPoint clampToPicture(qint32 x, qint32 y, QSize picture);

// Where a point of the window's own coordinates lies on its title bar (above its client area).
enum class TitleBarSpot { None, Bar, CloseStrip };
TitleBarSpot titleBarSpot(QPoint point, int width);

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

    // Replays one 10-byte mouse message as the client sent it, then sends a picture when it
    // changed. Shorter input and messages with x at 0 or below do nothing.
    void replayMessage(QByteArrayView message);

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
