// The page widget: its header placements, page data within capacity, the keypad edits of its
// inputs (format filters, leading zero, masking) and the five-tap gesture to the system menu.
#include "core/clock.h"
#include "core/params.h"
#include "core/securitystore.h"
#include "screen/hmi_userpage.h"
#include "screen/keypadedit.h"
#include "screen/panelscreen.h"
#include "screen/screenloader.h"
#include "screen/screenstate.h"
#include "support/screenfixture.h"

#include <QStackedWidget>
#include <QtTest>

using namespace screenfile;

namespace {
// Stands in for a keypad input. It records the editing mark and the last committed text, so a test
// can see what the page's keypad did to it without a real input part.
class FakeInput : public QLabel, public KeypadInput {
public:
    FakeInput(QWidget *parent, const char *name) : QLabel(parent) { setObjectName(name); }
    uint8_t level = 0;
    bool editing = false;
    QByteArray committed;
    uint8_t operateLevel() const override { return level; }
    void setEditingMark(bool on) override { editing = on; }
    QString inputText() const override { return text(); }
    void setInputText(const QString &t) override { setText(t); }
    void cancelEdit() override {}
    void commitEdit(const QByteArray &t) override { committed = t; }
};

// Made a child of the page and never attached. The keypad tests still expect its text to mirror
// what the keypad shows, and clearLabelText empties it, which is what the check after Enter sees.
class FakeDisplay : public QLabel, public KeypadDisplay {
public:
    FakeDisplay(QWidget *parent) : QLabel(parent) { setObjectName("valuedisplay"); }
    void showValue(const uint8_t *, const QString &t) override { setText(t); }
    void showRange(const uint8_t *, const uint8_t *) override {}
    void setLabelText(const QString &) override {}
    void clearLabelText() override { clear(); }
};

// Receives the page's login requests through buttonOption and keeps every id in the order asked,
// so a test can tell whether the prompt was asked and with which id.
class LoginPrompt : public QObject {
    Q_OBJECT
public slots:
    void buttonOption(int id) { ids << id; }

public:
    QList<int> ids;
};

// Registers page 1, writes its screen file, loads the project and changes to screen 1. It returns
// currentPage, or nullptr when the load or the change fails, which every caller checks with
// QVERIFY before touching the page.
HMI_UserPage *showPage(ScreenFixture &f, const ScreenFileWriter &file = ScreenFileWriter().size(800, 600)) {
    f.project.page({1, 1, 0, 0, 0, 0});
    f.writePage(1, file);
    if (!f.load() || !screenLoader.changeScreen(1, 0)) return nullptr;
    return currentPage;
}

// The block is zeroed except for the two bytes the keypad tests vary. By the keypadTyping rows,
// format 3 admits binary digits, 2 octal digits, 0 upper-case hex digits and 4 a decimal point.
std::array<uint8_t, kInputInfoSize> info(uint8_t maxChars, uint8_t format) {
    std::array<uint8_t, kInputInfoSize> block{};
    block[kInputInfoMaxChars] = maxChars;
    block[kInputInfoFormat] = format;
    return block;
}

// Sends a press with no release. The gesture counts presses, so one call is one tap.
void tap(QWidget *page, QPoint at = QPoint(10, 10)) {
    QTest::mousePress(page, Qt::LeftButton, {}, at);
}
} // namespace

class UserPageTest : public QObject {
    Q_OBJECT
private slots:
    // The header's pop-up places are not used as given. (3, 40) is expected back as (5, 65) and
    // (90, 7) as (90, 32). The page itself takes the panel's size.
    void constructionAndPopupPlaces() {
        ScreenFixture f;
        // Pop-up 1 fixed at (3, 40), pop-up 2 fixed at (90, 7); keypad code 6 at (12, 13).
        const uint32_t options = (2u << 2) | (2u << 4) | (1u << 10) | (6u << 28);
        HMI_UserPage *page = showPage(
            f, ScreenFileWriter().size(320, 240).options(options).popup1(3, 40).popup2(90, 7).keypad(12, 13));
        QVERIFY(page);
        QCOMPARE(page->objectName(), QStringLiteral("page_1"));
        QCOMPARE(page->size(), QSize(800, 600)); // the panel's size, not the header's
        QCOMPARE(QPoint(page->popupX(0), page->popupY(0)), QPoint(5, 65));
        QCOMPARE(QPoint(page->popupX(1), page->popupY(1)), QPoint(90, 32));
        QCOMPARE(page->keypadPlaceMode(), uint8_t(1));
        QCOMPARE(page->keypadPlaceCode(), uint8_t(6));
        QCOMPARE(QPoint(page->keypadPlaceX(), page->keypadPlaceY()), QPoint(12, 13));
    }

    // Each group holds a fixed number of tables and addresses. Adds beyond that are dropped
    // without error, and lookups of a dropped or missing entry return null.
    void dataTablesWithinCapacity() {
        HMI_UserPage page(1, nullptr);
        for (int i = 0; i < HMI_UserPage::kPageGroupCapacity + 1; ++i)
            page.addPageDataTable(uint16_t(100 + i), 2);
        QCOMPARE(page.dataGroup(0)->tableCount(), HMI_UserPage::kPageGroupCapacity);
        QVERIFY(!page.dataTableValue(130, 0, 0)); // the 31st table was refused
        // addDataTable takes the group, the id and the value count. The second table with id 7 is
        // stored but shadowed by the first.
        page.addDataTable(1, 7, 1);
        page.addDataTable(1, 7, 3); // same id: only the first is found
        page.setDataTableValue(1, 7, 0, 42);
        page.setDataTableValue(1, 7, 2, 43); // past the first table's count: refused
        // dataTableValue takes the id, the index and the group, in an order unlike the setter,
        // which puts the group first. Index 0 of table 7 in group 1 holds 42.
        QCOMPARE(*page.dataTableValue(7, 0, 1), 42u);
        QVERIFY(!page.dataTableValue(7, 2, 1));
        // Group 3 has no table 7, so even index 0 gives null.
        QVERIFY(!page.dataTableValue(7, 0, 3));
        const char entry[10] = {5, 0, 1, 2, 3, 4, 5, 6, 7, 8};
        for (int i = 0; i < HMI_UserPage::kSlotGroupCapacity + 1; ++i)
            page.addDataAddress(uint16_t(i), entry, 2);
        QCOMPARE(page.dataGroup(2)->addressCount(), HMI_UserPage::kSlotGroupCapacity);
        QVERIFY(page.dataAddress(3, 2));
        // The last of the ten bytes survives, so the whole entry is kept and not cut at an earlier
        // byte.
        QCOMPARE(page.dataAddress(3, 2)[9], char(8));
    }

    // Every row runs with max characters 4. The "start" keys are typed before the "keys", so the
    // leading-zero rows see a real typed 0.
    void keypadTyping_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::newRow("binary ignores 2") << 3 << ""
                                          << "1201"
                                          << "101";
        QTest::newRow("octal ignores 8") << 2 << ""
                                         << "781"
                                         << "71";
        QTest::newRow("hex upper only") << 0 << ""
                                        << "aF9"
                                        << "F9";
        QTest::newRow("leading zero replaced") << 4 << "0"
                                               << "5"
                                               << "5";
        QTest::newRow("zero point kept") << 4 << "0"
                                         << "."
                                         << "0.";
        // Four digits fit and the fifth is dropped, while the leading minus takes no place: -12345
        // shows as -1234.
        QTest::newRow("max characters, sign not counted") << 1 << ""
                                                          << "-12345"
                                                          << "-1234";
    }
    // After typing, both the input and the display show the same text, and the global
    // keypadEditing flag is 1. Enter commits exactly the shown text, clears the flag and empties
    // the display.
    void keypadTyping() {
        QFETCH(int, format);
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        ScreenFixture f;
        HMI_UserPage *page = showPage(f);
        QVERIFY(page);
        auto *input = new FakeInput(page, "numinput");
        auto *display = new FakeDisplay(page);
        const auto block = info(4, uint8_t(format));
        page->keypadSetInputInfo(block.data());
        page->keypadAttachInput(input);
        // The start text goes through keypadInputChar as well, so the page treats it as typed and
        // not as preset input text.
        for (QChar c : start)
            page->keypadInputChar(c.toLatin1());
        for (QChar c : keys)
            page->keypadInputChar(c.toLatin1());
        QCOMPARE(input->text(), shown);
        QCOMPARE(display->text(), shown);
        QVERIFY(input->editing);
        QCOMPARE(keypadEditing, uint8_t(1));
        page->keypadEnter();
        QCOMPARE(input->committed, shown.toLatin1());
        QCOMPARE(keypadEditing, uint8_t(0));
        QVERIFY(display->text().isEmpty());
    }

    // Sign and step keys read the attached input's current text, not only the keypad buffer.
    void keypadSignAndStepKeys() {
        ScreenFixture f;
        HMI_UserPage *page = showPage(f);
        QVERIFY(page);
        auto *input = new FakeInput(page, "numinput");
        const auto block = info(10, 1);
        page->keypadSetInputInfo(block.data());
        input->setText("0");
        page->keypadAttachInput(input);
        // With the input reading "0" and an empty buffer, neither the toggle nor keypadNegative
        // writes anything into the buffer.
        page->keypadToggleSign(); // the input reads 0: nothing to sign
        QCOMPARE(page->keypadBuffer(), QByteArray());
        page->keypadNegative(); // a page does nothing on an empty buffer
        QCOMPARE(page->keypadBuffer(), QByteArray());
        // Text set on the input after attaching is what the keys read. 12 toggles to -12, the step
        // gives -11, the second toggle gives 11, and the backspace leaves 1.
        input->setText("12");
        page->keypadToggleSign();
        QCOMPARE(input->text(), QStringLiteral("-12"));
        page->keypadIncrement();
        QCOMPARE(input->text(), QStringLiteral("-11"));
        page->keypadToggleSign();
        page->keypadBackSpace();
        QCOMPARE(page->keypadBuffer(), QByteArray("1"));
        // Detaching clears the input's editing mark and leaves the page with no keypad input.
        page->keypadDetachInput();
        QVERIFY(!input->editing);
        QVERIFY(!page->keypadInput());
    }

    // The step keys write the stepped number as "%.0f" prints it: ties to the even neighbour.
    void keypadStepPrintsAsPrintf_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QString>("shown");
        // -0.5 + 1 is 0.5, which prints as 0. Likewise 1.5 prints as 2, 2.5 as 2 and -2.5 as -2.
        QTest::newRow("0.5") << "-0.5" << 1 << "0";
        QTest::newRow("1.5") << "0.5" << 1 << "2";
        QTest::newRow("2.5") << "1.5" << 1 << "2";
        QTest::newRow("-2.5") << "-1.5" << -1 << "-2";
        // 9999999999 + 1 must come back as all eleven digits, past the 32-bit integer range and
        // not in exponent form.
        QTest::newRow("1e10") << "9999999999" << 1 << "10000000000";
    }
    void keypadStepPrintsAsPrintf() {
        QFETCH(QString, text);
        QFETCH(int, delta);
        QFETCH(QString, shown);
        ScreenFixture f;
        HMI_UserPage *page = showPage(f);
        QVERIFY(page);
        auto *input = new FakeInput(page, "numinput");
        // Max characters 12 leaves room for the eleven-digit row.
        const auto block = info(12, 1);
        page->keypadSetInputInfo(block.data());
        input->setText(text);
        page->keypadAttachInput(input);
        if (delta > 0)
            page->keypadIncrement();
        else
            page->keypadDecrement();
        QCOMPARE(input->text(), shown);
        // The buffer holds the same text the step wrote to the input.
        QCOMPARE(page->keypadBuffer(), shown.toLatin1());
    }

    void maskedEntryIsNeverShownInClear() {
        ScreenFixture f;
        HMI_UserPage *page = showPage(f);
        QVERIFY(page);
        auto *input = new FakeInput(page, "numinput");
        auto *display = new FakeDisplay(page);
        const auto block = info(8, 1);
        page->keypadSetInputInfo(block.data());
        page->keypadAttachInput(input);
        // Masking is a global flag set after attaching. Each typed digit shows as one star on both
        // the input and the display.
        keypadMaskedEntry = 1;
        // Iterating the QByteArray gives the four digits without the terminating zero.
        for (char c : QByteArray("4711"))
            page->keypadInputChar(c);
        QCOMPARE(input->text(), QStringLiteral("****"));
        QCOMPARE(display->text(), QStringLiteral("****"));
        page->keypadEnter();
        // The commit receives the digits in clear even though only stars were ever shown.
        QCOMPARE(input->committed, QByteArray("4711"));
    }

    void fiveTapsOpenTheSystemMenu() {
        ScreenFixture f;
        // The manual clock stands still unless advanced, so all taps here fall within the
        // gesture's time window.
        clk::ManualClock clock(QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
        Recorder sounds;
        systemValues.touchSound = 1;
        HMI_UserPage *page = showPage(f);
        QVERIFY(page);
        for (int i = 0; i < 4; ++i)
            tap(page);
        QCOMPARE(currentPageNumber, uint16_t(1));
        tap(page, QPoint(50, 10)); // outside the 50-pixel square: not counted
        QCOMPARE(page->tapCount(), uint8_t(4));
        // (49, 49) is still inside the square, so this press is the fifth counted tap and opens
        // the menu.
        tap(page, QPoint(49, 49));
        // Opening the menu moves to page 0, remembers page 1 as the return page, shows stack index
        // 0 and clears pageTimerId.
        QCOMPARE(currentPageNumber, uint16_t(0));
        QCOMPARE(returnPageNumber, uint16_t(1));
        QCOMPARE(TopStack->currentIndex(), 0);
        QCOMPARE(pageTimerId, 0);
        // Six presses give five beeps, the first at 4000 Hz, because touchSound is on.
        QCOMPARE(sounds.beeps.size(), size_t(5));
        QCOMPARE(sounds.beeps.front().frequencyHz, 4000);
    }

    void slowTapsRestartTheCount() {
        ScreenFixture f;
        clk::ManualClock clock(QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
        HMI_UserPage *page = showPage(f);
        QVERIFY(page);
        for (int i = 0; i < 5; ++i) {
            tap(page);
            clock.advance(1500); // the fifth comes 6 s after the first
        }
        QCOMPARE(page->tapCount(), uint8_t(1)); // counting restarted at the fifth tap
        QCOMPARE(currentPageNumber, uint16_t(1));
    }

    // A press on a part goes to the part. The page neither counts it nor beeps.
    void tapOnAPartIsNotCounted() {
        ScreenFixture f;
        HMI_UserPage *page =
            showPage(f, ScreenFileWriter().size(800, 600).add(ScreenFixture::testPart(0, 0, "p")));
        QVERIFY(page);
        Recorder sounds;
        systemValues.touchSound = 1;
        tap(page, QPoint(5, 5));
        QCOMPARE(page->tapCount(), uint8_t(0));
        QVERIFY(sounds.beeps.empty());
    }

    // With slot 15 holding a password and the level at 3, five taps ask the login prompt with id 1
    // instead of opening the menu. The count stays at 5.
    void menuPasswordGuardsTheGesture() {
        ScreenFixture f;
        HMI_UserPage *page = showPage(f);
        QVERIFY(page);
        LoginPrompt prompt;
        loginPrompt = &prompt;
        securityStore.setPasswordSlot(15, "999");
        securityStore.setCurrentLevel(3);
        numKeyBoard->show();
        for (int i = 0; i < 5; ++i)
            tap(page);
        QCOMPARE(prompt.ids, QList<int>{1});
        QCOMPARE(page->tapCount(), uint8_t(5));
        tap(page); // ignored while the keyboard is shown
        QCOMPARE(prompt.ids.size(), 1);
        QCOMPARE(currentPageNumber, uint16_t(1));
        // Once the keyboard is hidden and the level is 15, five fresh taps open the menu.
        numKeyBoard->hide();
        securityStore.setCurrentLevel(15);
        for (int i = 0; i < 5; ++i)
            tap(page);
        QCOMPARE(currentPageNumber, uint16_t(0));
        QCOMPARE(securityStore.currentLevel(), uint8_t(0)); // leaving drops the menu level
    }

    // Page 2 needs level 4. The change is refused, the prompt is asked with id 2 and
    // requiredSecurityLevel records 4. Once the level is 4, the same change succeeds.
    void refusedSecurityAsksTheLoginPrompt() {
        ScreenFixture f;
        f.project.page({2, 2, 0, 0, 0, 0});
        f.writePage(2, ScreenFileWriter().size(800, 600).securityLevel(4));
        HMI_UserPage *page = showPage(f);
        QVERIFY(page);
        LoginPrompt prompt;
        loginPrompt = &prompt;
        QVERIFY(!screenLoader.changeScreen(2, 0));
        QCOMPARE(prompt.ids, QList<int>{2});
        QCOMPARE(requiredSecurityLevel, uint8_t(4));
        securityStore.setCurrentLevel(4);
        QVERIFY(screenLoader.changeScreen(2, 0));
    }
};

QTEST_MAIN(UserPageTest)
#include "test_userpage.moc"
