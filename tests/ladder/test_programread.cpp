// Reading a block of 256 steps from a PLC on the programming port: the eight piece frames per
// family, the lines of a block that starts anywhere, and a read that fails part way.
#include "core/globals.h"
#include "ladder/instructiontables.h"
#include "ladder/ladderlink.h"
#include "ladder/programlist.h"
#include "support/fxprogrampeer.h"
#include "support/pacedcable.h"
#include "support/testenv.h"

#include <QLabel>
#include <QListWidget>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {
QString blanks(int n) {
    return QString(n, QLatin1Char(' '));
}

QString basic(int step, const QString &mnemonic, const QString &letters = {}, const QString &number = {}) {
    return QString::number(step).leftJustified(6) + mnemonic.leftJustified(6) + letters.rightJustified(4) +
           number;
}

// Joins a list to a simulated PLC of the given family over a paced cable. The port settings and
// plcFamily point the list at it, so no detection is needed before a read.
struct Rig {
    explicit Rig(FxProgramPeer::Family family) {
        // The peer answers on the cable's far end as a PLC of the given family.
        peer = std::make_unique<FxProgramPeer>(cable.peerFd(), family);
        pcPortNames[0] = cable.panelPath();
        ladderPort.path = cable.panelPath();
        plcFamily = std::uint8_t(family);
    }
    // The cable is declared first, so it is built before the constructor body uses its paths and
    // destroyed after the peer and the list.
    PacedCable cable;
    std::unique_ptr<FxProgramPeer> peer;
    ProgramList list;
};
} // namespace

class ProgramReadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        ladder::tableFolder() =
            qEnvironmentVariable("PANELSIM_SOURCE_DIR") + QStringLiteral("/assets/sys_language/");
    }
    // Each test reads from step 0 unless it sets its own start.
    void init() { readStartStep = 0; }

    void pieceFrames_data() {
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("start");
        QTest::addColumn<QByteArray>("firstBody");
        QTest::addColumn<QByteArray>("lastBody");
        // firstBody and lastBody are the bodies of the first and eighth piece frames for that
        // family and start step.
        QTest::newRow("FX3U from 0") << int(FxProgramPeer::FX3U) << 0 << QByteArray("E01805C40")
                                     << QByteArray("E01821C40");
        QTest::newRow("FX2N from 100")
            << int(FxProgramPeer::FX2N) << 100 << QByteArray("E01812440") << QByteArray("E0182E440");
        QTest::newRow("FX1S from 0") << int(FxProgramPeer::FX1S) << 0 << QByteArray("0805C40")
                                     << QByteArray("0821C40");
        QTest::newRow("FX0N from 100")
            << int(FxProgramPeer::FX0N) << 100 << QByteArray("0812440") << QByteArray("082E440");
    }
    void pieceFrames() {
        QFETCH(int, family);
        QFETCH(int, start);
        QFETCH(QByteArray, firstBody);
        QFETCH(QByteArray, lastBody);
        Rig rig{FxProgramPeer::Family(family)};
        readStartStep = start;
        rig.list.readProgram();
        // A loaded machine can hold an answer past the read's limit; the piece is then asked
        // again with the same frame, which is not another piece.
        QList<QByteArray> frames = rig.peer->frames();
        // Repeats of the same frame in a row are dropped, so only distinct pieces are counted.
        frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
        QCOMPARE(frames.size(), 8);
        QCOMPARE(frames.first(), ladder::frame(firstBody));
        QCOMPARE(frames.last(), ladder::frame(lastBody));
        // An empty program: one NOP per step up to the block's last word.
        QCOMPARE(rig.list.lineCount, 255);
        QCOMPARE(rig.list.lineTexts.first(), basic(start, "NOP"));
        QCOMPARE(rig.list.lineTexts.last(), basic(start + 254, "NOP"));
        QCOMPARE(rig.list.rowText(0), basic(start, "NOP"));
        // Row 11 is the twelfth visible row, one step per NOP.
        QCOMPARE(rig.list.rowText(11), basic(start + 11, "NOP"));
    }

    void blockLines() {
        Rig rig{FxProgramPeer::FX3U};
        rig.peer->setSteps(0, {
                                  0x000D, 0x8614, 0x8600,                 // 0 RST D10
                                  0x0EC8, 0x80A0, 0x8086, 0x8001, 0x8000, // 3 OUT C200 K100000
                                  0x0EC7, 0x8064, 0x8000,                 // 8 OUT C199 K100
                                  0x0219, 0x8064, 0x8000, 0x8000, 0x8000, // 11 DMOV K100 D0
                                  0x8600, 0x8600, 0x8000, 0x8000,         //
                                  0x2400,                                 // 20 LD X0
                                  0x000F,                                 // 21 END
                              });
        rig.list.readProgram();
        const QStringList expected = {basic(0, "RST", "D", "10"),
                                      basic(3, "OUT", "C", "200"),
                                      blanks(10) + "K100000",
                                      basic(8, "OUT", "C", "199"),
                                      blanks(10) + "K100",
                                      "11    DMOV    12",
                                      blanks(10) + "K100",
                                      blanks(10) + "D0",
                                      basic(20, "LD", "X", "0"),
                                      basic(21, "END"),
                                      basic(22, "NOP")};
        QCOMPARE(rig.list.lineTexts.mid(0, expected.size()), expected);
        // OUT C200 with its 32-bit value takes five steps, while OUT C199 and RST D10 take three
        // each.
        QCOMPARE(rig.list.lineStepCounts.mid(0, 5), (QList<int>{3, 5, 0, 3, 0}));
        QCOMPARE(rig.list.codeLines.mid(0, 3), (QList<int>{1, 3, 5}));
        // These are the five words of OUT C200, low byte first: 0x0EC8 gives "C80E", 20 characters
        // in all.
        QCOMPARE(rig.list.codeTexts.value(0), QStringLiteral("C80EA080868001800080"));

        // A block that starts inside DMOV passes over its operand words.
        readStartStep = 14;
        rig.list.readProgram();
        QCOMPARE(rig.list.lineTexts.value(0), basic(20, "LD", "X", "0"));
        // The first line is LD X0, with its real step 20.
        QCOMPARE(rig.list.lineSteps.value(0), 20);
    }

    void stringOperand() {
        Rig rig{FxProgramPeer::FX3U};
        std::vector<std::uint16_t> words{0x03A2, 0x8A41, 0x8A42};
        for (int c = 'C'; c <= 'L'; ++c)
            words.push_back(std::uint16_t(0x8000 | c));
        words.insert(words.end(), {0x8600, 0x8600});
        rig.peer->setSteps(0, words);
        rig.list.readProgram();
        // The row is trimmed because it is padded to 20 places.
        QCOMPARE(rig.list.lineTexts.value(1).trimmed(), QStringLiteral("\"ABCDEFGHIJ.\""));
        // The string's 15 steps put the NOP at step 15.
        QCOMPARE(rig.list.lineTexts.value(3), basic(15, "NOP"));
    }

    void failedPieceKeepsWhatCame() {
        Rig rig{FxProgramPeer::FX2N};
        // LD X0 and OUT Y0 sit at steps 0 and 1.
        rig.peer->setSteps(0, {0x2400, 0xC500});
        // The fourth piece gets NAK six times: three pieces are decoded, the rest reads as zero.
        rig.peer->failNext(6, FxProgramPeer::Fault::Nak, 3);
        rig.list.readProgram();
        // The failure drops the family to NoPlc, and the status shows the error.
        QCOMPARE(int(plcFamily), int(ladder::NoPlc));
        QCOMPARE(rig.list.statusLine(), QStringLiteral("PLC communication error,Please close!"));
        // Three good pieces plus six tries of the fourth.
        QCOMPARE(rig.peer->frames().size(), 3 + 6);
        QCOMPARE(rig.list.lineTexts.value(0), basic(0, "LD", "X", "0"));
        QCOMPARE(rig.list.lineTexts.value(1), basic(1, "OUT", "Y", "0"));
        // Eight pieces per 256-step block make 32 steps each, so three pieces cover steps 0 to 95.
        QCOMPARE(rig.list.lineTexts.value(95), basic(95, "NOP"));
        // From step 96 on the words are zero, which show as an empty mnemonic with S0.
        QCOMPARE(rig.list.lineTexts.value(96), basic(96, "", "S", "0"));
        // The block still lists 255 lines.
        QCOMPARE(rig.list.lineCount, 255);
    }

    void openPortReadsFromStepZero() {
        Rig rig{FxProgramPeer::FX1N};
        plcFamily = ladder::NoPlc;
        // openPort ignores this start and reads from step 0.
        readStartStep = 40;
        rig.peer->setSteps(0, {0x2400, 0x000F});
        // Opening the port detects the family, FX1N here.
        rig.list.openPort(1);
        QCOMPARE(int(plcFamily), int(ladder::FX1N));
        QCOMPARE(rig.list.lineList->currentRow(), 0);
        // The rows fill in later, so the test waits for them.
        QTRY_COMPARE(rig.list.rowText(0), basic(0, "LD", "X", "0"));
        QCOMPARE(rig.list.rowText(1), basic(1, "END"));
        QCOMPARE(rig.list.statusLine(), ProgramList::statusText(QStringLiteral("<Read>")));
        // The status line is eleven blanks, the page title, four blanks and then the mode.
        QCOMPARE(rig.list.statusLine(), blanks(11) + "[PROGRAM LIST]" + blanks(4) + "<Read>");
        // After the port is open, openSession() gives false, and read mode stays on.
        QVERIFY(!rig.list.openSession());
        QVERIFY(rig.list.readMode);
    }
};

QTEST_MAIN(ProgramReadTest)
#include "test_programread.moc"
