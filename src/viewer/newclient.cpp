/*
 * Connects to one panel, turns the pictures it streams into pixmaps on an inner label, and sends
 * presses and releases back as touches. Framing carries state across readyRead calls: a zero
 * m_pendingByteCount means a 24-byte header is awaited, otherwise that many picture bytes, with
 * m_header held until its picture is complete. While Connected, a timer probes a second port,
 * moving the state to Probing and back. Each outcome reaches the window through connectSuccessful:
 * 1 for the first connection, 2 for a later one, -1 for a loss, -2 for a cancel.
 */
#include "newclient.h"

#include <QEvent>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

namespace viewer {

// Format 0 and any format of 16 or more give 0, so such a picture is judged not showable.
int screenImageFormatBits(quint32 format) {
    // The pixel formats as numbered by the panel: Mono, MonoLSB, Indexed8, RGB32, ARGB32,
    // ARGB32 premultiplied, RGB16, ARGB8565, RGB666, ARGB6666, RGB555, ARGB8555, RGB888,
    // RGB444, ARGB4444.
    static const int bits[] = {0, 1, 1, 8, 32, 32, 32, 16, 24, 24, 24, 16, 24, 24, 16, 16};
    if (format >= sizeof(bits) / sizeof(bits[0])) return 0;
    return bits[format];
}

// The caller supplies 24 bytes: six big-endian 32-bit values at offsets 0 to 20. Only the count
// and the byte count are checked here, as those two frame the stream; the limit is 4096 × 4096 × 4
// = 67,108,864 bytes.
bool parseScreenImageHeader(const char *bytes, ScreenImageMessage &header) {
    const auto *p = reinterpret_cast<const uchar *>(bytes);
    header.count = qFromBigEndian<quint32>(p);
    header.byteCount = qFromBigEndian<quint32>(p + 4);
    header.width = qFromBigEndian<quint32>(p + 8);
    header.height = qFromBigEndian<quint32>(p + 12);
    header.bytesPerLine = qFromBigEndian<quint32>(p + 16);
    header.format = qFromBigEndian<quint32>(p + 20);
    return header.count == 5 && header.byteCount <= kMaxPictureBytes;
}

bool screenImageShowable(const ScreenImageMessage &header) {
    const int bits = screenImageFormatBits(header.format);
    if (bits == 0) return false;
    if (header.width > kMaxPictureSide || header.height > kMaxPictureSide) return false;
    // Rounded up to whole bytes and worked in 64 bits so wide pictures cannot overflow; e.g. width
    // 100 at 24 bits gives (2400 + 7) / 8 = 300, and height 50 with 300-byte lines then needs a
    // byte count of at least 15,000.
    const quint64 minLine = (quint64(header.width) * quint64(bits) + 7) / 8;
    if (header.bytesPerLine < minLine) return false;
    return quint64(header.byteCount) >= quint64(header.height) * quint64(header.bytesPerLine);
}

QByteArray TouchMessage::toBytes() const {
    QByteArray message(12, '\0');
    auto *p = reinterpret_cast<uchar *>(message.data());
    // The leading 10 equals the bytes after it: 2 for the kind and 4 for each coordinate.
    qToBigEndian<quint16>(10, p);
    qToBigEndian<quint16>(kind, p + 2);
    qToBigEndian<qint32>(x, p + 4);
    qToBigEndian<qint32>(y, p + 8);
    return message;
}

NewClient::NewClient(QWidget *parent) : QLabel(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(240, 200);
    m_imageSocket = new QTcpSocket(this);
    m_probeSocket = new QTcpSocket(this);
    m_checkTimer = new QTimer(this);
    m_checkTimer->setInterval(kProbeIntervalMs);

    // The image socket carries pictures in and touches out; the probe socket only tests that the
    // panel still answers. Both report errors to one handler, which tells them apart by the
    // Probing state.
    connect(m_imageSocket, &QTcpSocket::connected, this, &NewClient::sendClientData);
    connect(m_imageSocket, &QTcpSocket::readyRead, this, &NewClient::readSeverData);
    connect(m_imageSocket, &QAbstractSocket::errorOccurred, this, &NewClient::displayError);
    connect(m_probeSocket, &QTcpSocket::connected, this, &NewClient::checkClientData);
    connect(m_probeSocket, &QAbstractSocket::errorOccurred, this, &NewClient::displayError);
    connect(m_checkTimer, &QTimer::timeout, this, &NewClient::checkServer);
}

NewClient::~NewClient() {
    // The sockets go with the client; their last error must not reach a half-destroyed client.
    m_imageSocket->disconnect(this);
    m_probeSocket->disconnect(this);
}

bool NewClient::isConnected() const {
    return m_imageSocket->state() == QAbstractSocket::ConnectedState;
}

void NewClient::creatNewConnect(const QString &hostIpStr) {
    m_hostText = hostIpStr;
    reconnectToServer();
}

void NewClient::reconnectToServer() {
    // A live connection is left alone; otherwise any half-read picture is forgotten, so the next
    // bytes are taken as a header.
    if (m_imageSocket->state() == QAbstractSocket::ConnectedState) return;
    m_state = Idle;
    m_pendingByteCount = 0;
    m_imageSocket->abort();
    m_imageSocket->connectToHost(m_hostText, m_imagePort, QIODevice::ReadWrite);
}

void NewClient::disconnectFromServer() {
    // The timer stops first so no probe starts on the closed connection.
    m_checkTimer->stop();
    m_state = Idle;
    m_probeSocket->close();
    m_imageSocket->close();
    changeText();
}

void NewClient::sendClientData() {
    // The inner label is made on the first connection only and kept across reconnections.
    if (!m_firstConnected) {
        m_imageLabel = new QLabel(this);
        m_imageLabel->setFrameShape(QFrame::Box);
        m_imageLabel->setGeometry(0, 0, 320, 240);
        m_imageLabel->show();
        emit connectSuccessful(1, this);
    } else {
        emit connectSuccessful(2, this);
    }
    m_title = m_hostText;
    setWindowTitle(m_title);
    m_firstConnected = true;
    m_state = Connected;
    m_checkTimer->start();
}

void NewClient::readSeverData() {
    while (m_imageSocket->bytesAvailable() > 0) {
        if (m_pendingByteCount == 0) {
            // A partial header or picture stays in the socket's buffer; the method returns and
            // resumes at the next readyRead with m_pendingByteCount and m_header unchanged, so a
            // picture is only ever read whole.
            if (m_imageSocket->bytesAvailable() < kScreenImageHeaderSize) return;
            char bytes[kScreenImageHeaderSize];
            if (m_imageSocket->read(bytes, kScreenImageHeaderSize) != kScreenImageHeaderSize) return;
            if (!parseScreenImageHeader(bytes, m_header)) {
                dropConnection();
                return;
            }
            m_pendingByteCount = m_header.byteCount;
            if (m_pendingByteCount == 0) continue; // an empty picture: nothing to show
        }
        if (m_imageSocket->bytesAvailable() < qint64(m_pendingByteCount)) return;
        QByteArray buffer = m_imageSocket->read(m_pendingByteCount);
        if (buffer.size() != qint64(m_pendingByteCount)) {
            dropConnection();
            return;
        }
        m_pendingByteCount = 0;
        // A picture the viewer cannot build is passed over whole: the next header follows it.
        if (!screenImageShowable(m_header)) continue;
        const QImage image(reinterpret_cast<const uchar *>(buffer.constData()), int(m_header.width),
                           int(m_header.height), qsizetype(m_header.bytesPerLine),
                           QImage::Format(m_header.format));
        // The pixmap may share the image's pixels rather than copy them, so the image gets its own
        // copy before the buffer goes.
        const QPixmap pixmap = QPixmap::fromImage(image.copy(), Qt::AutoColor);
        // The label takes the picture's size, which is also the area inside which presses are
        // sent.
        if (!pixmap.isNull() && m_imageLabel) {
            m_imageLabel->resize(pixmap.size());
            m_imageLabel->setPixmap(pixmap);
            m_imageLabel->show();
        }
    }
}

void NewClient::updateClientProgress(qint64 kind) {
    // Sent on the image socket at the stored point, which is then reset to (0, 0).
    m_imageSocket->write(TouchMessage{quint16(kind), m_touchPoint.x(), m_touchPoint.y()}.toBytes());
    m_touchPoint = QPoint(0, 0);
}

void NewClient::checkServer() {
    // A probe starts only while Connected and when the probe socket is idle, so at most one probe
    // is out at a time.
    if (m_state != Connected) return;
    if (m_probeSocket->state() != QAbstractSocket::UnconnectedState) return;
    m_state = Probing;
    m_probeSocket->abort();
    m_probeSocket->connectToHost(m_hostText, m_probePort, QIODevice::ReadWrite);
}

void NewClient::checkClientData() {
    // Reaching the panel is all the probe tests: the connection is dropped at once, and the state
    // returns to Connected unless a disconnect has already changed it.
    m_probeSocket->abort();
    if (m_state == Probing) m_state = Connected;
}

void NewClient::displayError(QAbstractSocket::SocketError socketError) {
    // The loss is reported first, so the window can offer a reconnect. A failed probe, or a peer
    // that closed the connection, ends the connection without a message box.
    emit connectSuccessful(-1, this);
    if (m_state == Probing) {
        disconnectFromServer();
        return;
    }
    disconnectFromServer();
    QString text;
    switch (socketError) {
    case QAbstractSocket::RemoteHostClosedError:
        return;
    case QAbstractSocket::ConnectionRefusedError:
        text = tr("The connection was refused by the peer. Make sure the server is running.");
        break;
    case QAbstractSocket::HostNotFoundError:
        text = tr("The host was not found. Please check the host address settings.");
        break;
    default:
        text = tr("The connection was time out.Please check the host port settings and linking.");
        break;
    }
    QMessageBox box(QMessageBox::Information, tr("ZvSViewer"), text, QMessageBox::NoButton, this);
    QPushButton *ok = box.addButton(tr("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.exec();
}

void NewClient::dropConnection() {
    m_pendingByteCount = 0;
    // Reported like a socket error, so the window enables reconnect.
    emit connectSuccessful(-1, this);
    disconnectFromServer();
    // Whatever else the panel sent after the bad header is of no use.
    m_imageSocket->abort();
}

void NewClient::deleteClient() {
    emit connectSuccessful(-2, this);
}

void NewClient::changeText() {
    m_title = m_hostText + QStringLiteral("--") + tr("disconnect");
    setWindowTitle(m_title);
}

void NewClient::mousePressEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    // Without the inner label both sizes are 0. Edges count as inside: on a 320 × 240 label, a
    // press at (320, 240) is sent, while one at (321, 10) only clears the point.
    const int width = m_imageLabel ? m_imageLabel->width() : 0;
    const int height = m_imageLabel ? m_imageLabel->height() : 0;
    if (pos.x() <= width && pos.y() <= height) {
        m_touchPoint = pos;
        updateClientProgress(1);
    } else {
        m_touchPoint = QPoint(0, 0);
    }
}

void NewClient::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    const int width = m_imageLabel ? m_imageLabel->width() : 0;
    const int height = m_imageLabel ? m_imageLabel->height() : 0;
    // A release is always sent, clamped into the label: past an edge gives the edge, and a
    // negative value gives 1; e.g. (-5, 500) on a 320 × 240 label becomes (1, 240).
    auto clamp = [](int v, int limit) { return v > limit ? limit : (v < 0 ? 1 : v); };
    m_touchPoint = QPoint(clamp(pos.x(), width), clamp(pos.y(), height));
    updateClientProgress(2);
}

void NewClient::changeEvent(QEvent *event) {
    // Only while Idle does the title carry the translated suffix, so that is the one title rebuilt
    // in the new language.
    if (event->type() == QEvent::LanguageChange && m_state == Idle) changeText();
    QLabel::changeEvent(event);
}

} // namespace viewer
