// Stand-ins for the operating-system calls: process liveness, port names, library paths.
#include "platform/libpath.h"
#include "platform/process.h"
#include "platform/serialmap.h"
#include "support/testenv.h"

#include <QProcess>
#include <QtTest>

class PlatformTest : public QObject {
    Q_OBJECT
private slots:
    void processLiveness() {
        // The test process itself must read as alive.
        QVERIFY(platform::processAlive(QCoreApplication::applicationPid()));
        QVERIFY(platform::processAlive(1)); // init: alive, owned by another user in general
        // Zero and the id 2^40 must both read as not alive.
        QVERIFY(!platform::processAlive(0));
        QVERIFY(!platform::processAlive(quint64(1) << 40));
        // A child that has been started and waited out must no longer read as alive.
        QProcess p;
        p.start("true");
        QVERIFY(p.waitForFinished());
        QVERIFY(!platform::processAlive(p.processId()));
    }

    // COMn maps to /dev/ttyS with the number less one, whatever the case; a name listed in
    // comports.map takes its mapped path, a device path passes unchanged, and COM0, junk or an
    // empty name give an empty string.
    void serialNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("COM1") << "COM1"
                              << "/dev/ttyS0";
        QTest::newRow("COM100") << "COM100"
                                << "/dev/ttyS99";
        QTest::newRow("lower case") << "com3"
                                    << "/dev/ttyS2";
        QTest::newRow("mapped") << "COM7"
                                << "/dev/pts/42";
        QTest::newRow("device path as is") << "/dev/ttyUSB0"
                                           << "/dev/ttyUSB0";
        QTest::newRow("COM0 refused") << "COM0" << QString();
        QTest::newRow("junk refused") << "COM1; rm -rf /" << QString();
        QTest::newRow("empty") << "" << QString();
    }
    void serialNames() {
        QFETCH(QString, name);
        QFETCH(QString, path);
        TempCwd cwd;
        // Each row runs in its own temporary working directory, whose comports.map holds the COM7
        // entry that the mapped row expects.
        QVERIFY(cwd.write("comports.map", "# test ports\nCOM7 = /dev/pts/42\nCOM8=relative/not/allowed\n"));
        QCOMPARE(platform::serialDevicePath(name), path);
    }

    // A name, with or without .dll, lands under the root's library folder with the suffix dropped;
    // a name with a path part, a backslash or nothing before .dll is refused with an empty string.
    void libraryPaths_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("dll name") << "MelFX.dll"
                                  << "/run/library/MelFX";
        QTest::newRow("bare") << "projunpack"
                              << "/run/library/projunpack";
        QTest::newRow("path refused") << "../evil" << QString();
        QTest::newRow("absolute refused") << "/tmp/x.dll" << QString();
        QTest::newRow("backslash refused") << "a\\b.dll" << QString();
        QTest::newRow("empty") << ".dll" << QString();
    }
    void libraryPaths() {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(platform::libraryPath(name, "/run"), path);
    }
};

QTEST_GUILESS_MAIN(PlatformTest)
#include "test_platform.moc"
