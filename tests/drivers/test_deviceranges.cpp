// The device ranges the poll table and the device monitor check their reads against, held
// against the drivers' own memory maps and against the driver libraries themselves.
//  - For every family that puts its devices into one memory map, and every CPU model's map, each
//    device's area is computed from the driver's address functions: it runs until the map gives
//    no place to the next number, or places it away from the one before (the protocol's own
//    end), or gives its bytes (or force or set-bit addresses) to another device. No two areas
//    overlap, and the range table ends each area there (a few areas that nothing follows for a
//    long way keep their old end, which lies before the next device). A byte is a device's only
//    where one of its numbers is written or read there: the numbers the protocol names as no
//    device (M, L and S 8992-8999 of the A series, M8992-M8999 of the V series, counted only to
//    align a read group) have none.
//  - For every area, both kinds: the last read inside it is framed by the library, a read
//    across its end is refused by the library and by the ranges; so is a read or write before a
//    device's first number. Runs across the places where a family's map breaks, reads and
//    writes alike, are refused.
#include "drivers/common/deviceranges.h"
#include "drivers/deltadvp/dvpmap.h"
#include "drivers/mela/melamap.h"
#include "drivers/melfx/melfxmap.h"
#include "drivers/vigorv/vigorvmap.h"
#include "support/driverlib.h"
#include "support/imageedges.h"

#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

struct Name {
    char text[4] = {};
    explicit Name(const char *name) { std::strncpy(text, name, sizeof text); }
};

// Where one address space of a map places a device number.
using Place = std::function<drv::MemorySpan(const char (&)[4], std::int64_t)>;

struct Space {
    const char *name;
    Place place;
};

// An area the protocol leaves open and nothing follows for a long way: it keeps its old end.
struct KeptEnd {
    const char *device;
    std::int64_t first;
    std::int64_t end;
};

// One CPU model's memory map of one family.
struct MapCase {
    const char *title;
    drv::ranges::Family family;
    std::vector<Space> spaces;
    // Names the protocol gives one memory on purpose (all areas of them that start alike).
    std::vector<std::vector<std::string>> aliases;
    std::vector<KeptEnd> kept;
    // Numbers the protocol names as no device, though a neighbour's read group counts them: no
    // space places them, so no byte of the map is theirs.
    std::vector<KeptEnd> noDevice = {};
};

drv::MemorySpan none(const char (&)[4], std::int64_t) {
    return {};
}

std::vector<Space> fxSpaces(melfx::AddressMap map) {
    // The file registers have a memory of their own, which the other devices' addresses do not reach.
    const auto isR = [](const char(&device)[4]) { return std::strcmp(device, "R") == 0; };
    return {
        {"device memory",
         [=](const char(&d)[4], std::int64_t n) { return isR(d) ? none(d, n) : melfx::bytesOf(map, d, n); }},
        {"file registers",
         [=](const char(&d)[4], std::int64_t n) { return isR(d) ? melfx::bytesOf(map, d, n) : none(d, n); }},
        {"force addresses", [=](const char(&d)[4], std::int64_t n) { return melfx::forceBitOf(map, d, n); }}};
}

std::vector<MapCase> mapCases() {
    const std::vector<std::vector<std::string>> relays = {{"M", "L", "S"}};
    return {
        {"FX2 (map A)", melfx::familyOf(melfx::AddressMap::A), fxSpaces(melfx::AddressMap::A), {}, {}},
        {"FX2N (map B)", melfx::familyOf(melfx::AddressMap::B), fxSpaces(melfx::AddressMap::B), {}, {}},
        {"FX-3U (map C)", melfx::familyOf(melfx::AddressMap::C), fxSpaces(melfx::AddressMap::C), {}, {}},
        {"MelA1SH (map 1)",
         mela::familyOf(mela::Map::One),
         {{"memory", [](const char(&d)[4], std::int64_t n) { return mela::bytesOf(mela::Map::One, d, n); }}},
         relays,
         {{"D", 9000, 9256}, {"V", 0, 7}, {"R", 0, 8192}},
         {{"M", 8992, 9000}, {"L", 8992, 9000}, {"S", 8992, 9000}}},
        {"MelA2US (map 2)",
         mela::familyOf(mela::Map::Two),
         {{"memory", [](const char(&d)[4], std::int64_t n) { return mela::bytesOf(mela::Map::Two, d, n); }}},
         relays,
         {{"M", 8992, 9256},
          {"L", 8992, 9256},
          {"S", 8992, 9256},
          {"D", 9000, 9256},
          {"TN", 0, 2048},
          {"V", 0, 7},
          {"R", 0, 8192}},
         {{"M", 8192, 9000}, {"L", 8192, 9000}, {"S", 8192, 9000}}},
        {"V series",
         vigorv::family(),
         {{"memory", vigorv::bytesOf}, {"set-bit addresses", vigorv::setBitOf}},
         {},
         {{"M", 8992, 9256}},
         {{"M", 8992, 9000}}},
        {"DVP series",
         dvp::family(),
         {{"Modbus addresses", dvp::addressesOf}},
         {{"TS", "TN"}, {"CS", "CN", "CN2"}},
         {}},
    };
}

bool aliases(const MapCase &map, const drv::ranges::DeviceRange &a, const drv::ranges::DeviceRange &b) {
    if (a.first != b.first) return false;
    for (const auto &group : map.aliases)
        if (std::find(group.begin(), group.end(), a.name) != group.end() &&
            std::find(group.begin(), group.end(), b.name) != group.end())
            return true;
    return false;
}

// Far enough that no area of these maps reaches it unless nothing ends it.
constexpr std::int64_t kFar = std::int64_t(1) << 20;

// The first number of an area that has a place in the space (the special relays of map 2 have
// none before 9000), or -1 when the area has none there.
std::int64_t firstPlaced(const Space &space, const drv::ranges::DeviceRange &area) {
    const Name name(area.name);
    for (std::int64_t n = area.first; n < area.first + 16; ++n)
        if (!space.place(name.text, n).empty()) return n;
    return -1;
}

// The addresses an area of the table takes in the space.
drv::MemorySpan takes(const Space &space, const drv::ranges::DeviceRange &area) {
    const std::int64_t first = firstPlaced(space, area);
    const Name name(area.name);
    if (first < 0 || first >= area.end) return {};
    return {space.place(name.text, first).first, space.place(name.text, area.end - 1).end};
}

// Where an area starting at the table's first number ends in one space: at the first number the
// formula places nowhere or away from the number before, or whose addresses run into the start
// of another area of the map. kFar when nothing ends it; -1 when the area has no place there.
std::int64_t areaEnd(const MapCase &map, const Space &space, const drv::ranges::DeviceRange &area) {
    const std::int64_t start = firstPlaced(space, area);
    if (start < 0) return -1;
    const Name name(area.name);
    drv::MemorySpan previous = space.place(name.text, start);
    std::int64_t boundary = INT64_MAX;
    for (std::size_t i = 0; i < map.family.count; ++i) {
        const drv::ranges::DeviceRange &other = map.family.ranges[i];
        if (&other == &area || aliases(map, area, other)) continue;
        const drv::MemorySpan at = takes(space, other);
        if (!at.empty() && at.first > previous.first) boundary = std::min(boundary, at.first);
    }
    std::int64_t n = start + 1;
    for (; n < start + kFar; ++n) {
        const drv::MemorySpan at = space.place(name.text, n);
        if (at.empty() || (at.first != previous.first && at.first != previous.end) || at.end > boundary)
            break;
        previous = at;
    }
    return n < start + kFar ? n : kFar;
}

bool overlap(const drv::MemorySpan &a, const drv::MemorySpan &b) {
    return !a.empty() && !b.empty() && a.first < b.end && b.first < a.end;
}

struct Read {
    std::int64_t address;
    std::uint8_t kind;
    std::uint16_t count;
};

// The count a read of one unit of `kind` takes: whole numbers of the 32-bit counters.
std::uint16_t unitCount(const drv::ranges::DeviceRange &range, std::uint8_t kind) {
    return kind == 2 || range.bitPoints == 1 ? std::uint16_t(range.wordsPerNumber) : std::uint16_t(1);
}

// The last read of one unit of `kind` that lies inside the area (its counted units, where the
// driver shows 0 past the end); count 0 when the area cannot hold one.
Read lastReadInside(const drv::ranges::DeviceRange &range, std::uint8_t kind) {
    const std::uint16_t count = unitCount(range, kind);
    const std::int64_t span = drv::ranges::spanInArea(range, kind, count);
    const std::int64_t room = drv::ranges::readLimit(range) - range.first - span;
    if (room < 0) return {range.first, kind, 0};
    return {range.first + room / range.group * range.group, kind, count};
}

// A read from the area's last number that runs past where its runs may end.
Read readAcross(const drv::ranges::DeviceRange &range, std::uint8_t kind) {
    const std::int64_t start = drv::ranges::readStart(range, range.end - 1);
    std::uint16_t count = 1;
    while (start + drv::ranges::spanInArea(range, kind, count) <= drv::ranges::readLimit(range))
        ++count;
    return {range.end - 1, kind, count};
}

bool inRanges(const drv::ranges::Family &family, const char *device, const Read &read) {
    const Name name(device);
    return drv::ranges::readInRange(family, name.text, std::int32_t(read.address), read.kind, read.count);
}

QByteArray describe(const char *device, const Read &read) {
    return QByteArray(device) + " " + QByteArray::number(qint64(read.address)) + " kind " +
           QByteArray::number(read.kind) + " x" + QByteArray::number(read.count);
}

} // namespace

class DeviceRangesTest : public QObject {
    Q_OBJECT
private:
    // Whether the model's settings text gets the read framed.
    static bool framed(DriverLib &driver, const char *device, const Read &read, const QString &model) {
        const drv::ReadRequest request = readRequest(1, device, int(read.address), 1, read.kind, read.count);
        CountingPort port;
        driver.onReaddata(&port, &request, qPrintable(model));
        return port.sent > 0;
    }
    // Whether a bit write or a whole-value write to `address` is framed with the model.
    static bool writeFramed(DriverLib &driver, const char *device, std::int64_t address,
                            const QString &model) {
        for (const int mode : {1, 2}) {
            const drv::WriteRequest request = writeRequest(1, device, int(address), 1, mode, mode, 2);
            CountingPort port;
            driver.onWritedata(&port, &request, 1, 1, std::uint8_t(mode), qPrintable(model));
            if (port.sent > 0) return true;
        }
        return false;
    }

private slots:
    void areasFollowTheMaps_data() {
        QTest::addColumn<int>("which");
        const std::vector<MapCase> cases = mapCases();
        for (std::size_t i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].title) << int(i);
    }
    void areasFollowTheMaps() {
        QFETCH(int, which);
        const MapCase map = mapCases()[std::size_t(which)];
        QVERIFY(map.family.known());
        for (const KeptEnd &gap : map.noDevice) {
            const Name name(gap.device);
            for (std::int64_t n = gap.first; n < gap.end; ++n)
                for (const Space &space : map.spaces)
                    QVERIFY2(
                        space.place(name.text, n).empty(),
                        qPrintable(
                            QStringLiteral("%1%2 has a place in %3").arg(gap.device).arg(n).arg(space.name)));
            // The numbers on either side are devices: the protocol's own ends of the areas.
            for (const std::int64_t n : {gap.first - 1, gap.end})
                QVERIFY2(std::any_of(map.spaces.begin(), map.spaces.end(),
                                     [&](const Space &space) { return !space.place(name.text, n).empty(); }),
                         qPrintable(QStringLiteral("%1%2 has no place").arg(gap.device).arg(n)));
        }
        for (std::size_t i = 0; i < map.family.count; ++i) {
            const drv::ranges::DeviceRange &area = map.family.ranges[i];
            const QByteArray what = QByteArray(area.name) + " from " + QByteArray::number(qint64(area.first));
            // Where the map ends the area: the first end of any space it has a place in.
            std::int64_t end = INT64_MAX;
            for (const Space &space : map.spaces) {
                const std::int64_t spaceEnd = areaEnd(map, space, area);
                if (spaceEnd >= 0) end = std::min(end, spaceEnd);
            }
            QVERIFY2(end != INT64_MAX, what.constData());
            const auto kept = std::find_if(map.kept.begin(), map.kept.end(), [&](const KeptEnd &k) {
                return std::strcmp(k.device, area.name) == 0 && k.first == area.first;
            });
            if (kept != map.kept.end()) {
                QVERIFY2(kept->end <= end, what.constData());
                QCOMPARE(area.end, kept->end);
            } else {
                QVERIFY2(end < kFar, what.constData());
                if (area.end != end)
                    qWarning("%s: the map ends it at %lld", what.constData(), (long long)end);
                QCOMPARE(area.end, end);
            }
            // No two areas share an address in any space, but for the names given one memory.
            for (std::size_t j = i + 1; j < map.family.count; ++j) {
                const drv::ranges::DeviceRange &other = map.family.ranges[j];
                if (aliases(map, area, other)) continue;
                for (const Space &space : map.spaces)
                    QVERIFY2(!overlap(takes(space, area), takes(space, other)),
                             (what + " and " + other.name + " from " +
                              QByteArray::number(qint64(other.first)) + " in " + space.name)
                                 .constData());
            }
        }
    }

    void rangesMatchTheLibraries_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("model");
        for (const char *model : {"FX2", "FX2N", "FX-3U"})
            QTest::addRow("FX programming port, %s", model) << "MelFX" << model;
        QTest::newRow("A series, map 1") << "MelA"
                                         << "MelA1SH";
        QTest::newRow("A series, map 2") << "MelA"
                                         << "MelA2US";
        QTest::newRow("DVP series") << "DeltaDVP"
                                    << "";
        QTest::newRow("S7x200") << "S7x200"
                                << "";
        QTest::newRow("S7x300") << "S7x300"
                                << "";
        QTest::newRow("Modbus RTU master") << "ModbusRtuM"
                                           << "";
        QTest::newRow("FX computer link") << "FxModule"
                                          << "";
        QTest::newRow("FP series") << "PanaFP"
                                   << "";
        QTest::newRow("CJ1 series") << "OmCJ1"
                                    << "";
        QTest::newRow("host link C mode") << "OmHost"
                                          << "";
        QTest::newRow("V series") << "VigorV"
                                  << "";
        QTest::newRow("FB series") << "FaconFB"
                                   << "";
    }
    void rangesMatchTheLibraries() {
        QFETCH(QString, library);
        QFETCH(QString, model);
        DriverLib driver(library);
        QVERIFY2(driver.ok(), qPrintable(driver.errorString()));
        const drv::ranges::Family family = drv::ranges::familyFor(library.toStdString(), model.toStdString());
        QVERIFY(family.known());
        for (std::size_t i = 0; i < family.count; ++i) {
            const drv::ranges::DeviceRange &range = family.ranges[i];
            for (const std::uint8_t kind : {1, 2}) {
                // The timer and counter flags of the host links are read as bits only.
                const bool flagsOnly = (library == "OmCJ1" || library == "OmHost") && range.bitPoints > 1;
                // The FB series reads its 32-bit counters as whole registers only.
                const bool registersOnly = library == "FaconFB" && range.wordsPerNumber == 2;
                const Read last = lastReadInside(range, kind);
                const Read across = readAcross(range, kind);
                if (!(flagsOnly && kind == 2) && !(registersOnly && kind == 1) && last.count > 0) {
                    QVERIFY2(framed(driver, range.name, last, model), describe(range.name, last).constData());
                    QVERIFY2(inRanges(family, range.name, last), describe(range.name, last).constData());
                }
                QVERIFY2(!framed(driver, range.name, across, model),
                         describe(range.name, across).constData());
                QVERIFY2(!inRanges(family, range.name, across), describe(range.name, across).constData());
                const Name name(range.name);
                if (!drv::ranges::rangeFor(family, name.text, range.first - 1)) {
                    const Read before = {range.first - 1, kind, std::max<std::uint16_t>(last.count, 1)};
                    QVERIFY2(!framed(driver, range.name, before, model),
                             describe(range.name, before).constData());
                    QVERIFY2(!inRanges(family, range.name, before), describe(range.name, before).constData());
                    QVERIFY2(!writeFramed(driver, range.name, range.first - 1, model), range.name);
                }
            }
        }
    }

    // The image word (or byte) that holds each bit area's first number, and the one that holds
    // its last, read alone as the polling thread and the screens' read lists ask for them: every
    // family's poll-list filter keeps them and its library frames them.
    void imageEdgesOfEveryBitArea_data() {
        rangesMatchTheLibraries_data();
        QTest::newRow("Modbus ASCII master") << "ModbusAsciiM"
                                             << "";
    }
    void imageEdgesOfEveryBitArea() {
        QFETCH(QString, library);
        QFETCH(QString, model);
        DriverLib driver(library);
        QVERIFY2(driver.ok(), qPrintable(driver.errorString()));
        const drv::ranges::Family family = drv::ranges::familyFor(library.toStdString(), model.toStdString());
        QVERIFY(family.known());
        int edges = 0;
        for (std::size_t i = 0; i < family.count; ++i) {
            const drv::ranges::DeviceRange &area = family.ranges[i];
            const Name name(area.name ? area.name : "");
            if (!imageedges::countsPoints(area) ||
                (library == "DeltaDVP" && !dvp::deviceFor(name.text)->bitWritable))
                continue;
            for (const std::int64_t unit : imageedges::edgeUnits(area)) {
                const Read read{unit, 1, 1};
                QVERIFY2(inRanges(family, area.name, read), describe(area.name, read).constData());
                QVERIFY2(framed(driver, area.name, read, model), describe(area.name, read).constData());
                ++edges;
            }
        }
        // The FB series counts no device in points; every other family does.
        QCOMPARE(edges > 0, library != "FaconFB");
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
        struct FxMap {
            const char *model;
            int mEnd; // where M below 8000 meets the next device
        };
        for (const FxMap &fx : {FxMap{"FX2", 1536}, FxMap{"FX2N", 3072}, FxMap{"FX-3U", 7680}}) {
            const QString m = QString::fromLatin1(fx.model);
            const char *model = fx.model;
            QTest::addRow("%s D7999 x2", model) << "MelFX" << m << "D" << 7999 << 2 << 2 << false;
            QTest::addRow("%s D7998 x2", model) << "MelFX" << m << "D" << 7998 << 2 << 2 << true;
            QTest::addRow("%s D8000 x2", model) << "MelFX" << m << "D" << 8000 << 2 << 2 << true;
            QTest::addRow("%s M8000 bits x2", model) << "MelFX" << m << "M" << 8000 << 1 << 2 << true;
            // A bit read starts at the byte that holds its address: one unit from any point of
            // the last byte but one covers the last 16 points.
            for (int k = 0; k < 8; ++k) {
                const int address = fx.mEnd - 16 + k;
                QTest::addRow("%s M%d bits x1", model, address)
                    << "MelFX" << m << "M" << address << 1 << 1 << true;
            }
            QTest::addRow("%s M%d bits x1", model, fx.mEnd - 8)
                << "MelFX" << m << "M" << fx.mEnd - 8 << 1 << 1 << false;
            QTest::addRow("%s M%d as a word", model, fx.mEnd - 16)
                << "MelFX" << m << "M" << fx.mEnd - 16 << 2 << 1 << true;
            QTest::addRow("%s M%d as words x2", model, fx.mEnd - 16)
                << "MelFX" << m << "M" << fx.mEnd - 16 << 2 << 2 << false;
            QTest::addRow("%s M%d bits x1", model, fx.mEnd)
                << "MelFX" << m << "M" << fx.mEnd << 1 << 1 << false;
            // Whatever the map, M7984-M7999 lie beyond M's area: another device's bytes.
            for (int address = 7985; address <= 7991; ++address)
                QTest::addRow("%s M%d bits x1", model, address)
                    << "MelFX" << m << "M" << address << 1 << 1 << false;
        }
        QTest::newRow("FX2N M3056 bits x2 (Y0-Y7 as M3072)") << "MelFX"
                                                             << "FX2N"
                                                             << "M" << 3056 << 1 << 2 << false;
        QTest::newRow("FX2N D8254 x4 (TN0 as D8256)") << "MelFX"
                                                      << "FX2N"
                                                      << "D" << 8254 << 2 << 4 << false;
        QTest::newRow("FX2N D8252 x4") << "MelFX"
                                       << "FX2N"
                                       << "D" << 8252 << 2 << 4 << true;
        // X goes out in whole words: one byte is read with the byte after it.
        QTest::newRow("FX2N X496 bits x1") << "MelFX"
                                           << "FX2N"
                                           << "X" << 496 << 1 << 1 << true;
        // The last byte reads alone: the byte after it (S0-S7) is asked for and shown as 0.
        QTest::newRow("FX2N X504 bits x1 (S0-S7 asked, shown as 0)") << "MelFX"
                                                                     << "FX2N"
                                                                     << "X" << 504 << 1 << 1 << true;
        QTest::newRow("FX2N X504 bits x2") << "MelFX"
                                           << "FX2N"
                                           << "X" << 504 << 1 << 2 << false;
        QTest::newRow("FX2N X504 as a word") << "MelFX"
                                             << "FX2N"
                                             << "X" << 504 << 2 << 1 << false;
        for (const char *model : {"FX2N", "FX-3U"})
            for (const char *device : {"X", "Y"})
                QTest::addRow("%s %s511 bits x1", model, device)
                    << "MelFX" << model << device << 511 << 1 << 1 << true;
        for (const char *device : {"X", "Y"}) {
            QTest::addRow("FX2 %s255 bits x1", device) << "MelFX"
                                                       << "FX2" << device << 255 << 1 << 1 << true;
            QTest::addRow("FX2 %s248 bits x3", device) << "MelFX"
                                                       << "FX2" << device << 248 << 1 << 3 << false;
            QTest::addRow("V %s504 bits x1", device) << "VigorV"
                                                     << "" << device << 504 << 1 << 1 << true;
            QTest::addRow("V %s504 bits x2", device) << "VigorV"
                                                     << "" << device << 504 << 1 << 2 << false;
            QTest::addRow("DVP %s248 bits x1", device) << "DeltaDVP"
                                                       << "" << device << 248 << 1 << 1 << true;
            QTest::addRow("DVP %s249 bits x1", device) << "DeltaDVP"
                                                       << "" << device << 249 << 1 << 1 << false;
        }
        QTest::newRow("FX2N X496 bits x3") << "MelFX"
                                           << "FX2N"
                                           << "X" << 496 << 1 << 3 << false;
        QTest::newRow("FX2N X512 (S0)") << "MelFX"
                                        << "FX2N"
                                        << "X" << 512 << 1 << 1 << false;
        QTest::newRow("FX2N CN2 327 x2") << "MelFX"
                                         << "FX2N"
                                         << "CN2" << 327 << 2 << 2 << true;
        QTest::newRow("FX2N CN2 327 x4") << "MelFX"
                                         << "FX2N"
                                         << "CN2" << 327 << 2 << 4 << false;
        QTest::newRow("FX2N CN2 328 (D8000)") << "MelFX"
                                              << "FX2N"
                                              << "CN2" << 328 << 2 << 2 << false;
        QTest::newRow("FX2 M1536 (CS0)") << "MelFX"
                                         << "FX2"
                                         << "M" << 1536 << 1 << 1 << false;
        QTest::newRow("FX-3U D9020 x4") << "MelFX"
                                        << "FX-3U"
                                        << "D" << 9020 << 2 << 4 << true;
        QTest::newRow("FX-3U D9024 (M0-M15)") << "MelFX"
                                              << "FX-3U"
                                              << "D" << 9024 << 2 << 1 << false;
        QTest::newRow("FX-3U R32266 bits x33 (whole words)") << "MelFX"
                                                             << "FX-3U"
                                                             << "R" << 32266 << 1 << 33 << true;
        QTest::newRow("FX-3U R32767 x2") << "MelFX"
                                         << "FX-3U"
                                         << "R" << 32767 << 2 << 2 << false;
        QTest::newRow("DVP M1520 bits x2") << "DeltaDVP"
                                           << ""
                                           << "M" << 1520 << 1 << 2 << false;
        QTest::newRow("DVP M1520 bits x1") << "DeltaDVP"
                                           << ""
                                           << "M" << 1520 << 1 << 1 << true;
        QTest::newRow("DVP M1536 bits x1") << "DeltaDVP"
                                           << ""
                                           << "M" << 1536 << 1 << 1 << true;
        QTest::newRow("DVP D4095 x2") << "DeltaDVP"
                                      << ""
                                      << "D" << 4095 << 2 << 2 << false;
        QTest::newRow("DVP D4094 x2") << "DeltaDVP"
                                      << ""
                                      << "D" << 4094 << 2 << 2 << true;
        QTest::newRow("DVP D4096 x2") << "DeltaDVP"
                                      << ""
                                      << "D" << 4096 << 2 << 2 << true;
        QTest::newRow("DVP D12287") << "DeltaDVP"
                                    << ""
                                    << "D" << 12287 << 2 << 1 << true;
        QTest::newRow("DVP D12287 x2 (M1536)") << "DeltaDVP"
                                               << ""
                                               << "D" << 12287 << 2 << 2 << false;
        QTest::newRow("DVP S1008 bits x1") << "DeltaDVP"
                                           << ""
                                           << "S" << 1008 << 1 << 1 << true;
        QTest::newRow("DVP S1009 bits x1 (X0)") << "DeltaDVP"
                                                << ""
                                                << "S" << 1009 << 1 << 1 << false;
        QTest::newRow("DVP TS496 bits x1") << "DeltaDVP"
                                           << ""
                                           << "TS" << 496 << 1 << 1 << true;
        QTest::newRow("DVP TN512 (M0)") << "DeltaDVP"
                                        << ""
                                        << "TN" << 512 << 2 << 1 << false;
        // X and Y bytes go out as 16 coils: the last byte is read with Y0-Y7, shown as 0.
        QTest::newRow("DVP X240 bits x1") << "DeltaDVP"
                                          << ""
                                          << "X" << 240 << 1 << 1 << true;
        QTest::newRow("DVP X248 bits x1 (Y0-Y7 asked, shown as 0)") << "DeltaDVP"
                                                                    << ""
                                                                    << "X" << 248 << 1 << 1 << true;
        QTest::newRow("DVP X248 bits x2") << "DeltaDVP"
                                          << ""
                                          << "X" << 248 << 1 << 2 << false;
        // A word read of X asks for one register per two words: 11 words from X247 are six.
        QTest::newRow("DVP X247 as words x11") << "DeltaDVP"
                                               << ""
                                               << "X" << 247 << 2 << 11 << true;
        QTest::newRow("DVP X251 as words x11") << "DeltaDVP"
                                               << ""
                                               << "X" << 251 << 2 << 11 << false;
        for (const char *model : {"MelA1SH", "MelA2US"}) {
            const QString m = QString::fromLatin1(model);
            QTest::addRow("%s M8976 bits x2", model) << "MelA" << m << "M" << 8976 << 1 << 2 << false;
            QTest::addRow("%s S8976 as words x2", model) << "MelA" << m << "S" << 8976 << 2 << 2 << false;
            QTest::addRow("%s M8992 bits x2", model) << "MelA" << m << "M" << 8992 << 1 << 2 << true;
            QTest::addRow("%s M9000 bits x1", model) << "MelA" << m << "M" << 9000 << 1 << 1 << true;
            QTest::addRow("%s D9000 x2", model) << "MelA" << m << "D" << 9000 << 2 << 2 << true;
            QTest::addRow("%s D8999 (not a device)", model) << "MelA" << m << "D" << 8999 << 2 << 1 << false;
            // The top special relays: the group the area's end cuts is read short.
            QTest::addRow("%s M9248 bits x1", model) << "MelA" << m << "M" << 9248 << 1 << 1 << true;
            QTest::addRow("%s L9255 as a word", model) << "MelA" << m << "L" << 9255 << 2 << 1 << true;
            QTest::addRow("%s M9248 bits x2", model) << "MelA" << m << "M" << 9248 << 1 << 2 << false;
            QTest::addRow("%s M8992 bits x17", model) << "MelA" << m << "M" << 8992 << 1 << 17 << true;
            QTest::addRow("%s M9256", model) << "MelA" << m << "M" << 9256 << 1 << 1 << false;
        }
        QTest::newRow("MelA1SH M2047 bits x1 (the group of 2032)") << "MelA"
                                                                   << "MelA1SH"
                                                                   << "M" << 2047 << 1 << 1 << true;
        QTest::newRow("MelA1SH M2048 (B0)") << "MelA"
                                            << "MelA1SH"
                                            << "M" << 2048 << 1 << 1 << false;
        QTest::newRow("MelA1SH D1023") << "MelA"
                                       << "MelA1SH"
                                       << "D" << 1023 << 2 << 1 << true;
        QTest::newRow("MelA1SH D1024 (W0)") << "MelA"
                                            << "MelA1SH"
                                            << "D" << 1024 << 2 << 1 << false;
        // A bit read of a word device asks for two words a unit in map 1 and shows the first:
        // the last word of every word device reads alone.
        QTest::newRow("MelA1SH D1022 bits x1") << "MelA"
                                               << "MelA1SH"
                                               << "D" << 1022 << 1 << 1 << true;
        QTest::newRow("MelA1SH D1022 bits x2") << "MelA"
                                               << "MelA1SH"
                                               << "D" << 1022 << 1 << 2 << true;
        QTest::newRow("MelA1SH D1023 bits x2 (W0)") << "MelA"
                                                    << "MelA1SH"
                                                    << "D" << 1023 << 1 << 2 << false;
        struct LastWord {
            const char *device;
            int number;
        };
        for (const LastWord &w :
             {LastWord{"D", 1023}, LastWord{"W", 1023}, LastWord{"TN", 255}, LastWord{"CN", 255},
              LastWord{"A", 1}, LastWord{"Z", 0}, LastWord{"V", 6}, LastWord{"D", 9255}, LastWord{"R", 8191}})
            QTest::addRow("MelA1SH %s%d bits x1", w.device, w.number)
                << "MelA"
                << "MelA1SH" << w.device << w.number << 1 << 1 << true;
        // F runs to F255: the two bytes before M9000's are F248-F255's.
        for (const int n : {240, 248, 250, 255})
            QTest::addRow("MelA1SH F%d bits x1", n) << "MelA"
                                                    << "MelA1SH"
                                                    << "F" << n << 1 << 1 << true;
        QTest::newRow("MelA1SH F255 as a word") << "MelA"
                                                << "MelA1SH"
                                                << "F" << 255 << 2 << 1 << true;
        QTest::newRow("MelA1SH F240 bits x2") << "MelA"
                                              << "MelA1SH"
                                              << "F" << 240 << 1 << 2 << false;
        QTest::newRow("MelA1SH F256 (M9000)") << "MelA"
                                              << "MelA1SH"
                                              << "F" << 256 << 1 << 1 << false;
        QTest::newRow("MelA2US M8191 bits x1") << "MelA"
                                               << "MelA2US"
                                               << "M" << 8191 << 1 << 1 << true;
        QTest::newRow("MelA2US M8192 (not a device)") << "MelA"
                                                      << "MelA2US"
                                                      << "M" << 8192 << 1 << 1 << false;
        QTest::newRow("MelA2US D8191") << "MelA"
                                       << "MelA2US"
                                       << "D" << 8191 << 2 << 1 << true;
        QTest::newRow("MelA2US D8192 (TN0)") << "MelA"
                                             << "MelA2US"
                                             << "D" << 8192 << 2 << 1 << false;
        QTest::newRow("MelA2US X16368 bits x1") << "MelA"
                                                << "MelA2US"
                                                << "X" << 16368 << 1 << 1 << true;
        QTest::newRow("V M5104 bits x2") << "VigorV"
                                         << ""
                                         << "M" << 5104 << 1 << 2 << false;
        QTest::newRow("V M5104 bits x1") << "VigorV"
                                         << ""
                                         << "M" << 5104 << 1 << 1 << true;
        QTest::newRow("V M6000 bits x1 (no such M)") << "VigorV"
                                                     << ""
                                                     << "M" << 6000 << 1 << 1 << false;
        QTest::newRow("V M9000 bits x1") << "VigorV"
                                         << ""
                                         << "M" << 9000 << 1 << 1 << true;
        QTest::newRow("V D7999 x2") << "VigorV"
                                    << ""
                                    << "D" << 7999 << 2 << 2 << true;
        QTest::newRow("V D8000") << "VigorV"
                                 << ""
                                 << "D" << 8000 << 2 << 1 << true;
        QTest::newRow("V D8998 x2") << "VigorV"
                                    << ""
                                    << "D" << 8998 << 2 << 2 << true;
        QTest::newRow("V D8999 x2") << "VigorV"
                                    << ""
                                    << "D" << 8999 << 2 << 2 << false;
        QTest::newRow("V D9000 x2") << "VigorV"
                                    << ""
                                    << "D" << 9000 << 2 << 2 << true;
        QTest::newRow("V CS256 bits x1") << "VigorV"
                                         << ""
                                         << "CS" << 256 << 1 << 1 << true;
        QTest::newRow("V CS496 bits x1") << "VigorV"
                                         << ""
                                         << "CS" << 496 << 1 << 1 << true;
        QTest::newRow("V CS504 bits x1 (M9000)") << "VigorV"
                                                 << ""
                                                 << "CS" << 504 << 1 << 1 << false;
        QTest::newRow("V CN255") << "VigorV"
                                 << ""
                                 << "CN" << 255 << 2 << 1 << true;
        QTest::newRow("V CN256 (D9000)") << "VigorV"
                                         << ""
                                         << "CN" << 256 << 2 << 1 << false;
        // A 32-bit counter holds two words: three words from 326 are the counters 326 and 327.
        for (const int kind : {1, 2}) {
            QTest::addRow("V CN2 326 x3 kind %d", kind) << "VigorV"
                                                        << ""
                                                        << "CN2" << 326 << kind << 3 << true;
            QTest::addRow("V CN2 327 x2 kind %d", kind) << "VigorV"
                                                        << ""
                                                        << "CN2" << 327 << kind << 2 << true;
            QTest::addRow("V CN2 327 x3 kind %d", kind) << "VigorV"
                                                        << ""
                                                        << "CN2" << 327 << kind << 3 << false;
            QTest::addRow("V CN2 328 kind %d", kind) << "VigorV"
                                                     << ""
                                                     << "CN2" << 328 << kind << 2 << false;
        }
        QTest::newRow("S7x200 VW65535 x2") << "S7x200"
                                           << ""
                                           << "VW" << 65535 << 2 << 2 << false;
        QTest::newRow("S7x200 VW65535 x1") << "S7x200"
                                           << ""
                                           << "VW" << 65535 << 2 << 1 << false;
        QTest::newRow("S7x200 VW65534 x1") << "S7x200"
                                           << ""
                                           << "VW" << 65534 << 2 << 1 << true;
        QTest::newRow("S7x200 V655340 as a word") << "S7x200"
                                                  << ""
                                                  << "V" << 655340 << 2 << 1 << true;
        QTest::newRow("S7x200 V655350 as a word") << "S7x200"
                                                  << ""
                                                  << "V" << 655350 << 2 << 1 << false;
        QTest::newRow("S7x200 TN65535 x2") << "S7x200"
                                           << ""
                                           << "TN" << 65535 << 2 << 2 << false;
        QTest::newRow("S7x300 MW65535 x2") << "S7x300"
                                           << ""
                                           << "MW" << 65535 << 2 << 2 << false;
        QTest::newRow("S7x300 MW65532 x17") << "S7x300"
                                            << ""
                                            << "MW" << 65532 << 2 << 17 << false;
        QTest::newRow("S7x300 MW65534 x1") << "S7x300"
                                           << ""
                                           << "MW" << 65534 << 2 << 1 << true;
        QTest::newRow("S7x300 T65535 x2") << "S7x300"
                                          << ""
                                          << "T" << 65535 << 2 << 2 << false;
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
        const drv::ranges::Family family = drv::ranges::familyFor(library.toStdString(), model.toStdString());
        QCOMPARE(inRanges(family, name.constData(), read), fits);
        QCOMPARE(framed(driver, name.constData(), read, model), fits);
    }

    // Writes that would run from one area of a device into the next (or into another device)
    // are sent nowhere; the same write a little lower is.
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
        }
        QTest::newRow("FX2N M3040 block of 3") << "MelFX"
                                               << "FX2N"
                                               << "M" << 3040 << 1 << 3 << false;
        QTest::newRow("FX2N M3040 block of 2") << "MelFX"
                                               << "FX2N"
                                               << "M" << 3040 << 1 << 2 << true;
        QTest::newRow("FX2N D8254 block of 3") << "MelFX"
                                               << "FX2N"
                                               << "D" << 8254 << 2 << 3 << false;
        QTest::newRow("MelA1SH D1022 double word") << "MelA"
                                                   << "MelA1SH"
                                                   << "D" << 1022 << 2 << 2 << true;
        QTest::newRow("MelA1SH D1023 double word") << "MelA"
                                                   << "MelA1SH"
                                                   << "D" << 1023 << 2 << 2 << false;
        QTest::newRow("MelA1SH M2016 block of 2") << "MelA"
                                                  << "MelA1SH"
                                                  << "M" << 2016 << 1 << 2 << true;
        QTest::newRow("MelA1SH M2016 block of 3") << "MelA"
                                                  << "MelA1SH"
                                                  << "M" << 2016 << 1 << 3 << false;
        // F240-F255 are one word of F; the next word is M9000-M9015's.
        QTest::newRow("MelA1SH F240 block of 1") << "MelA"
                                                 << "MelA1SH"
                                                 << "F" << 240 << 1 << 1 << true;
        QTest::newRow("MelA1SH F240 block of 2") << "MelA"
                                                 << "MelA1SH"
                                                 << "F" << 240 << 1 << 2 << false;
        // A write never changes a byte outside its device: a word from the last byte of X is refused.
        QTest::newRow("FX2N X496 block of 1") << "MelFX"
                                              << "FX2N"
                                              << "X" << 496 << 1 << 1 << true;
        QTest::newRow("FX2N X504 block of 1") << "MelFX"
                                              << "FX2N"
                                              << "X" << 504 << 1 << 1 << false;
        QTest::newRow("DVP X240 block of 1") << "DeltaDVP"
                                             << ""
                                             << "X" << 240 << 1 << 1 << true;
        QTest::newRow("DVP X248 block of 1") << "DeltaDVP"
                                             << ""
                                             << "X" << 248 << 1 << 1 << false;
        QTest::newRow("V X504 block of 1") << "VigorV"
                                           << ""
                                           << "X" << 504 << 1 << 1 << false;
        QTest::newRow("MelA2US D8190 double word") << "MelA"
                                                   << "MelA2US"
                                                   << "D" << 8190 << 2 << 2 << true;
        QTest::newRow("MelA2US D8191 double word") << "MelA"
                                                   << "MelA2US"
                                                   << "D" << 8191 << 2 << 2 << false;
        for (const char *model : {"MelA1SH", "MelA2US"}) {
            const QString m = QString::fromLatin1(model);
            QTest::addRow("%s D8999 double word", model) << "MelA" << m << "D" << 8999 << 2 << 2 << false;
            QTest::addRow("%s M8992 block of 2", model) << "MelA" << m << "M" << 8992 << 1 << 2 << false;
            QTest::addRow("%s M9000 block of 2", model) << "MelA" << m << "M" << 9000 << 1 << 2 << true;
            QTest::addRow("%s M9224 block of 2", model) << "MelA" << m << "M" << 9224 << 1 << 2 << true;
            QTest::addRow("%s M9240 block of 2", model) << "MelA" << m << "M" << 9240 << 1 << 2 << false;
        }
        QTest::newRow("V D7999 double word") << "VigorV"
                                             << ""
                                             << "D" << 7999 << 2 << 2 << true;
        QTest::newRow("V D8998 double word") << "VigorV"
                                             << ""
                                             << "D" << 8998 << 2 << 2 << true;
        QTest::newRow("V D8999 double word") << "VigorV"
                                             << ""
                                             << "D" << 8999 << 2 << 2 << false;
        QTest::newRow("V CN254 double word") << "VigorV"
                                             << ""
                                             << "CN" << 254 << 2 << 2 << true;
        QTest::newRow("V CN255 double word (CN2 200)") << "VigorV"
                                                       << ""
                                                       << "CN" << 255 << 2 << 2 << false;
        QTest::newRow("DVP D4095 double word") << "DeltaDVP"
                                               << ""
                                               << "D" << 4095 << 2 << 2 << false;
        QTest::newRow("DVP D4094 double word") << "DeltaDVP"
                                               << ""
                                               << "D" << 4094 << 2 << 2 << true;
        QTest::newRow("DVP D12286 double word") << "DeltaDVP"
                                                << ""
                                                << "D" << 12286 << 2 << 2 << true;
        QTest::newRow("DVP D12287 double word") << "DeltaDVP"
                                                << ""
                                                << "D" << 12287 << 2 << 2 << false;
        QTest::newRow("DVP M1504 block of 3") << "DeltaDVP"
                                              << ""
                                              << "M" << 1504 << 1 << 3 << false;
        QTest::newRow("DVP M1504 block of 2") << "DeltaDVP"
                                              << ""
                                              << "M" << 1504 << 1 << 2 << true;
        QTest::newRow("S7x200 VW65534 double word") << "S7x200"
                                                    << ""
                                                    << "VW" << 65534 << 2 << 2 << false;
        QTest::newRow("S7x200 VW65532 double word") << "S7x200"
                                                    << ""
                                                    << "VW" << 65532 << 2 << 2 << true;
        QTest::newRow("S7x300 MW65534 block of 2") << "S7x300"
                                                   << ""
                                                   << "MW" << 65534 << 2 << 3 << false;
        QTest::newRow("S7x300 MW65530 block of 3") << "S7x300"
                                                   << ""
                                                   << "MW" << 65530 << 2 << 3 << true;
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
