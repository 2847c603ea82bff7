#pragma once
// A system-menu page that views another panel: an entry panel for the panel's four address
// octets, then the panel's screen pictures as the page's background, with presses and releases
// sent back as touches and a probe of the panel every few seconds. Nothing in the program builds
// the page; it is complete and waits for a place in the menu.
#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <array>

class QButtonGroup;
class QLabel;
class QPushButton;
class QTcpSocket;
class QTimer;

namespace viewerclient {

constexpr quint16 kImagePort = 51008;
constexpr quint16 kProbePort = 51009;
constexpr int kCheckIntervalMs = 3000;
// The address the entry panel offers first: this machine.
inline constexpr const char *kDefaultHost = "127.0.0.1";

// The picture header as it travels: a count of 5, then the byte count, width, height, bytes per
// line and format number, each a big-endian u32.
constexpr int kHeaderSize = 24;
constexpr quint32 kMaxPictureSide = 4096;
// The largest picture taken: a full-size picture at four bytes a pixel.
constexpr quint32 kMaxPictureBytes = kMaxPictureSide * kMaxPictureSide * 4;

struct PictureHeader {
    quint32 count = 0;
    quint32 byteCount = 0;
    quint32 width = 0;
    quint32 height = 0;
    quint32 bytesPerLine = 0;
    quint32 format = 0;
};

// Parses the 24 header bytes; false when they cannot describe a picture of 16-bit pixels the page
// will take (wrong count, sides over the limit, lines too short for the width, fewer bytes than
// the lines need, more than the cap). The format number is not looked at: the pixels are always
// read as 5-6-5.
bool parsePictureHeader(const char *bytes, PictureHeader &header);

// The picture's pixels, each a little-endian 5-6-5 u16, as an image with its own copy of them.
QImage pictureFromRgb565(const QByteArray &pixels, const PictureHeader &header);

} // namespace viewerclient

class ViewerClient : public QWidget {
    Q_OBJECT
public:
    enum State : quint8 { Idle = 0, Connected = 1, Probing = 2, Failed = 3 };
    enum ButtonId { Back = 0, FirstOctet = 1, Connect = 5 };

    explicit ViewerClient(QWidget *parent = nullptr);
    ~ViewerClient() override;

    quint8 state() const { return m_state; }
    QString hostText() const { return m_hostText; }
    QLabel *entryPanel() const { return m_entryPanel; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *hostLabel() const { return m_hostLabel; }
    // Back (0), the octets (1-4) and Connect (5).
    QPushButton *button(int id) const;
    QTcpSocket *imageSocket() const { return m_imageSocket; }
    QTcpSocket *probeSocket() const { return m_probeSocket; }
    QTimer *checkTimer() const { return m_checkTimer; }
    quint32 pendingByteCount() const { return m_pendingByteCount; }
    // The ports the remote panel serves on; tests point the page at a fake panel's free ports.
    void setPorts(quint16 imagePort, quint16 probePort) {
        m_imagePort = imagePort;
        m_probePort = probePort;
    }

signals:
    void connectSuccessful(int id, QWidget *subWin);
    void keyBoard_InputInf(int numMin, int numMax, int byteNum, char keyType);
    void quitViewer();

public slots:
    void disconnectFromServer();
    void creatNewConnect();

private slots:
    void switchTextShow();
    void newConnect();
    void readSeverData();
    void sendClientData();
    void displayError(QAbstractSocket::SocketError socketError);
    void buttonOption(int id);
    void updateClientProgress(quint16 mouseFlag);
    void checkClientData();
    void setIpText(QString ipStr);
    void checkServerConnect();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The error path with a text of the page's own for a fault the sockets do not know of.
    void failConnection(const QString &detail);
    void showPicture(const QByteArray &pixels);

    QTimer *m_checkTimer = nullptr;
    QPoint m_lastPoint;
    QTcpSocket *m_imageSocket = nullptr;
    QTcpSocket *m_probeSocket = nullptr;
    QString m_hostText;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_hostLabel = nullptr;
    QLabel *m_entryPanel = nullptr;
    std::array<QPushButton *, 4> m_octets{};
    QPushButton *m_back = nullptr;
    QPushButton *m_connect = nullptr;
    QButtonGroup *m_group = nullptr;
    quint32 m_pendingByteCount = 0;
    viewerclient::PictureHeader m_header;
    quint8 m_state = Idle;
    quint8 m_octetIndex = 0;
    quint16 m_imagePort = viewerclient::kImagePort;
    quint16 m_probePort = viewerclient::kProbePort;
    QString m_failureDetail;
};
