/*
 * A client page for remote viewing. The user sets an IPv4 address through four octet buttons and
 * the number keypad, then Connect opens the image socket. Once that socket connects, the entry
 * panel hides and a timer repeatedly opens a probe socket to a second port; any socket error ends
 * the viewing, brings the panel back and shows a notice. The image socket carries framed pictures,
 * each a header of six big-endian 32-bit words followed by RGB565 pixels, which are painted as the
 * window background. Touches are sent back on the same socket as press and release messages with
 * the point.
 */
#include "sysmenu/viewerclient.h"

#include "core/notify.h"
#include "core/screengeometry.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/numkeyboard.h"
#include "sysmenu/setuppage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDataStream>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

namespace viewerclient {

namespace {
// Reads four bytes from the given offset as a big-endian unsigned value.
quint32 bigEndianAt(const char *bytes, int offset) {
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(bytes) + offset);
}
} // namespace

bool parsePictureHeader(const char *bytes, PictureHeader &header) {
    // The header is filled in even when it is rejected. The format word is read but not checked.
    header.count = bigEndianAt(bytes, 0);
    header.byteCount = bigEndianAt(bytes, 4);
    header.width = bigEndianAt(bytes, 8);
    header.height = bigEndianAt(bytes, 12);
    header.bytesPerLine = bigEndianAt(bytes, 16);
    header.format = bigEndianAt(bytes, 20);
    if (header.count != 5) return false;
    if (header.width > kMaxPictureSide || header.height > kMaxPictureSide) return false;
    // Needs at least two bytes per pixel, and byteCount must cover every line. The products are
    // taken in 64 bits so they cannot overflow. For example, 320 by 240 with 640 bytes per line
    // needs a byteCount of at least 153600.
    if (quint64(header.bytesPerLine) < 2 * quint64(header.width)) return false;
    if (quint64(header.byteCount) < quint64(header.height) * quint64(header.bytesPerLine)) return false;
    return header.byteCount <= kMaxPictureBytes;
}

QImage pictureFromRgb565(const QByteArray &pixels, const PictureHeader &header) {
    if (header.width == 0 || header.height == 0) return {};
    // Without this check, a short payload would read past its end.
    if (quint64(pixels.size()) < quint64(header.height) * quint64(header.bytesPerLine)) return {};
    QImage image(int(header.width), int(header.height), QImage::Format_RGB16);
    if (image.isNull()) return {};
    const char *line = pixels.constData();
    for (int y = 0; y < image.height(); ++y, line += header.bytesPerLine)
        qFromLittleEndian<quint16>(line, image.width(), image.scanLine(y));
    return image;
}

} // namespace viewerclient

using namespace viewerclient;

namespace {
constexpr int kLadderPageIndex = 8;
constexpr int kViewerPageIndex = 28;
// The message's first word, which marks a touch.
constexpr quint16 kTouchMark = 10;
constexpr quint16 kPress = 1;
constexpr quint16 kRelease = 2;

void showSystemStackIndex(int index) {
    QStackedWidget *stack = menuSystemStack();
    // The viewer's own index is one the stack may not hold; asking for it then changes nothing.
    if (stack && index < stack->count()) stack->setCurrentIndex(index);
}

QRect scaledRect(double x, double y, double width, double height) {
    return {scaledX(x), scaledY(y), scaledX(width), scaledY(height)};
}
} // namespace

ViewerClient::ViewerClient(QWidget *parent) : QWidget(parent, Qt::FramelessWindowHint) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // The page stays white until the first picture arrives.
    setAutoFillBackground(true);
    m_lastPoint = QPoint(0, 0);
    creatNewConnect();
    switchTextShow();
}

ViewerClient::~ViewerClient() {
    // The sockets go with the page; their last signals must not reach a half-destroyed page.
    if (m_imageSocket) m_imageSocket->disconnect(this);
    if (m_probeSocket) m_probeSocket->disconnect(this);
    if (m_checkTimer) m_checkTimer->disconnect(this);
}

QPushButton *ViewerClient::button(int id) const {
    if (id == Back) return m_back;
    if (id >= FirstOctet && id < FirstOctet + 4) return m_octets[std::size_t(id - FirstOctet)];
    if (id == Connect) return m_connect;
    return nullptr;
}

void ViewerClient::creatNewConnect() {
    if (m_entryPanel) return; // built once; a second call would stack a second panel on it
    m_entryPanel = new QLabel(this);
    // The entry panel covers 320 by 240 scaled units from the top left of the page.
    m_entryPanel->setGeometry(scaledRect(0, 0, 320, 240));

    m_titleLabel = new QLabel(m_entryPanel);
    m_titleLabel->setGeometry(scaledRect(0, 0, 90, 30));
    m_titleLabel->setFrameShape(QFrame::Box);
    m_titleLabel->setAlignment(Qt::AlignCenter);

    m_hostLabel = new QLabel(m_entryPanel);
    m_hostLabel->setGeometry(scaledRect(30, 70, 70, 30));

    m_group = new QButtonGroup(this);
    m_back = new QPushButton(m_entryPanel);
    m_back->setGeometry(scaledRect(260, 0, 60, 30));
    m_group->addButton(m_back, Back);

    m_hostText = QString::fromLatin1(kDefaultHost);
    // The default host fills the octet buttons. If it has fewer than four parts, the rest are left
    // blank.
    const QStringList octets = m_hostText.split(QLatin1Char('.'));
    int x = scaledX(110);
    const int y = scaledY(60);
    for (int i = 0; i < 4; ++i) {
        auto *octet = new QPushButton(i < octets.size() ? octets[i] : QString(), m_entryPanel);
        octet->setFlat(true);
        octet->setAutoFillBackground(true);
        octet->setGeometry(x, y, scaledX(35), scaledY(35));
        m_group->addButton(octet, FirstOctet + i);
        m_octets[std::size_t(i)] = octet;
        // Each octet button sits 45 scaled units right of the one before. The Connect button is
        // then placed 100 units left of the final x.
        x = int(double(x) + 45 * double(sx));
    }
    m_connect = new QPushButton(m_entryPanel);
    m_connect->setGeometry(int(double(x) - 100 * double(sx)), int(double(y) + 60 * double(sy)), scaledX(90),
                           scaledY(35));

    connect(m_group, &QButtonGroup::idClicked, this, &ViewerClient::buttonOption);
    // Connect is not in the group, so its click goes only to newConnect.
    connect(m_connect, &QPushButton::clicked, this, &ViewerClient::newConnect);
}

void ViewerClient::switchTextShow() {
    // The flag is function-static, so only the first ViewerClient built takes the application
    // font. Texts are redone on every call and on each language change.
    static bool fontGiven = false;
    if (!fontGiven) {
        fontGiven = true;
        setFont(QApplication::font());
    }
    m_titleLabel->setText(tr("Viewer"));
    m_hostLabel->setText(tr("Host Ip"));
    m_back->setText(tr("Back"));
    m_connect->setText(tr("Connect"));
}

void ViewerClient::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) switchTextShow();
    QWidget::changeEvent(event);
}

void ViewerClient::buttonOption(int id) {
    touchBeep();
    if (id == Back) {
        emit quitViewer();
        showSystemStackIndex(kLadderPageIndex);
        return;
    }
    if (id < FirstOctet || id >= FirstOctet + 4) return;
    NumKeyBoard *keyboard = numKeyBoardWindow();
    if (!keyboard) return;
    keyboard->show();
    keyboard->raise();
    // The limits 0 to 255 reach the keypad through a connection made for this single emit.
    const auto limits =
        connect(this, &ViewerClient::keyBoard_InputInf, keyboard, &NumKeyBoard::keyBoardInputInf);
    emit keyBoard_InputInf(0, 255, 0, 1);
    disconnect(limits);
    m_octetIndex = quint8(id - FirstOctet);
    // The unique connection keeps repeated octet taps from delivering one entry several times.
    connect(keyboard, &NumKeyBoard::enterPress, this, &ViewerClient::setIpText, Qt::UniqueConnection);
}

void ViewerClient::setIpText(QString ipStr) {
    // Empty text leaves the octet unchanged. The index resets either way.
    if (!ipStr.isEmpty() && m_octetIndex < 4) m_octets[m_octetIndex]->setText(ipStr);
    m_octetIndex = 0;
    if (NumKeyBoard *keyboard = numKeyBoardWindow()) {
        // Cutting the link stops later keypad entries meant for other pages from landing here.
        disconnect(keyboard, &NumKeyBoard::enterPress, this, &ViewerClient::setIpText);
        keyboard->hide();
    }
}

void ViewerClient::newConnect() {
    // Clearing the state to Idle stops touch messages until the new image socket connects.
    m_lastPoint = QPoint(-1, -1);
    m_state = Idle;
    m_octetIndex = 0;
    for (QObject *old : {static_cast<QObject *>(m_imageSocket), static_cast<QObject *>(m_probeSocket),
                         static_cast<QObject *>(m_checkTimer)}) {
        if (!old) continue;
        // Detaching first keeps the old objects' last signals from reaching this page while they
        // are deleted.
        old->disconnect(this);
        delete old;
    }

    m_probeSocket = new QTcpSocket(this);
    connect(m_probeSocket, &QTcpSocket::connected, this, &ViewerClient::checkClientData);
    connect(m_probeSocket, &QAbstractSocket::errorOccurred, this, &ViewerClient::displayError);

    m_imageSocket = new QTcpSocket(this);
    connect(m_imageSocket, &QTcpSocket::readyRead, this, &ViewerClient::readSeverData);
    connect(m_imageSocket, &QTcpSocket::connected, this, &ViewerClient::sendClientData);
    connect(m_imageSocket, &QAbstractSocket::errorOccurred, this, &ViewerClient::displayError);
    m_pendingByteCount = 0;
    m_imageSocket->abort();

    QStringList octets;
    for (QPushButton *octet : m_octets)
        octets << octet->text();
    // The host is read back from the four buttons, so any octet text the user entered is used as
    // given.
    m_hostText = octets.join(QLatin1Char('.'));

    // The timer is created here but started only in sendClientData.
    m_checkTimer = new QTimer(this);
    m_checkTimer->setInterval(kCheckIntervalMs);
    connect(m_checkTimer, &QTimer::timeout, this, &ViewerClient::checkServerConnect);

    m_imageSocket->connectToHost(m_hostText, m_imagePort, QIODevice::ReadWrite);
}

void ViewerClient::sendClientData() {
    if (m_state == Idle) {
        // The panel is hidden only when coming from Idle. A later connected signal just keeps the
        // state Connected.
        m_entryPanel->hide();
        m_entryPanel->setEnabled(false);
    }
    m_state = Connected;
    if (m_checkTimer) m_checkTimer->start();
}

void ViewerClient::checkServerConnect() {
    if (m_state != Connected || !m_probeSocket) return;
    // The panel's key input, which could also end the viewing, has no device here.
    if (m_probeSocket->state() != QAbstractSocket::UnconnectedState) return;
    m_state = Probing;
    m_probeSocket->abort();
    m_probeSocket->connectToHost(m_hostText, m_probePort, QIODevice::ReadWrite);
}

void ViewerClient::checkClientData() {
    // Connecting is the whole check, so the probe is closed at once. If the probe fails,
    // errorOccurred leads to displayError and ends the viewing.
    m_probeSocket->disconnectFromHost();
    // A probe that connects after the viewing has ended brings nothing back.
    if (m_state == Probing) m_state = Connected;
}

void ViewerClient::disconnectFromServer() {
    // With the state Idle, presses and releases are no longer sent.
    m_state = Idle;
    m_entryPanel->show();
    m_entryPanel->setEnabled(true);
    showSystemStackIndex(kViewerPageIndex);
    if (m_checkTimer) m_checkTimer->stop();
    if (m_probeSocket) m_probeSocket->disconnectFromHost();
    if (m_imageSocket) m_imageSocket->disconnectFromHost();
}

void ViewerClient::displayError(QAbstractSocket::SocketError socketError) {
    // Failed lasts only until disconnectFromServer sets the state to Idle.
    m_state = Failed;
    disconnectFromServer();
    QString text;
    switch (socketError) {
    case QAbstractSocket::RemoteHostClosedError:
        text = tr("10605");
        break;
    case QAbstractSocket::HostNotFoundError:
        text = tr("10606");
        break;
    case QAbstractSocket::ConnectionRefusedError:
        text = tr("10607");
        break;
    default: {
        const QString detail =
            m_failureDetail.isEmpty() && m_imageSocket ? m_imageSocket->errorString() : m_failureDetail;
        text = tr("The following error occurred: %1.").arg(detail);
        break;
    }
    }
    m_failureDetail.clear();
    notify::information(tr("10604"), text);
}

void ViewerClient::failConnection(const QString &detail) {
    // Called only from readSeverData while the image socket exists. Clearing the pending count
    // makes the next data be read as a header.
    m_pendingByteCount = 0;
    // Whatever else the panel sent after the fault is of no use.
    m_imageSocket->abort();
    m_failureDetail = detail;
    displayError(QAbstractSocket::UnknownSocketError);
}

void ViewerClient::readSeverData() {
    while (m_imageSocket && m_imageSocket->bytesAvailable() > 0) {
        // A pending count of 0 means a header is expected next.
        if (m_pendingByteCount == 0) {
            // The whole header first: reading part of it would lose the message boundaries.
            if (m_imageSocket->bytesAvailable() < kHeaderSize) return;
            char bytes[kHeaderSize];
            if (m_imageSocket->read(bytes, kHeaderSize) != kHeaderSize) return;
            if (!parsePictureHeader(bytes, m_header)) {
                failConnection(tr("the picture header is not valid"));
                return;
            }
            m_pendingByteCount = m_header.byteCount;
            if (m_pendingByteCount == 0) continue; // an empty picture: nothing to show
        }
        // A partly received picture waits for more data. The header stays in m_header, and the
        // loop picks up again on the next readyRead.
        if (m_imageSocket->bytesAvailable() < qint64(m_pendingByteCount)) return;
        const QByteArray pixels = m_imageSocket->read(m_pendingByteCount);
        m_pendingByteCount = 0;
        // Several complete pictures in one batch are each shown in turn by this loop.
        showPicture(pixels);
    }
}

void ViewerClient::showPicture(const QByteArray &pixels) {
    const QImage image = pictureFromRgb565(pixels, m_header);
    // A picture that fails to convert is skipped, and the last one shown stays.
    if (image.isNull()) return;
    QPalette pal = palette();
    // The image becomes the window brush, painted from the widget's top left.
    pal.setBrush(QPalette::Window, QBrush(image));
    setPalette(pal);
    setAutoFillBackground(true);
}

void ViewerClient::updateClientProgress(quint16 mouseFlag) {
    if (m_imageSocket) {
        QByteArray block;
        QDataStream out(&block, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_5);
        // QDataStream writes big-endian. A press at (100, 50) is sent as 000A 0001 00000064
        // 00000032, which is 12 bytes.
        out << kTouchMark << mouseFlag << qint32(m_lastPoint.x()) << qint32(m_lastPoint.y());
        m_imageSocket->write(block);
    }
    // The point is reset after each message, whether or not a socket exists.
    m_lastPoint = QPoint(0, 0);
}

void ViewerClient::mousePressEvent(QMouseEvent *event) {
    if (m_state != Idle) {
        // Sent in widget coordinates, unscaled.
        m_lastPoint = event->position().toPoint();
        updateClientProgress(kPress);
    }
}

void ViewerClient::mouseReleaseEvent(QMouseEvent *event) {
    if (m_state != Idle) {
        m_lastPoint = event->position().toPoint();
        updateClientProgress(kRelease);
    }
}
