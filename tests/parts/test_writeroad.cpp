// The road of one write, as an operator drives it: a click on a numeric input opens its keypad
// window, the keys type, Enter parses, unscales, checks the range and writes the device.
#include "core/globals.h"
#include "parts/operating/hmi_keypad.h"
#include "parts/operating/hmi_keypadbutton.h"
#include "parts/operating/hmi_numinput.h"
#include "parts/operating/keypadglobals.h"
#include "screen/hmi_messagebox.h"
#include "screen/hmi_userpage.h"
#include "screen/partevents.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "support/inputrecords.h"
#include "support/screenfixture.h"

#include <QtTest>

using namespace screenfile;

namespace {

// The one device word every input in this file reads and writes; the tests set and check it
// directly through partdev, apart from any keypad, to seed the starting value and see what Enter
// wrote.
const devrec::Tag kValue = partdev::hd(100);

// Collects only the direct children of parent that are of type Part, in child order; widgets
// nested deeper are not searched.
template <typename Part> QList<Part *> partsOf(QWidget *parent) {
    QList<Part *> found;
    for (QObject *child : parent->children())
        if (auto *part = dynamic_cast<Part *>(child)) found << part;
    return found;
}

// Searches the open keypad window: with function nonzero it matches function buttons by
// functionCode, otherwise character buttons by character, the kind() split at 4 keeping the two
// sets apart. Returns null when no window is open or nothing matches.
HMI_KeypadButton *key(char character, uint8_t function = 0) {
    if (!keypadWindow) return nullptr;
    for (HMI_KeypadButton *k : partsOf<HMI_KeypadButton>(keypadWindow))
        if (function ? k->functionCode() == function && k->kind() >= 4
                     : k->character() == character && k->kind() < 4)
            return k;
    return nullptr;
}

// Null when no window is open, when no child has that object name, or when the named child is not
// a QLabel.
QLabel *windowLabel(const char *name) {
    if (!keypadWindow) return nullptr;
    for (QObject *child : keypadWindow->children())
        if (child->objectName() == QLatin1String(name)) return qobject_cast<QLabel *>(child);
    return nullptr;
}

void tap(QWidget *w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
}

// Sends the part refresh event to every part on page, so each input reads the device again; after
// a rejected entry this is what brings the shown value back.
void refresh(QWidget *page) {
    QEvent e(PartRefreshEvent);
    sendToParts(page, &e, {}, {});
}

inputrec::NumInput pointInput() {
    inputrec::NumInput in;
    in.options = 4; // decimal point
    in.digits = 5;
    in.decimals = 2;
    in.limit.tag = kValue;
    in.limit.firstCode = 2;
    in.limit.secondCode = 2;
    in.limit.lowerConstant = -999;
    in.limit.upperConstant = 999;
    return in;
}

} // namespace

class WriteRoadTest : public QObject {
    Q_OBJECT
private slots:
    void clickTypeEnterWrites() {
        ScreenFixture f;
        f.project.page({1, 1, 0, 0, 0, 0});
        QVERIFY(f.writePage(1, ScreenFileWriter().size(800, 600).add(pointInput().record())));
        for (const char *pad : {"number.pad", "number2.pad", "number8.pad", "number16.pad"})
            QVERIFY(inputrec::numberPad().writeTo(projectFolder + QLatin1String(pad)));
        QVERIFY(f.load());
        QVERIFY(screenLoader.loadDefaultKeypads());
        QVERIFY(screenLoader.changeScreen(1, 0));
        QVERIFY(currentPage);
        // Raw -123 with two decimals displays as -1.23.
        partdev::put(kValue, -123);
        refresh(currentPage);
        const QList<HMI_NumInput *> inputs = partsOf<HMI_NumInput>(currentPage);
        QCOMPARE(inputs.size(), 1);
        HMI_NumInput *input = inputs.first();
        QCOMPARE(input->text(), QStringLiteral("-1.23"));

        tap(input);
        QVERIFY(keypadWindow);
        QVERIFY(isKeypadOpen());
        QCOMPARE(currentPage->keypadInput(), input);
        QVERIFY(windowLabel("rangedisplay"));
        QCOMPARE(windowLabel("rangedisplay")->text(), QStringLiteral("-9.99 <= $W <= 9.99"));
        for (char c : {'5', '.', '5'}) {
            QVERIFY(key(c));
            tap(key(c));
        }
        // The keypad's display pads to the two decimals (5.50) while the input echoes the keys as
        // typed (5.5).
        QCOMPARE(windowLabel("valuedisplay")->text(), QStringLiteral("5.50"));
        QCOMPARE(input->text(), QStringLiteral("5.5"));
        // Guarded pointer: Enter closes the window and schedules its deletion, and this turns null
        // once that deletion runs.
        QPointer<HMI_Keypad> window = keypadWindow.data();
        tap(key(0, 1));
        // 5.50 unscaled by two decimals is written as 550.
        QCOMPARE(partdev::get(kValue), 550);
        QVERIFY(!isKeypadOpen());
        // Deferred deletes run only when posted events are processed, so they are flushed here
        // before checking that the window is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
        QCOMPARE(input->text(), QStringLiteral("5.50"));
        QVERIFY(keypad::inputComplete());

        // Out of range: the warning, and nothing written.
        tap(input);
        QVERIFY(keypadWindow);
        // 15 unscales to 1500, above the upper constant 999, so Enter shows the range message and
        // the device keeps 550.
        tap(key('1'));
        tap(key('5'));
        tap(key(0, 1));
        QCOMPARE(partdev::get(kValue), 550);
        QVERIFY(globalMessageBox);
        QCOMPARE(globalMessageBox->text(), QStringLiteral("Input Range: -9.99 \n~ 9.99 Out Of Range!"));
        QVERIFY(!isKeypadOpen());
        // After a rejected entry the input's text stays empty until a refresh reads the device
        // again.
        QCOMPARE(input->text(), QString());
        refresh(currentPage);
        QCOMPARE(input->text(), QStringLiteral("5.50"));

        // Cancel writes nothing.
        tap(input);
        tap(key('1'));
        // Function button 4 closes the pad without writing.
        tap(key(0, 4));
        QCOMPARE(partdev::get(kValue), 550);
        QVERIFY(!isKeypadOpen());
        refresh(currentPage);
        QCOMPARE(input->text(), QStringLiteral("5.50"));
    }

    void maskedEntryEchoesStars() {
        ScreenFixture f;
        f.project.page({1, 1, 0, 0, 0, 0});
        inputrec::NumInput in = pointInput();
        // With the extra option bit both the input and the keypad display show stars instead of
        // digits.
        in.options = 4 | 0x200;
        QVERIFY(f.writePage(1, ScreenFileWriter().size(800, 600).add(in.record())));
        for (const char *pad : {"number.pad", "number2.pad", "number8.pad", "number16.pad"})
            QVERIFY(inputrec::numberPad().writeTo(projectFolder + QLatin1String(pad)));
        QVERIFY(f.load());
        QVERIFY(screenLoader.loadDefaultKeypads());
        QVERIFY(screenLoader.changeScreen(1, 0));
        partdev::put(kValue, 123);
        refresh(currentPage);
        HMI_NumInput *input = partsOf<HMI_NumInput>(currentPage).first();
        QCOMPARE(input->text(), QStringLiteral("****"));
        tap(input);
        QCOMPARE(windowLabel("valuedisplay")->text(), QStringLiteral("****"));
        // Typing echoes one star per key, the point included, so three keys give three stars.
        for (char c : {'1', '.', '5'})
            tap(key(c));
        QCOMPARE(input->text(), QStringLiteral("***"));
        QCOMPARE(windowLabel("valuedisplay")->text(), QStringLiteral("***"));
        tap(key(0, 1));
        // 1.5 unscales to 150.
        QCOMPARE(partdev::get(kValue), 150);
        QCOMPARE(input->text(), QStringLiteral("****"));
    }
};

QTEST_MAIN(WriteRoadTest)
#include "test_writeroad.moc"
