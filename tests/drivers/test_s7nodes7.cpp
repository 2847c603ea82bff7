// Our S7 drivers' read items beside those of an independent S7 client, the npm package nodes7
// (ISO-on-TCP). The test serves the client's connection set-up on a loopback port, takes its
// read request for a flag word and for a V-memory word (data block 1) apart, and compares the
// item with the one S7x300 and S7x200 put into their frames: the same syntax id, data block,
// area and bit address, and the same number of bytes asked for.
#include "support/driverlib.h"
#include "support/s7lines.h"
#include "support/s7peers.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

QByteArray hex(const char *text) {
    return QByteArray::fromHex(QByteArray(text));
}

// Where scripts/testdeps.sh installs the client.
QString clientModules() {
    return QDir(qEnvironmentVariable("PANELSIM_SOURCE_DIR")).filePath("build-npm/nodes7/node_modules");
}

// Serves one client connection up to its first read request; the request's first item (from
// its 0x12 0x0A on), or nothing when none came.
QByteArray serveUntilRead(QTcpSocket &socket) {
    QByteArray pending;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        if (!socket.waitForReadyRead(200) && pending.size() < 4) continue;
        pending += socket.readAll();
        while (pending.size() >= 4) {
            const int length =
                static_cast<std::uint8_t>(pending[2]) << 8 | static_cast<std::uint8_t>(pending[3]);
            if (length < 7 || pending.size() < length) break;
            const QByteArray packet = pending.left(length);
            pending.remove(0, length);
            if (static_cast<std::uint8_t>(packet[5]) == 0xE0) {
                // Connection confirm.
                socket.write(hex("03 00 00 16 11 D0 00 01 00 01 00 C0 01 0A C1 02 01 00 C2 02 01 02"));
                socket.flush();
                continue;
            }
            const QByteArray s7 = packet.mid(7);
            if (s7.size() < 12 || static_cast<std::uint8_t>(s7[1]) != 0x01) continue;
            const std::uint8_t function = static_cast<std::uint8_t>(s7[10]);
            if (function == 0xF0) {
                // Set-up acknowledged: one job each way, PDU 240.
                socket.write(
                    hex("03 00 00 1B 02 F0 80 32 03 00 00 00 00 00 08 00 00 00 00 F0 00 00 01 00 01 00 F0"));
                socket.flush();
            } else if (function == 0x04) {
                return s7.mid(12, 12);
            }
        }
    }
    return {};
}

// The bytes an item asks for: its element count in bytes (transport size 0x02) or words (0x04).
int byteSpan(const QByteArray &item) {
    const int count = static_cast<std::uint8_t>(item[4]) << 8 | static_cast<std::uint8_t>(item[5]);
    return static_cast<std::uint8_t>(item[3]) == 0x04 ? 2 * count : count;
}

} // namespace

class S7Nodes7Test : public QObject {
    Q_OBJECT

private slots:
    void sameItems_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<QString>("clientAddress");
        QTest::newRow("S7x300 MW10") << "S7x300" << QByteArray("MW") << 10 << "MW10";
        QTest::newRow("S7x200 VW100") << "S7x200" << QByteArray("VW") << 100 << "DB1,WORD100";
    }
    void sameItems() {
        QFETCH(QString, library);
        QFETCH(QByteArray, device);
        QFETCH(int, address);
        QFETCH(QString, clientAddress);

        const QString node = QStandardPaths::findExecutable("node");
        QVERIFY2(!node.isEmpty(), "node is not installed (scripts/testdeps.sh installs it)");
        if (!QDir(clientModules()).exists("nodes7"))
            QSKIP("nodes7 is not installed: scripts/testdeps.sh could not fetch it from the npm registry");

        // The client's item.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NODE_PATH", clientModules());
        client.setProcessEnvironment(env);
        const QString script =
            QDir(qEnvironmentVariable("PANELSIM_SOURCE_DIR")).filePath("tests/drivers/nodes7/capture.js");
        client.start(node, {script, QString::number(server.serverPort()), clientAddress});
        QVERIFY(client.waitForStarted());
        QVERIFY(server.waitForNewConnection(10000));
        QTcpSocket *socket = server.nextPendingConnection();
        const QByteArray theirs = serveUntilRead(*socket);
        client.kill();
        client.waitForFinished();
        QCOMPARE(theirs.size(), 12);
        QCOMPARE(theirs.left(3), hex("12 0A 10"));

        // Ours, as the driver put it into its frame.
        DriverLib driver(library);
        QVERIFY2(driver.ok(), qPrintable(driver.errorString()));
        s7peers::MpiAdapter adapter;
        s7peers::PpiPlc plc;
        const bool mpi = library == "S7x300";
        MemoryLine line([&](const QByteArray &r) { return mpi ? adapter.answer(r) : plc.answer(r); });
        const drv::ReadRequest request = readRequest(1, device.constData(), address, 2, 2, 1);
        const char *text = driver.onReaddata(&line, &request, "");
        QCOMPARE(QByteArray(text ? text : "<null>"), QByteArray("0000"));
        const QByteArray ours = mpi ? adapter.jobs().last().mid(18, 12) : plc.frames().last().mid(19, 12);

        QCOMPARE(ours.left(3), theirs.left(3));
        QCOMPARE(ours.mid(6), theirs.mid(6)); // data block, area, bit address
        QCOMPARE(byteSpan(ours), byteSpan(theirs));
    }
};

QTEST_GUILESS_MAIN(S7Nodes7Test)
#include "test_s7nodes7.moc"
