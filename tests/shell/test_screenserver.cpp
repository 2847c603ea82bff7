// The screen server on loopback: off unless the settings switch it on, pictures of the main
// window with its frame only when they change, and the client's presses and releases replayed on
// the window's widgets, its title bar and its close strip; a new client replaces the old one.
#include "core/screengeometry.h"
#include "shell/screenserver.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>
#include <memory>
#include <optional>

namespace {
constexpr int kWaitMs = 5000;
const QByteArray kEnabledOnLoopback =
    "[RemoteScreen]\nServerEnabled=true\nServerAddress=127.0.0.1\nServerPort=0\n";

// The server's client, written from the message layouts: u16 length of the rest, i32 1, a PNG
// file; and 10-byte mouse messages the other way.
class PictureClient {
public:
    bool connectTo(quint16 port) {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(kWaitMs);
    }
    // The next whole picture message, or nothing within the time.
    std::optional<QImage> nextPicture(int ms = kWaitMs) {
        QElapsedTimer clock;
        clock.start();
        while (true) {
            buffer += socket.readAll();
            if (buffer.size() >= 2) {
                const int rest = qFromBigEndian<quint16>(buffer.constData());
                if (buffer.size() >= 2 + rest) {
                    const QByteArray message = buffer.mid(2, rest);
                    buffer.remove(0, 2 + rest);
                    lastMessageSize = 2 + rest;
                    if (message.size() < 4 || qFromBigEndian<qint32>(message.constData()) != 1)
                        return QImage();
                    return QImage::fromData(message.mid(4), "PNG");
                }
            }
            if (clock.elapsed() > ms) return std::nullopt;
            QTest::qWait(10);
        }
    }
    // True when no byte at all arrives for the time.
    bool quietFor(int ms) {
        QTest::qWait(ms);
        buffer += socket.readAll();
        return buffer.isEmpty();
    }
    void sendMouse(quint16 kind, QPoint point) { sendBytes(mouseMessage(kind, point)); }
    void sendBytes(const QByteArray &bytes) {
        socket.write(bytes);
        socket.flush();
    }
    static QByteArray mouseMessage(quint16 kind, QPoint point) {
        QByteArray bytes(10, '\0');
        qToBigEndian<quint16>(kind, bytes.data());
        qToBigEndian<qint32>(point.x(), bytes.data() + 2);
        qToBigEndian<qint32>(point.y(), bytes.data() + 6);
        return bytes;
    }

    QTcpSocket socket;
    QByteArray buffer;
    int lastMessageSize = 0;
};

void setBackground(QWidget *widget, const QColor &colour) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, colour);
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}
} // namespace

class TestScreenServer : public QObject {
    Q_OBJECT

    std::unique_ptr<TempCwd> cwd;
    std::unique_ptr<QMainWindow> window;
    QWidget *central = nullptr;
    QPushButton *button = nullptr;

    // A small main window: a red client area holding one button.
    void makeWindow() {
        window = std::make_unique<QMainWindow>();
        central = new QWidget;
        setBackground(central, Qt::red);
        window->setCentralWidget(central);
        button = new QPushButton(QStringLiteral("go"), central);
        button->setGeometry(20, 20, 80, 30);
        mainCentralWidget = central;
        window->resize(200, 150);
        window->move(40, 50);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // A point of the window's client area as the client names it: in the picture's pixels.
    QPoint inPicture(QPoint client) const {
        return client + window->geometry().topLeft() - window->frameGeometry().topLeft();
    }

    // The server switched on for loopback, with one client that has had its first picture.
    std::unique_ptr<Server> serveWindow(PictureClient &client) {
        cwd = std::make_unique<TempCwd>();
        cwd->write("simulator.ini", kEnabledOnLoopback);
        makeWindow();
        auto server = std::make_unique<Server>();
        if (!server->isServing() || !client.connectTo(server->servingPort())) return nullptr;
        if (!client.nextPicture()) return nullptr;
        return server;
    }

private slots:
    void cleanup() {
        window.reset();
        resetScreenGeometry();
        cwd.reset();
    }

    void settingsDecideWhetherAndWhereItServes_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("serving");
        QTest::addColumn<bool>("warned");
        QTest::newRow("no settings") << QByteArray() << false << false;
        QTest::newRow("switched off")
            << QByteArray("[RemoteScreen]\nServerEnabled=false\nServerPort=0\n") << false << false;
        QTest::newRow("no address") << QByteArray(
                                           "[RemoteScreen]\nServerEnabled=true\nServerAddress=panel.example\n"
                                           "ServerPort=0\n")
                                    << false << true;
        QTest::newRow("on loopback") << kEnabledOnLoopback << true << false;
    }

    void settingsDecideWhetherAndWhereItServes() {
        QFETCH(QByteArray, file);
        QFETCH(bool, serving);
        QFETCH(bool, warned);
        cwd = std::make_unique<TempCwd>();
        if (!file.isEmpty()) QVERIFY(cwd->write("simulator.ini", file));
        if (warned) QTest::ignoreMessage(QtWarningMsg, QRegularExpression("screen server.*does not start"));
        Server server;
        QCOMPARE(server.isServing(), serving);
        if (serving) {
            QCOMPARE(server.servingAddress(), QHostAddress(QHostAddress::LocalHost));
            QVERIFY(server.servingPort() != 0);
        }
    }

    void settingsDefaults() {
        cwd = std::make_unique<TempCwd>();
        screenserver::Settings settings = screenserver::readSettings();
        QCOMPARE(settings.enabled, false);
        QCOMPARE(settings.address, QString("127.0.0.1"));
        QCOMPARE(settings.port, quint16(51008));
        QVERIFY(cwd->write("simulator.ini", "[RemoteScreen]\nServerPort=70000\nServerAddress=::1\n"));
        settings = screenserver::readSettings();
        QCOMPARE(settings.port, quint16(51008));
        QCOMPARE(settings.address, QString("::1"));
    }

    void firstPictureIsTheWindowWithItsFrame() {
        PictureClient client;
        cwd = std::make_unique<TempCwd>();
        cwd->write("simulator.ini", kEnabledOnLoopback);
        makeWindow();
        Server server;
        QVERIFY(server.isServing());
        QVERIFY(client.connectTo(server.servingPort()));
        const std::optional<QImage> picture = client.nextPicture();
        QVERIFY(picture && !picture->isNull());
        QCOMPARE(picture->size(), window->frameGeometry().size());
        QCOMPARE(picture->pixelColor(inPicture(QPoint(150, 100))), QColor(Qt::red));
        QVERIFY(picture->pixelColor(inPicture(QPoint(60, 35))) != QColor(Qt::red)); // the button
        QVERIFY(client.buffer.isEmpty());
        QVERIFY(client.lastMessageSize < 65536);
    }

    void anUnchangedWindowIsNotSentTwice() {
        PictureClient client;
        auto server = serveWindow(client);
        QVERIFY(server);
        // Three picture ticks pass without a change.
        QVERIFY(client.quietFor(400));
        setBackground(central, Qt::blue);
        const std::optional<QImage> picture = client.nextPicture(2000);
        QVERIFY(picture);
        QCOMPARE(picture->pixelColor(inPicture(QPoint(150, 100))), QColor(Qt::blue));
        QVERIFY(client.quietFor(400));
    }

    void pressAndReleaseReachTheWidgetUnderThePoint() {
        PictureClient client;
        auto server = serveWindow(client);
        QVERIFY(server);
        QSignalSpy clicks(button, &QPushButton::clicked);
        // x = 0 is no point: nothing is replayed and no picture follows.
        client.sendMouse(screenserver::kPress, QPoint(0, inPicture(QPoint(30, 30)).y()));
        client.sendMouse(screenserver::kRelease, QPoint(0, inPicture(QPoint(30, 30)).y()));
        QVERIFY(client.quietFor(300));
        QCOMPARE(clicks.size(), 0);

        client.sendMouse(screenserver::kPress, inPicture(QPoint(30, 30)));
        QTRY_VERIFY(button->isDown());
        // A message in two pieces is taken once it is whole.
        const QByteArray release =
            PictureClient::mouseMessage(screenserver::kRelease, inPicture(QPoint(30, 30)));
        client.sendBytes(release.left(4));
        QTest::qWait(200);
        QCOMPARE(clicks.size(), 0);
        client.sendBytes(release.mid(4));
        QTRY_COMPARE(clicks.size(), 1);
        QVERIFY(!button->isDown());
    }

    void aModalWindowElsewhereStopsTheReplay() {
        PictureClient client;
        auto server = serveWindow(client);
        QVERIFY(server);
        QDialog dialog(window.get());
        dialog.setModal(true);
        dialog.show();
        QTRY_COMPARE(QApplication::activeModalWidget(), &dialog);
        client.buffer.clear();
        (void)client.nextPicture(500); // the dialog may change the window's picture
        QSignalSpy clicks(button, &QPushButton::clicked);
        client.sendMouse(screenserver::kPress, inPicture(QPoint(30, 30)));
        client.sendMouse(screenserver::kRelease, inPicture(QPoint(30, 30)));
        QTest::qWait(300);
        QCOMPARE(clicks.size(), 0);
        QVERIFY(!button->isDown());
    }

    void titleBarDragMovesTheWindowByTheDistance() {
        PictureClient client;
        auto server = serveWindow(client);
        QVERIFY(server);
        const QPoint before = window->pos();
        client.sendMouse(screenserver::kPress, inPicture(QPoint(100, -10)));
        client.sendMouse(screenserver::kRelease, inPicture(QPoint(160, 20)));
        QTRY_COMPARE(window->pos(), before + QPoint(60, 30));
        QVERIFY(window->isVisible());
    }

    void closeStripClosesTheWindow() {
        PictureClient client;
        auto server = serveWindow(client);
        QVERIFY(server);
        client.sendMouse(screenserver::kPress, inPicture(QPoint(window->width() - 15, -14)));
        QTRY_VERIFY(!window->isVisible());
    }

    void aNewClientReplacesTheOld() {
        PictureClient first;
        auto server = serveWindow(first);
        QVERIFY(server);
        PictureClient second;
        QVERIFY(second.connectTo(server->servingPort()));
        // The window has not changed, yet the new client gets its first picture.
        const std::optional<QImage> picture = second.nextPicture();
        QVERIFY(picture && !picture->isNull());
        QTRY_COMPARE(first.socket.state(), QAbstractSocket::UnconnectedState);
        QVERIFY(server->client() != nullptr);
        QCOMPARE(server->client()->peerPort(), second.socket.localPort());

        QSignalSpy clicks(button, &QPushButton::clicked);
        second.sendMouse(screenserver::kPress, inPicture(QPoint(30, 30)));
        second.sendMouse(screenserver::kRelease, inPicture(QPoint(30, 30)));
        QTRY_COMPARE(clicks.size(), 1);
    }
};

QTEST_MAIN(TestScreenServer)
#include "test_screenserver.moc"
