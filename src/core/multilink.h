#pragma once
// The multi-station link: station 1 serves its COM1 and COM2 images and its PLC link to the
// other stations over TCP; a client station mirrors those images and reports its screens.
// Lines are text ending in a line feed:
//   "P:station:page:popup1:popup2:inpage1:inpage2" status, optionally ":R:1" or ":R:2" asking for
//   the whole COM1 or COM2 image, which the server answers with its raw bytes;
//   "W:connection:offset:hex" an image write, followed by the 156-byte write record.
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>

class QTimerEvent;

namespace multilink {

inline constexpr quint16 kDefaultPort = 11508;
inline constexpr std::size_t kRecordSize = 156;
inline constexpr int kClientSlots = 7;
// Longest line the server takes, its line feed included; longer lines are dropped whole.
inline constexpr int kMaxLineLength = 127;
inline constexpr int kServerPeriodMs = 200;
inline constexpr int kClientPeriodMs = 400;
// The smallest read buffer that still holds a "W" line with its record.
inline constexpr qsizetype kMinReadBuffer = kMaxLineLength + qsizetype(kRecordSize);

// Where the link listens, whom it lets in and where a client station connects, and what one
// station may cost the server. Read from the simulator's own settings file ("simulator.ini" in
// the run folder), group "MultiStation".
struct Settings {
    QString listenAddress = QStringLiteral("127.0.0.1");
    quint16 port = kDefaultPort;
    // Addresses ("127.0.0.1") or subnets ("192.168.1.0/24") whose peers the server accepts.
    QStringList allowedPeers = {QStringLiteral("127.0.0.1"), QStringLiteral("::1")};
    QString serverAddress = QStringLiteral("127.0.0.1");
    // Connections kept waiting while every slot is taken; any beyond them are closed at once.
    int waitingLimit = 8;
    // Bytes of a station's input held unserved; a station that sends more is disconnected.
    qsizetype readBuffer = 1024;
    // A slot whose station has sent no status or write line for this long is freed.
    std::chrono::milliseconds idleLimit{std::chrono::seconds(30)};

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

// One message of a station: a line split at ":" (line feed removed) and, for a "W" line, the
// write record that follows it.
struct StationMessage {
    enum class Kind { Status, Write, Other };
    Kind kind = Kind::Other;
    QList<QByteArray> fields;
    std::array<uint8_t, kRecordSize> record{};
};

// A station's input as the server takes it, fed with plain bytes and holding at most its
// capacity. Lines longer than kMaxLineLength are dropped whole; a "W" line is handed out only
// together with its whole record.
class StationInput {
public:
    enum class Result { Message, NeedMore, Overflow };

    StationInput() : StationInput(kMinReadBuffer) {}
    explicit StationInput(qsizetype capacity);
    qsizetype capacity() const { return m_capacity; }
    qsizetype buffered() const { return m_buffer.size(); }
    qsizetype room() const { return m_capacity - m_buffer.size(); }
    // Adds bytes behind those held. False, keeping none of them, when they do not fit: the
    // station sends more than the server can serve.
    bool append(QByteArrayView bytes);
    // Takes the next message off the front. Overflow: a line longer than the whole buffer,
    // which no station of the link sends.
    Result next(StationMessage &message);

private:
    QByteArray m_buffer;
    qsizetype m_capacity;
    bool m_discarding = false;
    qsizetype m_discarded = 0;
};

// True when text is nothing but hex digits (none at all included).
bool isHexText(QByteArrayView text);

} // namespace multilink

// The server of station 1. Seven client slots are served in slot order, one message each, every
// 200 ms; further connections wait, oldest first, for a slot to free.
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
    // Connections waiting for a free slot.
    int waitingCount() const { return int(m_waiting.size()); }
    // Service periods run so far.
    quint64 serviceTicks() const { return m_serviceTicks; }
    // Serves these buffers instead of the project's images (benchmarks and tests).
    void setImages(multilink::LinkImage com1, multilink::LinkImage com2);

    // Does what one station message asks; an asked-for image goes to reply (none: not sent).
    // False for a write refused whole, whose data or record text is not hex.
    bool handleMessage(const multilink::StationMessage &message, QIODevice *reply);

public slots:
    void acceptConnection();
    void managerClientData(QTcpSocket *socket, int slot);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct SlotState {
        QTcpSocket *socket = nullptr;
        multilink::StationInput input;
        QElapsedTimer lastLine;
        bool refusalLogged = false;
    };

    multilink::LinkImage image(int index) const;
    void handleStatus(const QList<QByteArray> &fields, QIODevice *reply);
    bool handleWrite(const QList<QByteArray> &fields, const uint8_t *record);
    bool takeInput(SlotState &state);
    void assignSlot(int slot, QTcpSocket *socket);
    void freeSlot(int slot);
    void fillFreeSlots();
    void dropWaiting(QTcpSocket *socket);
    void pruneWaiting();
    void probeWaiting();
    int slotOf(const QTcpSocket *socket) const;
    void closeConnection(QTcpSocket *socket);

    QTcpServer *m_listener = nullptr;
    multilink::Settings m_settings;
    std::array<SlotState, multilink::kClientSlots> m_slots{};
    std::deque<QTcpSocket *> m_waiting;
    std::array<std::size_t, 2> m_sizes{};
    std::array<multilink::LinkImage, 2> m_fixed{};
    bool m_useFixed = false;
    int m_timerId = 0;
    quint64 m_serviceTicks = 0;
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
