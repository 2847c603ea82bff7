// The two parameter files: read by position, written in fixed order, failures reported.
#include "core/commentstore.h"
#include "core/globals.h"
#include "core/params.h"
#include "core/segments.h"
#include "support/paramfile.h"
#include "support/testenv.h"

#include <QtTest>

// Every test here runs on reset globals and freshly created shared segments, and file tests work
// in a temporary working folder. A Recorder collects the message boxes raised, so each test can
// assert on the exact warnings, or on none.
class ParamsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function. derivedValues writes into the FaStations
    // segment, which must already exist, so the order reset then create matters.
    void init() {
        resetCoreGlobals();
        createSharedSegments();
    }

    // Slots are filled by line position, not by key text. The key table and the helper's key list
    // must therefore agree entry by entry, in both count and order, or slot meanings drift.
    void keyTableMatchesFileOrder() {
        const QStringList expected = paramfile::keys();
        QCOMPARE(expected.size(), kParameterCount);
        for (int i = 0; i < kParameterCount; ++i)
            QCOMPARE(QString::fromLatin1(kParameterKeys[i]), expected[i]);
    }

    void saveThenReadRoundTripsByteForByte() {
        TempCwd cwd;
        Recorder rec;
        QVERIFY(QDir().mkdir("systemInf"));
        // The parameter file name is built from panelTypeNumber: "8" selects
        // systemInf/system8.ini.
        panelTypeNumber = "8";
        const QByteArray original = paramfile::build();
        QVERIFY(cwd.write("systemInf/system8.ini", original));
        QVERIFY(readSystemParameter());
        QVERIFY(saveSystemParameter());
        // The save must reproduce build()'s bytes exactly: header, key order, values and line
        // endings.
        QCOMPARE(cwd.read("systemInf/system8.ini"), original);
        // build() writes "v" followed by the slot number as each value, so slot i must read back
        // as "v"+i.
        for (int i = 0; i < kParameterCount; ++i)
            QCOMPARE(SystemParameters[i].bytes(), "v" + QByteArray::number(i));
        // The successful read and save must raise no warning box.
        QVERIFY(rec.boxes.empty());
    }

    // Each row gives a file body, one slot index and what that slot must hold after reading. Slots
    // are seeded "old"+index, so an untouched slot is recognizable.
    void readEdgeCases_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QByteArray>("expected");

        // Keys out of order: values land by position, the key text is not looked at.
        QTest::newRow("keys swapped")
            << QByteArray("[di200]\r\nAUTORUN=5\r\nSTATION_ID=7\r\n") << 0 << QByteArray("5");
        QTest::newRow("keys swapped, second")
            << QByteArray("[di200]\r\nAUTORUN=5\r\nSTATION_ID=7\r\n") << 1 << QByteArray("7");
        // A blank line consumes a position and leaves that slot as it was.
        QTest::newRow("blank line keeps slot")
            << QByteArray("[di200]\r\nSTATION_ID=1\r\n\r\nBRIGHT_LEVEL=3\r\n") << 1 << QByteArray("old1");
        // Positions count from the header: STATION_ID is position 0, the blank line position 1 and
        // BRIGHT_LEVEL position 2. So 3 lands in slot 2, and slot 1 keeps "old1".
        QTest::newRow("blank line shifts nothing after it")
            << QByteArray("[di200]\r\nSTATION_ID=1\r\n\r\nBRIGHT_LEVEL=3\r\n") << 2 << QByteArray("3");
        // The value runs from the first = up to the next one, so STATION_ID=a=b gives "a".
        QTest::newRow("second = ends the value")
            << QByteArray("[di200]\r\nSTATION_ID=a=b\r\n") << 0 << QByteArray("a");
        // An empty value after = clears the slot instead of keeping its old text.
        QTest::newRow("KEY= empties the slot")
            << QByteArray("[di200]\r\nSTATION_ID=\r\n") << 0 << QByteArray();
        // Without the header the first setting is taken as the header: values move one slot lower.
        QTest::newRow("missing header loses the first")
            << QByteArray("STATION_ID=1\r\nAUTORUN=2\r\n") << 0 << QByteArray("2");
        // A one-line file fills only slot 0. Slot 66 keeps "old66", and the read still reports
        // success.
        QTest::newRow("short file keeps the rest")
            << QByteArray("[di200]\r\nSTATION_ID=1\r\n") << 66 << QByteArray("old66");
        // A line without = still uses up a position but sets nothing.
        QTest::newRow("line without = keeps slot")
            << QByteArray("[di200]\r\nnonsense\r\n") << 0 << QByteArray("old0");
        // A slot holds at most 31 bytes, so a 40-byte value keeps only its first 31.
        QTest::newRow("long value is cut to 31 bytes")
            << QByteArray("[di200]\r\nSTATION_ID=" + QByteArray(40, 'x') + "\r\n") << 0
            << QByteArray(31, 'x');
        // Blank or space-only lines before the header are skipped and not counted, so STATION_ID
        // still reaches slot 0.
        QTest::newRow("leading blank lines before header")
            << QByteArray("\r\n  \r\n[di200]\r\nSTATION_ID=9\r\n") << 0 << QByteArray("9");
        // Lines ending in LF only are read like CRLF lines: AUTORUN's 6 reaches slot 1.
        QTest::newRow("LF line ends")
            << QByteArray("[di200]\nSTATION_ID=4\nAUTORUN=6\n") << 1 << QByteArray("6");
    }

    // Seeds every slot, writes the row's file as system9.ini (picked by panelTypeNumber "9") and
    // checks one slot. Every row must also read successfully.
    void readEdgeCases() {
        QFETCH(QByteArray, file);
        QFETCH(int, slot);
        QFETCH(QByteArray, expected);
        TempCwd cwd;
        Recorder rec;
        for (int i = 0; i < kParameterCount; ++i)
            SystemParameters[i].set("old" + QByteArray::number(i));
        panelTypeNumber = "9";
        QVERIFY(cwd.write("systemInf/system9.ini", file));
        QVERIFY(readSystemParameter());
        QCOMPARE(SystemParameters[slot].bytes(), expected);
    }

    void multibyteValueIsCutAtCharacterBoundary() {
        ParameterSlot slot;
        // 30 ASCII bytes then a 3-byte character: it does not fit and is dropped whole.
        slot.set(QByteArray(30, 'a') + "\xe4\xb8\xad");
        // 30 + 3 = 33 bytes exceed the 31-byte limit. Keeping 31 bytes would leave a lone first
        // byte of the character, so the value stops at 30.
        QCOMPARE(slot.bytes(), QByteArray(30, 'a'));
    }

    // Reading also converts chosen slots into typed values. These are the systemValues fields,
    // commentStore's language index, the first FaStations byte, the per-port ComPortRecord fields
    // and pcPortNames. Only the slots edited below differ from distinctValues.
    void derivedValues() {
        TempCwd cwd;
        Recorder rec;
        QList<QByteArray> v = paramfile::distinctValues();
        v[0] = "3";      // STATION_ID
        v[1] = "10";     // AUTORUN
        v[6] = "1";      // SOUND
        v[7] = "2";      // LANGUAGE
        v[9] = "1";      // MEMORY_LOAD
        v[10] = "19200"; // COM1_BAUDRATE
        v[11] = "8";     // COM1_DATA_LENGTH
        v[12] = "RS485"; // COM1_IF
        v[13] = "Odd";   // COM1_PARITY
        v[14] = "25";    // COM1_RECEIVE_TIME
        v[15] = "4";     // COM1_RETRY_COUNT
        v[16] = "CR&LF"; // COM1_SELECT
        v[17] = "2";     // COM1_STOP_BIT
        v[32] = "-1";    // STANDBY_WAKEUP_TIME_ENABLE_ID
        v[49] = "1";     // STATION_FLAT
        // Slots 54, 55 and 65 become pcPortNames 0, 1 and 2.
        v[54] = "COM5";
        v[55] = "COM6";
        // Any value starting with uppercase ZR or ZV gives series code 5, so "ZVx" gives 5.
        v[56] = "ZVx";
        v[57] = "4800";          // COM3_BAUDRATE
        v[60] = "TooLongParity"; // COM3_PARITY: the record's field holds 7 characters
        v[65] = "COM7";
        panelTypeNumber = "12";
        QVERIFY(cwd.write("systemInf/system12.ini", paramfile::build(v)));
        QVERIFY(readSystemParameter());
        QCOMPARE(systemValues.stationNumber, uint8_t(3));
        QCOMPARE(systemValues.autoRunSeconds, uint16_t(10));
        QCOMPARE(systemValues.touchSound, uint16_t(1));
        QCOMPARE(int(commentStore.languageIndex()), 2);
        QCOMPARE(systemValues.memoryLoadMode, uint16_t(1));
        // The wake-up enable value keeps its sign: "-1" reads back as -1.
        QCOMPARE(systemValues.wakeupEnable, -1);
        QCOMPARE(systemValues.seriesCode, uint8_t(5));
        // STATION_FLAT "1" is copied into the first byte of the FaStations segment.
        QCOMPARE(segmentData(SegmentId::FaStations)[0], uint8_t(1));
        const ComPortRecord &c1 = comPortRecords[0];
        QCOMPARE(c1.baudRate, 19200);
        QCOMPARE(c1.dataLength, uint8_t(8));
        QCOMPARE(QByteArray(c1.interfaceText), QByteArray("RS485"));
        QCOMPARE(QByteArray(c1.parity), QByteArray("Odd"));
        QCOMPARE(c1.receiveTime, uint8_t(25));
        QCOMPARE(c1.retryCount, uint8_t(4));
        QCOMPARE(QByteArray(c1.select), QByteArray("CR&LF"));
        QCOMPARE(c1.stopBits, uint8_t(2));
        QCOMPARE(comPortRecords[2].baudRate, 4800);
        // "TooLongParity" keeps only its first 7 characters: "TooLong".
        QCOMPARE(QByteArray(comPortRecords[2].parity), QByteArray("TooLong"));
        QCOMPARE(pcPortNames[0], QString("COM5"));
        QCOMPARE(pcPortNames[1], QString("COM6"));
        QCOMPARE(pcPortNames[2], QString("COM7"));

        // The packed record as drivers receive it.
        const auto *raw = reinterpret_cast<const uint8_t *>(&c1);
        // These are the packed ComPortRecord offsets: dataLength at 12, stopBits at 13, select
        // text from 14, receiveTime at 30 and retryCount at 31. Reordering or padding the record
        // would move them.
        QCOMPARE(raw[12], uint8_t(8));
        QCOMPARE(raw[13], uint8_t(2));
        QCOMPARE(raw[30], uint8_t(25));
        QCOMPARE(raw[31], uint8_t(4));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(raw + 14)), QByteArray("CR&LF"));
    }

    // Only an uppercase ZR or ZV prefix gives 5. Lowercase, empty text or a lone Z all give 2.
    void seriesCode_data() {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<int>("code");
        QTest::newRow("ZR") << QByteArray("ZR-307") << 5;
        QTest::newRow("ZV") << QByteArray("ZV") << 5;
        QTest::newRow("lower zr") << QByteArray("zr") << 2;
        QTest::newRow("empty") << QByteArray() << 2;
        QTest::newRow("Z only") << QByteArray("Z") << 2;
    }
    void seriesCode() {
        QFETCH(QByteArray, version);
        QFETCH(int, code);
        TempCwd cwd;
        Recorder rec;
        auto v = paramfile::distinctValues();
        v[56] = version;
        panelTypeNumber = "8";
        QVERIFY(cwd.write("systemInf/system8.ini", paramfile::build(v)));
        QVERIFY(readSystemParameter());
        QCOMPARE(int(systemValues.seriesCode), code);
    }

    // atoiText parses like C atoi for values in range. Leading blanks and a sign are accepted,
    // parsing stops at the first non-digit, and text with no leading digits gives 0.
    void atoiReadsLikeC_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << QByteArray("9600") << 9600;
        QTest::newRow("blanks and sign") << QByteArray("  -12") << -12;
        QTest::newRow("trailing text") << QByteArray("5min") << 5;
        QTest::newRow("no digits") << QByteArray("COM5") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
        // The 0 in this row is never compared, because the test body returns early for this tag.
        QTest::newRow("huge stays defined") << QByteArray("99999999999999999999999") << 0;
    }
    void atoiReadsLikeC() {
        QFETCH(QByteArray, text);
        QFETCH(int, value);
        if (QByteArray(QTest::currentDataTag()) == "huge stays defined") {
            atoiText(text); // only that it does not overflow
            return;
        }
        QCOMPARE(atoiText(text), value);
    }

    void failuresAreReportedAndStartupGoesOn() {
        TempCwd cwd;
        Recorder rec;
        // No system.ini: warning, type number stays empty, parameter file looked up without a number.
        QVERIFY(!readSystemIni());
        QCOMPARE(panelTypeNumber, QString());
        // With an empty type number the name has no number, and the double slash is kept as built.
        QCOMPARE(parameterFilePath(), QString("./systemInf//system.ini"));
        SystemParameters[3].set(QByteArray("kept"));
        // The failed parameter read reports the same "Cannot read system.ini" text and leaves the
        // slots untouched.
        QVERIFY(!readSystemParameter());
        QCOMPARE(SystemParameters[3].bytes(), QByteArray("kept"));
        // No systemInf folder: every save fails.
        QVERIFY(!saveSystemParameter());
        // That makes three failures and three boxes, in call order.
        QCOMPARE(rec.texts(), QStringList({"Cannot read system.ini", "Cannot read system.ini",
                                           "Cannot save system parameter"}));
        for (const auto &box : rec.boxes) {
            QCOMPARE(box.caption, QString("Application"));
            QCOMPARE(box.kind, notify::Kind::Warning);
        }
    }

    void systemIniIsWholeContent() {
        TempCwd cwd;
        Recorder rec;
        QVERIFY(cwd.write("system.ini", "12\r\n"));
        QVERIFY(readSystemIni());
        // panelTypeNumber takes the whole file content, CRLF included.
        QCOMPARE(panelTypeNumber, QString("12\r\n")); // no trimming
        panelTypeNumber = "15";
        QVERIFY(saveSystemIni());
        // The save writes the value exactly, with no line end added.
        QCOMPARE(cwd.read("system.ini"), QByteArray("15"));
    }

    void saveSystemIniFailure() {
        TempCwd cwd;
        Recorder rec;
        // A folder with the file's name makes the save's file open fail.
        QVERIFY(QDir().mkdir("system.ini")); // a folder in the way
        QVERIFY(!saveSystemIni());
        QCOMPARE(rec.texts(), QStringList({"Cannot save system.ini"}));
    }

    void savedRunFolderTemplatesAreComplete() {
        // The run folder the build assembles must be readable as it stands.
        const QString run = qEnvironmentVariable("PANELSIM_RUN_DIR");
        // The run folder is known only from the environment. Without it the test is skipped, not
        // failed.
        if (run.isEmpty()) QSKIP("run folder not known");
        QFile f(run + "/systemInf/system8.ini");
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Splitting on LF leaves the CR at the end of each line, hence "[di200]\r".
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.first(), QByteArray("[di200]\r"));
        const QStringList k = paramfile::keys();
        // Line i+1 must start with key i followed by =, matching the positional read.
        for (int i = 0; i < k.size(); ++i)
            QVERIFY2(lines[i + 1].startsWith(k[i].toLatin1() + "="), qPrintable(k[i]));
    }
};

QTEST_MAIN(ParamsTest)
#include "test_params.moc"
