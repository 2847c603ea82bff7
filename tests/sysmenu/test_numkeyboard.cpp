// The menu's numeric keypad: limits in range and length mode, the initial "0" and the typed
// flag, BackSpace, EXIT reporting a refused device-controlled change, the touch that only wakes a
// dark panel, and its size and place at the panel screen's top right corner.
#include "core/params.h"
#include "screen/screenstate.h"
#include "support/panelfont.h"
#include "support/testenv.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/numkeyboard.h"
#include "screen/standbytimer.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QtTest>

namespace {
// '0'..'9' the digit keys, '<' BackSpace, 'C' CLEAR.
void type(NumKeyBoard &keyboard, const QString &keys) {
    // Digits 1 to 9 map to key ids 0 to 8, '0' to id 9, '<' to BackSpace, and any other character
    // to CLEAR. So "05" clicks ids 9 and then 4.
    for (QChar c : keys) {
        int id = NumKeyBoard::kClear;
        if (c == QLatin1Char('<'))
            id = NumKeyBoard::kBackSpace;
        else if (c == QLatin1Char('0'))
            id = 9;
        else if (c.isDigit())
            id = c.digitValue() - 1;
        QPushButton *key = keyboard.key(id);
        QTest::mouseClick(key, Qt::LeftButton, {}, QPoint(5, 5));
    }
}

// The width the key's style leaves for its label.
int labelRoom(QPushButton *key) {
    QStyleOptionButton option;
    option.initFrom(key);
    option.text = key->text();
    return key->style()->subElementRect(QStyle::SE_PushButtonContents, &option, key).width();
}

struct Answers {
    // The keyboard is the connection's context object, so the lambda is disconnected when the
    // keyboard is destroyed.
    explicit Answers(NumKeyBoard &keyboard) {
        QObject::connect(&keyboard, &NumKeyBoard::enterPress, &keyboard,
                         [this](const QString &s) { texts << s; });
    }
    QStringList texts;
};
} // namespace

class NumKeyBoardTest : public QObject {
    Q_OBJECT
private slots:
    // Touch sound off, and the refusal flags and screen control link cleared, so only the tests
    // that set them hear a beep or get reports.
    void init() {
        systemValues.touchSound = 0;
        securityRefusalFlags = {};
        screenControlLink() = {};
    }

    // With 0 to 999, the fourth digit of 1234 is refused. With 5 to 20, 3 and then 1 are refused
    // because each is below 5, yet they still count as typed, and 5 gives "05". When byteNum is 1,
    // max acts as a length, so 16 keys show 15 digits. BackSpace on a single character, or CLEAR,
    // brings back "0" with the typed flag at 0.
    void limitsAndTypedFlag_data() {
        QTest::addColumn<QList<int>>("limits"); // numMin, numMax, byteNum
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("typed");
        QTest::newRow("fourth digit beyond 999") << QList<int>{0, 999, 0} << "1234"
                                                 << "123" << 1;
        QTest::newRow("3 below 5 refused, typed") << QList<int>{5, 20, 0} << "3"
                                                  << "0" << 1;
        QTest::newRow("then 01 refused") << QList<int>{5, 20, 0} << "31"
                                         << "0" << 1;
        QTest::newRow("then 05") << QList<int>{5, 20, 0} << "315"
                                 << "05" << 1;
        QTest::newRow("15 digits of password") << QList<int>{0, 15, 1} << "9876543210987654"
                                               << "987654321098765" << 1;
        QTest::newRow("0 then 5") << QList<int>{0, 999, 0} << "05"
                                  << "05" << 1;
        QTest::newRow("BackSpace on one character") << QList<int>{0, 999, 0} << "7<"
                                                    << "0" << 0;
        QTest::newRow("BackSpace on 05") << QList<int>{0, 999, 0} << "05<"
                                         << "0" << 1;
        QTest::newRow("BackSpace on 12") << QList<int>{0, 999, 0} << "12<"
                                         << "1" << 1;
        QTest::newRow("CLEAR") << QList<int>{0, 999, 0} << "12C"
                               << "0" << 0;
    }
    void limitsAndTypedFlag() {
        QFETCH(QList<int>, limits);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(int, typed);
        NumKeyBoard keyboard(320);
        keyboard.keyBoardInputInf(limits[0], limits[1], limits[2], 1);
        // Every entry starts from "0" with the flag clear; a digit typed after it, as in "05",
        // keeps the leading zero.
        QCOMPARE(keyboard.display()->text(), QStringLiteral("0"));
        type(keyboard, keys);
        QCOMPARE(keyboard.display()->text(), shown);
        QCOMPARE(keyboard.typedFlag(), typed);
    }

    // ENTER sends the typed text, clears the refusal flags without reporting anything, and resets
    // the display. EXIT sends an empty string and, with all flags set, reports the current page 3
    // and the popups 7 and 9 in slots 1 and 2, then clears the flags.
    void exitReportsRefusedChangesEnterOnlyClearsThem() {
        NumKeyBoard keyboard(320);
        Answers answers(keyboard);
        QList<QPair<int, int>> reports; // (slot, number); slot 0 is the screen
        screenControlLink().changeScreen = [&](uint16_t page) { reports << qMakePair(0, int(page)); };
        screenControlLink().changeOverlapWin = [&](int slot, uint16_t w) {
            reports << qMakePair(slot, int(w));
        };
        currentPageNumber = 3;
        popupSlotNumber = {7, 9};

        keyboard.keyBoardInputInf(0, 999, 0, 1);
        securityRefusalFlags = {1, 0, 1};
        type(keyboard, QStringLiteral("42"));
        QTest::mouseClick(keyboard.key(NumKeyBoard::kEnter), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(answers.texts, QStringList{QStringLiteral("42")});
        QVERIFY(reports.isEmpty());
        QCOMPARE(int(securityRefusalFlags.page) + securityRefusalFlags.popup2, 0);
        QCOMPARE(keyboard.display()->text(), QStringLiteral("0"));
        QCOMPARE(keyboard.typedFlag(), 0);

        securityRefusalFlags = {1, 1, 1};
        type(keyboard, QStringLiteral("5"));
        QTest::mouseClick(keyboard.key(NumKeyBoard::kExit), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(answers.texts.last(), QString());
        QCOMPARE(reports, (QList<QPair<int, int>>{{0, 3}, {1, 7}, {2, 9}}));
        QCOMPARE(int(securityRefusalFlags.page) + securityRefusalFlags.popup1 + securityRefusalFlags.popup2,
                 0);
        QCOMPARE(keyboard.display()->text(), QStringLiteral("0"));
        // These globals are restored for the tests after this one.
        popupSlotNumber = {0, 0};
        currentPageNumber = 0;
    }

    void keyOnADarkPanelBeepsWakesAndEntersNothing() {
        // The parameters are reset before the stand-by setup, and touchSound is set after it, so
        // the first key beeps.
        resetSystemParameters();
        systemValues.standbyTime = 5;
        ProjectStandBy pair;
        createProjectStandBy(pair);
        QMetaObject::invokeMethod(standByQTimer(), "timeout");
        QVERIFY(!standByQTimer()->isActive());
        systemValues.touchSound = 1;
        NumKeyBoard keyboard(320);
        keyboard.keyBoardInputInf(0, 999, 0, 1);
        Recorder rec;
        // On the dark panel the first key beeps and wakes the panel but types nothing. Only the
        // second 7 reaches the display.
        type(keyboard, QStringLiteral("7"));
        QCOMPARE(rec.beeps.size(), size_t(1));
        QVERIFY(standByQTimer()->isActive());
        QCOMPARE(keyboard.display()->text(), QStringLiteral("0"));
        QCOMPARE(keyboard.typedFlag(), 0);
        type(keyboard, QStringLiteral("7"));
        QCOMPARE(keyboard.display()->text(), QStringLiteral("7"));
        deleteProjectStandBy(pair);
        systemValues.standbyTime = 0;
    }

    // On the small keyboard, digit keys are 45 px squares on a 55 px pitch from (10, 55).
    // BackSpace spans two columns at 100 wide, and CLEAR, EXIT and ENTER stack at y 55, 122 and
    // 189 in an 85 px right column.
    void layoutOnBothSizes() {
        NumKeyBoard small(320);
        QVERIFY(small.isWindow());
        QCOMPARE(small.size(), QSize(280, 260));
        QCOMPARE(small.display()->geometry(), QRect(10, 10, 250, 35));
        QCOMPARE(small.key(0)->geometry(), QRect(10, 55, 45, 45));
        QCOMPARE(small.key(2)->geometry(), QRect(120, 55, 45, 45));
        QCOMPARE(small.key(3)->geometry(), QRect(10, 105, 45, 45));
        QCOMPARE(small.key(9)->geometry(), QRect(10, 205, 45, 45));
        QCOMPARE(small.key(NumKeyBoard::kBackSpace)->geometry(), QRect(65, 205, 100, 45));
        QCOMPARE(small.key(NumKeyBoard::kClear)->geometry(), QRect(175, 55, 85, 61));
        QCOMPARE(small.key(NumKeyBoard::kExit)->geometry(), QRect(175, 122, 85, 61));
        QCOMPARE(small.key(NumKeyBoard::kEnter)->geometry(), QRect(175, 189, 85, 61));
        const char *labels[] = {"1", "2", "3", "4",         "5",     "6",    "7",
                                "8", "9", "0", "BackSpace", "CLEAR", "EXIT", "ENTER"};
        for (int id = 0; id < NumKeyBoard::kKeyCount; ++id)
            QCOMPARE(small.key(id)->text(), QString::fromLatin1(labels[id]));
        QVERIFY(small.display()->isReadOnly());

        NumKeyBoard large(800);
        QCOMPARE(large.size(), QSize(420, 390));
        QCOMPARE(large.key(NumKeyBoard::kExit)->geometry(), QRect(262, 182, 127, 91));
        // The large layout is checked only by containment, so every key must lie inside 420 by
        // 390.
        for (int id = 0; id < NumKeyBoard::kKeyCount; ++id)
            QVERIFY2(large.rect().contains(large.key(id)->geometry()), labels[id]);
    }

    // Every label stays inside its key in the panel font of both screen sizes, whichever face
    // draws that font here.
    void labelsFitTheirKeys_data() {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("pixels");
        // Both panel font sizes run through the same checks, one for each screen width.
        QTest::newRow("800 wide, 28 px") << 800 << 28;
        QTest::newRow("320 wide, 14 px") << 320 << 14;
    }
    void labelsFitTheirKeys() {
        QFETCH(int, screenWidth);
        QFETCH(int, pixels);
        const PanelFontScope font(pixels);
        NumKeyBoard keyboard(screenWidth);
        for (int id = 0; id < NumKeyBoard::kKeyCount; ++id) {
            QPushButton *key = keyboard.key(id);
            const int width = key->fontMetrics().horizontalAdvance(key->text());
            // Compares the text's horizontal advance with the style's contents width, so no label
            // is clipped.
            QVERIFY2(width <= labelRoom(key),
                     qPrintable(QStringLiteral("%1: %2 > %3").arg(key->text()).arg(width).arg(labelRoom(key))));
            QCOMPARE(key->fontInfo().pixelSize(), pixels);
        }
    }

    void placedAtTheScreensTopRightCorner() {
        QStackedWidget screen;
        // With the screen's origin at (100, 50), the keyboard must land at x 100 + 800 - 420 = 480
        // and y 50, its right edge flush with the screen's.
        screen.setGeometry(100, 50, 800, 480);
        screen.show();
        menuLinks().systemStack = [&screen] { return &screen; };
        menuLinks().screenSize = [] { return QSize(800, 480); };
        NumKeyBoard keyboard(800);
        // Constructing the keyboard is enough to make it the one numKeyBoardWindow returns.
        QVERIFY(numKeyBoardWindow() == &keyboard);
        keyboard.show();
        const QPoint origin = screen.mapToGlobal(QPoint(0, 0));
        QCOMPARE(keyboard.pos(), QPoint(origin.x() + 800 - 420, origin.y()));
        // Resets the links so later tests do not call lambdas that refer to this stack-allocated
        // screen.
        menuLinks() = {};
    }

    void passwordEchoMasksEveryCharacter() {
        NumKeyBoard keyboard(320);
        keyboard.setPasswordEcho(true);
        QCOMPARE(keyboard.display()->echoMode(), QLineEdit::Password);
        keyboard.setPasswordEcho(false);
        QCOMPARE(keyboard.display()->echoMode(), QLineEdit::Normal);
    }
};

QTEST_MAIN(NumKeyBoardTest)
#include "test_numkeyboard.moc"
