#pragma once
// The multi-station link: station 1 serves its COM1 and COM2 images and its PLC link to the
// other stations over TCP; a client station mirrors those images and reports its screens.
// Lines are text ending in a line feed:
//   "P:station:page:popup1:popup2:inpage1:inpage2" status, optionally ":R:1" or ":R:2" asking for
//   the whole COM1 or COM2 image, which the server answers with its raw bytes;
//   "W:connection:offset:hex" an image write, followed by the 156-byte write record.
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <array>
#include <cstddef>
#include <cstdint>

class QTimerEvent;

namespace multilink {

inline constexpr quint16 kDefaultPort = 11508;
inline constexpr std::size_t kRecordSize = 156;
inline constexpr int kClientSlots = 7;
// Longest line the server takes, its line feed included; longer lines are dropped whole.
inline constexpr int kMaxLineLength = 127;
inline constexpr int kServerPeriodMs = 200;
inline constexpr int kClientPeriodMs = 400;

// Where the link listens, whom it lets in and where a client station connects. Read from the
// simulator's own settings file ("simulator.ini" in the run folder), group "MultiStation".
struct Settings {
    QString listenAddress = QStringLiteral("127.0.0.1");
    quint16 port = kDefaultPort;
    // Addresses ("127.0.0.1") or subnets ("192.168.1.0/24") whose peers the server accepts.
    QStringList allowedPeers = {QStringLiteral("127.0.0.1"), QStringLiteral("::1")};
    QString serverAddress = QStringLiteral("127.0.0.1");

    static Settings load(const QString &settingsFile = QStringLiteral("simulator.ini"));
    // True when the peer matches an entry of the allow-list (IPv4-mapped addresses as IPv4).
    bool peerAllowed(const QHostAddress &peer) const;
};

// One image as the link reads or fills it.
struct LinkImage {
    uint8_t *data = nullptr;
    std::size_t size = 0;
};

// The COM1 and COM2 byte sizes: station count x area size of each, from the project information,
// when the project folder holds "/di200.ifo"; otherwise 0.
std::array<std::size_t, 2> projectImageSizes();

} // namespace multilink

// The server of station 1. Seven client slots are served in slot order, one line each, every 200 ms.
class MultiToOne_server : public QTcpServer {
    Q_OBJECT
public:
    explicit MultiToOne_server(QObject *parent = nullptr,
                               const multilink::Settings &settings = multilink::Settings::load());
    ~MultiToOne_server() override;

    bool isListening() const;
    quint16 listenPort() const;
    // Slots holding a socket.
    int clientCount() const;
    // Serves these buffers instead of the project's images (benchmarks and tests).
    void setImages(multilink::LinkImage com1, multilink::LinkImage com2);

public slots:
    void acceptConnection();
    void managerClientData(QTcpSocket *socket, int slot);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct SlotState {
        QTcpSocket *socket = nullptr;
        bool awaitingRecord = false; // a "W" line was taken; its record has not all arrived
        bool discarding = false;     // inside an over-long line, dropped up to its line feed
    };

    multilink::LinkImage image(int index) const;
    void handleStatus(QTcpSocket *socket, const QList<QByteArray> &fields);
    void handleWrite(const QList<QByteArray> &fields);
    bool takeRecord(QTcpSocket *socket);
    void freeSlot(int slot);

    QTcpServer *m_listener = nullptr;
    std::array<SlotState, multilink::kClientSlots> m_slots{};
    std::array<std::size_t, 2> m_sizes{};
    std::array<multilink::LinkImage, 2> m_fixed{};
    bool m_useFixed = false;
    int m_timerId = 0;
};

// A client station. Built and tested as a class; nothing in the program creates one.
class MultiToOne_client : public QTcpSocket {
    Q_OBJECT
public:
    explicit MultiToOne_client(QObject *parent = nullptr,
                               const multilink::Settings &settings = multilink::Settings::load());
    ~MultiToOne_client() override;

    // Fills these buffers instead of the project's images (benchmarks and tests).
    void setImages(multilink::LinkImage com1, multilink::LinkImage com2);
    // 0 COM1 is asked next, 1 COM2.
    int phase() const { return m_phase; }
    bool receiving() const { return m_receiving[0] || m_receiving[1]; }
    QTcpSocket *socket() const { return m_socket; }

    // The write of the first slot of "sharedPlc_Write4003": the line, then the raw record.
    void sendWrite();
    void sendStatus();

signals:
    // 1 connected, 2 disconnected.
    void emitInf(int state);

public slots:
    void Start();
    void unconnect();
    void receiveData();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    multilink::LinkImage image(int index) const;

    QTcpSocket *m_socket = nullptr;
    std::array<std::size_t, 2> m_sizes{};
    std::array<multilink::LinkImage, 2> m_fixed{};
    bool m_useFixed = false;
    int m_phase = 0;
    std::array<bool, 2> m_receiving{};
    std::array<std::size_t, 2> m_position{};
    int m_timerId = 0;
};

namespace multilink {
// The project's server: made by the load of station 1 (replacing an earlier one), deleted by the
// reset of the project and at shut-down.
void createProjectServer();
void releaseProjectServer();
MultiToOne_server *projectServer();
} // namespace multilink
