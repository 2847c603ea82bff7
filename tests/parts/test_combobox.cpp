// The combo box: which item the device value selects, the raw value a touched item writes by
// the device's format, the interlock, the level and confirmation of a touch (and their absence
// for a selection that follows the device), and comment-text blinking.
#include "core/commentstore.h"
#include "core/globals.h"
#include "core/params.h"
#include "core/plcaccess.h"
#include "core/projectinfo.h"
#include "core/securitystore.h"
#include "core/segments.h"
#include "parts/operating/hmi_combobox.h"
#include "parts/operating/presscontext.h"
#include "screen/hmi_messageboxdialog.h"
#include "screen/partevents.h"
#include "screen/partfactory.h"
#include "support/partdevices.h"
#include "support/pixelprobe.h"
#include "support/projectwriter.h"
#include "support/testenv.h"
#include "support/valuerecords.h"

#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <cstring>

namespace {

// Drives HMI_ComboBox parts built through PartFactory from valuerec::Combo descriptions. It checks
// which item a device value selects, the raw value a touched item writes in each device format,
// the interlock, the operate level and confirmation of a touch, comment-text blinking, and the
// pixels of the open and closed list. build packs the payload and one itemBytes entry per item
// into a type-65 part record, then returns the page's last combo box child, or nullptr if the
// factory did not create one. init installs a write recorder that counts writes and requires each
// to come from the "ComboBox" source, so a selection made by refresh can be shown to write
// nothing. cleanup deletes any message box and resets the press context and globals.
HMI_ComboBox *build(QWidget &page, const valuerec::Combo &c) {
    const QByteArray payload = c.payload();
    QByteArray items;
    for (int i = 0; i < c.items.size(); ++i)
        items.append(c.itemBytes(i));
    PartRecord r;
    r.type = 65;
    r.payload = {payload.constData(), payload.size()};
    r.arrays.push_back({items.constData(), uint32_t(c.items.size()), 48});
    FactoryLayer layer;
    layer.parent = &page;
    if (PartFactory::build(r, layer) != PartFactory::Outcome::Created) return nullptr;
    const auto parts = page.findChildren<HMI_ComboBox *>();
    return parts.isEmpty() ? nullptr : parts.last();
}

// Synchronous delivery straight to the part, so its effect is visible on the next line.
void send(QWidget *part, QEvent::Type type) {
    QEvent e(type);
    QCoreApplication::sendEvent(part, &e);
}

// Copies the float's bit pattern into an integer, which gives the expected raw value for the
// float-format row.
uint32_t floatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Receiver returned by pressContext.loginPrompt. It records every option it is asked with, so the
// test can see whether a touch asked for a login and with which option.
class FakePrompt : public QObject {
    Q_OBJECT
public:
    // One entry per buttonOption call, in call order; it stays empty when no login was asked for.
    QList<int> options;
public slots:
    void buttonOption(int option) { options << option; }
};

} // namespace

class ComboBoxTest : public QObject {
    Q_OBJECT

    int writes = 0;

private slots:
    // The write counter restarts here, so each test sees only its own writes.
    void init() {
        resetCoreGlobals(4242);
        createSharedSegments();
        writes = 0;
        // Every device write a part makes passes through this recorder; a write from any other
        // source fails the test inside the callback.
        plcAccess.setWriteRecorder(
            [this](const WriteRequest &, int32_t, QAnyStringView, QAnyStringView source) {
                QCOMPARE(source.toString(), QString("ComboBox"));
                ++writes;
            });
    }
    void cleanup() {
        delete globalMessageBoxDialog.data();
        resetPressContext();
        resetCoreGlobals(4242);
    }

    // A value of 0 at build time selects nothing (selectedId 0), and a value matching no item
    // keeps it so. Only a change back to 0 selects "zero". In these tests selectedId reads 4 for
    // the first item and 5 for the second.
    void zeroAtStartIsSelectedOnlyAfterAChange() {
        QWidget page;
        valuerec::Combo c;
        c.options = 1; // drop-down
        c.items = {{0, "zero"}, {5, "five"}};
        auto *combo = build(page, c);
        QVERIFY(combo);
        QCOMPARE(combo->objectName(), QString("combobox"));
        QCOMPARE(combo->itemCount(), 2);
        QCOMPARE(combo->selectedId(), 0);
        send(combo, PartRefreshEvent);
        QCOMPARE(combo->selectedId(), 0);
        // 7 matches neither item, so the selection stays empty.
        partdev::put(c.tag, 7);
        send(combo, PartRefreshEvent);
        QCOMPARE(combo->selectedId(), 0);
        partdev::put(c.tag, 0);
        send(combo, PartRefreshEvent);
        QCOMPARE(combo->selectedId(), 4);
        QCOMPARE(combo->shownItemLabel()->text(), QString("zero"));
        // Closed and built, the drop-down is one row high.
        QCOMPARE(combo->height(), int(c.itemHeight));
        QCOMPARE(writes, 0);
    }

    // Both items match the value 3, and the later one wins: "second" is shown and selectedId is 5,
    // as for the second item elsewhere.
    void theLaterOfEqualItemsIsShown() {
        QWidget page;
        valuerec::Combo c;
        c.options = 1;
        c.items = {{3, "first"}, {3, "second"}, {4, "other"}};
        partdev::put(c.tag, 3);
        auto *combo = build(page, c);
        QVERIFY(combo);
        QCOMPARE(combo->selectedId(), 5);
        QCOMPARE(combo->shownItemLabel()->text(), QString("second"));
    }

    // Each row gives the device format and word count passed to hd, the value of the touched item,
    // and the raw 32-bit value expected in the device.
    void touchedItemWritesByFormat_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("words");
        QTest::addColumn<double>("value");
        QTest::addColumn<uint>("written");
        // With format 1 and two words, -1 is stored as all 32 bits set.
        QTest::newRow("-1 as 4294967295") << 1 << 2 << -1.0 << 4294967295u;
        QTest::newRow("12.7 as 13") << 1 << 0 << 12.7 << 13u;
        QTest::newRow("BCD 25 as 0x25") << 2 << 0 << 25.0 << 0x25u;
        QTest::newRow("float 1.5 as its bits") << 3 << 2 << 1.5 << uint(floatBits(1.5f));
        // The integer "%.0f" prints: ties go to the even neighbour.
        QTest::newRow("%.0f 0.5") << 0 << 2 << 0.5 << 0u;
        QTest::newRow("%.0f 1.5") << 0 << 2 << 1.5 << 2u;
        QTest::newRow("%.0f 2.5") << 0 << 2 << 2.5 << 2u;
        QTest::newRow("%.0f -2.5") << 0 << 2 << -2.5 << uint(-2);
        // 1e10 is wider than 32 bits and keeps its low 32 bits: 1e10 - 2 x 4294967296 = 1410065408
        // = 0x540BE400.
        QTest::newRow("%.0f 1e10") << 1 << 2 << 1e10 << 0x540BE400u;
        // For BCD, 2.5 becomes 2 before encoding, not 3, so the raw value is 0x2.
        QTest::newRow("%.0f BCD 2.5 truncated first") << 2 << 0 << 2.5 << 0x2u;
    }
    void touchedItemWritesByFormat() {
        QFETCH(int, format);
        QFETCH(int, words);
        QFETCH(double, value);
        QFETCH(uint, written);
        QWidget page;
        valuerec::Combo c;
        // The device's format and word count come from the row, so one test body covers every
        // conversion.
        c.tag = partdev::hd(220, format, 2, words);
        c.items = {{99, "x"}, {value, "v"}};
        auto *combo = build(page, c);
        QVERIFY(combo);
        // Touching item 1 writes its value once, with no confirmation or level set in this record.
        combo->itemButton(1)->click();
        QCOMPARE(writes, 1);
        QCOMPARE(uint32_t(partdev::get(c.tag)), uint32_t(written));
    }

    // Interlock mode 1 allows a touch only while hm(30) is on, so the arrow does nothing until the
    // bit is set.
    void interlockedDropDownStaysClosed() {
        QWidget page;
        valuerec::Combo c;
        c.options = 1;
        c.items = {{1, "one"}, {2, "two"}};
        c.interlock.mode = 1; // touch allowed while the bit is ON
        c.interlock.limit.tag = partdev::hm(30);
        auto *combo = build(page, c);
        QVERIFY(combo);
        combo->arrowButton()->click();
        QVERIFY(!combo->isListOpen());
        // The value put is the bit's position within its byte, 30 & 7 = 6, giving 64.
        partdev::put(c.interlock.limit.tag, 1 << (30 & 7));
        combo->arrowButton()->click();
        QVERIFY(combo->isListOpen());
        // While the list is open, a Show event gives the full height c.height instead of the
        // one-row height of the closed list.
        send(combo, QEvent::Show);
        QCOMPARE(combo->height(), int(c.height));
        combo->itemButton(1)->click();
        QVERIFY(!combo->isListOpen());
        QCOMPARE(partdev::get(c.tag), 2);
    }

    // A selection that follows the device on refresh skips the confirmation, the login prompt and
    // any write. After that, touches below and at the operate level are checked.
    void refreshSelectionAsksNothingAndWritesNothing() {
        QWidget page;
        valuerec::Combo c;
        c.options = 1 | 0x200; // drop-down with confirmation
        c.operateLevel = 5;
        c.items = {{1, "one"}, {2, "two"}};
        auto *combo = build(page, c);
        QVERIFY(combo);
        // The watch timer polls every 5 ms, counts and accepts any visible message box. This lets
        // a modal confirmation return while the click that opened it is still running.
        globalMessageBoxDialog = new HMI_MessageBoxDialog();
        int shown = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&shown] {
            if (globalMessageBoxDialog && globalMessageBoxDialog->isVisible()) {
                ++shown;
                globalMessageBoxDialog->accept();
            }
        });
        watch.start(5);
        FakePrompt prompt;
        // Every login request lands in prompt, so the option asked for can be compared below.
        pressContext.loginPrompt = [&prompt] { return &prompt; };
        systemValues.touchSound = 0;
        partdev::put(c.tag, 2);
        send(combo, PartRefreshEvent);
        QCOMPARE(combo->selectedId(), 5);
        QCOMPARE(prompt.options, QList<int>{});
        QCOMPARE(shown, 0);
        QCOMPARE(writes, 0);
        QCOMPARE(partdev::get(c.tag), 2);

        // A touch below the operate level asks for the login instead.
        combo->arrowButton()->click();
        // The current level is below operateLevel 5, so the touch asks the login prompt with
        // option 2 and writes nothing.
        combo->itemButton(0)->click();
        QCOMPARE(prompt.options, QList<int>{2});
        QCOMPARE(writes, 0);

        // At the level, the confirmation comes first, and never dismisses itself.
        securityStore.setCurrentLevel(5);
        // At level 5 the touch shows the "continue?" confirmation with auto-reject 0. The watcher
        // accepts it, and only then is 1 written and the first item selected.
        combo->itemButton(0)->click();
        QCOMPARE(shown, 1);
        QCOMPARE(globalMessageBoxDialog->text(), QString("continue?"));
        QCOMPARE(globalMessageBoxDialog->autoRejectSeconds(), uint16_t(0));
        QCOMPARE(writes, 1);
        QCOMPARE(partdev::get(c.tag), 1);
        QCOMPARE(combo->selectedId(), 4);
    }

    void declinedConfirmationChangesNothing() {
        QWidget page;
        valuerec::Combo c;
        c.options = 1 | 0x200;
        c.items = {{1, "one"}, {2, "two"}};
        partdev::put(c.tag, 2);
        auto *combo = build(page, c);
        QVERIFY(combo);
        globalMessageBoxDialog = new HMI_MessageBoxDialog();
        // The dialog rejects itself 10 ms after the click opens it. A declined confirmation leaves
        // the device at 2 and the second item selected.
        QTimer::singleShot(10, globalMessageBoxDialog.data(), &QDialog::reject);
        combo->itemButton(0)->click();
        QCOMPARE(writes, 0);
        QCOMPARE(partdev::get(c.tag), 2);
        QCOMPARE(combo->selectedId(), 5);
    }

    // The comment project must be written and its info loaded before the part is built, since the
    // labels take their texts and colours from it.
    void blinkCode2BlanksEveryFourthTick() {
        QDir().mkpath(projectFolder);
        ProjectWriter w(projectFolder);
        QByteArray entry(15, '\0');
        entry[2] = char(200); // red
        entry[10] = 2;
        // Entry 1 has the red byte 200 at byte 2 and blink code 2 at byte 10. Entry 2 is all zero,
        // so its label never blinks.
        QVERIFY(w.writeCommentList({entry, QByteArray(15, '\0')}));
        QVERIFY(w.writeListTexts({{1, "Pump\non"}, {2, "Still"}}));
        QVERIFY(w.writeProjectInfo());
        QCOMPARE(loadProjectInfo(projectFolder + "/di200.ifo"), 1);
        QWidget page;
        valuerec::Combo c;
        c.options = 0x08; // comment texts from the comment list
        c.items = {{1, "", 1}, {2, "", 2}};
        auto *combo = build(page, c);
        QVERIFY(combo);
        send(combo, PartRefreshEvent);
        // The line break in "Pump\non" is shown as a space and a trailing space is added, as
        // "Still " shows for the second item.
        QCOMPARE(combo->itemLabel(0)->text(), QString("Pump on "));
        QCOMPARE(combo->itemLabel(0)->palette().color(QPalette::WindowText), QColor(200, 0, 0));
        QStringList blinking, steady;
        // Over eight ticks, code 2 blanks only the fourth and eighth. The refresh after each tick
        // does not bring the text back early, while entry 2 stays steady.
        for (int i = 0; i < 8; ++i) {
            send(combo, PartTickEvent);
            send(combo, PartRefreshEvent); // refreshes between ticks keep the blank
            blinking << combo->itemLabel(0)->text();
            steady << combo->itemLabel(1)->text();
        }
        const QString on("Pump on ");
        QCOMPARE(blinking, (QStringList{on, on, on, "", on, on, on, ""}));
        QCOMPARE(steady, QStringList(8, "Still "));
        commentStore.reset();
        resetProjectInfo();
    }

    // The open list shows each item's text in the text colour on the item's own background, in
    // the row the item has; the closed face shows the chosen item the same way.
    void openListShowsItemTextsOnTheirColours() {
        // The page is shown and exposed before the click, so the click and pageImage work on a
        // painted window.
        QWidget page;
        makeWhitePage(page, 300, 200);
        valuerec::Combo c;
        c.x = 20;
        c.y = 20;
        c.width = 200;
        c.height = 120;
        c.itemHeight = 30;
        c.scrollBarWidth = 30;
        c.fontSize = 18;
        c.options = 1; // drop-down
        const QColor backs[] = {QColor(220, 240, 220), QColor(240, 240, 200), QColor(245, 215, 205)};
        c.items = {{1, "Slow", 0, colourWord(220, 240, 220)},
                   {2, "Normal", 0, colourWord(240, 240, 200)},
                   {3, "Fast", 0, colourWord(245, 215, 205)}};
        HMI_ComboBox *combo = build(page, c);
        QVERIFY(combo);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::mouseClick(combo->arrowButton(), Qt::LeftButton);
        QVERIFY(combo->isListOpen());
        send(combo, PartRefreshEvent);
        const QImage image = pageImage(page);
        for (int i = 0; i < 3; ++i) {
            // The row beside the arrow column, below the closed face.
            const QRect row(c.x, c.y + i * c.itemHeight, c.width - c.scrollBarWidth, c.itemHeight);
            const int area = row.width() * row.height();
            // Each row is 170 x 30 = 5100 pixels. More than 3060 must be the item's own
            // background, and more than 20 must match black under 60 to show that text was drawn.
            QVERIFY2(countColour(image, row, backs[i]) > area * 6 / 10,
                     qPrintable(QStringLiteral("row %1: %2 of %3")
                                    .arg(i)
                                    .arg(countColour(image, row, backs[i]))
                                    .arg(area)));
            QVERIFY2(countColour(image, row, Qt::black, 60) > 20,
                     qPrintable(QStringLiteral("row %1 text").arg(i)));
        }
        // Choosing "Fast" closes the list back to one row high. The closed face then carries that
        // item's background and text.
        QTest::mouseClick(combo->itemButton(2), Qt::LeftButton);
        QVERIFY(!combo->isListOpen());
        send(combo, PartRefreshEvent);
        const QImage closed = pageImage(page);
        const QRect face(c.x, c.y, c.width - c.scrollBarWidth, c.itemHeight);
        QVERIFY(countColour(closed, face, backs[2]) > face.width() * face.height() * 6 / 10);
        QVERIFY(countColour(closed, face, Qt::black, 60) > 20);
        QCOMPARE(combo->height(), int(c.itemHeight));
    }
};

QTEST_MAIN(ComboBoxTest)
#include "test_combobox.moc"
