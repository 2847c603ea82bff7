#include "core/multilink.h"

#include "core/devicetypes.h"
#include "core/memoryimages.h"
#include "core/params.h"
#include "core/plcaccess.h"
#include "core/projectfiles.h"
#include "core/projectinfo.h"
#include "core/segments.h"
#include "core/stationscreen.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTimerEvent>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace multilink {
namespace {

// The polling thread writes the images while the link copies them: every byte moves as a
// relaxed atomic, whole aligned words where the buffer allows.
void loadBytes(const uint8_t *src, std::size_t n, uint8_t *dst) {
    std::size_t i = 0;
    for (; i < n && (reinterpret_cast<std::uintptr_t>(src + i) & 7u); ++i)
        dst[i] = loadField<uint8_t>(src, i);
    for (; i + 8 <= n; i += 8) {
        const uint64_t word = loadField<uint64_t>(src, i);
        std::memcpy(dst + i, &word, 8);
    }
    for (; i < n; ++i)
        dst[i] = loadField<uint8_t>(src, i);
}

void storeBytes(uint8_t *dst, const uint8_t *src, std::size_t n) {
    std::size_t i = 0;
    for (; i < n && (reinterpret_cast<std::uintptr_t>(dst + i) & 7u); ++i)
        storeField<uint8_t>(dst, i, src[i]);
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, src + i, 8);
        storeField<uint64_t>(dst, i, word);
    }
    for (; i < n; ++i)
        storeField<uint8_t>(dst, i, src[i]);
}

constexpr uint8_t kConnections[2] = {ConnCom1, ConnCom2};
constexpr std::size_t kTextOffset = 86;
constexpr std::size_t kTextSize = 64;
constexpr std::size_t kWordCountOffset = 150;

LinkImage projectImage(int index, const std::array<std::size_t, 2> &sizes) {
    const ImageView view = images::view(kConnections[index]);
    if (!view.data) return {};
    return {view.data, std::min(sizes[index], view.size)};
}

QByteArray recordText(const uint8_t *record) {
    const char *text = reinterpret_cast<const char *>(record + kTextOffset);
    return QByteArray(text, qsizetype(strnlen(text, kTextSize)));
}

QStringList splitEntries(const QStringList &values) {
    QStringList out;
    for (const QString &value : values)
        for (const QString &part :
             value.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts))
            out.append(part);
    return out;
}

// Lets in only the peers of the allow-list, before the link reads anything from them.
class GuardedListener : public QTcpServer {
public:
    GuardedListener(const Settings &settings, QObject *parent) : QTcpServer(parent), m_settings(settings) {}

protected:
    void incomingConnection(qintptr descriptor) override {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor) || !m_settings.peerAllowed(socket->peerAddress())) {
            socket->abort();
            delete socket;
            return;
        }
        addPendingConnection(socket);
    }

private:
    Settings m_settings;
};

MultiToOne_server *theProjectServer = nullptr;

} // namespace

Settings Settings::load(const QString &settingsFile) {
    Settings s;
    QSettings file(settingsFile, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("MultiStation"));
    const QString listen = file.value(QStringLiteral("ListenAddress")).toString().trimmed();
    if (!listen.isEmpty()) s.listenAddress = listen;
    if (file.contains(QStringLiteral("Port"))) {
        bool ok = false;
        const uint port = file.value(QStringLiteral("Port")).toString().trimmed().toUInt(&ok);
        if (ok && port <= 65535) s.port = quint16(port);
    }
    if (file.contains(QStringLiteral("AllowedPeers")))
        s.allowedPeers = splitEntries(file.value(QStringLiteral("AllowedPeers")).toStringList());
    const QString server = file.value(QStringLiteral("ServerAddress")).toString().trimmed();
    if (!server.isEmpty()) s.serverAddress = server;
    return s;
}

bool Settings::peerAllowed(const QHostAddress &peer) const {
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    const QHostAddress address = isV4 ? QHostAddress(v4) : peer;
    if (address.isNull()) return false;
    for (const QString &entry : allowedPeers) {
        if (entry.contains(QLatin1Char('/'))) {
            const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(entry);
            if (subnet.second >= 0 && address.isInSubnet(subnet)) return true;
            continue;
        }
        const QHostAddress allowed(entry);
        if (!allowed.isNull() && allowed.isEqual(address, QHostAddress::ConvertV4MappedToIPv4)) return true;
    }
    return false;
}

std::array<std::size_t, 2> projectImageSizes() {
    const QString path = projectfiles::path(QStringLiteral("/di200.ifo"));
    if (path.isEmpty() || !QFile::exists(path)) return {0, 0};
    const ProjectInfo info = currentProjectInfo();
    const auto bytes = [](int32_t area, uint16_t stations) {
        return area > 0 ? std::size_t(area) * stations : std::size_t(0);
    };
    return {bytes(info.com1AreaSize, info.com1StationCount), bytes(info.com2AreaSize, info.com2StationCount)};
}

void createProjectServer() {
    releaseProjectServer();
    theProjectServer = new MultiToOne_server(nullptr);
}

void releaseProjectServer() {
    delete theProjectServer;
    theProjectServer = nullptr;
}

MultiToOne_server *projectServer() {
    return theProjectServer;
}

} // namespace multilink

using namespace multilink;

// ---------------------------------------------------------------- server

MultiToOne_server::MultiToOne_server(QObject *parent, const Settings &settings) : QTcpServer(parent) {
    m_sizes = projectImageSizes();
    m_listener = new GuardedListener(settings, this);
    const QHostAddress address(settings.listenAddress);
    // A listen address that does not parse leaves the server idle, as a busy port does.
    if (!address.isNull() && m_listener->listen(address, settings.port)) {
        connect(m_listener, &QTcpServer::newConnection, this, &MultiToOne_server::acceptConnection);
        m_timerId = startTimer(kServerPeriodMs);
    } else {
        m_listener->close();
    }
}

MultiToOne_server::~MultiToOne_server() {
    for (SlotState &slot : m_slots)
        if (slot.socket) slot.socket->abort();
}

bool MultiToOne_server::isListening() const {
    return m_listener->isListening();
}

quint16 MultiToOne_server::listenPort() const {
    return m_listener->serverPort();
}

int MultiToOne_server::clientCount() const {
    return int(std::count_if(m_slots.begin(), m_slots.end(), [](const SlotState &s) { return s.socket; }));
}

void MultiToOne_server::setImages(LinkImage com1, LinkImage com2) {
    m_fixed = {com1, com2};
    m_useFixed = true;
}

LinkImage MultiToOne_server::image(int index) const {
    return m_useFixed ? m_fixed[index] : projectImage(index, m_sizes);
}

void MultiToOne_server::acceptConnection() {
    // One connection per signal, and only into a free slot: the rest wait in the listener.
    for (int slot = 0; slot < kClientSlots; ++slot) {
        if (m_slots[slot].socket) continue;
        QTcpSocket *socket = m_listener->nextPendingConnection();
        if (!socket) return;
        m_slots[slot] = SlotState{};
        m_slots[slot].socket = socket;
        return;
    }
}

void MultiToOne_server::freeSlot(int slot) {
    if (QTcpSocket *socket = m_slots[slot].socket) {
        socket->abort();
        socket->deleteLater();
    }
    m_slots[slot] = SlotState{};
}

void MultiToOne_server::timerEvent(QTimerEvent *event) {
    if (event->timerId() != m_timerId) {
        QTcpServer::timerEvent(event);
        return;
    }
    for (int slot = 0; slot < kClientSlots; ++slot) {
        QTcpSocket *socket = m_slots[slot].socket;
        if (!socket) continue;
        if (socket->state() != QAbstractSocket::UnconnectedState)
            managerClientData(socket, slot);
        else
            freeSlot(slot);
    }
}

void MultiToOne_server::managerClientData(QTcpSocket *socket, int slot) {
    if (!socket || slot < 0 || slot >= kClientSlots) return;
    SlotState &state = m_slots[slot];
    // The record of a "W" line is taken only once all of it has arrived.
    if (state.awaitingRecord) {
        if (takeRecord(socket)) state.awaitingRecord = false;
        return;
    }
    if (state.discarding) {
        // The rest of an over-long line, up to and with its line feed.
        while (socket->canReadLine()) {
            if (socket->readLine(4096).endsWith('\n')) {
                state.discarding = false;
                return;
            }
        }
        socket->readAll();
        return;
    }
    if (!socket->canReadLine()) {
        // No line feed among this many bytes: the line is too long whatever follows.
        if (socket->bytesAvailable() >= kMaxLineLength) {
            socket->readAll();
            state.discarding = true;
        }
        return;
    }
    QByteArray line = socket->readLine(kMaxLineLength + 1);
    if (!line.endsWith('\n')) {
        state.discarding = true;
        managerClientData(socket, slot);
        return;
    }
    line.chop(1);
    const QList<QByteArray> fields = line.split(':');
    if (line.startsWith('W')) {
        handleWrite(fields);
        state.awaitingRecord = !takeRecord(socket);
    } else if (line.startsWith('P')) {
        handleStatus(socket, fields);
    }
}

void MultiToOne_server::handleStatus(QTcpSocket *socket, const QList<QByteArray> &fields) {
    bool ok = false;
    const uint row = fields.value(1).toUInt(&ok);
    // Rows 0 to 8 exist; the active byte stays as the load set it, so the row is not polled.
    if (ok && row < uint(kStationScreenRows) && fields.size() >= 7) {
        static constexpr StationScreenField kFields[] = {
            StationScreenField::CurrentPage, StationScreenField::PopupWindow1,
            StationScreenField::PopupWindow2, StationScreenField::InPageWindow1,
            StationScreenField::InPageWindow2};
        for (int i = 0; i < 5; ++i)
            setStationScreenField(int(row), kFields[i], uint16_t(fields.at(2 + i).toUInt()));
    }
    if (fields.size() <= 8 || !fields.at(7).startsWith('R')) return;
    const int index = fields.at(8).startsWith('1') ? 0 : fields.at(8).startsWith('2') ? 1 : -1;
    if (index < 0) return;
    const LinkImage img = image(index);
    if (!img.data || img.size == 0) return;
    QByteArray bytes(qsizetype(img.size), Qt::Uninitialized);
    loadBytes(img.data, img.size, reinterpret_cast<uint8_t *>(bytes.data()));
    socket->write(bytes);
}

void MultiToOne_server::handleWrite(const QList<QByteArray> &fields) {
    const QByteArray &channel = fields.value(1);
    const int index = channel == "1" ? 0 : channel == "2" ? 1 : -1;
    if (index < 0) return;
    const LinkImage img = image(index);
    bool ok = false;
    const std::size_t offset = fields.value(2).toUInt(&ok);
    const QByteArray text = fields.value(3);
    const std::size_t groups = std::size_t(text.size() + 3) / 4;
    // Every word of the text must land inside the image, or none is stored.
    if (!ok || !img.data || groups == 0 || offset > img.size || 2 * groups > img.size - offset) return;
    for (std::size_t k = 0; k < groups; ++k) {
        const uint16_t value = text.mid(qsizetype(4 * k), 4).toUShort(nullptr, 16);
        storeField<uint16_t>(img.data, offset + 2 * k, qToLittleEndian(value));
    }
}

bool MultiToOne_server::takeRecord(QTcpSocket *socket) {
    if (socket->bytesAvailable() < qint64(kRecordSize)) return false;
    uint8_t record[kRecordSize];
    if (socket->read(reinterpret_cast<char *>(record), qint64(kRecordSize)) != qint64(kRecordSize))
        return false;
    if (uint8_t *slot = segmentData(SegmentId::PlcWrite)) storeBytes(slot, record, kRecordSize);
    WriteRequest request;
    std::memcpy(&request, record, sizeof request);
    const QByteArray text = recordText(record);
    if (record[0] > 2) {
        const uint16_t words = qFromLittleEndian<uint16_t>(record + kWordCountOffset);
        plcAccess.writeBlockRecord(request, text, uint16_t(words * 2u));
    } else {
        // The device service refuses a tag that points outside its image.
        plcAccess.writeDeviceRecord(request, int32_t(text.toUInt(nullptr, 16)), {}, u"MultiToOne", 0);
    }
    return true;
}

// ---------------------------------------------------------------- client

MultiToOne_client::MultiToOne_client(QObject *parent, const Settings &settings) : QTcpSocket(parent) {
    m_sizes = projectImageSizes();
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &MultiToOne_client::Start);
    connect(m_socket, &QTcpSocket::disconnected, this, &MultiToOne_client::unconnect);
    connect(m_socket, &QTcpSocket::readyRead, this, &MultiToOne_client::receiveData);
    m_socket->connectToHost(settings.serverAddress, settings.port, QIODevice::ReadWrite);
}

MultiToOne_client::~MultiToOne_client() {
    m_socket->disconnect(this);
    m_socket->abort();
}

void MultiToOne_client::setImages(LinkImage com1, LinkImage com2) {
    m_fixed = {com1, com2};
    m_useFixed = true;
}

LinkImage MultiToOne_client::image(int index) const {
    return m_useFixed ? m_fixed[index] : projectImage(index, m_sizes);
}

void MultiToOne_client::Start() {
    emit emitInf(1);
    if (!m_timerId) m_timerId = startTimer(kClientPeriodMs);
}

void MultiToOne_client::unconnect() {
    emit emitInf(2);
    if (m_timerId) killTimer(m_timerId);
    m_timerId = 0;
}

void MultiToOne_client::timerEvent(QTimerEvent *event) {
    if (event->timerId() != m_timerId) {
        QTcpSocket::timerEvent(event);
        return;
    }
    if (!receiving()) sendStatus();
}

void MultiToOne_client::sendStatus() {
    const uint8_t station = systemValues.stationNumber;
    const StationScreenState row = stationScreenState(station);
    QByteArray line = "P:" + QByteArray::number(station) + ':' + QByteArray::number(row.currentPage) + ':' +
                      QByteArray::number(row.popupWindow1) + ':' + QByteArray::number(row.popupWindow2) +
                      ':' + QByteArray::number(row.inPageWindow1) + ':' +
                      QByteArray::number(row.inPageWindow2);
    const int index = m_phase == 0 ? 0 : 1;
    if (image(index).size >= 1) {
        line += index == 0 ? ":R:1\n" : ":R:2\n";
        m_receiving[index] = true;
        m_position[index] = 0;
    } else {
        m_phase = index == 0 ? 1 : 0;
        line += '\n';
    }
    m_socket->write(line);
}

void MultiToOne_client::receiveData() {
    for (int index = 0; index < 2; ++index) {
        if (!m_receiving[index]) continue;
        const LinkImage img = image(index);
        if (!img.data || m_position[index] >= img.size) {
            m_receiving[index] = false;
            m_position[index] = 0;
            continue;
        }
        const QByteArray bytes = m_socket->read(qint64(img.size - m_position[index]));
        storeBytes(img.data + m_position[index], reinterpret_cast<const uint8_t *>(bytes.constData()),
                   std::size_t(bytes.size()));
        m_position[index] += std::size_t(bytes.size());
        if (m_position[index] >= img.size) {
            m_receiving[index] = false;
            m_position[index] = 0;
            m_phase = index == 0 ? 1 : 0;
        }
    }
    // Bytes that no request asked for would shift the next image: they are dropped.
    if (!receiving() && m_socket->bytesAvailable() > 0) m_socket->readAll();
}

void MultiToOne_client::sendWrite() {
    const uint8_t *slot = segmentData(SegmentId::PlcWrite);
    if (!slot || m_socket->state() != QAbstractSocket::ConnectedState) return;
    uint8_t record[kRecordSize];
    loadBytes(slot, kRecordSize, record);
    WriteRequest request;
    std::memcpy(&request, record, sizeof request);
    const DeviceTag &tag = request.tag;
    // The server stores at a byte offset of the whole image: the station's area comes first.
    const ProjectInfo info = currentProjectInfo();
    const int64_t area = tag.connection == ConnCom1   ? info.com1AreaSize
                         : tag.connection == ConnCom2 ? info.com2AreaSize
                                                      : 0;
    const uint32_t offset = uint32_t(int64_t(tag.station) * std::max<int64_t>(area, 0) + tag.offset);
    QByteArray line = "W:" + QByteArray::number(tag.connection) + ':' + QByteArray::number(offset) + ':';
    if (record[0] == 3)
        line += recordText(record);
    else
        line += QByteArray::number(uint32_t(tag.value), 16).toUpper();
    line += '\n';
    m_socket->write(line);
    m_socket->write(reinterpret_cast<const char *>(record), qint64(kRecordSize));
}
