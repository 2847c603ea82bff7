// Macros of a loaded project: the three interpreters made for it, a button's press and release
// macros, page open and close macros in their order, a window's close macro, and a project
// reset while a background macro loops.
#include "core/globals.h"
#include "core/plcaccess.h"
#include "macro/hmi_script.h"
#include "macro/macrosystem.h"
#include "macro/macrovm.h"
#include "parts/operating/hmi_button.h"
#include "screen/hmi_userpage.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "support/buttonrecord.h"
#include "support/macrowriter.h"
#include "support/partdevices.h"
#include "support/screenfixture.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace macrowriter;
using screenfile::ScreenFileWriter;

namespace {
Device hdw(int address) {
    return Device{"HD", address, 1, 1, 255, 0, 0};
}
int word(int address) {
    return partdev::get(partdev::hd(address));
}

// HD[log] = HD[log] * 10 + digit: the order of the runs reads off the decimal digits.
QByteArray logDigit(int digit, int log = 20) {
    Assembler m;
    m.push(10);
    m.device(MulBy, hdw(log));
    m.push(digit);
    m.device(AddTo, hdw(log));
    m.end();
    return m.bytes();
}

bool writeMacro(int id, const QByteArray &code) {
    const QString path = ScreenLoader::projectFilePath(QStringLiteral("macro/byte_%1.mco").arg(id));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(code) == code.size();
}

void writeProject(ScreenFixture &f) {
    for (uint16_t p : {1, 2}) {
        f.project.page({p, p, 1, 1, 0, 0});
        QVERIFY(f.project.writeScreenMacro("openp", p, logDigit(2 * p)));
        QVERIFY(f.project.writeScreenMacro("closep", p, logDigit(2 * p - 1)));
    }
    f.project.window({4, 4, 0, 1, 0, 0});
    QVERIFY(f.project.writeScreenMacro("closew", 4, logDigit(7, 30)));
    QVERIFY(f.writeWindow(4, ScreenFileWriter().size(200, 100)));

    // Page 1 holds a button running macro 3 on press and macro 4 on release.
    buttonrec::Button b;
    b.x = 100;
    b.y = 100;
    b.options = (1u << 9) | (1u << 10);
    b.pressMacro = 3;
    b.releaseMacro = 4;
    QVERIFY(f.writePage(1, ScreenFileWriter().size(800, 600).add(b.record())));
    QVERIFY(f.writePage(2, ScreenFileWriter().size(800, 600)));
    QVERIFY(f.load());

    QVERIFY(writeMacro(3, logDigit(3, 40)));
    QVERIFY(writeMacro(4, logDigit(4, 40)));
    // Macro 9 loops for ever in the background; macro 3 is left out of the round robin.
    Assembler loop;
    const int top = loop.here();
    loop.device(Inc, hdw(50));
    loop.op(Jump, top);
    QVERIFY(writeMacro(9, loop.bytes()));
    Record button3;
    button3.id = 3;
    button3.noRoundRobin = true;
    Record button4 = button3;
    button4.id = 4;
    Record background;
    background.id = 9;
    QFile dat(ScreenLoader::projectFilePath("macro.dat"));
    QVERIFY(dat.open(QIODevice::WriteOnly));
    dat.write(macroDat({button3, button4, background}));
}
} // namespace

class TestMacroProject : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { macrosystem::releaseProject(); }

    void screenAndButtonMacros() {
        ScreenFixture f;
        writeProject(f);
        macrosystem::createForProject();
        QVERIFY(macrosystem::buttonInterpreter()->macroAt(3));
        QVERIFY(macrosystem::pageInterpreter()->macroAt(9));

        QVERIFY(screenLoader.changeScreen(1, 0));
        QCOMPARE(word(20), 2);
        QVERIFY(screenLoader.changeScreen(2, 0));
        // Page 1's close macro ran before page 2's open macro.
        QCOMPARE(word(20), 214);
        QVERIFY(screenLoader.changeScreen(1, 0));
        QCOMPARE(word(20), 21432);

        auto *button = currentPage->findChild<HMI_Button *>();
        QVERIFY(button);
        const QPoint inside(5, 5);
        QTest::mousePress(button, Qt::LeftButton, {}, inside);
        QCOMPARE(word(40), 3);
        QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
        QCOMPARE(word(40), 34);

        screenLoader.openOverlapWin(0, 4);
        QCOMPARE(word(30), 0);
        screenLoader.closeOverlapWin(0, 4);
        QCOMPARE(word(30), 7);

        // After the reset nothing runs any more.
        macrosystem::releaseProject();
        QVERIFY(screenLoader.changeScreen(2, 0));
        QCOMPARE(word(20), 21432);
    }

    void resetDuringALoopingBackgroundMacro() {
        ScreenFixture f;
        writeProject(f);
        macrosystem::createForProject();
        HMI_Script *script = macrosystem::script();
        QVERIFY(script);
        // The round robin's only candidate is the endless macro 9.
        QVERIFY(script->startNextMacro());
        QTRY_VERIFY(word(50) > 1000);
        // Button macros still run on the GUI thread meanwhile.
        int failMacro = -1, failIndex = 0;
        QCOMPARE(macrosystem::buttonInterpreter()->runMacro(3, failMacro, failIndex), 0);
        QCOMPARE(word(40), 3);
        QElapsedTimer timer;
        timer.start();
        macrosystem::releaseProject();
        QVERIFY(timer.elapsed() < 1000);
        QVERIFY(!macrosystem::script());
        const int settled = word(50);
        QTest::qWait(50);
        QCOMPARE(word(50), settled);
    }
};

QTEST_MAIN(TestMacroProject)
#include "test_macroproject.moc"
