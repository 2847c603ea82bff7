// One viewer connection against a fake panel on loopback: pictures in every arrangement, bad
// headers, touches byte for byte, the probe, the error texts and the retranslated title.
#include "boxwatch.h"
#include "support/fakepanel.h"
#include "viewer/newclient.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTranslator>
#include <QtTest>
#include <memory>

using viewer::NewClient;

namespace {

// Collects the first argument of every recorded emission, in order. For connectSuccessful the
// cases here expect 1 for the first connection, -1 when it is lost or fails, and 2 after a
// reconnect.
QList<int> ids(const QSignalSpy &spy) {
    QList<int> result;
    for (const QList<QVariant> &args : spy)
        result << args.at(0).toInt();
    return result;
}

// Reads the colour from the label's current pixmap, not from the screen, so it does not depend on
// how the widget is painted.
QColor labelPixel(NewClient &client, int x, int y) {
    return client.imageLabel()->pixmap().toImage().pixelColor(x, y);
}

} // namespace

// Each case builds its own panel, client and spy through connectClient, and cleanup releases them,
// so no state carries from one case to the next.
class TestNewClient : public QObject {
    Q_OBJECT

    std::unique_ptr<FakePanel> panel;
    std::unique_ptr<NewClient> client;
    // Watches connectSuccessful on the current client; ids() turns its emissions into the lists
    // the cases compare.
    std::unique_ptr<QSignalSpy> spy;

    // A client connected to the fake panel, with its label in place.
    bool connectClient() {
        // A fresh fake panel per case; if it could not open its ports, connectClient returns false
        // and the caller's QVERIFY fails.
        panel = std::make_unique<FakePanel>();
        if (!panel->ok()) return false;
        client = std::make_unique<NewClient>();
        // The ports must be set before creatNewConnect, which connects to them.
        client->setPorts(panel->imagePort, panel->probePort);
        // The spy exists before the connection starts, so the first emission cannot be missed.
        spy = std::make_unique<QSignalSpy>(client.get(), &NewClient::connectSuccessful);
        client->show();
        client->creatNewConnect(QStringLiteral("127.0.0.1"));
        // Succeeds only if, within 10 s, exactly one emission arrived and it carried 1.
        return spy->wait(10000) && ids(*spy) == QList<int>{1};
    }

    // The panel's reply is the touch bytes it has received, as hex text.
    QString touches() { return panel->command(QStringLiteral("touches")); }

private slots:
    // The spy goes first because it watches the client, and the client goes before the panel it is
    // connected to.
    void cleanup() {
        spy.reset();
        client.reset();
        panel.reset();
    }

    void pictureShownAtItsSizeUnderTheHostTitle() {
        QVERIFY(connectClient());
        QCOMPARE(client->windowTitle(), QString("127.0.0.1"));
        QCOMPARE(client->state(), quint8(NewClient::Connected));
        QVERIFY(client->checkTimer()->isActive());
        // Before any picture arrives, the label already sits at the origin with a size of 320 x
        // 240.
        QCOMPARE(client->imageLabel()->geometry(), QRect(0, 0, 320, 240));
        QCOMPARE(client->minimumSize(), QSize(240, 200));

        // This asks for a 320 x 240 picture with 1280 bytes per line (320 pixels of 4 bytes),
        // format 4, all red. An empty reply means the panel accepted the command.
        QCOMPARE(panel->command("picture 320 240 1280 4 ff0000"), QString());
        // The picture arrives asynchronously, so the check retries until the pixmap has the new
        // size.
        QTRY_COMPARE(client->imageLabel()->pixmap().size(), QSize(320, 240));
        QCOMPARE(client->imageLabel()->size(), QSize(320, 240));
        QCOMPARE(labelPixel(*client, 10, 10), QColor(Qt::red));
        // The label's own rendering shows the picture at the client's top-left corner.
        const QImage shot = client->grab().toImage();
        QCOMPARE(shot.pixelColor(100, 100), QColor(Qt::red));
        // Showing a picture emits nothing further.
        QCOMPARE(ids(*spy), QList<int>{1});
    }

    void headerSplitAtTheLastByteWaitsForIt() {
        QVERIFY(connectClient());
        // A 2 x 2 blue picture: 24 bytes of header, then 16 of pixels.
        const QString header = "000000050000001000000002000000020000000800000004";
        // 46 hex digits are 23 bytes, one short of a whole header.
        QCOMPARE(panel->command("raw " + header.left(46)), QString());
        // The client leaves a partial header unread in the socket instead of consuming it.
        QTRY_COMPARE(client->imageSocket()->bytesAvailable(), qint64(23));
        QCOMPARE(client->pendingByteCount(), quint32(0));
        QCOMPARE(panel->command("raw " + header.mid(46)), QString());
        // With the 24th byte, the client consumes the header and now waits for 16 picture bytes.
        QTRY_COMPARE(client->pendingByteCount(), quint32(16));
        QCOMPARE(client->imageSocket()->bytesAvailable(), qint64(0));
        // Four 4-byte pixels make the 16 announced bytes; the client shows them as blue.
        QCOMPARE(panel->command("raw " + QString("ff0000ff").repeated(4)), QString());
        QTRY_COMPARE(client->imageLabel()->pixmap().size(), QSize(2, 2));
        QCOMPARE(labelPixel(*client, 1, 1), QColor(Qt::blue));
        QCOMPARE(client->pendingByteCount(), quint32(0));
    }

    void twoMessagesInOneSegmentLeaveTheSecond() {
        QVERIFY(connectClient());
        // Two pictures go out back to back, red then blue. The blue one must be shown and no bytes
        // may be left in the socket.
        QCOMPARE(panel->command("picture 100 50 400 4 ff0000 0000ff"), QString());
        QTRY_COMPARE(client->imageLabel()->pixmap().size(), QSize(100, 50));
        QCOMPARE(labelPixel(*client, 50, 25), QColor(Qt::blue));
        QCOMPARE(client->imageSocket()->bytesAvailable(), qint64(0));
        QCOMPARE(client->state(), quint8(NewClient::Connected));
    }

    // Only a header that cannot frame the stream ends the connection.
    void badHeadersCloseWithoutReadingOn_data() {
        QTest::addColumn<QString>("header");
        // A count of 4 instead of 5 fails the header.
        QTest::newRow("count 4") << "header 4 1280 320 1 1280 4";
        // The byte count 4294967295 lies far over the limit.
        QTest::newRow("over the cap") << "header 5 4294967295 4096 4096 16384 4";
        // 67108865 is one byte more than 4096 x 4096 x 4 = 67108864.
        QTest::newRow("one byte over 64 MiB") << "header 5 67108865 4096 4096 16384 4";
    }

    void badHeadersCloseWithoutReadingOn() {
        QFETCH(QString, header);
        QVERIFY(connectClient());
        // Collects the texts of message boxes shown while it lives; here it must stay empty.
        BoxWatch boxes;
        QCOMPARE(panel->command(header), QString());
        QTRY_COMPARE(ids(*spy), (QList<int>{1, -1}));
        QCOMPARE(client->state(), quint8(NewClient::Idle));
        QCOMPARE(client->imageSocket()->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(client->pendingByteCount(), quint32(0));
        QVERIFY(!client->checkTimer()->isActive());
        QVERIFY(client->imageLabel()->pixmap().isNull());
        // The short wait gives a late box time to appear before the check.
        QTest::qWait(50);
        QVERIFY(boxes.texts.isEmpty());
    }

    // A picture the viewer cannot build is passed over whole: the stream stays in step and the
    // next picture shows.
    void unshowablePicturesAreSkipped_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("bytes");
        // 1279 bytes cannot hold one 1280-byte line.
        QTest::newRow("fewer bytes than the lines") << "header 5 1279 320 1 1280 4" << 1279;
        // Lines of 1276 bytes are shorter than 320 pixels x 4 = 1280.
        QTest::newRow("line shorter than the width") << "header 5 1276 320 1 1276 4" << 1276;
        // A height of 4097 is one over the 4096 limit the parser test also uses.
        QTest::newRow("taller than allowed") << "header 5 4097 1 4097 1 3" << 4097;
        QTest::newRow("unknown format") << "header 5 1280 320 1 1280 16" << 1280;
        QTest::newRow("no format") << "header 5 1280 320 1 1280 0" << 1280;
    }
    void unshowablePicturesAreSkipped() {
        QFETCH(QString, header);
        QFETCH(int, bytes);
        QVERIFY(connectClient());
        BoxWatch boxes;
        QCOMPARE(panel->command(header), QString());
        // Zero bytes: a header read from them (count 0) would end the connection.
        QCOMPARE(panel->command("raw " + QString("00").repeated(bytes)), QString());
        QCOMPARE(panel->command("picture 2 2 8 4 0000ff"), QString());
        QTRY_COMPARE(client->imageLabel()->pixmap().size(), QSize(2, 2));
        QCOMPARE(labelPixel(*client, 1, 1), QColor(Qt::blue));
        QCOMPARE(client->state(), quint8(NewClient::Connected));
        // Nothing is still pending, and no -1 was emitted for the skipped picture.
        QCOMPARE(client->pendingByteCount(), quint32(0));
        QCOMPARE(ids(*spy), QList<int>{1});
        QVERIFY(boxes.texts.isEmpty());
    }

    void touchesAreSentByteForByte() {
        QVERIFY(connectClient());
        QCOMPARE(panel->command("picture 320 240 1280 4 00ff00"), QString());
        QTRY_COMPARE(client->imageLabel()->size(), QSize(320, 240));
        // A press at the picture's width is sent, its release too.
        QTest::mousePress(client.get(), Qt::LeftButton, {}, QPoint(320, 10));
        QTest::mouseRelease(client.get(), Qt::LeftButton, {}, QPoint(320, 10));
        // One pixel further the press is not sent; its release is, clamped on each axis.
        QTest::mousePress(client.get(), Qt::LeftButton, {}, QPoint(321, 10));
        QTest::mouseRelease(client.get(), Qt::LeftButton, {}, QPoint(-5, 400));
        // Each touch is 12 bytes: a leading word, 1 for press or 2 for release, then x and y as
        // 32-bit big-endian values. 0x140 is 320 and 0x0a is 10. The clamped release reads x -5 as
        // 1 and y 400 as 240, the label's height.
        const QString expected = "000a0001000001400000000a"
                                 "000a0002000001400000000a"
                                 "000a000200000001000000f0";
        QTRY_COMPARE(touches(), expected);
    }

    void reconnectWhileConnectedDoesNothing() {
        QVERIFY(connectClient());
        QTcpSocket *socket = client->imageSocket();
        // reconnectToServer is called while the client is still connected.
        client->reconnectToServer();
        QTest::qWait(100);
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(client->state(), quint8(NewClient::Connected));
        QCOMPARE(ids(*spy), QList<int>{1});
        // The panel's first accepted number stays 1, so no new image connection was opened.
        QCOMPARE(panel->command("accepted").section(' ', 0, 0), QString("1"));
    }

    void probeKeepsTheConnectionAndARefusedOneEndsItSilently() {
        QVERIFY(connectClient());
        // The probe timer starts at 3000 ms; it is shortened here so probes come quickly.
        QCOMPARE(client->checkTimer()->interval(), 3000);
        client->checkTimer()->setInterval(50);
        client->checkTimer()->start();
        // The panel's second accepted number counts up as probes arrive; reaching 2 means at least
        // two probes were made.
        QTRY_VERIFY(panel->command("accepted").section(' ', 1, 1).toInt() >= 2);
        QTRY_COMPARE(client->state(), quint8(NewClient::Connected));

        BoxWatch boxes;
        // Once the panel refuses probes, the client must drop to Idle with the disconnect title
        // and no box.
        QCOMPARE(panel->command("refuse"), QString());
        QTRY_COMPARE(ids(*spy).last(), -1);
        QCOMPARE(client->state(), quint8(NewClient::Idle));
        QVERIFY(client->windowTitle().endsWith("disconnect"));
        QCOMPARE(client->windowTitle(), QString("127.0.0.1--disconnect"));
        QCOMPARE(client->imageSocket()->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(!client->checkTimer()->isActive());
        QTest::qWait(50);
        QVERIFY(boxes.texts.isEmpty());
    }

    void panelClosingTheImageConnectionIsNotShown() {
        QVERIFY(connectClient());
        QCOMPARE(panel->command("picture 8 8 32 4 ff0000"), QString());
        QTRY_COMPARE(client->imageLabel()->size(), QSize(8, 8));
        BoxWatch boxes;
        QCOMPARE(panel->command("close"), QString());
        // Closing the image connection from the panel side reports -1 without a box.
        QTRY_COMPARE(ids(*spy), (QList<int>{1, -1}));
        QCOMPARE(client->windowTitle(), QString("127.0.0.1--disconnect"));
        // The last picture stays.
        QCOMPARE(client->imageLabel()->pixmap().size(), QSize(8, 8));
        QTest::qWait(50);
        QVERIFY(boxes.texts.isEmpty());

        // Reconnecting reaches the panel again and reports 2.
        client->reconnectToServer();
        // The reconnect emits 2, not 1, and restores the plain host title.
        QTRY_COMPARE(ids(*spy), (QList<int>{1, -1, 2}));
        QCOMPARE(client->windowTitle(), QString("127.0.0.1"));
        QCOMPARE(client->imageLabel()->pixmap().size(), QSize(8, 8));
    }

    void refusedFirstConnectionShowsItsText() {
        // Listening and then closing frees a port that nothing listens on, so connecting to it is
        // refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        NewClient refused;
        refused.setPorts(port, port);
        QSignalSpy failures(&refused, &NewClient::connectSuccessful);
        BoxWatch boxes;
        refused.creatNewConnect(QStringLiteral("127.0.0.1"));
        QTRY_COMPARE(boxes.texts.size(), 1);
        QCOMPARE(boxes.texts.first(),
                 QString("The connection was refused by the peer. Make sure the server is running."));
        QCOMPARE(ids(failures), QList<int>{-1});
        QCOMPARE(refused.windowTitle(), QString("127.0.0.1--disconnect"));
        // After a refused first connection the client never created its label.
        QVERIFY(refused.imageLabel() == nullptr);
    }

    void languageChangeRetitlesOnlyAnIdleClient() {
        QVERIFY(connectClient());
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        BoxWatch boxes;
        NewClient idle;
        idle.setPorts(port, port);
        // This second client fails on the closed port, so it stays Idle with the disconnect
        // suffix.
        idle.creatNewConnect(QStringLiteral("127.0.0.9"));
        QTRY_COMPARE(boxes.texts.size(), 1);
        QCOMPARE(idle.windowTitle(), QString("127.0.0.9--disconnect"));

        QTranslator japanese;
        QVERIFY(japanese.load(qEnvironmentVariable("PANELSIM_RUN_DIR") + "/viewerLanguage/language_Jp"));
        QCoreApplication::installTranslator(&japanese);
        // Retranslation happens through the language change event, so the check retries. Only the
        // idle client's suffix changes.
        QTRY_COMPARE(idle.windowTitle(), QString::fromUtf8("127.0.0.9--\xe5\x88\x87\xe6\x96\xad"));
        // The connected client's title is just the host, with nothing to translate.
        QCOMPARE(client->windowTitle(), QString("127.0.0.1"));
        QCoreApplication::removeTranslator(&japanese);
        // Removing the translator brings back the untranslated suffix.
        QTRY_COMPARE(idle.windowTitle(), QString("127.0.0.9--disconnect"));
    }

    void headerParserBounds() {
        // The parser alone, for the limits the panel test above does not reach.
        viewer::ScreenImageMessage header;
        // Packs the six header words big-endian, 4 bytes each, 24 bytes in all.
        auto bytes = [](quint32 count, quint32 n, quint32 w, quint32 h, quint32 bpl, quint32 fmt) {
            QByteArray b;
            for (quint32 v : {count, n, w, h, bpl, fmt})
                for (int s = 24; s >= 0; s -= 8)
                    b.append(char((v >> s) & 0xff));
            return b;
        };
        // A header is trusted with a count of 5 and at most 64 MiB of picture.
        QVERIFY(viewer::parseScreenImageHeader(bytes(5, 4096 * 4096 * 4, 4096, 4096, 16384, 5).constData(),
                                               header));
        // Exactly 64 MiB with a count of 5 is accepted, and the header fields are filled in.
        QCOMPARE(header.width, quint32(4096));
        QVERIFY(viewer::screenImageShowable(header));
        // One byte over 64 MiB is refused, even for a 1 x 1 picture.
        QVERIFY(!viewer::parseScreenImageHeader(bytes(5, 4096 * 4096 * 4 + 1, 1, 1, 4, 4).constData(), header));
        // A count of 6 is refused as well.
        QVERIFY(!viewer::parseScreenImageHeader(bytes(6, 4, 1, 1, 4, 4).constData(), header));
        // What a trusted header describes may still be no picture.
        auto showable = [&](const QByteArray &b) {
            return viewer::parseScreenImageHeader(b.constData(), header) && viewer::screenImageShowable(header);
        };
        // The header parses, but a width of 4097 cannot be shown.
        QVERIFY(!showable(bytes(5, 4097 * 4, 4097, 1, 4097 * 4, 4)));
        // With format 1, a 9-pixel line fits in 2 bytes.
        QVERIFY(showable(bytes(5, 4, 9, 2, 2, 1)));
        // With format 7, 480 bytes are too few for 320 pixels, while 640 bytes suffice.
        QVERIFY(!showable(bytes(5, 480, 320, 1, 480, 7)));
        // With format 1, a single byte per line cannot hold 9 pixels.
        QVERIFY(!showable(bytes(5, 2, 9, 2, 1, 1)));
        QVERIFY(showable(bytes(5, 640, 320, 1, 640, 7)));
    }
};

QTEST_MAIN(TestNewClient)
#include "test_newclient.moc"
