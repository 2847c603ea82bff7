/*
 * Carries the multi-station link over TCP: a server serves the COM1 and COM2 images and takes
 * writes, and a client copies those images and sends writes. The server lets allowed peers in
 * through GuardedListener, queues them, moves them into a fixed number of slots, and on each timer
 * period buffers a slot's bytes in StationInput and handles one line. A "P" line sets a
 * station-screen row and may ask for an image; a "W" line stores hex words and passes its record
 * to plcAccess. Image bytes move through atomic field access because another thread writes them
 * meanwhile.
 */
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
#include <cctype>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

namespace multilink {
namespace {

// The polling thread writes the images while the link copies them: every byte moves as a
// relaxed atomic, whole aligned words where the buffer allows.
void loadBytes(const uint8_t *src, std::size_t n, uint8_t *dst) {
    // Single bytes are copied until the source reaches an 8-byte boundary, then whole words, then
    // the tail; e.g. a source at an address 5 past a boundary with n = 20 copies 3 bytes, two
    // words and 1 byte.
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

// The same split as loadBytes, aligned on the destination, where the atomic word stores land.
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

// Link index 0 is COM1 and 1 is COM2, the order of every two-entry array in this file.
constexpr uint8_t kConnections[2] = {ConnCom1, ConnCom2};
// A write record carries up to 64 characters of text from byte 86 and, at byte 150, a
// little-endian word count used by block writes.
constexpr std::size_t kTextOffset = 86;
constexpr std::size_t kTextSize = 64;
constexpr std::size_t kWordCountOffset = 150;

// The project size is cut to what the segment holds; an absent image gives an empty LinkImage.
LinkImage projectImage(int index, const std::array<std::size_t, 2> &sizes) {
    const ImageView view = images::view(kConnections[index]);
    if (!view.data) return {};
    return {view.data, std::min(sizes[index], view.size)};
}

QByteArray recordText(const uint8_t *record) {
    const char *text = reinterpret_cast<const char *>(record + kTextOffset);
    // strnlen stops at 64 bytes, so a text field without a terminator still yields at most 64
    // characters.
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

// Lets in only the peers of the allow-list, before the link reads anything from them. A socket
// holds no more than the read buffer from its first byte on, whether it is served or waits.
class GuardedListener : public QTcpServer {
public:
    GuardedListener(const Settings &settings, QObject *parent) : QTcpServer(parent), m_settings(settings) {}

protected:
    void incomingConnection(qintptr descriptor) override {
        auto *socket = new QTcpSocket(this);
        // The limit is set before the descriptor is attached, so the socket never buffers more
        // than it.
        socket->setReadBufferSize(m_settings.readBuffer);
        // A descriptor that cannot be taken, or a peer not on the list, is deleted here and never
        // reaches the pending queue.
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

// The project server owned by createProjectServer and releaseProjectServer; null when none exists.
MultiToOne_server *theProjectServer = nullptr;

// A whole number from the settings file, or nothing when the key is absent or no such number.
std::optional<uint> settingNumber(const QSettings &file, const QString &key) {
    if (!file.contains(key)) return std::nullopt;
    bool ok = false;
    // Surrounding spaces are ignored; a negative or non-numeric value fails toUInt and counts as
    // absent.
    const uint value = file.value(key).toString().trimmed().toUInt(&ok);
    return ok ? std::optional<uint>(value) : std::nullopt;
}

// The image answer goes out in pieces, so no second copy of a large image is ever held.
constexpr std::size_t kAnswerChunk = 64 * 1024;

void writeImage(const LinkImage &img, QIODevice *reply) {
    std::array<uint8_t, kAnswerChunk> chunk;
    for (std::size_t done = 0; done < img.size;) {
        const std::size_t n = std::min(kAnswerChunk, img.size - done);
        // Each piece is loaded and written before the next is read, so the answer is copied piece
        // by piece rather than as one snapshot.
        loadBytes(img.data + done, n, chunk.data());
        reply->write(reinterpret_cast<const char *>(chunk.data()), qint64(n));
        done += n;
    }
}

} // namespace

bool isHexText(QByteArrayView text) {
    // Empty text counts as hex, so callers that need a value check its length themselves.
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(uchar(c)) != 0; });
}

// The capacity is never below kMinReadBuffer, whatever the caller asks.
StationInput::StationInput(qsizetype capacity) : m_capacity(std::max(capacity, kMinReadBuffer)) {}

bool StationInput::append(QByteArrayView bytes) {
    // All or nothing: bytes that do not fit leave the buffer unchanged, and the server then frees
    // the slot.
    if (bytes.size() > room()) return false;
    m_buffer.append(bytes);
    return true;
}

StationInput::Result StationInput::next(StationMessage &message) {
    // While discarding, bytes up to and including the next line feed are thrown away; if more than
    // the capacity goes before one turns up, the stream counts as overflowed.
    if (m_discarding) {
        // The rest of an over-long line, up to and with its line feed.
        const qsizetype end = m_buffer.indexOf('\n');
        m_discarded += end < 0 ? m_buffer.size() : end + 1;
        m_buffer.remove(0, end < 0 ? m_buffer.size() : end + 1);
        if (m_discarded > m_capacity) return Result::Overflow;
        if (end < 0) return Result::NeedMore;
        m_discarding = false;
        m_discarded = 0;
    }
    // Only the first kMaxLineLength bytes are searched, so a line feed beyond them still makes the
    // line too long.
    const auto *lineFeed = static_cast<const char *>(std::memchr(
        m_buffer.constData(), '\n', std::size_t(std::min(m_buffer.size(), qsizetype(kMaxLineLength)))));
    const qsizetype end = lineFeed ? lineFeed - m_buffer.constData() : -1;
    if (end < 0) {
        // No line feed among this many bytes: the line is too long whatever follows.
        if (m_buffer.size() >= kMaxLineLength) {
            m_discarding = true;
            return next(message);
        }
        return Result::NeedMore;
    }
    const bool write = m_buffer.startsWith('W');
    // A "W" line is followed by a raw record; e.g. for "W:1:0:1A\n" end is 8, so 9 + kRecordSize
    // bytes must be buffered.
    const qsizetype used = end + 1 + (write ? qsizetype(kRecordSize) : 0);
    // The record of a "W" line is taken only once all of it has arrived.
    if (m_buffer.size() < used) return Result::NeedMore;
    // Fields are the colon-separated parts of the line without its line feed.
    message.fields = m_buffer.left(end).split(':');
    message.kind = write                      ? StationMessage::Kind::Write
                   : m_buffer.startsWith('P') ? StationMessage::Kind::Status
                                              : StationMessage::Kind::Other;
    if (write) std::memcpy(message.record.data(), m_buffer.constData() + end + 1, kRecordSize);
    m_buffer.remove(0, used);
    return Result::Message;
}

// Each key keeps the Settings default when it is absent or does not parse.
Settings Settings::load(const QString &settingsFile) {
    Settings s;
    QSettings file(settingsFile, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("MultiStation"));
    const QString listen = file.value(QStringLiteral("ListenAddress")).toString().trimmed();
    if (!listen.isEmpty()) s.listenAddress = listen;
    if (file.contains(QStringLiteral("Port"))) {
        bool ok = false;
        const uint port = file.value(QStringLiteral("Port")).toString().trimmed().toUInt(&ok);
        // A port that is not a number or is above 65535 keeps the default.
        if (ok && port <= 65535) s.port = quint16(port);
    }
    if (file.contains(QStringLiteral("AllowedPeers")))
        s.allowedPeers = splitEntries(file.value(QStringLiteral("AllowedPeers")).toStringList());
    const QString server = file.value(QStringLiteral("ServerAddress")).toString().trimmed();
    if (!server.isEmpty()) s.serverAddress = server;
    if (const auto waiting = settingNumber(file, QStringLiteral("WaitingLimit")))
        s.waitingLimit = int(std::min<uint>(*waiting, INT_MAX));
    if (const auto buffer = settingNumber(file, QStringLiteral("ReadBuffer")))
        s.readBuffer = std::max(qsizetype(std::min<uint>(*buffer, INT_MAX)), kMinReadBuffer);
    // An idle limit of zero is ignored, so the default stays.
    if (const auto idle = settingNumber(file, QStringLiteral("IdleLimit")); idle && *idle > 0)
        s.idleLimit = std::chrono::seconds(*idle);
    return s;
}

bool Settings::peerAllowed(const QHostAddress &peer) const {
    // An IPv4-mapped IPv6 peer becomes plain IPv4 first, so IPv4 entries and subnets match it.
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    const QHostAddress address = isV4 ? QHostAddress(v4) : peer;
    if (address.isNull()) return false;
    for (const QString &entry : allowedPeers) {
        if (entry.contains(QLatin1Char('/'))) {
            // A subnet entry that fails to parse gives a negative prefix length and is skipped.
            const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(entry);
            if (subnet.second >= 0 && address.isInSubnet(subnet)) return true;
            continue;
        }
        const QHostAddress allowed(entry);
        // An entry that is not an address is skipped; an empty list lets no peer in.
        if (!allowed.isNull() && allowed.isEqual(address, QHostAddress::ConvertV4MappedToIPv4)) return true;
    }
    return false;
}

std::array<std::size_t, 2> projectImageSizes() {
    const QString path = projectfiles::path(QStringLiteral("/di200.ifo"));
    // Without the project's di200.ifo both sizes are zero, so no image is served or received.
    if (path.isEmpty() || !QFile::exists(path)) return {0, 0};
    const ProjectInfo info = currentProjectInfo();
    // Area bytes times station count, e.g. 200 bytes and 4 stations give 800; a non-positive area
    // gives 0.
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

MultiToOne_server::MultiToOne_server(QObject *parent, const Settings &settings)
    : QTcpServer(parent), m_settings(settings) {
    // The read buffer and waiting limit are clamped again, so settings built in code behave like
    // loaded ones.
    m_settings.readBuffer = std::max(m_settings.readBuffer, kMinReadBuffer);
    m_settings.waitingLimit = std::max(m_settings.waitingLimit, 0);
    // Sizes are read once here; a later project change does not resize what is served.
    m_sizes = projectImageSizes();
    m_listener = new GuardedListener(m_settings, this);
    const QHostAddress address(m_settings.listenAddress);
    // A listen address that does not parse leaves the server idle, as a busy port does.
    if (!address.isNull() && m_listener->listen(address, m_settings.port)) {
        connect(m_listener, &QTcpServer::newConnection, this, &MultiToOne_server::acceptConnection);
        // The service timer runs only while listening, so an idle server handles no messages.
        m_timerId = startTimer(kServerPeriodMs);
    } else {
        m_listener->close();
    }
}

MultiToOne_server::~MultiToOne_server() {
    // Sockets are disconnected from this object before abort, so their signals do not call back
    // into a server being destroyed.
    for (SlotState &slot : m_slots)
        if (slot.socket) {
            slot.socket->disconnect(this);
            slot.socket->abort();
        }
    for (QTcpSocket *socket : m_waiting) {
        socket->disconnect(this);
        socket->abort();
    }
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
    // From now on the fixed images replace the project images for every request.
    m_fixed = {com1, com2};
    m_useFixed = true;
}

LinkImage MultiToOne_server::image(int index) const {
    return m_useFixed ? m_fixed[index] : projectImage(index, m_sizes);
}

void MultiToOne_server::closeConnection(QTcpSocket *socket) {
    // Disconnecting first keeps abort's disconnected signal from re-entering dropWaiting;
    // deleteLater keeps the socket alive while callers may still be inside its signals.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

int MultiToOne_server::slotOf(const QTcpSocket *socket) const {
    for (int slot = 0; slot < kClientSlots; ++slot)
        if (socket && m_slots[slot].socket == socket) return slot;
    return -1;
}

void MultiToOne_server::acceptConnection() {
    // Every pending connection is taken at once, so the listener never stops accepting: into a
    // free slot, else to the end of the waiting line, else it is closed.
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        m_waiting.push_back(socket);
        // This handler removes the socket while it waits; assignSlot drops it.
        connect(socket, &QAbstractSocket::disconnected, this, [this, socket] { dropWaiting(socket); });
        fillFreeSlots();
        pruneWaiting();
        // Peers that left in the same burst may not have been noticed yet: ask before refusing.
        if (m_waiting.size() > std::size_t(m_settings.waitingLimit)) probeWaiting();
        if (m_waiting.size() > std::size_t(m_settings.waitingLimit)) {
            // The newest connection is refused, so older waiters keep their place; with a waiting
            // limit of 0, any connection that finds no free slot is closed at once.
            closeConnection(m_waiting.back());
            m_waiting.pop_back();
        }
    }
}

void MultiToOne_server::dropWaiting(QTcpSocket *socket) {
    const auto it = std::find(m_waiting.begin(), m_waiting.end(), socket);
    // A socket already moved to a slot or dropped is not found and left alone.
    if (it == m_waiting.end()) return;
    m_waiting.erase(it);
    closeConnection(socket);
}

void MultiToOne_server::pruneWaiting() {
    // Gone sockets are collected first because dropWaiting erases from m_waiting.
    std::vector<QTcpSocket *> gone;
    for (QTcpSocket *socket : m_waiting)
        if (socket->state() != QAbstractSocket::ConnectedState) gone.push_back(socket);
    for (QTcpSocket *socket : gone)
        dropWaiting(socket);
}

void MultiToOne_server::probeWaiting() {
    // The loop runs over a copy because a poll can emit disconnected, whose handler erases from
    // m_waiting.
    const std::vector<QTcpSocket *> waiting(m_waiting.begin(), m_waiting.end());
    // A zero wait only polls: it reads what is there and so notices a peer that has closed.
    for (QTcpSocket *socket : waiting)
        if (socket->state() == QAbstractSocket::ConnectedState) socket->waitForReadyRead(0);
    pruneWaiting();
}

void MultiToOne_server::fillFreeSlots() {
    // Slots are filled in index order; dead waiters met on the way are closed.
    for (int slot = 0; slot < kClientSlots && !m_waiting.empty(); ++slot) {
        if (m_slots[slot].socket) continue;
        // The oldest waiting connection whose peer is still there.
        while (!m_waiting.empty()) {
            QTcpSocket *socket = m_waiting.front();
            m_waiting.pop_front();
            if (socket->state() == QAbstractSocket::ConnectedState) {
                assignSlot(slot, socket);
                break;
            }
            closeConnection(socket);
        }
    }
}

void MultiToOne_server::assignSlot(int slot, QTcpSocket *socket) {
    // The waiting-line handler goes; from now on the timer notices a closed socket and frees the
    // slot.
    socket->disconnect(this);
    SlotState &state = m_slots[slot];
    state.socket = socket;
    // A fresh StationInput, so nothing left by a previous occupant is parsed.
    state.input = StationInput(m_settings.readBuffer);
    state.lastLine.start();
    state.refusalLogged = false;
    connect(socket, &QIODevice::readyRead, this, [this, socket] {
        // The slot is looked up on each signal because the socket may have left its slot since.
        const int at = slotOf(socket);
        if (at >= 0 && !takeInput(m_slots[at])) freeSlot(at);
    });
    // What arrived while it waited.
    if (!takeInput(state)) freeSlot(slot);
}

void MultiToOne_server::freeSlot(int slot) {
    // Freeing a slot pulls in the next waiting connection at once.
    if (QTcpSocket *socket = m_slots[slot].socket) closeConnection(socket);
    m_slots[slot].socket = nullptr;
    m_slots[slot].input = StationInput(m_settings.readBuffer);
    fillFreeSlots();
}

bool MultiToOne_server::takeInput(SlotState &state) {
    const qint64 available = state.socket->bytesAvailable();
    if (available <= 0) return true;
    // More waiting bytes than room left refuses the whole read, so a station that sends faster
    // than its lines are taken loses its slot.
    if (available > state.input.room()) return false;
    return state.input.append(state.socket->readAll());
}

void MultiToOne_server::timerEvent(QTimerEvent *event) {
    if (event->timerId() != m_timerId) {
        QTcpServer::timerEvent(event);
        return;
    }
    ++m_serviceTicks;
    pruneWaiting();
    for (int slot = 0; slot < kClientSlots; ++slot) {
        // A freed slot takes the next waiting connection, which is served in this same period.
        if (QTcpSocket *socket = m_slots[slot].socket;
            socket && socket->state() == QAbstractSocket::UnconnectedState)
            freeSlot(slot);
        if (QTcpSocket *socket = m_slots[slot].socket) {
            // At most one message per slot is handled each period.
            managerClientData(socket, slot);
            // A station that has fallen silent (or only trickles bytes) gives its slot back.
            if (m_slots[slot].socket == socket &&
                m_slots[slot].lastLine.elapsed() >= m_settings.idleLimit.count())
                freeSlot(slot);
        }
    }
}

void MultiToOne_server::managerClientData(QTcpSocket *socket, int slot) {
    // The socket must still hold the slot, since a caller may pass a stale pair.
    if (!socket || slot < 0 || slot >= kClientSlots || m_slots[slot].socket != socket) return;
    SlotState &state = m_slots[slot];
    if (!takeInput(state)) {
        freeSlot(slot);
        return;
    }
    StationMessage message;
    switch (state.input.next(message)) {
    case StationInput::Result::NeedMore:
        return;
    case StationInput::Result::Overflow:
        freeSlot(slot);
        return;
    case StationInput::Result::Message:
        break;
    }
    // Only status and write lines count as activity, so a station sending other lines still times
    // out.
    if (message.kind != StationMessage::Kind::Other) state.lastLine.restart();
    // A refusal is logged once per occupant; assignSlot resets the flag.
    if (!handleMessage(message, socket) && !state.refusalLogged) {
        state.refusalLogged = true;
        qWarning("Multi-station link: a write from %s was refused: its data is not hex words",
                 qPrintable(socket->peerAddress().toString()));
    }
}

// Returns false only for a refused write.
bool MultiToOne_server::handleMessage(const StationMessage &message, QIODevice *reply) {
    switch (message.kind) {
    case StationMessage::Kind::Status:
        handleStatus(message.fields, reply);
        return true;
    case StationMessage::Kind::Write:
        return handleWrite(message.fields, message.record.data());
    case StationMessage::Kind::Other:
        break;
    }
    return true;
}

void MultiToOne_server::handleStatus(const QList<QByteArray> &fields, QIODevice *reply) {
    bool ok = false;
    // Field 1 is the row, fields 2 to 6 its screen values (a non-number stored as 0); e.g.
    // "P:3:10:0:0:0:0:R:1" sets row 3's page to 10 and asks for the COM1 image.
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
    // Text starting with 1 or 2 selects COM1 or COM2; anything else sends nothing.
    const int index = fields.at(8).startsWith('1') ? 0 : fields.at(8).startsWith('2') ? 1 : -1;
    if (index < 0 || !reply) return;
    // While the previous answer is still on its way, a new one would only pile up behind it.
    if (reply->bytesToWrite() > 0) return;
    const LinkImage img = image(index);
    // An absent or empty image sends no answer.
    if (!img.data || img.size == 0) return;
    writeImage(img, reply);
}

bool MultiToOne_server::handleWrite(const QList<QByteArray> &fields, const uint8_t *record) {
    // Field 3 holds hex words for the server's own image; the record's text carries the value for
    // the PLC.
    const QByteArray text = fields.value(3);
    const QByteArray recordValue = recordText(record);
    // Text that is not hex would be stored and written as zeros: the write is refused whole.
    const bool valueWrite = record[0] <= 2;
    if (!isHexText(text) || !isHexText(recordValue) ||
        (valueWrite && (recordValue.isEmpty() || recordValue.size() > 8)))
        return false;

    const QByteArray &channel = fields.value(1);
    // Another channel skips the image store, but the write still goes to the PLC.
    const int index = channel == "1" ? 0 : channel == "2" ? 1 : -1;
    if (index >= 0) {
        const LinkImage img = image(index);
        bool ok = false;
        const std::size_t offset = fields.value(2).toUInt(&ok);
        // Four hex digits per word, a short last group taking the rest; e.g. "12345" makes 0x1234
        // at offset and 0x5 at offset + 2.
        const std::size_t groups = std::size_t(text.size() + 3) / 4;
        // Every word of the text must land inside the image, or none is stored.
        if (ok && img.data && groups > 0 && offset <= img.size && 2 * groups <= img.size - offset) {
            for (std::size_t k = 0; k < groups; ++k) {
                const uint16_t value = text.mid(qsizetype(4 * k), 4).toUShort(nullptr, 16);
                // Words are stored little-endian whatever the host order.
                storeField<uint16_t>(img.data, offset + 2 * k, qToLittleEndian(value));
            }
        }
    }

    if (uint8_t *slot = segmentData(SegmentId::PlcWrite)) storeBytes(slot, record, kRecordSize);
    WriteRequest request;
    std::memcpy(&request, record, sizeof request);
    if (!valueWrite) {
        // The word count becomes a byte length for the block write.
        const uint16_t words = qFromLittleEndian<uint16_t>(record + kWordCountOffset);
        plcAccess.writeBlockRecord(request, recordValue, uint16_t(words * 2u));
    } else {
        // The device service refuses a tag that points outside its image.
        plcAccess.writeDeviceRecord(request, int32_t(recordValue.toUInt(nullptr, 16)), {}, u"MultiToOne", 0);
    }
    return true;
}

// ---------------------------------------------------------------- client

MultiToOne_client::MultiToOne_client(QObject *parent, const Settings &settings) : QTcpSocket(parent) {
    // Image sizes are fixed at construction, as on the server.
    m_sizes = projectImageSizes();
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &MultiToOne_client::Start);
    connect(m_socket, &QTcpSocket::disconnected, this, &MultiToOne_client::unconnect);
    connect(m_socket, &QTcpSocket::readyRead, this, &MultiToOne_client::receiveData);
    // The connection is made in the background; Start starts the poll timer once connected.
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
    // emitInf carries 1 on connect and 2 on disconnect.
    emit emitInf(1);
    // A second connected signal does not start a second timer.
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
    // A status line goes out only when no image is still arriving, so answers never overlap.
    if (!receiving()) sendStatus();
}

void MultiToOne_client::sendStatus() {
    const uint8_t station = systemValues.stationNumber;
    const StationScreenState row = stationScreenState(station);
    // The line is "P:station:page:popup1:popup2:inpage1:inpage2", with ":R:1" or ":R:2" appended
    // when an image is asked for.
    QByteArray line = "P:" + QByteArray::number(station) + ':' + QByteArray::number(row.currentPage) + ':' +
                      QByteArray::number(row.popupWindow1) + ':' + QByteArray::number(row.popupWindow2) +
                      ':' + QByteArray::number(row.inPageWindow1) + ':' +
                      QByteArray::number(row.inPageWindow2);
    // m_phase alternates the requests: once COM1 is complete or has no size, COM2 is asked next,
    // and back.
    const int index = m_phase == 0 ? 0 : 1;
    if (image(index).size >= 1) {
        line += index == 0 ? ":R:1\n" : ":R:2\n";
        m_receiving[index] = true;
        m_position[index] = 0;
    } else {
        // An image of size zero is skipped by flipping the phase; the line then goes out as a
        // plain status.
        m_phase = index == 0 ? 1 : 0;
        line += '\n';
    }
    m_socket->write(line);
}

void MultiToOne_client::receiveData() {
    for (int index = 0; index < 2; ++index) {
        if (!m_receiving[index]) continue;
        const LinkImage img = image(index);
        // An image that vanished or is already full ends its request without reading.
        if (!img.data || m_position[index] >= img.size) {
            m_receiving[index] = false;
            m_position[index] = 0;
            continue;
        }
        // No more than the missing bytes are read, so m_position carries the place across
        // readyRead signals.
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
    // The slot is copied through the atomic loads of loadBytes before it is parsed.
    loadBytes(slot, kRecordSize, record);
    WriteRequest request;
    std::memcpy(&request, record, sizeof request);
    const DeviceTag &tag = request.tag;
    // The server stores at a byte offset of the whole image: the station's area comes first.
    const ProjectInfo info = currentProjectInfo();
    const int64_t area = tag.connection == ConnCom1   ? info.com1AreaSize
                         : tag.connection == ConnCom2 ? info.com2AreaSize
                                                      : 0;
    // Station times area plus tag offset, e.g. station 2, 100-byte area, offset 6 gives 206;
    // another connection uses area 0, so only the offset is sent.
    const uint32_t offset = uint32_t(int64_t(tag.station) * std::max<int64_t>(area, 0) + tag.offset);
    QByteArray line = "W:" + QByteArray::number(tag.connection) + ':' + QByteArray::number(offset) + ':';
    // Record type 3 sends its own text, every other type the tag value in upper-case hex, e.g. 255
    // as "FF".
    if (record[0] == 3)
        line += recordText(record);
    else
        line += QByteArray::number(uint32_t(tag.value), 16).toUpper();
    line += '\n';
    m_socket->write(line);
    // The raw record follows the line, as StationInput expects for a "W" line.
    m_socket->write(reinterpret_cast<const char *>(record), qint64(kRecordSize));
}
