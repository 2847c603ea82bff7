#include "support/linefaults.h"

#include <QElapsedTimer>
#include <QtTest>
#include <algorithm>
#include <chrono>

namespace linefaults {
namespace {

// How many reads a lasting fault covers, how many good reads in a row show that the line is up
// or the fault over, and the most reads a row may take to get there.
constexpr int kLastingReads = 3;
constexpr int kGoodReads = 3;
constexpr int kMostReads = 40;

using Direction = PacedCable::Direction;

// Whether the reads that failed among `failed` (in order) were at most two in a row: a loaded
// machine may hold one answer past its time-out, which costs that read and the one whose answer
// brings the line back in step.
bool atMostOneHoldUp(const QList<int> &failed) {
    return failed.isEmpty() || (failed.size() <= 2 && failed.last() - failed.first() <= 1);
}

QByteArray hex4(unsigned value) {
    return QByteArray::number(value & 0xFFFF, 16).toUpper().rightJustified(4, '0');
}

} // namespace

const QList<Row> &rows() {
    // The late answers come 300, 450, 700 and 1500 ms late at the rows' 200 ms time-out; the
    // stall lasts 0.5 s. Every answer late runs at a longer time-out (see playRow), its answers
    // 1.5 of that late.
    static const QList<Row> kRows = {
        {"on time", Fault::None, 0},
        {"one answer 1.5 time-outs late", Fault::Late, 1.5},
        {"one answer 2.25 time-outs late", Fault::Late, 2.25},
        {"one answer 3.5 time-outs late", Fault::Late, 3.5},
        {"one answer 7.5 time-outs late", Fault::Late, 7.5},
        {"a stall of 2.5 time-outs", Fault::Stall, 2.5},
        {"every answer 1.5 time-outs late", Fault::EveryLate, 1.5},
        {"an answer dribbled over 1.5 time-outs", Fault::Dribble, 1.5},
        {"the PLC off and back", Fault::Off, 0},
        {"a refusal", Fault::Refusal, 0},
    };
    return kRows;
}

std::uint16_t valueAt(int address) {
    return static_cast<std::uint16_t>(0x5A00 + 7 * address);
}

QByteArray wordsText(int first, int words, int step) {
    QByteArray text;
    for (int i = 0; i < words; ++i)
        text += hex4(valueAt(first + step * i));
    return text;
}

int addressOf(int n) {
    return 100 + 10 * n;
}

QList<int> wordAddresses(int words, int step) {
    QList<int> out;
    for (int n = 0; n < kMostReads; ++n)
        for (int i = 0; i < words; ++i)
            out.append(addressOf(n) + step * i);
    return out;
}

void addRows(const QList<Family> &families) {
    QTest::addColumn<QByteArray>("family");
    QTest::addColumn<int>("row");
    for (const Family &f : families)
        for (int r = 0; r < rows().size(); ++r)
            if (rows()[r].fault != Fault::Refusal || f.refuses)
                QTest::addRow("%s, %s", f.name.constData(), rows()[r].name) << f.name << r;
}

namespace {

// Starts the row's fault on the cable or at the PLC; a refusal by address changes `address`.
void startFault(const Row &r, const Family &f, PacedCable &cable, Plc &plc, int amount, int &address) {
    switch (r.fault) {
    case Fault::Late:
        cable.delayNext(Direction::ToPanel, amount);
        break;
    case Fault::Stall:
        cable.delayNext(Direction::ToPeer, amount);
        break;
    case Fault::EveryLate:
        cable.setLatency(Direction::ToPanel, amount);
        break;
    case Fault::Dribble:
        cable.dribbleNext(Direction::ToPanel, amount);
        break;
    case Fault::Off:
        cable.setFarEndOff(true);
        break;
    case Fault::Refusal:
        if (f.refusedAddress >= 0)
            address = f.refusedAddress;
        else
            plc.setRefusing(true);
        break;
    case Fault::None:
        break;
    }
}

} // namespace

FamilyLine::FamilyLine(const Family &family, int timeoutMs)
    : family(family), driver(QString::fromLatin1(family.library)) {
    if (!driver.ok() || !cable.ok()) return;
    driver.initialSetting(kBaud, timeoutMs / 10, "");
    plc = family.start(cable);
    line.open(cable.panelPath(), {kBaud, family.dataBits, family.parity, 1, timeoutMs});
    line.setTimedAsWire(true);
}

bool FamilyLine::ok() const {
    return driver.ok() && cable.ok() && plc && line.isOpen();
}

QByteArray FamilyLine::read(int address) {
    const drv::ReadRequest request = readRequest(1, family.device, address, family.station, 2, family.words);
    const char *reply = driver.onReaddata(&line, &request, family.settings);
    return reply ? QByteArray(reply) : QByteArray();
}

namespace {

const Family *familyNamed(const QList<Family> &families, const QByteArray &name) {
    for (const Family &f : families)
        if (f.name == name) return &f;
    return nullptr;
}

QByteArray commErrorOf(const Family &f) {
    return QByteArray("com1 station ") + QByteArray::number(f.station) + " : Communication error";
}

QByteArray refusalErrorOf(const Family &f) {
    return f.refusalError.isEmpty() ? commErrorOf(f) : f.refusalError;
}

// Reads until the line has come up (a connection sequence may take the first read); the number
// of the first good read, kGoodReads when none came.
int comeUp(FamilyLine &l) {
    int n = 0;
    while (n < kGoodReads && l.read(addressOf(n)) != l.family.expected(addressOf(n), l.family.words))
        ++n;
    return n;
}

} // namespace

void playRow(const QList<Family> &families) {
    QFETCH(QByteArray, family);
    QFETCH(int, row);
    const Family *found = familyNamed(families, family);
    QVERIFY(found);
    const Family &f = *found;
    const Row &r = rows()[row];
    // A refusal row measures how soon the refusal is known: its long receive time keeps a loaded
    // machine's delays well apart from waiting the time-out out. Answers that all come 1.5
    // time-outs late are each dropped while the line falls quiet after its time-out, which leaves
    // them half a time-out either way; at the long receive time that is more than a loaded
    // machine holds the panel's thread or the terminals' delivery back.
    const bool longReceiveTime = r.fault == Fault::Refusal || r.fault == Fault::EveryLate;
    const int timeoutMs = longReceiveTime ? 4 * kTimeoutMs : kTimeoutMs;
    FamilyLine l(f, timeoutMs);
    QVERIFY2(l.ok(), qPrintable(l.driver.errorString()));
    FreshDriver &driver = l.driver;
    PacedCable &cable = l.cable;
    const std::unique_ptr<Plc> &plc = l.plc;

    const QByteArray commError = commErrorOf(f);
    const QByteArray refusalError = refusalErrorOf(f);
    const int amount = static_cast<int>(r.timeouts * timeoutMs);
    QElapsedTimer clock;
    clock.start();
    // The fault strikes the read after the first good one.
    int faultyRead = -1;
    bool sawGood = false;
    // From this time on the fault is over; -1 while it is not.
    qint64 overAt = r.fault == Fault::None ? 0 : -1;
    int goodAfter = 0;
    for (int n = 0; n < kMostReads && goodAfter < kGoodReads; ++n) {
        int address = addressOf(n);
        if (faultyRead < 0 && sawGood) {
            faultyRead = n;
            startFault(r, f, cable, *plc, amount, address);
        }
        // Whatever was sent before a lasting fault ended is through one lateness later.
        if (faultyRead >= 0 && n == faultyRead + kLastingReads) {
            if (r.fault == Fault::EveryLate) {
                cable.setLatency(Direction::ToPanel, 0);
                overAt = clock.elapsed() + amount + timeoutMs;
            } else if (r.fault == Fault::Off) {
                cable.setFarEndOff(false);
                overAt = clock.elapsed();
            }
        }

        const qint64 started = clock.elapsed();
        const QByteArray text = l.read(address);
        const qint64 tookMs = clock.elapsed() - started;
        const QByteArray error(driver.communicationString());
        const bool faulty = n == faultyRead && r.fault != Fault::None;
        if (faulty) {
            if (r.fault == Fault::Refusal) {
                plc->setRefusing(false);
                overAt = clock.elapsed();
            }
            // A late, stalled or dribbled answer is through one lateness after its request, and
            // the answers queued behind it right after.
            if (r.fault == Fault::Late || r.fault == Fault::Stall || r.fault == Fault::Dribble)
                overAt = started + amount + timeoutMs;
        }

        const QByteArray where = QByteArray("read ") + QByteArray::number(n) + " of " + f.device +
                                 QByteArray::number(address) + " at " + QByteArray::number(started) +
                                 " ms, fault over at " + QByteArray::number(overAt) + " ms, took " +
                                 QByteArray::number(tookMs) + " ms: \"" + text + "\", \"" + error + "\"";
        const bool good = text == f.expected(address, f.words) && error.isEmpty();
        const bool failed = text.isEmpty() && (error == commError || error == refusalError);
        // No read ever returns another address's words.
        QVERIFY2(good || failed, where.constData());
        sawGood = sawGood || good;
        QVERIFY2(sawGood || n + 1 < kGoodReads, "the line never came up");
        // The station's error goes up with the fault; a refusal is known as soon as it has come,
        // not at the time-out.
        if (faulty) QVERIFY2(failed, where.constData());
        if (faulty && r.fault == Fault::Refusal) QVERIFY2(tookMs < timeoutMs / 2, where.constData());
        // It clears once the fault is over. A loaded machine can hold an answer back past the
        // time-out even then: that read fails as it must, and the good ones follow it.
        if (overAt >= 0 && started >= overAt) goodAfter = good ? goodAfter + 1 : 0;
    }
    QVERIFY2(goodAfter >= kGoodReads, "the reads never came right again");
}

void addRefusalRunRows(const QList<Family> &families) {
    QTest::addColumn<QByteArray>("family");
    QTest::addColumn<double>("lateBy");
    for (const Family &f : families) {
        if (!f.refuses) continue;
        for (double lateBy : {0.0, 1.5, 2.25})
            QTest::addRow("%s, %s", f.name.constData(),
                          lateBy == 0 ? "in step"
                                      : qPrintable(QString("after an answer %1 time-outs late").arg(lateBy)))
                << f.name << lateBy;
    }
}

void playRefusalRun(const QList<Family> &families) {
    QFETCH(QByteArray, family);
    QFETCH(double, lateBy);
    const Family *found = familyNamed(families, family);
    QVERIFY(found);
    const Family &f = *found;
    const bool inStep = lateBy == 0;
    // In step the run is timed: a long receive time keeps a loaded machine's delays well apart
    // from waiting the time-out out.
    const int timeoutMs = inStep ? 4 * kTimeoutMs : kTimeoutMs;
    FamilyLine l(f, timeoutMs);
    QVERIFY2(l.ok(), qPrintable(l.driver.errorString()));
    const QByteArray commError = commErrorOf(f);
    const QByteArray refusalError = refusalErrorOf(f);

    int n = comeUp(l);
    QVERIFY2(n < kGoodReads, "the line never came up");
    ++n;

    QByteArray reads;
    QElapsedTimer clock;
    clock.start();
    qint64 runMs = 0;
    int goodAfter = 0;
    const int first = n;
    // Read `first` goes out with the line in step, or is the one whose answer comes late; the
    // refused ones follow it, then good reads until enough of them have come in a row.
    for (; n < first + kMostReads && goodAfter < kGoodReads; ++n) {
        const int k = n - first;
        const bool refused = k >= 1 && k <= kRefusedRun;
        int address = addressOf(n);
        if (k == 0 && !inStep) l.cable.delayNext(Direction::ToPanel, static_cast<int>(lateBy * kTimeoutMs));
        if (refused) {
            if (f.refusedAddress >= 0)
                address = f.refusedAddress;
            else
                l.plc->setRefusing(true);
        }
        const qint64 started = clock.elapsed();
        const QByteArray text = l.read(address);
        const qint64 tookMs = clock.elapsed() - started;
        if (refused) l.plc->setRefusing(false);
        const QByteArray error(l.driver.communicationString());
        const bool good = text == f.expected(address, f.words) && error.isEmpty();
        const bool failed = text.isEmpty() && (error == commError || error == refusalError);
        reads += QByteArray::number(k) + ": " + f.device + QByteArray::number(address) +
                 (refused ? " refused" : "") + ", took " + QByteArray::number(tookMs) + " ms: \"" + text +
                 "\", \"" + error + "\"\n";
        // No read ever returns another address's words, and no refused read passes.
        QVERIFY2(good || failed, reads.constData());
        if (refused) QVERIFY2(failed, reads.constData());
        if (inStep) {
            // In step, the read before the run and the one after it are good, and only a bare
            // refusal leaves anything to wait for.
            if (k == 0 || k == kRefusedRun + 1) QVERIFY2(good, reads.constData());
            if (!f.bareRefusal) QVERIFY2(tookMs < timeoutMs / 2, reads.constData());
            if (k >= 1 && k <= kRefusedRun + 1) runMs += tookMs;
        }
        if (k > kRefusedRun) goodAfter = good ? goodAfter + 1 : 0;
    }
    QVERIFY2(goodAfter >= kGoodReads, ("the reads never came right again\n" + reads).constData());
    // A run of bare refusals and the read after it wait one time-out in all, not one each.
    if (inStep) QVERIFY2(runMs < timeoutMs * 3 / 2, reads.constData());
}

void addStallRows(const QList<Family> &families) {
    QTest::addColumn<QByteArray>("family");
    QTest::addColumn<int>("afterBytes");
    QTest::addColumn<bool>("timedAsWire");
    for (const Family &f : families)
        for (int afterBytes : {1, 3})
            for (bool timed : {true, false})
                QTest::addRow("%s, stall after %d bytes, %s", f.name.constData(), afterBytes,
                              timed ? "timed as a wire" : "a pseudo-terminal")
                    << f.name << afterBytes << timed;
}

void playStall(const QList<Family> &families) {
    QFETCH(QByteArray, family);
    QFETCH(int, afterBytes);
    QFETCH(bool, timedAsWire);
    const Family *found = familyNamed(families, family);
    QVERIFY(found);
    const Family &f = *found;
    FamilyLine l(f, kTimeoutMs);
    QVERIFY2(l.ok(), qPrintable(l.driver.errorString()));
    l.line.setTimedAsWire(timedAsWire);
    const QByteArray commError = commErrorOf(f);

    int n = comeUp(l);
    QVERIFY2(n < kGoodReads, "the line never came up");

    l.cable.startLog();
    l.cable.stallNext(Direction::ToPanel, afterBytes, kTimeoutMs * 3 / 2);
    QByteArray reads;
    bool wrong = false;
    const int first = n + 1;
    QList<std::chrono::steady_clock::time_point> failedAt;
    for (n = first; n < first + kStallReads; ++n) {
        const int address = addressOf(n);
        const auto started = std::chrono::steady_clock::now();
        const QByteArray text = l.read(address);
        const QByteArray error(l.driver.communicationString());
        const bool good = text == f.expected(address, f.words) && error.isEmpty();
        const bool fails = text.isEmpty() && error == commError;
        if (fails) failedAt.append(started);
        wrong = wrong || !(good || fails);
        reads += QByteArray::number(n - first) + ": " + f.device + QByteArray::number(address) + " \"" +
                 text + "\", \"" + error + "\"\n";
        // The stalled answer is cut short at the time-out.
        if (n == first) QVERIFY2(fails, reads.constData());
    }
    // By design the stall costs three reads: two sent before the PLC resumes, the one it cuts short
    // and the next, which goes out while the PLC is still stalled (the quiet time runs from the
    // last byte heard), and then the one whose answer brings the line back in step. A loaded
    // machine may hold one answer past the time-out once the PLC has resumed, which costs that
    // read and the one after it; no more.
    const auto resumed = l.cable.stallResumedAt();
    const auto failedAfter =
        std::count_if(failedAt.begin(), failedAt.end(), [resumed](auto at) { return at >= resumed; });
    const auto failed = failedAt.size();
    // Nor does any request go out while the PLC is still sending once it has resumed: the line
    // waits for it to fall quiet.
    const int collided = l.cable.overlapsSince(resumed);
    const bool tooMany = failedAfter > 3 || failed > 5 || collided > 0;
    // Too long for a failure message: the reads and the bytes on the cable go to the log.
    if (wrong || tooMany) qWarning().noquote() << reads + "bytes on the cable:\n" + l.cable.log();
    QVERIFY2(!wrong, "a read returned another address's words");
    QVERIFY2(resumed != std::chrono::steady_clock::time_point{}, "the stall never struck");
    QVERIFY2(!tooMany, qPrintable(QString("%1 reads failed, %2 of them sent once the PLC had resumed; %3 "
                                          "requests went out while it was sending")
                                      .arg(failed)
                                      .arg(failedAfter)
                                      .arg(collided)));
}

void addBusyStallRows(const QList<Family> &families) {
    QTest::addColumn<QByteArray>("family");
    QTest::addColumn<bool>("drops");
    for (const Family &f : families)
        for (bool drops : {true, false})
            QTest::addRow("%s, %s", f.name.constData(),
                          drops ? "a busy PLC loses a request" : "a busy PLC queues a request")
                << f.name << drops;
}

void playBusyStall(const QList<Family> &families) {
    QFETCH(QByteArray, family);
    QFETCH(bool, drops);
    const Family *found = familyNamed(families, family);
    QVERIFY(found);
    const Family &f = *found;
    QVERIFY2(f.refusedAddress >= 0 && f.requestEnded, "the family names no device its PLC lacks");
    FamilyLine l(f, kTimeoutMs);
    QVERIFY2(l.ok(), qPrintable(l.driver.errorString()));
    l.cable.setFarEndBusy(kBusyWorkMs, drops, f.requestEnded);
    const QByteArray commError = commErrorOf(f);
    const QByteArray refusalError = refusalErrorOf(f);

    int n = comeUp(l);
    QVERIFY2(n < kGoodReads, "the line never came up");

    l.cable.startLog();
    l.cable.stallFarEndNext(kTimeoutMs * 5 / 2);
    QByteArray reads;
    auto readOne = [&](int k, int address) {
        const QByteArray text = l.read(address);
        const QByteArray error(l.driver.communicationString());
        reads += QByteArray::number(k) + ": " + f.device + QByteArray::number(address) + " \"" + text +
                 "\", \"" + error + "\"\n";
        const bool good = text == f.expected(address, f.words) && error.isEmpty();
        const bool failed = text.isEmpty() && (error == commError || error == refusalError);
        return good ? 1 : failed ? 0 : -1;
    };
    // The PLC stalls on the device it lacks: the read fails at the time-out.
    const int stalled = readOne(0, f.refusedAddress);
    int wrong = 0;
    QList<int> lateFailures;
    for (int k = 1; k <= kBusyReads; ++k) {
        const int result = readOne(k, addressOf(n + k));
        if (result < 0) ++wrong;
        if (result == 0 && k >= 3) lateFailures.append(k);
    }
    const bool fine = stalled == 0 && wrong == 0 && atMostOneHoldUp(lateFailures);
    // Too long for a failure message: the reads and the bytes on the cable go to the log.
    if (!fine) qWarning().noquote() << reads + "bytes on the cable:\n" + l.cable.log();
    QVERIFY2(stalled == 0, "the read of the device the PLC lacks did not fail");
    QVERIFY2(wrong == 0, "a read returned another device's words");
    QVERIFY2(atMostOneHoldUp(lateFailures), "the reads were not right again by the third");
}

void addBusyLateRows(const QList<Family> &families) {
    QTest::addColumn<QByteArray>("family");
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<bool>("drops");
    for (const Family &f : families)
        for (int lateMs : {450, 900})
            for (bool drops : {true, false})
                QTest::addRow("%s, an answer %d ms late, %s", f.name.constData(), lateMs,
                              drops ? "a busy PLC loses a request" : "a busy PLC queues a request")
                    << f.name << lateMs << drops;
}

void playBusyLate(const QList<Family> &families) {
    QFETCH(QByteArray, family);
    QFETCH(int, lateMs);
    QFETCH(bool, drops);
    const Family *found = familyNamed(families, family);
    QVERIFY(found);
    const Family &f = *found;
    QVERIFY2(f.requestEnded, "the family names no end of its requests");
    FamilyLine l(f, kTimeoutMs);
    QVERIFY2(l.ok(), qPrintable(l.driver.errorString()));
    l.cable.setFarEndBusy(kBusyWorkMs, drops, f.requestEnded);
    const QByteArray commError = commErrorOf(f);

    int n = comeUp(l);
    QVERIFY2(n < kGoodReads, "the line never came up");

    l.cable.startLog();
    l.cable.delayNext(Direction::ToPanel, lateMs);
    QByteArray reads;
    QList<std::chrono::steady_clock::time_point> startedAt;
    QList<int> results;
    for (int k = 0; k < kLateReads; ++k) {
        const int address = addressOf(n + 1 + k);
        startedAt.append(std::chrono::steady_clock::now());
        const QByteArray text = l.read(address);
        const QByteArray error(l.driver.communicationString());
        reads += QByteArray::number(k) + ": " + f.device + QByteArray::number(address) + " \"" + text +
                 "\", \"" + error + "\"\n";
        const bool good = text == f.expected(address, f.words) && error.isEmpty();
        const bool failed = text.isEmpty() && error == commError;
        results.append(good ? 1 : failed ? 0 : -1);
    }
    const auto came = l.cable.delayedArrivesAt();
    // The first read sent once the late answer has come may still meet the answer to a request
    // the PLC queued behind it; the one after that is in step.
    int sentAfter = 0;
    QList<int> lateFailures;
    for (int k = 0; k < kLateReads; ++k) {
        if (startedAt[k] < came) continue;
        if (++sentAfter >= 2 && results[k] != 1) lateFailures.append(k);
    }
    const bool wrong = results.contains(-1);
    const bool fine = results[0] == 0 && !wrong && atMostOneHoldUp(lateFailures) && sentAfter >= 3;
    // Too long for a failure message: the reads and the bytes on the cable go to the log.
    if (!fine) qWarning().noquote() << reads + "bytes on the cable:\n" + l.cable.log();
    QVERIFY2(came != std::chrono::steady_clock::time_point{}, "no answer came late");
    QVERIFY2(results[0] == 0, "the late read did not fail");
    QVERIFY2(!wrong, "a read returned another device's words");
    QVERIFY2(sentAfter >= 3, "the late answer came too late for the reads to show the line in step again");
    QVERIFY2(atMostOneHoldUp(lateFailures),
             "the reads were not right again by the second one sent after the late answer");
}

} // namespace linefaults
