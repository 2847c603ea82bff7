// Writes through the panel's own serial line to PLCs on a cable paced at 9600 baud. A write
// whose acknowledgement the driver judges counts as done only when that acknowledgement stands
// as the answer to it, never when a late answer to an earlier request came first; a write whose
// reply only the time-out ends leaves the line in step; writes without faults wait for their
// own answer and no more.
#include "platform/serialline.h"
#include "support/driverlib.h"
#include "support/pacedcable.h"
#include "support/scriptedpeer.h"
#include "support/sumpeers.h"
#include "support/thermocontroller.h"
#include "support/xorplcs.h"

#include <QElapsedTimer>
#include <QtTest>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace {

constexpr int kBaud = 9600;
// Long, so that a loaded machine's delays stay well apart from waiting a time-out out: a write
// of up to three exchanges without faults takes well under one, an extra wait one more.
constexpr int kTimeoutMs = 400;
constexpr int kStation = 1;

// A PLC of one family: its answer to a request, the word it holds at a word address, and where
// its protocol ends a request (so that one held up on a loaded machine is still taken whole).
struct Plc {
    std::function<QByteArray(const QByteArray &)> answer;
    std::function<std::uint16_t(int)> word;
    ScriptedPeer::RequestEnded ended;
};

template <typename Device, typename... Args>
std::function<Plc()> plcOf(std::function<std::uint16_t(Device &, int)> word, Args... args) {
    return [=] {
        auto device = std::make_shared<Device>(args...);
        Plc plc{[device](const QByteArray &request) { return device->answer(request); },
                [device, word](int address) { return word(*device, address); },
                {}};
        if constexpr (requires(const Device &d, const QByteArray &r) { d.requestEnded(r); })
            plc.ended = [device](const QByteArray &r) { return device->requestEnded(r); };
        return plc;
    };
}

// The PLC on the cable's far end. Told to, it holds its answer to the next request back until
// the request after it has come, and then sends both, its own right behind the late one: a PLC
// that was busy and has fallen one answer behind.
class FarEnd {
public:
    FarEnd(PacedCable &cable, Plc plc)
        : m_plc(std::move(plc)),
          m_peer(
              cable.peerFd(), [this](const QByteArray &r) { return answer(r); }, m_plc.ended) {}
    void holdNextAnswer() { m_hold = true; }
    std::uint16_t word(int address) { return m_plc.word(address); }

private:
    QByteArray answer(const QByteArray &request) {
        const QByteArray reply = m_plc.answer(request);
        // A request the PLC does not answer (a selector byte) neither holds nor releases anything.
        if (reply.isEmpty()) return reply;
        if (m_hold.exchange(false)) {
            m_held = reply;
            return {};
        }
        return std::exchange(m_held, QByteArray()) + reply;
    }

    Plc m_plc;
    std::atomic<bool> m_hold{false};
    QByteArray m_held;
    // Last: its thread calls answer() until it is gone.
    ScriptedPeer m_peer;
};

struct Family {
    const char *library;
    const char *settings;
    // A word device the family writes whole.
    const char *device;
    std::function<Plc()> plc;
};

std::uint16_t lowFirst(std::uint8_t low, std::uint8_t high) {
    return static_cast<std::uint16_t>(high << 8 | low);
}

// Families whose drivers judge a write's acknowledgement.
const QList<Family> &families() {
    using namespace xorplcs;
    static const QList<Family> kFamilies = {
        {"FxModule", "", "D",
         plcOf<FxModulePlc>([](FxModulePlc &p, int a) { return p.word("D", a); }, kStation)},
        // D keeps its words from byte 0x1C00 on, low byte first.
        {"VigorV", "", "D",
         plcOf<VPlc>([](VPlc &p, int a) { return lowFirst(p.byte(0x1C00 + 2 * a), p.byte(0x1C01 + 2 * a)); },
                     kStation)},
        {"FaconFB", "", "D",
         plcOf<FbPlc>([](FbPlc &p, int a) { return static_cast<std::uint16_t>(p.reg("D", a)); }, kStation)},
        // D keeps its words from 0x8800 on, low byte first; the protocol carries no station.
        {"MelA", "MelA1SH", "D",
         plcOf<ACpu>([](ACpu &p, int a) { return lowFirst(p.byte(0x8800 + 2 * a), p.byte(0x8801 + 2 * a)); },
                     std::uint8_t(0xA3))},
        {"OmHost", "", "DM",
         plcOf<HostLinkPlc>([](HostLinkPlc &p, int a) { return p.word("RD", a); }, kStation)},
        {"OmCJ1", "", "D", plcOf<FinsPlc>([](FinsPlc &p, int a) { return p.word(0x82, a); }, kStation)},
        {"PanaFP", "", "DT", plcOf<FpPlc>([](FpPlc &p, int a) { return p.word('D', a); }, kStation)},
    };
    return kFamilies;
}

QByteArray hex4(unsigned value) {
    return QByteArray::number(value & 0xFFFF, 16).toUpper().rightJustified(4, '0');
}

// One driver library on the panel's serial line to a PLC of its family.
struct Line {
    Line(const char *library, Plc plc) : driver(QString::fromLatin1(library)), far(cable, std::move(plc)) {
        if (cable.ok())
            line.open(cable.panelPath(), {kBaud, 8, platform::LineSettings::Parity::None, 1, kTimeoutMs});
        line.setTimedAsWire(true);
    }
    bool ok() const { return driver.ok() && cable.ok() && line.isOpen(); }

    int write(const char *device, int address, int value, const char *settings) {
        const drv::WriteRequest request = writeRequest(1, device, address, kStation, 2, 2, 2);
        return driver.onWritedata(&line, &request, value, 1, 2, settings);
    }
    QByteArray read(const char *device, int address, const char *settings) {
        const drv::ReadRequest request = readRequest(1, device, address, kStation, 2, 1);
        const char *reply = driver.onReaddata(&line, &request, settings);
        return reply ? QByteArray(reply) : QByteArray();
    }

    DriverLib driver;
    PacedCable cable{kBaud};
    FarEnd far;
    platform::SerialLine line;
};

QByteArray took(const QElapsedTimer &clock) {
    return "took " + QByteArray::number(clock.elapsed()) + " ms";
}

} // namespace

class WriteLineTest : public QObject {
    Q_OBJECT

private slots:
    void aWriteTakesNoLateAnswer_data() {
        QTest::addColumn<int>("family");
        QTest::addColumn<bool>("afterWrite");
        for (int f = 0; f < families().size(); ++f) {
            QTest::addRow("%s, after a write answered late", families()[f].library) << f << true;
            QTest::addRow("%s, after a read answered late", families()[f].library) << f << false;
        }
    }
    void aWriteTakesNoLateAnswer() {
        QFETCH(int, family);
        QFETCH(bool, afterWrite);
        const Family &f = families()[family];
        Line l(f.library, f.plc());
        QVERIFY2(l.ok(), qPrintable(l.driver.errorString()));

        // In step, a write waits for its own answer and no more.
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(l.write(f.device, 100, 0x1111, f.settings), 1);
        QVERIFY2(clock.elapsed() < kTimeoutMs, took(clock).constData());
        QCOMPARE(l.far.word(100), 0x1111);

        // The PLC answers one request only once the next one has come.
        l.far.holdNextAnswer();
        if (afterWrite)
            QCOMPARE(l.write(f.device, 110, 0x2222, f.settings), 0);
        else
            QCOMPARE(l.read(f.device, 110, f.settings), QByteArray());
        // The late answer comes first, this write's own right behind it: the write cannot tell
        // which is its own, so it does not count as done (whatever the PLC did with it).
        QCOMPARE(l.write(f.device, 120, 0x3333, f.settings), 0);

        // The rest of what the PLC sent behind may still cost the next exchange; once the line
        // has fallen quiet, a write's answer stands as its own again, and the writes after it
        // wait no longer than in step.
        for (int tries = 1; l.write(f.device, 130, 0x4444, f.settings) != 1; ++tries)
            QVERIFY2(tries < 3, "the writes never came right again");
        QCOMPARE(l.far.word(130), 0x4444);
        clock.restart();
        QCOMPARE(l.write(f.device, 140, 0x5555, f.settings), 1);
        QVERIFY2(clock.elapsed() < kTimeoutMs, took(clock).constData());
        QCOMPARE(l.far.word(140), 0x5555);
        QCOMPARE(l.read(f.device, 140, f.settings), QByteArray("5555"));
    }

    // The controller's answer to a write has no length of its own: the time-out ends it. The line
    // takes it as whole, so the read after the write waits for its answer and no more.
    void aReadAfterAReplyTheTimeOutEnds() {
        Line l("ThermoCtl", plcOf<thermo::Controller>([](thermo::Controller &c, int r) { return c.value(r); },
                                                      kStation)());
        QVERIFY2(l.ok(), qPrintable(l.driver.errorString()));
        for (int reg : {0x10, 0x11, 0x12}) {
            QCOMPARE(l.write("", reg, 0x1200 + reg, ""), 1);
            QCOMPARE(l.far.word(reg), 0x1200 + reg);
            QElapsedTimer clock;
            clock.start();
            QCOMPARE(l.read("", reg, ""), hex4(0x1200 + reg));
            QVERIFY2(clock.elapsed() < kTimeoutMs / 2, took(clock).constData());
        }
    }
};

QTEST_GUILESS_MAIN(WriteLineTest)
#include "test_writeline.moc"
