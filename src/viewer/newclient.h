#pragma once
// One connection of the viewer to one remote panel: shows the panel's screen pictures and sends
// presses and releases back as touches; a second port is probed every few seconds.
#include <QAbstractSocket>
#include <QLabel>
#include <QList>
#include <QPoint>
#include <QString>

class QTcpSocket;
class QTimer;

namespace viewer {

constexpr quint16 kImagePort = 51008;
constexpr quint16 kProbePort = 51009;
constexpr int kProbeIntervalMs = 3000;
constexpr quint32 kMaxPictureSide = 4096;
// The largest picture the viewer accepts: a full-size picture at four bytes a pixel.
constexpr quint32 kMaxPictureBytes = kMaxPictureSide * kMaxPictureSide * 4;

// The header of a screen picture as it travels: a count of 5, then five big-endian values; the
// picture's bytes follow it.
struct ScreenImageMessage {
    quint32 count = 0;
    quint32 byteCount = 0;
    quint32 width = 0;
    quint32 height = 0;
    quint32 bytesPerLine = 0;
    quint32 format = 0;
};
constexpr int kScreenImageHeaderSize = 24;

// Parses the 24 header bytes; false when the header cannot be trusted to frame the stream: a
// count other than 5, or a byte count above the largest picture.
bool parseScreenImageHeader(const char *bytes, ScreenImageMessage &header);
// Whether a trusted header describes a picture the viewer can build: a known format, sides in
// range, lines long enough for the width and bytes enough for the lines.
bool screenImageShowable(const ScreenImageMessage &header);
// Bits per pixel of a pixel format numbered as the image formats; 0 for an unknown one.
int screenImageFormatBits(quint32 format);
// A press (kind 1) or release (kind 2) at a point of the picture, as 12 big-endian bytes.
struct TouchMessage {
    quint16 kind = 0;
    qint32 x = 0;
    qint32 y = 0;
    QByteArray toBytes() const;
};

class NewClient : public QLabel {
    Q_OBJECT
public:
    enum State : quint8 { Idle = 0, Connected = 1, Probing = 2 };

    explicit NewClient(QWidget *parent = nullptr);
    ~NewClient() override;

    quint8 state() const { return m_state; }
    // Whether the image connection is up; already true while the connection is being reported.
    bool isConnected() const;
    QString title() const { return m_title; }
    QLabel *imageLabel() const { return m_imageLabel; }
    QTcpSocket *imageSocket() const { return m_imageSocket; }
    QTcpSocket *probeSocket() const { return m_probeSocket; }
    QTimer *checkTimer() const { return m_checkTimer; }
    quint32 pendingByteCount() const { return m_pendingByteCount; }
    // The ports the panel serves on; tests point a client at a fake panel's free ports.
    void setPorts(quint16 imagePort, quint16 probePort) {
        m_imagePort = imagePort;
        m_probePort = probePort;
    }

signals:
    void connectSuccessful(int id, QWidget *subWin);

public slots:
    void creatNewConnect(const QString &hostIpStr);
    void reconnectToServer();
    void disconnectFromServer();

private slots:
    void sendClientData();
    void readSeverData();
    void updateClientProgress(qint64 kind);
    void checkServer();
    void checkClientData();
    void displayError(QAbstractSocket::SocketError socketError);

public slots:
    void deleteClient();

private slots:
    void changeText();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // A header the viewer will not take: the connection ends as after a socket error, silently.
    void dropConnection();

    QPoint m_touchPoint;
    QTcpSocket *m_imageSocket = nullptr;
    QTcpSocket *m_probeSocket = nullptr;
    QTimer *m_checkTimer = nullptr;
    QLabel *m_imageLabel = nullptr;
    QString m_hostText;
    QString m_title;
    bool m_firstConnected = false;
    quint32 m_pendingByteCount = 0;
    ScreenImageMessage m_header;
    quint8 m_state = Idle;
    quint16 m_imagePort = kImagePort;
    quint16 m_probePort = kProbePort;
};

} // namespace viewer
