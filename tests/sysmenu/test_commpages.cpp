// The communication settings of the system menu: the serial pages' value table and stored
// forms, the keypad fields, the Communication page's Save (one notice, then one commit per
// edited page and one more save) and Back (the edits dropped), the compact layout, and the
// committed baud rate reaching the PLC link's port at its next start.
#include "core/driverbinding.h"
#include "core/globals.h"
#include "core/params.h"
#include "core/plcaccess.h"
#include "core/plclink.h"
#include "core/plcreadthread.h"
#include "core/screengeometry.h"
#include "core/securitystore.h"
#include "core/segments.h"
#include "screen/hmi_messagebox.h"
#include "screen/standbytimer.h"
#include "support/binwriter.h"
#include "support/fxpeer.h"
#include "support/panelfont.h"
#include "support/paramfile.h"
#include "support/projectreset.h"
#include "support/ptypair.h"
#include "support/testenv.h"
#include "sysmenu/commpages.h"
#include "sysmenu/informationpage.h"
#include "sysmenu/menulinks.h"
#include "sysmenu/menuwindow.h"
#include "sysmenu/numkeyboard.h"
#include "sysmenu/switchbutton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTranslator>
#include <QtTest>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {
// Upper bound for every QTRY wait; the Save notice hides itself after one second, so three seconds
// leaves room for it and for the clock's one-second ticks.
constexpr int kWaitMs = 3000;

// The translation the tests install: only the saving notice has a text of its own.
class NoticeTranslator : public QTranslator {
public:
    // Only source "10140" gets a text; every other source returns an empty QString, which Qt
    // treats as no translation, so the page shows its source text, as the caption checks expect.
    QString translate(const char *, const char *source, const char * = nullptr, int = -1) const override {
        return qstrcmp(source, "10140") == 0 ? QStringLiteral("Saving, please wait") : QString();
    }
    // Claims content, so Qt does not treat this translator as holding no messages even though it
    // never loaded a file.
    bool isEmpty() const override { return false; }
};

// A parameter file with ordinary port settings, changed by key name.
QByteArray parameterFile(const QMap<QString, QByteArray> &changes) {
    // These defaults give the unedited captions the tests expect, such as "9600/even/7/1" on the
    // Information page, station "5" and the version label.
    QMap<QString, QByteArray> values = {{"STATION_ID", "5"}, {"SOUND", "1"}, {"VERSION_ID", "ZV-408 V2.10"}};
    for (const char *port : {"COM1_", "COM2_", "COM3_"}) {
        const QString p = QString::fromLatin1(port);
        values[p + "BAUDRATE"] = "9600";
        values[p + "DATA_LENGTH"] = "7";
        values[p + "IF"] = "RS422";
        values[p + "PARITY"] = "Even";
        values[p + "RECEIVE_TIME"] = "10";
        values[p + "RETRY_COUNT"] = "3";
        values[p + "SELECT"] = "None";
        values[p + "STOP_BIT"] = "1";
    }
    // Changes are applied after the defaults, so a change replaces the default even when its value
    // is empty; the "empty rate reads 9600" row stores an empty baud rate this way.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        values[it.key()] = it.value();
    return paramfile::byKey(values);
}

// The menu and its pages on a system stack over a parameter file, with the global message box
// and the keypad the pages use.
struct Rig {
    // The order matters: parameters are reset, system.ini selects file 7, that file is written and
    // read before the menu is built, so every page loads its captions from these values.
    explicit Rig(const QMap<QString, QByteArray> &changes = {}, const QString &model = "ZV-408-CT-00",
                 QSize screen = {800, 600}) {
        resetSystemParameters();
        panelModelName = model;
        cwd.write("system.ini", "7");
        cwd.write("systemInf/system7.ini", parameterFile(changes));
        readSystemIni();
        readSystemParameter();
        stack.resize(screen);
        // The pages reach the stack only through these links, so they must be set before
        // MenuWindow is constructed.
        menuLinks().systemStack = [this] { return &stack; };
        menuLinks().topStack = [] { return nullptr; };
        menuLinks().screenSize = [screen] { return screen; };
        box = std::make_unique<HMI_MessageBox>();
        globalMessageBox = box.get();
        keyboard = std::make_unique<NumKeyBoard>(screen.width());
        menu = new MenuWindow(&stack);
        stack.insertWidget(0, menu);
        // Index 3 holds the Communication page, the page that comm() returns and that save()
        // presses.
        stack.setCurrentIndex(3);
        stack.show();
        // The save counter after construction is the baseline, so newSaves() counts only the saves
        // a test causes.
        saves = systemParameterSaves();
    }
    // Restores the default model name and parameters, so the next test starts from the same state
    // whatever this one changed.
    ~Rig() {
        delete menu;
        menuLinks() = {};
        panelModelName = QStringLiteral("ZV-408-CT-00");
        resetSystemParameters();
    }
    CommPage *comm() const { return qobject_cast<CommPage *>(stack.widget(3)); }
    // COM1 and COM2 first pages sit at 15 + port (16 and 17), COM3's at 26; the tests check 16, 17
    // and 26 as the shown indexes.
    ComSetPage *first(int port) const {
        return qobject_cast<ComSetPage *>(stack.widget(port == 3 ? 26 : 15 + port));
    }
    // Second pages sit at 17 + port (18 and 19 for COM1 and COM2) and at 27 for COM3.
    ComSetPage2 *second(int port) const {
        return qobject_cast<ComSetPage2 *>(stack.widget(port == 3 ? 27 : 17 + port));
    }
    InformationPage *info() const { return qobject_cast<InformationPage *>(stack.widget(9)); }
    int newSaves() const { return int(systemParameterSaves() - saves); }
    // Scans the stored file line by line for "KEY=" and returns the trimmed rest; "<missing>"
    // matches no expected value, so an absent key fails the comparison.
    QByteArray fileValue(const char *key) const {
        for (const QByteArray &line : cwd.read("systemInf/system7.ini").split('\n'))
            if (line.startsWith(QByteArray(key) + '=')) return line.mid(int(std::strlen(key)) + 1).trimmed();
        return "<missing>";
    }
    // The id is looked up on whichever of the three page types the widget is; a widget that is
    // none of them, or an id with no button, fails the test.
    void press(QWidget *page, int id) const {
        QPushButton *b = nullptr;
        if (auto *p = qobject_cast<ComSetPage *>(page)) b = p->button(id);
        if (auto *p = qobject_cast<ComSetPage2 *>(page)) b = p->button(id);
        if (auto *p = qobject_cast<CommPage *>(page)) b = p->button(id);
        QVERIFY2(b, "no such button");
        b->click();
    }
    // 'X' clicks EXIT, 'E' clicks ENTER, '0' clicks key 9 and digits 1 to 9 click keys 0 to 8; for
    // example "256" clicks keys 1, 4 and 5.
    void type(const QString &keys) const {
        for (QChar c : keys) {
            int id = NumKeyBoard::kEnter;
            if (c == QLatin1Char('X'))
                id = NumKeyBoard::kExit;
            else if (c != QLatin1Char('E'))
                id = c == QLatin1Char('0') ? 9 : c.digitValue() - 1;
            keyboard->key(id)->click();
        }
    }
    // The Communication page's Save, up to the end of its commit.
    void save() const {
        // Save is a button of the Communication page, so that page is shown first; processEvents
        // then runs the commit that the click handler leaves for after it returns.
        stack.setCurrentIndex(3);
        press(comm(), CommPage::Save);
        QCoreApplication::processEvents();
    }

    TempCwd cwd;
    Recorder rec;
    mutable QStackedWidget stack;
    MenuWindow *menu = nullptr;
    std::unique_ptr<HMI_MessageBox> box;
    std::unique_ptr<NumKeyBoard> keyboard;
    uint32_t saves = 0;
};

// Returns the starting caption followed by the caption after each press, so presses + 1 entries;
// the first entry shows how a stored value is read.
QStringList pressSequence(Rig &rig, ComSetPage *page, int id, int presses) {
    QStringList shown{page->button(id)->text()};
    for (int i = 0; i < presses; ++i) {
        rig.press(page, id);
        shown << page->button(id)->text();
    }
    return shown;
}
} // namespace

class CommPagesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Static, so the translator outlives every test that shows the notice.
        static NoticeTranslator translator;
        QCoreApplication::installTranslator(&translator);
        QCoreApplication::processEvents();
    }
    // Each Rig owns the message box and destroys it at the end of its test, so the global is
    // cleared rather than left pointing at a deleted box.
    void cleanup() { globalMessageBox = nullptr; }

    // Each row stores one value for COM1 and presses one button shown.size() - 1 times; the list
    // is the caption before and after each press.
    void serialValueSteps_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("button");
        QTest::addColumn<QStringList>("shown");
        // The rate table wraps from its top entry, 115200, to its bottom, 600.
        QTest::newRow("115200 wraps to 600")
            << "COM1_BAUDRATE" << QByteArray("115200") << int(ComSetPage::BaudRate)
            << QStringList{"115200", "600", "1200"};
        QTest::newRow("unknown rate reads 9600") << "COM1_BAUDRATE" << QByteArray("12345")
                                                 << int(ComSetPage::BaudRate) << QStringList{"9600", "19200"};
        QTest::newRow("empty rate reads 9600")
            << "COM1_BAUDRATE" << QByteArray() << int(ComSetPage::BaudRate) << QStringList{"9600", "19200"};
        // A stored 5 is shown as it is and climbs one step per press until 8, after which it wraps
        // to 7; a stored 9 goes straight to 7.
        QTest::newRow("data length below 7 climbs")
            << "COM1_DATA_LENGTH" << QByteArray("5") << int(ComSetPage::DataLength)
            << QStringList{"5", "6", "7", "8", "7"};
        QTest::newRow("data length above 8 wraps")
            << "COM1_DATA_LENGTH" << QByteArray("9") << int(ComSetPage::DataLength)
            << QStringList{"9", "7", "8"};
        QTest::newRow("stop bit above 2 wraps")
            << "COM1_STOP_BIT" << QByteArray("3") << int(ComSetPage::StopBit)
            << QStringList{"3", "1", "2", "1"};
        // Parity shows lower-case "even" and "odd"; storedFormsDifferFromShownOnes shows them
        // stored capitalised.
        QTest::newRow("parity names") << "COM1_PARITY" << QByteArray("None") << int(ComSetPage::Parity)
                                      << QStringList{"None", "even", "odd", "None"};
        QTest::newRow("unknown parity reads None")
            << "COM1_PARITY" << QByteArray("Mark") << int(ComSetPage::Parity) << QStringList{"None", "even"};
        QTest::newRow("select names") << "COM1_SELECT" << QByteArray("CR&LF") << int(ComSetPage::Select)
                                      << QStringList{"CR&LF", "None", "CR only", "LF only", "CR&LF"};
        QTest::newRow("unknown select reads None")
            << "COM1_SELECT" << QByteArray("CRLF") << int(ComSetPage::Select)
            << QStringList{"None", "CR only"};
    }
    void serialValueSteps() {
        QFETCH(QString, key);
        QFETCH(QByteArray, stored);
        QFETCH(int, button);
        QFETCH(QStringList, shown);
        Rig rig({{key, stored}});
        // Only the first page of COM1 is used; the row's key and stored value replace that port's
        // default.
        QCOMPARE(pressSequence(rig, rig.first(1), button, int(shown.size()) - 1), shown);
    }

    // Each press moves one step from the defaults: 9600 to 19200, Even to odd, 7 to 8, 1 to 2,
    // None to CR only; five edited fields set five mask bits, 31 in all, and nothing is saved
    // before Save.
    void storedFormsDifferFromShownOnes() {
        Rig rig;
        ComSetPage *com1 = rig.first(1);
        rig.press(com1, ComSetPage::BaudRate);   // 19200
        rig.press(com1, ComSetPage::Parity);     // odd
        rig.press(com1, ComSetPage::DataLength); // 8
        rig.press(com1, ComSetPage::StopBit);    // 2
        rig.press(com1, ComSetPage::Select);     // CR only
        QCOMPARE(com1->changeMask(), uint8_t(31));
        QCOMPARE(rig.newSaves(), 0);
        rig.save();
        QCOMPARE(rig.fileValue("COM1_BAUDRATE"), QByteArray("19200"));
        QCOMPARE(rig.fileValue("COM1_PARITY"), QByteArray("Odd"));
        QCOMPARE(rig.fileValue("COM1_DATA_LENGTH"), QByteArray("8"));
        QCOMPARE(rig.fileValue("COM1_STOP_BIT"), QByteArray("2"));
        // The shown "CR only" is stored as "CR" and the shown "odd" as "Odd".
        QCOMPARE(rig.fileValue("COM1_SELECT"), QByteArray("CR"));
        // The saved file is read back: the link's port record follows.
        QCOMPARE(comPortRecords[0].baudRate, 19200);
        QCOMPARE(QByteArray(comPortRecords[0].parity), QByteArray("Odd"));
        // Parity back to even and select on to LF: the second Save writes them again.
        rig.stack.setCurrentIndex(16);
        rig.press(com1, ComSetPage::Parity);
        rig.press(com1, ComSetPage::Parity);
        rig.press(com1, ComSetPage::Select);
        rig.save();
        QCOMPARE(rig.fileValue("COM1_PARITY"), QByteArray("Even"));
        QCOMPARE(rig.fileValue("COM1_SELECT"), QByteArray("LF"));
    }

    void textsNamingNoChoiceStayUntilEdited() {
        // Mark and CRLF match no choice and 12 is outside the data lengths; only the baud rate is
        // edited, so the save leaves these three texts in the file as they were.
        Rig rig({{"COM2_PARITY", "Mark"}, {"COM2_SELECT", "CRLF"}, {"COM2_DATA_LENGTH", "12"}});
        ComSetPage *com2 = rig.first(2);
        rig.press(com2, ComSetPage::BaudRate);
        rig.save();
        QCOMPARE(rig.fileValue("COM2_BAUDRATE"), QByteArray("19200"));
        QCOMPARE(rig.fileValue("COM2_PARITY"), QByteArray("Mark"));
        QCOMPARE(rig.fileValue("COM2_SELECT"), QByteArray("CRLF"));
        QCOMPARE(rig.fileValue("COM2_DATA_LENGTH"), QByteArray("12"));
        // Edited, "12" wraps to 7 and the whole number is written, not a leading digit over "12".
        rig.press(com2, ComSetPage::DataLength);
        // The unknown "Mark" reads as None, so one press moves it to even, stored as "Even".
        rig.press(com2, ComSetPage::Parity);
        rig.save();
        QCOMPARE(rig.fileValue("COM2_DATA_LENGTH"), QByteArray("7"));
        QCOMPARE(rig.fileValue("COM2_PARITY"), QByteArray("Even"));
    }

    // The Timeout field opens the keypad with a maximum of 255 and byte number 0.
    void keypadFields() {
        Rig rig({{"COM1_RECEIVE_TIME", "25"}});
        ComSetPage2 *page = rig.second(1);
        rig.stack.setCurrentIndex(18);
        rig.press(page, ComSetPage2::Timeout);
        QVERIFY(rig.keyboard->isVisible());
        QCOMPARE(rig.keyboard->numMax(), 255);
        QCOMPARE(rig.keyboard->byteNum(), 0);
        // While the keypad is open the page's buttons do nothing.
        rig.press(page, ComSetPage2::PrevPage);
        QCOMPARE(rig.stack.currentIndex(), 18);
        // EXIT: the field keeps its text but is marked, so Save writes it again.
        rig.type("7X");
        QVERIFY(!rig.keyboard->isVisible());
        QCOMPARE(page->button(ComSetPage2::Timeout)->text(), QStringLiteral("25"));
        QCOMPARE(page->changeMask(), int(ComSetPage2::TimeoutBit));
        // A retry count above a byte cannot be typed: 256 stays 25.
        rig.press(page, ComSetPage2::RetryCount);
        rig.type("256");
        // The 6 is refused because 256 would pass the maximum of 255, so the display keeps 25.
        QCOMPARE(rig.keyboard->display()->text(), QStringLiteral("25"));
        rig.type("E");
        QCOMPARE(page->button(ComSetPage2::RetryCount)->text(), QStringLiteral("25"));
        // The parameter is changed in memory behind the page; since the EXIT-marked field is
        // written again on Save, the file ends with the page's 25, not 99.
        SystemParameters[COM1_RECEIVE_TIME].set("99");
        rig.save();
        QCOMPARE(rig.fileValue("COM1_RECEIVE_TIME"), QByteArray("25"));
        QCOMPARE(rig.fileValue("COM1_RETRY_COUNT"), QByteArray("25"));
        // The committed retry count also reaches COM1's port record, read back after the save.
        QCOMPARE(comPortRecords[0].retryCount, uint8_t(25));
        // Prev and Back.
        rig.press(page, ComSetPage2::PrevPage);
        QCOMPARE(rig.stack.currentIndex(), 16);
        rig.press(rig.first(1), ComSetPage::NextPage);
        QCOMPARE(rig.stack.currentIndex(), 18);
        rig.press(page, ComSetPage2::Back);
        QCOMPARE(rig.stack.currentIndex(), 3);
    }

    void backOnASerialPageKeepsEditsBackOnTheCommPageDropsThem() {
        Rig rig;
        // Serial opens the serial panel and Com1 then shows COM1's first page at index 16.
        rig.press(rig.comm(), CommPage::Serial);
        rig.press(rig.comm(), CommPage::Com1);
        QCOMPARE(rig.stack.currentIndex(), 16);
        ComSetPage *com1 = rig.first(1);
        rig.press(com1, ComSetPage::BaudRate);
        rig.press(com1, ComSetPage::Back);
        QCOMPARE(rig.stack.currentIndex(), 3);
        QVERIFY(rig.comm()->serialPanelOpen()); // kept while a COM page was shown
        QCOMPARE(com1->button(ComSetPage::BaudRate)->text(), QStringLiteral("19200"));
        QCOMPARE(com1->changeMask(), uint8_t(ComSetPage::BaudBit));

        // Back on the Communication page goes to the menu at index 0, closes the panel, shows its
        // caption again and reloads COM1 from the stored parameters: caption 9600, mask 0, no save
        // and the parameter unchanged.
        rig.press(rig.comm(), CommPage::Back);
        QCOMPARE(rig.stack.currentIndex(), 0);
        QVERIFY(!rig.comm()->serialPanelOpen());
        QVERIFY(rig.comm()->serialCaption()->isVisibleTo(rig.comm()));
        QCOMPARE(com1->button(ComSetPage::BaudRate)->text(), QStringLiteral("9600"));
        QCOMPARE(com1->changeMask(), uint8_t(0));
        QCOMPARE(rig.newSaves(), 0);
        QCOMPARE(SystemParameters[COM1_BAUDRATE].value(), QStringLiteral("9600"));
    }

    void saveShowsTheNoticeThenCommitsEachEditedPageAndSavesOnce() {
        Rig rig;
        // Pressed directly, not through rig.save(), so the notice can be checked before the
        // deferred commit runs.
        rig.press(rig.comm(), CommPage::Save);
        // The notice is up for one second without CLOSE; the commit waits for the handler's end.
        QVERIFY(rig.box->isVisible());
        QCOMPARE(rig.box->text(), QStringLiteral("Saving, please wait"));
        QVERIFY(!rig.box->closeButton()->isVisibleTo(rig.box.get()));
        QCOMPARE(rig.box->autoHideSeconds(), uint8_t(1));
        QCOMPARE(rig.newSaves(), 0);
        // With nothing edited the commit still saves once, which is the one save every Save adds
        // after the page commits.
        QTRY_COMPARE_WITH_TIMEOUT(rig.newSaves(), 1, kWaitMs);
        QCOMPARE(rig.stack.currentIndex(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(rig.box->isHidden(), kWaitMs);

        // Edits on two pages: one write for each and one more.
        rig.press(rig.first(1), ComSetPage::BaudRate);
        // The keypad is driven while COM3's second page is not shown; "7E" types 7 and ENTERs it,
        // marking the retry count.
        rig.press(rig.second(3), ComSetPage2::RetryCount);
        rig.type("7E");
        const int before = rig.newSaves();
        rig.save();
        // Two edited pages give two commits, plus the one final save, so three saves in all.
        QCOMPARE(rig.newSaves() - before, 3);
        QCOMPARE(rig.fileValue("COM1_BAUDRATE"), QByteArray("19200"));
        QCOMPARE(rig.fileValue("COM3_RETRY_COUNT"), QByteArray("7"));
        // The interface is never written.
        for (const char *key : {"COM1_IF", "COM2_IF", "COM3_IF"})
            QCOMPARE(rig.fileValue(key), QByteArray("RS422"));
        // Back after Save drops nothing and clears the masks without writing.
        rig.press(rig.comm(), CommPage::Back);
        // The counter is unchanged and the edit stays at 19200, because the Back reload reads the
        // values that Save already committed.
        QCOMPARE(rig.newSaves() - before, 3);
        QCOMPARE(rig.first(1)->changeMask(), uint8_t(0));
        QCOMPARE(rig.first(1)->button(ComSetPage::BaudRate)->text(), QStringLiteral("19200"));
    }

    void notOpenedEntriesChangeNothing() {
        Rig rig;
        // Each of the three entries only raises the warning: the stack stays on index 3, the
        // serial panel stays closed and nothing is saved.
        for (int id : {int(CommPage::Ethernet), int(CommPage::HmiStation), int(CommPage::Next)}) {
            rig.rec.clear();
            rig.press(rig.comm(), id);
            QCOMPARE(rig.rec.texts(), QStringList{"This function is not opened. "});
            QCOMPARE(rig.rec.boxes[0].caption, QStringLiteral("Warning"));
            QCOMPARE(rig.stack.currentIndex(), 3);
            QVERIFY(!rig.comm()->serialPanelOpen());
        }
        QCOMPARE(rig.newSaves(), 0);
    }

    void aPressThatWakesTheScreenDoesNothingElse() {
        Rig rig;
        // A standby time of 5 and a timeout fired by hand put the screen in its dark state without
        // waiting.
        systemValues.standbyTime = 5;
        ProjectStandBy pair;
        createProjectStandBy(pair);
        QMetaObject::invokeMethod(standByQTimer(), "timeout"); // dark
        rig.rec.clear();
        rig.press(rig.comm(), CommPage::Serial);
        // The first press only wakes the screen: the panel stays closed and no beep is recorded.
        QVERIFY(!rig.comm()->serialPanelOpen());
        QVERIFY(rig.rec.beeps.empty());
        rig.press(rig.comm(), CommPage::Serial); // lit now: counts and sounds
        QVERIFY(rig.comm()->serialPanelOpen());
        QCOMPARE(rig.rec.beeps.size(), std::size_t(1));
        // The standby pair is deleted and the standby time reset to 0, so later tests run with a
        // lit screen.
        deleteProjectStandBy(pair);
        systemValues.standbyTime = 0;
    }

    void interfaceCaptions() {
        // COM3 shows RS232 at construction even with RS485 stored, and its Interface button is
        // hidden; COM2 shows its stored RS485.
        Rig rig({{"COM3_IF", "RS485"}, {"COM2_IF", "RS485"}});
        ComSetPage2 *com3 = rig.second(3);
        QCOMPARE(com3->button(ComSetPage2::Interface)->text(), QStringLiteral("RS232"));
        QCOMPARE(rig.second(2)->button(ComSetPage2::Interface)->text(), QStringLiteral("RS485"));
        QVERIFY(!com3->button(ComSetPage2::Interface)->isVisibleTo(com3));
        // A reload shows the stored name; the next caption update says RS232 again.
        rig.press(com3, ComSetPage2::Timeout);
        rig.type("X");
        rig.press(rig.comm(), CommPage::Back);
        QCOMPARE(com3->button(ComSetPage2::Interface)->text(), QStringLiteral("RS485"));
        com3->switchTextShow();
        QCOMPARE(com3->button(ComSetPage2::Interface)->text(), QStringLiteral("RS232"));
    }

    // The Communication page's captions stay whole in the panel font of both sizes, whichever
    // face draws that font here, and again after a language change.
    void captionsFitTheirBoxes_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("pixels");
        QTest::newRow("800 x 600, 28 px") << QSize(800, 600) << 28;
        QTest::newRow("640 x 480, 14 px") << QSize(640, 480) << 14;
    }
    void captionsFitTheirBoxes() {
        QFETCH(QSize, screen);
        QFETCH(int, pixels);
        // Sets the panel font to the given pixel size for the life of this scope, so every page
        // built below uses it.
        const PanelFontScope font(pixels);
        Rig rig({}, QStringLiteral("ZV-408-CT-00"), screen);
        CommPage *comm = rig.comm();
        // The second pass runs after a LanguageChange event sent to the page, so the retranslated
        // captions are measured the same way.
        for (int pass = 0; pass < 2; ++pass) {
            QStringList captions;
            for (QLabel *label : comm->findChildren<QLabel *>()) {
                if (label->text().isEmpty()) continue; // the picture
                captions << label->text();
                // The text's advance in the label's own font must fit the label's contents
                // rectangle, and that font must resolve to exactly the requested pixel size.
                const int width = label->fontMetrics().horizontalAdvance(label->text());
                const int room = label->contentsRect().width();
                QVERIFY2(width <= room,
                         qPrintable(QStringLiteral("%1: %2 > %3").arg(label->text()).arg(width).arg(room)));
                QCOMPARE(label->fontInfo().pixelSize(), pixels);
            }
            captions.sort();
            QCOMPARE(captions, (QStringList{QStringLiteral("Communication"), QStringLiteral("Ethernet Setup"),
                                            QStringLiteral("HMI St.No."), QStringLiteral("Serial Setup")}));
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(comm, &change);
        }
    }

    void compactLayout_data() {
        QTest::addColumn<bool>("portrait");
        QTest::newRow("landscape") << false;
        QTest::newRow("portrait") << true;
    }
    void compactLayout() {
        QFETCH(bool, portrait);
        // Set before the Rig is built so the pages lay themselves out in portrait; it is reset
        // only after the Rig's scope has ended.
        verticalModel = portrait ? 1 : 0;
        {
            // This model and screen give the compact layout, where COM1's interface code is 0 even
            // though RS485 is stored, and COM2's is 2.
            Rig rig({{"COM1_IF", "RS485"}, {"COM2_IF", "RS485"}}, "ZR-305-CT-0A",
                    portrait ? QSize(272, 480) : QSize(480, 272));
            CommPage *comm = rig.comm();
            QVERIFY(comm->compact());
            QCOMPARE(rig.second(1)->interfaceCode(), 0);
            QCOMPARE(rig.second(2)->interfaceCode(), 2);
            QCOMPARE(comm->button(CommPage::CompactSerial)->geometry(),
                     portrait ? QRect(10, 200, 44, 44) : QRect(100, 121, 44, 44));
            QCOMPARE(rig.first(1)->button(ComSetPage::BaudRate)->geometry(),
                     portrait ? QRect(140, 100, 80, 30) : QRect(229, 50, 90, 30));
            // The compact layout has no Com3 or Serial button; its compact buttons open the serial
            // panel and the COM2 (17) and COM3 (26) pages.
            QVERIFY(!comm->button(CommPage::Com3) && !comm->button(CommPage::Serial));
            rig.press(comm, CommPage::CompactSerial);
            QVERIFY(comm->serialPanelOpen());
            rig.press(comm, CommPage::CompactCom2);
            QCOMPARE(rig.stack.currentIndex(), 17);
            rig.stack.setCurrentIndex(3);
            rig.press(comm, CommPage::CompactCom3);
            QCOMPARE(rig.stack.currentIndex(), 26);
            // No station text of its own: the Information page's station stays empty.
            rig.stack.setCurrentIndex(9);
            // Label 3 stays empty and label 8 shows RS232 even though RS485 is stored for COM1.
            QCOMPARE(rig.info()->valueLabel(3)->text(), QString());
            QCOMPARE(rig.info()->valueLabel(8)->text(), QStringLiteral("RS232"));
        }
        verticalModel = 0;
    }

    void informationPageGathersTheTexts() {
        Rig rig;
        // The level is 0 while the pages are edited, and raised to 3 only before the Information
        // page is shown.
        securityStore.setCurrentLevel(0);
        ComSetPage *com1 = rig.first(1);
        // Four edits on COM1's first page, not saved: the Information page shows them as
        // "19200/odd/8/2".
        rig.press(com1, ComSetPage::BaudRate);
        rig.press(com1, ComSetPage::Parity);
        rig.press(com1, ComSetPage::DataLength);
        rig.press(com1, ComSetPage::StopBit);
        QList<std::shared_ptr<QSignalSpy>> spies;
        // One spy on the Communication page and two for each of the three ports, seven in all.
        spies << std::make_shared<QSignalSpy>(rig.comm(), &CommPage::emitComPortInf);
        for (int port = 1; port <= 3; ++port) {
            spies << std::make_shared<QSignalSpy>(rig.first(port), &ComSetPage::emitComPortInf);
            spies << std::make_shared<QSignalSpy>(rig.second(port), &ComSetPage2::emitComPortInf);
        }
        auto answers = [&] {
            int n = 0;
            for (const auto &spy : spies)
                n += int(spy->count());
            return n;
        };
        InformationPage *info = rig.info();
        QCOMPARE(info->valueLabel(0)->text(), QStringLiteral("ZV-408 V2.10"));
        securityStore.setCurrentLevel(3);
        rig.stack.setCurrentIndex(9);
        // Showing the page draws one answer from each of the seven pages; showing it again after
        // the menu draws seven more, 14 in all.
        QCOMPARE(answers(), 7);
        QCOMPARE(info->valueLabel(3)->text(), QStringLiteral("5"));
        QCOMPARE(info->valueLabel(4)->text(), QStringLiteral("3"));
        QCOMPARE(info->valueLabel(5)->text(), QStringLiteral("19200/odd/8/2"));
        QCOMPARE(info->valueLabel(6)->text(), QStringLiteral("9600/even/7/1"));
        QCOMPARE(info->valueLabel(8)->text(), QStringLiteral("RS422"));
        QCOMPARE(info->valueLabel(10)->text(), QStringLiteral("RS232"));
        rig.stack.setCurrentIndex(0);
        rig.stack.setCurrentIndex(9);
        QCOMPARE(answers(), 14);
        // No connection is left: a later answer does not reach the page.
        emit rig.first(1)->emitComPortInf(3, QStringLiteral("stray"));
        QCOMPARE(info->valueLabel(5)->text(), QStringLiteral("19200/odd/8/2"));
        // Ids 9 and -1 write no label; id 0 writes label 2, as informationClockTicksWhileHidden
        // shows.
        info->showSystemInf(9, QStringLiteral("out of range"));
        info->showSystemInf(-1, QStringLiteral("out of range"));
        for (int i = 0; i < InformationPage::kValueCount; ++i)
            QVERIFY(info->valueLabel(i)->text() != QStringLiteral("out of range"));
        // Back: the menu, then the beep.
        rig.rec.clear();
        info->backButton()->click();
        QCOMPARE(rig.stack.currentIndex(), 0);
        QCOMPARE(rig.rec.beeps.size(), std::size_t(1));
        securityStore.setCurrentLevel(0);
    }

    void informationClockTicksWhileHidden() {
        Rig rig;
        InformationPage *info = rig.info();
        QVERIFY(!info->isVisible());
        // The clock runs before the page is ever shown, ticking every 1000 ms.
        QVERIFY(info->clockTimer()->isActive());
        QCOMPARE(info->clockTimer()->interval(), 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!info->valueLabel(2)->text().isEmpty(), kWaitMs);
        const QString date = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
        // Label 1 receives the current date in yyyy/MM/dd form and label 2 changes from tick to
        // tick.
        QTRY_COMPARE_WITH_TIMEOUT(info->valueLabel(1)->text(), date, kWaitMs);
        const QString first = info->valueLabel(2)->text();
        QTRY_VERIFY_WITH_TIMEOUT(info->valueLabel(2)->text() != first, kWaitMs);
        // An id-0 answer writes the time label; the next tick replaces it.
        info->showSystemInf(0, QStringLiteral("answer"));
        QCOMPARE(info->valueLabel(2)->text(), QStringLiteral("answer"));
        QTRY_VERIFY_WITH_TIMEOUT(info->valueLabel(2)->text() != QStringLiteral("answer"), kWaitMs);
    }

    void committedRateReachesThePortAtTheNextStart() {
        // The project and driver binding are reset here and again at the end, so the PLC link
        // starts only from what this test sets up.
        resetProjectState();
        resetDriverBinding();
        PtyPair pty;
        QVERIFY(pty.ok());
        // The peer answers on the pty's master side; the link opens the slave side under the name
        // COM6.
        FxPeer peer(pty.master());
        Rig rig;
        // The map gives COM6 the slave's device path; COM1 is tied to COM6 and saved so the link's
        // next start opens that path.
        rig.cwd.write("comports.map", "COM6=" + QByteArray(ttyname(pty.slave())) + "\n");
        SystemParameters[ZV_COM1_RELATION_PC_PORT].set("COM6");
        saveSystemParameter();
        // A 359-byte project-info record with names and numbers at fixed offsets, copied into the
        // ProjectInfo segment for the link to read at start.
        BinWriter info(359);
        info.text(16, "MelFX", 32).text(48, "FX2", 32).text(80, "NONE", 32).text(144, "NONE", 32);
        info.text(208, "NONE", 32).i32(290, 1024).u16(294, 8);
        std::memcpy(segmentData(SegmentId::ProjectInfo), info.data().constData(), 359);
        plcAccess.createImages({0, 1024, 0, 0, 0}, {0, 8, 0, 0, 0});
        driverLibraryFolder = qEnvironmentVariable("PANELSIM_RUN_DIR");
        plcAccess.loadDrivers();

        // Starts a read thread, waits up to 5 s for its link, reads COM1's current line settings
        // and stops the thread; -1 means the link or port never opened.
        auto rateAtStart = [] {
            PlcReadThread thread;
            thread.start();
            platform::LineSettings settings;
            const bool started = QTest::qWaitFor([&] { return thread.plcLink() != nullptr; }, 5000);
            const bool open = started && thread.plcLink()->port(ConnCom1) &&
                              thread.plcLink()->port(ConnCom1)->currentSettings(settings);
            thread.stop(5000);
            return open ? int(settings.baudRate) : -1;
        };
        QCOMPARE(rateAtStart(), 9600);
        rig.press(rig.first(1), ComSetPage::BaudRate);
        // The edit changes only the page; the port keeps 9600 until Save commits it.
        QCOMPARE(rateAtStart(), 9600); // not committed yet
        rig.save();
        QCOMPARE(rateAtStart(), 19200);
        resetDriverBinding();
        resetCoreGlobals();
    }
};

QTEST_MAIN(CommPagesTest)
#include "test_commpages.moc"
