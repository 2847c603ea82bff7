// The device ranges the poll table and the device monitor check their reads against, held
// against the driver libraries themselves: for every area of every device of a family, the last
// read inside it is framed by the library (with at least one of the family's CPU models), and a
// read that runs past its end, into the next area or out of the address space, is framed by
// none and refused by the ranges; so is a read or write before a device's first number. Runs
// across the places where a family's map breaks, reads and writes alike, are refused.
#include "drivers/common/deviceranges.h"
#include "support/driverlib.h"

#include <QtTest>
#include <memory>

namespace {

// Counts what the driver puts on the line; the PLC never answers.
class CountingPort : public drv::DriverPort {
public:
    std::int64_t writeData(const char *, std::int64_t length) override {
        sent += length;
        return length;
    }
    std::int64_t readData(char *, std::int64_t) override { return 0; }
    void setDtr(bool) override {}
    void setRts(bool) override {}
    void setBaudRate(drv::BaudRate) override {}
    drv::BaudRate baudRate() const override { return 9600; }
    std::int64_t sent = 0;
};

struct Read {
    std::int64_t address;
    std::uint8_t kind;
    std::uint16_t count;
};

// The read of whole units of `kind` that ends at `end`: a 16-point word of a bit device (two
// 8-point bytes where the count is in bytes), or whole numbers of a word device.
Read lastReadBefore(const drv::ranges::DeviceRange &range, std::int64_t end, std::uint8_t kind) {
    const std::int64_t unit = kind == 1 ? range.bitPoints : range.wordNumbers;
    if (range.bitPoints > 1 && unit > 1) {
        const std::int64_t points = unit == 8 ? 16 : unit;
        return {end - points, kind, std::uint16_t(points / unit)};
    }
    // Enough words to fill whole numbers; their numbers end at `end`.
    const std::uint16_t count = std::uint16_t(range.wordsPerNumber);
    return {end - drv::ranges::readSpan(range, kind, count), kind, count};
}

// A read that starts on the last number before `end` and covers at least two numbers.
Read readAcross(const drv::ranges::DeviceRange &range, std::int64_t end, std::uint8_t kind) {
    if (kind == 1 && range.bitPoints > 1) return {end - 1, 1, 1};
    std::uint16_t count = 1;
    while (drv::ranges::readSpan(range, kind, count) < 2)
        ++count;
    return {end - 1, kind, count};
}

bool isFirstArea(const drv::ranges::Family &family, std::size_t index) {
    for (std::size_t i = 0; i < index; ++i)
        if (std::strcmp(family.ranges[i].name, family.ranges[index].name) == 0) return false;
    return true;
}

bool inRanges(const drv::ranges::Family &family, const char *device, const Read &read) {
    char name[4] = {};
    std::strncpy(name, device, sizeof name);
    return drv::ranges::readInRange(family, name, std::int32_t(read.address), read.kind, read.count);
}

QByteArray describe(const char *device, const Read &read) {
    return QByteArray(device) + " " + QByteArray::number(qint64(read.address)) + " kind " +
           QByteArray::number(read.kind) + " x" + QByteArray::number(read.count);
}

} // namespace

class DeviceRangesTest : public QObject {
    Q_OBJECT
private:
    // Whether any of the models' settings texts gets the read framed.
    static bool framed(DriverLib &driver, const char *device, const Read &read, const QStringList &models) {
        for (const QString &model : models) {
            const drv::ReadRequest request = readRequest(1, device, int(read.address), 1, read.kind, read.count);
            CountingPort port;
            driver.onReaddata(&port, &request, qPrintable(model));
            if (port.sent > 0) return true;
        }
        return false;
    }
    // Whether a bit write or a whole-value write to `address` is framed with any of the models.
    static bool writeFramed(DriverLib &driver, const char *device, std::int64_t address, const QStringList &models) {
        for (const QString &model : models)
            for (const int mode : {1, 2}) {
                const drv::WriteRequest request = writeRequest(1, device, int(address), 1, mode, mode, 2);
                CountingPort port;
                driver.onWritedata(&port, &request, 1, 1, std::uint8_t(mode), qPrintable(model));
                if (port.sent > 0) return true;
            }
        return false;
    }

private slots:
    void rangesMatchTheLibraries_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QStringList>("models");
        QTest::newRow("FX programming port, all three maps") << "MelFX" << QStringList{"FX2", "FX2N", "FX-3U"};
        QTest::newRow("DVP series") << "DeltaDVP" << QStringList{""};
        QTest::newRow("S7x200") << "S7x200" << QStringList{""};
        QTest::newRow("S7x300") << "S7x300" << QStringList{""};
        QTest::newRow("Modbus RTU master") << "ModbusRtuM" << QStringList{""};
        QTest::newRow("A series, both memory maps") << "MelA" << QStringList{"MelA1SH", "MelA2US"};
        QTest::newRow("FX computer link") << "FxModule" << QStringList{""};
        QTest::newRow("FP series") << "PanaFP" << QStringList{""};
        QTest::newRow("CJ1 series") << "OmCJ1" << QStringList{""};
        QTest::newRow("host link C mode") << "OmHost" << QStringList{""};
        QTest::newRow("V series") << "VigorV" << QStringList{""};
        QTest::newRow("FB series") << "FaconFB" << QStringList{""};
    }
    void rangesMatchTheLibraries() {
        QFETCH(QString, library);
        QFETCH(QStringList, models);
        DriverLib driver(library);
        QVERIFY2(driver.ok(), qPrintable(driver.errorString()));
        const drv::ranges::Family family = drv::ranges::familyForLibrary(library.toStdString());
        QVERIFY(family.known());
        for (std::size_t i = 0; i < family.count; ++i) {
            const drv::ranges::DeviceRange &range = family.ranges[i];
            for (const std::uint8_t kind : {1, 2}) {
                // The timer and counter flags of the host links are read as bits only.
                const bool flagsOnly = (library == "OmCJ1" || library == "OmHost") && range.bitPoints > 1;
                // The FB series reads its 32-bit counters as whole registers only.
                const bool registersOnly = library == "FaconFB" && range.wordsPerNumber == 2;
                const Read last = lastReadBefore(range, range.end, kind);
                const Read across = readAcross(range, range.end, kind);
                if (!(flagsOnly && kind == 2) && !(registersOnly && kind == 1)) {
                    QVERIFY2(framed(driver, range.name, last, models), describe(range.name, last).constData());
                    QVERIFY2(inRanges(family, range.name, last), describe(range.name, last).constData());
                }
                QVERIFY2(!framed(driver, range.name, across, models), describe(range.name, across).constData());
                QVERIFY2(!inRanges(family, range.name, across), describe(range.name, across).constData());
                if (isFirstArea(family, i)) {
                    const Read before = {range.first - 1, last.kind, last.count};
                    QVERIFY2(!framed(driver, range.name, before, models), describe(range.name, before).constData());
                    QVERIFY2(!inRanges(family, range.name, before), describe(range.name, before).constData());
                }
            }
            if (isFirstArea(family, i))
                QVERIFY2(!writeFramed(driver, range.name, range.first - 1, models), range.name);
        }
    }

    // Reads on both sides of where a family's map breaks, and at the ends that the fuzz
    // harnesses and earlier faults found: framed by the library exactly when the ranges take them.
    void readsAtTheBreaks_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("fits");
        for (const char *model : {"FX2", "FX2N", "FX-3U"}) {
            const QString m = QString::fromLatin1(model);
            QTest::addRow("%s D7999 x2", model) << "MelFX" << m << "D" << 7999 << 2 << 2 << false;
            QTest::addRow("%s D7998 x4", model) << "MelFX" << m << "D" << 7998 << 2 << 4 << false;
            QTest::addRow("%s D7998 x2", model) << "MelFX" << m << "D" << 7998 << 2 << 2 << true;
            QTest::addRow("%s D8000 x2", model) << "MelFX" << m << "D" << 8000 << 2 << 2 << true;
            QTest::addRow("%s M7984 bits x2", model) << "MelFX" << m << "M" << 7984 << 1 << 2 << false;
            QTest::addRow("%s M7984 bits x1", model) << "MelFX" << m << "M" << 7984 << 1 << 1 << true;
            QTest::addRow("%s M7984 as a word x2", model) << "MelFX" << m << "M" << 7984 << 2 << 2 << false;
            QTest::addRow("%s M8000 bits x2", model) << "MelFX" << m << "M" << 8000 << 1 << 2 << true;
        }
        QTest::newRow("FX-3U R32266 bits x33 (whole words)") << "MelFX" << "FX-3U" << "R" << 32266 << 1 << 33 << true;
        QTest::newRow("DVP M1520 bits x2") << "DeltaDVP" << "" << "M" << 1520 << 1 << 2 << false;
        QTest::newRow("DVP M1520 bits x1") << "DeltaDVP" << "" << "M" << 1520 << 1 << 1 << true;
        QTest::newRow("DVP M1536 bits x1") << "DeltaDVP" << "" << "M" << 1536 << 1 << 1 << true;
        QTest::newRow("DVP D4095 x2") << "DeltaDVP" << "" << "D" << 4095 << 2 << 2 << false;
        QTest::newRow("DVP D4094 x2") << "DeltaDVP" << "" << "D" << 4094 << 2 << 2 << true;
        QTest::newRow("DVP D4096 x2") << "DeltaDVP" << "" << "D" << 4096 << 2 << 2 << true;
        // A word read of X asks for one register per two words: 11 words from X247 are six.
        QTest::newRow("DVP X247 as words x11") << "DeltaDVP" << "" << "X" << 247 << 2 << 11 << true;
        QTest::newRow("DVP X251 as words x11") << "DeltaDVP" << "" << "X" << 251 << 2 << 11 << false;
        for (const char *model : {"MelA1SH", "MelA2US"}) {
            const QString m = QString::fromLatin1(model);
            QTest::addRow("%s M8976 bits x2", model) << "MelA" << m << "M" << 8976 << 1 << 2 << false;
            QTest::addRow("%s S8976 as words x2", model) << "MelA" << m << "S" << 8976 << 2 << 2 << false;
            QTest::addRow("%s M8992 bits x2", model) << "MelA" << m << "M" << 8992 << 1 << 2 << true;
            QTest::addRow("%s D8999 x2", model) << "MelA" << m << "D" << 8999 << 2 << 2 << false;
            QTest::addRow("%s D8998 x2", model) << "MelA" << m << "D" << 8998 << 2 << 2 << true;
            QTest::addRow("%s D9000 x2", model) << "MelA" << m << "D" << 9000 << 2 << 2 << true;
        }
        QTest::newRow("MelA1SH M8960 bits x2") << "MelA" << "MelA1SH" << "M" << 8960 << 1 << 2 << true;
        QTest::newRow("V M5104 bits x2") << "VigorV" << "" << "M" << 5104 << 1 << 2 << false;
        QTest::newRow("V M5104 bits x1") << "VigorV" << "" << "M" << 5104 << 1 << 1 << true;
        QTest::newRow("V M6000 bits x1 (no such M)") << "VigorV" << "" << "M" << 6000 << 1 << 1 << false;
        QTest::newRow("V M9000 bits x1") << "VigorV" << "" << "M" << 9000 << 1 << 1 << true;
        QTest::newRow("V D7999 x2") << "VigorV" << "" << "D" << 7999 << 2 << 2 << false;
        QTest::newRow("V D7998 x2") << "VigorV" << "" << "D" << 7998 << 2 << 2 << true;
        QTest::newRow("V D9000 x2") << "VigorV" << "" << "D" << 9000 << 2 << 2 << true;
        // A 32-bit counter holds two words: three words from 254 are the counters 254 and 255.
        for (const int kind : {1, 2}) {
            QTest::addRow("V CN2 254 x3 kind %d", kind) << "VigorV" << "" << "CN2" << 254 << kind << 3 << true;
            QTest::addRow("V CN2 255 x3 kind %d", kind) << "VigorV" << "" << "CN2" << 255 << kind << 3 << false;
        }
        QTest::newRow("S7x200 VW65535 x2") << "S7x200" << "" << "VW" << 65535 << 2 << 2 << false;
        QTest::newRow("S7x200 VW65535 x1") << "S7x200" << "" << "VW" << 65535 << 2 << 1 << false;
        QTest::newRow("S7x200 VW65534 x1") << "S7x200" << "" << "VW" << 65534 << 2 << 1 << true;
        QTest::newRow("S7x200 V655340 as a word") << "S7x200" << "" << "V" << 655340 << 2 << 1 << true;
        QTest::newRow("S7x200 V655350 as a word") << "S7x200" << "" << "V" << 655350 << 2 << 1 << false;
        QTest::newRow("S7x200 TN65535 x2") << "S7x200" << "" << "TN" << 65535 << 2 << 2 << false;
        QTest::newRow("S7x300 MW65535 x2") << "S7x300" << "" << "MW" << 65535 << 2 << 2 << false;
        QTest::newRow("S7x300 MW65532 x17") << "S7x300" << "" << "MW" << 65532 << 2 << 17 << false;
        QTest::newRow("S7x300 MW65534 x1") << "S7x300" << "" << "MW" << 65534 << 2 << 1 << true;
        QTest::newRow("S7x300 T65535 x2") << "S7x300" << "" << "T" << 65535 << 2 << 2 << false;
    }
    void readsAtTheBreaks() {
        QFETCH(QString, library);
        QFETCH(QString, model);
        QFETCH(QString, device);
        QFETCH(int, address);
        QFETCH(int, kind);
        QFETCH(int, count);
        QFETCH(bool, fits);
        DriverLib driver(library);
        QVERIFY2(driver.ok(), qPrintable(driver.errorString()));
        const QByteArray name = device.toLatin1();
        const Read read{address, std::uint8_t(kind), std::uint16_t(count)};
        QCOMPARE(inRanges(drv::ranges::familyForLibrary(library.toStdString()), name.constData(), read), fits);
        QCOMPARE(framed(driver, name.constData(), read, {model}), fits);
    }

    // Writes that would run from one area of a device into the next (or past the last) are
    // sent nowhere; the same write one device lower is.
    void writesAtTheBreaks_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("words"); // 2 a double word, more a block write
        QTest::addColumn<bool>("sent");
        for (const char *model : {"FX2", "FX2N", "FX-3U"}) {
            const QString m = QString::fromLatin1(model);
            QTest::addRow("%s D7999 double word", model) << "MelFX" << m << "D" << 7999 << 2 << 2 << false;
            QTest::addRow("%s D7998 double word", model) << "MelFX" << m << "D" << 7998 << 2 << 2 << true;
            QTest::addRow("%s D7990 block of 11", model) << "MelFX" << m << "D" << 7990 << 2 << 11 << false;
            QTest::addRow("%s D7990 block of 10", model) << "MelFX" << m << "D" << 7990 << 2 << 10 << true;
            QTest::addRow("%s M7968 block of 3", model) << "MelFX" << m << "M" << 7968 << 1 << 3 << false;
            QTest::addRow("%s M7968 block of 2", model) << "MelFX" << m << "M" << 7968 << 1 << 2 << true;
        }
        for (const char *model : {"MelA1SH", "MelA2US"}) {
            const QString m = QString::fromLatin1(model);
            QTest::addRow("%s D8999 double word", model) << "MelA" << m << "D" << 8999 << 2 << 2 << false;
            QTest::addRow("%s D8998 double word", model) << "MelA" << m << "D" << 8998 << 2 << 2 << true;
            QTest::addRow("%s M8960 block of 3", model) << "MelA" << m << "M" << 8960 << 1 << 3 << false;
        }
        QTest::newRow("MelA1SH M8960 block of 2") << "MelA" << "MelA1SH" << "M" << 8960 << 1 << 2 << true;
        QTest::newRow("MelA1SH M8992 block of 2") << "MelA" << "MelA1SH" << "M" << 8992 << 1 << 2 << false;
        QTest::newRow("MelA1SH M9000 block of 2") << "MelA" << "MelA1SH" << "M" << 9000 << 1 << 2 << true;
        QTest::newRow("V D7999 double word") << "VigorV" << "" << "D" << 7999 << 2 << 2 << false;
        QTest::newRow("V D7998 double word") << "VigorV" << "" << "D" << 7998 << 2 << 2 << true;
        QTest::newRow("DVP D4095 double word") << "DeltaDVP" << "" << "D" << 4095 << 2 << 2 << false;
        QTest::newRow("DVP D4094 double word") << "DeltaDVP" << "" << "D" << 4094 << 2 << 2 << true;
        QTest::newRow("DVP M1504 block of 3") << "DeltaDVP" << "" << "M" << 1504 << 1 << 3 << false;
        QTest::newRow("DVP M1504 block of 2") << "DeltaDVP" << "" << "M" << 1504 << 1 << 2 << true;
        QTest::newRow("S7x200 VW65534 double word") << "S7x200" << "" << "VW" << 65534 << 2 << 2 << false;
        QTest::newRow("S7x200 VW65532 double word") << "S7x200" << "" << "VW" << 65532 << 2 << 2 << true;
        QTest::newRow("S7x300 MW65534 block of 2") << "S7x300" << "" << "MW" << 65534 << 2 << 3 << false;
        QTest::newRow("S7x300 MW65530 block of 3") << "S7x300" << "" << "MW" << 65530 << 2 << 3 << true;
    }
    void writesAtTheBreaks() {
        QFETCH(QString, library);
        QFETCH(QString, model);
        QFETCH(QString, device);
        QFETCH(int, address);
        QFETCH(int, kind);
        QFETCH(int, words);
        QFETCH(bool, sent);
        DriverLib driver(library);
        QVERIFY2(driver.ok(), qPrintable(driver.errorString()));
        const QByteArray name = device.toLatin1();
        CountingPort port;
        if (words == 2) {
            // A whole-value write of a double word (width 3), write mode 2.
            const drv::WriteRequest request = writeRequest(1, name.constData(), address, 1, kind, 2, 3);
            driver.onWritedata(&port, &request, 0x12345678, 1, 2, qPrintable(model));
        } else {
            const drv::WriteRequest request = writeRequest(1, name.constData(), address, 1, kind, 2, 2);
            const QByteArray hex = QByteArray("1234").repeated(words);
            driver.cOnWritedata(&port, &request, hex.constData(), std::uint16_t(words), qPrintable(model));
        }
        QCOMPARE(port.sent > 0, sent);
    }
};

QTEST_GUILESS_MAIN(DeviceRangesTest)
#include "test_deviceranges.moc"
