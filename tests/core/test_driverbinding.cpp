// Driver binding: the library name of each channel, the binding order with its port test
// and flags, the refusal of names no driver answers to, and unloading.
#include "core/driverbinding.h"
#include "core/globals.h"
#include "core/plcaccess.h"
#include "core/projectinfo.h"
#include "core/segments.h"
#include "support/binwriter.h"
#include "support/projectreset.h"
#include "support/ptypair.h"
#include "support/testenv.h"

#include <QtTest>
#include <cstring>
#include <unistd.h>

class DriverBindingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempCwd> cwd;
    std::unique_ptr<PtyPair> pty;

    // COM1, COM2, COM3 and Ethernet types and settings, written into the project information.
    void project(const QByteArray &com1, const QByteArray &com2 = "NONE", const QByteArray &com3 = "NONE",
                 const QByteArray &com1Settings = "FX3U") {
        // 32-byte text fields: COM1 type and settings at 16 and 48, COM2 at 80 and 112, COM3 at
        // 144 and 176, and the Ethernet type at 208 set to NONE. Only COM1's settings vary; the
        // others are FX3U.
        BinWriter info(359);
        info.text(16, com1, 32).text(48, com1Settings, 32).text(80, com2, 32).text(112, "FX3U", 32);
        info.text(144, com3, 32).text(176, "FX3U", 32).text(208, "NONE", 32);
        std::memcpy(segmentData(SegmentId::ProjectInfo), info.data().constData(), 359);
    }
    QByteArray segmentType(std::size_t offset) {
        // Reads the text at `offset` up to its first zero byte, so a field rewritten to NONE
        // compares equal to "NONE".
        return QByteArray(reinterpret_cast<const char *>(segmentData(SegmentId::ProjectInfo)) + offset);
    }

private slots:
    void init() {
        resetProjectState();
        resetDriverBinding();
        // Driver libraries are looked for under the folder named by PANELSIM_RUN_DIR unless a test
        // sets another.
        driverLibraryFolder = qEnvironmentVariable("PANELSIM_RUN_DIR");
        cwd = std::make_unique<TempCwd>();
        // A fresh pseudo-terminal for each test gives COM7 a port that really opens.
        pty = std::make_unique<PtyPair>();
        QVERIFY(pty->ok());
        // COM1 and COM3 on the pseudo-terminal, COM2 on a port that cannot be opened.
        QVERIFY(cwd->write("comports.map",
                           "COM7=" + QByteArray(ttyname(pty->slave())) + "\nCOM8=/nonexistent/tty\n"));
        // All three channels start on COM7; a test that needs a port that fails to open assigns
        // COM8 itself.
        pcPortNames = {QStringLiteral("COM7"), QStringLiteral("COM7"), QStringLiteral("COM7")};
        driverPortTestFlag = 1; // as the shell sets it
    }
    void cleanup() {
        resetCoreGlobals();
        resetDriverBinding();
        pty.reset();
        cwd.reset();
    }

    void libraryName_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<QString>("name");
        // MelQ takes the model name only for MelQ25H and MelQ01 and otherwise stays MelQ; OmHost
        // does the same for CP1H-X and OmCJ1.
        QTest::newRow("MelQ 25H") << QByteArray("MelQ") << QByteArray("MelQ25H") << "MelQ25H";
        QTest::newRow("MelQ 01") << QByteArray("MelQ") << QByteArray("MelQ01") << "MelQ01";
        QTest::newRow("MelQ other model") << QByteArray("MelQ") << QByteArray("Q06HCPU") << "MelQ";
        QTest::newRow("OmHost CP1") << QByteArray("OmHost") << QByteArray("CP1H-X") << "CP1H-X";
        QTest::newRow("OmHost CJ1") << QByteArray("OmHost") << QByteArray("OmCJ1") << "OmCJ1";
        QTest::newRow("OmHost other") << QByteArray("OmHost") << QByteArray("C200H") << "OmHost";
        // SIEMENS and MODBUS take the model name in these rows; a type such as MelFX names the
        // library itself.
        QTest::newRow("SIEMENS") << QByteArray("SIEMENS") << QByteArray("S7x300") << "S7x300";
        QTest::newRow("MODBUS") << QByteArray("MODBUS") << QByteArray("ModbusRtuM") << "ModbusRtuM";
        QTest::newRow("type names it") << QByteArray("MelFX") << QByteArray("FX3U") << "MelFX";
        // NONE stays NONE whatever the model says.
        QTest::newRow("no PLC") << QByteArray("NONE") << QByteArray("S7x300") << "NONE";
    }
    void libraryName() {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, model);
        QFETCH(QString, name);
        QCOMPARE(driverLibraryName(type, model), name);
    }

    void namesInChannelOrder() {
        ProjectInfo info{};
        std::strcpy(info.com1PlcType, "MelFX");
        std::strcpy(info.com2PlcType, "NONE");
        std::strcpy(info.com3PlcType, "SIEMENS");
        std::strcpy(info.com3Settings, "S7x300");
        std::strcpy(info.ethernetPlcType, "SOMETHING");
        std::strcpy(info.ethernetSetup, "S7x200");
        // Names come in channel order COM1, COM2, COM3, Ethernet. With the Ethernet type
        // SOMETHING, the name comes from ethernetSetup, here S7x200.
        QCOMPARE(driverLibraryNames(info), QStringList({"MelFX", "NONE", "S7x300", "S7x200"}));
        std::strcpy(info.ethernetPlcType, "NONE");
        QCOMPARE(driverLibraryNames(info).last(), QStringLiteral("NONE"));
        QCOMPARE(kDriverLibraryNames.size(), 18);
    }

    void bindsTheUsedChannels() {
        project("MelFX", "NONE", "MelFX");
        plcAccess.loadDrivers();
        // The port test passed on the pseudo-terminal, so the flag set in init stays 1.
        QCOMPARE(driverPortTestFlag, uint8_t(1));
        QCOMPARE(driverLibrariesLoadedFlag, uint8_t(1));
        QVERIFY(plcAccess.driver(ConnCom1));
        QVERIFY(!plcAccess.driver(ConnCom2));
        QVERIFY(plcAccess.driver(ConnCom3));
        // The port was only tried: it is free again.
        QVERIFY(!plcAccess.port(ConnCom1));
        plcAccess.unloadDrivers();
        // Unloading drops each bound driver.
        QVERIFY(!plcAccess.driver(ConnCom1));
        QVERIFY(!plcAccess.driver(ConnCom3));
    }

    void barcodeChannelCountsAsNoPlc() {
        // BARCODE channels bind no driver, yet the load still counts as done.
        project("BARCODE", "NONE", "BARCODE");
        plcAccess.loadDrivers();
        QCOMPARE(driverPortTestFlag, uint8_t(1));
        QCOMPARE(driverLibrariesLoadedFlag, uint8_t(1));
        QVERIFY(!plcAccess.driver(ConnCom1));
        // The channel types are rewritten to NONE in the project information, at COM1 (16) and
        // COM3 (144).
        QCOMPARE(segmentType(16), QByteArray("NONE"));
        QCOMPARE(segmentType(144), QByteArray("NONE"));
    }

    void portThatCannotOpenStopsBinding() {
        // COM2 maps to /nonexistent/tty, so its port fails to open and the port test flag drops to
        // 0.
        pcPortNames = {QStringLiteral("COM7"), QStringLiteral("COM8"), QStringLiteral("COM7")};
        project("MelFX", "MelFX", "MelFX");
        plcAccess.loadDrivers();
        QCOMPARE(driverPortTestFlag, uint8_t(0));
        QVERIFY(plcAccess.driver(ConnCom1));
        QVERIFY(!plcAccess.driver(ConnCom2));
        // COM3 stays unbound even though its port is the working COM7: no channel after the
        // failing one is bound.
        QVERIFY(!plcAccess.driver(ConnCom3));
    }

    void unknownLibraryIsRefused_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<QString>("name");
        QTest::newRow("unknown type") << QByteArray("NoSuchPlc") << QByteArray("X") << "NoSuchPlc";
        QTest::newRow("path in the model")
            << QByteArray("MODBUS") << QByteArray("../../tmp/evil") << "../../tmp/evil";
        // CP1L passes through as its own name and is refused, unlike CP1H-X.
        QTest::newRow("CP1 model") << QByteArray("OmHost") << QByteArray("CP1L") << "CP1L";
        // Names must match in case: melfx is not MelFX.
        QTest::newRow("case differs") << QByteArray("melfx") << QByteArray("FX3U") << "melfx";
    }
    void unknownLibraryIsRefused() {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, model);
        QFETCH(QString, name);
        Recorder recorder;
        // The row's type and model go on COM1, with a valid MelFX on COM2 to show that the refusal
        // at COM1 stops COM2 as well.
        project(type, "MelFX", "NONE", model);
        plcAccess.loadDrivers();
        QCOMPARE(driverLibrariesLoadedFlag, uint8_t(0));
        QVERIFY(!plcAccess.driver(ConnCom1));
        QVERIFY(!plcAccess.driver(ConnCom2)); // binding stopped at COM1
        // Exactly one warning box, and it quotes the refused name.
        QCOMPARE(recorder.boxes.size(), std::size_t(1));
        QCOMPARE(recorder.boxes[0].kind, notify::Kind::Warning);
        QVERIFY2(recorder.boxes[0].text.contains(QLatin1Char('"') + name + QLatin1Char('"')),
                 qPrintable(recorder.boxes[0].text));
    }

    void missingLibraryFileFailsQuietly() {
        Recorder recorder;
        driverLibraryFolder = cwd->path(); // no library/ folder here
        project("MelFX");
        plcAccess.loadDrivers();
        // A library file that is missing clears the loaded flag just as a refused name does, but
        // shows no box.
        QCOMPARE(driverLibrariesLoadedFlag, uint8_t(0));
        QVERIFY(!plcAccess.driver(ConnCom1));
        QVERIFY(recorder.boxes.empty()); // the shell reports it
    }
};

QTEST_GUILESS_MAIN(DriverBindingTest)
#include "test_driverbinding.moc"
