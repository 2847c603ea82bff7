// The device ranges the poll table checks its entries against, held against the driver
// libraries themselves: for every device of a family, the last read unit inside its range is
// framed by the library (with at least one of the family's CPU models), and a read starting at
// the range's end, or a read or write before its first number, is framed by none.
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

// The read of one whole unit that ends at `end`: a 16-point word of a bit device (two 8-point
// bytes where the count is in bytes), or one number of a word device.
Read lastUnitBefore(const drv::ranges::DeviceRange &range, std::int64_t end) {
    if (range.bitPoints > 1) return {end - 16, 1, std::uint16_t(16 / range.bitPoints)};
    return {end - 1, 2, std::uint16_t(range.wordsPerNumber)};
}

} // namespace

class DeviceRangesTest : public QObject {
    Q_OBJECT
private:
    // Whether any of the models' settings texts gets the read framed.
    static bool framed(DriverLib &driver, const drv::ranges::DeviceRange &range, const Read &read,
                       const QStringList &models) {
        for (const QString &model : models) {
            const drv::ReadRequest request =
                readRequest(1, range.name, int(read.address), 1, read.kind, read.count);
            CountingPort port;
            driver.onReaddata(&port, &request, qPrintable(model));
            if (port.sent > 0) return true;
        }
        return false;
    }
    // Whether a bit write or a whole-value write to `address` is framed with any of the models.
    static bool writeFramed(DriverLib &driver, const drv::ranges::DeviceRange &range, std::int64_t address,
                            const QStringList &models) {
        for (const QString &model : models)
            for (const int mode : {1, 2}) {
                const drv::WriteRequest request = writeRequest(1, range.name, int(address), 1, mode, mode, 2);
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
            const Read last = lastUnitBefore(range, range.end);
            const Read past = {range.end, last.kind, last.count};
            const Read before = {range.first - 1, last.kind, last.count};
            const QByteArray what = QByteArray(range.name) + " " + QByteArray::number(qint64(last.address));
            QVERIFY2(framed(driver, range, last, models), what.constData());
            QVERIFY2(!framed(driver, range, past, models), what.constData());
            QVERIFY2(!framed(driver, range, before, models), what.constData());
            QVERIFY2(!writeFramed(driver, range, range.first - 1, models), what.constData());
            // The poll table keeps the same reads the library frames.
            char name[4] = {};
            std::strncpy(name, range.name, sizeof name);
            QVERIFY2(drv::ranges::readInRange(family, name, std::int32_t(last.address), last.kind, last.count),
                     what.constData());
            QVERIFY2(!drv::ranges::readInRange(family, name, std::int32_t(past.address), past.kind, past.count),
                     what.constData());
        }
    }
};

QTEST_GUILESS_MAIN(DeviceRangesTest)
#include "test_deviceranges.moc"
