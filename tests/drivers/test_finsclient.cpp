// The CJ1 driver's FINS commands checked against an independent FINS/UDP client (the omron-fins
// package, driven by support/fins_probe.js on the loopback address): its memory-area read of
// D100 x 2 and its write of D17 carry the same FINS command as our host-link frames, and the
// test PLC's FINS response, handed to it, decodes to the same values our driver returns.
#include "support/modbustestkit.h"
#include "support/scriptedpeer.h"
#include "support/xorplcs.h"

#include <QFileInfo>
#include <QProcess>
#include <QtTest>
#include <memory>

using namespace xorplcs;
using namespace modbuskit;

namespace {

// The FINS part of a host-link request: after "@", the unit and the header "FA000000000",
// before the FCS, "*" and CR.
QByteArray finsOfRequest(const QByteArray &frame) {
    return frame.mid(14, frame.size() - 18);
}

// The FINS part of a host-link answer: after "@", the unit and "FA0040000000".
QByteArray finsOfAnswer(const QByteArray &frame) {
    return frame.mid(15, frame.size() - 19);
}

} // namespace

class FinsClientTest : public QObject {
    Q_OBJECT
private:
    ModbusTestKit m_kit;
    std::unique_ptr<FinsPlc> m_plc;
    std::unique_ptr<ScriptedPeer> m_line;
    QList<QByteArray> m_answers;

    // Runs the probe; its output lines by their first word.
    QHash<QByteArray, QByteArray> probe(const QStringList &arguments) {
        QProcess node;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NODE_PATH", QStringLiteral(PANELSIM_NODE_MODULES));
        node.setProcessEnvironment(env);
        node.start("node", QStringList{QStringLiteral(PANELSIM_FINS_PROBE)} + arguments);
        QHash<QByteArray, QByteArray> lines;
        if (!node.waitForFinished(15000)) return lines;
        for (const QByteArray &line : node.readAllStandardOutput().split('\n')) {
            const qsizetype blank = line.indexOf(' ');
            if (blank > 0) lines[line.left(blank)] = line.mid(blank + 1).trimmed();
        }
        if (node.exitCode() != 0) lines["FAILED"] = node.readAllStandardError();
        return lines;
    }

private slots:
    void initTestCase() {
        if (!QFileInfo::exists(QStringLiteral(PANELSIM_NODE_MODULES) + "/omron-fins")) {
            const QByteArray why =
                "the omron-fins package is not installed (scripts/npm-deps.sh installs it)";
            if (qEnvironmentVariableIsSet("CI")) QFAIL(why.constData());
            QSKIP(why.constData());
        }
        QVERIFY2(m_kit.loadDriver("OmCJ1"), qPrintable(m_kit.driverError()));
    }
    void init() {
        QVERIFY(m_kit.openLine());
        m_plc = std::make_unique<FinsPlc>(0);
        m_answers.clear();
        m_line = std::make_unique<ScriptedPeer>(m_kit.line().peerFd(), [this](const QByteArray &r) {
            const QByteArray answer = m_plc->answer(r);
            m_answers.append(answer);
            return answer;
        });
    }
    void cleanup() {
        m_line.reset();
        m_plc.reset();
        m_kit.closeLine();
    }

    void readOfD100() {
        m_plc->setWord(0x82, 100, 0x1234);
        m_plc->setWord(0x82, 101, 0xABCD);
        QCOMPARE(m_kit.read("D", 100, 2, 2, 0), QByteArray("1234ABCD"));
        QCOMPARE(m_answers.size(), 1);
        const QByteArray ours = finsOfRequest(m_line->requests().first());
        const QByteArray response = finsOfAnswer(m_answers.first());

        const auto theirs = probe({"read", "D100", "2", QString::fromLatin1(response)});
        QVERIFY2(!theirs.contains("FAILED"), theirs.value("FAILED").constData());
        QCOMPARE(theirs.value("COMMAND"), ours);
        // The client gives words as signed 16-bit numbers.
        QCOMPARE(theirs.value("VALUES"),
                 QByteArray::number(qint16(0x1234)) + "," + QByteArray::number(qint16(0xABCD)));
    }

    void writeOfD17() {
        QCOMPARE(m_kit.write("D", 17, 2, 4660, 2, 2, 0), 1);
        QCOMPARE(m_plc->word(0x82, 17), 4660);
        const QByteArray ours = finsOfRequest(m_line->requests().first());
        const QByteArray response = finsOfAnswer(m_answers.first());

        const auto theirs = probe({"write", "D17", "4660", QString::fromLatin1(response)});
        QVERIFY2(!theirs.contains("FAILED"), theirs.value("FAILED").constData());
        QCOMPARE(theirs.value("COMMAND"), ours);
        QCOMPARE(theirs.value("END"), QByteArray("0000"));
    }
};

QTEST_GUILESS_MAIN(FinsClientTest)
#include "test_finsclient.moc"
