/*
 * Serves one TCP client with pictures of the simulator's main window, frame included, and replays
 * the client's mouse messages on that window. The constructor reads the settings and lets an inner
 * listener, not the Server itself, accept connections. Each new connection replaces the current
 * client, clears the last sent picture and starts the one shared 20 ms tick. Each tick reads at
 * most one whole 10-byte message, and about every sixth tick captures a picture. A picture goes
 * out only when its bytes differ from the last one sent. A press on the title bar starts a drag
 * that the next release completes, and the close strip closes the window; other points go to the
 * deepest child widget under them.
 */
#include "shell/screenserver.h"

#include "core/screengeometry.h"
#include "shell/shellsettings.h"

#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTcpSocket>
#include <QTimerEvent>
#include <QWidget>
#include <QtEndian>
#include <algorithm>
#include <cstdio>

namespace screenserver {

Settings readSettings(const QString &settingsFile) {
    // An empty name means the simulator's own settings file in the current folder.
    const QString file =
        settingsFile.isEmpty() ? QString::fromLatin1(shellsettings::kSettingsFile) : settingsFile;
    const QSettings stored(file, QSettings::IniFormat);
    Settings settings;
    settings.enabled = stored.value(QLatin1String(kEnabledKey), false).toBool();
    const QString address =
        stored.value(QLatin1String(kAddressKey), QLatin1String(kDefaultAddress)).toString();
    // Only a literal address: a name would need a look-up that may lead anywhere.
    const QHostAddress parsed(address.trimmed());
    // A value that is no literal address leaves the address empty, and start() then refuses to
    // listen.
    settings.address = parsed.isNull() ? QString() : parsed.toString();
    bool ok = false;
    // A port the conversion rejects, or one above 65535 such as 70000, falls back to 51008.
    const uint port = stored.value(QLatin1String(kPortKey), kDefaultPort).toUInt(&ok);
    settings.port = ok && port <= 65535 ? quint16(port) : kDefaultPort;
    return settings;
}

// Bytes 0–1 hold the kind, 2–5 hold x and 6–9 hold y, all big-endian; any bytes after the tenth
// are ignored.
std::optional<MouseMessage> parseMouseMessage(QByteArrayView bytes) {
    if (bytes.size() < kMouseMessageSize) return std::nullopt;
    const char *data = bytes.data();
    return MouseMessage{qFromBigEndian<quint16>(data), qFromBigEndian<qint32>(data + 2),
                        qFromBigEndian<qint32>(data + 6)};
}

// The std::max keeps the upper bound at 0 or more for an empty picture, as std::clamp requires lo
// <= hi. With width 800, x 900 gives 799 and x -3 gives 0.
QPoint clampToPicture(qint32 x, qint32 y, QSize picture) {
    return QPoint(std::clamp(x, 0, std::max(picture.width() - 1, 0)),
                  std::clamp(y, 0, std::max(picture.height() - 1, 0)));
}

// A negative y lies above the client area. The close strip spans x from width-25 to width-5 and y
// from -23 to -5. With width 800, (780,-10) is CloseStrip and (100,-10) is Bar.
TitleBarSpot titleBarSpot(QPoint point, int width) {
    if (point.y() >= 0) return TitleBarSpot::None;
    const bool onCloseStrip =
        point.x() >= width - 25 && point.x() <= width - 5 && point.y() >= -23 && point.y() <= -5;
    return onCloseStrip ? TitleBarSpot::CloseStrip : TitleBarSpot::Bar;
}

namespace {
// Where a dragged window may go: wholly on its screen's free area, as far as it fits there.
QPoint onScreen(const QWidget *window, QPoint topLeft) {
    // When the frame is wider than the free area, the upper bound falls to area.left(), so the
    // window is pinned to the left edge. For an area from 0 to 1919 and an 800-wide frame, x stays
    // between 0 and 1120.
    const QScreen *screen = window->screen();
    if (!screen) return topLeft;
    const QRect area = screen->availableGeometry();
    const QSize frame = window->frameGeometry().size();
    return QPoint(
        std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())),
        std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
}
} // namespace

} // namespace screenserver

using namespace screenserver;

// Delegates with the settings file read at construction time.
Server::Server(QObject *parent) : Server(readSettings(), parent) {}

Server::Server(const Settings &settings, QObject *parent) : QTcpServer(parent) {
    // The inner listener is a child of this object, so it goes away with it.
    m_listener = new QTcpServer(this);
    start(settings);
}

// Cuts the client's connections to this object, so that none of its signals reach a Server being
// destroyed.
Server::~Server() {
    if (m_client) m_client->disconnect(this);
}

void Server::start(const Settings &settings) {
    if (!settings.enabled) return;
    // Reached when readSettings found no literal address in the setting.
    if (settings.address.isEmpty()) {
        qWarning("The screen server's address setting is no address to listen on; it does not start.");
        return;
    }
    // On failure the error is only logged and isServing() stays false.
    if (!m_listener->listen(QHostAddress(settings.address), settings.port)) {
        qWarning("The screen server cannot listen on %s port %u: %s", qPrintable(settings.address),
                 unsigned(settings.port), qPrintable(m_listener->errorString()));
        return;
    }
    // The accept slot is connected only after listening succeeded.
    connect(m_listener, &QTcpServer::newConnection, this, &Server::sendFortune);
}

bool Server::isServing() const {
    return m_listener->isListening();
}

QHostAddress Server::servingAddress() const {
    return m_listener->serverAddress();
}

quint16 Server::servingPort() const {
    return m_listener->serverPort();
}

QWidget *Server::mainWindow() {
    return mainCentralWidget ? mainCentralWidget->window() : nullptr;
}

// The disconnect comes before abort(), so the disconnected signal that abort may raise does not
// re-enter dropClient. deleteLater is used because this may run inside one of the socket's own
// signal handlers.
void Server::dropClient() {
    if (!m_client) return;
    m_client->disconnect(this);
    m_client->abort();
    m_client->deleteLater();
    m_client = nullptr;
}

void Server::sendFortune() {
    // Takes one pending connection per signal; a null return means none was waiting.
    QTcpSocket *next = m_listener->nextPendingConnection();
    if (!next) return;
    if (m_client) {
        // The replacement client restarts the picture cadence from zero.
        m_counter = 0;
        dropClient();
    }
    m_client = next;
    next->setReadBufferSize(kMouseBufferBytes);
    connect(next, &QTcpSocket::readyRead, this, &Server::managerClientData);
    // The lambda compares the socket with `next` and not with m_client, so the late disconnect of
    // a replaced socket cannot drop its successor.
    connect(next, &QTcpSocket::disconnected, this, [this, next] {
        if (m_client == next) dropClient();
    });
    // A new client has seen nothing yet: its first picture goes out even when nothing changed.
    m_lastBlock.clear();
    updateServerProgress(0);
    // One tick timer serves every client in turn; a timer per connection would multiply the
    // picture rate with each reconnection.
    if (m_tickTimer == 0) m_tickTimer = startTimer(kTickMs);
}

void Server::timerEvent(QTimerEvent *event) {
    // Timers other than the tick, including any started by the base class, are passed on.
    if (event->timerId() != m_tickTimer) {
        QTcpServer::timerEvent(event);
        return;
    }
    if (!m_client) return;
    // The counter runs from 0 up to 6; the tick that finds 6 sends a picture and restarts the
    // count. A picture therefore follows about every 120 ms between replays.
    if (m_counter > kTicksPerPicture - 1) {
        m_counter = 0;
        updateServerProgress(0);
    }
    // The timer reads client data too, so a message still in the buffer is taken even when no
    // further readyRead arrives.
    managerClientData();
    ++m_counter;
}

// The message is a 2-byte big-endian length word, a QDataStream qint32 (0 when no picture, 1 when
// one follows) and then the PNG bytes. For a 1000-byte PNG the rest is 1004 bytes, so the word is
// 1004. Window id 0 grabs the whole screen, cut to the frame's rectangle.
QByteArray Server::pictureMessage(QWidget *window) {
    QPixmap picture;
    if (window) {
        const QRect frame = window->frameGeometry();
        if (QScreen *screen = window->screen())
            picture = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    }
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    // A fixed stream version keeps the byte layout independent of the Qt version that runs.
    out.setVersion(QDataStream::Qt_4_5);
    out << quint16(0);
    if (picture.isNull()) {
        out << qint32(0);
    } else {
        out << qint32(1);
        // The buffer appends the PNG to the same block, directly after the header already streamed
        // into it.
        QBuffer png(&block);
        png.open(QIODevice::WriteOnly | QIODevice::Append);
        picture.save(&png, "PNG");
    }
    // The length word holds the low 16 bits of the rest's size.
    qToBigEndian<quint16>(quint16((block.size() - 2) & 0xffff), block.data());
    return block;
}

void Server::updateServerProgress(qint64 numBytes) {
    Q_UNUSED(numBytes);
    if (!m_client) return;
    const QByteArray block = pictureMessage(mainWindow());
    // A picture byte-identical to the last one sent is skipped, so an unchanged screen costs the
    // client nothing.
    if (block == m_lastBlock) return;
    m_lastBlock = block;
    qint64 written = 0;
    // write() returns the number of bytes it accepted into the socket, so the loop goes on until
    // the whole block is queued.
    while (written < block.size()) {
        const qint64 n = m_client->write(block.constData() + written, block.size() - written);
        if (n <= 0) return;
        written += n;
    }
}

// Runs from readyRead and from the tick; on a tick sender() is not a socket, so the check below
// lets the call through.
void Server::managerClientData() {
    if (!m_client) return;
    // Only the accepted client's messages count; a replaced one has been closed and deleted.
    if (auto *from = qobject_cast<QTcpSocket *>(sender()); from && from != m_client) return;
    // A message is taken only whole; a part waits for the rest.
    if (m_client->bytesAvailable() < kMouseMessageSize) return;
    char message[kMouseMessageSize];
    // Exactly one message is read per call; any further messages wait for later ticks or signals.
    if (m_client->read(message, kMouseMessageSize) != kMouseMessageSize) return;
    replayMessage(QByteArrayView(message, kMouseMessageSize));
}

void Server::replayMessage(QByteArrayView bytes) {
    const std::optional<MouseMessage> message = parseMouseMessage(bytes);
    // x at 0 or below is ignored, as is input shorter than 10 bytes.
    if (!message || message->x <= 0) return;
    QWidget *window = mainWindow();
    if (!window) return;
    const QRect frame = window->frameGeometry();
    // The picture starts at the frame's corner; the window's own coordinates at its client area.
    const QPoint point =
        clampToPicture(message->x, message->y, frame.size()) + frame.topLeft() - window->geometry().topLeft();
    replay(message->kind, point);
}

void Server::replay(quint16 kind, QPoint point) {
    QWidget *window = mainWindow();
    if (!window) return;

    QWidget *target = window;
    // Each press forgets an earlier drag that never got its release.
    if (kind == kPress) m_draggedWindow = nullptr;
    if (kind == kRelease && m_draggedWindow) {
        // The window moves by the distance between press and release, kept on its screen. The
        // release is consumed here (target becomes null) and reaches no widget.
        m_draggedWindow->move(onScreen(m_draggedWindow, m_draggedWindow->pos() + (point - m_dragOrigin)));
        m_draggedWindow = nullptr;
        target = nullptr;
    }
    if (target) {
        QWidget *modal = QApplication::activeModalWidget();
        // While another widget is modal, the main window receives nothing.
        if (modal && modal != target) return;
        if (const TitleBarSpot spot = titleBarSpot(point, target->width()); spot != TitleBarSpot::None) {
            if (spot == TitleBarSpot::CloseStrip) {
                // Either a press or a release on the close strip closes the window.
                target->window()->close();
            } else if (kind == kPress) {
                // Kept in the window's own coordinates, as the release point is.
                m_dragOrigin = point;
                m_draggedWindow = target;
            }
        } else {
            // Descends to the deepest child under the point, converting the point into each
            // child's coordinates along the way.
            while (QWidget *child = target->childAt(point)) {
                point = child->mapFrom(target, point);
                target = child;
            }
            // The final local coordinates are written to standard output.
            std::printf("\npressx=%d\n", point.x());
            std::printf("\npressy=%d\n", point.y());
            std::fflush(stdout);
            const QPointF local(point);
            const QPointF global(target->mapToGlobal(point));
            if (kind == kPress) {
                // The press has the left button held; the release below reports no buttons held.
                // Kinds other than 0 and 1 send no event.
                QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                                  Qt::NoModifier);
                QCoreApplication::sendEvent(target, &press);
            } else if (kind == kRelease) {
                QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                                    Qt::NoModifier);
                QCoreApplication::sendEvent(target, &release);
            }
        }
    }
    // Every replayed message, consumed or not, is followed by a picture check.
    updateServerProgress(0);
}
