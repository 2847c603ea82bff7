// The multi-station link on loopback: the client's status lines and image requests against a
// plain test server, the server's line handling through socat as an independent raw client,
// slots and the waiting line, what one peer may cost the server (floods, unread answers, silence,
// writes that are not hex), the allow-list, and client and server mirroring images in-process.
#include "core/globals.h"
#include "core/memoryimages.h"
#include "core/multilink.h"
#include "core/params.h"
#include "core/plcaccess.h"
#include "core/projectinfo.h"
#include "core/segments.h"
#include "core/servicebindings.h"
#include "core/simmode.h"
#include "core/stationscreen.h"
#include "support/binwriter.h"
#include "support/projectreset.h"
#include "support/projectwriter.h"
#include "support/testenv.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace multilink;

namespace {

constexpr int kCom1Area = 64;
constexpr int kCom1Stations = 2; // the link's COM1 image: 128 bytes
constexpr int kCom2Area = 32;

// A COM1 or COM2 device as the write record's DeviceTag: word storage, one word, write mode 1.
QByteArray wordTag(uint8_t connection, const QByteArray &name, uint8_t station, int32_t offset,
                   int32_t value = 0) {
    BinWriter t(21);
    t.u8(0, connection).text(1, name, 4).i32(5, offset / 2).u8(9, station).u8(10, 2).i32(11, value);
    t.i32(15, offset).u16(19, uint16_t(2u << 4 | 1u << 10 | 1u << 12));
    return t.data();
}

// The 156-byte write record: mode at 0, tag at 3, hex text at 86, word count at 150.
QByteArray writeRecord(uint8_t mode, const QByteArray &tag, const QByteArray &text, uint16_t words = 0) {
    BinWriter r{qsizetype(kRecordSize)};
    r.u8(0, mode).bytes(3, tag).text(86, text, 64).u16(150, words);
    return r.data();
}

QByteArray imageBytes(uint8_t connection) {
    const ImageView v = images::view(connection);
    return v.data ? QByteArray(reinterpret_cast<const char *>(v.data), qsizetype(v.size)) : QByteArray();
}

QByteArray internalBytes() {
    return QByteArray(reinterpret_cast<const char *>(segmentData(SegmentId::InternalImage)),
                      qsizetype(kInternalImageSize));
}

std::vector<StationScreenState> rows() {
    std::vector<StationScreenState> all;
    for (int r = 0; r < kStationScreenRows; ++r)
        all.push_back(stationScreenState(r));
    return all;
}

bool sameRows(const std::vector<StationScreenState> &a, const std::vector<StationScreenState> &b) {
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(StationScreenState)) == 0;
}

// Lets the server's 200 ms ticks run.
void ticks(int count) {
    QTest::qWait(count * kServerPeriodMs + 60);
}

Settings loopback(quint16 port = 0) {
    Settings s;
    s.port = port;
    return s;
}

// The resident set of this process, from /proc/self/statm.
qint64 residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

constexpr qint64 kMiB = 1024 * 1024;

// A plain loopback socket that reads nothing unless told: what it is sent stays in the
// kernel, not in this process, so resident-set readings see only the server's side.
class PlainPeer {
public:
    explicit PlainPeer(quint16 port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Neither a send nor the close check below may hang the test.
        const timeval limit{5, 0};
        if (m_fd >= 0 &&
            (::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0 ||
             ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
             ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~PlainPeer() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool connected() const { return m_fd >= 0; }
    // False once the server refuses more (it has closed the connection).
    bool send(const char *data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::send(m_fd, data, size, MSG_NOSIGNAL);
            if (n <= 0) return false;
            data += n;
            size -= std::size_t(n);
        }
        return true;
    }
    // True when the server has closed the connection (end of stream or reset) within the limit.
    bool closedByServer() {
        char byte;
        const ssize_t n = ::recv(m_fd, &byte, 1, 0);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

private:
    int m_fd = -1;
};

// Sends a stream made of one repeated buffer on its own thread, so the event loop (and the
// server in it) keeps running, and the flood itself costs this process no memory.
class Flood {
public:
    Flood(quint16 port, const QByteArray &unit, qint64 total) : m_unit(unit) {
        m_thread = std::thread([this, port, total] {
            PlainPeer peer(port);
            qint64 sent = 0;
            while (peer.connected() && sent < total &&
                   peer.send(m_unit.constData(), std::size_t(std::min<qint64>(m_unit.size(), total - sent))))
                sent += m_unit.size();
            m_closed = peer.connected() && peer.closedByServer();
            m_done = true;
        });
    }
    ~Flood() { m_thread.join(); }
    bool done() const { return m_done; }
    bool closedByServer() const { return m_closed; }

private:
    const QByteArray m_unit;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_closed{false};
    std::thread m_thread;
};

QByteArray repeated(const QByteArray &piece, qsizetype size) {
    QByteArray out;
    while (out.size() + piece.size() <= size)
        out += piece;
    return out;
}

// socat relaying its standard input and output to the server: an independent raw client.
class RawClient {
public:
    explicit RawClient(quint16 port) {
        m_process.start(QStringLiteral("socat"),
                        {QStringLiteral("-"), QStringLiteral("TCP:127.0.0.1:%1").arg(port)});
    }
    ~RawClient() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    bool started() { return m_process.waitForStarted(3000); }
    void send(const QByteArray &bytes) {
        m_process.write(bytes);
        m_process.waitForBytesWritten(1000);
    }
    QByteArray received() {
        m_out += m_process.readAllStandardOutput();
        return m_out;
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_out;
};

} // namespace

class MultiLinkTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempCwd> m_cwd;

    // A project of station 1 with COM1 (2 stations of 64 bytes) and, when asked, COM2 (1 of 32).
    void loadProject(bool withCom2) {
        ProjectWriter w(projectFolder);
        w.com1("FX", kCom1Area, kCom1Stations).page({1, 1, 0, 0, 0, 0});
        BinWriter info = w.projectInfo();
        if (withCom2) info.i32(296, kCom2Area).u16(300, 1);
        QVERIFY(w.writeRaw(QStringLiteral("di200.ifo"), info.data()));
        QCOMPARE(loadProjectInfo(projectFolder + QStringLiteral("di200.ifo")), 1);
        activateStationRow(1);
    }

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            QSKIP("socat is not installed (scripts/deps.sh installs it)");
    }

    void init() {
        m_cwd = std::make_unique<TempCwd>();
        resetProjectState();
        bindCoreServices();
        simulationMode.store(SimOffline);
    }

    void cleanup() {
        plcAccess.setWriteRecorder({});
        plcAccess.detachImages();
        m_cwd.reset();
    }

    void settingsComeFromTheSimulatorFileWithLoopbackDefaults() {
        const Settings defaults = Settings::load(QStringLiteral("absent.ini"));
        QCOMPARE(defaults.listenAddress, QStringLiteral("127.0.0.1"));
        QCOMPARE(defaults.port, quint16(11508));
        QCOMPARE(defaults.serverAddress, QStringLiteral("127.0.0.1"));
        QVERIFY(defaults.peerAllowed(QHostAddress(QStringLiteral("127.0.0.1"))));
        QVERIFY(defaults.peerAllowed(QHostAddress(QStringLiteral("::ffff:127.0.0.1"))));
        QVERIFY(defaults.peerAllowed(QHostAddress(QStringLiteral("::1"))));
        QVERIFY(!defaults.peerAllowed(QHostAddress(QStringLiteral("127.0.0.2"))));
        QVERIFY(!defaults.peerAllowed(QHostAddress(QStringLiteral("192.168.1.20"))));
        QCOMPARE(defaults.waitingLimit, 8);
        QCOMPARE(defaults.readBuffer, qsizetype(1024));
        QCOMPARE(defaults.idleLimit, std::chrono::milliseconds(30000));

        QVERIFY(m_cwd->write(QStringLiteral("simulator.ini"),
                             "[MultiStation]\nListenAddress=0.0.0.0\nPort=12000\n"
                             "AllowedPeers=\"192.168.1.0/24, 10.1.2.3\"\nServerAddress=192.168.1.5\n"
                             "WaitingLimit=0\nReadBuffer=4096\nIdleLimit=45\n"));
        const Settings s = Settings::load(QStringLiteral("simulator.ini"));
        QCOMPARE(s.listenAddress, QStringLiteral("0.0.0.0"));
        QCOMPARE(s.port, quint16(12000));
        QCOMPARE(s.serverAddress, QStringLiteral("192.168.1.5"));
        QVERIFY(s.peerAllowed(QHostAddress(QStringLiteral("192.168.1.20"))));
        QVERIFY(s.peerAllowed(QHostAddress(QStringLiteral("10.1.2.3"))));
        QVERIFY(!s.peerAllowed(QHostAddress(QStringLiteral("10.1.2.4"))));
        QVERIFY(!s.peerAllowed(QHostAddress(QStringLiteral("127.0.0.1"))));
        QCOMPARE(s.waitingLimit, 0);
        QCOMPARE(s.readBuffer, qsizetype(4096));
        QCOMPARE(s.idleLimit, std::chrono::milliseconds(45000));

        // A buffer too small for a write line and its record is raised to that; limits that are
        // no number, or no idle time at all, keep their defaults.
        QVERIFY(m_cwd->write(QStringLiteral("bad.ini"),
                             "[MultiStation]\nWaitingLimit=many\nReadBuffer=10\nIdleLimit=0\n"));
        const Settings bad = Settings::load(QStringLiteral("bad.ini"));
        QCOMPARE(bad.waitingLimit, 8);
        QCOMPARE(bad.readBuffer, kMinReadBuffer);
        QCOMPARE(bad.idleLimit, std::chrono::milliseconds(30000));
    }

    // The server's input on plain bytes, fed one byte at a time: messages come out whole, a
    // write only with its record, an over-long line is dropped whole, and a line longer than
    // the whole buffer, or more input than it holds, is refused.
    void stationInputTakesWholeMessagesFromPlainBytes() {
        const QByteArray record = writeRecord(1, wordTag(ConnCom1, "D", 0, 0), "12");
        const QByteArray stream =
            "P:2:3:0:0:0:0:R:1\n" + QByteArray(200, 'x') + "\nW:1:0:00FF\n" + record + "Q\nP:3:4:0:0:0:0\n";
        StationInput input(1024);
        std::vector<StationMessage> messages;
        for (char byte : stream) {
            QVERIFY(input.append(QByteArrayView(&byte, 1)));
            StationMessage m;
            while (input.next(m) == StationInput::Result::Message)
                messages.push_back(m);
        }
        QCOMPARE(messages.size(), std::size_t(4));
        QCOMPARE(int(messages[0].kind), int(StationMessage::Kind::Status));
        QCOMPARE(messages[0].fields.join(':'), QByteArray("P:2:3:0:0:0:0:R:1"));
        QCOMPARE(int(messages[1].kind), int(StationMessage::Kind::Write));
        QCOMPARE(messages[1].fields.join(':'), QByteArray("W:1:0:00FF"));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(messages[1].record.data()), int(kRecordSize)),
                 record);
        QCOMPARE(int(messages[2].kind), int(StationMessage::Kind::Other));
        QCOMPARE(messages[3].fields.join(':'), QByteArray("P:3:4:0:0:0:0"));
        QCOMPARE(input.buffered(), qsizetype(0));

        StationInput small(kMinReadBuffer);
        QVERIFY(!small.append(QByteArray(kMinReadBuffer + 1, 'P')));
        QCOMPARE(small.buffered(), qsizetype(0));
        StationMessage m;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(small.append(QByteArray(kMinReadBuffer / 2, 'x')));
            const StationInput::Result result = small.next(m);
            QCOMPARE(int(result),
                     int(i < 2 ? StationInput::Result::NeedMore : StationInput::Result::Overflow));
        }
    }

    void clientAsksForTheImagesInTurn_data() {
        QTest::addColumn<bool>("withCom2");
        QTest::newRow("COM1 and COM2") << true;
        QTest::newRow("COM1 only") << false;
    }
    void clientAsksForTheImagesInTurn() {
        QFETCH(bool, withCom2);
        loadProject(withCom2);
        systemValues.stationNumber = 2;
        setStationScreenState(2, {0, 2, 3, 0, 0, 0, 0});

        QTcpServer station1;
        QVERIFY(station1.listen(QHostAddress::LocalHost, 0));
        MultiToOne_client client(nullptr, loopback(station1.serverPort()));
        QSignalSpy inf(&client, &MultiToOne_client::emitInf);
        QTRY_VERIFY(station1.hasPendingConnections());
        std::unique_ptr<QTcpSocket> peer(station1.nextPendingConnection());
        QTRY_COMPARE(inf.size(), 1);
        QCOMPARE(inf.at(0).at(0).toInt(), 1);

        auto nextLine = [&peer]() -> QByteArray {
            if (!QTest::qWaitFor([&] { return peer->canReadLine(); }, 3000)) return {};
            return peer->readLine();
        };
        QCOMPARE(nextLine(), QByteArray("P:2:3:0:0:0:0:R:1\n"));
        // While the image is awaited, no further status goes out.
        QTest::qWait(2 * kClientPeriodMs + 100);
        QVERIFY(!peer->canReadLine());

        QByteArray com1(kCom1Area * kCom1Stations, '\0');
        for (int i = 0; i < com1.size(); ++i)
            com1[i] = char(i * 7 + 1);
        peer->write(com1.left(50));
        peer->flush();
        QTest::qWait(100);
        peer->write(com1.mid(50));
        if (withCom2) {
            QCOMPARE(nextLine(), QByteArray("P:2:3:0:0:0:0:R:2\n"));
            QCOMPARE(imageBytes(ConnCom1).left(com1.size()), com1);
            const QByteArray com2(kCom2Area, '\x5A');
            peer->write(com2);
            QCOMPARE(nextLine(), QByteArray("P:2:3:0:0:0:0:R:1\n"));
            QCOMPARE(imageBytes(ConnCom2).left(kCom2Area), com2);
        } else {
            // Without COM2 every other status carries no request.
            QCOMPARE(nextLine(), QByteArray("P:2:3:0:0:0:0\n"));
            QCOMPARE(imageBytes(ConnCom1).left(com1.size()), com1);
            QCOMPARE(nextLine(), QByteArray("P:2:3:0:0:0:0:R:1\n"));
        }

        peer->close();
        QTRY_COMPARE(inf.size(), 2);
        QCOMPARE(inf.at(1).at(0).toInt(), 2);
    }

    // The link's lines through socat: status and image request, the image write with its record,
    // a record in two pieces, and input that must change nothing.
    void serverHandlesRawLines() {
        loadProject(true);
        MultiToOne_server server(nullptr, loopback());
        QVERIFY(server.isListening());
        std::vector<QByteArray> writes;
        plcAccess.setWriteRecorder(
            [&writes](const WriteRequest &, int32_t value, QAnyStringView, QAnyStringView source) {
                writes.push_back(source.toString().toUtf8() + ':' + QByteArray::number(value, 16));
            });
        uint8_t *com1 = images::view(ConnCom1).data;
        for (int i = 0; i < kCom1Area * kCom1Stations; ++i)
            com1[i] = uint8_t(255 - i);

        RawClient raw(server.listenPort());
        QVERIFY(raw.started());
        QTRY_COMPARE(server.clientCount(), 1);

        // Status with a COM1 request: the row takes the screens but stays inactive; the image comes back raw.
        raw.send("P:2:3:1:2:4:5:R:1\n");
        QTRY_COMPARE(raw.received().size(), kCom1Area * kCom1Stations);
        QCOMPARE(raw.received(), imageBytes(ConnCom1).left(kCom1Area * kCom1Stations));
        const StationScreenState row2 = stationScreenState(2);
        QCOMPARE(row2.currentPage, uint16_t(3));
        QCOMPARE(row2.popupWindow1, uint16_t(1));
        QCOMPARE(row2.popupWindow2, uint16_t(2));
        QCOMPARE(row2.inPageWindow1, uint16_t(4));
        QCOMPARE(row2.inPageWindow2, uint16_t(5));
        QCOMPARE(row2.active, uint8_t(0));
        QCOMPARE(stationScreenState(1).active, uint8_t(1));

        // "W" stores 0x1234 at image offset 10, then runs the record's value write.
        const QByteArray hw = wordTag(ConnInternal, "HW", 0, int32_t(imem::kHW + 20));
        raw.send("W:1:10:1234\n" + writeRecord(1, hw, "ABCD"));
        QTRY_COMPARE(writes.size(), std::size_t(1));
        QCOMPARE(writes.at(0), QByteArray("MultiToOne:abcd"));
        QCOMPARE(uint8_t(imageBytes(ConnCom1).at(10)), uint8_t(0x34));
        QCOMPARE(uint8_t(imageBytes(ConnCom1).at(11)), uint8_t(0x12));
        QCOMPARE(loadField<uint16_t>(segmentData(SegmentId::InternalImage), imem::kHW + 20),
                 uint16_t(0xABCD));
        // The record is kept in the first slot of the write segment.
        QCOMPARE(
            QByteArray(reinterpret_cast<const char *>(segmentData(SegmentId::PlcWrite)), int(kRecordSize)),
            writeRecord(1, hw, "ABCD"));

        // A write in two pieces is taken only when the whole record has arrived: until then
        // neither the line's words are stored nor the record run.
        const QByteArray record = writeRecord(1, hw, "5A5A");
        raw.send("W:2:0:BEEF\n" + record.left(100));
        ticks(3);
        QCOMPARE(writes.size(), std::size_t(1));
        QCOMPARE(uint8_t(imageBytes(ConnCom2).at(0)), uint8_t(0));
        raw.send(record.mid(100));
        QTRY_COMPARE(writes.size(), std::size_t(2));
        QCOMPARE(uint8_t(imageBytes(ConnCom2).at(0)), uint8_t(0xEF));
        QCOMPARE(loadField<uint16_t>(segmentData(SegmentId::InternalImage), imem::kHW + 20),
                 uint16_t(0x5A5A));

        // A block write (mode 3): the text's words from the tag on.
        raw.send("W:0:0:\n" + writeRecord(3, wordTag(ConnCom1, "D", 1, 4), "11223344", 2));
        QTRY_COMPARE(loadField<uint16_t>(images::view(ConnCom1).data, kCom1Area + 6), uint16_t(0x3344));
        QCOMPARE(loadField<uint16_t>(images::view(ConnCom1).data, kCom1Area + 4), uint16_t(0x1122));

        // Row 9, a store past the link's image, an out-of-image tag and an over-long line change nothing.
        const std::vector<StationScreenState> rowsBefore = rows();
        const QByteArray com1Before = imageBytes(ConnCom1);
        const QByteArray com2Before = imageBytes(ConnCom2);
        const QByteArray internalBefore = internalBytes();
        raw.send("P:9:5:5:5:5:5\n");
        raw.send("W:1:127:1234\n" + writeRecord(1, wordTag(ConnCom1, "D", 0, kCom1Area), "7777"));
        raw.send("W:1:4294967294:1234\n" + writeRecord(1, wordTag(ConnCom1, "D", 5, 0), "7777"));
        raw.send("W:2:30:11112222\n" + writeRecord(3, wordTag(ConnCom2, "D", 0, 30), "88889999", 2));
        // Read whole, the tail of this line would be a status line of its own.
        raw.send(QByteArray(130, 'x') + "P:5:9:9:9:9:9\n");
        raw.send("P:6:8:0:0:0:0\n"); // the marker: handled after everything above
        QTRY_COMPARE(stationScreenState(6).currentPage, uint16_t(8));
        QCOMPARE(stationScreenState(5).currentPage, uint16_t(0));
        std::vector<StationScreenState> expected = rowsBefore;
        expected[6].currentPage = 8;
        QVERIFY(sameRows(rows(), expected));
        QCOMPARE(imageBytes(ConnCom1), com1Before);
        QCOMPARE(imageBytes(ConnCom2), com2Before);
        QCOMPARE(internalBytes(), internalBefore);
        QCOMPARE(raw.received().size(), kCom1Area * kCom1Stations); // no further image sent
        QCOMPARE(writes.size(), std::size_t(2));
    }

    void peerOutsideTheAllowListIsClosedBeforeItSendsALine() {
        loadProject(false);
        Settings s = loopback();
        s.allowedPeers = {QStringLiteral("127.0.0.2")};
        MultiToOne_server server(nullptr, s);
        QVERIFY(server.isListening());
        const std::vector<StationScreenState> before = rows();

        RawClient raw(server.listenPort());
        QVERIFY(raw.started());
        raw.send("P:3:9:0:0:0:0:R:1\n");
        // The server drops the connection: socat ends on its own.
        QTRY_COMPARE_WITH_TIMEOUT(raw.process().state(), QProcess::NotRunning, 5000);
        QTcpSocket plain;
        plain.connectToHost(QHostAddress::LocalHost, server.listenPort());
        QTRY_COMPARE(plain.state(), QAbstractSocket::UnconnectedState);
        ticks(2);
        QCOMPARE(server.clientCount(), 0);
        QVERIFY(sameRows(rows(), before));
        QVERIFY(raw.received().isEmpty());
    }

    // Eight at once, then each alone: past the seventh slot connections wait in line, oldest
    // first, and take a slot the moment one frees; beyond the waiting limit one is closed at
    // once; a waiting peer that leaves is dropped.
    void waitingConnectionsTakeFreedSlotsOldestFirst() {
        loadProject(false);
        Settings settings = loopback();
        settings.waitingLimit = 2;
        MultiToOne_server server(nullptr, settings);
        std::vector<std::unique_ptr<QTcpSocket>> peers;
        auto connectOne = [&]() -> QTcpSocket & {
            peers.push_back(std::make_unique<QTcpSocket>());
            peers.back()->connectToHost(QHostAddress::LocalHost, server.listenPort());
            peers.back()->waitForConnected(2000);
            return *peers.back();
        };
        for (int i = 0; i < kClientSlots; ++i)
            QCOMPARE(connectOne().state(), QAbstractSocket::ConnectedState);
        QTRY_COMPARE(server.clientCount(), kClientSlots);
        QTcpSocket &older = connectOne();
        older.write("P:5:51:0:0:0:0\n");
        QTRY_COMPARE(server.waitingCount(), 1);
        QTcpSocket &newer = connectOne();
        newer.write("P:6:61:0:0:0:0\n");
        QTRY_COMPARE(server.waitingCount(), 2);
        QTcpSocket &beyond = connectOne();
        QTRY_COMPARE(beyond.state(), QAbstractSocket::UnconnectedState);
        ticks(2);
        QCOMPARE(server.waitingCount(), 2);
        QCOMPARE(stationScreenState(5).currentPage, uint16_t(0));

        // A slot frees: the older waiting station takes it and is served in that period.
        const quint64 freedAt = server.serviceTicks();
        peers.front()->abort();
        QTRY_COMPARE(stationScreenState(5).currentPage, uint16_t(51));
        QVERIFY(server.serviceTicks() - freedAt <= 2);
        QCOMPARE(stationScreenState(6).currentPage, uint16_t(0));
        QCOMPARE(server.clientCount(), kClientSlots);
        QCOMPARE(server.waitingCount(), 1);

        newer.abort();
        QTRY_COMPARE(server.waitingCount(), 0);
        peers.at(1)->abort();
        QTRY_COMPARE(server.clientCount(), kClientSlots - 1);

        // Then every station that connects alone is served without anything else arriving.
        for (auto &peer : peers)
            peer->abort();
        QTRY_COMPARE(server.clientCount(), 0);
        for (uint16_t row = 2; row <= 4; ++row) {
            QTcpSocket &alone = connectOne();
            alone.write("P:" + QByteArray::number(row) + ":7" + QByteArray::number(row) + ":0:0:0:0\n");
            QTRY_COMPARE(stationScreenState(row).currentPage, uint16_t(70 + row));
            alone.abort();
            QTRY_COMPARE(server.clientCount(), 0);
        }
    }

    // Forty connections opened and closed at once, and a station right behind them: the server
    // drops the closed ones by itself and serves the station in the first period that finds its
    // line.
    void aBurstOfClosedConnectionsLeavesItServing() {
        loadProject(false);
        MultiToOne_server server(nullptr, loopback());
        std::vector<std::unique_ptr<QTcpSocket>> burst;
        for (int i = 0; i < 40; ++i) {
            burst.push_back(std::make_unique<QTcpSocket>());
            burst.back()->connectToHost(QHostAddress::LocalHost, server.listenPort());
        }
        for (auto &peer : burst)
            QVERIFY(peer->waitForConnected(2000));
        for (auto &peer : burst)
            peer->abort();

        QTcpSocket station;
        station.connectToHost(QHostAddress::LocalHost, server.listenPort());
        QVERIFY(station.waitForConnected(2000));
        const quint64 sentAt = server.serviceTicks();
        station.write("P:4:44:0:0:0:0\n");
        QTRY_COMPARE(stationScreenState(4).currentPage, uint16_t(44));
        // The line may reach the server just after one period has looked: the next serves it.
        QVERIFY(server.serviceTicks() - sentAt <= 2);
        QTRY_VERIFY(server.clientCount() == 1 && server.waitingCount() == 0);
    }

    // A line longer than the read buffer, or more lines than it holds, closes that connection;
    // the server's memory stays where it was and the other station is still served.
    void aFloodClosesItsConnectionOnly_data() {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<qint64>("total");
        QTest::newRow("a 1 MB line") << QByteArray(64 * 1024, 'x') << qint64(1 * kMiB);
        QTest::newRow("10 MB of status lines") << repeated("P:2:1:0:0:0:0\n", 64 * 1024) << qint64(10 * kMiB);
    }
    void aFloodClosesItsConnectionOnly() {
        QFETCH(QByteArray, unit);
        QFETCH(qint64, total);
        loadProject(false);
        MultiToOne_server server(nullptr, loopback());
        QTcpSocket other;
        other.connectToHost(QHostAddress::LocalHost, server.listenPort());
        QVERIFY(other.waitForConnected(2000));
        QTRY_COMPARE(server.clientCount(), 1);
        ticks(1);

        const qint64 before = residentBytes();
        {
            Flood flood(server.listenPort(), unit, total);
            QTRY_VERIFY_WITH_TIMEOUT(flood.done(), 30000);
            QVERIFY(flood.closedByServer());
        }
        const qint64 growth = residentBytes() - before;
        qInfo("resident set grew by %lld KiB", growth / 1024);
        QVERIFY2(growth < 4 * kMiB, qPrintable(QString::number(growth)));

        QTRY_COMPARE(server.clientCount(), 1);
        other.write("P:3:33:0:0:0:0\n");
        QTRY_COMPARE(stationScreenState(3).currentPage, uint16_t(33));
    }

    // A station that asks for a 16 MiB image every 200 ms and never reads: while an answer is
    // unsent, further requests are skipped, so the server holds at most one answer for it.
    void anUnreadStationCostsOneAnswerAtMost() {
        loadProject(false);
        QByteArray served(16 * kMiB, '\0');
        for (qsizetype i = 0; i < served.size(); i += 4096)
            served[i] = char(i / 4096);
        MultiToOne_server server(nullptr, loopback());
        server.setImages({reinterpret_cast<uint8_t *>(served.data()), std::size_t(served.size())}, {});
        QTcpSocket other;
        other.connectToHost(QHostAddress::LocalHost, server.listenPort());
        QVERIFY(other.waitForConnected(2000));

        const qint64 before = residentBytes();
        PlainPeer unread(server.listenPort());
        QVERIFY(unread.connected());
        const QByteArray request = "P:2:5:0:0:0:0:R:1\n";
        for (int i = 0; i < 50; ++i) {
            QVERIFY(unread.send(request.constData(), std::size_t(request.size())));
            QTest::qWait(kServerPeriodMs);
        }
        const qint64 growth = residentBytes() - before;
        qInfo("resident set grew by %lld MiB", growth / kMiB);
        QVERIFY2(growth < 3 * served.size(), qPrintable(QString::number(growth)));
        QCOMPARE(stationScreenState(2).currentPage, uint16_t(5));
        other.write("P:3:34:0:0:0:0\n");
        QTRY_COMPARE(stationScreenState(3).currentPage, uint16_t(34));
    }

    // A slot whose peer sends no whole line within the idle limit is freed, whether the peer
    // is silent or trickles bytes; a station that keeps sending keeps its slot.
    void theIdleLimitFreesSilentSlots() {
        loadProject(false);
        Settings settings = loopback();
        settings.idleLimit = std::chrono::milliseconds(1000);
        MultiToOne_server server(nullptr, settings);
        std::vector<std::unique_ptr<QTcpSocket>> peers;
        for (int i = 0; i < kClientSlots; ++i) {
            peers.push_back(std::make_unique<QTcpSocket>());
            peers.back()->connectToHost(QHostAddress::LocalHost, server.listenPort());
            QVERIFY(peers.back()->waitForConnected(2000));
        }
        QTcpSocket &trickler = *peers.at(0);
        QTcpSocket &active = *peers.at(1);
        // The active station's lines are all sent now and served one per period, so it has a
        // line in every period however late the periods run.
        for (int page = 1; page <= 30; ++page)
            active.write("P:4:" + QByteArray::number(page) + ":0:0:0:0\n");
        QTRY_COMPARE(server.clientCount(), kClientSlots);
        QTcpSocket waiting;
        waiting.connectToHost(QHostAddress::LocalHost, server.listenPort());
        QVERIFY(waiting.waitForConnected(2000));
        waiting.write("P:5:55:0:0:0:0\n");
        QTRY_COMPARE(server.waitingCount(), 1);

        QTimer trickle;
        connect(&trickle, &QTimer::timeout, this, [&trickler] { trickler.write("P"); });
        trickle.start(300);
        QTRY_COMPARE_WITH_TIMEOUT(stationScreenState(5).currentPage, uint16_t(55), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(trickler.state(), QAbstractSocket::UnconnectedState, 5000);
        for (int i = 2; i < kClientSlots; ++i)
            QTRY_COMPARE(peers.at(i)->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(active.state(), QAbstractSocket::ConnectedState);
        QVERIFY(stationScreenState(4).currentPage > 0);
    }

    // A write whose data or record text is not hex changes nothing: no word stored, no record
    // run or kept. Logged once per connection, however often it comes.
    void aWriteThatIsNotHexChangesNothing_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("record");
        const QByteArray tag = wordTag(ConnCom1, "D", 0, 20);
        const QByteArray good = writeRecord(1, tag, "1234");
        QTest::newRow("letters") << QByteArray("W:1:0:ZZZZ\n") << good;
        QTest::newRow("a bad second word") << QByteArray("W:1:0:1234ZZZZ\n") << good;
        QTest::newRow("a sign") << QByteArray("W:1:0:-123\n") << good;
        QTest::newRow("a hex prefix") << QByteArray("W:1:0:0x12\n") << good;
        QTest::newRow("a space") << QByteArray("W:1:0: 123\n") << good;
        QTest::newRow("record value not hex") << QByteArray("W:1:0:1234\n") << writeRecord(1, tag, "12G4");
        QTest::newRow("record value empty") << QByteArray("W:1:0:1234\n") << writeRecord(1, tag, "");
        QTest::newRow("record value too long")
            << QByteArray("W:1:0:1234\n") << writeRecord(1, tag, "123456789");
        QTest::newRow("block text not hex") << QByteArray("W:1:0:1234\n") << writeRecord(3, tag, "11ZZ", 1);
    }
    void aWriteThatIsNotHexChangesNothing() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, record);
        loadProject(false);
        std::vector<int32_t> writes;
        plcAccess.setWriteRecorder([&writes](const WriteRequest &, int32_t value, QAnyStringView,
                                             QAnyStringView) { writes.push_back(value); });
        uint8_t *com1 = images::view(ConnCom1).data;
        for (int i = 0; i < kCom1Area * kCom1Stations; ++i)
            com1[i] = uint8_t(0xA0 + i);
        const QByteArray com1Before = imageBytes(ConnCom1);
        const QByteArray slotBefore(reinterpret_cast<const char *>(segmentData(SegmentId::PlcWrite)),
                                    int(kRecordSize));
        MultiToOne_server server(nullptr, loopback());
        QTcpSocket station;
        station.connectToHost(QHostAddress::LocalHost, server.listenPort());
        QVERIFY(station.waitForConnected(2000));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("write from 127.0.0.1 was refused"));
        QTest::failOnWarning(QRegularExpression("refused"));
        station.write(line + record + line + record + "P:6:8:0:0:0:0\n");
        QTRY_COMPARE(stationScreenState(6).currentPage, uint16_t(8));
        QCOMPARE(imageBytes(ConnCom1), com1Before);
        QCOMPARE(
            QByteArray(reinterpret_cast<const char *>(segmentData(SegmentId::PlcWrite)), int(kRecordSize)),
            slotBefore);
        QVERIFY(writes.empty());
    }

    // Client and server in one process, each with its own images: the client mirrors both,
    // and its write reaches the server's image at the device's place.
    void clientMirrorsTheServerAndHandsItAWrite() {
        loadProject(true);
        QByteArray served1(kCom1Area * kCom1Stations, '\0'), served2(kCom2Area, '\0');
        for (int i = 0; i < served1.size(); ++i)
            served1[i] = char(i ^ 0x55);
        served2.fill('\x21');
        QByteArray mirror1(served1.size(), '\0'), mirror2(served2.size(), '\0');
        auto link = [](QByteArray &b) {
            return LinkImage{reinterpret_cast<uint8_t *>(b.data()), std::size_t(b.size())};
        };

        MultiToOne_server server(nullptr, loopback());
        server.setImages(link(served1), link(served2));
        systemValues.stationNumber = 3;
        MultiToOne_client client(nullptr, loopback(server.listenPort()));
        client.setImages(link(mirror1), link(mirror2));
        QTRY_VERIFY_WITH_TIMEOUT(mirror1 == served1 && mirror2 == served2, 5000);

        // A value write of station 1's word 4 on COM1 arrives at image offset 64 + 4.
        uint8_t *slot = segmentData(SegmentId::PlcWrite);
        const QByteArray record = writeRecord(1, wordTag(ConnCom1, "D", 1, 4, 0x1234), "1234");
        std::memcpy(slot, record.constData(), kRecordSize);
        client.sendWrite();
        QTRY_COMPARE(uint8_t(served1.at(kCom1Area + 4)), uint8_t(0x34));
        QCOMPARE(uint8_t(served1.at(kCom1Area + 5)), uint8_t(0x12));
        // And the record's write went to the project's own COM1 image through the device service.
        QTRY_COMPARE(loadField<uint16_t>(images::view(ConnCom1).data, kCom1Area + 4), uint16_t(0x1234));

        // A block write (mode 3) carries the record's text: its words land at the device's place too.
        const QByteArray block = writeRecord(3, wordTag(ConnCom1, "D", 0, 8), "CAFE0102", 2);
        std::memcpy(slot, block.constData(), kRecordSize);
        client.sendWrite();
        QTRY_COMPARE(served1.mid(8, 4), QByteArray::fromHex("FECA0201"));
    }
};

QTEST_GUILESS_MAIN(MultiLinkTest)
#include "test_multilink.moc"
