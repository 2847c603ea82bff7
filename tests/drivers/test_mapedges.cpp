// Every device's edges in the memory maps that MelFX, MelA, VigorV and DeltaDVP address, driven
// through the driver libraries against simulated PLCs that keep each device where the protocol
// puts it. For every area of every CPU model's map (taken from the device ranges):
//  - the last read inside the area returns exactly the PLC's points or words for its numbers;
//  - a write to the area's last number lands there and nowhere else;
//  - a read across the end, a double-word or block write across it, and a bit or word write to
//    the first number past it (where no other area of the device starts there) are refused:
//    nothing reaches the PLC and its memory stays as it was.
// Then the edges a user met, one by one, and the reads whose framing asks past an area's end
// (the word that holds the last 8 points of X or Y): each shows 0 there.
#include "drivers/common/deviceranges.h"
#include "drivers/deltadvp/dvpmap.h"
#include "drivers/mela/melamap.h"
#include "drivers/melfx/melfxmap.h"
#include "drivers/vigorv/vigorvmap.h"
#include "platform/fdserialport.h"
#include "support/driverline.h"
#include "support/dvpplc.h"
#include "support/fxpeer.h"
#include "support/imageedges.h"
#include "support/ptypair.h"
#include "support/sumpeers.h"

#include <QtTest>
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int kReadTimeoutMs = 150;

struct Name {
    char text[4] = {};
    explicit Name(const char *name) { std::strncpy(text, name, sizeof text); }
};

std::uint8_t pattern(std::int64_t address) {
    return static_cast<std::uint8_t>(address * 37 + (address >> 8) * 11 + 5);
}

// One driver library on a line to one simulated PLC of its family, with the CPU model's settings.
class Rig {
public:
    virtual ~Rig() = default;
    virtual bool ok() const = 0;
    virtual drv::ranges::Family family() const = 0;
    // Everything the PLC holds, and the requests it has been sent.
    virtual QByteArray memory() = 0;
    virtual int requests() = 0;
    // The state of a bit device's point n as the PLC holds it (forced, for a bit write).
    virtual bool point(const char *device, std::int64_t n) = 0;
    virtual bool forced(const char *device, std::int64_t n) { return point(device, n); }
    // Word k of word device number n (k 1: the high word of a 32-bit counter).
    virtual std::uint16_t word(const char *device, std::int64_t n, int k) = 0;
    virtual bool isBitDevice(const char *device) const = 0;
    // The whole register of a 32-bit counter is one value where the PLC keeps it so.
    virtual void widen(bool) {}
    // Where the PLC keeps number n of a device (bytes, or coils of the DVP); empty where nowhere.
    virtual drv::MemorySpan place(const char *device, std::int64_t n) = 0;
    // Sets every point the PLC keeps in [first, end) of those units ON.
    virtual void holdOn(std::int64_t first, std::int64_t end) = 0;

    virtual QByteArray read(const char *device, int address, int kind, int count) = 0;
    virtual int write(const char *device, int address, int kind, int value, int mode, int width) = 0;
    virtual int writeBlock(const char *device, int address, int kind, const char *hex, int count) = 0;
};

// MelA, VigorV and DeltaDVP: the driver on the panel's own serial line, the PLC answering as a
// scripted peer.
class LineRig : public Rig {
public:
    LineRig(const QString &library, QByteArray settings, drv::ranges::Family family)
        : m_driver(library), m_settings(std::move(settings)), m_family(family) {}
    bool ok() const override { return m_driver.ok() && m_line && m_line->ok(); }
    drv::ranges::Family family() const override { return m_family; }
    int requests() override { return int(m_line->peer().requests().size()); }
    QByteArray read(const char *device, int address, int kind, int count) override {
        return m_line->read(device, address, kind, count, 1, 1, m_settings.constData());
    }
    int write(const char *device, int address, int kind, int value, int mode, int width) override {
        return m_line->write(device, address, kind, value, mode, width, 1, m_settings.constData());
    }
    int writeBlock(const char *device, int address, int kind, const char *hex, int count) override {
        return m_line->writeBlock(device, address, kind, hex, count, 2, 2, 1, m_settings.constData());
    }

protected:
    void open(ScriptedPeer::Handler handler) {
        m_line = std::make_unique<DriverLine>(m_driver, std::move(handler));
    }
    DriverLib m_driver;
    QByteArray m_settings;
    drv::ranges::Family m_family;
    std::unique_ptr<DriverLine> m_line;
};

template <typename Memory> QByteArray bytesOf(const Memory &memory) {
    return QByteArray(reinterpret_cast<const char *>(memory.data()), qsizetype(memory.size()));
}

class ARig : public LineRig {
public:
    explicit ARig(const char *settings)
        : LineRig("MelA", settings, mela::familyOf(mela::modelFor(settings).map)),
          m_map(mela::modelFor(settings).map), m_cpu(mela::modelFor(settings).selector) {
        for (std::uint32_t a = 0; a < 0x100000; ++a)
            m_cpu.setByte(a, pattern(a));
        // The inputs of map 1 read back inverted: every input off, so that forcing one shows.
        if (m_map == mela::Map::One)
            for (std::uint32_t a = 0x8000; a < 0x8200; a += 2)
                m_cpu.setByte(a, 0xFF);
        open([this](const QByteArray &r) { return m_cpu.answer(r); });
    }
    QByteArray memory() override { return bytesOf(m_cpu.snapshot()); }
    void setByte(std::uint32_t address, std::uint8_t value) { m_cpu.setByte(address, value); }
    std::uint8_t byte(std::uint32_t address) const { return m_cpu.byte(address); }
    bool isBitDevice(const char *device) const override { return mela::isBitDevice(Name(device).text); }
    bool point(const char *device, std::int64_t n) override {
        const drv::MemorySpan at = mela::bytesOf(m_map, Name(device).text, n);
        if (at.empty()) return false;
        const bool on = (m_cpu.byte(std::uint32_t(at.first)) >> (n % 8)) & 1;
        // Map 1 reads an input back inverted in the first byte of its pair, forced on by the second.
        if (m_map == mela::Map::One && std::strcmp(device, "X") == 0)
            return !on || ((m_cpu.byte(std::uint32_t(at.first + 1)) >> (n % 8)) & 1);
        return on;
    }
    std::uint16_t word(const char *device, std::int64_t n, int k) override {
        const std::uint32_t at = std::uint32_t(mela::bytesOf(m_map, Name(device).text, n).first + 2 * k);
        return std::uint16_t(m_cpu.byte(at) | m_cpu.byte(at + 1) << 8);
    }
    drv::MemorySpan place(const char *device, std::int64_t n) override {
        return mela::bytesOf(m_map, Name(device).text, n);
    }
    // An input of map 1 shows ON when its byte pair is all ON: off inverted, and forced.
    void holdOn(std::int64_t first, std::int64_t end) override {
        for (std::int64_t a = std::max<std::int64_t>(first, 0); a < std::min<std::int64_t>(end, 0x100000);
             ++a)
            m_cpu.setByte(std::uint32_t(a), 0xFF);
    }

private:
    mela::Map m_map;
    ACpu m_cpu;
};

class VRig : public LineRig {
public:
    VRig() : LineRig("VigorV", "", vigorv::family()), m_plc(1) {
        QByteArray all;
        for (int a = 0; a < 0x10000; ++a)
            all += char(pattern(a));
        m_plc.setBytes(0, all.toHex());
        open([this](const QByteArray &r) { return m_plc.answer(r); });
    }
    QByteArray memory() override { return bytesOf(m_plc.snapshot()); }
    bool isBitDevice(const char *device) const override {
        const vigorv::Device *entry = vigorv::deviceFor(Name(device).text);
        return entry && entry->layout == vigorv::Layout::Points;
    }
    bool point(const char *device, std::int64_t n) override {
        const drv::MemorySpan at = vigorv::bytesOf(Name(device).text, n);
        return !at.empty() && ((m_plc.byte(int(at.first)) >> (n % 8)) & 1);
    }
    std::uint16_t word(const char *device, std::int64_t n, int k) override {
        const int at = int(vigorv::bytesOf(Name(device).text, n).first + 2 * k);
        return std::uint16_t(m_plc.byte(at) | m_plc.byte(at + 1) << 8);
    }
    drv::MemorySpan place(const char *device, std::int64_t n) override {
        return vigorv::bytesOf(Name(device).text, n);
    }
    void holdOn(std::int64_t first, std::int64_t end) override {
        for (std::int64_t a = std::max<std::int64_t>(first, 0); a < std::min<std::int64_t>(end, 0x10000); ++a)
            m_plc.setBytes(int(a), "FF");
    }

private:
    VPlc m_plc;
};

class DvpRig : public LineRig {
public:
    DvpRig() : LineRig("DeltaDVP", "", dvp::family()) {
        open([this](const QByteArray &r) { return m_plc.answer(r); });
    }
    QByteArray memory() override { return m_plc.snapshot(); }
    bool isBitDevice(const char *device) const override {
        const dvp::Device *entry = dvp::deviceFor(Name(device).text);
        return entry && entry->bitWritable;
    }
    bool point(const char *device, std::int64_t n) override {
        const std::int64_t at = dvp::modbusAddressOf(Name(device).text, n);
        return at >= 0 && m_plc.coil(at);
    }
    std::uint16_t word(const char *device, std::int64_t n, int k) override {
        const std::uint32_t value = m_plc.reg(dvp::modbusAddressOf(Name(device).text, n));
        return std::uint16_t(k == 1 ? value >> 16 : value);
    }
    void widen(bool on) override { m_plc.wide = on; }
    drv::MemorySpan place(const char *device, std::int64_t n) override {
        return dvp::addressesOf(Name(device).text, n);
    }
    void holdOn(std::int64_t first, std::int64_t end) override {
        for (std::int64_t a = std::max<std::int64_t>(first, 0); a < std::min<std::int64_t>(end, 0x10000); ++a)
            m_plc.setCoil(a, true);
    }

private:
    DvpPlc m_plc{pattern};
};

// MelFX: the driver on a plain terminal port, the PLC on the other end of the cable.
class FxRig : public Rig {
public:
    FxRig(const char *settings)
        : m_driver("MelFX"), m_settings(settings), m_map(melfx::cpuModelFor(settings).map) {
        for (int a = 0; a < 0x10000; ++a) {
            m_plc.setByte(std::uint16_t(a), pattern(a));
            m_plc.setByte(std::uint16_t(a), pattern(a + 3), FxPeer::Space::FileRegisters);
        }
    }
    bool ok() const override { return m_driver.ok() && m_pty.ok(); }
    drv::ranges::Family family() const override { return melfx::familyOf(m_map); }
    QByteArray memory() override { return m_plc.snapshot(); }
    int requests() override { return int(m_plc.frames().size()); }
    // Every bit device of the FX maps can be forced from its first number on.
    bool isBitDevice(const char *device) const override {
        return !melfx::forceBitOf(m_map, Name(device).text, 0).empty();
    }
    bool point(const char *device, std::int64_t n) override {
        const drv::MemorySpan at = melfx::bytesOf(m_map, Name(device).text, n);
        return !at.empty() && ((m_plc.byte(std::uint16_t(at.first)) >> (n % 8)) & 1);
    }
    bool forced(const char *device, std::int64_t n) override {
        const drv::MemorySpan at = melfx::forceBitOf(m_map, Name(device).text, n);
        return !at.empty() && m_plc.bit(std::uint16_t(at.first));
    }
    std::uint16_t word(const char *device, std::int64_t n, int k) override {
        const auto space =
            std::strcmp(device, "R") == 0 ? FxPeer::Space::FileRegisters : FxPeer::Space::Devices;
        return m_plc.word(std::uint16_t(melfx::bytesOf(m_map, Name(device).text, n).first + 2 * k), space);
    }
    drv::MemorySpan place(const char *device, std::int64_t n) override {
        return melfx::bytesOf(m_map, Name(device).text, n);
    }
    void holdOn(std::int64_t first, std::int64_t end) override {
        for (std::int64_t a = std::max<std::int64_t>(first, 0); a < std::min<std::int64_t>(end, 0x10000); ++a)
            m_plc.setByte(std::uint16_t(a), 0xFF);
    }
    QByteArray read(const char *device, int address, int kind, int count) override {
        const drv::ReadRequest request = readRequest(1, device, address, 1, kind, count);
        const char *text = m_driver.onReaddata(&m_port, &request, m_settings.constData());
        return text ? QByteArray(text) : QByteArray("<null>");
    }
    int write(const char *device, int address, int kind, int value, int mode, int width) override {
        const drv::WriteRequest request = writeRequest(1, device, address, 1, kind, mode, width);
        return m_driver.onWritedata(&m_port, &request, value, 1, std::uint8_t(mode), m_settings.constData());
    }
    int writeBlock(const char *device, int address, int kind, const char *hex, int count) override {
        const drv::WriteRequest request = writeRequest(1, device, address, 1, kind, 2, 2);
        return m_driver.cOnWritedata(&m_port, &request, hex, std::uint16_t(count), m_settings.constData());
    }

private:
    DriverLib m_driver;
    QByteArray m_settings;
    melfx::AddressMap m_map;
    PtyPair m_pty;
    platform::FdSerialPort m_port{m_pty.slave(), kReadTimeoutMs};
    FxPeer m_plc{m_pty.master()};
};

std::unique_ptr<Rig> rigFor(const QString &which) {
    if (which == "MelA1SH" || which == "MelA2US") return std::make_unique<ARig>(qPrintable(which));
    if (which == "VigorV") return std::make_unique<VRig>();
    if (which == "DeltaDVP") return std::make_unique<DvpRig>();
    return std::make_unique<FxRig>(qPrintable(which));
}

const QStringList kRigs = {"FX2", "FX2N", "FX-3U", "MelA1SH", "MelA2US", "VigorV", "DeltaDVP"};

// The words a read returns, from what the PLC holds for each number it covers: bit reads 16
// points a word from the group the read starts at (points past the area's end read as 0), word
// reads the words of each number in turn.
QByteArray expectedText(Rig &rig, const drv::ranges::DeviceRange &area, int address, int kind, int count) {
    QByteArray text;
    if (rig.isBitDevice(area.name)) {
        const std::int64_t first = drv::ranges::readStart(area, address);
        const std::int64_t words = drv::ranges::readSpan(area, std::uint8_t(kind), std::uint16_t(count)) / 16;
        for (std::int64_t w = 0; w < words; ++w) {
            unsigned value = 0;
            for (int b = 0; b < 16; ++b) {
                const std::int64_t n = first + 16 * w + b;
                if (n < area.end && rig.point(area.name, n)) value |= 1u << b;
            }
            text += QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
        }
        return text;
    }
    for (int i = 0; i < count; ++i) {
        const std::int64_t n = address + i / area.wordsPerNumber;
        text += QByteArray::number(rig.word(area.name, n, i % int(area.wordsPerNumber)), 16)
                    .toUpper()
                    .rightJustified(4, '0');
    }
    return text;
}

// How many bytes of two snapshots differ.
int differences(const QByteArray &a, const QByteArray &b) {
    int count = 0;
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) ++count;
    return count;
}

} // namespace

class MapEdgesTest : public QObject {
    Q_OBJECT
private:
    // Runs a request that must be refused: nothing reaches the PLC, nothing in it changes.
    template <typename Call> void verifyRefused(Rig &rig, const QByteArray &what, Call &&call) {
        const QByteArray before = rig.memory();
        const int sent = rig.requests();
        const QVariant result = call();
        const bool refused =
            result.typeId() == QMetaType::QByteArray ? result.toByteArray().isEmpty() : result.toInt() == 0;
        QVERIFY2(refused, (what + " was taken: " + result.toString().toLatin1()).constData());
        QVERIFY2(rig.requests() == sent, (what + " reached the PLC").constData());
        QVERIFY2(rig.memory() == before, (what + " changed the PLC").constData());
    }

private slots:
    void everyEnd_data() {
        QTest::addColumn<QString>("rig");
        for (const QString &rig : kRigs)
            QTest::newRow(qPrintable(rig)) << rig;
    }
    void everyEnd() {
        QFETCH(QString, rig);
        const std::unique_ptr<Rig> plc = rigFor(rig);
        QVERIFY(plc->ok());
        const drv::ranges::Family family = plc->family();
        for (std::size_t i = 0; i < family.count; ++i) {
            const drv::ranges::DeviceRange &area = family.ranges[i];
            const Name name(area.name);
            const bool bits = plc->isBitDevice(area.name);
            const int kind = bits ? 1 : 2;
            const QByteArray where = rig.toLatin1() + " " + area.name + " " +
                                     QByteArray::number(qint64(area.first)) + ".." +
                                     QByteArray::number(qint64(area.end - 1));
            plc->widen(std::strcmp(area.name, "CN2") == 0);

            // The last read inside: one word of 16 points, or one number's words.
            const int count =
                bits ? (area.evenBytes && area.bitPoints == 8 ? 2 : 1) : int(area.wordsPerNumber);
            const std::int64_t span = drv::ranges::readSpan(area, std::uint8_t(kind), std::uint16_t(count));
            const std::int64_t room = drv::ranges::readLimit(area) - area.first - span;
            if (room >= 0) {
                const int last = int(area.first + room / area.group * area.group);
                const QByteArray text = plc->read(area.name, last, kind, count);
                QVERIFY2(!text.isEmpty(), (where + ": the last read was refused").constData());
                QCOMPARE(text, expectedText(*plc, area, last, kind, count));
            }

            // A write to the last number lands there and nowhere else.
            const int lastNumber = int(area.end - 1);
            const QByteArray before = plc->memory();
            if (bits) {
                const bool was = plc->forced(area.name, lastNumber);
                QCOMPARE(plc->write(area.name, lastNumber, 1, was ? 0 : 1, 1, 2), 1);
                QVERIFY2(plc->forced(area.name, lastNumber) != was, where.constData());
            } else {
                const bool wide = area.wordsPerNumber == 2;
                QCOMPARE(plc->write(area.name, lastNumber, 2, wide ? 0x1234BEEF : 0xBEEF, 2, wide ? 3 : 2),
                         1);
                QCOMPARE(plc->word(area.name, lastNumber, 0), std::uint16_t(0xBEEF));
                if (wide) QCOMPARE(plc->word(area.name, lastNumber, 1), std::uint16_t(0x1234));
            }
            QVERIFY2(differences(before, plc->memory()) <= 4, where.constData());

            // Past the end: nothing is sent.
            const std::int64_t start = drv::ranges::readStart(area, area.end - 1);
            std::uint16_t across = 1;
            while (start + drv::ranges::spanInArea(area, std::uint8_t(kind), across) <=
                   drv::ranges::readLimit(area))
                ++across;
            verifyRefused(*plc, where + ": a read across the end",
                          [&] { return QVariant(plc->read(area.name, lastNumber, kind, across)); });
            // A double word is one number of a 32-bit counter: it crosses only where a number is one word.
            if (area.wordsPerNumber == 1)
                verifyRefused(*plc, where + ": a double word across the end", [&] {
                    return QVariant(plc->write(area.name, lastNumber, kind, 0x5A5A5A5A, 2, 3));
                });
            const int blockWords = 2 * int(area.wordsPerNumber);
            const QByteArray block = QByteArray("A5A5").repeated(blockWords);
            verifyRefused(*plc, where + ": a block write across the end", [&] {
                return QVariant(plc->writeBlock(area.name, lastNumber, kind, block.constData(), blockWords));
            });
            if (!drv::ranges::rangeFor(family, name.text, area.end)) {
                const int past = int(area.end);
                verifyRefused(*plc, where + ": a bit write past the end",
                              [&] { return QVariant(plc->write(area.name, past, 1, 1, 1, 2)); });
                verifyRefused(*plc, where + ": a word write past the end",
                              [&] { return QVariant(plc->write(area.name, past, kind, 0x5A5A, 2, 2)); });
                verifyRefused(*plc, where + ": a double word past the end",
                              [&] { return QVariant(plc->write(area.name, past, kind, 0x5A5A5A5A, 2, 3)); });
            }
        }
    }

    // For every bit area of every map, the image word (or 8-point byte) that holds its first
    // number and the one that holds its last, each read alone as the polling thread asks for
    // them: the ranges keep the read, the driver frames it, and it shows the area's own points,
    // held ON, and 0 for every number outside the area, though the PLC holds the memory on
    // either side of the area ON too.
    void imageEdgesShowOnlyTheAreasPoints_data() { everyEnd_data(); }
    void imageEdgesShowOnlyTheAreasPoints() {
        QFETCH(QString, rig);
        const std::unique_ptr<Rig> plc = rigFor(rig);
        QVERIFY(plc->ok());
        const drv::ranges::Family family = plc->family();
        for (std::size_t i = 0; i < family.count; ++i) {
            const drv::ranges::DeviceRange &area = family.ranges[i];
            const Name name(area.name);
            if (!imageedges::countsPoints(area) || !plc->isBitDevice(area.name)) continue;
            // The area's memory, from its first number that has a place to its last number's.
            std::int64_t placed = area.first;
            while (plc->place(area.name, placed).empty() && placed < area.end)
                ++placed;
            const std::int64_t begin = plc->place(area.name, placed).first;
            const std::int64_t end = plc->place(area.name, area.end - 1).end;
            QVERIFY(end > begin);
            plc->holdOn(begin - 16, begin + 16);
            plc->holdOn(end - 16, end + 16);
            for (const std::int64_t unit : imageedges::edgeUnits(area)) {
                const QByteArray what = rig.toLatin1() + " " + area.name + QByteArray::number(qint64(unit));
                QVERIFY2(drv::ranges::readInRange(family, name.text, std::int32_t(unit), 1, 1),
                         what.constData());
                unsigned shown = 0;
                for (int b = 0; b < 16; ++b) {
                    const std::int64_t n = unit + b;
                    if (drv::ranges::rangeFor(family, name.text, n) == &area && plc->point(area.name, n))
                        shown |= 1u << b;
                }
                QVERIFY2(shown != 0, (what + ": the PLC holds none of the area's points ON").constData());
                QCOMPARE(plc->read(area.name, int(unit), 1, 1),
                         QByteArray::number(shown, 16).toUpper().rightJustified(4, '0'));
            }
        }
    }

    // The edges a user met: each request either does exactly what it names or is refused
    // without a byte on the line.
    void namedEdges_data() {
        QTest::addColumn<QString>("rig");
        QTest::addColumn<QString>("op"); // read, bit (write 1), word (write 0xBEEF), double
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("taken");
        for (const char *model : {"MelA1SH", "MelA2US"}) {
            // M, L and S 8991 lie past the normal area of either map; 8992-8999 are read with the
            // special relays but have no write address.
            for (const int n : {8991, 8992, 8995, 8999})
                QTest::addRow("%s M%d on", model, n) << model << "bit"
                                                     << "M" << n << 1 << false;
            QTest::addRow("%s M9000 on", model) << model << "bit"
                                                << "M" << 9000 << 1 << true;
            QTest::addRow("%s S9255 on", model) << model << "bit"
                                                << "S" << 9255 << 1 << true;
            QTest::addRow("%s M9000 read", model) << model << "read"
                                                  << "M" << 9000 << 1 << true;
            QTest::addRow("%s L9248 read", model) << model << "read"
                                                  << "L" << 9248 << 1 << true;
        }
        QTest::newRow("MelA1SH M2047 on") << "MelA1SH"
                                          << "bit"
                                          << "M" << 2047 << 1 << true;
        QTest::newRow("MelA1SH M2048 on (B0)") << "MelA1SH"
                                               << "bit"
                                               << "M" << 2048 << 1 << false;
        QTest::newRow("MelA1SH D1023 word") << "MelA1SH"
                                            << "word"
                                            << "D" << 1023 << 1 << true;
        QTest::newRow("MelA1SH D1024 word (W0)") << "MelA1SH"
                                                 << "word"
                                                 << "D" << 1024 << 1 << false;
        QTest::newRow("MelA1SH D1023 double (W0)") << "MelA1SH"
                                                   << "double"
                                                   << "D" << 1023 << 1 << false;
        QTest::newRow("MelA2US D8192 word (TN0)") << "MelA2US"
                                                  << "word"
                                                  << "D" << 8192 << 1 << false;
        QTest::newRow("FX2N M3071 forced on") << "FX2N"
                                              << "bit"
                                              << "M" << 3071 << 1 << true;
        QTest::newRow("FX2N M3072 forced on (Y0)") << "FX2N"
                                                   << "bit"
                                                   << "M" << 3072 << 1 << false;
        QTest::newRow("FX2N M3056 x2 (Y0-Y7)") << "FX2N"
                                               << "read"
                                               << "M" << 3056 << 2 << false;
        QTest::newRow("FX2N D8254 x4 (TN0)") << "FX2N"
                                             << "read"
                                             << "D" << 8254 << 4 << false;
        QTest::newRow("FX2 M1536 forced on (CS0)") << "FX2"
                                                   << "bit"
                                                   << "M" << 1536 << 1 << false;
        QTest::newRow("FX-3U D9024 word (M0-M15)") << "FX-3U"
                                                   << "word"
                                                   << "D" << 9024 << 1 << false;
        for (int n = 7665; n <= 7671; ++n)
            QTest::addRow("FX-3U M%d read (M7664-M7679)", n) << "FX-3U"
                                                             << "read"
                                                             << "M" << n << 1 << true;
        for (int n = 7985; n <= 7991; ++n)
            QTest::addRow("FX-3U M%d read", n) << "FX-3U"
                                               << "read"
                                               << "M" << n << 1 << false;
        QTest::newRow("V D8000 read") << "VigorV"
                                      << "read"
                                      << "D" << 8000 << 1 << true;
        QTest::newRow("V D8000 word") << "VigorV"
                                      << "word"
                                      << "D" << 8000 << 1 << true;
        QTest::newRow("V CS256 read") << "VigorV"
                                      << "read"
                                      << "CS" << 256 << 1 << true;
        QTest::newRow("V CS256 on") << "VigorV"
                                    << "bit"
                                    << "CS" << 256 << 1 << true;
        QTest::newRow("V CN2 327 read") << "VigorV"
                                        << "read"
                                        << "CN2" << 327 << 2 << true;
        QTest::newRow("V CN2 327 double") << "VigorV"
                                          << "double"
                                          << "CN2" << 327 << 1 << true;
        QTest::newRow("V CN2 328 read (D0)") << "VigorV"
                                             << "read"
                                             << "CN2" << 328 << 2 << false;
        QTest::newRow("V CN2 328 double (D0)") << "VigorV"
                                               << "double"
                                               << "CN2" << 328 << 1 << false;
    }
    void namedEdges() {
        QFETCH(QString, rig);
        QFETCH(QString, op);
        QFETCH(QString, device);
        QFETCH(int, address);
        QFETCH(int, count);
        QFETCH(bool, taken);
        const std::unique_ptr<Rig> plc = rigFor(rig);
        QVERIFY(plc->ok());
        const QByteArray name = device.toLatin1();
        const drv::ranges::Family family = plc->family();
        const drv::ranges::DeviceRange *area =
            drv::ranges::rangeFor(family, Name(name.constData()).text, address);
        const int kind = plc->isBitDevice(name.constData()) ? 1 : 2;
        const auto run = [&]() -> QVariant {
            if (op == "read") return plc->read(name.constData(), address, kind, count);
            if (op == "bit") return plc->write(name.constData(), address, 1, 1, 1, 2);
            if (op == "word") return plc->write(name.constData(), address, 2, 0xBEEF, 2, 2);
            return plc->write(name.constData(), address, 2, 0x1234BEEF, 2, 3);
        };
        if (!taken) {
            verifyRefused(*plc, name, run);
            return;
        }
        QVERIFY(area);
        const QByteArray before = plc->memory();
        const QVariant result = run();
        if (op == "read") {
            QCOMPARE(result.toByteArray(), expectedText(*plc, *area, address, kind, count));
            return;
        }
        QCOMPARE(result.toInt(), 1);
        if (op == "bit") {
            QVERIFY(plc->forced(name.constData(), address));
        } else {
            QCOMPARE(plc->word(name.constData(), address, 0), std::uint16_t(0xBEEF));
            if (op == "double") QCOMPARE(plc->word(name.constData(), address, 1), std::uint16_t(0x1234));
        }
        QVERIFY(differences(before, plc->memory()) <= 4);
    }

    // The two bytes before the A series' special relays are F248-F255's in map 1: the group of
    // 8992 is read from there for alignment only, and M, L and S 8992-8999 are no device. The
    // PLC holds F250 ON, M9000 ON, D1023 = 0x1234 and W0 = 0xABCD; in map 2 the byte before
    // M9000's (the last of CC) is all ON.
    void aSeriesBytesBeforeTheSpecialRelays_data() {
        QTest::addColumn<QString>("rig");
        QTest::addColumn<QString>("op"); // read (kind 1, one unit), on (then F240 is read)
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("address");
        QTest::addColumn<QByteArray>("shown"); // empty: refused
        QTest::newRow("F240 x1 with F250 ON") << "MelA1SH"
                                              << "read"
                                              << "F" << 240 << QByteArray("0400");
        QTest::newRow("F250 x1") << "MelA1SH"
                                 << "read"
                                 << "F" << 250 << QByteArray("0400");
        QTest::newRow("F255 ON") << "MelA1SH"
                                 << "on"
                                 << "F" << 255 << QByteArray("8400");
        QTest::newRow("F248 ON") << "MelA1SH"
                                 << "on"
                                 << "F" << 248 << QByteArray("0500");
        QTest::newRow("F256 ON (M9000's byte)") << "MelA1SH"
                                                << "on"
                                                << "F" << 256 << QByteArray();
        QTest::newRow("F256 x1") << "MelA1SH"
                                 << "read"
                                 << "F" << 256 << QByteArray();
        for (const char *model : {"MelA1SH", "MelA2US"}) {
            QTest::addRow("%s M9000 x1 with F250 ON", model) << model << "read"
                                                             << "M" << 9000 << QByteArray("0100");
            QTest::addRow("%s S8992 x1", model) << model << "read"
                                                << "S" << 8992 << QByteArray("0100");
            QTest::addRow("%s L8998 ON", model) << model << "on"
                                                << "L" << 8998 << QByteArray();
        }
        QTest::newRow("D1023 bit-kind x1 (W0 asked, not shown)") << "MelA1SH"
                                                                 << "read"
                                                                 << "D" << 1023 << QByteArray("1234");
    }
    void aSeriesBytesBeforeTheSpecialRelays() {
        QFETCH(QString, rig);
        QFETCH(QString, op);
        QFETCH(QString, device);
        QFETCH(int, address);
        QFETCH(QByteArray, shown);
        ARig plc(qPrintable(rig));
        QVERIFY(plc.ok());
        if (rig == "MelA1SH") {
            for (std::uint32_t a = 0x873C; a < 0x8744; ++a)
                plc.setByte(a, 0);
            plc.setByte(0x873E, 0x04); // F250
            plc.setByte(0x8740, 0x01); // M9000
            plc.setByte(0x8FFE, 0x34); // D1023
            plc.setByte(0x8FFF, 0x12);
            plc.setByte(0x9000, 0xCD); // W0
            plc.setByte(0x9001, 0xAB);
        } else {
            plc.setByte(0x9197F, 0xFF); // CC2040-CC2047
            plc.setByte(0x91980, 0x01); // M9000
            plc.setByte(0x91981, 0x00);
        }
        const QByteArray name = device.toLatin1();
        const int kind = 1;
        const auto run = [&]() -> QVariant {
            if (op == "read") return plc.read(name.constData(), address, kind, 1);
            return plc.write(name.constData(), address, 1, 1, 1, 2);
        };
        if (shown.isEmpty()) {
            verifyRefused(plc, name, run);
            return;
        }
        const QVariant result = run();
        if (op == "read") {
            QCOMPARE(result.toByteArray(), shown);
            return;
        }
        QCOMPARE(result.toInt(), 1);
        QCOMPARE(plc.byte(0x873E) >> (address % 8) & 1, 1);
        QCOMPARE(plc.byte(0x8740), std::uint8_t(0x01));
        QCOMPARE(plc.read("F", 240, 1, 1), shown);
    }

    // The last 8 points of every X and Y area read alone: the driver asks for a whole word, as
    // the protocol frames it, and the next device's points in it, which the PLC holds partly
    // ON, show as 0.
    void lastByteOfXAndYReadsAlone_data() {
        QTest::addColumn<QString>("rig");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("next"); // the device whose first points the word's second byte holds
        QTest::addColumn<int>("nextFirst");
        QTest::newRow("FX2 X248") << "FX2"
                                  << "X"
                                  << "Y" << 0;
        QTest::newRow("FX2 Y248") << "FX2"
                                  << "Y"
                                  << "TS" << 0;
        QTest::newRow("FX2N X504") << "FX2N"
                                   << "X"
                                   << "S" << 0;
        QTest::newRow("FX2N Y504") << "FX2N"
                                   << "Y"
                                   << "M" << 8000;
        QTest::newRow("FX-3U X504") << "FX-3U"
                                    << "X"
                                    << "S" << 0;
        QTest::newRow("FX-3U Y504") << "FX-3U"
                                    << "Y"
                                    << "M" << 8000;
        QTest::newRow("V X504") << "VigorV"
                                << "X"
                                << "Y" << 0;
        QTest::newRow("V Y504") << "VigorV"
                                << "Y"
                                << "M" << 0;
        QTest::newRow("DVP X248") << "DeltaDVP"
                                  << "X"
                                  << "Y" << 0;
        QTest::newRow("DVP Y248") << "DeltaDVP"
                                  << "Y"
                                  << "TS" << 0;
    }
    void lastByteOfXAndYReadsAlone() {
        QFETCH(QString, rig);
        QFETCH(QString, device);
        QFETCH(QString, next);
        QFETCH(int, nextFirst);
        const std::unique_ptr<Rig> plc = rigFor(rig);
        QVERIFY(plc->ok());
        const QByteArray name = device.toLatin1(), nextName = next.toLatin1();
        const drv::ranges::DeviceRange *area =
            drv::ranges::rangeFor(plc->family(), Name(name.constData()).text, 0);
        QVERIFY(area);
        const int last = int(area->end - 8);
        unsigned own = 0, nextPoints = 0;
        for (int b = 0; b < 8; ++b) {
            if (plc->point(name.constData(), last + b)) own |= 1u << b;
            if (plc->point(nextName.constData(), nextFirst + b)) nextPoints |= 1u << b;
        }
        QVERIFY2(nextPoints != 0, "the PLC holds none of the next device's points ON");
        const int sent = plc->requests();
        const QByteArray text = plc->read(name.constData(), last, 1, 1);
        QCOMPARE(plc->requests(), sent + 1);
        QCOMPARE(text, QByteArray::number(own, 16).toUpper().rightJustified(4, '0'));
        // Where a read starts at the byte that holds its address, so does a read of any of them;
        // the last two bytes read together as before.
        if (area->group == 8) QCOMPARE(plc->read(name.constData(), last + 7, 1, 1), text);
        QCOMPARE(plc->read(name.constData(), last - 8, 1, 2), expectedText(*plc, *area, last - 8, 1, 2));
    }
};

QTEST_GUILESS_MAIN(MapEdgesTest)
#include "test_mapedges.moc"
