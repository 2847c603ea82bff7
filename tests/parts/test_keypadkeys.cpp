// Keypad keys as an operator presses them in a keypad window over a numeric input: every
// function code, the hold time, the delay, and the change to another keypad.
#include "core/clock.h"
#include "core/globals.h"
#include "core/securitystore.h"
#include "parts/operating/hmi_keypad.h"
#include "parts/operating/hmi_keypadbutton.h"
#include "parts/operating/hmi_numinput.h"
#include "parts/operating/keypadglobals.h"
#include "screen/hmi_userpage.h"
#include "screen/partevents.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "support/inputrecords.h"
#include "support/screenfixture.h"

#include <QtTest>
#include <memory>

using namespace screenfile;

namespace {

const devrec::Tag kValue = partdev::hd(100);
constexpr char kHoldChar = '7';  // a key held 2 seconds
constexpr char kDelayChar = '8'; // a key acting 1 second after its press
constexpr char kAlpha = 'A';     // kind 2: a character key outside the decimal format

template <typename Part> QList<Part *> partsOf(QWidget *parent) {
    QList<Part *> found;
    if (!parent) return found;
    for (QObject *child : parent->children())
        if (auto *part = dynamic_cast<Part *>(child)) found << part;
    return found;
}

HMI_KeypadButton *charKey(char character) {
    for (HMI_KeypadButton *k : partsOf<HMI_KeypadButton>(keypadWindow))
        if (k->character() == character && k->kind() < 4) return k;
    return nullptr;
}

HMI_KeypadButton *functionKey(uint8_t code) {
    for (HMI_KeypadButton *k : partsOf<HMI_KeypadButton>(keypadWindow))
        if (k->functionCode() == code) return k;
    return nullptr;
}

QLabel *valueLabel() {
    if (!keypadWindow) return nullptr;
    for (QObject *child : keypadWindow->children())
        if (child->objectName() == QLatin1String("valuedisplay")) return qobject_cast<QLabel *>(child);
    return nullptr;
}

void tap(QWidget *w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
}

void refresh(QWidget *page) {
    QEvent e(PartRefreshEvent);
    sendToParts(page, &e, {}, {});
}

// Every function code 1 to 15 (code 15 as the Part's space key), two digits, the held and the
// delayed key, a kind-2 'A', and the labels.
ScreenFileWriter fullPad(uint8_t securityLevel = 0) {
    ScreenFileWriter pad;
    pad.size(400, 400).securityLevel(securityLevel);
    for (uint8_t code = 1; code <= 15; ++code)
        pad.add(
            inputrec::keyRecord(int16_t(40 * ((code - 1) % 5)), int16_t(40 * ((code - 1) / 5)), 4, 0, code));
    pad.add(inputrec::keyRecord(0, 120, 0, '1'));
    pad.add(inputrec::keyRecord(40, 120, 0, '2'));
    pad.add(inputrec::keyRecord(80, 120, 0, '5'));
    pad.add(inputrec::keyRecord(120, 120, 0, kDelayChar, 0, 0, 1, 0));
    pad.add(inputrec::keyRecord(160, 120, 0, kHoldChar, 0, 0, 0, 2));
    pad.add(inputrec::keyRecord(200, 120, 2, kAlpha));
    pad.add(inputrec::labelRecord(40, 210, 0));
    pad.add(inputrec::labelRecord(41, 210, 40));
    return pad;
}

bool writePads(const ScreenFileWriter &pad) {
    for (const char *name : {"number.pad", "number2.pad", "number8.pad", "number16.pad"})
        if (!pad.writeTo(projectFolder + QLatin1String(name))) return false;
    return screenLoader.loadDefaultKeypads();
}

// A page with one decimal input on HD100 (7 on the device), its keypad window open.
struct OpenKeypad {
    ScreenFixture fixture;
    HMI_NumInput *input = nullptr;

    bool open() {
        fixture.project.page({1, 1, 0, 0, 0, 0});
        inputrec::NumInput in;
        in.limit.tag = kValue;
        in.limit.firstCode = 2;
        in.limit.secondCode = 2;
        in.limit.lowerConstant = -9999;
        in.limit.upperConstant = 9999;
        if (!fixture.writePage(1, ScreenFileWriter().size(800, 600).add(in.record()))) return false;
        if (!fixture.load() || !writePads(fullPad())) return false;
        if (!screenLoader.changeScreen(1, 0) || !currentPage) return false;
        partdev::put(kValue, 7);
        refresh(currentPage);
        const QList<HMI_NumInput *> inputs = partsOf<HMI_NumInput>(currentPage);
        if (inputs.size() != 1) return false;
        input = inputs.first();
        tap(input);
        return keypadWindow && isKeypadOpen();
    }
};

} // namespace

class KeypadKeysTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { securityStore.setCurrentLevel(0); }

    void functionCodes_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("device");      // the device after the key
        QTest::addColumn<bool>("open");       // the keypad window is still open
        QTest::addColumn<QString>("text");    // the input's text (open window, or code 10)
        QTest::addColumn<bool>("attached");   // the page still edits the input
        QTest::addColumn<bool>("completion"); // the input-complete bit is set

        QTest::newRow("1 enter writes") << 1 << 12 << false << QString() << false << true;
        QTest::newRow("2 backspace") << 2 << 7 << true << "1" << true << false;
        QTest::newRow("3 clear") << 3 << 7 << true << "" << true << false;
        QTest::newRow("4 cancel") << 4 << 7 << false << QString() << false << false;
        for (int code = 5; code <= 8; ++code)
            QTest::addRow("%d nothing", code) << code << 7 << true << "12" << true << false;
        QTest::newRow("10 close") << 10 << 7 << false << "" << false << false;
        QTest::newRow("11 minus") << 11 << 7 << true << "-12" << true << false;
        QTest::newRow("12 sign") << 12 << 7 << true << "-12" << true << false;
        QTest::newRow("13 decrement") << 13 << 7 << true << "11" << true << false;
        QTest::newRow("14 increment") << 14 << 7 << true << "13" << true << false;
        // A space key: a decimal input refuses the space, the typed text stays.
        QTest::newRow("15 space") << 15 << 7 << true << "12" << true << false;
    }
    void functionCodes() {
        QFETCH(int, code);
        QFETCH(int, device);
        QFETCH(bool, open);
        QFETCH(QString, text);
        QFETCH(bool, attached);
        QFETCH(bool, completion);
        OpenKeypad k;
        QVERIFY(k.open());
        QVERIFY(keypadBusy);
        QVERIFY(!keypad::inputComplete());
        tap(charKey('1'));
        tap(charKey('2'));
        QCOMPARE(k.input->text(), QStringLiteral("12"));
        HMI_KeypadButton *key = functionKey(uint8_t(code));
        QVERIFY(key);
        QPointer<HMI_Keypad> window = keypadWindow.data();
        tap(key);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(partdev::get(kValue), device);
        QCOMPARE(isKeypadOpen(), open);
        QCOMPARE(window.isNull(), !open);
        QCOMPARE(currentPage->keypadInput() != nullptr, attached);
        QCOMPARE(keypad::inputComplete(), completion);
        if (!open) QVERIFY(!keypadBusy);
        if (!text.isNull()) QCOMPARE(k.input->text(), text);
        if (open) {
            // The key shows its pressed look until the release, and the label the typed text.
            QVERIFY(!key->isPressed());
            QCOMPARE(valueLabel()->text(), text);
        }
        if (code == 15) {
            QCOMPARE(key->kind(), uint8_t(0));
            QCOMPARE(key->character(), ' ');
        }
    }

    void refusedCharacterStillRefreshesLabels() {
        OpenKeypad k;
        QVERIFY(k.open());
        tap(charKey('1'));
        valueLabel()->setText(QStringLiteral("stale"));
        tap(charKey(kAlpha));
        QCOMPARE(k.input->text(), QStringLiteral("1"));
        QCOMPARE(valueLabel()->text(), QStringLiteral("1"));
    }

    void holdTimeActsOncePerPress() {
        clk::ManualClock clock(QDateTime(QDate(2024, 4, 2), QTime(9, 0, 0)));
        OpenKeypad k;
        QVERIFY(k.open());
        HMI_KeypadButton *held = charKey(kHoldChar);
        QVERIFY(held);

        // Released after one second: nothing typed.
        QTest::mousePress(held, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(held->isPressed());
        clock.advance(1000);
        held->update();
        QTest::mouseRelease(held, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!held->isPressed());
        QCOMPARE(k.input->text(), QStringLiteral("7"));
        QCOMPARE(valueLabel()->text(), QStringLiteral("7"));

        // Held two seconds: typed once, however long it is held after that.
        tap(charKey('1'));
        QTest::mousePress(held, Qt::LeftButton, {}, QPoint(5, 5));
        clock.advance(1500);
        held->update();
        QCOMPARE(k.input->text(), QStringLiteral("1"));
        clock.advance(500);
        held->update();
        QCOMPARE(k.input->text(), QStringLiteral("17"));
        QVERIFY(held->pressedLook());
        clock.advance(3000);
        held->update();
        QCOMPARE(k.input->text(), QStringLiteral("17"));
        QTest::mouseRelease(held, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!held->pressedLook());

        // The next press waits its own hold time again.
        QTest::mousePress(held, Qt::LeftButton, {}, QPoint(5, 5));
        held->update();
        QCOMPARE(k.input->text(), QStringLiteral("17"));
        clock.advance(2000);
        held->update();
        QCOMPARE(k.input->text(), QStringLiteral("177"));
        QTest::mouseRelease(held, Qt::LeftButton, {}, QPoint(5, 5));
    }

    void delayActsOnceForTwoQuickPresses() {
        OpenKeypad k;
        QVERIFY(k.open());
        HMI_KeypadButton *delayed = charKey(kDelayChar);
        QVERIFY(delayed);
        tap(delayed);
        tap(delayed);
        QVERIFY(delayed->delayPending());
        QCOMPARE(k.input->text(), QStringLiteral("7"));
        QTRY_VERIFY_WITH_TIMEOUT(!delayed->delayPending(), 5000);
        QCOMPARE(k.input->text(), QStringLiteral("8"));
        QVERIFY(!delayed->isPressed());
        QVERIFY(!delayed->pressedLook());
        // No second action follows.
        QTest::qWait(1300);
        QCOMPARE(k.input->text(), QStringLiteral("8"));
    }

    void otherKeypadHonoursItsSecurity() {
        OpenKeypad k;
        QVERIFY(k.open());
        tap(charKey('1'));
        QPointer<HMI_Keypad> first = keypadWindow.data();
        QCOMPARE(first->objectName(), QStringLiteral("number_keypad"));

        // The keypad the key names now asks for level 3: refused, the old window stays.
        QVERIFY(writePads(fullPad(3)));
        tap(functionKey(9));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first.isNull());
        QCOMPARE(keypadWindow.data(), first.data());
        QVERIFY(isKeypadOpen());

        // Allowed: a new window of the same name and layer replaces it, the typed text stays.
        securityStore.setCurrentLevel(3);
        tap(functionKey(9));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QVERIFY(keypadWindow);
        QCOMPARE(keypadWindow->objectName(), QStringLiteral("number_keypad"));
        QVERIFY(isKeypadOpen());
        QCOMPARE(currentPage->keypadInput(), k.input);
        tap(charKey('5'));
        tap(functionKey(1));
        QCOMPARE(partdev::get(kValue), 15);
    }

    void closeWithoutWindowDetachesThePage() {
        // A close key placed on the page itself: the page forgets its input; nothing is written.
        ScreenFixture f;
        f.project.page({1, 1, 0, 0, 0, 0});
        inputrec::NumInput in;
        in.keypadOption = 0x02; // the keys lie on the screen itself
        in.limit.tag = kValue;
        in.limit.firstCode = 2;
        in.limit.secondCode = 2;
        in.limit.lowerConstant = -9999;
        in.limit.upperConstant = 9999;
        QVERIFY(f.writePage(1, ScreenFileWriter()
                                   .size(800, 600)
                                   .add(in.record())
                                   .add(inputrec::keyRecord(300, 300, 0, '4'))
                                   .add(inputrec::keyRecord(400, 300, 4, 0, 10))));
        QVERIFY(f.load());
        QVERIFY(writePads(fullPad()));
        QVERIFY(screenLoader.changeScreen(1, 0));
        partdev::put(kValue, 7);
        refresh(currentPage);
        HMI_NumInput *input = partsOf<HMI_NumInput>(currentPage).first();
        tap(input);
        QVERIFY(!keypadWindow);
        QCOMPARE(currentPage->keypadInput(), input);
        HMI_KeypadButton *four = nullptr, *close = nullptr;
        for (HMI_KeypadButton *key : partsOf<HMI_KeypadButton>(currentPage))
            (key->kind() < 4 ? four : close) = key;
        QVERIFY(four && close);
        tap(four);
        QCOMPARE(input->text(), QStringLiteral("4"));
        tap(close);
        QCOMPARE(input->text(), QString());
        QVERIFY(!currentPage->keypadInput());
        QVERIFY(!keypadBusy);
        QCOMPARE(partdev::get(kValue), 7);
    }
};

QTEST_MAIN(KeypadKeysTest)
#include "test_keypadkeys.moc"
