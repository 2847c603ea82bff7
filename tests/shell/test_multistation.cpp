// The multi-station server belongs to the loaded project of station 1: the load makes it, listening
// where the simulator's settings say, and the reset before the next load deletes it.
#include "core/multilink.h"
#include "core/params.h"
#include "shell/mainwindow.h"
#include "support/shellfixture.h"

#include <QPointer>
#include <QTcpSocket>
#include <QtTest>

class MultiStationTest : public QObject {
    Q_OBJECT
private slots:
    void stationOneServesTheLinkUntilTheNextReset() {
        ShellFixture shell;
        // Any free loopback port, so that parallel runs do not meet.
        QVERIFY(shell.cwd.write(QStringLiteral("simulator.ini"), "[MultiStation]\nPort=0\n"));
        systemValues.stationNumber = 1;
        QVERIFY(shell.open(shell.writePackage(QStringLiteral("first.emu0"))));
        QVERIFY(shell.window()->projectLoaded());
        QPointer<MultiToOne_server> server = multilink::projectServer();
        QVERIFY(server);
        QVERIFY(server->isListening());
        QTcpSocket station2;
        station2.connectToHost(QHostAddress::LocalHost, server->listenPort());
        QTRY_COMPARE(server->clientCount(), 1);

        // Another project, now as station 2: the first project's server goes, and none comes.
        systemValues.stationNumber = 2;
        QVERIFY(shell.open(shell.writePackage(QStringLiteral("second.emu0"))));
        QVERIFY(!server);
        QVERIFY(!multilink::projectServer());
        QTRY_COMPARE(station2.state(), QAbstractSocket::UnconnectedState);
    }
};

QTEST_MAIN(MultiStationTest)
#include "test_multistation.moc"
