// The screen server on loopback: off unless the settings switch it on, pictures of the main
// window with its frame only when they change, and the client's presses and releases replayed on
// the window's widgets, its title bar and its close strip, with points brought onto the picture
// and mouse input held in a bounded buffer; a new client replaces the old one.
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
#include <climits>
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
        client.sendMouse(screenserver::kPress, inPicture(QPoint(100, -1)));
        client.sendMouse(screenserver::kRelease, inPicture(QPoint(160, 20)));
        QTRY_COMPARE(window->pos(), before + QPoint(60, 21));
        QVERIFY(window->isVisible());
    }

    // The close strip lies on the title bar, 5 to 25 pixels in from the right and 5 to 23 above
    // the client area; the rest of the bar drags.
    void titleBarSpots_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("spot");
        using screenserver::TitleBarSpot;
        QTest::newRow("client area") << QPoint(190, 0) << int(TitleBarSpot::None);
        QTest::newRow("bar") << QPoint(100, -10) << int(TitleBarSpot::Bar);
        QTest::newRow("strip, left and top edges") << QPoint(175, -23) << int(TitleBarSpot::CloseStrip);
        QTest::newRow("strip, right and bottom edges") << QPoint(195, -5) << int(TitleBarSpot::CloseStrip);
        QTest::newRow("left of the strip") << QPoint(174, -10) << int(TitleBarSpot::Bar);
        QTest::newRow("right of the strip") << QPoint(196, -10) << int(TitleBarSpot::Bar);
        QTest::newRow("above the strip") << QPoint(185, -24) << int(TitleBarSpot::Bar);
        QTest::newRow("below the strip") << QPoint(185, -4) << int(TitleBarSpot::Bar);
    }
    void titleBarSpots() {
        QFETCH(QPoint, point);
        QFETCH(int, spot);
        QCOMPARE(int(screenserver::titleBarSpot(point, 200)), spot);
    }

    // A point outside the picture lands on its edge: what lies beyond (the old close-strip
    // press above a thin frame) is not reached, and extreme values are plain points.
    void pointsOutsideThePictureLandOnItsEdge() {
        PictureClient client;
        auto server = serveWindow(client);
        QVERIFY(server);
        const QPoint before = window->pos();
        QSignalSpy clicks(button, &QPushButton::clicked);
        client.sendMouse(screenserver::kPress, inPicture(QPoint(window->width() - 15, -14)));
        for (const QPoint extreme :
             {QPoint(INT_MAX, INT_MAX), QPoint(INT_MAX, INT_MIN), QPoint(INT_MIN, 5)}) {
            client.sendMouse(screenserver::kPress, extreme);
            client.sendMouse(screenserver::kRelease, extreme);
        }
        // Messages are replayed in order: once the click has arrived, all of the above has.
        client.sendMouse(screenserver::kPress, inPicture(QPoint(30, 30)));
        client.sendMouse(screenserver::kRelease, inPicture(QPoint(30, 30)));
        QTRY_COMPARE(clicks.size(), 1);
        QVERIFY(window->isVisible());
        QCOMPARE(window->pos(), before);
    }

    // A title-bar press, then a release at extreme coordinates: the release lands on the
    // picture's edge, and the window moves by that distance and stays on the screen.
    void anExtremeReleaseDragsToThePictureEdge_data() {
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<QPoint>("landsAt"); // -1: the picture's last column or row
        QTest::newRow("INT_MAX, INT_MIN") << QPoint(INT_MAX, INT_MIN) << QPoint(-1, 0);
        QTest::newRow("INT_MAX, INT_MAX") << QPoint(INT_MAX, INT_MAX) << QPoint(-1, -1);
        QTest::newRow("1, INT_MIN") << QPoint(1, INT_MIN) << QPoint(1, 0);
        QTest::newRow("1, INT_MAX") << QPoint(1, INT_MAX) << QPoint(1, -1);
    }
    void anExtremeReleaseDragsToThePictureEdge() {
        QFETCH(QPoint, release);
        QFETCH(QPoint, landsAt);
        PictureClient client;
        auto server = serveWindow(client);
        QVERIFY(server);
        window->move(300, 300);
        QTRY_COMPARE(window->pos(), QPoint(300, 300));
        const QSize picture = window->frameGeometry().size();
        const QPoint press = inPicture(QPoint(100, -1));
        client.sendMouse(screenserver::kPress, press);
        client.sendMouse(screenserver::kRelease, release);
        const QPoint landed(landsAt.x() < 0 ? picture.width() - 1 : landsAt.x(),
                            landsAt.y() < 0 ? picture.height() - 1 : landsAt.y());
        QTRY_COMPARE(window->pos(), QPoint(300, 300) + landed - press);
        QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
    }

    void aDragStopsAtTheScreenEdge() {
        PictureClient client;
        auto server = serveWindow(client);
        QVERIFY(server);
        const QRect area = window->screen()->availableGeometry();
        window->move(area.right() + 1 - window->frameGeometry().width() - 10, 300);
        QTRY_COMPARE(window->frameGeometry().right(), area.right() - 10);
        client.sendMouse(screenserver::kPress, inPicture(QPoint(10, -1)));
        client.sendMouse(screenserver::kRelease, QPoint(INT_MAX, INT_MIN));
        QTRY_COMPARE(window->frameGeometry().right(), area.right());
        QVERIFY(area.contains(window->frameGeometry()));
    }

    // Mouse input is held at most a bounded buffer's worth; the rest waits on the client's side
    // and is replayed in order.
    void aFloodOfMouseMessagesIsHeldBounded() {
        PictureClient client;
        auto server = serveWindow(client);
        QVERIFY(server);
        QSignalSpy clicks(button, &QPushButton::clicked);
        QByteArray flood;
        for (int i = 0; i < 200; ++i)
            flood += PictureClient::mouseMessage(screenserver::kRelease, QPoint(0, i));
        flood += PictureClient::mouseMessage(screenserver::kPress, inPicture(QPoint(30, 30)));
        flood += PictureClient::mouseMessage(screenserver::kRelease, inPicture(QPoint(30, 30)));
        client.sendBytes(flood);
        QElapsedTimer limit;
        limit.start();
        while (clicks.isEmpty() && limit.elapsed() < kWaitMs) {
            QVERIFY(server->client()->bytesAvailable() <= screenserver::kMouseBufferBytes);
            QTest::qWait(5);
        }
        QCOMPARE(clicks.size(), 1);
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
